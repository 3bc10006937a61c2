// One GET of a small file for the start-up promotion (the document, then its icon): web
// addresses only, no caches, no redirect to a less safe place, status 200 only, a size
// cap and a time limit on the whole exchange. It never blocks the GUI thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace StartUpPromotion {

struct PromotionDownloadResult
{
    bool ok = false;
    QByteArray body;
    QString error;
};

class PromotionDownload : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const PromotionDownloadResult& result)>;

    struct Limits
    {
        qint64 maxBytes = 0;
        int timeoutMs = 15000;
    };

    /// Starts fetching url (GUI thread); done runs once, later, on the GUI thread, unless
    /// context goes first. The download deletes itself when it ends.
    static void start(QNetworkAccessManager& manager, const QUrl& url, const QSslConfiguration& tls,
                      Limits limits, QObject* context, Completion done);

private:
    PromotionDownload(QObject* context, Limits limits, Completion done);
    void begin(QNetworkAccessManager& manager, const QUrl& url, const QSslConfiguration& tls);
    void takeArrived();
    void checkHeaders();
    void transferEnded();
    void end(PromotionDownloadResult result);

    QPointer<QObject> m_context;
    bool m_hasContext;
    Limits m_limits;
    Completion m_done;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_deadline;
    QByteArray m_body;
    bool m_ended = false;
};

} // namespace StartUpPromotion
