/*
 * Answers a D-Bus call in stages, none of which blocks: extractSelectedFilesTo() asks for the
 * caller's user, checkDestination() looks at the folder on a worker, and decide() runs the
 * deliverer back on the main thread. The call message travels through the stages by value, since
 * the reply is built from it at the end. A refused call leaves m_delivered unset, so a later call
 * can still succeed.
 */
#include "VQDndExtractObject.h"

#include "VQArchiveKit/VQDispatch.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <unistd.h>

namespace {
const char* const kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
const char* const kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const char* const kFailed = "org.freedesktop.DBus.Error.Failed";
} // namespace

VQDndExtractObject::VQDndExtractObject(VQEntryDragSession::Deliver deliver)
    : m_deliver(std::move(deliver))
    , m_allowedUid(::getuid())
    , m_bus(QString())
{ }

VQDndExtractObject::~VQDndExtractObject()
{
    if (!m_path.isEmpty() && m_bus.isConnected())
        m_bus.unregisterObject(m_path);
}

void VQDndExtractObject::setRegistration(const QDBusConnection& bus, const QString& path)
{
    m_bus = bus;
    m_path = path;
}

void VQDndExtractObject::extractSelectedFilesTo(const QString& destination)
{
    // Copied now, because the D-Bus context that message() reads is valid only while the slot
    // runs.
    const QDBusMessage call = message();
    if (m_delivered) {
        sendErrorReply(QString::fromLatin1(kAccessDenied),
                       QStringLiteral("The entries of this drag were delivered already"));
        return;
    }
    // Stops Qt from replying when the slot returns; from here on decide() or refuse() has to send
    // the answer.
    setDelayedReply(true);
    // The bus daemon knows which user the caller runs as; asked without waiting for it.
    QDBusMessage query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    query << call.service();
    // As a child of this object the watcher goes with it, and a call still being checked then ends
    // without a reply.
    auto* watcher = new QDBusPendingCallWatcher(connection().asyncCall(query), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, call, destination](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> uid = *finished;
                // The error is tested first, so a caller whose user cannot be found out is refused
                // too.
                if (uid.isError() || uid.value() != m_allowedUid) {
                    refuse(call, QString::fromLatin1(kAccessDenied),
                           QStringLiteral("Only processes of this user may ask"));
                    return;
                }
                checkDestination(call, destination);
            });
}

void VQDndExtractObject::checkDestination(const QDBusMessage& call, const QString& destination)
{
    // A path of the local disk: no URL, nothing relative to a folder we do not know.
    if (!destination.startsWith(QLatin1Char('/'))) {
        refuse(call, QString::fromLatin1(kInvalidArgs),
               QStringLiteral("The destination must be the absolute path of a folder"));
        return;
    }
    // For example "/home/a/../b/" becomes "/home/b", and that form is both checked and delivered
    // to.
    const QString clean = QDir::cleanPath(destination);
    QPointer<VQDndExtractObject> self(this);
    // A folder on a slow or hung disk must not hold up the GUI thread.
    VQArchiveKit::dispatchGlobal([self, call, clean] {
        const bool isFolder = QFileInfo(clean).isDir();
        safe_dispatch_async_main([self, call, clean, isFolder] {
            // The object may be deleted while the worker looks at the disk, so the pointer is
            // tested only here, on its own thread.
            if (self)
                self->decide(call, clean, isFolder);
        });
    });
}

void VQDndExtractObject::decide(const QDBusMessage& call, const QString& destination, bool isFolder)
{
    if (!isFolder) {
        refuse(call, QString::fromLatin1(kInvalidArgs),
               QStringLiteral("The destination is not an existing folder"));
        return;
    }
    // Two calls may have been checked side by side: the first to get here is taken.
    if (m_delivered) {
        refuse(call, QString::fromLatin1(kAccessDenied),
               QStringLiteral("The entries of this drag were delivered already"));
        return;
    }
    if (!m_deliver || !m_deliver(destination)) {
        refuse(call, QString::fromLatin1(kFailed),
               QStringLiteral("The window the entries were dragged from is closed"));
        return;
    }
    // Set only once the deliverer has taken the task; the reply below therefore means accepted,
    // not that the files are already there.
    m_delivered = true;
    m_bus.send(call.createReply());
}

void VQDndExtractObject::refuse(const QDBusMessage& call, const QString& name, const QString& why)
{
    m_bus.send(call.createErrorReply(name, why));
}
