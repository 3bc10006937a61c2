// The main menu: a menu bar in the main window with the application menu (About,
// Preferences, Check for Update when an update service is configured, Hide, Quit) and the
// Window menu (Minimize, Zoom, Bring All to Front). The application delegate titles the
// standard items; the update item's title follows the system's language.
#pragma once

#include "BrennApp/MainPage/MainWindowController.h"

#include <QAction>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

class MainMenuController : public QObject
{
    Q_OBJECT
public:
    struct StandardItems
    {
        QAction* about = nullptr;
        QAction* preference = nullptr;
        QAction* hideApp = nullptr;
        QAction* quitApp = nullptr;
        QAction* minimize = nullptr;
        QAction* zoom = nullptr;
        QAction* bringAllToFront = nullptr;
    };

    /// Builds the menu bar into the window (which owns it); the update item is there when
    /// offerUpdateCheck.
    explicit MainMenuController(MainWindowController* window,
                                bool offerUpdateCheck = updateServiceConfigured());

    StandardItems standardItems() const { return m_items; }
    QMenuBar* menuBar() const { return m_menuBar; }
    /// The check-for-update item; null when no update service is configured.
    QAction* menuItemCheckUpdate() const { return m_menuItemCheckUpdate; }

    /// Whether this build has an update service to ask.
    static bool updateServiceConfigured();

    void openPreferenceWindow();
    void checkUpdate();
    void showAbout();
    /// Minimises every window of the application, unless one of them shows a sheet.
    static void hideApplication();
    static void minimizeActiveWindow();
    static void zoomActiveWindow();
    static void bringAllToFront();

signals:
    /// The menu's update check was chosen; its answer is shown by the menu.
    void updateCheckRequested();

private:
    QPointer<MainWindowController> m_window;
    QPointer<QMenuBar> m_menuBar;
    StandardItems m_items;
    QPointer<QAction> m_menuItemCheckUpdate;
};
