#include "VQServiceClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <utility>

namespace {

// Only the body is held; Qt's own buffer in front of it stays this small, so a reply that
// never ends cannot fill memory before the cap is seen.
constexpr qint64 kReadBufferBytes = 64 * 1024;
constexpr int kMaximumRedirects = 5;

bool isRedirectStatus(int status)
{
    return status >= 300 && status < 400;
}

} // namespace

VQServiceConfiguration VQServiceConfiguration::fromBuild()
{
    VQServiceConfiguration configuration;
    const QString base = QStringLiteral(BRENN_SERVICE_BASE_URL).trimmed();
    if (!base.isEmpty())
        configuration.baseUrl = QUrl(base, QUrl::StrictMode);
    return configuration;
}

struct VQServiceClient::Exchange
{
    QPointer<QNetworkReply> reply;
    QPointer<QObject> context;
    bool hasContext = false;
    Completion done;
    QByteArray body;
    qint64 received = 0;
    QTimer* deadline = nullptr;
    QMetaObject::Connection contextWatch;
};

VQServiceClient::VQServiceClient(VQServiceConfiguration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_manager(m_configuration.manager)
{
    // Whatever a caller hands in, the server's certificate is always checked.
    m_configuration.tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

VQServiceClient::~VQServiceClient()
{
    const QList<Exchange*> exchanges = m_exchanges;
    for (Exchange* exchange : exchanges) {
        exchange->done = nullptr;
        finish(exchange, VQServiceReply());
    }
}

VQServiceClient& VQServiceClient::shared()
{
    static VQServiceClient* const client = [] {
        auto* made = new VQServiceClient(VQServiceConfiguration::fromBuild());
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *client;
}

bool VQServiceClient::hasService() const
{
    const QUrl& base = m_configuration.baseUrl;
    return base.isValid() && base.scheme() == QLatin1String("https") && !base.host().isEmpty() &&
        base.userInfo().isEmpty() && !base.hasQuery() && !base.hasFragment();
}

QUrl VQServiceClient::urlFor(const QString& path, const Query& query) const
{
    if (!hasService())
        return QUrl();
    QUrl url = m_configuration.baseUrl;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    if (!query.isEmpty()) {
        // Encoded by hand: QUrlQuery leaves "+" alone, which servers read as a space.
        QByteArray encoded;
        for (const auto& [name, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

void VQServiceClient::get(const QString& path, const Query& query, QObject* context,
                          Completion done)
{
    const QUrl url = urlFor(path, query);
    if (url.isEmpty()) {
        // Still answered later, as a request would be, so callers have one road.
        QMetaObject::invokeMethod(
            this,
            [watched = QPointer<QObject>(context), hasContext = context != nullptr,
             done = std::move(done)] {
                if (!done || (hasContext && !watched))
                    return;
                VQServiceReply failure;
                failure.errorDescription = QStringLiteral("no service address is configured");
                done(failure);
            },
            Qt::QueuedConnection);
        return;
    }

    auto* exchange = new Exchange;
    exchange->context = context;
    exchange->hasContext = context != nullptr;
    exchange->done = std::move(done);
    m_exchanges.append(exchange);

    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setSslConfiguration(m_configuration.tls);
    request.setTransferTimeout(m_configuration.timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache"); // nor a cache on the way
    request.setRawHeader("Accept", "application/json");

    QNetworkReply* reply = m_manager->get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    exchange->reply = reply;

    const qint64 cap = m_configuration.maxBodyBytes;
    auto refuse = [this, exchange](const QString& reason) {
        VQServiceReply failure;
        failure.errorDescription = reason;
        failure.bytesReceived = exchange->received;
        finish(exchange, failure);
    };
    const QString tooLarge = QStringLiteral("the answer is larger than %1 bytes").arg(cap);
    // Moves what arrived into the body; false once the body would pass the cap.
    auto take = [exchange, reply, cap] {
        while (reply->bytesAvailable() > 0) {
            // One byte beyond the cap is enough to know the answer is too large.
            const QByteArray chunk =
                reply->read(qMin(reply->bytesAvailable(), cap - exchange->received + 1));
            if (chunk.isEmpty())
                break;
            exchange->received += chunk.size();
            if (exchange->received > cap)
                return false;
            exchange->body += chunk;
        }
        return true;
    };

    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, cap, refuse, tooLarge] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A redirect is followed (or refused) by the manager itself.
        if (status.isValid() && status.toInt() != 200 && !isRedirectStatus(status.toInt())) {
            refuse(QStringLiteral("the server answered with status %1").arg(status.toInt()));
            return;
        }
        bool known = false;
        const qint64 length =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > cap)
            refuse(tooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, [take, refuse, tooLarge] {
        if (!take())
            refuse(tooLarge);
    });
    connect(reply, &QNetworkReply::finished, this, [this, exchange, reply, take, refuse, tooLarge] {
        VQServiceReply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            result.errorDescription = reply->errorString();
        } else if (result.status != 200) {
            result.errorDescription =
                QStringLiteral("the server answered with status %1").arg(result.status);
        } else if (!take()) {
            refuse(tooLarge);
            return;
        } else {
            result.ok = true;
            result.body = std::move(exchange->body);
        }
        result.bytesReceived = exchange->received;
        finish(exchange, std::move(result));
    });

    // The transfer timeout catches a server that stops sending; this one also catches one
    // that sends a byte now and then for ever.
    exchange->deadline = new QTimer(this);
    exchange->deadline->setSingleShot(true);
    connect(exchange->deadline, &QTimer::timeout, this,
            [refuse] { refuse(QStringLiteral("the server did not answer in time")); });
    exchange->deadline->start(m_configuration.timeoutMs);

    if (context) {
        exchange->contextWatch = connect(context, &QObject::destroyed, this, [this, exchange] {
            exchange->done = nullptr;
            finish(exchange, VQServiceReply());
        });
    }
}

void VQServiceClient::finish(Exchange* exchange, VQServiceReply reply)
{
    if (!m_exchanges.removeOne(exchange))
        return;
    disconnect(exchange->contextWatch);
    if (exchange->deadline) {
        exchange->deadline->stop();
        exchange->deadline->disconnect(this);
        // Possibly inside its own timeout signal.
        exchange->deadline->deleteLater();
    }
    if (QNetworkReply* running = exchange->reply) {
        running->disconnect(this);
        // Deleting a reply ends its transfer. Never abort() from inside the reply's own
        // signals: the manager is still at work on it there.
        running->deleteLater();
    }
    Completion done = std::move(exchange->done);
    const bool contextGone = exchange->hasContext && !exchange->context;
    delete exchange;
    if (done && !contextGone)
        done(reply);
}
