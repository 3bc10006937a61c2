/*
 * Holds every bus call in a queue until the uid of its caller is known, then judges and answers
 * the calls strictly from the front. PostMessage stores a call and has askForUid question the bus
 * daemon, unless the uid is remembered or a question about that sender is already out. uidKnown
 * writes the answer into the waiting calls, and answerWaitingCalls passes them to receive and
 * sends the replies. A call whose uid is known still waits behind an older one without, which
 * keeps the handlers in order of arrival.
 */
#include "VQWormholeListener.h"

#include "VQSharedIdentifiers.h"
#include "VQWormhole.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace {
// Enough for every companion process of a busy session; older ones are forgotten.
constexpr int kMaxRememberedCallers = 256;
// When this runs out the caller counts as unknown and is refused, which also releases the calls
// queued behind it.
constexpr int kUidQuestionTimeoutMs = 5000;

// Turns null when the application object deletes the listener, so shared() never returns a
// dangling one.
QPointer<VQWormholeListener> sharedListener;
} // namespace

VQWormholeListener::VQWormholeListener(QObject* parent)
    : QObject(parent)
{ }

VQWormholeListener::~VQWormholeListener()
{
    if (!m_exportedPath.isEmpty())
        m_bus.unregisterObject(m_exportedPath);
}

VQWormholeListener& VQWormholeListener::shared()
{
    if (!sharedListener)
        sharedListener = new VQWormholeListener(QCoreApplication::instance());
    return *sharedListener;
}

bool VQWormholeListener::exportOn(QDBusConnection bus)
{
    // The first bus stays: a later call answers true without looking at the bus it was given.
    if (!m_exportedPath.isEmpty())
        return true;
    const QString path = QLatin1String(VQShared::kWormholeObjectPath);
    if (!bus.isConnected() ||
        !bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
        return false;
    // Stored only after the registration succeeded, so a refused attempt can be repeated and the
    // destructor withdraws only what was registered.
    m_bus = bus;
    m_exportedPath = path;
    return true;
}

void VQWormholeListener::listenForMessage(const QString& identifier, QObject* receiver,
                                          Handler handler)
{
    // The entry stays when the receiver dies; receive() then finds a null pointer and does not run
    // the handler.
    m_listeners.insert(identifier, Listening{receiver, std::move(handler)});
}

VQWormholeListener::Answer VQWormholeListener::receive(const QString& identifier,
                                                       const QByteArray& document, uint callerUid)
{
    // Checked first, so another user's caller learns neither which identifiers exist nor whether
    // start-up has finished.
    if (callerUid != ::getuid())
        return {QString(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                QStringLiteral("Messages are taken from this user's programs only.")};
    if (!VQWormhole::isValidIdentifier(identifier))
        return {QString(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("Not a message identifier.")};
    const auto listening = m_listeners.constFind(identifier);
    // Without a window that listens the message would be lost: the companion leaves it
    // as a pending task instead.
    if (!m_accepting || listening == m_listeners.cend() || !listening->receiver)
        return {QLatin1String(VQShared::kWormholeAnswerStillLaunching), QString(), QString()};
    if (!listening->handler(document))
        return {QString(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("The document is not a message of this identifier.")};
    return {QLatin1String(VQShared::kWormholeAnswerTaken), QString(), QString()};
}

QString VQWormholeListener::PostMessage(const QString& identifier, const QByteArray& document)
{
    // The answer waits for the caller's uid, which the bus daemon gives without blocking us.
    setDelayedReply(true);
    Call call;
    // Copies, because the context of QDBusContext holds only during this call and the reply may go
    // out later.
    call.message = message();
    call.connection = connection();
    call.identifier = identifier;
    call.document = document;
    const QString sender = call.message.service();
    if (const auto known = m_uids.constFind(sender); known != m_uids.cend())
        call.uid = *known;
    m_calls.push_back(std::move(call));
    // A second call from the same sender joins the question already out; uidKnown fills in both.
    if (!m_calls.back().uid && !m_asking.contains(sender))
        askForUid(sender, m_calls.back().connection);
    answerWaitingCalls();
    return QString();
}

void VQWormholeListener::askForUid(const QString& sender, const QDBusConnection& connection)
{
    m_asking.insert(sender, true);
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    question << sender;
    auto* watcher =
        new QDBusPendingCallWatcher(connection.asyncCall(question, kUidQuestionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, sender](QDBusPendingCallWatcher* answered) {
                const QDBusPendingReply<uint> reply = *answered;
                // Not deleted directly: this code runs inside the watcher's own signal.
                answered->deleteLater();
                uidKnown(sender,
                         reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
            });
}

void VQWormholeListener::uidKnown(const QString& sender, std::optional<uint> uid)
{
    m_asking.remove(sender);
    if (uid) {
        // Forgetting costs just another question: the 257th caller empties the table and is then
        // its only entry. A failed question is not remembered, so that sender's next message asks
        // again.
        if (m_uids.size() >= kMaxRememberedCallers)
            m_uids.clear();
        m_uids.insert(sender, *uid);
    }
    for (Call& call : m_calls) {
        // A caller whose uid the daemon would not tell is nobody we answer to.
        if (call.message.service() == sender && !call.uid)
            call.uid = uid.value_or(uint(-1));
    }
    answerWaitingCalls();
}

void VQWormholeListener::answerWaitingCalls()
{
    // With A unknown and B known behind it, nothing is answered; once A's uid arrives, one pass
    // answers A, then B.
    while (!m_calls.empty() && m_calls.front().uid) {
        Call call = std::move(m_calls.front());
        // Off the queue before the handler runs, so a nested pass cannot answer the same call
        // twice.
        m_calls.pop_front();
        const Answer answer = receive(call.identifier, call.document, *call.uid);
        const QDBusMessage reply = answer.errorName.isEmpty()
            ? call.message.createReply(answer.text)
            : call.message.createErrorReply(answer.errorName, answer.errorMessage);
        call.connection.send(reply);
    }
}
