// The object of the drag-extract protocol, one per drag: a file manager that finds its
// bus name and path in a drop calls extractSelectedFilesTo(folder) on it, and the
// entries are delivered straight into that folder. The call is taken once, only from a
// process of our own user and only for an absolute path of an existing folder; every
// check is made without blocking the GUI thread (the caller's user is asked of the bus
// daemon, the folder looked at on a worker), and the answer follows.
#pragma once

#include "VQEntryDragSession.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>

#include <sys/types.h>

class VQDndExtractObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ark.DndExtract")
public:
    static constexpr const char* interfaceName = "org.kde.ark.DndExtract";

    explicit VQDndExtractObject(VQEntryDragSession::Deliver deliver);
    ~VQDndExtractObject() override;

    /// Where it was registered; it leaves the bus when it goes.
    void setRegistration(const QDBusConnection& bus, const QString& path);
    /// The user whose processes may call; our own unless a test says otherwise.
    void setAllowedUid(uid_t uid) { m_allowedUid = uid; }
    bool hasDelivered() const { return m_delivered; }

public slots:
    Q_SCRIPTABLE void extractSelectedFilesTo(const QString& destination);

private:
    void checkDestination(const QDBusMessage& call, const QString& destination);
    void decide(const QDBusMessage& call, const QString& destination, bool isFolder);
    void refuse(const QDBusMessage& call, const QString& name, const QString& why);

    VQEntryDragSession::Deliver m_deliver;
    uid_t m_allowedUid;
    bool m_delivered = false;
    QDBusConnection m_bus;
    QString m_path;
};
