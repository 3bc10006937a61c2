/*
 * Starts the writing of one archive and relays what the writer reports. main() passes the item
 * paths and three-way outcome handling to the library and may return while the writing goes on;
 * progress is then filtered, and the completion report moves the operation to finished. The
 * library's callbacks hold weak pointers only, so m_selfUntilReported is what keeps the operation
 * alive until that report.
 */
#include "VQAsyncCompressionOperation.h"

#include "VQArchiveKit/VQDispatch.h"

#include <QFileInfo>

#include <atomic>

namespace {
// Shared by all compressions and atomic because main() runs on worker threads; the runs are tagged
// 1, 2, 3 and so on.
std::atomic<qint64> compressionCounter{0};
}

VQAsyncCompressionOperation::VQAsyncCompressionOperation(QList<VQFile> compressingFiles,
                                                         QString path, QString compressionPassword,
                                                         int compressionLevel, qint64 volumeSize)
    : m_compressingFiles(std::move(compressingFiles))
    , m_wrapper(std::make_shared<VQLAWrapper>())
    , m_path(std::move(path))
    , m_compressionPassword(std::move(compressionPassword))
    , m_compressionLevel(compressionLevel)
    , m_volumeSize(volumeSize)
{ }

void VQAsyncCompressionOperation::main()
{
    m_wrapper->setArchiveTag(++compressionCounter);
    m_wrapper->setArchiveObject(m_compressingFiles);
    // Only the last suffix is cut: "photos.old.zip" gives "photos.old".
    const QString name = QFileInfo(m_path).completeBaseName();
    QStringList items;
    for (const VQFile& file : m_compressingFiles)
        items.append(file.fileObject.path());
    // Set before the library is called, since a report may come before that call returns.
    m_selfUntilReported = shared_from_this();
    std::weak_ptr<VQAsyncOperation> weak = weak_from_this();
    m_wrapper->archiveZipFile(
        items, m_path, name, m_compressionPassword, qint32(m_compressionLevel), false, m_volumeSize,
        [weak](double fraction, VQLAWrapper*) {
            // The writer may report from its own thread; the filter lives on the GUI thread.
            safe_dispatch_async_main([weak, fraction] {
                if (auto self = std::static_pointer_cast<VQAsyncCompressionOperation>(weak.lock()))
                    self->progressReported(fraction);
            });
        },
        [weak](bool success, bool cancelled, const QString& path, VQLABaseWrapper* wrapper) {
            if (auto self = std::static_pointer_cast<VQAsyncCompressionOperation>(weak.lock()))
                self->completionReported(success, cancelled, path, wrapper);
        });
}

void VQAsyncCompressionOperation::progressReported(double value)
{
    // After 0.5, a value of 0.5005 is dropped and 0.51 is passed on.
    if (!passesCompressionProgress(m_lastProgress, value))
        return;
    // The writer's 0.0 and -1.0 are passed on without becoming the bar to beat.
    if (exceedsLastProgress(m_lastProgress, value))
        m_lastProgress = value;
    if (compressionProgressBlock)
        compressionProgressBlock(value);
}

void VQAsyncCompressionOperation::completionReported(bool success, bool cancelled,
                                                     const QString& path, VQLABaseWrapper* wrapper)
{
    // The callback's locked pointer still holds the operation until this call ends.
    m_selfUntilReported.reset();
    if (compressionCompletionBlock) {
        compressionCompletionBlock(success, cancelled,
                                   path.isEmpty() ? QStringList() : QStringList{path},
                                   dynamic_cast<VQLAWrapper*>(wrapper));
    }
    // Assigned last, so the block has delivered the outcome before the observer hears of the
    // finish.
    setState(State::finished);
}
