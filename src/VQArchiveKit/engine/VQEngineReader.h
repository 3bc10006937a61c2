// One libarchive reading pass over an archive's volumes: the formats and filters the
// engine reads (an explicit list, never all of them), our own read callbacks over the
// volume files, and the translation of libarchive's failures into engine error numbers.
// Only the engine layer includes this header.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct archive;
struct archive_entry;

class VQEngineReader
{
public:
    explicit VQEngineReader(const QStringList& volumes);
    ~VQEngineReader();
    VQEngineReader(const VQEngineReader&) = delete;
    VQEngineReader& operator=(const VQEngineReader&) = delete;

    /// Called when an encrypted entry needs a passphrase; returns the bytes to try or
    /// nullopt for none. Called again when they fail, for as long as it answers.
    using PassphraseProvider = std::function<std::optional<QByteArray>()>;
    void setPassphraseProvider(PassphraseProvider provider);

    /// Opens the volumes; an engine error number (0 on success).
    qint32 open();
    archive* handle() const { return m_archive; }

    /// Reads the next header: 0 with entry set, 0 with end set after the last entry, or
    /// an error number; fatal tells that the archive cannot be read any further.
    qint32 nextHeader(archive_entry** entry, bool* end, bool* fatal);
    /// archive_read_data_block() and archive_read_data() of the current entry. After
    /// ARCHIVE_FATAL from any call nothing reaches libarchive again: some of its readers
    /// (cabinets) corrupt their memory when asked for more after a fatal error.
    int readDataBlock(const void** block, size_t* size, qint64* offset);
    qint64 readData(void* buffer, size_t size);
    /// A call has failed with ARCHIVE_FATAL: the pass must end.
    bool isFatal() const { return m_fatal; }

    /// An error number for libarchive's last failure with result code r.
    qint32 errorFor(int r, bool encryptedEntry) const;
    QString lastErrorText() const;

    /// libarchive's format code after the first header (archive_format()). This and the
    /// facts below are taken when a header is read, so any thread may ask for them.
    int formatCode() const { return m_formatCode.load(std::memory_order_relaxed); }
    /// The archive is read through a compression filter (a tar.gz, a lone x.gz): its
    /// headers cannot be reached without decompressing everything before them.
    bool isStreamed() const { return m_streamed.load(std::memory_order_relaxed); }
    /// A lone compressed file (read with the raw format).
    bool isRaw() const;
    /// Formats whose names may use "\" as a separator and whose encrypted content
    /// libarchive cannot decrypt.
    bool isWindowsFormat() const;
    bool isUndecryptableFormat() const;

    /// Bytes read or skipped so far and the size of all volumes: progress for streams.
    qint64 bytesConsumed() const { return m_consumed.load(std::memory_order_relaxed); }
    qint64 totalBytes() const { return m_totalBytes; }
    /// The volumes that were opened and read by this pass.
    QStringList consumedVolumes() const;

private:
    friend struct VQEngineReaderCallbacks;
    struct Volume;

    archive* m_archive = nullptr;
    std::vector<std::unique_ptr<Volume>> m_volumes;
    PassphraseProvider m_passphrase;
    QByteArray m_passphraseBytes;
    std::vector<char> m_buffer;
    std::atomic<qint64> m_consumed{0};
    std::atomic<int> m_formatCode{0};
    std::atomic<bool> m_streamed{false};
    int m_failedHeaders = 0;
    bool m_fatal = false;
    qint64 m_totalBytes = 0;
    bool m_opened = false;
};
