// The poster of user notifications about finished tasks, shared by the windows. This
// base posts nothing; the application shell installs the desktop's poster at start.
#pragma once

#include <QString>

class NotificationsManager
{
public:
    virtual ~NotificationsManager() = default;

    /// The installed poster; the silent base until the shell installs its own.
    static NotificationsManager& shared();
    /// Installs a poster (the caller keeps ownership); null restores the silent base.
    static void setShared(NotificationsManager* manager);

    // Each is called on the GUI thread with the path of the task's result.
    virtual void showExtractSuccessNotification(const QString& path);
    virtual void showExtractFailedNotification(const QString& path);
    virtual void showArchiveSuccessNotification(const QString& path);
    virtual void showArchiveFailedNotification(const QString& path);
};
