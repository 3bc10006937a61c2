// Writes one zip: local headers and entry data in order, then the central directory and
// the end records. Entries come whole (their stored bytes at hand) or piece by piece,
// with the local header's CRC and sizes patched once the data is out. Any failure makes close()
// fail and removes everything written.
#pragma once

#include "VQZipFormat.h"
#include "VQZipOutput.h"

#include <memory>
#include <vector>

class VQZipEncryptor;

class VQZipWriter
{
public:
    bool open(const QString& path, std::int64_t volumeSize);

    /// An entry whose stored bytes (encryption header and trailer included) are ready.
    /// The record brings the CRC and the uncompressed size.
    bool addEntry(VQZipEntryRecord record, const QByteArray& payload);

    /// An entry written piece by piece; the encryptor, when given, encrypts each piece.
    bool beginEntry(VQZipEntryRecord record, std::shared_ptr<VQZipEncryptor> encryptor);
    bool writeEntryData(QByteArray& data);
    bool endEntry(std::uint32_t crc, std::uint64_t uncompressedSize);

    /// Central directory, end records, then every file moves to its final name.
    bool close();
    void abort();

    bool failed() const { return m_failed || m_output.failed(); }
    std::size_t entryCount() const { return m_records.size(); }

private:
    bool writeLocalHeader(VQZipEntryRecord& record);
    bool padToKeepWhole(qsizetype headerSize);

    VQZipOutput m_output;
    std::vector<VQZipEntryRecord> m_records;
    bool m_failed = false;

    // The entry being written piece by piece.
    bool m_inEntry = false;
    VQZipEntryRecord m_current;
    std::uint64_t m_headerPosition = 0;
    std::uint64_t m_dataStart = 0;
    std::shared_ptr<VQZipEncryptor> m_encryptor;
};
