// The login helper as a real program on a private bus, next to a stand-in application
// that only notes each start: it ends at once when the application runs; otherwise it
// starts the application once and waits, deaf to every message but "KillLaucher" naming
// the application and sent by the owner of the application's bus name.
#include "Shared/VQSharedIdentifiers.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>

namespace {

const QString kApp = QString::fromLatin1(VQShared::kMainAppIdentifier);

int linesIn(const QString& path)
{
    return int(VQTest::readFile(path).count('\n'));
}

} // namespace

class QuillboxHelperTest : public QObject
{
    Q_OBJECT

private:
    VQTest::PrivateBus m_bus;
    QTemporaryDir m_bin;
    QDBusConnection m_app{QString()};
    QDBusConnection m_other{QString()};

    QString helper() const { return m_bin.filePath("quillboxhelper"); }
    QString startLog() const { return m_bin.filePath("started.log"); }

    void startHelper(QProcess& process)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        environment.insert("STUB_LOG", startLog());
        process.setProcessEnvironment(environment);
        VQTest::endWithParent(process);
        process.start(helper(), {});
        QVERIFY(process.waitForStarted(10000));
    }

    void post(QDBusConnection& bus, const char* name, const QString& object)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QLatin1String(VQShared::kDistributedNotificationPath),
            QLatin1String(VQShared::kDistributedNotificationInterface), QLatin1String(name));
        signal << object;
        QVERIFY(bus.send(signal));
        bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId"));
    }

    bool helperWaits() const
    {
        return m_app.interface()->isServiceRegistered(
            QString::fromLatin1(VQShared::kHelperIdentifier));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        // The helper starts the program beside it: a stand-in that notes each start.
        QVERIFY(QFile::copy(QStringLiteral(QUILLBOX_HELPER), helper()));
        QFile::setPermissions(helper(), QFile::ReadOwner | QFile::ExeOwner);
        const QString stub = m_bin.filePath(QLatin1String(VQShared::kMainAppProgramName));
        QVERIFY(VQTest::writeFile(stub, "#!/bin/sh\necho started >> \"$STUB_LOG\"\n"));
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::ExeOwner);
        m_app = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("app"));
        m_other = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("other"));
        QVERIFY(m_app.isConnected() && m_other.isConnected());
    }

    void cleanupTestCase() { m_bus.stop(); }

    void whenTheApplicationRunsItEndsAndStartsNothing()
    {
        QVERIFY(m_app.registerService(kApp));
        QProcess process;
        startHelper(process);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(startLog()));
        QVERIFY(m_app.unregisterService(kApp));
    }

    void otherwiseItStartsTheApplicationOnceAndWaitsForItsWord()
    {
        QProcess process;
        startHelper(process);
        QVERIFY(
            VQTest::waitUntil([&] { return linesIn(startLog()) == 1 && helperWaits(); }, 10000));

        // Nobody owns the application's name yet: a KillLaucher from anyone is not its word.
        post(m_other, VQShared::kKillLaucherNotification, kApp);
        QVERIFY(m_app.registerService(kApp));
        // The owner, naming another program, or sending the other notification.
        post(m_app, VQShared::kKillLaucherNotification, QStringLiteral("org.example.Other"));
        post(m_app, VQShared::kKillHelperNotification, kApp);
        // Someone else naming the application.
        post(m_other, VQShared::kKillLaucherNotification, kApp);
        QVERIFY(!process.waitForFinished(1000));
        QVERIFY(helperWaits());
        QCOMPARE(linesIn(startLog()), 1);

        post(m_app, VQShared::kKillLaucherNotification, kApp);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(linesIn(startLog()), 1);
        QVERIFY(m_app.unregisterService(kApp));
    }
};

int main(int argc, char** argv)
{
    VQTest::prepareEnvironment();
    QCoreApplication app(argc, argv);
    QuillboxHelperTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QuillboxHelperTest.moc"
