// The welcome window: the tutorial pager in a window of its own. The application makes
// it once (at the first run, or when the Tips button first asks) and keeps it; each
// showWindow() brings the same window forward on the page where it was left. Escape
// closes it, Return presses the shown page's button.
#pragma once

#include <QDialog>

class VQFileManagerMenus;
class VQPageController;

class WelcomeWindowController : public QDialog
{
    Q_OBJECT
public:
    /// menus: what the first page's button runs (not owned; must outlive the window).
    explicit WelcomeWindowController(VQFileManagerMenus& menus, QWidget* parent = nullptr);

    VQPageController* pageController() const { return m_pageController; }

    /// Shows the window, raised and active, without waiting for it.
    void showWindow();

private:
    VQPageController* m_pageController;
};
