/*
 * Creates the menu's actions without titles and leaves titles and check marks to refresh, run once
 * at construction and again on each aboutToShow. The actions have no effect of their own here;
 * other code has to connect to them.
 */
#include "VQStatusMenu.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

VQStatusMenu::VQStatusMenu(QWidget* parent)
    : QMenu(parent)
    , m_monitorDownload(addAction(QString()))
    , m_addAutoLogin(addAction(QString()))
{
    m_monitorDownload->setCheckable(true);
    m_addAutoLogin->setCheckable(true);
    addSeparator();
    m_open = addAction(QString());
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_quit = addAction(QString());
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);
    connect(this, &QMenu::aboutToShow, this, &VQStatusMenu::refresh);
    refresh();
}

void VQStatusMenu::refresh()
{
    m_monitorDownload->setText(localized("AppDelegate.Status.Menu.MonitorDownload"));
    m_addAutoLogin->setText(localized("AppDelegate.Status.Menu.AddAutoLogin"));
    m_open->setText(localized("AppDelegate.Status.Menu.Open"));
    m_quit->setText(localized("AppDelegate.Status.Menu.Quit"));
    // setChecked emits toggled but not triggered, so a handler on triggered does not run when the
    // marks are re-read here.
    m_monitorDownload->setChecked(VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder));
    m_addAutoLogin->setChecked(VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch));
}
