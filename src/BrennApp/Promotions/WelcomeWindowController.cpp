/*
 * Wraps the page controller in a modeless dialog and brings it to the front on request, whether it
 * was hidden, minimised or behind other windows.
 */
#include "WelcomeWindowController.h"

#include "VQPageController.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QVBoxLayout>

WelcomeWindowController::WelcomeWindowController(VQFileManagerMenus& menus, QWidget* parent)
    : QDialog(parent)
    , m_pageController(new VQPageController(menus, this))
{
    setObjectName(QStringLiteral("welcomeWindowController"));
    setWindowTitle(localized("Welcome.Window.title"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pageController);
    setMinimumSize(560, 380);
    resize(620, 420);
}

void WelcomeWindowController::showWindow()
{
    // Clears just the minimised flag, so a maximised window comes back maximised; show() alone
    // would leave it minimised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
