/*
 * Finds a zip's end record, loads the central directory it points to and decodes its records one
 * by one. load() takes the end record from the last volume and returns the directory's bytes, from
 * that volume or joined across several. read() then calls recordAt() once per entry, passing the
 * same offset along, and sums up counts, sizes, encryption and names that need care. Records hold
 * views into the loaded bytes, so the Directory must outlive them; what goes into the Summary is
 * copied. Input that doesn't fit gives nullopt or an empty array instead of a partial result.
 */
#include "VQEngineZipDirectory.h"

#include "VQEngineEncodings.h"
#include "VQEngineInput.h"

#include <QFile>

namespace {

// The end record has 22 fixed bytes and a comment whose 16-bit length allows at most 65535 more,
// so its signature must start within this distance of the file's end.
constexpr qint64 kMaxCommentAndRecord = 65535 + 22;
constexpr quint32 kCentralSignature = 0x02014b50;

quint16 u16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 u32(const uchar* p)
{
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint64 u64(const uchar* p)
{
    return quint64(u32(p)) | (quint64(u32(p + 4)) << 32);
}

struct EndRecord
{
    qint64 position = -1; // of the end record in the file
    quint32 disk = 0;
    quint32 directoryDisk = 0;
    quint64 entries = 0;
    quint64 directorySize = 0;
    quint64 directoryOffset = 0;
};

// Searches the file's tail backwards for the end record, and follows the zip64 locator when a
// field is too small for its value.
std::optional<EndRecord> findEnd(QFile& file)
{
    const qint64 size = file.size();
    // The 20 extra bytes keep a zip64 locator inside the buffer even when the comment has its full
    // length.
    const qint64 tail = qMin(size, kMaxCommentAndRecord + 20);
    if (tail < 22 || !file.seek(size - tail))
        return std::nullopt;
    const QByteArray bytes = file.read(tail);
    const qsizetype at = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (at < 0 || bytes.size() - at < 22)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    EndRecord end;
    end.position = size - tail + at;
    end.disk = u16(p + 4);
    end.directoryDisk = u16(p + 6);
    end.entries = u16(p + 10);
    end.directorySize = u32(p + 12);
    end.directoryOffset = u32(p + 16);
    // A field filled with ones means that the real value is in the zip64 record.
    const bool needs64 = end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF ||
        end.directoryOffset == 0xFFFFFFFF || end.disk == 0xFFFF;
    if (!needs64)
        return end;

    // The zip64 locator lies just before the end record.
    if (at < 20 || u32(p - 20) != 0x07064b50)
        return std::nullopt;
    const quint64 recordOffset = u64(p - 20 + 8);
    if (!file.seek(qint64(recordOffset)))
        return std::nullopt;
    const QByteArray record = file.read(56);
    const auto* r = reinterpret_cast<const uchar*>(record.constData());
    if (record.size() < 56 || u32(r) != 0x06064b50)
        return std::nullopt;
    end.disk = u32(r + 16);
    end.directoryDisk = u32(r + 20);
    end.entries = u64(r + 32);
    end.directorySize = u64(r + 40);
    end.directoryOffset = u64(r + 48);
    // The directory ends before the zip64 record, not before the plain end record, so load() must
    // count back from here.
    end.position = qint64(recordOffset);
    return end;
}

// Reads size bytes of a directory that begins at offset in volumes[first] and runs on
// through the volumes after it.
QByteArray readAcross(const QStringList& volumes, qsizetype first, qint64 offset, qint64 size)
{
    // Only the first volume is entered at offset; later ones are read from their start. For 100
    // bytes with 60 left in the first volume, the loop takes 60 there and 40 from the next. A
    // total that falls short gives an empty array.
    QByteArray bytes;
    for (qsizetype i = first; i < volumes.size() && bytes.size() < size; ++i) {
        QFile file;
        const qint64 start = i == first ? offset : 0;
        if (!VQEngineInput::open(file, volumes.at(i)) || start > file.size() || !file.seek(start))
            return QByteArray();
        bytes += file.read(size - bytes.size());
    }
    return bytes.size() == size ? bytes : QByteArray();
}

constexpr quint16 kEncrypted = 0x0001;
constexpr quint16 kStrongEncryption = 0x0040;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kAes = 99;

QByteArray copyOf(QByteArrayView view)
{
    // A deep copy, because the names kept in the facts outlive the directory bytes that the view
    // points into.
    return QByteArray(view.data(), view.size());
}

void addFacts(const VQEngineZipDirectory::Record& record, VQEngineZipDirectory::Facts* summary)
{
    const bool windows = VQEngineZipDirectory::isWindowsHost(record.host);
    summary->anyWindowsHost = summary->anyWindowsHost || windows;
    if (record.flags & kEncrypted) {
        summary->anyEncrypted = true;
        // AES entries carry method 99, with the real one in the extra field: 99 over 8 counts as
        // deflate and isn't listed as undecryptable.
        const quint16 method =
            record.method == kAes && record.aesMethod ? *record.aesMethod : record.method;
        if (record.flags & kStrongEncryption || (method != kStored && method != kDeflated)) {
            for (const QByteArrayView name : {record.name, record.unicodeName}) {
                QByteArray stored = copyOf(name);
                summary->undecryptableNames.insert(stored);
                summary->undecryptableNames.insert(stored.replace('\\', '/'));
            }
        }
    }
    // This return has to follow the encryption check, which applies to entries of every host.
    if (windows)
        return;
    for (const QByteArrayView name : {record.name, record.unicodeName}) {
        if (!name.contains('\\'))
            continue;
        const QByteArray stored = copyOf(name);
        QByteArray slashed = stored;
        slashed.replace('\\', '/');
        // A stored name a\b is filed under both a\b and a/b, each leading back to a\b, so a lookup
        // works with either form.
        summary->backslashNames[stored].append(stored);
        summary->backslashNames[slashed].append(stored);
    }
}

bool startsWithRecord(const QByteArray& bytes)
{
    return bytes.size() >= 4 &&
        u32(reinterpret_cast<const uchar*>(bytes.constData())) == kCentralSignature;
}

} // namespace

std::optional<VQEngineZipDirectory::Directory>
VQEngineZipDirectory::load(const QStringList& volumes, bool severalDisksOnly)
{
    if (volumes.isEmpty())
        return std::nullopt;
    QFile file;
    if (!VQEngineInput::open(file, volumes.last()))
        return std::nullopt;
    const std::optional<EndRecord> end = findEnd(file);
    // These bounds are checked before memory is taken for the directory: 1 GiB at most, and no
    // more entries than records of at least 46 bytes allow. A directory of 460 bytes may claim up
    // to 11.
    if (!end || end->directoryDisk > end->disk || end->directorySize > (1u << 30) ||
        end->entries > end->directorySize / 46 + 1 || (severalDisksOnly && end->disk == 0))
        return std::nullopt;

    Directory directory;
    directory.entries = end->entries;
    const qint64 size = qint64(end->directorySize);
    if (end->directoryDisk == end->disk) {
        // The stored offset, else the place just before the end record (data was put
        // in front of the zip).
        for (const qint64 start : {qint64(end->directoryOffset), end->position - size}) {
            // With 1000 bytes put in front of the zip, a directory stored as being at 5000 really
            // starts at 6000. The signature check rejects the first position, and the end record's
            // position minus the size gives the second.
            if (start < 0 || !file.seek(start))
                continue;
            directory.bytes = file.read(size);
            if (directory.bytes.size() == size && (size == 0 || startsWithRecord(directory.bytes)))
                break;
            directory.bytes.clear();
        }
    } else if (qsizetype(end->disk) + 1 == volumes.size()) {
        // Disks are the volumes in order; the offset counts from the start of its disk.
        directory.bytes =
            readAcross(volumes, qsizetype(end->directoryDisk), qint64(end->directoryOffset), size);
        if (!startsWithRecord(directory.bytes))
            directory.bytes.clear();
    }
    // No bytes are fine only for a zip without entries.
    if (directory.bytes.isEmpty() && end->entries != 0)
        return std::nullopt;
    return directory;
}

// The offset moves only on success, past the name, extra fields and comment.
std::optional<VQEngineZipDirectory::Record>
VQEngineZipDirectory::recordAt(const QByteArray& directory, qsizetype* offset)
{
    const qsizetype at = *offset;
    if (at < 0 || directory.size() - at < 46)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(directory.constData()) + at;
    const auto* limit = reinterpret_cast<const uchar*>(directory.constData()) + directory.size();
    if (u32(p) != kCentralSignature)
        return std::nullopt;
    const quint16 nameLength = u16(p + 28);
    const quint16 extraLength = u16(p + 30);
    const quint16 commentLength = u16(p + 32);
    const auto* name = p + 46;
    const auto* extra = name + nameLength;
    const auto* next = extra + extraLength + commentLength;
    // One check covers all three variable parts before any of them is read.
    if (next > limit)
        return std::nullopt;

    Record record;
    record.name = QByteArrayView(name, nameLength);
    record.flags = u16(p + 8);
    record.method = u16(p + 10);
    record.host = p[5];
    record.externalAttributes = u32(p + 38);
    record.size = u32(p + 24);
    for (const auto* field = extra; field + 4 <= extra + extraLength;) {
        const quint16 id = u16(field);
        const quint16 length = u16(field + 2);
        const auto* data = field + 4;
        // A field that overruns the extra area ends the scan; what earlier fields gave is kept.
        if (data + length > extra + extraLength)
            break;
        // The zip64 field holds the uncompressed size first, but only when the 32-bit size is
        // filled with ones.
        if (id == 0x0001 && u32(p + 24) == 0xFFFFFFFF && length >= 8)
            record.size = u64(data);
        if (id == 0x9901 && length >= 7)
            record.aesMethod = u16(data + 5);
        if (id == 0x7075) {
            // Set even when the version is unknown and unicodeName stays empty; read() then
            // doesn't count the stored name as foreign.
            record.hasUnicodeName = true;
            // A version byte and the CRC-32 of the stored name come first.
            if (length > 5 && data[0] == 1)
                record.unicodeName = QByteArrayView(data + 5, length - 5);
        }
        field = data + length;
    }
    *offset = at + (next - p);
    return record;
}

bool VQEngineZipDirectory::startsLikeZip(const QString& path)
{
    QFile file;
    if (!VQEngineInput::open(file, path))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x07\x08", 4) ||
        head == QByteArray("PK\x05\x06", 4);
}

bool VQEngineZipDirectory::isWindowsHost(quint8 host)
{
    return host == 0 || host == 6 || host == 10 || host == 14;
}

std::optional<VQEngineZipDirectory::Summary> VQEngineZipDirectory::read(const QStringList& volumes,
                                                                        qsizetype maxForeignBytes)
{
    const std::optional<Directory> directory = load(volumes);
    if (!directory)
        return std::nullopt;
    Summary summary;
    qsizetype foreignBytes = 0;
    qsizetype offset = 0;
    for (quint64 i = 0; i < directory->entries; ++i) {
        const std::optional<Record> record = recordAt(directory->bytes, &offset);
        // One bad record discards the whole summary, so the counts never cover just part of the
        // directory.
        if (!record)
            return std::nullopt;
        summary.count++;
        summary.totalSize += qint64(record->size);
        addFacts(*record, &summary.facts);
        // Flag 0x0800 declares the name as UTF-8. The limit is tested before adding, so the last
        // name may pass it; counting and facts go on for later entries.
        if (record->flags & 0x0800 || record->hasUnicodeName || foreignBytes >= maxForeignBytes)
            continue;
        const QByteArray rawName =
            QByteArray::fromRawData(record->name.data(), record->name.size());
        if (!VQEngineEncodings::isValidUtf8(rawName)) {
            // rawName only borrows the directory's bytes, which are freed on return, so the list
            // gets its own copy.
            summary.foreignNames.append(QByteArray(rawName.constData(), rawName.size()));
            foreignBytes += rawName.size() + 1;
        }
    }
    return summary;
}
