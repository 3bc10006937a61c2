/*
 * Builds a zip's local headers, central directory headers and end records as byte strings, along
 * with the DOS dates and attributes that go into them. Both header functions make their extra
 * fields first, because the fixed part states their length, and then append everything through
 * Bytes in the order the format fixes. No state is kept between calls, so the caller must pass the
 * same name, method and flags for an entry's local and central header.
 */
#include "VQZipFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kAesExtraId = 0x9901;
constexpr std::uint16_t kAesVendorVersion = 1;
constexpr std::uint8_t kAesStrength256 = 3;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;

// Appends integers low byte first whatever the host's byte order: u32(0x04030201) adds 01 02 03
// 04. It only borrows the array, which must outlive it.
class Bytes
{
public:
    explicit Bytes(QByteArray* out)
        : m_out(out)
    { }
    void u8(std::uint8_t v) { m_out->append(static_cast<char>(v)); }
    void u16(std::uint16_t v)
    {
        u8(v & 0xff);
        u8(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void u64(std::uint64_t v)
    {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void bytes(const QByteArray& b) { m_out->append(b); }

private:
    QByteArray* m_out;
};

// The most demanding feature decides, so the tests run from the highest version down: an AES entry
// that also uses zip64 gets 51, not 45.
std::uint16_t versionNeeded(const VQZipEntryRecord& r)
{
    if (r.aes)
        return 51;
    if (r.zip64)
        return 45;
    return r.method == VQZipFormat::kMethodDeflate ? 20 : 10;
}

std::uint16_t versionMadeBy(const VQZipEntryRecord& r)
{
    // The high byte names the host system, which tells readers how to take the external
    // attributes; the low byte is never below the version needed to extract.
    return static_cast<std::uint16_t>(
        (VQZipFormat::kHostUnix << 8) |
        std::max<std::uint16_t>(VQZipFormat::kSpecVersion, versionNeeded(r)));
}

std::uint16_t flags(const VQZipEntryRecord& r)
{
    std::uint16_t f = r.levelFlags;
    if (r.encrypted)
        f |= VQZipFormat::kFlagEncrypted;
    if (r.utf8Name)
        f |= VQZipFormat::kFlagUtf8;
    return f;
}

std::uint16_t storedMethod(const VQZipEntryRecord& r)
{
    // An AES entry shows the AES marker here, and its real method moves into aesExtra(), where
    // readers look once they have decrypted the data.
    return r.aes ? VQZipFormat::kMethodAes : r.method;
}

QByteArray aesExtra(const VQZipEntryRecord& r)
{
    QByteArray extra;
    Bytes b(&extra);
    b.u16(kAesExtraId);
    // Length of what follows: 2 for the version, 2 for the letters, 1 for the strength and 2 for
    // the method.
    b.u16(7);
    b.u16(kAesVendorVersion);
    b.u8('A');
    b.u8('E');
    b.u8(kAesStrength256);
    b.u16(r.method);
    return extra;
}

QByteArray localExtra(const VQZipEntryRecord& r)
{
    QByteArray extra;
    Bytes b(&extra);
    if (r.zip64) {
        b.u16(kZip64ExtraId);
        // Two 8-byte sizes, the uncompressed one first, which is the reverse of their order in the
        // header itself.
        b.u16(16);
        // Sizes not yet known are written as zero and patched once the data is out.
        b.u64(r.uncompressedSize);
        b.u64(r.compressedSize);
    }
    if (r.aes)
        extra.append(aesExtra(r));
    return extra;
}

} // namespace

// Holds only for a record with zip64 set, and only while localExtra() puts that extra ahead of the
// AES one. A 5-byte name gives 30 + 5 + 4 = 39 for the uncompressed size, with the compressed size
// 8 bytes further on.
int VQZipFormat::localZip64SizesOffset(const VQZipEntryRecord& record)
{
    // Header, name, then the zip64 extra's id and length.
    return 30 + static_cast<int>(record.name.size()) + 4;
}

QByteArray VQZipFormat::localHeader(const VQZipEntryRecord& r)
{
    const QByteArray extra = localExtra(r);
    QByteArray out;
    out.reserve(30 + r.name.size() + extra.size());
    Bytes b(&out);
    b.u32(kLocalSignature);
    b.u16(versionNeeded(r));
    b.u16(flags(r));
    b.u16(storedMethod(r));
    b.u16(r.dosTime);
    b.u16(r.dosDate);
    b.u32(r.crc);
    // All-ones markers send the reader to the zip64 extra for both sizes.
    if (r.zip64) {
        b.u32(kMax32);
        b.u32(kMax32);
    } else {
        b.u32(static_cast<std::uint32_t>(r.compressedSize));
        b.u32(static_cast<std::uint32_t>(r.uncompressedSize));
    }
    b.u16(static_cast<std::uint16_t>(r.name.size()));
    b.u16(static_cast<std::uint16_t>(extra.size()));
    b.bytes(r.name);
    b.bytes(extra);
    return out;
}

QByteArray VQZipFormat::centralHeader(const VQZipEntryRecord& r)
{
    // The zip64 extra holds, in this order, exactly the fields whose header value is
    // the all-ones marker: sizes when zip64 is forced or needed, then offset and disk
    // only where they overflow.
    const bool sizes64 = r.zip64 || r.compressedSize >= kMax32 || r.uncompressedSize >= kMax32;
    // The comparison includes equality because the all-ones value is itself the marker: an offset
    // of exactly 0xFFFFFFFF has to go into the extra.
    const bool offset64 = r.localOffset >= kMax32;
    const bool disk64 = r.disk >= kMax16;
    QByteArray extra;
    Bytes e(&extra);
    if (sizes64 || offset64 || disk64) {
        e.u16(kZip64ExtraId);
        // Must match the fields written below: sizes and offset without the disk give 16 + 8 = 24.
        e.u16(
            static_cast<std::uint16_t>((sizes64 ? 16 : 0) + (offset64 ? 8 : 0) + (disk64 ? 4 : 0)));
        if (sizes64) {
            e.u64(r.uncompressedSize);
            e.u64(r.compressedSize);
        }
        if (offset64)
            e.u64(r.localOffset);
        if (disk64)
            e.u32(r.disk);
    }
    if (r.aes)
        extra.append(aesExtra(r));

    QByteArray out;
    out.reserve(46 + r.name.size() + extra.size());
    Bytes b(&out);
    b.u32(kCentralSignature);
    b.u16(versionMadeBy(r));
    b.u16(versionNeeded(r));
    b.u16(flags(r));
    b.u16(storedMethod(r));
    b.u16(r.dosTime);
    b.u16(r.dosDate);
    b.u32(r.crc);
    b.u32(sizes64 ? kMax32 : static_cast<std::uint32_t>(r.compressedSize));
    b.u32(sizes64 ? kMax32 : static_cast<std::uint32_t>(r.uncompressedSize));
    b.u16(static_cast<std::uint16_t>(r.name.size()));
    b.u16(static_cast<std::uint16_t>(extra.size()));
    b.u16(0); // comment
    b.u16(disk64 ? kMax16 : static_cast<std::uint16_t>(r.disk));
    b.u16(0); // internal attributes
    b.u32(r.externalAttributes);
    b.u32(offset64 ? kMax32 : static_cast<std::uint32_t>(r.localOffset));
    b.bytes(r.name);
    b.bytes(extra);
    return out;
}

QByteArray VQZipFormat::endRecords(const VQZipDirectoryInfo& info, std::uint64_t endRecordsOffset,
                                   std::uint32_t totalDisks)
{
    // As in the central header, a value equal to the marker already overflows, so 65535 entries
    // bring in the zip64 records.
    const bool entries64 = info.entries >= kMax16;
    const bool size64 = info.size >= kMax32;
    const bool offset64 = info.offset >= kMax32;
    const bool disk64 = info.disk >= kMax16;
    QByteArray out;
    Bytes b(&out);
    if (entries64 || size64 || offset64 || disk64) {
        b.u32(kZip64EndSignature);
        // Counts the bytes after this field: two 2-byte versions, two 4-byte disk numbers and four
        // 8-byte values make 44.
        b.u64(44);
        b.u16((kHostUnix << 8) | kSpecVersion);
        b.u16(kSpecVersion);
        b.u32(info.disk);
        b.u32(info.disk);
        b.u64(info.entries);
        b.u64(info.entries);
        b.u64(info.size);
        b.u64(info.offset);

        b.u32(kZip64LocatorSignature);
        b.u32(info.disk);
        // The locator points back to the zip64 end record, which opens the returned bytes, so
        // endRecordsOffset has to be the position at which the caller writes them.
        b.u64(endRecordsOffset);
        b.u32(totalDisks);
    }
    // Only the fields that overflow carry the marker; the others keep their real values even when
    // zip64 records are present.
    const std::uint16_t disk16 = disk64 ? kMax16 : static_cast<std::uint16_t>(info.disk);
    const std::uint16_t entries16 = entries64 ? kMax16 : static_cast<std::uint16_t>(info.entries);
    b.u32(kEndSignature);
    b.u16(disk16);
    b.u16(disk16);
    b.u16(entries16);
    b.u16(entries16);
    b.u32(size64 ? kMax32 : static_cast<std::uint32_t>(info.size));
    b.u32(offset64 ? kMax32 : static_cast<std::uint32_t>(info.offset));
    b.u16(0); // comment
    return out;
}

std::uint16_t VQZipFormat::deflateLevelFlags(int level)
{
    // Levels 3 to 7 and the default -1 fall through to 0, the mark for normal compression.
    if (level == 8 || level == 9)
        return 0x0002; // maximum
    if (level == 2)
        return 0x0004; // fast
    if (level == 1)
        return 0x0006; // super fast
    return 0;
}

// Packs local time into two 16-bit fields. Seconds are halved, so 13:45:31 becomes 13 << 11 | 45
// << 5 | 15 = 28079 and reads back as 13:45:30. A leap second is held at 59, since 60 / 2 would
// exceed the field's top value of 29.
void VQZipFormat::dosDateTime(std::time_t time, std::uint16_t* dosTime, std::uint16_t* dosDate)
{
    std::tm local;
    std::memset(&local, 0, sizeof local);
    if (!localtime_r(&time, &local) || local.tm_year < 80) {
        *dosTime = 0;
        *dosDate = (1 << 5) | 1; // 1980-01-01
        return;
    }
    // tm_year counts from 1900, so 207 is 2107, or 1980 plus the 127 that seven bits can hold.
    if (local.tm_year > 207) { // the last date the format can hold
        *dosTime = (23 << 11) | (59 << 5) | 29;
        *dosDate = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    *dosTime = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (std::min(local.tm_sec, 59) / 2));
    *dosDate = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
}

std::uint16_t VQZipFormat::dosAttributes(std::uint32_t mode)
{
    std::uint16_t attributes = 0;
    // Read-only follows the owner's write bit alone; group and other bits play no part.
    if ((mode & 0200) == 0)
        attributes |= 0x01;
    // The whole type field is compared because types share bits: a socket's 0140000 also contains
    // 0040000.
    if ((mode & 0170000) == 0040000)
        attributes |= 0x10;
    return attributes;
}
