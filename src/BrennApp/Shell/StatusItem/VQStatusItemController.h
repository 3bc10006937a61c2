// What the application's tray icon does: its clicks, its menu (watch the downloads
// folder, start at login, open, quit), the popover with the monitor's set-up and the
// offer of a new download, and the start of download monitoring that every switch
// turning monitoring on goes through. The application delegate makes one at start and
// installs it as the downloads-monitor control of the windows; switched on from the
// preferences without a usable folder, it shows the set-up popover where a tray shows the
// item (elsewhere the preferences choose the folder). GUI thread only.
#pragma once

#include "VQPopoverActions.h"
#include "VQStatusItem.h"

#include "BrennApp/Common/VQDownloadMonitorControl.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class QAction;
class VQAutoExtractOfferNotifier;
class VQMonitorDownloads;
class VQStatusMenu;
class VQStatusPopover;

class VQStatusItemController : public QObject, public VQDownloadMonitorControl
{
    Q_OBJECT
public:
    /// What the controller needs of the application; the caller keeps the objects.
    struct Environment
    {
        /// The tray icon; null where the application makes none. May go before the
        /// controller.
        VQStatusItem* statusItem = nullptr;
        /// The watcher; null: VQMonitorDownloads::shared().
        VQMonitorDownloads* monitor = nullptr;
        /// Offers a download where no tray shows the item; may be null.
        VQAutoExtractOfferNotifier* notifier = nullptr;
        /// The main window (null when there is none) and bringing it forward.
        std::function<QWidget*()> mainWindow;
        std::function<void()> openMainWindow;
        /// The menu's Quit; empty: the application quits.
        std::function<void()> terminate;
        /// Registers (true) or unregisters (false) the login item; false when that failed.
        std::function<bool(bool enabled)> setLoginItem;
    };

    explicit VQStatusItemController(Environment environment, QObject* parent = nullptr);
    ~VQStatusItemController() override;

    /// The start-up step: the item shows "statusBarIcon", carries the menu, answers clicks
    /// and is made visible.
    void installStatusItem();

    /// A click on the item: the left one shows the menu and then, when monitoring is on
    /// but its folder cannot be used, the set-up popover; the right one closes the
    /// popover (the tray shows the menu itself).
    void togglePopover(VQStatusItem::Button button);
    void showStatusMenu();
    /// The menu's toggles; sender is the item, already switched by the click.
    void enableDownloadMonitor(QAction* sender);
    void AddAutoLogin(QAction* sender);
    void showPopover();
    void closePopover();
    /// Shows the clipboard app's offer made by factory (set by the delegate) in the
    /// popover; nothing without a tray or while the popover shows something else.
    void PopoverPromotePaste();
    void setPromotePasteFactory(std::function<QWidget*()> factory);

    /// Answers (on the GUI thread, later) whether "DownloadFolder" is set and usable.
    void isDownloadFolderAccessible(std::function<void(bool accessible)> answer);
    /// Handler of the monitor's announcement: offers the first new archive.
    void showAutoExtractOffer(const QVariantMap& userInfo);

    // The downloads-monitor control the windows call.
    void beginHold() override;
    void endHold(const QStringList& outputPaths) override;
    void startDownloadMonitor() override;
    void enableDownloadMonitor() override;

    VQStatusMenu* statusMenu() const { return m_menu.get(); }
    VQStatusPopover* popover() const { return m_popover.get(); }
    /// The popovers' actions, bound to this controller.
    VQPopoverActions popoverActions();

private:
    VQMonitorDownloads& monitor() const;
    bool trayShown() const;
    void showPopover(bool takeFocus);
    void statusMenuDismissed();
    void showMonitorSetup();

    Environment m_environment;
    QPointer<VQStatusItem> m_statusItem;
    std::unique_ptr<VQStatusMenu> m_menu;
    std::unique_ptr<VQStatusPopover> m_popover;
    std::function<QWidget*()> m_promotePasteFactory;
    QMetaObject::Connection m_offerObserver;
    bool m_menuAwaitingDismissal = false;
};
