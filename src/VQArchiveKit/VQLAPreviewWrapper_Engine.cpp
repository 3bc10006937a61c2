// The preview wrapper's answers to the engine, on the run's thread: which entries to
// record or write, stop queries, progress, passwords and entry-name encodings.
#include "VQLAPreviewWrapper.h"

#include "VQDispatch.h"
#include "VQFileCategoryTree.h"
#include "VQFileControl.h"
#include "VQLAWrapper.h"
#include "engine/VQEngineError.h"
#include "engine/VQEngineUnpacker.h"

#include <QDir>
#include <QLoggingCategory>

namespace {

// One line per entry and chosen item: off unless asked for.
Q_LOGGING_CATEGORY(lcSelection, "vqarchivekit.preview.selection", QtInfoMsg)

} // namespace

qint32 VQLAPreviewWrapper::passResult(qint32 engineResult) const
{
    if (m_pass.stopAnswered)
        return VQEngineError::Stopped;
    if (engineResult == VQEngineError::UnsafePath && m_pass.firstWasRefusedName)
        return m_pass.firstAcceptedError;
    return engineResult;
}

bool VQLAPreviewWrapper::engineShouldStopExtraction(VQEngineUnpacker* engine)
{
    if (!engine || engine != m_pass.engine)
        return false;
    const bool stopped =
        m_pass.selecting ? isExtractionStopped(m_pass.ticket) : m_pass.ticket <= m_listStoppedUpTo;
    if (!stopped && !VQArchiveKit::isClosingDown())
        return false;
    m_pass.stopAnswered = true;
    return true;
}

bool VQLAPreviewWrapper::engine(VQEngineUnpacker* engine, const VQEngineEntry& shouldExtractEntry,
                                const QString&)
{
    const VQEngineEntry& record = shouldExtractEntry;
    if (record.hasResourceForkKey())
        return false;
    if (!m_pass.selecting || engine != m_pass.engine) {
        // Listing: record the entry, write nothing.
        const QString path = shortInfoLineForEntryWithDictionary(record);
        if (path.isEmpty())
            return false;
        QMutexLocker lock(&m_stateMutex);
        m_allEntries.append(record);
        m_fileTree->addPath(path);
        return false;
    }
    if (m_pass.selectEverything)
        return true;
    if (lcSelection().isDebugEnabled()) {
        for (const VQLAArchiveFileItemPtr& item : std::as_const(m_pass.chosen)) {
            if (!item)
                continue;
            qCDebug(lcSelection).noquote()
                << QStringLiteral("SPath:%1 vs CurPath: %2").arg(item->fullPath(), record.path);
        }
    }
    return isChosen(record.path);
}

VQEngineExtractionRule VQLAPreviewWrapper::engineExtractionRule(VQEngineUnpacker* engine)
{
    // The selecting pass's answer above, applied by the engine itself; a listing and a
    // pass whose choices are logged keep being asked.
    VQEngineExtractionRule rule;
    if (!m_pass.selecting || engine != m_pass.engine || lcSelection().isDebugEnabled())
        return rule;
    if (m_pass.selectEverything) {
        rule.kind = VQEngineExtractionRule::AllButResourceForks;
    } else {
        rule.kind = VQEngineExtractionRule::ChosenPaths;
        rule.paths = m_pass.chosenTexts;
    }
    return rule;
}

void VQLAPreviewWrapper::engine(VQEngineUnpacker*, const VQEngineEntry&, qint64, qint64,
                                qint64 totalProgress, qint64 totalOf)
{
    if (totalOf > 0)
        reportProgress(double(totalProgress) / double(totalOf));
}

void VQLAPreviewWrapper::engine(VQEngineUnpacker*, const VQEngineEntry&, double,
                                double totalProgress)
{
    // Compressed streams only know how far into the archive's bytes the pass is.
    reportProgress(totalProgress);
}

void VQLAPreviewWrapper::reportProgress(double fraction)
{
    // The callback of the run that reports, taken now: by the time the main thread gets
    // to it, a later call may have put in its own.
    const VQLAPreviewProgressBlock block = currentProgressBlock();
    if (!block)
        return;
    auto self = sharedPreviewWrapper();
    safe_dispatch_async_main([self, block, fraction] { block(fraction, self.get()); });
}

void VQLAPreviewWrapper::engine(VQEngineUnpacker* engine, const VQEngineEntry& didExtractEntry,
                                const QString& to, qint32 error)
{
    if (engine == m_pass.engine && error != VQEngineError::None) {
        if (m_pass.firstReported == VQEngineError::None) {
            m_pass.firstReported = error;
            m_pass.firstWasRefusedName = didExtractEntry.isUnsafe;
        }
        if (!didExtractEntry.isUnsafe && m_pass.firstAcceptedError == VQEngineError::None)
            m_pass.firstAcceptedError = error;
    }
    if (error != VQEngineError::WrongPassword)
        return;

    const QString cache = tempPath();
    if (!cache.isNull()) {
        // Everything extracted from this archive so far goes. The folder itself stays:
        // the running pass goes on writing into it.
        const VQFileControl& files = VQFileControl::sharedInstance();
        const QStringList names = QDir(cache).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names)
            files.deleteFile(cache + QLatin1Char('/') + name);
        setTempPath(QString());
    }
    if (VQLibArchivePasswordPtr record = inputPwdStruct())
        record->setIsCheckedPassword(false);
    if (std::shared_ptr<VQEngineUnpacker> listed = previewUnpacker())
        listed->setPassword(QString());
    if (VQLAPreviewWrapperDelegate* told = delegate())
        told->passwordErrorOnPreviewExtraction(to);
}

QString VQLAPreviewWrapper::engineNeedsPassword(VQEngineUnpacker*)
{
    VQLibArchivePasswordPtr record = inputPwdStruct();
    if (!record) {
        record = std::make_shared<VQLibArchivePassword>();
        setInputPwdStruct(record);
    }
    if (!record->isCheckedPassword()) {
        record->setIsCheckedPassword(true);
        QString answer;
        if (VQLAPreviewWrapperDelegate* asked = delegate())
            answer = asked->loadPreviewNeedPassword(this);
        record->setPassword(answer.isNull() ? QString(QLatin1String("")) : answer);
    }
    const QString password = record->password();
    return password.isNull() ? QString(QLatin1String("")) : password;
}

QString VQLAPreviewWrapper::engine(VQEngineUnpacker*,
                                   const VQEngineString& encodingNameForEntryName)
{
    return VQLAWrapper::chooseEncodingName(encodingNameForEntryName, m_selectedEncoding);
}
