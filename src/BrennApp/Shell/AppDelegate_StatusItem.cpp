// The tray icon: its controller, made with the delegate so that compressions and the
// preferences reach the downloads monitor from the first moment; the offer of new
// downloads where no tray shows the icon (a desktop notification, else a small window);
// and the clipboard-app offer in the icon's popover.
#include "AppDelegate.h"

#include "VQFreedesktopNotificationsManager.h"

#include "Monitors/VQPasteboardMonitor.h"
#include "StatusItem/VQStatusItem.h"
#include "StatusItem/VQStatusItemController.h"

#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasteboardMonitorControl.h"
#include "BrennApp/Promotions/PromoteBrennClipViewController.h"

#include <QCoreApplication>

void AppDelegate::makeStatusItemController(VQMonitorDownloads* monitor)
{
    m_notifications = std::make_unique<VQFreedesktopNotificationsManager>();
    connect(m_notifications.get(), &VQFreedesktopNotificationsManager::mainWindowRequested, this,
            &AppDelegate::openMainWindow);

    VQStatusItemController::Environment environment;
    environment.statusItem = m_statusItem.get();
    environment.monitor = monitor;
    environment.notifier = m_notifications.get();
    environment.mainWindow = []() -> QWidget* { return mainWindow(); };
    environment.openMainWindow = [this] { openMainWindow(); };
    // As the menu bar's Quit: the quit steps run from aboutToQuit.
    environment.terminate = [] { QCoreApplication::quit(); };
    // The delegate tells the user of a failure, once; the menu puts its check back.
    environment.setLoginItem = [this](bool enabled) { return setLoginItemEnabled(enabled); };
    m_statusItemController = std::make_unique<VQStatusItemController>(std::move(environment));

    VQStatusItemController* controller = m_statusItemController.get();
    controller->setPromotePasteFactory([controller]() -> QWidget* {
        auto* offer = new PromoteBrennClipViewController(VQPasteboardMonitorControl::shared());
        connect(offer, &PromoteBrennClipViewController::closePopoverRequested, controller,
                &VQStatusItemController::closePopover);
        return offer;
    });
    VQDownloadMonitorControl::setShared(controller);
}

void AppDelegate::startPasteboardMonitor()
{
    // Without the clipboard app's store page the offer leads nowhere: nothing is watched.
    if (!PromoteBrennClipViewController::isAvailable())
        return;
    VQPasteboardMonitor& monitor = VQPasteboardMonitor::shared();
    VQPasteboardMonitorControl::setShared(&monitor);
    // One observer however often it is started: one offer per report.
    disconnect(m_pasteboardObserver);
    VQStatusItemController* controller = m_statusItemController.get();
    m_pasteboardObserver = VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(kPasteboardDidChangeNotification), controller,
        [controller](const QVariantMap&) { controller->PopoverPromotePaste(); });
    monitor.startMonitor();
}
