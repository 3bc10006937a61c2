/*
 * Sets up the pieces the service tests share: a TLS test server with clients for it, a capture of
 * standard output, and a catcher of opened addresses. start() has to succeed before client is
 * used, and each client shares the fixture's one network manager. The capture and the catcher
 * change process-wide state and undo it when destroyed.
 */
#include "ServiceTestSupport.h"

#include <QDesktopServices>
#include <QNetworkProxy>

#include <cstdio>
#include <unistd.h>

namespace VQServiceTest {

bool Fixture::start(QString* error, bool untrusted, int timeoutMs)
{
    // A proxy from the environment must not stand between the client and its server.
    manager.setProxy(QNetworkProxy::NoProxy);
    if (!server.start(error, untrusted))
        return false;
    client = clientFor(server.baseUrl(), timeoutMs);
    return true;
}

std::unique_ptr<VQServiceClient> Fixture::clientFor(const QUrl& baseUrl, int timeoutMs)
{
    VQServiceConfiguration configuration;
    configuration.manager = &manager;
    configuration.baseUrl = baseUrl;
    configuration.tls = VQTestServiceServer::clientTls();
    configuration.timeoutMs = timeoutMs;
    return std::make_unique<VQServiceClient>(configuration);
}

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    if (!m_file.open())
        return;
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    finish();
}

QString StdoutCapture::finish()
{
    if (m_saved < 0)
        return QString();
    // Buffered text has to reach the file while it is still standard output; flushed after the
    // switch, it would land on the real one.
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    // Makes a second finish() return an empty text, so the destructor may call it again.
    m_saved = -1;
    m_file.seek(0);
    return QString::fromUtf8(m_file.readAll());
}

UrlCatcher::UrlCatcher(QStringList schemes)
    : m_schemes(std::move(schemes))
{
    for (const QString& scheme : std::as_const(m_schemes))
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const QString& scheme : std::as_const(m_schemes))
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace VQServiceTest
