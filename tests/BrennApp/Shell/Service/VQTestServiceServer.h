// An HTTPS server on 127.0.0.1 for the service tests: certificates made by openssl when
// the first server starts, a scripted answer per request (normal, silent, endless or cut
// off), and a record of what the client did.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QUrl>

#include <QMetaType>

class QSslSocket;

struct VQTestResponse
{
    enum Mode {
        Normal, // status, headers and body, then the connection closes
        Silent, // reads the request and never answers
        Endless, // status 200 and endlessBytes of body, written as the client reads
        CutOff, // announces the body, sends part of it and resets the connection
    };
    Mode mode = Normal;
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 endlessBytes = 0;
    bool announceLength = true;

    static VQTestResponse json(const QByteArray& body, int status = 200);
};

Q_DECLARE_METATYPE(VQTestResponse)

class VQTestServiceServer : public QSslServer
{
    Q_OBJECT
public:
    explicit VQTestServiceServer(QObject* parent = nullptr);
    ~VQTestServiceServer() override;

    /// Listens on 127.0.0.1 with a certificate of the test authority (or, untrusted, a
    /// certificate that signs itself). False with the reason in error.
    bool start(QString* error, bool untrusted = false);
    QUrl baseUrl() const;
    /// The client's TLS settings: the test authority as its only trusted one.
    static QSslConfiguration clientTls();

    void respond(VQTestResponse response) { m_response = std::move(response); }
    /// The answer for one path (as requested, query included); other paths get respond()'s.
    void respondTo(const QByteArray& path, VQTestResponse response)
    {
        m_pathResponses.insert(path, std::move(response));
    }

    /// TCP connections accepted, before any TLS.
    int connections() const { return m_connections; }
    /// The first line of each request, as sent ("GET /path?query HTTP/1.1").
    const QList<QByteArray>& requestLines() const { return m_requestLines; }
    /// Body bytes handed to the sockets.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    /// Whether a client hung up while the server was still sending an endless body.
    bool clientLeftEarly() const { return m_clientLeftEarly; }

protected:
    void incomingConnection(qintptr socket) override;

private:
    void serve(QSslSocket* socket);
    void answer(QSslSocket* socket, const QByteArray& path);

    VQTestResponse m_response;
    QMap<QByteArray, VQTestResponse> m_pathResponses;
    int m_connections = 0;
    QList<QByteArray> m_requestLines;
    qint64 m_bodyBytesSent = 0;
    bool m_clientLeftEarly = false;
};
