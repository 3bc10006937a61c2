#include "VQEngineVolumes.h"

#include "VQEngineInput.h"
#include "VQEngineRarHeaders.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int kMaxVolumes = 100000;

bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

QString numbered(const QString& prefix, int number, int width, const QString& suffix)
{
    return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')) + suffix;
}

// Collects prefix<N>suffix for N = first, first+1, ... while the files exist.
QStringList consecutive(const QString& prefix, int first, int width, const QString& suffix)
{
    QStringList files;
    for (int n = first; n < first + kMaxVolumes; ++n) {
        const QString candidate = numbered(prefix, n, width, suffix);
        if (!isFile(candidate))
            break;
        files.append(candidate);
    }
    return files;
}

} // namespace

VQEngineVolumes::Set VQEngineVolumes::discover(const QString& path)
{
    Set set;
    set.files = QStringList{path};
    const QFileInfo info(path);
    const QString folder = info.path() + QLatin1Char('/');
    const QString name = info.fileName();

    // x.partN.rar: the digits keep their width ("part01").
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = part.match(name); m.hasMatch()) {
        set.isVolumeSet = true;
        const int width = int(m.capturedLength(2));
        const QString prefix = folder + m.captured(1);
        QStringList files = consecutive(prefix, 1, width, m.captured(3));
        if (files.isEmpty()) {
            set.missingVolume = true; // the first volume is not there
            return set;
        }
        set.files = files;
        set.missingVolume = rarSetContinues(files.last());
        return set;
    }

    // x.rar + x.r00, x.r01...: the older naming of RAR sets.
    static const QRegularExpression oldRar(QStringLiteral("^(.*)\\.(rar|r(\\d\\d))$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = oldRar.match(name); m.hasMatch()) {
        const QString base = folder + m.captured(1);
        const bool upper = m.captured(2).at(0) == QLatin1Char('R');
        const QString r = upper ? QStringLiteral(".R") : QStringLiteral(".r");
        const QString first = base + (upper ? QStringLiteral(".RAR") : QStringLiteral(".rar"));
        const QStringList rest = consecutive(base + r, 0, 2, QString());
        if (!m.captured(3).isEmpty() || !rest.isEmpty()) {
            set.isVolumeSet = true;
            const QString head = isFile(first)
                ? first
                : (isFile(path) && m.captured(3).isEmpty() ? path : QString());
            if (head.isEmpty()) {
                set.missingVolume = true;
                return set;
            }
            set.files = QStringList{head} + rest;
            set.missingVolume = rarSetContinues(set.files.last());
            return set;
        }
        return set;
    }

    // x.z01, x.z02 ... + x.zip (the last volume holds the central directory).
    static const QRegularExpression zipSplit(QStringLiteral("^(.*)\\.(zip|z(\\d\\d+))$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = zipSplit.match(name); m.hasMatch()) {
        const QString base = folder + m.captured(1);
        const bool upper = m.captured(2).at(0) == QLatin1Char('Z');
        const int width = m.captured(3).isEmpty() ? 2 : int(m.capturedLength(3));
        const QString z = upper ? QStringLiteral(".Z") : QStringLiteral(".z");
        const QStringList parts = consecutive(base + z, 1, width, QString());
        QString last = base + (upper ? QStringLiteral(".ZIP") : QStringLiteral(".zip"));
        if (!isFile(last) && m.captured(3).isEmpty())
            last = path;
        if (!m.captured(3).isEmpty() || !parts.isEmpty()) {
            set.isVolumeSet = true;
            if (!isFile(last) || parts.isEmpty()) {
                set.files = parts.isEmpty() ? QStringList{path} : parts;
                set.missingVolume = true;
                return set;
            }
            set.files = parts + QStringList{last};
            const int disks = zipDiskCount(last);
            set.missingVolume = disks > 0 && disks != int(set.files.size());
        }
        return set;
    }

    // x.7z.001, x.zip.001, x.001 ...: plain byte splits.
    static const QRegularExpression split(QStringLiteral("^(.*\\.)(\\d{3,})$"));
    if (const QRegularExpressionMatch m = split.match(name); m.hasMatch()) {
        // Splitters number from .001 and widen past .999; a longer number with no .001
        // beside it is just a name.
        const QString prefix = folder + m.captured(1);
        const QStringList files = consecutive(prefix, 1, 3, QString());
        if (files.isEmpty()) {
            if (m.capturedLength(2) == 3) {
                set.isVolumeSet = true;
                set.missingVolume = true;
            }
            return set;
        }
        set.isVolumeSet = true;
        set.files = files;
        set.missingVolume = splitIsShort(files);
        return set;
    }
    return set;
}

// A byte split of a 7z or zip archive whose end is not there: a 7z start header names
// the archive's size, and a zip ends with its end record.
bool VQEngineVolumes::splitIsShort(const QStringList& files)
{
    QFile first;
    if (!VQEngineInput::open(first, files.first()))
        return false;
    const QByteArray head = first.read(32);
    if (head.size() == 32 && head.startsWith(QByteArray("7z\xBC\xAF\x27\x1C", 6))) {
        const auto* p = reinterpret_cast<const uchar*>(head.constData());
        quint64 offset = 0;
        quint64 size = 0;
        for (int i = 7; i >= 0; --i) {
            offset = (offset << 8) | p[12 + i];
            size = (size << 8) | p[20 + i];
        }
        qint64 available = 0;
        for (const QString& file : files)
            available += QFileInfo(file).size();
        return quint64(available) < 32 + offset + size;
    }
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return zipDiskCount(files.last()) < 0;
    return false;
}

QString VQEngineVolumes::baseName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    static const QRegularExpression volume(
        QStringLiteral("(\\.part\\d+\\.rar|\\.r\\d\\d|\\.z\\d\\d+|\\.\\d{3,})$"),
        QRegularExpression::CaseInsensitiveOption);
    name.remove(volume);
    static const QRegularExpression compressedTar(
        QStringLiteral("\\.tar\\.(gz|bz2|xz|lzma|zst|lz4|z)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (name.contains(compressedTar)) {
        name.remove(compressedTar);
        return name;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name.isEmpty() ? QStringLiteral("archive") : name;
}

bool VQEngineVolumes::rarSetContinues(const QString& lastVolume)
{
    return VQEngineRarHeaders::read(lastVolume).continues;
}

// The number of volumes a split zip's end record names (its disk number + 1); 0 when it
// does not say (zip64), -1 when there is no end record.
int VQEngineVolumes::zipDiskCount(const QString& zipFile)
{
    QFile file;
    if (!VQEngineInput::open(file, zipFile))
        return -1;
    const qint64 size = file.size();
    const qint64 tail = qMin<qint64>(size, 65535 + 22);
    file.seek(size - tail);
    const QByteArray bytes = file.read(tail);
    const qsizetype at = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (at < 0 || bytes.size() - at < 22)
        return -1;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    const int disk = p[4] | (p[5] << 8);
    return disk == 0xFFFF ? 0 : disk + 1;
}
