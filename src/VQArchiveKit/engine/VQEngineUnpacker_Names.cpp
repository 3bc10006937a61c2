// Entry records: names in the right encoding (asking the delegate where the bytes are
// not UTF-8), made safe, with the keys the callers read.
#include "VQEngineUnpacker_p.h"

#include "VQEngineEncodings.h"
#include "VQEnginePaths.h"

#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

namespace {

constexpr qsizetype kDetectionSample = 64 * 1024;

QByteArray bytesOf(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}

// libarchive's "UTF-8" form of a name stored as raw bytes can be those very bytes (the
// locale is UTF-8), so the stored form decides: valid UTF-8 is evident, anything else is
// a name in some other encoding. Names kept as Unicode (UTF-8 flag, 7z, RAR5) come back
// as valid UTF-8 either way.
// The UTF-8 form is asked for only without a stored one: libarchive converts for it.
QByteArray nameBytes(archive_entry* entry, const char* (*stored)(archive_entry*),
                     const char* (*utf8)(archive_entry*), bool* evident)
{
    if (const char* raw = stored(entry)) {
        const QByteArray bytes(raw);
        *evident = VQEngineEncodings::isValidUtf8(bytes);
        return bytes;
    }
    *evident = true;
    return QString::fromUtf8(bytesOf(utf8(entry))).toUtf8();
}

} // namespace

quint64 VQEngineUnpacker::nameGuessEncoding(double* confidence)
{
    {
        QMutexLocker lock(&m_archive->mutex);
        if (m_archive->guess) {
            *confidence = m_archive->guess->confidence;
            return m_archive->guess->encoding;
        }
    }
    VQEngineNameDetector detector;
    bool complete = false;
    {
        QMutexLocker lock(&m_archive->mutex);
        detector = m_archive->detector;
        complete = m_archive->detectorComplete;
    }
    if (!complete) {
        // No parse saw the names (a compressed stream): read them in a pass of their
        // own, which only archives with foreign names pay for.
        VQEngineReader reader(m_archive->volumes.files);
        if (reader.open() == VQEngineError::None) {
            while (!detector.isFull()) {
                archive_entry* entry = nullptr;
                bool end = false;
                bool fatal = false;
                const qint32 header = reader.nextHeader(&entry, &end, &fatal);
                if (end || fatal)
                    break;
                const QByteArray name = bytesOf(archive_entry_pathname(entry));
                if (header == VQEngineError::None && !VQEngineEncodings::isValidUtf8(name))
                    detector.addName(name.left(kDetectionSample));
            }
        }
    }
    const VQEngineNameGuess guess = detector.detect();
    QMutexLocker lock(&m_archive->mutex);
    m_archive->guess = guess;
    *confidence = guess.confidence;
    return guess.encoding;
}

QString VQEngineUnpacker::decodeName(Pass&, const QByteArray& bytes, bool evident,
                                     quint64* encoding, VQEngineStringPtr* string)
{
    if (evident || VQEngineEncodings::isValidUtf8(bytes)) {
        if (string)
            *string = std::make_shared<VQEngineString>(VQEngineString::fromUtf8(bytes));
        return QString::fromUtf8(bytes);
    }
    if (*encoding == 0) {
        double confidence = 0;
        const quint64 guess = nameGuessEncoding(&confidence);
        auto name = std::make_shared<VQEngineString>(bytes, guess, confidence);
        const QString answer = m_delegate ? m_delegate->engine(this, *name) : QString();
        quint64 chosen = VQEngineEncodings::encodingForName(answer);
        if (chosen == 0)
            chosen = guess != 0 ? guess : VQEngineEncodings::UTF8;
        name->setDecidedEncoding(chosen);
        *encoding = chosen;
        if (string)
            *string = name;
        return name->string();
    }
    VQEngineString name(bytes, 0, 0);
    name.setDecidedEncoding(*encoding);
    if (string)
        *string = std::make_shared<VQEngineString>(name);
    return name.string();
}

void VQEngineUnpacker::makeRecord(Pass& pass, archive_entry* entry, VQEngineEntry& record)
{
    record.index = pass.entryIndex;
    const mode_t type = archive_entry_filetype(entry);
    record.isDirectory = type == AE_IFDIR;
    if (archive_entry_size_is_set(entry) && type != AE_IFDIR)
        record.size = archive_entry_size(entry);
    else if (type == AE_IFDIR)
        record.size = 0;
    record.isEncrypted = archive_entry_is_encrypted(entry);

    // The name: libarchive's UTF-8 form when it has one (a UTF-8 flag, a Unicode field,
    // or bytes that are valid UTF-8), else the stored bytes in an encoding to choose.
    quint64 encoding = 0;
    bool evident = false;
    QByteArray stored =
        nameBytes(entry, archive_entry_pathname, archive_entry_pathname_utf8, &evident);
    // libarchive reads every "\" of a zip name as "/"; in a zip made elsewhere than on
    // Windows it is part of the name, which the directory has as stored.
    bool separators = pass.backslashSeparators;
    if (pass.zip && !pass.zip->backslashNames.isEmpty()) {
        const auto found = pass.zip->backslashNames.find(stored);
        if (found != pass.zip->backslashNames.end() && !found->isEmpty()) {
            stored = found->takeFirst();
            evident = VQEngineEncodings::isValidUtf8(stored);
            separators = false;
        }
    }
    QString name = decodeName(pass, stored, evident, &encoding, &record.fileName);
    if (pass.reader.isRaw()) {
        // A lone compressed file: name the output after the archive ("x.txt.gz": "x.txt").
        const QString file = QFileInfo(m_archive->path).fileName();
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        name = dot > 0 ? file.left(dot) : QStringLiteral("data");
        record.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString(name));
    }

    const VQEnginePaths::Sanitized safe = VQEnginePaths::sanitize(name, separators);
    record.path = safe.path;
    record.isUnsafe = safe.unsafe;
    if (!record.path.isEmpty() && VQEnginePaths::isResourceFork(record.path))
        record.isResourceFork = true;

    if (archive_entry_hardlink(entry) || archive_entry_hardlink_utf8(entry)) {
        record.isHardlink = true;
        const QByteArray target =
            nameBytes(entry, archive_entry_hardlink, archive_entry_hardlink_utf8, &evident);
        record.linkTarget = decodeName(pass, target, evident, &encoding, nullptr);
    }
    if (record.isHardlink) {
        const VQEnginePaths::Sanitized target =
            VQEnginePaths::sanitize(record.linkTarget, separators);
        record.linkTarget = target.path;
        if (target.unsafe || target.path.isEmpty())
            record.isUnsafe = true;
    } else if (type == AE_IFLNK) {
        record.isSymlink = true;
        const QByteArray target =
            nameBytes(entry, archive_entry_symlink, archive_entry_symlink_utf8, &evident);
        record.linkTarget = decodeName(pass, target, evident, &encoding, nullptr);
        if (separators)
            record.linkTarget.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
}
