// The real application started twice, on a private bus and with no bus at all: the second
// launch hands its file to the first and ends, the first takes it, and the first's
// temporary folder is left alone. SIGTERM then ends the first in order: the pending
// file-manager selection is removed and "killHelper" is sent.
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

class Listener : public QObject
{
    Q_OBJECT
public:
    QStringList objects;
public slots:
    // The name and parameter are repeated as text in the SLOT() of the bus connection, so a change
    // here shows up there only at run time.
    void heard(const QString& object) { objects.append(object); }
};

// The generic location has no application name in it, so this test program and the application it
// starts arrive at the same folder.
QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

} // namespace

// Each data row starts the built application as real processes and watches them from outside:
// through the log file, the shared settings, the temporary folder, the exit status and, on the
// bus, a Listener. Both launches get the same environment, since that is how the second finds the
// first. The steps of the test build on each other and cannot be reordered.
class OneInstanceTest : public QObject
{
    Q_OBJECT

private:
    VQTest::PrivateBus m_bus;
    QTemporaryDir m_work;

    QProcessEnvironment environment(bool withBus) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // A runtime folder of the test's own keeps the desktop's bus socket, which usually lies in
        // that folder, out of reach even when the bus variable is removed.
        environment.insert("XDG_RUNTIME_DIR", m_work.filePath("run"));
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        if (withBus)
            environment.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        else
            environment.remove("DBUS_SESSION_BUS_ADDRESS");
        return environment;
    }

    void start(QProcess& process, bool withBus, const QStringList& arguments,
               const QString& workingDirectory = QString())
    {
        process.setProcessEnvironment(environment(withBus));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        VQTest::endWithParent(process);
        process.start(QStringLiteral(BRENNAPP_PROGRAM), arguments);
        QVERIFY(process.waitForStarted(10000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        QVERIFY(QDir().mkpath(m_work.filePath("run")));
        // Qt expects the runtime folder to be accessible to its owner alone.
        QFile::setPermissions(m_work.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aSecondLaunchHandsItsFileOverAndEnds_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("on the session bus") << true;
        QTest::newRow("without a session bus") << false;
    }

    void aSecondLaunchHandsItsFileOverAndEnds()
    {
        QFETCH(bool, withBus);
        const QString log = cacheFolder() + "/brenn.log";
        // An old log, such as that of the row before, would already contain the awaited line and
        // end the wait below too early.
        QFile::remove(log);
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), "listener");
        Listener listener;
        // Connected before the application starts, so that the signal sent at its end cannot be
        // missed.
        QVERIFY(bus.connect(QString(), QLatin1String(VQShared::kDistributedNotificationPath),
                            QLatin1String(VQShared::kDistributedNotificationInterface),
                            QLatin1String(VQShared::kKillHelperNotification), &listener,
                            SLOT(heard(QString))));

        QProcess first;
        start(first, withBus, {});
        // Once the first has emptied its temporary folder, a file put there must stay.
        QVERIFY(VQTest::waitUntil(
            [&] { return VQTest::readFile(log).contains("Emptied the temporary folder"); }, 30000));
        // A second launch that emptied the temporary folder as the first did would delete this
        // file.
        const QString sentinel = cacheFolder() + "/BrennApp/tmp/sentinel";
        QVERIFY(VQTest::writeFile(sentinel, "kept"));

        // A different folder for each row gives a different link, so a list stored by one row
        // cannot satisfy the other.
        const QString folder = m_work.filePath(withBus ? "bus files" : "local files");
        QVERIFY(VQTest::writeFile(folder + "/notes 1.txt", "n"));
        QProcess second;
        // Both names are relative to a working directory the first process does not share, so they
        // have to be resolved on the second's side. The missing archive must not appear in the
        // stored list.
        start(second, withBus, {"notes 1.txt", "missing.zip"}, folder);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The first took the file (a plain file stays listed, so its list stays stored).
        VQUserDefaults* suite = VQUserDefaults::sharedSuite();
        QVERIFY(suite);
        const QString opened = QStringLiteral("applicationOpenFromFileUrls");
        QVERIFY(VQTest::waitUntil(
            [&] {
                // The list is written by another process, hence the polling; the space in the name
                // is stored as %20.
                return suite->value(opened).toStringList() ==
                    QStringList{
                        QUrl::fromLocalFile(folder + "/notes 1.txt").toString(QUrl::FullyEncoded)};
            },
            30000));
        QVERIFY(QFileInfo::exists(sentinel));
        QCOMPARE(first.state(), QProcess::Running);

        const QString selection = QString::fromLatin1(VQShared::kRightMouseSelectedUrlsKey);
        // Planted while the first is running, so its absence afterwards is the work of the
        // shutdown and not of the start.
        QVERIFY(suite->setValue(selection, QStringList{"file:///tmp/picked.zip"}));
        // Sends SIGTERM on Unix. A process that did not handle it would be reported as crashed, so
        // the normal exit below shows an orderly end.
        first.terminate();
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!suite->value(selection).isValid());
        if (withBus) {
            QVERIFY(VQTest::waitUntil([&] { return !listener.objects.isEmpty(); }, 10000));
            QCOMPARE(listener.objects,
                     QStringList{QString::fromLatin1(VQShared::kMainAppIdentifier)});
        }
        // These settings outlast the processes, so the row cleans up for the next one.
        suite->remove(opened);
        QFile::remove(sentinel);
    }
};

VQ_QTEST_MAIN(OneInstanceTest)
#include "OneInstanceTest.moc"
