// Where a pass runs: in a helper program started for it, so that an archive that crashes
// or wedges libarchive costs only that pass; 7z archives in 7-Zip's program, where it is
// installed (VQEngine7z). This is the one place that chooses.
#include "VQEngineUnpacker_p.h"

#include "VQEngineHelperRun.h"
#include "VQEngineProtocol.h"

qint32 VQEngineUnpacker::parse()
{
    if (m_archive->sevenZip)
        return parseWith7z();
    return VQEngineHelperRun(*this, m_session).run(VQEngineProtocol::Operation::Parse);
}

qint32 VQEngineUnpacker::extract()
{
    if (m_archive->sevenZip)
        return extractWith7z();
    return VQEngineHelperRun(*this, m_session).run(VQEngineProtocol::Operation::Extract);
}

VQEngineProtocol::RunState VQEngineUnpacker::runState() const
{
    VQEngineProtocol::RunState s;
    s.destination = m_destination;
    s.overwrite = m_overwrite;
    s.rename = m_rename;
    s.skip = m_skip;
    s.metadata = m_metadata;
    s.permissions = m_permissions;
    s.enclosing = m_enclosing;
    s.copyArchiveTime = m_copyArchiveTime;
    s.resetSoloDate = m_resetSoloDate;
    s.subArchives = m_subArchives;
    s.readAhead = m_readAhead;
    s.forkStyle = m_forkStyle;
    {
        QMutexLocker lock(&m_archive->mutex);
        s.hasPassword = !m_archive->password.isNull();
        s.password = m_archive->password;
        s.passwordEncoding = m_archive->passwordEncoding;
        s.hasGuess = m_archive->guess.has_value();
        if (m_archive->guess) {
            s.guessEncoding = m_archive->guess->encoding;
            s.guessConfidence = m_archive->guess->confidence;
        }
        s.detectorSample = m_archive->detector.sample();
        s.detectorComplete = m_archive->detectorComplete;
    }
    s.parsed = m_parsed;
    s.parseComplete = m_parseComplete;
    s.encryptionUnsupported = m_encryptionUnsupported;
    s.parsedCount = m_parsedCount;
    s.parsedSize = m_parsedSize;
    s.extractedCount = m_extractedCount;
    s.consumed = m_consumed;
    return s;
}

void VQEngineUnpacker::applyRunState(const VQEngineProtocol::RunState& s)
{
    {
        QMutexLocker lock(&m_archive->mutex);
        if (s.hasPassword)
            m_archive->password = s.password;
        if (!s.passwordEncoding.isEmpty())
            m_archive->passwordEncoding = s.passwordEncoding;
        if (s.hasGuess)
            m_archive->guess = VQEngineNameGuess{s.guessEncoding, s.guessConfidence};
        if (s.detectorComplete && !m_archive->detectorComplete) {
            m_archive->detector.setSample(s.detectorSample);
            m_archive->detectorComplete = true;
        }
    }
    m_parsed = s.parsed;
    m_parseComplete = s.parseComplete;
    m_encryptionUnsupported = s.encryptionUnsupported;
    m_parsedCount = s.parsedCount;
    m_parsedSize = s.parsedSize;
    m_extractedCount = s.extractedCount;
    // The helper names files for the caller to trash: only the archive's own count.
    m_consumed.clear();
    for (const QString& file : s.consumed) {
        if (m_archive->volumes.files.contains(file) && !m_consumed.contains(file))
            m_consumed.append(file);
    }
}
