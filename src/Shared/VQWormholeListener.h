// The application's end of the message channel: an object on the session bus that takes
// each message the companion posts. It answers at once: "still launching" until start-up
// has finished (the companion then leaves a pending task instead), "taken" once the
// handler of the identifier took the document; callers of another user are refused. The
// handlers run on the GUI thread in the order the calls came in.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class VQWormholeListener : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.brennapp.Wormhole")
public:
    /// Answers whether the document is a message it takes; it must return quickly and
    /// leave the work to the event loop.
    using Handler = std::function<bool(const QByteArray& document)>;

    explicit VQWormholeListener(QObject* parent = nullptr);
    ~VQWormholeListener() override;

    /// The application's listener, made on first use (a child of the application object).
    static VQWormholeListener& shared();

    /// Puts the object on the bus at the channel's path. False when the bus refused it.
    bool exportOn(QDBusConnection bus);
    /// Messages are taken only while this is on (off at first).
    void setAcceptingMessages(bool accepting) { m_accepting = accepting; }
    bool isAcceptingMessages() const { return m_accepting; }

    /// Hands the documents posted for identifier to handler until receiver is destroyed;
    /// a later call for the same identifier replaces it.
    void listenForMessage(const QString& identifier, QObject* receiver, Handler handler);

    struct Answer
    {
        QString text; // taken or still launching; empty with an error
        QString errorName;
        QString errorMessage;
    };
    /// What the channel answers to a document from a caller of uid, running the handler
    /// for a message it takes. The bus method comes here once it knows the caller's uid.
    Answer receive(const QString& identifier, const QByteArray& document, uint callerUid);

public slots:
    /// The bus method: (identifier, document) -> "taken" or "still launching".
    Q_SCRIPTABLE QString PostMessage(const QString& identifier, const QByteArray& document);

private:
    struct Call
    {
        QDBusMessage message;
        QDBusConnection connection{QString()};
        QString identifier;
        QByteArray document;
        std::optional<uint> uid;
    };
    struct Listening
    {
        QPointer<QObject> receiver;
        Handler handler;
    };
    void askForUid(const QString& sender, const QDBusConnection& connection);
    void uidKnown(const QString& sender, std::optional<uint> uid);
    void answerWaitingCalls();

    bool m_accepting = false;
    QHash<QString, Listening> m_listeners;
    /// Calls in the order they came, answered from the front once their caller is known.
    std::deque<Call> m_calls;
    /// Callers' uids by unique bus name (never reused while the bus runs).
    QHash<QString, uint> m_uids;
    QHash<QString, bool> m_asking;
    QString m_exportedPath;
    QDBusConnection m_bus{QString()};
};
