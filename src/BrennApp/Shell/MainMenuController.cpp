/*
 * Builds the main window's menu bar and carries out its items. The constructor creates the
 * actions, most of them with empty titles, and keeps their pointers so that the delegate can title
 * them later. Preferences and the update check are passed on to the window and the checker, both
 * held through guarded pointers because this object owns neither. Hiding, minimising, zooming and
 * bringing to front use no member: they act on whichever windows QApplication reports at that
 * moment.
 */
#include "MainMenuController.h"

#include "Service/UpdateChecker.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

MainMenuController::MainMenuController(MainWindowController* window, UpdateChecker& checker)
    : m_window(window)
    , m_checker(&checker)
{
    // The window owns the bar; the titles are set by the delegate's localizeMainMenu().
    auto* bar = new QMenuBar(window);
    m_menuBar = bar;
    QMenu* application =
        bar->addMenu(VQUtil::appDisplayName().value_or(QStringLiteral("BrennApp")));
    m_items.about = application->addAction(QString(), this, &MainMenuController::showAbout);
    // The role is given outright because the title is still empty here, so Qt could not infer it
    // from the text.
    m_items.about->setMenuRole(QAction::AboutRole);
    m_items.preference =
        application->addAction(QString(), this, &MainMenuController::openPreferenceWindow);
    // Some desktops define no standard Preferences key, which leaves the sequence empty; Ctrl+,
    // then stands in so that the item still has a shortcut.
    m_items.preference->setShortcut(QKeySequence(QKeySequence::Preferences).isEmpty()
                                        ? QKeySequence(Qt::CTRL | Qt::Key_Comma)
                                        : QKeySequence(QKeySequence::Preferences));
    m_items.preference->setMenuRole(QAction::PreferencesRole);
    // An item that could only answer with a network error is left out.
    if (checker.isEnabled()) {
        // Without an enabled checker this pointer stays null, so callers of menuItemCheckUpdate()
        // must test it.
        m_menuItemCheckUpdate =
            application->addAction(UpdateChecker::systemText("MenuBar.Main.Update"), this,
                                   &MainMenuController::checkUpdate);
    }
    application->addSeparator();
    m_items.hideApp = application->addAction(QString(), this, &MainMenuController::hideApplication);
    m_items.hideApp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    application->addSeparator();
    m_items.quitApp = application->addAction(QString(), qApp, &QCoreApplication::quit);
    m_items.quitApp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_items.quitApp->setMenuRole(QAction::QuitRole);

    QMenu* windows = bar->addMenu(localized("MainMenu.window"));
    m_items.minimize =
        windows->addAction(QString(), this, &MainMenuController::minimizeActiveWindow);
    m_items.minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_items.zoom = windows->addAction(QString(), this, &MainMenuController::zoomActiveWindow);
    windows->addSeparator();
    m_items.bringAllToFront =
        windows->addAction(QString(), this, &MainMenuController::bringAllToFront);
    window->setMenuBar(bar);
}

void MainMenuController::openPreferenceWindow()
{
    // The guarded pointer turns null once the window is deleted; the call then does nothing.
    if (m_window)
        m_window->actionOpenPreference();
}

void MainMenuController::checkUpdate()
{
    // The checker records the choice ("Update_Action") and shows the answer.
    if (m_checker)
        m_checker->checkFromMenu(m_window);
}

void MainMenuController::showAbout()
{
    const QString name = VQUtil::appDisplayName().value_or(QStringLiteral("BrennApp"));
    // Created on the heap because open() returns at once, while the box must live until the user
    // closes it; WA_DeleteOnClose then frees it.
    auto* box = new QMessageBox(QMessageBox::Information, name, name, QMessageBox::Ok, m_window);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(VQUtil::appVersion().value_or(QString()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void MainMenuController::hideApplication()
{
    // The desktop has no hidden state for an application: its windows are minimised, the
    // way the main window hides itself after its tasks. A sheet waiting for an answer
    // keeps its window where the user can answer it.
    if (VQSheetQueue::anySheetOpen())
        return;
    // The list also holds hidden top-level widgets; the visibility test keeps showMinimized() from
    // making those appear.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && window->isVisible() && !window->isMinimized())
            window->showMinimized();
    }
}

void MainMenuController::minimizeActiveWindow()
{
    if (QWidget* window = QApplication::activeWindow())
        window->showMinimized();
}

void MainMenuController::zoomActiveWindow()
{
    // Null while no window of this application has the focus.
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void MainMenuController::bringAllToFront()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Qt counts a minimised window as visible, so it passes this test and is restored below,
        // while a hidden one stays hidden.
        if (!window->isWindow() || !window->isVisible())
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
    }
    // Raising changes only the stacking order, so the window that had the focus is activated again
    // last.
    if (QWidget* active = QApplication::activeWindow())
        active->activateWindow();
}
