#include "VQDownloadsFolderWatch.h"

#include "VQMonitorArchiveType.h"
#include "VQMonitorDownloads.h"

#include "BrennApp/Common/VQNotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using Mode = VQMonitorDownloads::Mode;

// The kernel has no inotify instance left for us (the per-user limit): Qt would then
// quietly fall back to a poller of its own that lists the folder every second.
bool inotifyAvailable()
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

VQDownloadsFolderWatch::VQDownloadsFolderWatch(int intervalMs,
                                               std::function<bool(const QString&)> canWatch,
                                               std::shared_ptr<VQDownloadsWatchCounters> counters)
    : m_intervalMs(std::max(1, intervalMs))
    , m_canWatch(std::move(canWatch))
    , m_counters(std::move(counters))
    , m_nextLook(this)
    , m_arrivals(m_intervalMs)
{
    m_nextLook.setSingleShot(true);
    m_nextLook.setTimerType(Qt::PreciseTimer);
    connect(&m_nextLook, &QTimer::timeout, this, &VQDownloadsFolderWatch::look);
    m_clock.start();
}

VQDownloadsFolderWatch::~VQDownloadsFolderWatch()
{
    unwatch();
}

void VQDownloadsFolderWatch::start(const QString& folder)
{
    const QString cleaned = QDir::cleanPath(folder);
    if (folder.isEmpty() || !VQMonitorDownloads::folderIsAccessible(cleaned))
        return;
    unwatch();
    m_nextLook.stop();
    m_folder = cleaned;
    m_canonicalFolder = QFileInfo(cleaned).canonicalFilePath();
    m_arrivals.clear();
    m_fullLookWanted = true;
    m_watchWanted = !m_canWatch || m_canWatch(m_folder);
    watchFolder();
    look();
}

void VQDownloadsFolderWatch::stop()
{
    unwatch();
    m_nextLook.stop();
    m_folder.clear();
    m_canonicalFolder.clear();
    m_arrivals.clear();
    m_mode = Mode::stopped;
    publishMode();
}

void VQDownloadsFolderWatch::beginHold()
{
    ++m_holds;
}

void VQDownloadsFolderWatch::endHold(const QStringList& outputPaths)
{
    m_holds = std::max(0, m_holds - 1);
    if (m_folder.isEmpty())
        return;
    for (const QString& path : outputPaths) {
        const QFileInfo info(path);
        const QString folder = QDir::cleanPath(info.absolutePath());
        const bool inFolder = folder == m_folder ||
            (!m_canonicalFolder.isEmpty() &&
             QFileInfo(folder).canonicalFilePath() == m_canonicalFolder);
        if (inFolder)
            m_arrivals.markKnown(info.fileName());
    }
    if (m_holds == 0) {
        // What arrived during the holds is offered now.
        m_fullLookWanted = true;
        lookAfter(0);
    }
}

void VQDownloadsFolderWatch::wakeUp()
{
    if (m_folder.isEmpty())
        return;
    m_fullLookWanted = true;
    lookAfter(m_intervalMs);
}

void VQDownloadsFolderWatch::watchFolder()
{
    m_mode = Mode::polling;
    m_watchPaused = false;
    if (m_watchWanted && inotifyAvailable()) {
        if (!m_watcher) {
            m_watcher = new QFileSystemWatcher(this);
            connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                    &VQDownloadsFolderWatch::folderChanged);
        }
        if (m_watcher->directories().contains(m_folder))
            m_watcher->removePath(m_folder); // it may still watch a folder moved away
        if (m_watcher->addPath(m_folder)) {
            m_mode = Mode::watching;
            // The folder's own parent tells when the folder is moved away, deleted or
            // made again; a volume mounted over it shows in the mount table.
            const QString parent = QFileInfo(m_folder).absolutePath();
            if (parent != m_folder && !m_watcher->directories().contains(parent))
                m_watcher->addPath(parent);
            if (m_mountsFd < 0) {
                m_mountsFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
                if (m_mountsFd >= 0) {
                    m_mountsNotifier =
                        new QSocketNotifier(m_mountsFd, QSocketNotifier::Exception, this);
                    connect(m_mountsNotifier, &QSocketNotifier::activated, this,
                            [this] { lookAfter(m_intervalMs); });
                }
            }
        }
    }
    publishMode();
}

void VQDownloadsFolderWatch::unwatch()
{
    m_watchPaused = false;
    delete m_watcher;
    m_watcher = nullptr;
    delete m_mountsNotifier;
    m_mountsNotifier = nullptr;
    if (m_mountsFd >= 0)
        ::close(m_mountsFd);
    m_mountsFd = -1;
}

void VQDownloadsFolderWatch::folderChanged(const QString& path)
{
    if (m_folder.isEmpty())
        return;
    if (path == m_folder) {
        m_fullLookWanted = true;
        if (m_mode == Mode::watching && !m_watcher->directories().contains(m_folder)) {
            // The folder went away with its watch; look each interval until it is back.
            m_mode = Mode::polling;
            publishMode();
        } else if (m_mode == Mode::watching) {
            // One change is enough to know the folder must be read: a burst of thousands
            // of new files would otherwise cost as many events. The watch comes back just
            // before the reading, so what changes from then on is seen again.
            m_watcher->removePath(m_folder);
            m_watchPaused = true;
        }
    }
    lookAfter(m_intervalMs);
}

void VQDownloadsFolderWatch::lookAfter(qint64 ms)
{
    ms = std::max<qint64>(0, ms);
    if (m_nextLook.isActive() && m_nextLook.remainingTime() <= ms)
        return;
    m_nextLook.start(int(std::min<qint64>(ms, INT_MAX)));
}

bool VQDownloadsFolderWatch::folderReplaced() const
{
    VQFolderListing::Identity now;
    return !VQFolderListing::identityOf(m_folder, &now) || !(now == m_identity);
}

void VQDownloadsFolderWatch::look()
{
    if (m_folder.isEmpty())
        return;
    // A change beside the folder (its parent, the mount table) matters only when the
    // folder at the path is no longer the one watched.
    if (m_mode == Mode::watching && !m_fullLookWanted && m_arrivals.hasBaseline() &&
        !folderReplaced())
        return;
    m_fullLookWanted = false;
    if (m_watchPaused) {
        m_watchPaused = false;
        if (!m_watcher->addPath(m_folder)) {
            m_mode = Mode::polling;
            publishMode();
        }
    }
    const quint64 listingNumber = ++m_counters->listings;

    VQFolderListing listing;
    if (!listing.list(m_folder, VQMonitorArchiveType::shared())) {
        // Nothing is known about the folder now: the known archives stay known, so that
        // they are not offered again once it can be read. Until then it is looked at
        // once per interval, and watched again when it is back.
        if (m_mode == Mode::watching) {
            m_mode = Mode::polling;
            publishMode();
        }
        lookAfter(m_intervalMs);
        m_counters->lastSettledListing = listingNumber;
        return;
    }
    if (!m_arrivals.hasBaseline() || !(listing.identity() == m_identity)) {
        // Another folder at the path (made again, or a volume mounted over it): what is
        // in it now is its starting content, as when watching starts.
        m_identity = listing.identity();
        m_arrivals.reset(listing);
        watchFolder();
        if (m_mode == Mode::polling)
            lookAfter(m_intervalMs);
        m_counters->lastSettledListing = listingNumber;
        return;
    }
    if (m_watchWanted && m_mode == Mode::polling)
        watchFolder();

    const VQDownloadArrivals::Outcome outcome =
        m_arrivals.update(listing, m_clock.elapsed(), m_holds > 0);
    if (!outcome.ready.isEmpty()) {
        // "/" itself may be the watched folder.
        const QString prefix =
            m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/');
        QStringList paths;
        paths.reserve(outcome.ready.size());
        for (const QString& name : outcome.ready)
            paths.append(prefix + name);
        VQNotificationCenter::defaultCenter().post(
            QString::fromLatin1(kMonitorDownloadsNewArchiveFile),
            {{QString::fromLatin1(kMonitorNewArchivePathsKey), paths}});
    }
    if (outcome.lookAgainInMs) {
        m_fullLookWanted = true;
        lookAfter(*outcome.lookAgainInMs);
    }
    if (m_mode == Mode::polling)
        lookAfter(m_intervalMs);
    if (!outcome.settling)
        m_counters->lastSettledListing = listingNumber;
}

void VQDownloadsFolderWatch::publishMode()
{
    m_counters->mode = int(m_mode);
}
