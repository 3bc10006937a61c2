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
#include "support/VQPrivateBus.h"
#include "support/VQTestKeyring.h"
#include "support/VQTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>

using namespace MainPageTest;
using namespace CompressionTest;

// Runs the default compression password through the real keyring calls and checks three views of
// it: the status the calls report, what the sheet shows and puts in the archive, and what a second
// client on the same bus finds. initTestCase makes the private bus the session bus once for the
// whole run. The order of the test slots matters: the first needs a bus without a keyring, the
// later ones start the daemon, and it then stays up until cleanupTestCase. Settings and the window
// are dropped after each test, but keyring items are not, so tests that store one also remove it.
class VQCompressionKeyringTest : public MainPageFixture
{
    Q_OBJECT

private:
    VQTest::PrivateBus m_bus;
    VQTest::TestKeyring m_keyring;
    std::unique_ptr<VQViewController> m_controller;

    VQViewController& controller() { return shownController(m_controller); }

    bool secretsServiceRuns() const { return VQTest::TestKeyring::serviceRuns(m_bus.address()); }
    bool startKeyring() { return m_keyring.start(m_bus.address()); }
    static std::optional<QString> lookUpWithSecretTool()
    {
        return VQTest::TestKeyring::defaultPasswordSeenByAnotherClient();
    }

    // Turns the callback into a plain return value: the lambda fills the locals and waitUntil
    // waits up to 30 seconds for done. A timeout only prints a warning and gives back the
    // default-constructed result, which leaves the verdict to the caller's comparison.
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
        // Starts as a status that no test here expects from a write, so a write that is never
        // answered fails the caller's comparison.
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
        // Without a sheet there is nothing to wait for; the null pointer goes back to the caller,
        // whose QVERIFY reports it.
        if (sheet)
            VQTest::waitUntil([&] { return !sheet->isReadingDefaultPassword(); }, 30000);
        return sheet;
    }

private slots:
    void initTestCase()
    {
        setUpFixture();
        VQTest::TestKeyring::useRealKeyring();
        // A skip inside initTestCase skips every test of the class, so none of them runs against
        // the user's own session bus.
        if (!m_bus.start())
            QSKIP("no dbus-daemon here");
        // Set before anything in this process speaks to the session bus.
        m_bus.makeSessionBus();
    }

    // The window goes first, then the daemon, and the bus that carries their traffic last.
    void cleanupTestCase()
    {
        m_controller.reset();
        m_keyring.stop();
        m_bus.stop();
    }

    // Grants the test folder, so that Compress does not ask for it, and turns on the setting that
    // makes a new sheet read the default password.
    void init()
    {
        resetFixture();
        VQBookMarkCacher::shared().store({QUrl::fromLocalFile(m_dir->path())});
        VQUtil::set(true, QStringLiteral("EnablePassword"));
    }

    void cleanup()
    {
        // Tasks still running belong to the window, so they have to finish before it is destroyed.
        // A test that was skipped early may never have made one.
        if (m_controller)
            waitForTasks(*m_controller);
        m_controller.reset();
        forgetSettings({"EnablePassword", "CompressionPassword"});
    }

    // Runs first, before any keyring is started on the bus.
    void withoutAKeyringTheSheetGoesOnWithoutTheDefault()
    {
        QVERIFY(!secretsServiceRuns());
        // No keyring at all is reported as unavailable, which is kept apart from notFound, the
        // answer of a running keyring that has no such item.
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
        // Passing the test without a password shows that the archive was written unencrypted.
        QCOMPARE(sevenZipTest(path("a.txt.zip"), nullptr), 0);
    }

    void theDefaultPasswordLivesInTheKeyring()
    {
        if (!startKeyring())
            QSKIP("no keyring daemon could be started here");
        // The spaces and the non-ASCII letter must survive the keyring, the sheet and the zip
        // encryption unchanged.
        const QString password = QStringLiteral("kr pass ü");
        QCOMPARE(writeDefault(password), VQSecretStore::Status::found);
        // A missing item turns into an empty string here, so the comparison fails with both values
        // printed.
        QCOMPARE(lookUpWithSecretTool().value_or(QString()), password);

        ConfirmCompressionViewController* sheet = sheetFor(QStringLiteral("b.txt"));
        QVERIFY(sheet);
        QVERIFY(!sheet->defaultPasswordNoteLabel()->isVisibleTo(sheet));
        QCOMPARE(sheet->realPassword(), password);
        // One bullet stands for each character: the nine characters of this password show as nine
        // bullets.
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
        // Removing an item that is already gone counts as success too.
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
        // The key itself has to be gone; an empty value left behind would still be valid.
        QVERIFY(!VQUtil::standardDefaults().storedValue("CompressionPassword").isValid());
        QCOMPARE(lookUpWithSecretTool().value_or(QString()), QStringLiteral("from before"));
        // Reads the raw settings file, which also catches a copy of the password stored under some
        // other key.
        const QString settings = VQTest::readFile(VQUtil::standardDefaults().filePath());
        QVERIFY(!settings.contains(QStringLiteral("from before")));
        sheet->reject();
        // The daemon outlives this test, so the item is removed to leave the keyring empty.
        writeDefault(QString());
    }
};

// Q_OBJECT is used in a .cpp file, so the generated .moc has to be included below for the class's
// meta-object code to be built.
VQ_QTEST_MAIN(VQCompressionKeyringTest)
#include "VQCompressionKeyringTest.moc"
