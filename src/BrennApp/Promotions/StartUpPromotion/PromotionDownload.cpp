/*
 * Each download is a heap object that owns itself: start() creates it, begin() sends the request,
 * and all the ways out meet in end(), which drops the reply, schedules the deletion and runs the
 * completion. The reply's signals gather the body in m_body and can end the transfer early on a
 * bad status or too much data. The deadline timer and the death of the context are the two endings
 * that do not depend on the reply.
 */
#include "PromotionDownload.h"

#include "BrennApp/Promotions/VQPromotionLinks.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace StartUpPromotion {

namespace {
// Qt's own buffer in front of the body stays this small, so the cap is seen early.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// A longer chain of redirects fails the transfer, which transferEnded() then reports as an error.
constexpr int kMaximumRedirects = 5;
} // namespace

void PromotionDownload::start(QNetworkAccessManager& manager, const QUrl& url,
                              const QSslConfiguration& tls, Limits limits, QObject* context,
                              Completion done)
{
    auto* download = new PromotionDownload(context, limits, std::move(done));
    download->begin(manager, url, tls);
}

// m_context turns null by itself when the context dies, so m_hasContext remembers whether there
// ever was one. Without it end() could not tell "no context given", where the completion still
// runs, from "context gone", where it must not.
PromotionDownload::PromotionDownload(QObject* context, Limits limits, Completion done)
    : m_context(context)
    , m_hasContext(context != nullptr)
    , m_limits(limits)
    , m_done(std::move(done))
    , m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        end({false, {}, QStringLiteral("the server did not answer in time")});
    });
    if (context) {
        connect(context, &QObject::destroyed, this, [this] {
            // The completion may use the dying context, so it is dropped first; end() then only
            // stops the transfer and frees this object.
            m_done = nullptr;
            end({});
        });
    }
}

void PromotionDownload::begin(QNetworkAccessManager& manager, const QUrl& url,
                              const QSslConfiguration& tls)
{
    if (!VQPromotionLinks::isWebURL(url)) {
        // Answered later all the same, so callers have one road.
        QMetaObject::invokeMethod(
            this,
            [this] {
                end({false, {}, QStringLiteral("not a web address")});
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration checked = tls;
        // Verification is forced on here, whatever mode the caller's configuration carries.
        checked.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(checked);
    }
    request.setTransferTimeout(m_limits.timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    m_reply = manager.get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PromotionDownload::checkHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &PromotionDownload::takeArrived);
    connect(m_reply, &QNetworkReply::finished, this, &PromotionDownload::transferEnded);
    // The transfer timeout catches a server that falls silent; this one also one that
    // sends a byte now and then for ever.
    m_deadline->start(m_limits.timeoutMs);
}

void PromotionDownload::checkHeaders()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    // Redirect statuses pass, because Qt may still be following them: a 302 goes on, a 404 or a
    // 204 ends at once. A 3xx that turns out to be the final answer is refused in transferEnded().
    if (status.isValid() && code != 200 && (code < 300 || code >= 400)) {
        end({false, {}, QStringLiteral("the server answered with status %1").arg(code)});
        return;
    }
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // Only a shortcut: an answer that states no length, or too small a one, is still caught by the
    // count in takeArrived().
    if (known && length > m_limits.maxBytes)
        end({false,
             {},
             QStringLiteral("the answer is larger than %1 bytes").arg(m_limits.maxBytes)});
}

void PromotionDownload::takeArrived()
{
    while (m_reply && m_reply->bytesAvailable() > 0) {
        // One byte beyond the cap is enough to know the answer is too large.
        const qint64 room = m_limits.maxBytes - m_body.size() + 1;
        // With a cap of 100 and 90 bytes held, room is 11: reading all 11 gives 101 and fails,
        // while a body of exactly 100 passes. The body never exceeds the cap at this point, so
        // room is at least 1.
        const QByteArray chunk = m_reply->read(qMin(m_reply->bytesAvailable(), room));
        if (chunk.isEmpty())
            break;
        m_body += chunk;
        if (m_body.size() > m_limits.maxBytes) {
            end({false,
                 {},
                 QStringLiteral("the answer is larger than %1 bytes").arg(m_limits.maxBytes)});
            return;
        }
    }
}

void PromotionDownload::transferEnded()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        end({false, {}, m_reply->errorString()});
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        end({false, {}, QStringLiteral("the server answered with status %1").arg(status)});
        return;
    }
    // Bytes may still wait in the reply's buffer. Draining them can itself end the download as too
    // large, which clears m_reply, so success is reported only if m_reply is still set.
    takeArrived();
    if (m_reply)
        end({true, std::move(m_body), QString()});
}

void PromotionDownload::end(PromotionDownloadResult result)
{
    // The first ending wins; a later one, such as the deadline after a failure, changes nothing.
    if (m_ended)
        return;
    m_ended = true;
    if (m_reply) {
        // Disconnected before it is dropped, so that no late signal reaches the handlers, some of
        // which use m_reply without a test.
        m_reply->disconnect(this);
        // Deleting a reply ends its transfer; never abort() inside its own signals.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_deadline->stop();
    const Completion done = std::exchange(m_done, nullptr);
    const bool contextGone = m_hasContext && !m_context;
    deleteLater();
    if (done && !contextGone)
        done(result);
}

} // namespace StartUpPromotion
