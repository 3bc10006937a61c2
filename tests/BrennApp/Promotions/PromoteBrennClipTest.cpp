// The clipboard-app offer inside a popup: each of its four actions as a table (the stored
// "enablePasteMonitor", the monitor, the popup, the events and the store page), and the
// offer withheld without a store page.
#include "PromotionsTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Promotions/PromoteBrennClipViewController.h"
#include "Shared/VQUserDefaults.h"

#include "../Shell/Service/ServiceTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace VQPromotionsTest;

namespace {
const QString kEnable = QString::fromLatin1(VQSettingsKeys::enablePasteMonitor.key);
}

// Every row of the table gets its own catcher, recorder, monitor and popup, so rows share just the
// stored setting, which is cleared first, and the promotion links.
class PromoteBrennClipTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class, so a test that swaps the links has to put them back itself,
    // as textsAndAvailability does.
    void initTestCase() { VQPromotionLinks::setCurrent(links()); }

    void fourActions_data()
    {
        // boxBefore is the tick before the click, not after it. An invalid QVariant in "stored"
        // means that nothing may have been written, which differs from a stored false.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("boxBefore");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("storeOpened");

        QTest::newRow("close") << "close" << false << QVariant() << true << QStringList() << false;
        // The click ticks an empty box: false is stored and the fake monitor ends up stopped.
        QTest::newRow("tick don't remind") << "box" << false << QVariant(false) << false
                                           << QStringList{"PastePromote_NotRemind"} << false;
        // The reverse click stores true and leaves the monitor running. The event is the same in
        // both directions, so it doesn't tell a tick from an untick.
        QTest::newRow("untick don't remind") << "box" << true << QVariant(true) << true
                                             << QStringList{"PastePromote_NotRemind"} << false;
        // Downloading stops the monitor too, but stores nothing, unlike ticking the box.
        QTest::newRow("download") << "download" << false << QVariant() << false
                                  << QStringList{"PastePromote_OpenStore"} << true;
    }

    void fourActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, boxBefore);
        QFETCH(QVariant, stored);
        QFETCH(bool, running);
        QFETCH(QStringList, events);
        QFETCH(bool, storeOpened);

        // Clears what an earlier row stored; otherwise "close" and "download" would find a
        // leftover value where they expect none.
        VQUtil::set(QVariant(), kEnable);
        VQServiceTest::UrlCatcher catcher(caughtSchemes());
        VQServiceTest::RecordingAnalytics analytics;
        FakePasteboardMonitor monitor;
        // Declared after the monitor, so the popup and the offer it owns are destroyed before the
        // monitor the offer works on.
        QWidget popup(nullptr, Qt::Popup);
        auto* offer = new PromoteBrennClipViewController(monitor, &popup);
        (new QVBoxLayout(&popup))->addWidget(offer);
        // The offer merely asks to be closed and its host does the closing. The visibility check
        // below therefore proves that the signal was sent.
        connect(offer, &PromoteBrennClipViewController::closePopoverRequested, &popup,
                &QWidget::close);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        if (action == QLatin1String("close"))
            savePicture(&popup, QStringLiteral("clip-offer"));

        // Set from code, before the click flips it. The rows expect a single event, so this change
        // must not count as a user's action.
        offer->btnNotRemind()->setChecked(boxBefore);
        // The casts give the branches of the conditional one common pointer type.
        QWidget* button = action == QLatin1String("close")
            ? static_cast<QWidget*>(offer->btnClose())
            : action == QLatin1String("box") ? static_cast<QWidget*>(offer->btnNotRemind())
                                             : static_cast<QWidget*>(offer->btnDowload());
        QTest::mouseClick(button, Qt::LeftButton);

        QVERIFY(!popup.isVisible());
        QCOMPARE(VQUtil::standardDefaults().storedValue(kEnable), stored);
        QCOMPARE(monitor.isRunning(), running);
        QStringList names;
        for (const auto& event : analytics.events)
            names.append(event.first);
        QCOMPARE(names, events);
        QCOMPARE(catcher.opened,
                 storeOpened ? QList<QUrl>{QUrl(links().clipStore)} : QList<QUrl>());
    }

    void textsAndAvailability()
    {
        FakePasteboardMonitor monitor;
        PromoteBrennClipViewController offer(monitor);
        QCOMPARE(offer.lblTitle1()->text(), localized("PromoteBrennClip.Title1"));
        QCOMPARE(offer.lblTitle2()->text(), localized("PromoteBrennClip.Title2"));
        QCOMPARE(offer.lblDesc()->text(), localized("PromoteBrennClip.Desc"));
        QCOMPARE(offer.btnNotRemind()->text(), localized("PromoteBrennClip.NotRemind"));
        QCOMPARE(offer.btnDowload()->text(), localized("PromoteBrennClip.Download"));
        QVERIFY(PromoteBrennClipViewController::isAvailable());
        VQPromotionLinks without = links();
        // Not empty, yet no web address: availability has to depend on the kind of address, not
        // just on its presence.
        without.clipStore = QStringLiteral("file:///etc/passwd");
        VQPromotionLinks::setCurrent(without);
        QVERIFY(!PromoteBrennClipViewController::isAvailable());
        VQPromotionLinks::setCurrent(links());
    }
};

VQ_QTEST_MAIN(PromoteBrennClipTest)
#include "PromoteBrennClipTest.moc"
