// One running BrennApp per user. Every instance would share the private temporary folder
// that start-up empties, so a later launch hands its files (or a plain "come forward")
// to the running one and ends. The running instance owns its identifier as a session-bus
// name and answers org.freedesktop.Application there; without a session bus it listens on
// a local socket in the user's runtime folder, taking only peers of the same user. main()
// makes it before anything else and keeps it for the run.
#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QUrl>

#include <memory>

class QLocalServer;
class QLocalSocket;

class VQApplicationInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim { primary, handedOver, failed };

    explicit VQApplicationInstance(QObject* parent = nullptr);
    ~VQApplicationInstance() override;

    /// Becomes the running instance, or hands urls (none: come forward) to the one that
    /// runs. Waits at most about two seconds for a running instance to answer.
    Claim claim(const QList<QUrl>& urls);
    /// The exit code for a process that did not become the running instance.
    int exitCode() const { return m_claim == Claim::handedOver ? 0 : 1; }

    /// Whether this process holds the per-user instance lock, the condition for emptying
    /// the shared temporary folder.
    bool holdsInstanceLock() const;
    /// Whether requests come over the session bus.
    bool ownsBusName() const { return m_ownsBusName; }

    /// Where the socket of the bus-less case lives.
    static QString localServerPath();
    /// The per-user lock file, next to the temporary folder it protects.
    static QString lockFilePath();
    /// The activation token a launcher gave this process ("" when none).
    static QString launchActivationToken();

    /// At most this many links are taken from one request.
    static constexpr int kMaxHandedOverUrls = 1000;

signals:
    /// Someone asked the running instance to come forward.
    void activateRequested(const QString& activationToken);
    /// Someone asked the running instance to open these links.
    void openRequested(const QList<QUrl>& urls, const QString& activationToken);

private:
    friend class VQApplicationBusAdaptor;
    void receivedActivate(const QVariantMap& platformData);
    void receivedOpen(const QStringList& uris, const QVariantMap& platformData);

    bool takeLock();
    Claim claimOnBus(const QList<QUrl>& urls);
    Claim claimLocally(const QList<QUrl>& urls);
    bool handOverOnBus(const QList<QUrl>& urls);
    bool handOverLocally(const QList<QUrl>& urls, int timeoutMs);
    bool listenLocally();
    void acceptLocalConnection();
    void readLocalRequest(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_ownsBusName = false;
    Claim m_claim = Claim::failed;
};
