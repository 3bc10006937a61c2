/*
 * Filters the given URLs down to local files and asks the desktop's file manager over the session
 * bus to select them. If no such service can be reached, or its reply is an error, the parent
 * folder of the first local file is opened instead. The call is asynchronous, so that second
 * fallback happens after the method has returned.
 */
#include "VQDBusFileRevealer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

// Not owned: whoever installs a replacement must reset it to null before destroying it.
VQFileRevealer* replacement = nullptr;

void openFolder(const QList<QUrl>& fileURLs)
{
    const QUrl folder = VQDBusFileRevealer::fallbackFolder(fileURLs);
    if (folder.isValid())
        QDesktopServices::openUrl(folder);
}

} // namespace

VQFileRevealer& VQFileRevealer::shared()
{
    static VQDBusFileRevealer real;
    return replacement ? *replacement : real;
}

void VQFileRevealer::setShared(VQFileRevealer* revealer)
{
    replacement = revealer;
}

QUrl VQDBusFileRevealer::fallbackFolder(const QList<QUrl>& fileURLs)
{
    for (const QUrl& url : fileURLs) {
        if (url.isLocalFile())
            return QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath());
    }
    return QUrl();
}

void VQDBusFileRevealer::activateFileViewerSelectingURLs(const QList<QUrl>& fileURLs)
{
    QStringList uris;
    for (const QUrl& url : fileURLs) {
        // The bus call carries plain strings, so they must be valid URIs: a space goes out as %20.
        if (url.isLocalFile())
            uris.append(url.toString(QUrl::FullyEncoded));
    }
    if (uris.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A service counts as available when it is running or when the bus can start it on demand.
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    // Asking the bus first avoids starting a file manager through activation only to
    // learn that none is installed.
    const bool available = names &&
        (names->isServiceRegistered(QString::fromLatin1(service)) ||
         names->activatableServiceNames().value().contains(QString::fromLatin1(service)));
    if (!available) {
        openFolder(fileURLs);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QString::fromLatin1(interface), QStringLiteral("ShowItems"));
    // ShowItems takes a startup identifier after the URIs; both arguments must be there for the
    // signature to match.
    call << uris << QString();
    // The watcher has no parent and deletes itself once the reply or an error has arrived. The
    // URLs are captured by value because the caller's list may be gone by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, fileURLs] {
        if (QDBusPendingReply<>(*watcher).isError())
            openFolder(fileURLs);
        watcher->deleteLater();
    });
}
