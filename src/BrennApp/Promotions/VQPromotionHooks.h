// Ties the promotions to the main window: the toolbar's More Tools button opens the next
// tools page (hidden while there is none), and the footer's phone button shows the
// referral popup under it (hidden when the build names no phone application). The
// application calls installInMainWindow() once, after making the main window.
#pragma once

#include <QObject>
#include <QPointer>

class MainWindowController;
class ReferIOSViewController;

class VQPromotionHooks : public QObject
{
    Q_OBJECT
public:
    /// Installs the hooks; they live as long as the window.
    static VQPromotionHooks* installInMainWindow(MainWindowController* window);

    /// The footer's popup, made on first use and kept.
    ReferIOSViewController* referiOSVC();
    /// Shows or hides the More Tools button by whether there is a page to open.
    void refreshMoreToolsButton();

private:
    explicit VQPromotionHooks(MainWindowController* window);

    QPointer<MainWindowController> m_window;
    QPointer<ReferIOSViewController> m_referiOSVC;
};
