#include "VQMonitorDownloads.h"

#include "VQDownloadsFolderWatch.h"

#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

#include "Shared/VQUserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <sys/vfs.h>
#include <unistd.h>

namespace {

// File systems whose changes may come from other machines, or from a process that does
// not tell the kernel: inotify does not see those.
constexpr unsigned long kUnwatchedFileSystems[] = {
    0x6969, // NFS
    0x517B, // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE
};

// Waits this long for the monitor's thread at the end; a read stuck on a dead network
// folder must not keep the application from quitting.
constexpr unsigned long kStopWaitMs = 3000;

VQMonitorDownloads* sharedMonitor = nullptr;

} // namespace

VQMonitorDownloads& VQMonitorDownloads::shared()
{
    if (!sharedMonitor) {
        sharedMonitor = new VQMonitorDownloads;
        // Ends with the application object, while threads can still be stopped cleanly.
        qAddPostRoutine([] {
            delete sharedMonitor;
            sharedMonitor = nullptr;
        });
    }
    return *sharedMonitor;
}

VQMonitorDownloads::VQMonitorDownloads()
    : VQMonitorDownloads(Options())
{ }

VQMonitorDownloads::VQMonitorDownloads(Options options)
    : m_options(std::move(options))
    , m_counters(std::make_shared<VQDownloadsWatchCounters>())
    , m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("VQMonitorDownloads"));
    std::function<bool(const QString&)> canWatch =
        m_options.canWatch ? m_options.canWatch : &VQMonitorDownloads::supportsChangeNotification;
    m_watch = new VQDownloadsFolderWatch(m_options.intervalMs, canWatch, m_counters);
    m_watch->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_watch, &QObject::deleteLater);
    m_thread->start();
}

VQMonitorDownloads::~VQMonitorDownloads()
{
    m_thread->quit();
    if (m_thread->wait(kStopWaitMs)) {
        delete m_thread;
    } else {
        // Left to the ending process rather than destroyed while it runs.
        qWarning("VQMonitorDownloads: the monitor's thread did not stop");
    }
}

template<class Work>
void VQMonitorDownloads::onMonitorThread(Work work)
{
    VQDownloadsFolderWatch* watch = m_watch;
    QMetaObject::invokeMethod(
        watch, [watch, work = std::move(work)]() mutable { work(watch); }, Qt::QueuedConnection);
}

void VQMonitorDownloads::startMonitor()
{
    const QString folder = VQUtil::standardDefaults()
                               .value(QString::fromLatin1(VQSettingsKeys::DownloadFolder))
                               .toString();
    if (folder.isEmpty())
        return;
    onMonitorThread([folder](VQDownloadsFolderWatch* watch) { watch->start(folder); });
}

void VQMonitorDownloads::stopMonitor()
{
    onMonitorThread([](VQDownloadsFolderWatch* watch) { watch->stop(); });
}

void VQMonitorDownloads::beginHold()
{
    onMonitorThread([](VQDownloadsFolderWatch* watch) { watch->beginHold(); });
}

void VQMonitorDownloads::endHold(const QStringList& outputPaths)
{
    onMonitorThread([outputPaths](VQDownloadsFolderWatch* watch) { watch->endHold(outputPaths); });
}

void VQMonitorDownloads::wakeUp()
{
    onMonitorThread([](VQDownloadsFolderWatch* watch) { watch->wakeUp(); });
}

void VQMonitorDownloads::checkFolderAccess(const QString& folder, QObject* context,
                                           std::function<void(bool)> answer)
{
    QPointer<QObject> guard(context);
    onMonitorThread([folder, guard, answer = std::move(answer)](VQDownloadsFolderWatch*) {
        const bool accessible = !folder.isEmpty() && folderIsAccessible(folder);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, answer, accessible] {
                if (guard && answer)
                    answer(accessible);
            },
            Qt::QueuedConnection);
    });
}

VQMonitorDownloads::Mode VQMonitorDownloads::mode() const
{
    return Mode(m_counters->mode.load());
}

quint64 VQMonitorDownloads::listingCount() const
{
    return m_counters->listings;
}

quint64 VQMonitorDownloads::lastSettledListing() const
{
    return m_counters->lastSettledListing;
}

QObject* VQMonitorDownloads::threadContext() const
{
    return m_watch;
}

bool VQMonitorDownloads::folderIsAccessible(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (VQBookMarkCacher::shared().startAccessing(QUrl::fromLocalFile(folder)))
        return true;
    // Without a sandbox a folder the program can read needs no stored grant.
    const QFileInfo info(folder);
    return info.isDir() && ::access(QFile::encodeName(folder).constData(), R_OK | X_OK) == 0;
}

bool VQMonitorDownloads::supportsChangeNotification(const QString& folder)
{
    struct statfs info;
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return true; // nothing there yet: the watch itself will fail and say so
    for (unsigned long type : kUnwatchedFileSystems) {
        if (static_cast<unsigned long>(info.f_type) == type)
            return false;
    }
    return true;
}
