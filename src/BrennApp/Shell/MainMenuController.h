// The main menu: a menu bar in the main window with the application menu (About,
// Preferences, Check for Update when an update service is configured, Hide, Quit) and the
// Window menu (Minimize, Zoom, Bring All to Front). The application delegate titles the
// standard items; the update item's title follows the system's language, as the answers
// of the check do.
#pragma once

#include "BrennApp/MainPage/MainWindowController.h"

#include <QAction>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

class UpdateChecker;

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
    /// checker is enabled. checker is not owned.
    MainMenuController(MainWindowController* window, UpdateChecker& checker);

    StandardItems standardItems() const { return m_items; }
    QMenuBar* menuBar() const { return m_menuBar; }
    /// The check-for-update item; null when the checker has no service to ask.
    QAction* menuItemCheckUpdate() const { return m_menuItemCheckUpdate; }

    void openPreferenceWindow();
    void checkUpdate();
    void showAbout();
    /// Minimises every window of the application, unless one of them shows a sheet.
    static void hideApplication();
    static void minimizeActiveWindow();
    static void zoomActiveWindow();
    static void bringAllToFront();

private:
    QPointer<MainWindowController> m_window;
    QPointer<UpdateChecker> m_checker;
    QPointer<QMenuBar> m_menuBar;
    StandardItems m_items;
    QPointer<QAction> m_menuItemCheckUpdate;
};
