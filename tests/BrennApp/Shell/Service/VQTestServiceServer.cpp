/*
 * Serves scripted HTTP replies over TLS on the loopback address. start() takes its certificate
 * from a set made once per process; each connection then goes to serve(), which collects the
 * request head, records its first line and hands the path to answer(). answer() picks the reply
 * for that path, or else the general one, and plays its mode, with head() building the header
 * block. Signals drive the serving, so the server's thread must run its event loop. A reply has to
 * be set before the request head is complete, because it is looked up at that moment.
 */
#include "VQTestServiceServer.h"

#include "support/VQTestSupport.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <sys/socket.h>

namespace {

// Written in pieces, only while the socket's queue is short, so that an endless body
// costs the test as little memory as it should cost the client.
constexpr qint64 kPiece = 64 * 1024;
// Tested before a piece is added, so the queue may pass it by almost one piece: at 255 KiB another
// 64 KiB is still written, which makes 319 KiB.
constexpr qint64 kQueueLimit = 256 * 1024;

// QTemporaryDir deletes its folder when destroyed, so the key files last as long as this object,
// which certificates() keeps until the process exits.
struct Certificates
{
    QTemporaryDir dir;
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;
    QSslCertificate selfSigned;
    QSslKey selfSignedKey;
    QString error;
};

// Runs in folder, so the arguments can use bare file names. error is written only on failure, so
// in a chain joined by && it keeps the message of the step that failed.
bool openssl(const QString& folder, const QStringList& arguments, QString* error)
{
    QByteArray output;
    if (VQTest::runTool(QStringLiteral("openssl"), arguments, folder, &output) == 0)
        return true;
    *error = QStringLiteral("openssl %1 failed: %2")
                 .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(output));
    return false;
}

// Arguments that make `openssl req` create a P-256 key. -nodes leaves the key file unencrypted, so
// QSslKey can load it without a passphrase.
QStringList newKey(const QString& keyFile)
{
    return {QStringLiteral("-newkey"),
            QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),
            QStringLiteral("-keyout"),
            keyFile};
}

// The static is initialised once, on the first call. A failure is kept as well: later calls return
// the same error without running openssl again.
const Certificates& certificates()
{
    static const std::unique_ptr<Certificates> made = [] {
        auto c = std::make_unique<Certificates>();
        const QString d = c->dir.path();
        const QString days = QStringLiteral("2");
        QString& error = c->error;
        // The order matters: the x509 step signs server.csr with ca.crt and ca.key and reads
        // server.ext, all written by the steps before it. subjectAltName carries the address used
        // in baseUrl(), since a TLS client checks the host against the certificate.
        const bool ok =
            openssl(d,
                    QStringList{QStringLiteral("req"), QStringLiteral("-x509")} +
                        newKey(QStringLiteral("ca.key")) +
                        QStringList{QStringLiteral("-out"), QStringLiteral("ca.crt"),
                                    QStringLiteral("-days"), days, QStringLiteral("-subj"),
                                    QStringLiteral("/CN=Service Test Authority"),
                                    QStringLiteral("-addext"),
                                    QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                    QStringLiteral("-addext"),
                                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                    &error) &&
            openssl(d,
                    QStringList{QStringLiteral("req"), QStringLiteral("-new")} +
                        newKey(QStringLiteral("server.key")) +
                        QStringList{QStringLiteral("-out"), QStringLiteral("server.csr"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                    &error) &&
            VQTest::writeFile(d + QStringLiteral("/server.ext"),
                              "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                              "keyUsage=critical,digitalSignature\n"
                              "extendedKeyUsage=serverAuth\n") &&
            openssl(d,
                    {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                     QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-set_serial"), QStringLiteral("2"), QStringLiteral("-days"),
                     days, QStringLiteral("-extfile"), QStringLiteral("server.ext"),
                     QStringLiteral("-out"), QStringLiteral("server.crt")},
                    &error) &&
            openssl(d,
                    QStringList{QStringLiteral("req"), QStringLiteral("-x509")} +
                        newKey(QStringLiteral("self.key")) +
                        QStringList{QStringLiteral("-out"), QStringLiteral("self.crt"),
                                    QStringLiteral("-days"), days, QStringLiteral("-subj"),
                                    QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                    QStringLiteral("subjectAltName=IP:127.0.0.1")},
                    &error);
        if (!ok)
            return c;
        auto pem = [&d](const char* name) {
            return VQTest::readFile(d + QLatin1Char('/') + QLatin1String(name));
        };
        c->authority = QSslCertificate(pem("ca.crt"));
        c->server = QSslCertificate(pem("server.crt"));
        // The algorithm given here must match the key type requested in newKey(), or the key loads
        // as null.
        c->serverKey = QSslKey(pem("server.key"), QSsl::Ec);
        c->selfSigned = QSslCertificate(pem("self.crt"));
        c->selfSignedKey = QSslKey(pem("self.key"), QSsl::Ec);
        // Unreadable PEM data shows only as a null object, so it is caught here instead of
        // surfacing later as a failed handshake.
        if (c->authority.isNull() || c->server.isNull() || c->serverKey.isNull() ||
            c->selfSigned.isNull() || c->selfSignedKey.isNull())
            error = QStringLiteral("the certificates made by openssl do not load");
        return c;
    }();
    return *made;
}

// Without a length there is no Content-Length, and the client can tell the end of the body only by
// the connection closing. Status 404 with no headers and length 2 gives "HTTP/1.1 404 Status",
// Connection, the default Content-Type, "Content-Length: 2" and the empty line that ends the head.
QByteArray head(int status, const QList<QPair<QByteArray, QByteArray>>& headers,
                std::optional<qint64> length)
{
    QByteArray text =
        "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status");
    text += "\r\nConnection: close\r\n";
    bool typed = false;
    for (const auto& [name, value] : headers) {
        text += name + ": " + value + "\r\n";
        // Header names ignore case in HTTP, so a scripted "content-type" also suppresses the
        // default below.
        typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!typed)
        text += "Content-Type: application/json\r\n";
    if (length)
        text += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    return text + "\r\n";
}

} // namespace

VQTestResponse VQTestResponse::json(const QByteArray& body, int status)
{
    VQTestResponse response;
    response.body = body;
    response.status = status;
    return response;
}

VQTestServiceServer::VQTestServiceServer(QObject* parent)
    : QSslServer(parent)
{
    // One signal may stand for several waiting connections, hence the loop. The cast holds because
    // QSslServer queues QSslSocket objects.
    connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (hasPendingConnections())
            serve(static_cast<QSslSocket*>(nextPendingConnection()));
    });
}

VQTestServiceServer::~VQTestServiceServer() = default;

bool VQTestServiceServer::start(QString* error, bool untrusted)
{
    const Certificates& made = certificates();
    if (!made.error.isEmpty()) {
        *error = made.error;
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(untrusted ? made.selfSigned : made.server);
    tls.setPrivateKey(untrusted ? made.selfSignedKey : made.serverKey);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Set before listen(), so that the first connection already finds the certificate and key.
    setSslConfiguration(tls);
    // Port 0 lets the system choose a free port, so servers running side by side do not collide;
    // baseUrl() is useful only after this succeeds.
    if (!listen(QHostAddress::LocalHost, 0)) {
        *error = errorString();
        return false;
    }
    return true;
}

QUrl VQTestServiceServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort()));
}

// Replaces the list of authorities instead of adding to it, so the self-signed certificate of an
// untrusted start fails verification. Makes the certificates itself if no server has started yet.
QSslConfiguration VQTestServiceServer::clientTls()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({certificates().authority});
    return tls;
}

void VQTestServiceServer::incomingConnection(qintptr socket)
{
    ++m_connections;
    // The base class creates the socket and begins the handshake; without this call nothing would
    // be served.
    QSslServer::incomingConnection(socket);
}

void VQTestServiceServer::serve(QSslSocket* socket)
{
    // Shared with the handler below, so the buffer lives as long as the connection between signal
    // and handler.
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, request] {
        if (request->endsWith("\r\n\r\n"))
            return; // answered already; one request per connection
        *request += socket->readAll();
        // A head may arrive in several reads; until the blank line is there, the bytes are kept
        // and the next readyRead continues.
        const qsizetype end = request->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Cutting right after the blank line sets the mark that the check at the top looks for.
        // With "GET /a HTTP/1.1", end is 15 and 19 bytes remain; anything behind them is dropped.
        request->truncate(end + 4);
        const QByteArray line = request->left(request->indexOf("\r\n"));
        m_requestLines.append(line);
        // "GET /a?x=1 HTTP/1.1" yields "/a?x=1". A line without a space yields an empty path
        // instead of an out-of-range access.
        answer(socket, line.split(' ').value(1));
    });
}

void VQTestServiceServer::answer(QSslSocket* socket, const QByteArray& path)
{
    const auto scripted = m_pathResponses.constFind(path);
    // Refers to the server's own members, which a later respond() can overwrite, so the handlers
    // connected below capture copies of the values they need.
    const VQTestResponse& response = scripted != m_pathResponses.cend() ? *scripted : m_response;
    switch (response.mode) {
    case VQTestResponse::Normal:
        socket->write(head(response.status, response.headers, response.body.size()));
        socket->write(response.body);
        m_bodyBytesSent += response.body.size();
        socket->disconnectFromHost(); // after what was written has gone out
        break;
    case VQTestResponse::Silent:
        // Nothing closes the socket here; the connection stays open until the client leaves or the
        // server is destroyed.
        break;
    case VQTestResponse::Endless: {
        std::optional<qint64> length;
        if (response.announceLength)
            length = response.endlessBytes;
        socket->write(head(200, response.headers, length));
        // On the heap because connect() copies feed: the copies and the disconnect handler must
        // all see one count.
        auto sent = std::make_shared<qint64>(0);
        const qint64 total = response.endlessBytes;
        // Tops the queue up and returns; encryptedBytesWritten calls it again once the client has
        // read some. For 100 KiB it writes pieces of 64 and 36 KiB, then closes.
        auto feed = [this, socket, sent, total] {
            while (*sent < total &&
                   socket->bytesToWrite() + socket->encryptedBytesToWrite() < kQueueLimit) {
                const qint64 piece = qMin(kPiece, total - *sent);
                socket->write(QByteArray(piece, ' '));
                *sent += piece;
                m_bodyBytesSent += piece;
            }
            if (*sent >= total)
                socket->disconnectFromHost();
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, feed);
        // sent counts bytes queued, not received, so a client that leaves after the last piece was
        // queued is not recorded as early.
        connect(socket, &QSslSocket::disconnected, this, [this, sent, total] {
            if (*sent < total)
                m_clientLeftEarly = true;
        });
        feed();
        break;
    }
    case VQTestResponse::CutOff: {
        socket->write(head(200, response.headers, response.body.size()));
        // Rounded down: a body of 10 bytes is announced as 10 but sends 2, and one under 4 bytes
        // sends none.
        const QByteArray part = response.body.left(response.body.size() / 4);
        socket->write(part);
        m_bodyBytesSent += part.size();
        // abort() discards whatever is still queued, so it waits until both the plain and the
        // encrypted queue are empty.
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket] {
            if (socket->bytesToWrite() > 0 || socket->encryptedBytesToWrite() > 0)
                return;
            // A reset, not an orderly close: the connection dies mid-body.
            const linger now{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            // Closes the descriptor at once; the linger option has to be set before this, while
            // the descriptor is still valid.
            socket->abort();
        });
        break;
    }
    }
}
