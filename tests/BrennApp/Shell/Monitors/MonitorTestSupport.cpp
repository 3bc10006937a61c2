/*
 * Gives the monitor tests a real temporary folder, a monitor on it and a way to tell when that
 * monitor has caught up. The folder is made and its path stored in the settings before the monitor
 * is built; announcements then arrive through the default notification center and collect in a
 * list. A test starts the monitor, changes files, calls settle() and only then takes the list.
 */
#include "MonitorTestSupport.h"

#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

#include "support/VQTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace MonitorTest {

bool write(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    // Only the folder is encoded; the name is appended as raw bytes, so "caf\xe9.zip" reaches the
    // file system unchanged.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure, while empty bytes succeed because 0 equals 0.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() stands first so that the descriptor is released even when the write failed.
    return ::close(fd) == 0 && written;
}

WatchedFolder::WatchedFolder(int intervalMs, bool canWatch)
    : m_folder(m_root.filePath(QStringLiteral("Downloads")))
{
    QDir().mkpath(m_folder);
    VQUtil::set(m_folder, QString::fromLatin1(VQSettingsKeys::DownloadFolder));
    VQMonitorDownloads::Options options;
    options.intervalMs = intervalMs;
    options.canWatch = [canWatch](const QString&) { return canWatch; };
    m_monitor = std::make_unique<VQMonitorDownloads>(options);
    VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(kMonitorDownloadsNewArchiveFile), this,
        [this](const QVariantMap& userInfo) {
            QStringList names;
            for (const QString& path :
                 userInfo.value(QString::fromLatin1(kMonitorNewArchivePathsKey)).toStringList()) {
                QString name = path;
                // With the folder "/tmp/t/Downloads", "/tmp/t/Downloads/a.zip" becomes "a.zip". A
                // path outside the folder stays whole and so fails a comparison.
                if (name.startsWith(m_folder + QLatin1Char('/')))
                    name.remove(0, m_folder.size() + 1);
                names.append(name);
            }
            // Sorted so that tests do not depend on the order in which the folder was read.
            std::sort(names.begin(), names.end());
            announcements.append(names);
        });
}

WatchedFolder::~WatchedFolder()
{
    // The monitor goes before its folder is removed.
    m_monitor.reset();
    // QDir cannot remove names that are not UTF-8; rm takes them as bytes.
    VQTest::runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), m_root.path()});
}

bool WatchedFolder::start()
{
    // Taken before the start, so an earlier reading cannot end the wait.
    const quint64 before = m_monitor->listingCount();
    m_monitor->startMonitor();
    return VQTest::waitUntil([&] { return m_monitor->lastSettledListing() > before; });
}

bool WatchedFolder::settle(int timeoutMs)
{
    // A reading that starts after this point sees everything done so far.
    const quint64 before = m_monitor->listingCount();
    m_monitor->wakeUp();
    const bool settled =
        VQTest::waitUntil([&] { return m_monitor->lastSettledListing() > before; }, timeoutMs);
    // The announcement of that reading was queued before it counted as settled.
    QCoreApplication::processEvents();
    return settled;
}

QList<QStringList> WatchedFolder::takeAnnouncements()
{
    QList<QStringList> taken = announcements;
    announcements.clear();
    return taken;
}

} // namespace MonitorTest
