/*
 * Forwards each call to the function the application handed in, or uses a default when it is
 * empty, since calling an empty std::function throws an exception.
 */
#include "PreferenceServices.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

bool PreferenceServices::loginItemEnabled(bool enabled) const
{
    return setLoginItemEnabled ? setLoginItemEnabled(enabled) : true;
}

int PreferenceServices::tasksRunning() const
{
    return runningTaskCount ? runningTaskCount() : 0;
}

void PreferenceServices::quit() const
{
    if (requestQuit)
        requestQuit();
    else
        QCoreApplication::quit();
}

bool PreferenceServices::hasTray() const
{
    return trayAvailable ? trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}
