// A downloads monitor on a folder of the test's own, with what it announced.
#pragma once

#include "BrennApp/Shell/Monitors/VQMonitorDownloads.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace MonitorTest {

/// Writes bytes to folder/name (names are bytes: not every name is UTF-8).
bool write(const QString& folder, const QByteArray& name, const QByteArray& bytes = "data");

class WatchedFolder : public QObject
{
    Q_OBJECT
public:
    /// A monitor with that interval on "<temporary>/Downloads", stored as "DownloadFolder".
    /// canWatch false makes it read the folder once per interval.
    explicit WatchedFolder(int intervalMs = 200, bool canWatch = true);
    ~WatchedFolder() override;

    QString folder() const { return m_folder; }
    QString root() const { return m_root.path(); }
    VQMonitorDownloads& monitor() { return *m_monitor; }

    /// Starts the monitor and waits for its first reading of the folder.
    bool start();
    /// Makes the monitor read the folder and waits until nothing is left settling.
    bool settle(int timeoutMs = 20000);

    /// Each announcement: the names (relative to the folder), sorted.
    QList<QStringList> announcements;
    /// Announcements since the last call, forgotten after.
    QList<QStringList> takeAnnouncements();

private:
    QTemporaryDir m_root;
    QString m_folder;
    std::unique_ptr<VQMonitorDownloads> m_monitor;
};

} // namespace MonitorTest
