// The default compression password in a real keyring: a private session bus of this test
// alone (no service can be started on it by activation), first without any keyring, then
// with a keyring daemon unlocked with an empty password in the test's private home. The
// keyring cases are skipped when the daemon cannot start here.
#include "CompressionTestSupport.h"
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQRoundTexuredButton.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"

#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLabel>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

using namespace MainPageTest;
using namespace CompressionTest;

namespace {

constexpr char kSecretsService[] = "org.freedesktop.secrets";

// A bus that only this test uses, with no service folders: nothing starts by itself.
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

// The helpers end with the test, even when it does not end well.
void endWithParent(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

class VQCompressionKeyringTest : public MainPageFixture
{
    Q_OBJECT

private:
    QTemporaryDir m_busDir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_busAddress;
    bool m_keyringTried = false;
    bool m_keyringUp = false;
    std::unique_ptr<VQViewController> m_controller;

    VQViewController& controller() { return shownController(m_controller); }

    bool secretsServiceRuns() const
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(m_busAddress, QStringLiteral("keyring-probe"));
        return bus.isConnected() &&
            bus.interface()->isServiceRegistered(QString::fromLatin1(kSecretsService));
    }

    bool startKeyring()
    {
        if (m_keyringTried)
            return m_keyringUp;
        m_keyringTried = true;
        if (m_busAddress.isEmpty() || !VQTest::toolAvailable("gnome-keyring-daemon"))
            return false;
        endWithParent(m_keyring);
        m_keyring.setProcessChannelMode(QProcess::MergedChannels);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {"--foreground", "--unlock", "--components=secrets"});
        if (!m_keyring.waitForStarted(10000))
            return false;
        // The login keyring is made and unlocked with the empty password given here.
        m_keyring.write("\n");
        m_keyring.closeWriteChannel();
        m_keyringUp = VQTest::waitUntil([&] { return secretsServiceRuns(); }, 15000);
        if (!m_keyringUp)
            qWarning() << "the keyring did not start:" << m_keyring.readAll();
        return m_keyringUp;
    }

    /// The item as another client of the keyring sees it; absent when there is none.
    std::optional<QString> lookUpWithSecretTool()
    {
        QByteArray output;
        const int code = VQTest::runTool(
            QStringLiteral("secret-tool"),
            {"lookup", "user", QString::fromLatin1(VQDefaultCompressionPassword::account), "server",
             VQDefaultCompressionPassword::service()},
            QString(), &output, 20000);
        if (code != 0)
            return std::nullopt;
        return QString::fromUtf8(output);
    }

    VQSecretStore::Result readDefault()
    {
        VQSecretStore::Result result;
        bool done = false;
        VQDefaultCompressionPassword::read([&](const VQSecretStore::Result& r) {
            result = r;
            done = true;
        });
        if (!VQTest::waitUntil([&] { return done; }, 30000))
            qWarning("the keyring never answered");
        return result;
    }

    VQSecretStore::Status writeDefault(const QString& password)
    {
        VQSecretStore::Status status = VQSecretStore::Status::notFound;
        bool done = false;
        VQDefaultCompressionPassword::write(password, [&](const VQSecretStore::Result& r) {
            status = r.status;
            done = true;
        });
        if (!VQTest::waitUntil([&] { return done; }, 30000))
            qWarning("the keyring never answered");
        return status;
    }

    /// Opens the sheet for one new file and waits for the keyring's answer.
    ConfirmCompressionViewController* sheetFor(const QString& name)
    {
        writeTree(m_dir->path(), {{name, "content"}});
        controller().fileListViewController()->addFiles({QUrl::fromLocalFile(path(name))});
        controller().compressFiles({controller().files().at(rowOf(controller(), path(name)))});
        ConfirmCompressionViewController* sheet = openSheet(controller());
        if (sheet)
            VQTest::waitUntil([&] { return !sheet->isReadingDefaultPassword(); }, 30000);
        return sheet;
    }

private slots:
    void initTestCase()
    {
        setUpFixture();
        VQSecretStore::setShared(nullptr); // the real keyring store
        // The desktop's own wallet is preferred on some desktops; here the Secret Service.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("KDE_FULL_SESSION");

        const QString runtime = QDir::home().filePath(QStringLiteral("../run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QDir(runtime).canonicalPath()));

        if (!VQTest::toolAvailable("dbus-daemon"))
            QSKIP("no dbus-daemon here");
        const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
        QVERIFY(VQTest::writeFile(config,
                                  QString::fromLatin1(kBusConfig).arg(m_busDir.path()).toUtf8()));
        endWithParent(m_bus);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {"--config-file=" + config, "--nofork", "--print-address=1"});
        QVERIFY(m_bus.waitForStarted(10000));
        QVERIFY(VQTest::waitUntil([&] { return m_bus.canReadLine(); }, 10000));
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_busAddress.isEmpty());
        // Set before anything in this process speaks to the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    }

    void cleanupTestCase()
    {
        m_controller.reset();
        stop(m_keyring);
        stop(m_bus);
    }

    void init()
    {
        resetFixture();
        VQBookMarkCacher::shared().store({QUrl::fromLocalFile(m_dir->path())});
        VQUtil::set(true, QStringLiteral("EnablePassword"));
    }

    void cleanup()
    {
        if (m_controller)
            waitForTasks(*m_controller);
        m_controller.reset();
        forgetSettings({"EnablePassword", "CompressionPassword"});
    }

    // Runs first, before any keyring is started on the bus.
    void withoutAKeyringTheSheetGoesOnWithoutTheDefault()
    {
        QVERIFY(!secretsServiceRuns());
        QCOMPARE(readDefault().status, VQSecretStore::Status::unavailable);
        QCOMPARE(writeDefault(QStringLiteral("nowhere")), VQSecretStore::Status::unavailable);

        // A password left in the plain settings stays there, and is not used from there.
        VQUtil::set(QStringLiteral("old plain"), QStringLiteral("CompressionPassword"));
        ConfirmCompressionViewController* sheet = sheetFor(QStringLiteral("a.txt"));
        QVERIFY(sheet);
        QVERIFY(sheet->defaultPasswordNoteLabel()->isVisibleTo(sheet));
        QCOMPARE(sheet->defaultPasswordNoteLabel()->text(),
                 localized("ConfirmCompressionViewController.Misc.DefaultPasswordUnavailable"));
        QCOMPARE(sheet->realPassword(), QString());
        QCOMPARE(VQUtil::standardDefaults().storedValue("CompressionPassword").toString(),
                 QStringLiteral("old plain"));

        sheet->compressBtn()->click();
        QVERIFY(waitForArchiveRow(controller(), path("a.txt.zip")));
        QCOMPARE(sevenZipTest(path("a.txt.zip"), nullptr), 0);
    }

    void theDefaultPasswordLivesInTheKeyring()
    {
        if (!startKeyring())
            QSKIP("no keyring daemon could be started here");
        const QString password = QStringLiteral("kr pass ü");
        QCOMPARE(writeDefault(password), VQSecretStore::Status::found);
        QCOMPARE(lookUpWithSecretTool().value_or(QString()), password);

        ConfirmCompressionViewController* sheet = sheetFor(QStringLiteral("b.txt"));
        QVERIFY(sheet);
        QVERIFY(!sheet->defaultPasswordNoteLabel()->isVisibleTo(sheet));
        QCOMPARE(sheet->realPassword(), password);
        QCOMPARE(sheet->passwordComboBox()->currentText(), QString(password.size(), QChar(0x25CF)));
        sheet->compressBtn()->click();
        QVERIFY(waitForArchiveRow(controller(), path("b.txt.zip")));
        QVERIFY(engineExtracts(path("b.txt.zip"), password, path("out")));
        QCOMPARE(VQTest::readFile(path("out/b.txt")), QByteArray("content"));
        QVERIFY(!engineExtracts(path("b.txt.zip"), QString(), path("refused")));

        // An empty password removes the item.
        QCOMPARE(writeDefault(QString()), VQSecretStore::Status::found);
        QCOMPARE(lookUpWithSecretTool(), std::nullopt);
        QCOMPARE(readDefault().status, VQSecretStore::Status::notFound);
        QCOMPARE(writeDefault(QString()), VQSecretStore::Status::found);
    }

    void aPlainPasswordOfEarlierVersionsMovesIntoTheKeyring()
    {
        if (!startKeyring())
            QSKIP("no keyring daemon could be started here");
        VQUtil::set(QStringLiteral("from before"), QStringLiteral("CompressionPassword"));
        ConfirmCompressionViewController* sheet = sheetFor(QStringLiteral("c.txt"));
        QVERIFY(sheet);
        QCOMPARE(sheet->realPassword(), QStringLiteral("from before"));
        QVERIFY(!VQUtil::standardDefaults().storedValue("CompressionPassword").isValid());
        QCOMPARE(lookUpWithSecretTool().value_or(QString()), QStringLiteral("from before"));
        const QString settings = VQTest::readFile(VQUtil::standardDefaults().filePath());
        QVERIFY(!settings.contains(QStringLiteral("from before")));
        sheet->reject();
        writeDefault(QString());
    }
};

VQ_QTEST_MAIN(VQCompressionKeyringTest)
#include "VQCompressionKeyringTest.moc"
