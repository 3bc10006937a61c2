// A small zip reader for the tests, written apart from the library's writer: it reads the
// end records, every central-directory header and the local header each one points to,
// across the volumes of a split set, so tests can check the fields byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace VQZipTest {

struct Zip64Fields
{
    std::vector<std::uint64_t> values; ///< in the order stored
};

struct AesFields
{
    std::uint16_t vendorVersion = 0;
    QByteArray vendor;
    std::uint8_t strength = 0;
    std::uint16_t method = 0;
};

struct Header
{
    std::uint16_t versionMadeBy = 0; ///< central only
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize32 = 0;
    std::uint32_t uncompressedSize32 = 0;
    std::uint16_t diskStart = 0; ///< central only
    std::uint32_t externalAttributes = 0; ///< central only
    std::uint32_t localOffset32 = 0; ///< central only
    QByteArray name;
    QByteArray extra;
    std::optional<Zip64Fields> zip64;
    std::optional<AesFields> aes;
};

struct Entry
{
    Header central;
    Header local;
    std::uint32_t disk = 0;
    std::uint64_t offset = 0; ///< of the local header on that disk
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    QByteArray stored; ///< the entry's stored bytes (after the local header)

    int host() const { return central.versionMadeBy >> 8; }
    std::uint32_t unixMode() const { return central.externalAttributes >> 16; }
    /// The uncompressed data of a plain deflated or stored entry; empty on error.
    QByteArray data(bool* ok = nullptr) const;
};

struct Zip
{
    bool ok = false;
    QString error;
    std::vector<Entry> entries;
    bool zip64End = false;
    std::uint32_t thisDisk = 0;
    std::uint32_t directoryDisk = 0;
    std::uint64_t entriesOnDisk = 0;
    std::uint64_t entriesTotal = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;
    std::uint32_t totalDisks = 1; ///< from the zip64 locator when there is one
    qint64 directoryFileSize = 0; ///< size of the file at the given path

    const Entry* find(const QByteArray& name) const;
    QStringList names() const;
};

/// Reads the zip at path; a split set's volumes are found beside it (.z01, .z02...).
Zip parse(const QString& path);

/// The numbered volume of a split set, as the tests expect it to be named.
QString volumeName(const QString& zipPath, int number);

} // namespace VQZipTest
