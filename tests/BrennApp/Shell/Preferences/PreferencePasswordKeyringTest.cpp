// The Password tab against a real keyring: a session bus of this test alone (nothing
// starts on it by itself), first with no keyring on it, then with a keyring daemon
// unlocked with an empty password in the test's private home. Another client of the
// keyring (secret-tool) checks what the pane stored. The keyring cases are skipped when
// the daemon cannot start here.
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Preferences/PreferencePasswordVC.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"

#include "Shared/VQUserDefaults.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestKeyring.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

using namespace PreferencesTest;
using Tabs = PreferenceTabViewController;
using KeyringState = PreferencePasswordVC::KeyringState;

class PreferencePasswordKeyringTest : public QObject
{
    Q_OBJECT

private:
    VQTest::PrivateBus m_bus;
    VQTest::TestKeyring m_keyring;
    bool m_busUp = false;
    std::unique_ptr<PreferenceWindowController> m_window;

    PreferenceWindowController& window() { return windowIn(m_window); }
    PreferencePasswordVC& pane() { return *window().tabViewController()->passwordItem(); }

    bool openPane()
    {
        window().showWindow(Tabs::passwordTab);
        return QTest::qWaitForWindowExposed(&window()) &&
            VQTest::waitUntil([this] { return pane().keyringState() != KeyringState::reading; });
    }

    bool secretsServiceRuns() const { return VQTest::TestKeyring::serviceRuns(m_bus.address()); }
    bool startKeyring() { return m_keyring.start(m_bus.address()); }
    static std::optional<QString> lookUpWithSecretTool()
    {
        return VQTest::TestKeyring::defaultPasswordSeenByAnotherClient();
    }

private slots:
    void initTestCase()
    {
        installLocalizer();
        VQTest::TestKeyring::useRealKeyring();
        if (!m_bus.start())
            QSKIP("no dbus-daemon here");
        // Set before anything in this process speaks to the session bus.
        m_bus.makeSessionBus();
        m_busUp = true;
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_keyring.stop();
        m_bus.stop();
        clearSettings();
    }

    // Runs first, before any keyring is started on the bus.
    void withoutAKeyringTheFieldsSayWhyAndNothingIsLost()
    {
        QVERIFY(!secretsServiceRuns());
        VQUtil::set(QStringLiteral("old plain"), QStringLiteral("CompressionPassword"));
        QVERIFY(openPane());
        QCOMPARE(pane().keyringState(), KeyringState::unavailable);
        QVERIFY(!pane().passwordSecureTextField()->isEnabled());
        QCOMPARE(pane().keyringStatusLabel()->text(),
                 localized("PreferencePasswordVC.keyring.unavailable"));
        window().tabViewController()->selectTab(Tabs::generalTab);
        window().close();
        // The password of earlier versions stays where it was until a keyring holds it.
        QCOMPARE(VQUtil::standardDefaults().storedValue("CompressionPassword").toString(),
                 QStringLiteral("old plain"));
    }

    void thePaneKeepsThePasswordInTheKeyring()
    {
        if (!startKeyring())
            QSKIP("no keyring daemon could be started here");
        // Shown again, the tab reads again: now the plain password moves into the keyring.
        QVERIFY(openPane());
        QCOMPARE(pane().keyringState(), KeyringState::ready);
        QCOMPARE(pane().passwordSecureTextField()->text(), QStringLiteral("old plain"));
        QCOMPARE(lookUpWithSecretTool(), QStringLiteral("old plain"));
        QVERIFY(!VQUtil::standardDefaults().storedValue("CompressionPassword").isValid());
        QVERIFY(!VQTest::readFile(VQUtil::standardDefaults().filePath()).contains("old plain"));

        // Typed, then the tab left: the keyring holds the new text.
        QLineEdit* secure = pane().passwordSecureTextField();
        secure->setFocus();
        secure->selectAll();
        QTest::keyClicks(secure, QStringLiteral("new pass "));
        secure->insert(QStringLiteral("ü")); // typed through an input method
        window().tabViewController()->selectTab(Tabs::generalTab);
        QVERIFY(VQTest::waitUntil([this] { return !pane().isSavingPassword(); }));
        QCOMPARE(lookUpWithSecretTool(), QStringLiteral("new pass ü"));

        // Cleared, then the window closed: the item is gone.
        window().showWindow(Tabs::passwordTab);
        secure->setFocus();
        secure->selectAll();
        QTest::keyClick(secure, Qt::Key_Delete);
        window().close();
        QVERIFY(VQTest::waitUntil([this] { return !pane().isSavingPassword(); }));
        QCOMPARE(lookUpWithSecretTool(), std::nullopt);
    }
};

VQ_QTEST_MAIN(PreferencePasswordKeyringTest)
#include "PreferencePasswordKeyringTest.moc"
