// The pasteboard monitor on the application's clipboard: several copies in one interval
// make one report, copies before the start none, and none while it is switched off.
#include "BrennApp/Shell/Monitors/VQPasteboardMonitor.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

#include "support/VQTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>

namespace {
constexpr int kInterval = 200;
}

class VQPasteboardMonitorTest : public QObject
{
    Q_OBJECT

    int m_posts = 0;

    void copy(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    /// Waits out a few intervals and returns the reports seen since the last call.
    int reportsAfterIntervals(int intervals = 3)
    {
        QTest::qWait(intervals * kInterval);
        const int posts = m_posts;
        m_posts = 0;
        return posts;
    }

private slots:
    void initTestCase()
    {
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(kPasteboardDidChangeNotification), this,
            [this](const QVariantMap&) { ++m_posts; });
    }

    void init()
    {
        VQUtil::set(QVariant(), QString::fromLatin1(VQSettingsKeys::enablePasteMonitor.key));
        m_posts = 0;
    }

    void threeCopiesInOneIntervalMakeOneReport()
    {
        VQPasteboardMonitor monitor(kInterval);
        monitor.startMonitor();
        copy("one");
        copy("two");
        copy("three");
        QVERIFY(VQTest::waitUntil([&] { return m_posts > 0; }));
        QCOMPARE(reportsAfterIntervals(), 1);
        copy("four");
        QCOMPARE(reportsAfterIntervals(), 1);
    }

    void copiesBeforeTheStartAreNotReported()
    {
        VQPasteboardMonitor monitor(kInterval);
        copy("before");
        QVERIFY(monitor.changeCount() > 0);
        monitor.startMonitor();
        QCOMPARE(reportsAfterIntervals(), 0);
    }

    void switchedOffNothingIsReported()
    {
        VQPasteboardMonitor monitor(kInterval);
        VQUtil::set(false, QString::fromLatin1(VQSettingsKeys::enablePasteMonitor.key));
        monitor.startMonitor();
        QVERIFY(!monitor.isRunning());
        copy("off at the start");
        QCOMPARE(reportsAfterIntervals(), 0);

        // Switched off while running: the timer goes on, reports resume when it is on.
        VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::enablePasteMonitor.key));
        monitor.startMonitor();
        QVERIFY(monitor.isRunning());
        VQUtil::set(false, QString::fromLatin1(VQSettingsKeys::enablePasteMonitor.key));
        copy("off while running");
        QCOMPARE(reportsAfterIntervals(), 0);
        QVERIFY(monitor.isRunning());
        VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::enablePasteMonitor.key));
        QCOMPARE(reportsAfterIntervals(), 1);

        monitor.stopMonitor();
        copy("stopped");
        QCOMPARE(reportsAfterIntervals(), 0);
    }
};

VQ_QTEST_MAIN(VQPasteboardMonitorTest)
#include "VQPasteboardMonitorTest.moc"
