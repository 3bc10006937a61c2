/*
 * Reads a zip from its end backwards: the end record, its zip64 form when present, then the
 * central directory, and from each central header the local header and stored bytes it points to.
 * Volumes lets all of these reads cross from one file of a split set into the next. parse returns
 * at the first structural error with a message in Zip::error and the entries read so far, while
 * decompression waits until Entry::data is called.
 */
#include "VQZipTestParser.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <zlib.h>

namespace VQZipTest {

namespace {

// Reads a little-endian number by starting at its highest byte: for the bytes 34 12 and size 2, v
// becomes 0x12 and then 0x1234. The caller keeps at + size within b and size at no more than 8.
std::uint64_t le(const QByteArray& b, qsizetype at, int size)
{
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
}

// Walks the extra field as a chain of blocks, each with a two-byte id, a two-byte length and its
// payload, and fills zip64 and aes where it meets them. Other ids are stepped over.
void parseExtra(Header* header)
{
    const QByteArray& x = header->extra;
    qsizetype at = 0;
    while (at + 4 <= x.size()) {
        const auto id = static_cast<std::uint16_t>(le(x, at, 2));
        const auto size = static_cast<qsizetype>(le(x, at + 2, 2));
        // A block that claims more bytes than are left ends the walk; what was read before it is
        // kept.
        if (at + 4 + size > x.size())
            break;
        if (id == 0x0001) {
            Zip64Fields z;
            // Takes whole 8-byte values only. A size of 28 gives three values at 0, 8 and 16, and
            // leaves the four bytes at 24 for the check below.
            for (qsizetype i = 0; i + 8 <= size; i += 8)
                z.values.push_back(le(x, at + 4 + i, 8));
            if (size % 8 == 4) // a disk number closes the field
                z.values.push_back(le(x, at + 4 + size - 4, 4));
            header->zip64 = z;
        } else if (id == 0x9901 && size >= 7) {
            // The payload is a two-byte version, two vendor letters, one strength byte and the
            // two-byte method that was really used, hence the minimum of seven bytes.
            AesFields a;
            a.vendorVersion = static_cast<std::uint16_t>(le(x, at + 4, 2));
            a.vendor = x.mid(at + 6, 2);
            a.strength = static_cast<std::uint8_t>(x.at(at + 8));
            a.method = static_cast<std::uint16_t>(le(x, at + 9, 2));
            header->aes = a;
        }
        at += 4 + size;
    }
}

// Gives access to the files of a split set by disk number, loading each one whole on first use and
// keeping it for later reads. A zip in one piece is simply a set whose last disk is 0.
class Volumes
{
public:
    Volumes(const QString& path, std::uint32_t lastDisk)
        : m_path(path)
        , m_lastDisk(lastDisk)
    { }

    QByteArray& disk(std::uint32_t number)
    {
        auto it = m_disks.find(number);
        if (it != m_disks.end())
            return it->second;
        // The last disk is the file at the given path. Disk numbers start at 0 but volume names at
        // 1, so disk 0 of a set is .z01.
        const QString file = number == m_lastDisk ? m_path : volumeName(m_path, number + 1);
        QFile f(file);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        // A file that cannot be opened is remembered as empty. The returned reference stays valid
        // while other disks load, because a map does not move its elements.
        return m_disks[number] = bytes;
    }

    // Reads on across the end of a volume into the next, as entry data may.
    QByteArray read(std::uint32_t number, std::uint64_t offset, std::uint64_t size)
    {
        QByteArray out;
        // With a 100-byte disk 0, read(0, 90, 20) takes ten bytes there and ten from the start of
        // disk 1. The result is shorter than asked for when the last disk runs out, so callers
        // that need the full size must check it.
        while (static_cast<std::uint64_t>(out.size()) < size && number <= m_lastDisk) {
            const QByteArray& bytes = disk(number);
            if (offset < static_cast<std::uint64_t>(bytes.size()))
                out += bytes.mid(static_cast<qsizetype>(offset),
                                 static_cast<qsizetype>(size - out.size()));
            ++number;
            offset = 0;
        }
        return out;
    }

private:
    QString m_path;
    std::uint32_t m_lastDisk;
    std::map<std::uint32_t, QByteArray> m_disks;
};

} // namespace

// For "/a/set.zip" and 1 this gives "/a/set.z01"; two digits are the minimum, so 100 gives
// ".z100". A name whose only dot comes first keeps it, as that dot does not start a suffix.
QString volumeName(const QString& zipPath, int number)
{
    const QFileInfo info(zipPath);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return info.path() + QLatin1Char('/') + name +
        QStringLiteral(".z%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Compares raw name bytes and returns the first match. The pointer refers into entries, so it
// lasts only as long as that vector is unchanged.
const Entry* Zip::find(const QByteArray& name) const
{
    for (const Entry& e : entries) {
        if (e.central.name == name)
            return &e;
    }
    return nullptr;
}

QStringList Zip::names() const
{
    QStringList out;
    for (const Entry& e : entries)
        out.append(QString::fromUtf8(e.central.name));
    return out;
}

// Sets ok to false first and to true only on success, so a caller can tell an empty file from a
// failure, as both return an empty array.
QByteArray Entry::data(bool* ok) const
{
    if (ok)
        *ok = false;
    // Stored bytes are returned as they are, without comparing their checksum.
    if (central.method == 0) {
        if (ok)
            *ok = true;
        return stored;
    }
    if (central.method != 8)
        return QByteArray();
    QByteArray out(static_cast<qsizetype>(uncompressedSize), Qt::Uninitialized);
    z_stream s{};
    // Negative window bits select raw deflate, which is what a zip holds: there is no zlib header
    // or trailer to read.
    if (inflateInit2(&s, -15) != Z_OK)
        return QByteArray();
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
    s.avail_in = static_cast<uInt>(stored.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&s, Z_FINISH);
    // The output buffer has exactly the size the directory gives, so the stream must end with both
    // buffers used up. A size recorded too large or too small, or extra bytes after the stream,
    // counts as an error.
    const bool whole = result == Z_STREAM_END && s.avail_out == 0 && s.avail_in == 0;
    inflateEnd(&s);
    if (!whole)
        return QByteArray();
    if (crc32(0, reinterpret_cast<const Bytef*>(out.constData()), static_cast<uInt>(out.size())) !=
        central.crc)
        return QByteArray();
    if (ok)
        *ok = true;
    return out;
}

Zip parse(const QString& path)
{
    Zip zip;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        zip.error = QStringLiteral("cannot open");
        return zip;
    }
    const QByteArray last = file.readAll();
    zip.directoryFileSize = last.size();
    // Searches from the back because the end record may be followed by a comment; 22 is its length
    // without one.
    const qsizetype end = last.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > last.size()) {
        zip.error = QStringLiteral("no end record");
        return zip;
    }
    zip.thisDisk = static_cast<std::uint32_t>(le(last, end + 4, 2));
    zip.directoryDisk = static_cast<std::uint32_t>(le(last, end + 6, 2));
    zip.entriesOnDisk = le(last, end + 8, 2);
    zip.entriesTotal = le(last, end + 10, 2);
    zip.directorySize = le(last, end + 12, 4);
    zip.directoryOffset = le(last, end + 16, 4);
    // The zip64 locator is 20 bytes long and sits directly before the end record. The record
    // offset it holds is applied to the last file of the set.
    if (end >= 20 && last.mid(end - 20, 4) == QByteArray("PK\x06\x07", 4)) {
        const qsizetype locator = end - 20;
        const auto record = static_cast<qsizetype>(le(last, locator + 8, 8));
        zip.totalDisks = static_cast<std::uint32_t>(le(last, locator + 16, 4));
        if (last.mid(record, 4) != QByteArray("PK\x06\x06", 4)) {
            zip.error = QStringLiteral("bad zip64 end record");
            return zip;
        }
        // From here the wide values replace those of the short end record, which may hold only all
        // ones.
        zip.zip64End = true;
        zip.thisDisk = static_cast<std::uint32_t>(le(last, record + 16, 4));
        zip.directoryDisk = static_cast<std::uint32_t>(le(last, record + 20, 4));
        zip.entriesOnDisk = le(last, record + 24, 8);
        zip.entriesTotal = le(last, record + 32, 8);
        zip.directorySize = le(last, record + 40, 8);
        zip.directoryOffset = le(last, record + 48, 8);
    }

    // The end record lies on the last disk, so thisDisk is the number that belongs to the given
    // path.
    Volumes volumes(path, zip.thisDisk);
    const QByteArray directory =
        volumes.read(zip.directoryDisk, zip.directoryOffset, zip.directorySize);
    qsizetype at = 0;
    while (at + 46 <= directory.size()) {
        if (le(directory, at, 4) != 0x02014b50) {
            zip.error = QStringLiteral("bad central header");
            return zip;
        }
        Entry e;
        Header& c = e.central;
        c.versionMadeBy = static_cast<std::uint16_t>(le(directory, at + 4, 2));
        c.versionNeeded = static_cast<std::uint16_t>(le(directory, at + 6, 2));
        c.flags = static_cast<std::uint16_t>(le(directory, at + 8, 2));
        c.method = static_cast<std::uint16_t>(le(directory, at + 10, 2));
        c.dosTime = static_cast<std::uint16_t>(le(directory, at + 12, 2));
        c.dosDate = static_cast<std::uint16_t>(le(directory, at + 14, 2));
        c.crc = static_cast<std::uint32_t>(le(directory, at + 16, 4));
        c.compressedSize32 = static_cast<std::uint32_t>(le(directory, at + 20, 4));
        c.uncompressedSize32 = static_cast<std::uint32_t>(le(directory, at + 24, 4));
        const auto nameLength = static_cast<qsizetype>(le(directory, at + 28, 2));
        const auto extraLength = static_cast<qsizetype>(le(directory, at + 30, 2));
        const auto commentLength = static_cast<qsizetype>(le(directory, at + 32, 2));
        c.diskStart = static_cast<std::uint16_t>(le(directory, at + 34, 2));
        c.externalAttributes = static_cast<std::uint32_t>(le(directory, at + 38, 4));
        c.localOffset32 = static_cast<std::uint32_t>(le(directory, at + 42, 4));
        c.name = directory.mid(at + 46, nameLength);
        c.extra = directory.mid(at + 46 + nameLength, extraLength);
        parseExtra(&c);
        at += 46 + nameLength + extraLength + commentLength;

        // Fields set to all ones are found in the zip64 extra, in order.
        std::size_t next = 0;
        // Each call that meets all ones uses up one value of the zip64 extra. With an uncompressed
        // size and offset of 0xFFFFFFFF but a compressed size of 100, the first value becomes the
        // size, 100 stays, and the second value becomes the offset.
        const auto wide = [&](std::uint64_t narrow, std::uint64_t ones) {
            if (narrow != ones)
                return narrow;
            if (!c.zip64 || next >= c.zip64->values.size())
                return narrow;
            return c.zip64->values[next++];
        };
        // These four calls must stay in this order, which is the order in which the extra stores
        // its values.
        e.uncompressedSize = wide(c.uncompressedSize32, 0xFFFFFFFFu);
        e.compressedSize = wide(c.compressedSize32, 0xFFFFFFFFu);
        e.offset = wide(c.localOffset32, 0xFFFFFFFFu);
        e.disk = static_cast<std::uint32_t>(wide(c.diskStart, 0xFFFFu));

        const QByteArray localFixed = volumes.read(e.disk, e.offset, 30);
        if (localFixed.size() < 30 || le(localFixed, 0, 4) != 0x04034b50) {
            zip.error = QStringLiteral("no local header for ") + QString::fromUtf8(c.name);
            return zip;
        }
        Header& l = e.local;
        l.versionNeeded = static_cast<std::uint16_t>(le(localFixed, 4, 2));
        l.flags = static_cast<std::uint16_t>(le(localFixed, 6, 2));
        l.method = static_cast<std::uint16_t>(le(localFixed, 8, 2));
        l.dosTime = static_cast<std::uint16_t>(le(localFixed, 10, 2));
        l.dosDate = static_cast<std::uint16_t>(le(localFixed, 12, 2));
        l.crc = static_cast<std::uint32_t>(le(localFixed, 14, 4));
        l.compressedSize32 = static_cast<std::uint32_t>(le(localFixed, 18, 4));
        l.uncompressedSize32 = static_cast<std::uint32_t>(le(localFixed, 22, 4));
        const auto localName = static_cast<qsizetype>(le(localFixed, 26, 2));
        const auto localExtra = static_cast<qsizetype>(le(localFixed, 28, 2));
        // The lengths come from the local header, since its extra field may differ in size from
        // the central one; the data start below depends on them too.
        const QByteArray variable = volumes.read(e.disk, e.offset + 30, localName + localExtra);
        l.name = variable.left(localName);
        l.extra = variable.mid(localName);
        parseExtra(&l);
        e.stored = volumes.read(e.disk, e.offset + 30 + localName + localExtra, e.compressedSize);
        zip.entries.push_back(e);
    }
    // Catches a directory that ends early or holds more headers than announced, since the loop
    // above simply stops when fewer than 46 bytes are left.
    zip.ok = zip.entries.size() == zip.entriesTotal;
    if (!zip.ok)
        zip.error = QStringLiteral("entry count differs from the end record");
    return zip;
}

} // namespace VQZipTest
