#include "VQStatusItemController.h"

#include "VQAutoExtractOfferNotifier.h"
#include "VQAutoExtractViewController.h"
#include "VQMonitorSetupViewController.h"
#include "VQStatusMenu.h"
#include "VQStatusPopover.h"
#include "VQSystemTrayStatusItem.h"

#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Monitors/VQMonitorDownloads.h"

#include "Shared/VQUserDefaults.h"

#include <QApplication>
#include <QTimer>

namespace {

// Long enough after the start that the main window is up.
constexpr int kWarmUpDelayMs = 1500;

QString downloadFolder()
{
    return VQUtil::standardDefaults()
        .value(QString::fromLatin1(VQSettingsKeys::DownloadFolder))
        .toString();
}

bool monitoringOn()
{
    return VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder);
}

} // namespace

VQStatusItemController::VQStatusItemController(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_statusItem(m_environment.statusItem)
    , m_menu(std::make_unique<VQStatusMenu>())
    , m_popover(std::make_unique<VQStatusPopover>())
{
    connect(m_menu->monitorDownloadAction(), &QAction::triggered, this,
            [this] { enableDownloadMonitor(m_menu->monitorDownloadAction()); });
    connect(m_menu->addAutoLoginAction(), &QAction::triggered, this,
            [this] { AddAutoLogin(m_menu->addAutoLoginAction()); });
    connect(m_menu->openAction(), &QAction::triggered, this, [this] {
        if (m_environment.openMainWindow)
            m_environment.openMainWindow();
    });
    connect(m_menu->quitAction(), &QAction::triggered, this, [this] {
        if (m_environment.terminate)
            m_environment.terminate();
        else
            QCoreApplication::quit();
    });
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] {
        if (!m_menuAwaitingDismissal)
            return;
        m_menuAwaitingDismissal = false;
        // The chosen item's action runs right after the menu hides; what follows the
        // menu must see its effect (switching monitoring on asks for the folder at once).
        QTimer::singleShot(0, this, &VQStatusItemController::statusMenuDismissed);
    });
}

VQStatusItemController::~VQStatusItemController()
{
    // The tray must not keep a menu that goes with this controller.
    if (m_statusItem)
        m_statusItem->setMenu(nullptr);
}

VQMonitorDownloads& VQStatusItemController::monitor() const
{
    return m_environment.monitor ? *m_environment.monitor : VQMonitorDownloads::shared();
}

bool VQStatusItemController::trayShown() const
{
    return m_statusItem && m_statusItem->isAvailable();
}

VQPopoverActions VQStatusItemController::popoverActions()
{
    QPointer<VQStatusItemController> self(this);
    VQPopoverActions actions;
    actions.closePopover = [self] {
        if (self)
            self->closePopover();
    };
    actions.mainWindow = [self]() -> QWidget* {
        return self && self->m_environment.mainWindow ? self->m_environment.mainWindow() : nullptr;
    };
    actions.openMainWindow = [self] {
        if (self && self->m_environment.openMainWindow)
            self->m_environment.openMainWindow();
    };
    actions.startDownloadMonitor = [self] {
        if (self)
            self->startDownloadMonitor();
    };
    return actions;
}

void VQStatusItemController::installStatusItem()
{
    VQStatusItem* item = m_statusItem;
    if (!item)
        return;
    item->setImage(VQSystemTrayStatusItem::statusBarIcon());
    item->setMenu(m_menu.get());
    connect(item, &VQStatusItem::clicked, this, &VQStatusItemController::togglePopover,
            Qt::UniqueConnection);
    item->setVisible(true);
    // The first popover of a run loads fonts and style (some 10 ms on the GUI thread):
    // done at a quiet moment, not when the first download is offered.
    QTimer::singleShot(kWarmUpDelayMs, this, &VQAutoExtractViewController::warmUp);
}

void VQStatusItemController::togglePopover(VQStatusItem::Button button)
{
    if (button == VQStatusItem::Button::right) {
        closePopover();
        return;
    }
    showStatusMenu();
}

void VQStatusItemController::showStatusMenu()
{
    m_menuAwaitingDismissal = true;
    if (!m_statusItem || !m_statusItem->popUpMenu(m_menu.get())) {
        m_menuAwaitingDismissal = false;
        statusMenuDismissed();
    }
}

void VQStatusItemController::statusMenuDismissed()
{
    if (m_popover->isShown()) {
        closePopover();
        return;
    }
    isDownloadFolderAccessible([this](bool accessible) {
        if (!accessible && monitoringOn())
            showMonitorSetup();
    });
}

void VQStatusItemController::showMonitorSetup()
{
    m_popover->setContentViewController(
        VQMonitorSetupViewController::instantiate(popoverActions()));
    showPopover();
}

void VQStatusItemController::enableDownloadMonitor(QAction* sender)
{
    // The click has switched the item already: its state is the new setting.
    const bool on = sender ? sender->isChecked() : !monitoringOn();
    VQUtil::set(on, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
    if (on) {
        // Switching off leaves the watcher running; its offers are silenced.
        isDownloadFolderAccessible([this](bool accessible) {
            if (accessible)
                startDownloadMonitor();
        });
    }
    VQNotificationCenter::defaultCenter().post(
        QString::fromLatin1(kMonitorStatusChangedNotification));
}

void VQStatusItemController::enableDownloadMonitor()
{
    VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
    VQNotificationCenter::defaultCenter().post(
        QString::fromLatin1(kMonitorStatusChangedNotification));
    isDownloadFolderAccessible([this](bool accessible) {
        if (accessible)
            startDownloadMonitor();
        else if (trayShown())
            showMonitorSetup();
    });
}

void VQStatusItemController::AddAutoLogin(QAction* sender)
{
    const bool on =
        sender ? sender->isChecked() : !VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch);
    VQUtil::set(on, QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key));
    if (m_environment.setLoginItem && !m_environment.setLoginItem(on)) {
        // The setting never claims a login item that is not there (or the reverse).
        VQUtil::set(!on, QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key));
        if (sender)
            sender->setChecked(!on);
    }
}

void VQStatusItemController::showPopover()
{
    showPopover(true);
}

void VQStatusItemController::showPopover(bool takeFocus)
{
    if (!trayShown())
        return;
    m_popover->showRelativeTo(m_statusItem->geometry(), takeFocus);
}

void VQStatusItemController::closePopover()
{
    if (m_popover->isShown())
        m_popover->close();
}

void VQStatusItemController::setPromotePasteFactory(std::function<QWidget*()> factory)
{
    m_promotePasteFactory = std::move(factory);
}

void VQStatusItemController::PopoverPromotePaste()
{
    // The offer belongs under the icon, never in a window of its own; and it never takes
    // the place of a popover the user has not answered yet (a download's offer).
    if (!m_promotePasteFactory || !trayShown() || m_popover->isShown())
        return;
    VQAnalytics::trackEvent(QStringLiteral("PromotePaste_Show"));
    m_popover->setContentViewController(m_promotePasteFactory());
    showPopover();
}

void VQStatusItemController::isDownloadFolderAccessible(std::function<void(bool)> answer)
{
    const QString folder = downloadFolder();
    if (folder.isEmpty()) {
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    monitor().checkFolderAccess(folder, this, std::move(answer));
}

void VQStatusItemController::startDownloadMonitor()
{
    if (!monitoringOn() || downloadFolder().isEmpty())
        return;
    monitor().startMonitor();
    // One observer however often monitoring starts: one offer per new archive.
    disconnect(m_offerObserver);
    m_offerObserver = VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(kMonitorDownloadsNewArchiveFile), this,
        [this](const QVariantMap& userInfo) { showAutoExtractOffer(userInfo); });
}

void VQStatusItemController::showAutoExtractOffer(const QVariantMap& userInfo)
{
    const QStringList paths =
        userInfo.value(QString::fromLatin1(kMonitorNewArchivePathsKey)).toStringList();
    if (paths.isEmpty() || !monitoringOn())
        return;
    // One offer per announcement: the others of the same batch are not offered.
    const QString path = paths.first();
    const VQPopoverActions actions = popoverActions();
    // A download finishes while the user may be typing in another program: the offer
    // takes the keyboard only from BrennApp's own windows.
    const bool takeFocus = QApplication::activeWindow() != nullptr;
    if (trayShown()) {
        m_popover->setContentViewController(
            VQAutoExtractViewController::instantiate(path, actions));
        showPopover(takeFocus);
        return;
    }
    // Neither a tray nor a notification service: the offer comes as a small window.
    QPointer<VQStatusItemController> self(this);
    auto offerInWindow = [self, path, actions, takeFocus] {
        if (!self)
            return;
        self->m_popover->setContentViewController(
            VQAutoExtractViewController::instantiate(path, actions));
        self->m_popover->showRelativeTo(QRect(), takeFocus);
    };
    if (m_environment.notifier &&
        m_environment.notifier->offerAutoExtract(
            path,
            [path, actions] { VQAutoExtractViewController::extractDetectedFile(path, actions); },
            offerInWindow))
        return;
    offerInWindow();
}

void VQStatusItemController::beginHold()
{
    monitor().beginHold();
}

void VQStatusItemController::endHold(const QStringList& outputPaths)
{
    monitor().endHold(outputPaths);
}
