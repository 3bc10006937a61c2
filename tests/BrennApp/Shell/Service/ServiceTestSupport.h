// What the service tests share: a server with its client, the debug lines a check prints,
// the analytics events and the addresses the desktop was asked to open.
#pragma once

#include "VQTestServiceServer.h"

#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Shell/Service/VQServiceClient.h"

#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

namespace VQServiceTest {

/// The client's time limit in tests that wait for a silent server; the others never wait.
inline constexpr int kShortTimeoutMs = 400;
inline constexpr int kLongTimeoutMs = 60000;

/// A started server and a client that trusts it (and only its authority).
struct Fixture
{
    VQTestServiceServer server;
    QNetworkAccessManager manager;
    std::unique_ptr<VQServiceClient> client;

    /// False (with the reason) when the server cannot start.
    bool start(QString* error, bool untrusted = false, int timeoutMs = kLongTimeoutMs);
    /// A client of the same server with another base address (empty: no service).
    std::unique_ptr<VQServiceClient> clientFor(const QUrl& baseUrl, int timeoutMs = kLongTimeoutMs);
};

/// Takes over standard output until finish(), which returns what was written.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    QString finish();

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

class RecordingAnalytics : public VQAnalyticsClient
{
public:
    RecordingAnalytics() { VQAnalytics::setClient(this); }
    ~RecordingAnalytics() override { VQAnalytics::setClient(nullptr); }
    void trackEvent(const QString& name, const QMap<QString, QString>& properties) override
    {
        events.append({name, properties});
    }
    QList<QPair<QString, QMap<QString, QString>>> events;
};

/// Receives every address of the given schemes handed to the desktop while it lives.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    explicit UrlCatcher(QStringList schemes = {QStringLiteral("https")});
    ~UrlCatcher() override;
    QList<QUrl> opened;

private:
    QStringList m_schemes;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace VQServiceTest
