// The one HTTPS client of the maker's service, shared by the remote configuration and the
// update check. It asks for small documents only: https with the system's certificate
// authorities, no redirect to a less safe place, no caches, status 200 only, a time limit
// and a size cap. Everything runs on the GUI thread without blocking it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

/// Where and how the client talks to the service. The build's values come from
/// fromBuild(); tests hand in their own server, manager and certificate authorities.
struct VQServiceConfiguration
{
    /// Not owned; null makes the client use a manager of its own.
    QNetworkAccessManager* manager = nullptr;
    /// "https://host" or "https://host/prefix"; empty means no service.
    QUrl baseUrl;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    /// The whole exchange, from sending the request to the last byte.
    int timeoutMs = 15000;
    /// A larger body is refused.
    qint64 maxBodyBytes = 256 * 1024;

    /// The build's service address, the system's certificate authorities, 15 s, 256 KiB.
    static VQServiceConfiguration fromBuild();
};

/// What came back: a body only when ok.
struct VQServiceReply
{
    bool ok = false;
    QByteArray body;
    /// Why it failed, for a debug line; empty when ok.
    QString errorDescription;
    /// The HTTP status, 0 when none arrived.
    int status = 0;
    /// Body bytes taken in before the end or the refusal.
    qint64 bytesReceived = 0;
};

class VQServiceClient : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const VQServiceReply& reply)>;
    using Query = QList<QPair<QString, QString>>;

    explicit VQServiceClient(VQServiceConfiguration configuration, QObject* parent = nullptr);
    ~VQServiceClient() override;

    /// The client over the build's configuration, made on first use on the GUI thread.
    static VQServiceClient& shared();

    /// Whether a service address is configured (and is an https address).
    bool hasService() const;
    const VQServiceConfiguration& configuration() const { return m_configuration; }

    /// GETs path (starting with "/") below the base address with the query items. done
    /// runs exactly once, later, on the GUI thread, unless context is destroyed first
    /// (the request is then abandoned). Without a service nothing is sent and done
    /// receives a failure.
    void get(const QString& path, const Query& query, QObject* context, Completion done);

    /// The request's address, empty without a service.
    QUrl urlFor(const QString& path, const Query& query) const;

private:
    struct Exchange;
    void finish(Exchange* exchange, VQServiceReply reply);

    VQServiceConfiguration m_configuration;
    QNetworkAccessManager* m_manager = nullptr;
    QList<Exchange*> m_exchanges;
};
