/*
 * Delivers named events through one Qt signal that every observer receives and filters by name.
 * The thread the centre belongs to decides how post works: at once on that thread, queued from
 * others.
 */
#include "VQNotificationCenter.h"

#include "Shared/VQDistributedNotificationCenter.h"
#include "Shared/VQSharedIdentifiers.h"

#include <QCoreApplication>
#include <QThread>

VQNotificationCenter& VQNotificationCenter::defaultCenter()
{
    static VQNotificationCenter* const center = [] {
        // Held by pointer and not deleted, so the reference stays valid while other statics are
        // destroyed at exit.
        auto* made = new VQNotificationCenter;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *center;
}

void VQNotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    if (QThread::currentThread() == thread()) {
        emit posted(name, userInfo);
        return;
    }
    // The lambda copies name and userInfo, because post has usually returned before the queued
    // call runs.
    QMetaObject::invokeMethod(
        this, [this, name, userInfo] { emit posted(name, userInfo); }, Qt::QueuedConnection);
}

QMetaObject::Connection
VQNotificationCenter::observe(const QString& name, QObject* context,
                              std::function<void(const QVariantMap& userInfo)> handler)
{
    // With context as receiver, Qt drops the connection when context is destroyed.
    return connect(this, &VQNotificationCenter::posted, context,
                   [name, handler](const QString& postedName, const QVariantMap& userInfo) {
                       if (postedName == name)
                           handler(userInfo);
                   });
}

bool VQNotificationCenter::postKillLaucher()
{
    return VQDistributedNotificationCenter::post(
        QString::fromLatin1(VQShared::kKillLaucherNotification),
        QString::fromLatin1(VQShared::kMainAppIdentifier));
}
