// The status item's menu: watch the downloads folder, start at login, a separator, open
// the main window, quit. Built once; its titles and check marks are read from the
// settings each time it is about to show, so that a change made elsewhere shows.
#pragma once

#include <QMenu>

class VQStatusMenu : public QMenu
{
    Q_OBJECT
public:
    explicit VQStatusMenu(QWidget* parent = nullptr);

    QAction* monitorDownloadAction() const { return m_monitorDownload; }
    QAction* addAutoLoginAction() const { return m_addAutoLogin; }
    QAction* openAction() const { return m_open; }
    QAction* quitAction() const { return m_quit; }

    /// Titles in the current language, checks from "MonitorDownloadFolder" and
    /// "EnableAutoLaunch".
    void refresh();

private:
    QAction* m_monitorDownload;
    QAction* m_addAutoLogin;
    QAction* m_open;
    QAction* m_quit;
};
