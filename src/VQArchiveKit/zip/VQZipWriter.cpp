/*
 * Writes a zip through m_output in the order open(), entries, close(). Whole entries go through
 * addEntry(); piecewise ones through beginEntry(), writeEntryData() and endEntry(), one entry at a
 * time. Both ways share writeLocalHeader() and add to m_records only once the data is out, and
 * close() turns those records into the central directory. A call out of turn sets m_failed, after
 * which new entries are refused.
 */
#include "VQZipWriter.h"

#include "VQZipEncryptor.h"

namespace {

constexpr qsizetype kMaxNameLength = 0xFFFF;

// Lowest byte first: littleEndian(0x1234, 4) gives 34 12 00 00. Bits beyond the requested bytes
// are dropped.
QByteArray littleEndian(std::uint64_t value, int bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return out;
}

} // namespace

bool VQZipWriter::open(const QString& path, std::int64_t volumeSize)
{
    return m_output.open(path, volumeSize);
}

bool VQZipWriter::writeLocalHeader(VQZipEntryRecord& record)
{
    // A header written while a piecewise entry is open would land inside that entry's data. The
    // name limit is what the format's 16-bit length field can hold.
    if (failed() || m_inEntry || record.name.isEmpty() || record.name.size() > kMaxNameLength) {
        m_failed = true;
        return false;
    }
    const QByteArray header = VQZipFormat::localHeader(record);
    if (!padToKeepWhole(header.size()))
        return false;
    // Taken after the padding, which may have moved the position. The absolute position serves
    // patch() later; the record gets the disk number and the offset within that disk.
    m_headerPosition = m_output.position();
    m_output.locate(m_headerPosition, &record.disk, &record.localOffset);
    return m_output.write(header);
}

bool VQZipWriter::padToKeepWhole(qsizetype headerSize)
{
    // Readers of split sets cannot read a local header cut by the end of a volume, so a
    // header that would be cut starts the next volume, and the rest of this one is filled
    // with zeros that belong to no entry.
    if (!m_output.isSplit())
        return true;
    std::uint32_t disk = 0;
    std::uint64_t offset = 0;
    m_output.locate(m_output.position(), &disk, &offset);
    // With volumes of 1000 bytes, offset 980 and a 50-byte header, room is 20, so 20 zeros are
    // written first. A header larger than a whole volume would be cut anywhere, so it gets no
    // padding.
    const std::uint64_t room = m_output.volumeSize() - offset;
    if (static_cast<std::uint64_t>(headerSize) <= room ||
        static_cast<std::uint64_t>(headerSize) > m_output.volumeSize())
        return true;
    const QByteArray zeros(static_cast<qsizetype>(room), '\0');
    return m_output.write(zeros);
}

bool VQZipWriter::addEntry(VQZipEntryRecord record, const QByteArray& payload)
{
    record.compressedSize = static_cast<std::uint64_t>(payload.size());
    if (!writeLocalHeader(record) || !m_output.write(payload))
        return false;
    m_records.push_back(std::move(record));
    return true;
}

bool VQZipWriter::beginEntry(VQZipEntryRecord record, std::shared_ptr<VQZipEncryptor> encryptor)
{
    // Placeholders until endEntry() knows the real values.
    record.crc = 0;
    record.compressedSize = 0;
    record.uncompressedSize = 0;
    if (!writeLocalHeader(record))
        return false;
    m_current = std::move(record);
    m_encryptor = std::move(encryptor);
    m_inEntry = true;
    // Taken before the encryption header, so that header counts towards the compressed size.
    m_dataStart = m_output.position();
    if (m_encryptor && (!m_encryptor->isValid() || !m_output.write(m_encryptor->header()))) {
        m_failed = true;
        return false;
    }
    return true;
}

bool VQZipWriter::writeEntryData(QByteArray& data)
{
    if (!m_inEntry || failed()) {
        m_failed = true;
        return false;
    }
    // Encryption works in the caller's buffer, which holds ciphertext on return.
    if (m_encryptor)
        m_encryptor->encrypt(data.data(), static_cast<std::size_t>(data.size()));
    return m_output.write(data);
}

bool VQZipWriter::endEntry(std::uint32_t crc, std::uint64_t uncompressedSize)
{
    if (!m_inEntry || failed()) {
        m_failed = true;
        return false;
    }
    m_inEntry = false;
    if (m_encryptor) {
        const QByteArray trailer = m_encryptor->trailer();
        // Asked after trailer(), so a failure while making the trailer is noticed too.
        if (!m_encryptor->isValid() || !m_output.write(trailer)) {
            m_failed = true;
            return false;
        }
        m_encryptor.reset();
    }
    VQZipEntryRecord record = std::move(m_current);
    record.crc = crc;
    record.uncompressedSize = uncompressedSize;
    // Must follow the trailer: a 12-byte encryption header, 100 data bytes and no trailer give
    // 112.
    record.compressedSize = m_output.position() - m_dataStart;
    // Entries written in pieces always carry the zip64 extra, where the sizes live.
    if (!record.zip64) {
        m_failed = true;
        return false;
    }
    const int sizes = VQZipFormat::localZip64SizesOffset(record);
    // The two sizes lie side by side, uncompressed first, so one 16-byte patch covers both.
    if (!m_output.patch(m_headerPosition + VQZipFormat::kLocalCrcOffset, littleEndian(crc, 4)) ||
        !m_output.patch(m_headerPosition + sizes,
                        littleEndian(record.uncompressedSize, 8) +
                            littleEndian(record.compressedSize, 8)))
        return false;
    m_records.push_back(std::move(record));
    return true;
}

bool VQZipWriter::close()
{
    VQZipDirectoryInfo info;
    // An entry still open counts as a failure, because its header was never patched.
    if (failed() || m_inEntry || !m_output.beginFinalDisk(&info.disk, &info.offset)) {
        abort();
        return false;
    }
    for (const VQZipEntryRecord& record : m_records) {
        const QByteArray header = VQZipFormat::centralHeader(record);
        info.size += static_cast<std::uint64_t>(header.size());
        if (!m_output.write(header)) {
            abort();
            return false;
        }
    }
    info.entries = m_records.size();
    // A directory at offset 500 that takes 120 bytes puts the end records at 620.
    const std::uint64_t endOffset = info.offset + info.size;
    if (!m_output.write(VQZipFormat::endRecords(info, endOffset, m_output.diskCount())))
        m_failed = true;
    if (failed()) {
        abort();
        return false;
    }
    return m_output.commit();
}

void VQZipWriter::abort()
{
    m_output.discard();
}
