// The library's zip layer: zips a folder or a list of files into one zip or a split set,
// with a level, an optional password (WinZip AES or traditional encryption) and links kept
// as links. Runs on the calling thread and returns when the zip is complete or removed;
// independent entries compress in parallel on a shared pool.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct VQZipItem;

struct VQZipOptions
{
    int level = -1; ///< 0 stores, 1 to 9 deflate, -1 is zlib's default level
    QByteArray password; ///< UTF-8; empty for none
    bool useAES = false; ///< AES instead of traditional encryption (zipFolder only)
    std::int64_t volumeSize = 0; ///< bytes per volume; 0 or less writes one file
};

/// (items handled so far / items in total), on the writing thread, after every item.
using VQZipProgressHandler = std::function<void(double fraction)>;

class VQZipArchiver
{
public:
    /// Volume sizes from 1 to this many bytes are refused.
    static constexpr std::int64_t kSmallestRefusedVolume = 1;
    static constexpr std::int64_t kLargestRefusedVolume = 64 * 1024;

    /// Checks a split set's volume size before a zip is opened. A size from 1 to 64 KiB
    /// is a caller's mistake: it is logged and refused. The level never changes volumes.
    static bool setUpSplit(std::int64_t volumeSize, int level);

    /// Every item below folder; with keepFolderName the folder's name leads every entry
    /// name. Entries use options.level and, with a password, AES when options.useAES.
    static bool zipFolder(const QString& output, const QString& folder, bool keepFolderName,
                          const VQZipOptions& options, const VQZipProgressHandler& progress);
    /// One entry per file under its last path component; with a password always AES.
    static bool zipFiles(const QString& output, const QStringList& files,
                         const VQZipOptions& options, const VQZipProgressHandler& progress);

    /// Threads compressing for one zip: 0 (the default) uses the whole compression pool,
    /// 1 does everything on the writing thread. The bytes written are the same.
    static void setWorkerCount(int count);
    static int workerCount();

private:
    static bool write(const QString& output, const std::vector<VQZipItem>& items,
                      const VQZipOptions& options, bool aes, const VQZipProgressHandler& progress);
};
