/*
 * Decides whether this launch becomes the running instance or passes its URLs to the one already
 * running. With a session bus, owning the bus name decides; without one, a lock file does, and a
 * local socket carries the request. On the receiving side both routes end in receivedActivate or
 * receivedOpen, which store the focus token in the environment and then emit the signal the
 * application acts on. An instance that won the name also tries for lock and socket, so that
 * launches without a bus can reach it.
 */
#include "VQApplicationInstance.h"

#include "VQApplicationBusAdaptor.h"

#include "Shared/VQSharedIdentifiers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
// Bounds each blocking step by itself: a bus call, the socket write, the wait for the answer, and
// the retry loop of claimLocally.
constexpr int kAnswerTimeoutMs = 2000;
// A request larger than this is not a launch's list of files.
constexpr qint64 kMaxLocalRequestBytes = 8 * 1024 * 1024;

// RequestName flags and answers of the bus daemon.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

QString busName()
{
    return QString::fromLatin1(VQShared::kMainAppIdentifier);
}

// Read from this launch's own environment, to be sent to the running instance, whose window needs
// the token to take the focus.
QVariantMap platformData()
{
    QVariantMap data;
    const QString token = VQApplicationInstance::launchActivationToken();
    if (!token.isEmpty())
        data.insert(QStringLiteral("activation-token"), token);
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startupId.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), startupId);
    return data;
}

// The activation token wins; the startup id serves only when the token is missing or empty.
QString tokenOf(const QVariantMap& platformData)
{
    QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (token.isEmpty())
        token = platformData.value(QStringLiteral("desktop-startup-id")).toString();
    return token;
}

// Fully encoded, so that a space travels as %20 and the strict parsing in urlsOf accepts it.
QStringList urisOf(const QList<QUrl>& urls)
{
    QStringList uris;
    for (const QUrl& url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    return uris;
}

// Texts from another process: a malformed one is dropped, never guessed at.
QList<QUrl> urlsOf(const QStringList& uris)
{
    QList<QUrl> urls;
    for (const QString& uri : uris) {
        // Counts accepted URLs only; dropped entries do not use up the limit.
        if (urls.size() >= VQApplicationInstance::kMaxHandedOverUrls)
            break;
        const QUrl url(uri, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    return urls;
}

// The window system lets a window take the focus with the token its launcher was given;
// the platform reads it from here when the window is next activated.
void useActivationToken(const QString& token)
{
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

} // namespace

// The instance has to be the parent, because ExportAdaptors exports the adaptors found among the
// registered object's children.
VQApplicationBusAdaptor::VQApplicationBusAdaptor(VQApplicationInstance* instance)
    : QDBusAbstractAdaptor(instance)
    , m_instance(instance)
{ }

void VQApplicationBusAdaptor::Activate(const QVariantMap& platform_data)
{
    m_instance->receivedActivate(platform_data);
}

void VQApplicationBusAdaptor::Open(const QStringList& uris, const QVariantMap& platform_data)
{
    m_instance->receivedOpen(uris, platform_data);
}

void VQApplicationBusAdaptor::ActivateAction(const QString&, const QVariantList&,
                                             const QVariantMap& platform_data)
{
    m_instance->receivedActivate(platform_data);
}

VQApplicationInstance::VQApplicationInstance(QObject* parent)
    : QObject(parent)
{ }

VQApplicationInstance::~VQApplicationInstance()
{
    // Only an instance that got the name still has its object registered; claimOnBus withdraws it
    // in every other case.
    if (m_ownsBusName)
        QDBusConnection::sessionBus().unregisterObject(QLatin1String(VQShared::kMainAppObjectPath));
}

QString VQApplicationInstance::localServerPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QLatin1Char('/') + busName() + QStringLiteral(".instance");
}

// Launches exclude each other only when they compute the same path, so the application name must
// be set before claim runs.
QString VQApplicationInstance::lockFilePath()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("BrennApp");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QLatin1Char('/') + program + QStringLiteral("/instance.lock");
}

QString VQApplicationInstance::launchActivationToken()
{
    return qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
}

// m_lock stays null until takeLock first runs, and after a failed attempt it exists without being
// locked.
bool VQApplicationInstance::holdsInstanceLock() const
{
    return m_lock && m_lock->isLocked();
}

bool VQApplicationInstance::takeLock()
{
    if (holdsInstanceLock())
        return true;
    const QString path = lockFilePath();
    // QLockFile does not create missing folders; without this the first launch with an empty cache
    // could not lock.
    QDir().mkpath(QFileInfo(path).path());
    m_lock = std::make_unique<QLockFile>(path);
    // Only a dead owner makes a lock stale, however old it is.
    m_lock->setStaleLockTime(0);
    // Zero means one attempt without waiting; claimLocally does its own waiting, since it also
    // retries the hand-over meanwhile.
    return m_lock->tryLock(0);
}

VQApplicationInstance::Claim VQApplicationInstance::claim(const QList<QUrl>& urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_claim = bus.isConnected() ? claimOnBus(urls) : claimLocally(urls);
    return m_claim;
}

// The bus daemon settles races: of two simultaneous launches, one is told 1 and becomes primary,
// the other gets a different answer and hands its URLs over.
VQApplicationInstance::Claim VQApplicationInstance::claimOnBus(const QList<QUrl>& urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is there before the name, so that a request right after the name was
    // taken finds it.
    new VQApplicationBusAdaptor(this);
    bus.registerObject(QLatin1String(VQShared::kMainAppObjectPath), this,
                       QDBusConnection::ExportAdaptors);
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // Without this flag a second launch would be queued and would inherit the name once the first
    // one quits.
    request << busName() << kDoNotQueue;
    const QDBusMessage reply = bus.call(request, QDBus::Block, kAnswerTimeoutMs);
    // An error or empty reply becomes 0, which matches neither owner code, so it can never make
    // this launch primary.
    const uint answer = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().constFirst().toUInt()
        : 0;
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
        // From here on the name alone makes this instance primary; failing to get the lock or the
        // socket does not change the result.
        m_ownsBusName = true;
        // Also for launches without a session bus, when the lock can be had.
        if (takeLock())
            listenLocally();
        return Claim::primary;
    }
    bus.unregisterObject(QLatin1String(VQShared::kMainAppObjectPath));
    // An error, a timeout included, does not show that another instance owns the name, so no
    // hand-over is tried.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "BrennApp: the session bus refused the name: %s\n",
                     qPrintable(reply.errorMessage()));
        return Claim::failed;
    }
    if (handOverOnBus(urls))
        return Claim::handedOver;
    std::fprintf(stderr, "BrennApp is already running but does not answer.\n");
    return Claim::failed;
}

// The argument order must match the adaptor's slots: Open takes the URIs and then the platform
// data, Activate only the platform data. An error reply or a timeout counts as not handed over.
bool VQApplicationInstance::handOverOnBus(const QList<QUrl>& urls)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        busName(), QLatin1String(VQShared::kMainAppObjectPath), kInterface,
        urls.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!urls.isEmpty())
        call << urisOf(urls);
    call << platformData();
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kAnswerTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Tries the socket first, then the lock, and only then waits. A refused connection alone does not
// prove that nobody runs, since the other instance may hold the lock and not listen yet.
VQApplicationInstance::Claim VQApplicationInstance::claimLocally(const QList<QUrl>& urls)
{
    if (handOverLocally(urls, 500))
        return Claim::handedOver;
    if (takeLock()) {
        if (listenLocally())
            return Claim::primary;
        std::fprintf(stderr, "BrennApp: cannot listen at %s\n", qPrintable(localServerPath()));
        // The lock decides, so this launch runs as primary even without the socket.
        return Claim::primary;
    }
    // Another instance holds the lock and may still be starting: give it a moment.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kAnswerTimeoutMs) {
        if (handOverLocally(urls, 250))
            return Claim::handedOver;
        // A missing socket fails at once instead of using up the 250 ms, so the pause keeps the
        // loop from spinning.
        QThread::msleep(50);
    }
    std::fprintf(stderr, "BrennApp is already running but does not answer.\n");
    return Claim::failed;
}

// Sends one line of JSON and succeeds only on the answer line OK; being connected is not enough.
bool VQApplicationInstance::handOverLocally(const QList<QUrl>& urls, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(localServerPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QJsonObject request;
    request.insert(QStringLiteral("method"),
                   urls.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    request.insert(QStringLiteral("uris"), QJsonArray::fromStringList(urisOf(urls)));
    request.insert(QStringLiteral("token"), tokenOf(platformData()));
    // Compact JSON escapes line breaks inside strings, so the newline can only mean the end of the
    // request.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < kAnswerTimeoutMs) {
        // The answer may come in pieces, so each wait gets only what remains: after 600 ms, 1400
        // ms.
        if (!socket.waitForReadyRead(int(kAnswerTimeoutMs - waited.elapsed())))
            break;
    }
    return socket.canReadLine() && socket.readLine().trimmed() == "OK";
}

// Call it only with the instance lock held, as both callers do: it removes whatever socket stands
// at the path, which could otherwise belong to a live instance.
bool VQApplicationInstance::listenLocally()
{
    if (m_server)
        return true;
    const QString path = localServerPath();
    QDir().mkpath(QFileInfo(path).path());
    // A socket left by a dead instance would refuse the listen; the lock says it is dead.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    // Has to precede listen, which creates the socket with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this,
            &VQApplicationInstance::acceptLocalConnection);
    return true;
}

void VQApplicationInstance::acceptLocalConnection()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The folder is the user's own, but a socket can be reached through a descriptor
        // passed on: the peer must be this user.
        struct ucred peer = {};
        socklen_t length = sizeof(peer);
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                         &length) != 0 ||
            peer.uid != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket] { readLocalRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The request may have arrived before readyRead was connected, and no further signal would
        // announce it.
        readLocalRequest(socket);
    }
}

// Runs again on each arrival of data and returns until a whole line is there.
void VQApplicationInstance::readLocalRequest(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        // Without a newline the buffer would grow without end; past 8388608 bytes the connection
        // is dropped.
        if (socket->bytesAvailable() > kMaxLocalRequestBytes)
            socket->abort();
        return;
    }
    // A longer line is cut at the limit; the cut or otherwise malformed JSON gives an empty
    // object, hence no method, and the connection is aborted below.
    const QJsonDocument document = QJsonDocument::fromJson(socket->readLine(kMaxLocalRequestBytes));
    const QJsonObject request = document.object();
    const QString method = request.value(QStringLiteral("method")).toString();
    QVariantMap data;
    // One key is enough, because the sender has already chosen between token and startup id in
    // tokenOf.
    data.insert(QStringLiteral("activation-token"),
                request.value(QStringLiteral("token")).toString());
    if (method == QLatin1String("Open")) {
        QStringList uris;
        for (const QJsonValue& value : request.value(QStringLiteral("uris")).toArray())
            uris.append(value.toString());
        receivedOpen(uris, data);
    } else if (method == QLatin1String("Activate")) {
        receivedActivate(data);
    } else {
        // Closed without OK, so the sender counts the hand-over as failed.
        socket->abort();
        return;
    }
    // Sent after the request was passed on: directly connected handlers that take longer than the
    // sender's 2000 ms make it report failure.
    socket->write("OK\n");
    socket->flush();
    socket->disconnectFromServer();
}

void VQApplicationInstance::receivedActivate(const QVariantMap& platformData)
{
    // Set before the signal, so that a handler activating the window already finds the token.
    useActivationToken(tokenOf(platformData));
    emit activateRequested(tokenOf(platformData));
}

void VQApplicationInstance::receivedOpen(const QStringList& uris, const QVariantMap& platformData)
{
    const QList<QUrl> urls = urlsOf(uris);
    useActivationToken(tokenOf(platformData));
    // When no URI survives urlsOf, the request still brings the application forward, so
    // openRequested never carries an empty list.
    if (urls.isEmpty())
        emit activateRequested(tokenOf(platformData));
    else
        emit openRequested(urls, tokenOf(platformData));
}
