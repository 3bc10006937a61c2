// Message overlays on a host view: stacking, their own timers, removal from any thread,
// and the kinds' icons and colours.
#include "BrennApp/Kit/HUDNSView.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "BrennApp/Kit/VQNamedColors.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QThread>
#include <QtTest>

using VQTest::waitUntil;

namespace {

// Shows overlays on a fresh host widget per test and observes them as direct HUDNSView children of
// that host. The free functions showMessageHUD and hideMessageHUDs only queue their work, so tests
// call settle() before they count overlays. Tests that need their own timing or access to the view
// build a VQMessageHUD and call showIn(), which takes effect at once. Removal after a timer or a
// fade is awaited by polling the host's children.
QList<HUDNSView*> overlaysOf(QWidget* host)
{
    QList<HUDNSView*> result;
    for (QObject* child : host->children()) {
        if (auto* overlay = qobject_cast<HUDNSView*>(child))
            result << overlay;
    }
    return result;
}

// Skips labels without text, such as one that only carries the icon, and returns the first text
// found, or an empty string if there is none.
QString textOf(HUDNSView* overlay)
{
    for (QLabel* label : overlay->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            return label->text();
    }
    return QString();
}

/// Lets the queued overlay work run.
void settle()
{
    // The second pass picks up work that was queued while the first one ran.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class MessageHUDTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void twoCallsStackTwoOverlays();
    void eachOverlayGoesOnItsOwnTimer();
    void hideThenShowFromAWorkerThread();
    void hideDuringAFadeRemovesAtOnce();
    void hideTouchesOnlyTheHostsOwnOverlays();
    void closeFadesOutAndRemoves();
    void kindsHaveTheirColourAndIcon_data();
    void kindsHaveTheirColourAndIcon();
    void rawValues();

private:
    // Recreated by init() for each test and data row. Overlays still on it are its children and go
    // with it.
    std::unique_ptr<QWidget> m_host;
};

void MessageHUDTest::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(800, 500);
    m_host->show();
    // A failure here makes QtTest skip the test function, so no test runs on a host that never
    // appeared.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void MessageHUDTest::cleanup()
{
    m_host.reset();
}

void MessageHUDTest::twoCallsStackTwoOverlays()
{
    // The last argument turns the automatic disappearing off, so no timer can change the number of
    // overlays during the test.
    showMessageHUD(m_host.get(), QStringLiteral("first"), HudType::Info, false);
    showMessageHUD(m_host.get(), QStringLiteral("second"), HudType::Warning, false);
    // Queued, also on the main thread.
    QVERIFY(overlaysOf(m_host.get()).isEmpty());
    settle();
    const QList<HUDNSView*> overlays = overlaysOf(m_host.get());
    QCOMPARE(overlays.size(), 2);
    // Children paint in order: the last one is on top.
    QCOMPARE(textOf(overlays.at(0)), QStringLiteral("first"));
    QCOMPARE(textOf(overlays.at(1)), QStringLiteral("second"));
    for (HUDNSView* overlay : overlays) {
        const QRect g = overlay->geometry();
        QCOMPARE(g.top(), 0);
        QVERIFY(g.width() >= 500 && g.height() >= 50);
        // QRect::center() rounds down: an overlay 500 wide at x = 150 ends at 649 and has its
        // centre at 399, while half of the host's 800 is 400. Hence the tolerance of one.
        QVERIFY(std::abs(g.center().x() - m_host->width() / 2) <= 1);
    }
    // They stay at the top centre when the host grows.
    m_host->resize(1000, 500);
    settle();
    // The list still holds the overlays from before the resize, so this shows that the existing
    // ones are moved.
    QVERIFY(std::abs(overlays.at(0)->geometry().center().x() - 500) <= 1);
}

void MessageHUDTest::eachOverlayGoesOnItsOwnTimer()
{
    showMessageHUD(m_host.get(), QStringLiteral("early"), HudType::Info, true);
    settle();
    // Puts about one second between the two timers. That second is the only time in which exactly
    // one overlay is left, and the wait below has to catch it; the 20 seconds are just an upper
    // limit.
    QTest::qWait(1000);
    showMessageHUD(m_host.get(), QStringLiteral("late"), HudType::Error, true);
    settle();
    QCOMPARE(overlaysOf(m_host.get()).size(), 2);
    // The first leaves 3 seconds after it appeared plus its 0.5-second fade; the second
    // cannot be due before a second later.
    QVERIFY(waitUntil([&] { return overlaysOf(m_host.get()).size() == 1; }, 20000));
    QCOMPARE(textOf(overlaysOf(m_host.get()).first()), QStringLiteral("late"));
    QVERIFY(waitUntil([&] { return overlaysOf(m_host.get()).isEmpty(); }, 20000));
}

void MessageHUDTest::hideThenShowFromAWorkerThread()
{
    showMessageHUD(m_host.get(), QStringLiteral("old one"), HudType::Error, false);
    showMessageHUD(m_host.get(), QStringLiteral("old two"), HudType::Error, false);
    settle();
    QCOMPARE(overlaysOf(m_host.get()).size(), 2);
    // Copied so that the worker uses a plain pointer and never touches the member m_host.
    QWidget* host = m_host.get();
    // The order matters: if the hide were carried out after the show, it would remove the new
    // overlay too and leave none.
    std::unique_ptr<QThread> worker(QThread::create([host] {
        hideMessageHUDs(host);
        showMessageHUD(host, QStringLiteral("new"), HudType::Warning, false);
    }));
    worker->start();
    // The main thread is blocked here and handles no events, so both calls must return without
    // waiting for it. Their queued work runs in settle() afterwards.
    QVERIFY(worker->wait(10000));
    settle();
    const QList<HUDNSView*> overlays = overlaysOf(m_host.get());
    QCOMPARE(overlays.size(), 1);
    QCOMPARE(textOf(overlays.first()), QStringLiteral("new"));
}

void MessageHUDTest::hideDuringAFadeRemovesAtOnce()
{
    auto* hud = new VQMessageHUD;
    hud->setText(QStringLiteral("short"));
    hud->setAutoDisappear(true);
    // The timer ends after 100 ms and the fade takes another 500, so the wait of 250 ms below
    // lands about 150 ms into the fade.
    hud->setDisappearTime(std::chrono::milliseconds(100));
    hud->showIn(m_host.get());
    // A QPointer, because the overlay is deleted while the test still looks at it; a plain pointer
    // would dangle.
    QPointer<HUDNSView> overlay = hud->view();
    QCOMPARE(overlaysOf(m_host.get()).size(), 1);
    // Into the fade-out, then removed by the host's owner.
    QTest::qWait(250);
    hideMessageHUDs(m_host.get());
    settle();
    QVERIFY(overlaysOf(m_host.get()).isEmpty());
    // The fade's end finds nothing left to do.
    QTest::qWait(700);
    QVERIFY(overlaysOf(m_host.get()).isEmpty());
    // Leaving the host and being deleted are two steps, so the object itself may live a little
    // longer.
    QVERIFY(waitUntil([&] { return overlay.isNull(); }, 5000));
}

void MessageHUDTest::hideTouchesOnlyTheHostsOwnOverlays()
{
    // A child of the host, so its overlay is a grandchild of the host. A hide that searched
    // recursively would remove it as well.
    auto* inner = new QWidget(m_host.get());
    inner->setGeometry(0, 100, 700, 300);
    inner->show();
    QWidget other;
    other.resize(600, 300);
    showMessageHUD(m_host.get(), QStringLiteral("outer"), HudType::Info, false);
    showMessageHUD(inner, QStringLiteral("nested"), HudType::Info, false);
    showMessageHUD(&other, QStringLiteral("elsewhere"), HudType::Info, false);
    settle();
    hideMessageHUDs(m_host.get());
    // The repeated call finds nothing to remove and must change nothing.
    hideMessageHUDs(m_host.get());
    settle();
    QVERIFY(overlaysOf(m_host.get()).isEmpty());
    QCOMPARE(overlaysOf(inner).size(), 1);
    QCOMPARE(overlaysOf(&other).size(), 1);
}

void MessageHUDTest::closeFadesOutAndRemoves()
{
    auto* hud = new VQMessageHUD;
    hud->setText(QStringLiteral("stays"));
    hud->showIn(m_host.get());
    // Gives an overlay without automatic disappearing time to go wrong before the check that it is
    // still there.
    QTest::qWait(100);
    QCOMPARE(overlaysOf(m_host.get()).size(), 1);
    hud->close();
    // close() starts a fade, so the overlay is still a child of the host for a moment and its
    // removal has to be awaited.
    QVERIFY(waitUntil([&] { return overlaysOf(m_host.get()).isEmpty(); }, 5000));
}

void MessageHUDTest::kindsHaveTheirColourAndIcon_data()
{
    // Kept as a raw number so that each row also goes through hudTypeFromRawValue().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("image");
    QTest::newRow("info") << 0 << QStringLiteral("hudColorInfo") << QStringLiteral("hud_info");
    QTest::newRow("warning") << 1 << QStringLiteral("hudColorWarning")
                             << QStringLiteral("hud_warning");
    QTest::newRow("error") << 2 << QStringLiteral("hudColorError") << QStringLiteral("hud_error");
}

void MessageHUDTest::kindsHaveTheirColourAndIcon()
{
    QFETCH(int, kind);
    QFETCH(QString, colour);
    QFETCH(QString, image);
    // value() throws on an empty optional, so a row with an unknown number would fail here.
    const HudType type = hudTypeFromRawValue(kind).value();
    QCOMPARE(VQMessageHUD::colorNameForType(type), colour);
    QCOMPARE(VQMessageHUD::imageNameForType(type), image);
    QVERIFY(!VQMessageHUD::iconForType(type).isNull());

    auto* hud = new VQMessageHUD;
    hud->setType(type);
    hud->setText(QStringLiteral("text"));
    hud->showIn(m_host.get());
    // view() can be used right after showIn(), without settle(), because this path is not queued.
    QCOMPARE(hud->view()->backgroundColor(), VQNamedColors::color(colour));
    QVERIFY(hud->iconImageView() && !hud->iconImageView()->pixmap().isNull());
}

void MessageHUDTest::rawValues()
{
    QCOMPARE(hudTypeFromRawValue(0), std::optional<HudType>(HudType::Info));
    QCOMPARE(hudTypeFromRawValue(2), std::optional<HudType>(HudType::Error));
    // The valid numbers run from 0 to 2. The neighbours on both sides, 3 and -1, must give an
    // empty optional and not be forced to the nearest kind.
    QVERIFY(!hudTypeFromRawValue(3));
    QVERIFY(!hudTypeFromRawValue(-1));
}

VQ_QTEST_MAIN(MessageHUDTest)
#include "MessageHUDTest.moc"
