// The windows the delegate opens for the rest of the application: the preferences window
// (the toolbar's Settings and Passwords buttons, the menu's Preferences item) and the
// welcome window (the first run, the toolbar's Tips button), each made once and kept; and
// the promotions it hands the main window and the preview windows.
#include "AppDelegate.h"

#include "Preferences/PreferenceServices.h"
#include "Preferences/PreferenceWindowController.h"

#include "BrennApp/Common/VQFileManagerMenus.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Promotions/VQPromotionHooks.h"
#include "BrennApp/Promotions/VideoPromoteView.h"
#include "BrennApp/Promotions/WelcomeWindowController.h"

#include <QCoreApplication>

bool AppDelegate::showWelcomeWindow()
{
    if (!m_welcomeWindowController) {
        m_welcomeWindowController =
            std::make_unique<WelcomeWindowController>(VQFileManagerMenus::shared());
    }
    m_welcomeWindowController->showWindow();
    return true;
}

WelcomeWindowController* AppDelegate::welcomeWindowController() const
{
    return m_welcomeWindowController.get();
}

void AppDelegate::openPreferenceWindow(int tab)
{
    if (!m_preferenceWindowController)
        m_preferenceWindowController =
            std::make_unique<PreferenceWindowController>(preferenceServices());
    m_preferenceWindowController->showWindow(tab);
}

PreferenceWindowController* AppDelegate::preferenceWindowController() const
{
    return m_preferenceWindowController.get();
}

PreferenceServices AppDelegate::preferenceServices()
{
    PreferenceServices services;
    // The pane tells the user of a failure itself: the delegate's own alert stays out.
    services.setLoginItemEnabled = [this](bool enabled) {
        return switchLoginItem(enabled, nullptr);
    };
    services.runningTaskCount = [this] {
        MainWindowController* window = m_mainWindowController;
        if (!window)
            return 0;
        return window->vqViewController()->operationQueueManager()->actionQueue()->operationCount();
    };
    // The quit steps run from aboutToQuit, and the main window, deleted with the delegate,
    // cancels its tasks on the way out.
    services.requestQuit = [] { QCoreApplication::quit(); };
    services.trayAvailable = [this] { return trayAvailable(); };
    return services;
}

void AppDelegate::installPromotions(MainWindowController* controller)
{
    VQPromotionHooks::installInMainWindow(controller);
    // It offers nothing where there is neither a player nor a store page.
    ArchivePreviewViewController::setVideoPromoteViewFactory(&VideoPromoteView::makeForPreview);
}
