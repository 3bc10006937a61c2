// The downloads-folder monitor: watches the folder "DownloadFolder" on a thread of its
// own and announces, once each, the new archives that look fully downloaded, as
// "VQMonitorDownloadsNewArchiveFile" on the notification centre (delivered on the GUI
// thread). The status item starts it; compressions hold it while they write. Its calls
// return at once from any thread; the work runs on the monitor's thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class VQDownloadsFolderWatch;

/// New archives in the watched folder; user information kMonitorNewArchivePathsKey.
inline constexpr char kMonitorDownloadsNewArchiveFile[] = "VQMonitorDownloadsNewArchiveFile";
/// The full paths of the new archives (a list of texts, in no particular order).
inline constexpr char kMonitorNewArchivePathsKey[] = "paths";

struct VQDownloadsWatchCounters
{
    std::atomic<int> mode{0};
    std::atomic<quint64> listings{0};
    std::atomic<quint64> lastSettledListing{0};
};

class VQMonitorDownloads : public QObject
{
    Q_OBJECT
public:
    enum class Mode { stopped, watching, polling };

    struct Options
    {
        /// How long a change is gathered before the folder is read, and how long a new
        /// file's size and modification time must hold still before it is offered.
        int intervalMs = 2000;
        /// Whether the folder's change notification may be trusted; null: by its file
        /// system (network and FUSE file systems are read once per interval instead).
        std::function<bool(const QString& folder)> canWatch;
    };

    /// The application's monitor (made on first use, stopped when the application ends).
    static VQMonitorDownloads& shared();

    VQMonitorDownloads();
    explicit VQMonitorDownloads(Options options);
    ~VQMonitorDownloads() override;

    /// Starts (or restarts) watching the folder "DownloadFolder": what is there now is
    /// never announced. Does nothing, and an earlier watch goes on, when no folder is set
    /// or it cannot be read.
    void startMonitor();
    void stopMonitor();

    /// A compression writes: nothing is announced while a hold lasts.
    void beginHold();
    /// A compression ended; its outputs are never announced. After the last hold, the
    /// archives that arrived meanwhile are announced.
    void endHold(const QStringList& outputPaths);
    /// Reads the folder within one interval even if it reported no change.
    void wakeUp();

    /// Answers on context's thread whether folder can be watched; the disk is asked on
    /// the monitor's thread. answer is not called when context is gone.
    void checkFolderAccess(const QString& folder, QObject* context,
                           std::function<void(bool accessible)> answer);

    Mode mode() const;
    /// The number of times the folder was read so far.
    quint64 listingCount() const;
    /// The number of the last reading after which nothing was left waiting to settle.
    quint64 lastSettledListing() const;
    /// The object living on the monitor's thread (to run measurements there).
    QObject* threadContext() const;

    /// A folder the program may watch: a stored grant opens, or it can read and enter it.
    static bool folderIsAccessible(const QString& folder);
    /// Whether the file system of folder reports changes of it to this machine.
    static bool supportsChangeNotification(const QString& folder);

private:
    template<class Work>
    void onMonitorThread(Work work);

    Options m_options;
    std::shared_ptr<VQDownloadsWatchCounters> m_counters;
    QThread* m_thread = nullptr;
    VQDownloadsFolderWatch* m_watch = nullptr;
};
