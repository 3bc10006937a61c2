// The phone referral: the drawn QR code decodes back to the address, the footer's button
// opens one kept popup under it, ticking the box hides the button for good (setting,
// one notification, one event, popup closed), unticking does nothing, and without an
// address the button is hidden.
#include "PromotionsTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFooterViewController.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Promotions/ReferIOSViewController.h"
#include "BrennApp/Promotions/VQPromotionHooks.h"
#include "BrennApp/Promotions/VQQRCode.h"
#include "Shared/VQUserDefaults.h"

#include "../Shell/Service/ServiceTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace VQPromotionsTest;

namespace {
const QString kInstalled = QString::fromLatin1(VQSettingsKeys::alreadyInstalliPhone.key);

// Keeps the order and the repeats, so comparing the list also checks how often each event was
// sent.
QStringList eventNames(const VQServiceTest::RecordingAnalytics& analytics)
{
    QStringList names;
    for (const auto& event : analytics.events)
        names.append(event.first);
    return names;
}
} // namespace

// Tests that need the main window call openWindow themselves, after arranging links and settings;
// the QR code tests do without one.
class ReferIOSTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowController> m_window;
    VQPromotionHooks* m_hooks = nullptr;

    // Needs an open window: m_window is null until openWindow has run.
    QPushButton* referButton() const
    {
        return m_window->vqViewController()->footerViewController()->referIOSButton();
    }

    // Also serves as a restart: a second call builds a new window, drops the old one and takes new
    // hooks. Pointers to the old window's button or popup must not be used afterwards.
    void openWindow()
    {
        m_window = std::make_unique<MainWindowController>();
        m_hooks = VQPromotionHooks::installInMainWindow(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private slots:
    // Two tests take the phone address away and one stores the "installed" setting, so both are
    // put back before each test.
    void init()
    {
        VQPromotionLinks::setCurrent(links());
        VQUtil::set(QVariant(), kInstalled);
    }

    // Runs after a failed test as well, so no window is left over for the next one.
    void cleanup() { m_window.reset(); }

    void codeDecodesBackToTheAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("address") << links().phoneApp;
        QTest::newRow("short") << QStringLiteral("https://a.example/");
        // The 300 letters force a much denser code than the other rows, and the capitals in
        // "Case=Kept" show that letter case survives.
        QTest::newRow("long with a query")
            << QStringLiteral("https://phone.example/download/brennapp?campaign=%1&Case=Kept")
                   .arg(QString(300, QLatin1Char('x')));
    }

    void codeDecodesBackToTheAddress()
    {
        QFETCH(QString, text);
        // The decoder is an outside program, which makes it an independent judge of the drawn
        // code; without it there is nothing to compare with.
        if (!VQTest::toolAvailable(QStringLiteral("zbarimg")))
            QSKIP("zbarimg (zbar-tools) is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("code.png"));
        // Saving a null image fails, so this line also proves that a code was drawn.
        QVERIFY(VQQRCode::image(text, 4).save(file));
        // Standard output only: zbarimg chats about D-Bus on standard error.
        QProcess zbar;
        zbar.setProcessChannelMode(QProcess::SeparateChannels);
        // With --raw the bare text is printed, without the code type in front, and -q leaves out
        // the statistics. The final line break is trimmed before the comparison.
        zbar.start(QStringLiteral("zbarimg"),
                   {QStringLiteral("--raw"), QStringLiteral("-q"), file});
        QVERIFY(zbar.waitForFinished(60000));
        QCOMPARE(zbar.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), text);
    }

    void nothingToEncode()
    {
        QVERIFY(VQQRCode::image(QString(), 4).isNull());
        // 8000 characters exceed what the largest QR code can hold in any mode, so the result is a
        // null image, not a shortened address.
        QVERIFY(VQQRCode::image(QString(8000, QLatin1Char('x')), 4).isNull());
        VQPromotionLinks without = links();
        without.phoneApp.clear();
        VQPromotionLinks::setCurrent(without);
        QVERIFY(!ReferIOSViewController::isAvailable());
    }

    void popupOpensUnderTheButtonAndIsKept()
    {
        openWindow();
        // Created after the window is open, so the list holds what the clicks send and nothing
        // from opening the window.
        VQServiceTest::RecordingAnalytics analytics;
        QVERIFY(referButton()->isVisible());
        QTest::mouseClick(referButton(), Qt::LeftButton);
        ReferIOSViewController* popup = m_hooks->referiOSVC();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->iOSName()->text(), ReferIOSViewController::applicationName());
        QCOMPARE(popup->scanTips()->text(), localized("ReferIOS.ScanQRCode"));
        QCOMPARE(popup->alreadyInstall()->text(), localized("ReferIOS.AlreadyInstalled"));
        QVERIFY(!popup->alreadyInstall()->isChecked());
        QVERIFY(!popup->qrCode()->pixmap().isNull());
        // The popup's geometry is in screen coordinates, so the button's rectangle is mapped to
        // them as well.
        const QRect button(referButton()->mapToGlobal(QPoint(0, 0)), referButton()->size());
        // Either side is accepted, since a popup without room below may open above. Touching
        // counts: for a button at y 100 and 30 high, bottom() is 129, and a popup whose top is 129
        // passes.
        const bool below = popup->geometry().top() >= button.bottom();
        const bool above = popup->geometry().bottom() <= button.top();
        QVERIFY(below || above);
        savePicture(popup, QStringLiteral("referral"));

        // Escape hides the popup without destroying it: the same pointer is used afterwards, and
        // the second click has to show that very object again.
        QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QTest::mouseClick(referButton(), Qt::LeftButton);
        QCOMPARE(m_hooks->referiOSVC(), popup);
        QVERIFY(popup->isVisible());
        QCOMPARE(eventNames(analytics), (QStringList{"openreferiOSVC", "openreferiOSVC"}));
    }

    void tickingHidesTheButtonForGood()
    {
        openWindow();
        VQServiceTest::RecordingAnalytics analytics;
        int posted = 0;
        QObject listener;
        // Observed before the box is clicked, so that the count covers each notification of the
        // click.
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(ReferIOSViewController::refreshiPhoneInstalledStatusNotification),
            &listener, [&posted](const QVariantMap&) { ++posted; });

        QTest::mouseClick(referButton(), Qt::LeftButton);
        ReferIOSViewController* popup = m_hooks->referiOSVC();
        QTest::mouseClick(popup->alreadyInstall(), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(VQUtil::standardDefaults().value(kInstalled), QVariant(true));
        QCOMPARE(posted, 1);
        // Waited for, unlike the popup and the setting: the button may disappear a little after
        // the click has been handled.
        QVERIFY(VQTest::waitUntil([this] { return !referButton()->isVisible(); }));
        QCOMPARE(eventNames(analytics), (QStringList{"openreferiOSVC", "alreadyInstalliPhone"}));

        // The next start: hidden from the beginning, nothing sent.
        analytics.events.clear();
        // Stands for the next start of the application: the setting is still stored, while the
        // recorded events were cleared to count afresh.
        openWindow();
        QVERIFY(!referButton()->isVisible());
        QVERIFY(analytics.events.isEmpty());
    }

    void untickingDoesNothing()
    {
        openWindow();
        QTest::mouseClick(referButton(), Qt::LeftButton);
        ReferIOSViewController* popup = m_hooks->referiOSVC();
        // Ticks the box from code, so that the click below unticks it. This must store nothing and
        // leave the popup open, which the checks at the end would notice.
        popup->alreadyInstall()->setChecked(true);
        QTest::mouseClick(popup->alreadyInstall(), Qt::LeftButton);
        QVERIFY(!popup->alreadyInstall()->isChecked());
        QVERIFY(popup->isVisible());
        // Invalid means that nothing is stored at all; a stored false would fail here.
        QVERIFY(!VQUtil::standardDefaults().value(kInstalled).isValid());
        QVERIFY(referButton()->isVisible());
    }

    void noAddressNoButton()
    {
        VQPromotionLinks without = links();
        without.phoneApp.clear();
        // Has to come before openWindow, which installs the hooks and shows the window with the
        // links current at that time.
        VQPromotionLinks::setCurrent(without);
        openWindow();
        QVERIFY(!referButton()->isVisible());
    }
};

VQ_QTEST_MAIN(ReferIOSTest)
#include "ReferIOSTest.moc"
