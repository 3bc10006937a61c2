/*
 * Prepares the environment for a keyring daemon, starts it and waits until its service name
 * appears on the bus. The daemon and secret-tool find the bus through the inherited environment,
 * while the address passed in serves only for probing. So the private bus must be made the session
 * bus, and useRealKeyring() called, before start().
 */
#include "VQTestKeyring.h"

#include "VQPrivateBus.h"
#include "VQTestSupport.h"

#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQSecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QDir>
#include <QFile>

namespace VQTest {

TestKeyring::~TestKeyring()
{
    stop();
}

void TestKeyring::useRealKeyring()
{
    VQSecretStore::setShared(nullptr);
    // The desktop's own wallet is preferred on some desktops; here the Secret Service.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("KDE_FULL_SESSION");
    // With HOME at root/home, this is root/run, beside the home and inside the same temporary
    // tree.
    const QString runtime = QDir::home().filePath(QStringLiteral("../run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The canonical path removes the "..", and is empty for a missing folder, so the folder is
    // made first.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QDir(runtime).canonicalPath()));
}

bool TestKeyring::start(const QString& busAddress)
{
    // Later calls return the first outcome, whatever address they pass.
    if (m_tried)
        return m_up;
    m_tried = true;
    if (busAddress.isEmpty() || !toolAvailable(QStringLiteral("gnome-keyring-daemon")) ||
        !toolAvailable(QStringLiteral("secret-tool")))
        return false;
    endWithParent(m_daemon);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                    QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(10000))
        return false;
    // The login keyring is made and unlocked with the empty password given here.
    m_daemon.write("\n");
    // The daemon reads the password up to the end of its input.
    m_daemon.closeWriteChannel();
    m_up = waitUntil([&] { return serviceRuns(busAddress); }, 15000);
    if (!m_up)
        qWarning() << "the keyring did not start:" << m_daemon.readAll();
    return m_up;
}

void TestKeyring::stop()
{
    stopProcess(m_daemon);
}

bool TestKeyring::serviceRuns(const QString& busAddress)
{
    QDBusConnection bus =
        QDBusConnection::connectToBus(busAddress, QStringLiteral("keyring-probe"));
    // The interface is null without a connection, so the connection is checked first.
    return bus.isConnected() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

std::optional<QString> TestKeyring::defaultPasswordSeenByAnotherClient()
{
    QByteArray output;
    const int code = runTool(QStringLiteral("secret-tool"),
                             {QStringLiteral("lookup"), QStringLiteral("user"),
                              QString::fromLatin1(VQDefaultCompressionPassword::account),
                              QStringLiteral("server"), VQDefaultCompressionPassword::service()},
                             QString(), &output, 20000);
    // secret-tool exits with an error when nothing matches; a timeout or failed start also ends up
    // as absent.
    if (code != 0)
        return std::nullopt;
    // Into a pipe, secret-tool prints the secret without a line break, so nothing is trimmed.
    return QString::fromUtf8(output);
}

} // namespace VQTest
