// What the preferences window needs of the application around it: the login item, the
// running tasks, the orderly quit and the tray. The application delegate hands them in
// when it makes the window; tests hand in their own. Every call runs on the GUI thread.
#pragma once

#include <functional>

struct PreferenceServices
{
    /// Registers (true) or removes (false) the login item; false when that failed.
    /// Empty: only the setting changes, and the next start applies it.
    std::function<bool(bool enabled)> setLoginItemEnabled;
    /// The archive tasks that quitting now would cancel. Empty: none are known.
    std::function<int()> runningTaskCount;
    /// Quits in order: tasks cancelled, no hidden working folders left behind.
    /// Empty: the event loop is left (QCoreApplication::quit).
    std::function<void()> requestQuit;
    /// Whether a system tray can show the application's icon.
    /// Empty: QSystemTrayIcon::isSystemTrayAvailable().
    std::function<bool()> trayAvailable;

    bool loginItemEnabled(bool enabled) const;
    int tasksRunning() const;
    void quit() const;
    bool hasTray() const;
};
