/*
 * Turns a folder or a file list into zip items and passes them to write(). Both entry points check
 * a positive volume size before listing anything, so a refused call creates no output. The worker
 * setting is one process-wide atomic that write() reads as it starts a zip, so a later change
 * leaves a running zip alone.
 */
#include "VQZipArchiver.h"

#include "VQZipItemList.h"
#include "VQZipPipeline.h"

#include <QtDebug>

#include <atomic>

namespace {

std::atomic<int> configuredWorkers{0};

} // namespace

void VQZipArchiver::setWorkerCount(int count)
{
    // Negative counts fold to 0, which workerCount() turns into the pool's size.
    configuredWorkers = count < 0 ? 0 : count;
}

int VQZipArchiver::workerCount()
{
    // Read once, so a concurrent setWorkerCount() cannot change the value between test and return.
    const int count = configuredWorkers;
    return count == 0 ? VQZipPipeline::poolSize() : count;
}

bool VQZipArchiver::setUpSplit(std::int64_t volumeSize, int /*level*/)
{
    if (volumeSize >= kSmallestRefusedVolume && volumeSize <= kLargestRefusedVolume) {
        qCritical("Setting splitting volume size between 0 and 64K or negative is illegal");
        return false;
    }
    return true;
}

bool VQZipArchiver::zipFolder(const QString& output, const QString& folder, bool keepFolderName,
                              const VQZipOptions& options, const VQZipProgressHandler& progress)
{
    if (options.volumeSize > 0 && !setUpSplit(options.volumeSize, options.level))
        return false;
    std::vector<VQZipItem> items;
    if (!VQZipItemList::listFolder(folder, keepFolderName, &items))
        return false;
    return write(output, items, options, options.useAES, progress);
}

bool VQZipArchiver::zipFiles(const QString& output, const QStringList& files,
                             const VQZipOptions& options, const VQZipProgressHandler& progress)
{
    if (options.volumeSize > 0 && !setUpSplit(options.volumeSize, options.level))
        return false;
    return write(output, VQZipItemList::listFiles(files), options, true, progress);
}
