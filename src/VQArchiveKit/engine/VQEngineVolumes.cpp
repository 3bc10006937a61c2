#include "VQEngineVolumes.h"

#include "VQEngineInput.h"
#include "VQEngineRarHeaders.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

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

// The names of a set's volumes, taken apart by hand. Every run's helper looks at one name
// here, once: patterns compiled for that one look cost half a millisecond a run.

// A name taken apart: head + number + tail (the number in ASCII digits).
struct Parts
{
    QString head;
    QString number;
    QString tail;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype digitsAtEnd(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && isDigit(text[text.size() - 1 - n]))
        ++n;
    return n;
}

bool endsWith(QStringView text, QLatin1StringView suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

// "x.partN.rar": head "x.part", number N, tail ".rar" (in the name's own case).
std::optional<Parts> rarPart(const QString& name)
{
    if (!endsWith(name, QLatin1StringView(".rar")))
        return std::nullopt;
    const QStringView stem = QStringView(name).chopped(4);
    const qsizetype digits = digitsAtEnd(stem);
    if (digits == 0 || !endsWith(stem.chopped(digits), QLatin1StringView(".part")))
        return std::nullopt;
    return Parts{stem.chopped(digits).toString(), stem.right(digits).toString(), name.right(4)};
}

// "x" + whole (".rar", ".zip"), or "x." + letter + minDigits to maxDigits digits (".r00",
// ".z01"), letters in either case: head "x", number the digits (none for whole), tail the
// ending without its dot.
std::optional<Parts> letterVolume(const QString& name, QLatin1Char letter, QLatin1StringView whole,
                                  qsizetype minDigits, qsizetype maxDigits)
{
    if (endsWith(name, whole))
        return Parts{name.chopped(whole.size()), QString(), name.right(whole.size() - 1)};
    const qsizetype digits = digitsAtEnd(name);
    const qsizetype at = name.size() - digits - 2;
    if (digits < minDigits || digits > maxDigits || at < 0 || name[at] != QLatin1Char('.') ||
        name[at + 1].toLower() != letter)
        return std::nullopt;
    return Parts{name.left(at), name.right(digits), name.right(digits + 1)};
}

// "x.NNN" with at least three digits: head "x." and number NNN.
std::optional<Parts> byteSplit(const QString& name)
{
    const qsizetype digits = digitsAtEnd(name);
    const qsizetype dot = name.size() - digits - 1;
    if (digits < 3 || dot < 0 || name[dot] != QLatin1Char('.'))
        return std::nullopt;
    return Parts{name.left(dot + 1), name.right(digits), QString()};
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
    if (const std::optional<Parts> m = rarPart(name)) {
        set.isVolumeSet = true;
        const int width = int(m->number.size());
        const QString prefix = folder + m->head;
        QStringList files = consecutive(prefix, 1, width, m->tail);
        if (files.isEmpty()) {
            set.missingVolume = true; // the first volume is not there
            return set;
        }
        set.files = files;
        set.missingVolume = rarSetContinues(files.last());
        return set;
    }

    // x.rar + x.r00, x.r01...: the older naming of RAR sets.
    if (const std::optional<Parts> m =
            letterVolume(name, QLatin1Char('r'), QLatin1StringView(".rar"), 2, 2)) {
        const QString base = folder + m->head;
        const bool upper = m->tail.at(0) == QLatin1Char('R');
        const QString r = upper ? QStringLiteral(".R") : QStringLiteral(".r");
        const QString first = base + (upper ? QStringLiteral(".RAR") : QStringLiteral(".rar"));
        const QStringList rest = consecutive(base + r, 0, 2, QString());
        if (!m->number.isEmpty() || !rest.isEmpty()) {
            set.isVolumeSet = true;
            const QString head =
                isFile(first) ? first : (isFile(path) && m->number.isEmpty() ? path : QString());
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
    if (const std::optional<Parts> m =
            letterVolume(name, QLatin1Char('z'), QLatin1StringView(".zip"), 2, name.size())) {
        const QString base = folder + m->head;
        const bool upper = m->tail.at(0) == QLatin1Char('Z');
        const int width = m->number.isEmpty() ? 2 : int(m->number.size());
        const QString z = upper ? QStringLiteral(".Z") : QStringLiteral(".z");
        const QStringList parts = consecutive(base + z, 1, width, QString());
        QString last = base + (upper ? QStringLiteral(".ZIP") : QStringLiteral(".zip"));
        if (!isFile(last) && m->number.isEmpty())
            last = path;
        if (!m->number.isEmpty() || !parts.isEmpty()) {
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
    if (const std::optional<Parts> m = byteSplit(name)) {
        // Splitters number from .001 and widen past .999; a longer number with no .001
        // beside it is just a name.
        const QString prefix = folder + m->head;
        const QStringList files = consecutive(prefix, 1, 3, QString());
        if (files.isEmpty()) {
            if (m->number.size() == 3) {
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
    // The volume's own ending: ".partN.rar", ".rNN", ".zNN...", ".NNN...".
    if (const std::optional<Parts> m = rarPart(name))
        name = m->head.chopped(5);
    else if (const std::optional<Parts> m =
                 letterVolume(name, QLatin1Char('r'), QLatin1StringView(".rar"), 2, 2);
             m && !m->number.isEmpty())
        name = m->head;
    else if (const std::optional<Parts> m =
                 letterVolume(name, QLatin1Char('z'), QLatin1StringView(".zip"), 2, name.size());
             m && !m->number.isEmpty())
        name = m->head;
    else if (const std::optional<Parts> m = byteSplit(name))
        name = m->head.chopped(1);
    for (const char* tar :
         {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.lzma", ".tar.zst", ".tar.lz4", ".tar.z"}) {
        const QLatin1StringView ending(tar);
        if (endsWith(name, ending)) {
            name.chop(ending.size());
            return name.isEmpty() ? QStringLiteral("archive") : name;
        }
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
