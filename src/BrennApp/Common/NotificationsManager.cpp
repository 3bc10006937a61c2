#include "NotificationsManager.h"

namespace {
NotificationsManager* installed = nullptr;
}

NotificationsManager& NotificationsManager::shared()
{
    static NotificationsManager silent;
    // The installed poster is not owned here, so setShared(nullptr) must come before its
    // destruction.
    return installed ? *installed : silent;
}

void NotificationsManager::setShared(NotificationsManager* manager)
{
    installed = manager;
}

void NotificationsManager::showExtractSuccessNotification(const QString&) { }
void NotificationsManager::showExtractFailedNotification(const QString&) { }
void NotificationsManager::showArchiveSuccessNotification(const QString&) { }
void NotificationsManager::showArchiveFailedNotification(const QString&) { }
