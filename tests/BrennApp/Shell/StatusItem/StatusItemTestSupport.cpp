/*
 * Wires a real controller and downloads monitor to fakes, with callbacks that count or record what
 * the controller asks for. The two wait methods let the monitor catch up and then process events
 * on the calling thread. A QApplication must exist first, because the harness creates a widget.
 */
#include "StatusItemTestSupport.h"

#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

bool FakeStatusItem::popUpMenu(QMenu* statusMenu)
{
    // Counted before the check, so refused attempts show too.
    ++menuPopUps;
    if (!canPopUpMenu)
        return false;
    // popup() returns without waiting for a choice. QRect's bottom is inclusive, so the default
    // place gives (1400, 23).
    statusMenu->popup(place.bottomLeft());
    return true;
}

StatusItemHarness::StatusItemHarness()
{
    static int made = 0;
    // The process id separates parallel runs, the counter separates harnesses within one.
    m_root = QDir::tempPath() +
        QStringLiteral("/statusitem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
    downloads = m_root + QStringLiteral("/Downloads");
    QDir().mkpath(downloads);
    VQUtil::set(downloads, QString::fromLatin1(VQSettingsKeys::DownloadFolder));
    VQUtil::set(false, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
    VQUtil::set(false, QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key));

    VQMonitorDownloads::Options options;
    options.intervalMs = 200;
    monitor = std::make_unique<VQMonitorDownloads>(options);
    mainWindow = std::make_unique<QWidget>();
    mainWindow->resize(600, 400);

    VQStatusItemController::Environment environment;
    // The environment points into this harness, which must therefore outlive the controller.
    environment.statusItem = &item;
    environment.monitor = monitor.get();
    environment.notifier = &notifier;
    environment.mainWindow = [this] { return mainWindow.get(); };
    environment.openMainWindow = [this] {
        ++openMainWindowCalls;
        mainWindow->show();
        mainWindow->raise();
        mainWindow->activateWindow();
    };
    environment.terminate = [this] { ++terminateCalls; };
    environment.setLoginItem = [this](bool enabled) {
        loginItemCalls.append(enabled);
        return loginItemWorks;
    };
    controller = std::make_unique<VQStatusItemController>(environment);
    controller->installStatusItem();
}

StatusItemHarness::~StatusItemHarness()
{
    // The controller holds a raw pointer to the monitor, so it goes first; both go before their
    // folder is deleted.
    controller.reset();
    monitor.reset();
    QDir(m_root).removeRecursively();
}

void StatusItemHarness::drainMonitor()
{
    // Answers come back in the order they were asked for.
    bool answered = false;
    QObject context;
    monitor->checkFolderAccess(QStringLiteral("/"), &context, [&](bool) { answered = true; });
    VQTest::waitUntil([&] { return answered; });
    QCoreApplication::processEvents();
}

bool StatusItemHarness::settleMonitor()
{
    // Read before the wake-up, so an older listing does not count: from 3, the wait needs listing
    // 4 or later to have settled. A time-out returns false.
    const quint64 before = monitor->listingCount();
    monitor->wakeUp();
    const bool settled = VQTest::waitUntil([&] { return monitor->lastSettledListing() > before; });
    QCoreApplication::processEvents();
    return settled;
}
