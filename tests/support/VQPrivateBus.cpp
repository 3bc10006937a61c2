/*
 * Runs a dbus-daemon as a direct child, configured from a file in the object's temporary folder,
 * and learns its address from the first line it prints. start() has to succeed before
 * makeSessionBus() has an address to export. The two process helpers also serve other daemons that
 * tests start.
 */
#include "VQPrivateBus.h"

#include "VQTestSupport.h"

#include <csignal>
#include <sys/prctl.h>

namespace {
// (Plain literals: the meta-object compiler does not read raw strings.)
constexpr char kBusConfig[] = "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=%1</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n";
} // namespace

namespace VQTest {

void endWithParent(QProcess& process)
{
    // Runs in the child before the program is loaded, so it must be set before start(). Linux
    // sends the signal when the thread that started the child ends.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

PrivateBus::~PrivateBus()
{
    stop();
}

bool PrivateBus::start()
{
    if (!toolAvailable(QStringLiteral("dbus-daemon")) || !m_folder.isValid())
        return false;
    const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
    if (!writeFile(config, QString::fromLatin1(kBusConfig).arg(m_folder.path()).toUtf8()))
        return false;
    endWithParent(m_daemon);
    // Without forking, the daemon stays the process that m_daemon can stop. The socket gets a
    // generated name in the folder, so the printed address is the only way to know it.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return false;
    if (!waitUntil([&] { return m_daemon.canReadLine(); }, 10000))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

void PrivateBus::makeSessionBus() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

void PrivateBus::stop()
{
    stopProcess(m_daemon);
}

} // namespace VQTest
