// The byte layout of the zip records the writer stores: local headers,
// central-directory headers and the end records, plus the MS-DOS time and attribute rules.
// Only VQZipWriter serialises through it; tests read the same fields back with a parser
// of their own.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <ctime>

struct VQZipEntryRecord
{
    enum class Kind { File, Directory, Link };

    Kind kind = Kind::File;
    QByteArray name; ///< as stored; directories end in "/"
    bool utf8Name = true; ///< general purpose bit 11
    bool zip64 = true; ///< zip64 extra forced in both headers
    bool encrypted = false;
    bool aes = false; ///< method 99 with the 0x9901 extra
    std::uint16_t method = 8; ///< the real method (0 stored, 8 deflated)
    std::uint16_t levelFlags = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t disk = 0; ///< disk of the local header
    std::uint64_t localOffset = 0; ///< offset of the local header on that disk
};

/// Where the central directory ended up, for the end records.
struct VQZipDirectoryInfo
{
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0; ///< on the disk below
    std::uint32_t disk = 0; ///< disk of the central directory and the end records
};

class VQZipFormat
{
public:
    static constexpr std::uint32_t kLocalSignature = 0x04034b50;
    static constexpr std::uint32_t kCentralSignature = 0x02014b50;
    static constexpr std::uint32_t kEndSignature = 0x06054b50;
    static constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
    static constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
    /// Starts a split set's first volume.
    static constexpr std::uint32_t kSpanningSignature = 0x08074b50;

    static constexpr std::uint8_t kHostUnix = 3;
    static constexpr std::uint8_t kSpecVersion = 45;
    static constexpr std::uint16_t kMethodStore = 0;
    static constexpr std::uint16_t kMethodDeflate = 8;
    static constexpr std::uint16_t kMethodAes = 99;

    static constexpr std::uint16_t kFlagEncrypted = 0x0001;
    static constexpr std::uint16_t kFlagUtf8 = 0x0800;

    /// Offsets inside a local header that the writer patches once an entry's data is
    /// written: the CRC, and the two sizes of the zip64 extra.
    static constexpr int kLocalCrcOffset = 14;
    static int localZip64SizesOffset(const VQZipEntryRecord& record);

    static QByteArray localHeader(const VQZipEntryRecord& record);
    static QByteArray centralHeader(const VQZipEntryRecord& record);
    /// The zip64 end record and its locator when a field overflows, then the end record.
    /// endRecordsOffset is where these records start on info.disk.
    static QByteArray endRecords(const VQZipDirectoryInfo& info, std::uint64_t endRecordsOffset,
                                 std::uint32_t totalDisks);

    /// The general purpose bits 1 and 2 that name a deflate level's speed class.
    static std::uint16_t deflateLevelFlags(int level);
    /// Local time as MS-DOS time and date; times before 1980 become 1980-01-01 00:00.
    static void dosDateTime(std::time_t time, std::uint16_t* dosTime, std::uint16_t* dosDate);
    /// MS-DOS attributes for a POSIX mode: read-only without owner write permission,
    /// directory for folders.
    static std::uint16_t dosAttributes(std::uint32_t mode);
};
