// The writing loop of VQZipArchiver: items go out in list order while the file data
// ahead of the writer is read, compressed and (for entries of one piece) encrypted on
// the compression pool, a bounded number of jobs at a time.
#include "VQZipArchiver.h"

#include "VQZipAesEncryptor.h"
#include "VQZipCompressor.h"
#include "VQZipItemList.h"
#include "VQZipPipeline.h"
#include "VQZipTraditionalEncryptor.h"
#include "VQZipWriter.h"

#include <QStringDecoder>

#include <cerrno>
#include <deque>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace {

// Small files travel in batches, so that the pool's hand-over costs little per file.
constexpr std::uint64_t kBatchBytes = VQZipCompressor::kPieceSize;
constexpr std::size_t kBatchFiles = 256;
constexpr std::size_t kLinkTargetLimit = 4096;
constexpr std::uint32_t kRegularFileType = 0x8000;

enum class Encryption { None, Traditional, Aes };

struct Task
{
    VQZipPieceSpec spec;
    bool firstPiece = true;
    bool wholeEntry = true;
    Encryption encryption = Encryption::None;
    std::uint64_t fileSize = 0;
    std::uint32_t fileCrc = 0; ///< first pass over a file of several pieces, traditional only
    VQZipPieceResult result;
    std::shared_ptr<VQZipEncryptor> encryptor; ///< for an entry of several pieces
};

struct Job
{
    std::vector<Task> tasks;
};

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

void runTask(Task& task, const QByteArray& password)
{
    task.result = VQZipCompressor::compressPiece(task.spec);
    if (task.result.error || task.encryption == Encryption::None || !task.firstPiece)
        return;
    // Key derivation is slow by design, so it happens here rather than on the writer.
    if (task.encryption == Encryption::Aes) {
        task.encryptor = std::make_shared<VQZipAesEncryptor>(password);
    } else {
        // The traditional header ends in the CRC's high byte, so a file of several pieces
        // is read once for its CRC before its first piece goes out.
        task.fileCrc = task.result.crc;
        if (!task.wholeEntry) {
            task.result.error = VQZipCompressor::fileCrc(task.spec, task.fileSize, &task.fileCrc);
            if (task.result.error)
                return;
        }
        task.encryptor = std::make_shared<VQZipTraditionalEncryptor>(
            password, static_cast<std::uint8_t>(task.fileCrc >> 24));
    }
    if (!task.encryptor->isValid()) {
        task.result.error = EIO;
        return;
    }
    if (!task.wholeEntry)
        return;
    QByteArray payload = task.encryptor->header();
    task.encryptor->encrypt(task.result.data.data(),
                            static_cast<std::size_t>(task.result.data.size()));
    payload += task.result.data;
    payload += task.encryptor->trailer();
    if (!task.encryptor->isValid())
        task.result.error = EIO;
    task.result.data = payload;
    task.encryptor.reset();
}

// Cuts the file items into jobs in list order and hands their tasks back in that order.
class Feeder
{
public:
    Feeder(const std::vector<VQZipItem>& items, const VQZipOptions& options, Encryption encryption,
           int workers)
        : m_items(items)
        , m_options(options)
        , m_encryption(encryption)
        , m_pipeline(workers)
    { }

    /// The next task in list order, its work done. Call once per piece of each file item.
    Task& next()
    {
        while (!m_taken || m_taskIndex >= m_jobs.front()->tasks.size()) {
            if (m_taken) {
                m_jobs.pop_front();
                m_taken = false;
            }
            fill();
            if (m_jobs.empty()) {
                // Asked for more pieces than the items have: the file changed type.
                m_missing.result.error = ESTALE;
                return m_missing;
            }
            m_pipeline.takeFront();
            m_taken = true;
            m_taskIndex = 0;
            fill();
        }
        return m_jobs.front()->tasks[m_taskIndex++];
    }

private:
    void fill()
    {
        while (!m_pipeline.isFull()) {
            auto job = std::make_shared<Job>();
            if (!build(*job))
                break;
            const QByteArray password = m_options.password;
            m_pipeline.push([job, password] {
                for (Task& task : job->tasks)
                    runTask(task, password);
            });
            m_jobs.push_back(job);
        }
    }

    Task makeTask(const VQZipItem& item, std::uint64_t piece, std::uint64_t pieces) const
    {
        Task task;
        task.spec.path = item.path;
        task.spec.device = item.device;
        task.spec.inode = item.inode;
        task.spec.offset = piece * VQZipCompressor::kPieceSize;
        task.spec.length = std::min(VQZipCompressor::kPieceSize, item.size - task.spec.offset);
        task.spec.last = piece + 1 == pieces;
        task.spec.level = m_options.level;
        task.firstPiece = piece == 0;
        task.wholeEntry = pieces == 1;
        task.encryption = m_encryption;
        task.fileSize = item.size;
        return task;
    }

    bool build(Job& job)
    {
        std::uint64_t batchBytes = 0;
        while (m_cursor < m_items.size()) {
            const VQZipItem& item = m_items[m_cursor];
            if (item.type != VQZipItem::Type::File) {
                ++m_cursor;
                continue;
            }
            const std::uint64_t pieces = VQZipCompressor::pieceCount(item.size);
            if (pieces > 1) {
                if (!job.tasks.empty())
                    break;
                job.tasks.push_back(makeTask(item, m_piece, pieces));
                if (++m_piece == pieces) {
                    m_piece = 0;
                    ++m_cursor;
                }
                break;
            }
            if (!job.tasks.empty() &&
                (batchBytes + item.size > kBatchBytes || job.tasks.size() >= kBatchFiles))
                break;
            job.tasks.push_back(makeTask(item, 0, 1));
            batchBytes += item.size;
            ++m_cursor;
        }
        return !job.tasks.empty();
    }

    const std::vector<VQZipItem>& m_items;
    const VQZipOptions& m_options;
    Encryption m_encryption;
    // Jobs hold results the writer has not taken yet; the pipeline bounds how many.
    std::deque<std::shared_ptr<Job>> m_jobs;
    VQZipPipeline m_pipeline;
    std::size_t m_taskIndex = 0;
    bool m_taken = false; ///< the front job is done and its tasks are being handed out
    Task m_missing;
    std::size_t m_cursor = 0;
    std::uint64_t m_piece = 0;
};

VQZipEntryRecord baseRecord(const VQZipItem& item, VQZipEntryRecord::Kind kind)
{
    VQZipEntryRecord record;
    record.kind = kind;
    record.name = item.name;
    record.utf8Name = isUtf8(item.name);
    VQZipFormat::dosDateTime(item.modified, &record.dosTime, &record.dosDate);
    // The regular-file type goes with folders too; readers know folders by the "/".
    record.externalAttributes = ((item.mode & 07777) | kRegularFileType) << 16;
    return record;
}

bool writeDirectory(VQZipWriter& writer, const VQZipItem& item)
{
    VQZipEntryRecord record = baseRecord(item, VQZipEntryRecord::Kind::Directory);
    record.name += '/';
    record.method = VQZipFormat::kMethodStore;
    return writer.addEntry(record, QByteArray());
}

bool writeLink(VQZipWriter& writer, const VQZipItem& item)
{
    QByteArray target(kLinkTargetLimit, Qt::Uninitialized);
    const ssize_t length = ::readlink(item.path.constData(), target.data(), target.size());
    if (length < 0 || length >= static_cast<ssize_t>(target.size()))
        return false;
    target.resize(length);
    VQZipEntryRecord record = baseRecord(item, VQZipEntryRecord::Kind::Link);
    // Plain ASCII names go without the UTF-8 mark; other names need it to read back.
    record.utf8Name = !isAscii(item.name) && isUtf8(item.name);
    record.zip64 = false;
    record.method = VQZipFormat::kMethodStore;
    record.externalAttributes = (item.mode << 16) | VQZipFormat::dosAttributes(item.mode);
    record.crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(target.constData()), static_cast<uInt>(target.size())));
    record.uncompressedSize = static_cast<std::uint64_t>(target.size());
    return writer.addEntry(record, target);
}

bool writeFile(VQZipWriter& writer, Feeder& feeder, const VQZipItem& item, int level,
               Encryption encryption)
{
    VQZipEntryRecord record = baseRecord(item, VQZipEntryRecord::Kind::File);
    record.method = level == 0 ? VQZipFormat::kMethodStore : VQZipFormat::kMethodDeflate;
    record.levelFlags = level == 0 ? 0 : VQZipFormat::deflateLevelFlags(level);
    record.encrypted = encryption != Encryption::None;
    record.aes = encryption == Encryption::Aes;
    record.uncompressedSize = item.size;

    Task& first = feeder.next();
    if (first.result.error)
        return false;
    if (first.wholeEntry) {
        record.crc = first.result.crc;
        return writer.addEntry(record, first.result.data);
    }
    if (!writer.beginEntry(record, first.encryptor) || !writer.writeEntryData(first.result.data))
        return false;
    // The reference to first goes stale once the feeder moves past its job.
    const std::uint32_t expectedCrc = first.fileCrc;
    std::uint32_t crc = first.result.crc;
    std::uint64_t length = first.result.length;
    first.result.data.clear();
    bool last = first.spec.last;
    while (!last) {
        Task& task = feeder.next();
        if (task.result.error || !writer.writeEntryData(task.result.data))
            return false;
        crc = VQZipCompressor::combineCrc(crc, task.result.crc, task.result.length);
        length += task.result.length;
        task.result.data.clear();
        last = task.spec.last;
    }
    // A file that changed between the CRC pass and its pieces would not decrypt cleanly.
    if (encryption == Encryption::Traditional && crc != expectedCrc)
        return false;
    return writer.endEntry(crc, length);
}

} // namespace

bool VQZipArchiver::write(const QString& output, const std::vector<VQZipItem>& items,
                          const VQZipOptions& options, bool aes,
                          const VQZipProgressHandler& progress)
{
    VQZipWriter writer;
    if (!writer.open(output, options.volumeSize))
        return false;
    const Encryption encryption = options.password.isEmpty() ? Encryption::None
        : aes                                                ? Encryption::Aes
                                                             : Encryption::Traditional;
    Feeder feeder(items, options, encryption, workerCount());
    const double total = static_cast<double>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const VQZipItem& item = items[i];
        bool ok = true;
        switch (item.type) {
        case VQZipItem::Type::Directory:
            ok = !item.emptyDirectory || writeDirectory(writer, item);
            break;
        case VQZipItem::Type::Link:
            ok = writeLink(writer, item);
            break;
        case VQZipItem::Type::File:
            ok = writeFile(writer, feeder, item, options.level, encryption);
            break;
        case VQZipItem::Type::Special:
            // Sockets, FIFOs and devices hold no data to keep; reading some would hang.
            break;
        case VQZipItem::Type::Missing:
            ok = false;
            break;
        }
        // After a failure the zip is removed, so writing the rest would only waste time.
        if (!ok) {
            writer.abort();
            return false;
        }
        if (progress)
            progress(static_cast<double>(i + 1) / total);
    }
    return writer.close();
}
