// The thread side of the downloads monitor: watches one folder, looks at it when it
// changes (at most once per interval) and announces the new archives that look fully
// downloaded. Change notification is the trigger; where the folder cannot report changes
// (network and FUSE file systems, no inotify left) it looks once per interval instead.
// Lives on the monitor's own thread; VQMonitorDownloads hands every call over to it.
#pragma once

#include "VQDownloadArrivals.h"
#include "VQFolderListing.h"
#include "VQMonitorDownloads.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

class VQDownloadsFolderWatch : public QObject
{
    Q_OBJECT
public:
    /// canWatch decides whether change notification may be used for a folder.
    VQDownloadsFolderWatch(int intervalMs, std::function<bool(const QString&)> canWatch,
                           std::shared_ptr<VQDownloadsWatchCounters> counters);
    ~VQDownloadsFolderWatch() override;

    /// Watches folder from now on, its current archives as the known ones. Does nothing
    /// (the earlier watch goes on) when the folder cannot be used.
    void start(const QString& folder);
    void stop();
    void beginHold();
    /// outputPaths: files a compression wrote; those in the folder are never offered.
    void endHold(const QStringList& outputPaths);
    /// Looks at the folder soon, whether or not it reported a change.
    void wakeUp();

private:
    void watchFolder();
    void unwatch();
    void folderChanged(const QString& path);
    void lookAfter(qint64 ms);
    void look();
    bool folderReplaced() const;
    void publishMode();

    int m_intervalMs;
    std::function<bool(const QString&)> m_canWatch;
    std::shared_ptr<VQDownloadsWatchCounters> m_counters;

    QString m_folder; // empty: stopped
    QString m_canonicalFolder;
    VQMonitorDownloads::Mode m_mode = VQMonitorDownloads::Mode::stopped;
    bool m_watchWanted = false;
    bool m_watchPaused = false; // the folder changed; its watch is back at the next reading
    QFileSystemWatcher* m_watcher = nullptr;
    QSocketNotifier* m_mountsNotifier = nullptr;
    int m_mountsFd = -1;
    QTimer m_nextLook;
    QElapsedTimer m_clock;
    // Set by a change of the folder itself, a wake-up or a candidate still settling;
    // cleared by a listing. Without it a look only checks that the folder is the same one.
    bool m_fullLookWanted = false;
    int m_holds = 0;
    VQFolderListing::Identity m_identity;
    VQDownloadArrivals m_arrivals;
};
