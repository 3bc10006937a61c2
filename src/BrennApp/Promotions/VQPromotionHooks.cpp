/*
 * Connects the main window's promotion buttons to what they open and decides whether they show.
 * The constructor does the wiring: the tools button is refreshed at once and again after a
 * configuration notification, while the phone button's availability is checked a single time. The
 * popup is made when the footer first asks for it.
 */
#include "VQPromotionHooks.h"

#include "MoreToolsViewController.h"
#include "ReferIOSViewController.h"

#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Kit/MoreToolsButton.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFooterViewController.h"
#include "BrennApp/MainPage/VQViewController.h"

#include <QAction>
#include <QPushButton>
#include <QToolBar>

VQPromotionHooks* VQPromotionHooks::installInMainWindow(MainWindowController* window)
{
    return new VQPromotionHooks(window);
}

VQPromotionHooks::VQPromotionHooks(MainWindowController* window)
    : QObject(window)
    , m_window(window)
{
    connect(window, &MainWindowController::moreToolsRequested, this,
            [] { MoreToolsViewController::loadWebPage(); });
    refreshMoreToolsButton();
    // The remote configuration may bring the pages later; the main window copies them
    // into the settings when it hears of it, so look once that has run.
    VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(VQViewController::serverConfigLoadedNotification), this,
        [this](const QVariantMap&) {
            // Queued, so it runs from the event loop once the present handler has returned; if the
            // hooks are destroyed first, the call is dropped.
            QMetaObject::invokeMethod(
                this, [this] { refreshMoreToolsButton(); }, Qt::QueuedConnection);
        });

    VQFooterViewController* footer = window->vqViewController()->footerViewController();
    if (!ReferIOSViewController::isAvailable())
        footer->referIOSButton()->hide();
    connect(footer, &VQFooterViewController::referIOSPopoverRequested, this,
            [this](QWidget* anchor) { referiOSVC()->showRelativeTo(anchor); });
}

ReferIOSViewController* VQPromotionHooks::referiOSVC()
{
    // The QPointer clears itself when the popup is deleted, so the next request makes a new one
    // instead of using a stale address.
    if (!m_referiOSVC)
        m_referiOSVC = new ReferIOSViewController(m_window);
    return m_referiOSVC;
}

void VQPromotionHooks::refreshMoreToolsButton()
{
    if (!m_window)
        return;
    // A tool bar shows its widgets through their actions.
    QToolBar* toolbar = m_window->toolbar();
    for (QAction* action : toolbar->actions()) {
        if (toolbar->widgetForAction(action) == m_window->moreToolsButton())
            action->setVisible(MoreToolsViewController::isAvailable());
    }
}
