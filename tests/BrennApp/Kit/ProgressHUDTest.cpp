// The progress overlay's layout in its container, its hides with and without a fade,
// its clicks, and the spinning fin layers it is built with.
#include "BrennApp/Kit/ProgressHUD.h"
#include "BrennApp/Kit/ProgressIndicatorLayer.h"
#include "BrennApp/Kit/SpinningProgressIndicatorLayer.h"

#include "KitTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

using namespace KitTest;
using VQTest::waitUntil;

// Shows an overlay in a 1000 x 600 container and checks its geometry, signals, completion handler
// and painted pixels, then drives the fin layers alone, without the overlay. Each overlay test
// builds its own Fixture, so no parent, mask or handler carries over. Hides take two paths: one
// has ended when the call returns, the other ends later from the event loop and has to be waited
// for. The layer tests wait for nothing: they render into an image, or set a fade's clock by hand.
Q_DECLARE_METATYPE(ProgressHUDPosition)

namespace {

/// A shown 1000 x 600 container with an overlay that shows in it.
struct Fixture
{
    QWidget container;
    // Declared after the container and so destroyed before it. While shown, the overlay is a child
    // of the container, and a QWidget deletes its children; in the other order it would delete
    // this member, which is not on the heap.
    ProgressHUD hud;

    Fixture()
    {
        container.resize(1000, 600);
        container.show();
        hud.setContainerView(&container);
    }
};

QWidget* square(int side)
{
    auto* view = new QWidget;
    view->resize(side, side);
    return view;
}

// Reads the value on show while an animation runs, which can differ from the layer's own
// opacity().
qreal presentedOpacity(VQLayer* layer)
{
    return layer->presentationValue(VQLayer::opacityKey).toReal();
}

} // namespace

class ProgressHUDTest : public QObject
{
    Q_OBJECT
private slots:
    void boxAndIndicatorLayout_data();
    void boxAndIndicatorLayout();
    void textBoxAndLabel();
    void wideTextIsBoundedByTheContainer();
    void showingFillsTheContainer();
    void immediateHideFinishesBeforeReturning();
    void animatedHideFadesFirst();
    void hideWithoutAFinLayerStillFinishes();
    void clickWithoutMaskReachesTheViewBehind_data();
    void clickWithoutMaskReachesTheViewBehind();
    void dismissibleOverlayHidesOnClick();
    void blackMaskDimsTheContainer();
    void finGeometry();
    void advanceLightsOneFinAndWraps();
    void layerWithoutFinsIsSafe();
    void determinateFormFillsLikeAPie();
};

void ProgressHUDTest::boxAndIndicatorLayout_data()
{
    // Across, the box starts at (1000 - 96) / 2 = 452. Centred it starts (600 - 100) / 2 = 250
    // down, and the other two positions move that by 120, to 370 and 130. The indicator begins 18
    // inside the box: 452 + 18 = 470 and 370 + 18 = 388.
    QTest::addColumn<ProgressHUDPosition>("position");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QRect>("indicator");
    // A 60 x 60 view and no text: box 96 x 100, indicator 4 points above the box's inner
    // margin; the box sits a fifth of the height off the middle.
    QTest::newRow("bottom") << ProgressHUDPosition::bottom << QRectF(452, 370, 96, 100)
                            << QRect(470, 388, 60, 60);
    QTest::newRow("top") << ProgressHUDPosition::top << QRectF(452, 130, 96, 100)
                         << QRect(470, 148, 60, 60);
    QTest::newRow("center") << ProgressHUDPosition::center << QRectF(452, 250, 96, 100)
                            << QRect(470, 268, 60, 60);
}

void ProgressHUDTest::boxAndIndicatorLayout()
{
    QFETCH(ProgressHUDPosition, position);
    QFETCH(QRectF, box);
    QFETCH(QRect, indicator);
    Fixture f;
    f.hud.setPosition(position);
    f.hud.showCustomView(square(60));
    QCOMPARE(f.hud.geometry(), f.container.rect());
    QCOMPARE(f.hud.hudSize(), QSizeF(96, 100));
    QCOMPARE(f.hud.boxRect(), box);
    QCOMPARE(f.hud.indicator()->geometry(), indicator);
}

void ProgressHUDTest::textBoxAndLabel()
{
    Fixture f;
    const QString text = QStringLiteral("Working");
    f.hud.showText(text);
    const QSizeF t = QFontMetricsF(f.hud.statusFont()).size(0, text);
    // Text alone: the box is the label (text plus 10) and the margins wide, the text and
    // the margins high; at the bottom position it sits 120 points below the middle.
    QCOMPARE(f.hud.hudSize(), QSizeF(t.width() + 10 + 36, t.height() + 36));
    const QRectF box = f.hud.boxRect();
    // The distance from the container's bottom edge is rounded first and then turned into a y from
    // the top. With a text height of 17 the box is 53 high: 273.5 rounds to 274, less 120 is 154,
    // and 600 - 154 - 53 gives 393. Rounding the y from the top instead would turn 393.5 into 394.
    QCOMPARE(box.y(), 600 - (std::round((600 - (t.height() + 36)) / 2) - 120) - box.height());
    const QRect label = f.hud.statusLabel()->geometry();
    QVERIFY(std::abs(label.left() - (box.left() + 18)) <= 1);
    // QRect::bottom() is the last row inside, one less than top plus height, while
    // QRectF::bottom() is the edge itself, hence the 1 added. The tolerance covers the widget's
    // whole-number geometry against a fractional box.
    QVERIFY(std::abs(label.bottom() + 1 - (box.bottom() - 18)) <= 1);
}

void ProgressHUDTest::wideTextIsBoundedByTheContainer()
{
    Fixture f;
    f.hud.showText(QString(400, QLatin1Char('x')));
    // At most the container's width less four margins.
    QCOMPARE(f.hud.statusLabel()->width(), 1000 - 4 * 18);
    QCOMPARE(f.hud.hudSize().width(), qreal(1000 - 4 * 18 + 2 * 18));
}

void ProgressHUDTest::showingFillsTheContainer()
{
    Fixture f;
    f.hud.showIndeterminate(QStringLiteral("Loading"));
    QCOMPARE(f.hud.parentWidget(), &f.container);
    QVERIFY(f.hud.isVisible());
    QCOMPARE(f.hud.alphaValue(), 1.0);
    QVERIFY(f.hud.progressIndicator());
    QVERIFY(f.hud.progressIndicator()->isRunning());
    QVERIFY(f.hud.indicator());
    f.container.resize(800, 400);
    QCOMPARE(f.hud.geometry(), QRect(0, 0, 800, 400));
}

void ProgressHUDTest::immediateHideFinishesBeforeReturning()
{
    Fixture f;
    f.hud.showIndeterminate(QStringLiteral("Loading"));
    int completions = 0;
    f.hud.setCompletionHandler([&] { ++completions; });
    QSignalSpy will(&f.hud, &ProgressHUD::willDisappear);
    QSignalSpy did(&f.hud, &ProgressHUD::didDisappear);
    f.hud.dismissAfterDelay(30);

    f.hud.hideDelayed(0.0);
    // No event loop runs between the call and these checks: the completion, both signals and the
    // removal from the container must all have happened inside hideDelayed().
    QCOMPARE(completions, 1);
    QCOMPARE(will.count(), 1);
    QCOMPARE(did.count(), 1);
    QCOMPARE(f.hud.parentWidget(), nullptr);
    QVERIFY(!f.hud.progressIndicator()->isRunning());
    QVERIFY(!f.hud.indicator());
    QVERIFY(f.hud.status().isEmpty());
    // A delay of zero leaves the animation switched off; the hide with the default delay leaves it
    // on.
    QVERIFY(!f.hud.useAnimation());
}

void ProgressHUDTest::animatedHideFadesFirst()
{
    Fixture f;
    f.hud.showSuccess(QStringLiteral("Done"));
    int completions = 0;
    f.hud.setCompletionHandler([&] { ++completions; });
    QSignalSpy did(&f.hud, &ProgressHUD::didDisappear);
    f.hud.hideDelayed();
    QCOMPARE(completions, 0);
    QCOMPARE(f.hud.parentWidget(), &f.container);
    QVERIFY(waitUntil([&] { return did.count() == 1; }, 10000));
    QCOMPARE(completions, 1);
    QCOMPARE(f.hud.parentWidget(), nullptr);
    QVERIFY(f.hud.useAnimation());
}

void ProgressHUDTest::hideWithoutAFinLayerStillFinishes()
{
    // An overlay put up by hand has no fin layer; its hide must still take it away,
    // call the completion and announce the end, or it would keep eating clicks.
    Fixture f;
    f.hud.setParent(&f.container);
    f.hud.updateLayout();
    f.hud.show();
    QVERIFY(!f.hud.progressIndicator());
    bool completed = false;
    f.hud.setCompletionHandler([&] { completed = true; });
    QSignalSpy did(&f.hud, &ProgressHUD::didDisappear);
    f.hud.hide(false);
    QVERIFY(completed);
    QCOMPARE(did.count(), 1);
    QCOMPARE(f.hud.parentWidget(), nullptr);
    QCOMPARE(f.container.childAt(500, 300), nullptr);
}

void ProgressHUDTest::clickWithoutMaskReachesTheViewBehind_data()
{
    QTest::addColumn<bool>("passesThrough");
    QTest::newRow("mask none") << true;
    QTest::newRow("mask clear") << false;
}

void ProgressHUDTest::clickWithoutMaskReachesTheViewBehind()
{
    QFETCH(bool, passesThrough);
    Fixture f;
    auto* behind = new QPushButton(QStringLiteral("Behind"), &f.container);
    behind->setGeometry(20, 20, 120, 40);
    behind->show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.container));
    f.hud.setMaskType(passesThrough ? ProgressHUDMaskType::none() : ProgressHUDMaskType::clear());
    f.hud.showText(QStringLiteral("Busy"));
    QCOMPARE(f.container.childAt(60, 40), &f.hud);

    QSignalSpy clicked(behind, &QPushButton::clicked);
    QSignalSpy mouseDown(&f.hud, &ProgressHUD::didReceiveMouseDownEvent);
    // The click is sent to the overlay itself, so a click on the button can only come from the
    // overlay passing it on. The overlay starts at the container's origin, so the point means the
    // same place in both.
    QTest::mouseClick(&f.hud, Qt::LeftButton, {}, QPoint(60, 40));
    QCOMPARE(mouseDown.count(), 1);
    QCOMPARE(clicked.count(), passesThrough ? 1 : 0);
    QCOMPARE(f.hud.parentWidget(), &f.container);
}

void ProgressHUDTest::dismissibleOverlayHidesOnClick()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.container));
    f.hud.setMaskType(ProgressHUDMaskType::black());
    f.hud.setDismissible(true);
    f.hud.showText(QStringLiteral("Click to close"));
    QSignalSpy did(&f.hud, &ProgressHUD::didDisappear);
    QTest::mouseClick(&f.hud, Qt::LeftButton, {}, QPoint(10, 10));
    // Queued, not run inside the click.
    QCOMPARE(did.count(), 0);
    QVERIFY(waitUntil([&] { return did.count() == 1; }, 10000));
}

void ProgressHUDTest::blackMaskDimsTheContainer()
{
    Fixture f;
    f.hud.setMaskType(ProgressHUDMaskType::black());
    f.hud.setHudStyle(ProgressHUDStyle::dark());
    f.hud.showError(QStringLiteral("Failed"));
    const QImage image = grab(f.hud);
    // 153 is 0.6 of 255, the mask alone.
    QCOMPARE(at(image, 5, 5).alpha(), 153);
    // The box's middle: black at 0.9 over the mask.
    const QRectF box = f.hud.boxRect();
    const QColor inBox = at(image, box.left() + 3, box.center().y());
    // 0.9 over 0.6 gives 0.9 + 0.1 * 0.6 = 0.96, an alpha of about 245.
    QVERIFY(inBox.alpha() > 240 && inBox.red() < 10);
    // The error cross is drawn in the light foreground across the icon square.
    const QPointF centre(box.center().x(), box.top() + 0.9 * 60);
    QVERIFY(at(image, centre.x(), centre.y()).red() > 200);
}

void ProgressHUDTest::finGeometry()
{
    SpinningProgressIndicatorLayer layer;
    layer.setBounds(QRectF(0, 0, 40, 20));
    QCOMPARE(layer.finLayers().size(), 12);
    for (VQLayer* fin : layer.finLayers()) {
        // Everything scales with the shorter side, here 20: a length of 0.3 * 20 = 6, a width of
        // 0.095 * 20 = 1.9 and a corner radius of half the width.
        QCOMPARE(fin->bounds().size(), QSizeF(1.9, 6));
        QCOMPARE(fin->cornerRadius(), 0.95);
        QCOMPARE(fin->position(), QPointF(20, 10));
    }
    // Fin 0 stands straight above the centre, from 0.189 to 0.489 of the side away.
    ProgressIndicatorLayer big;
    big.setFrame(QRectF(0, 0, 100, 100));
    {
        VQLayerTransaction noActions;
        big.finLayers().first()->setOpacity(1);
    }
    const QImage image = render(QSizeF(100, 100), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        big.render(p);
    });
    // At a side of 100 the fin covers y from 1.1 to 31.1. The probes are at 16 inside it, at 35 in
    // the gap around the centre, at 0.5 beyond its outer end, and at 84 where the opposite fin is
    // still transparent.
    QCOMPARE(at(image, 50, 50 - 34).alpha(), 255);
    QCOMPARE(at(image, 50, 50 - 15).alpha(), 0);
    QCOMPARE(at(image, 50, 0.5).alpha(), 0);
    QCOMPARE(at(image, 50, 50 + 34).alpha(), 0);
}

void ProgressHUDTest::advanceLightsOneFinAndWraps()
{
    ProgressIndicatorLayer layer;
    layer.setBounds(QRectF(0, 0, 40, 40));
    const int last = layer.numFins() - 1;
    layer.setFposition(last);
    layer.advancePosition();
    QCOMPARE(layer.fposition(), 0);
    for (int step = 0; step < 3; ++step) {
        const int lit = layer.fposition();
        VQLayer* fin = layer.finLayers().at(lit);
        // At full opacity at once, then fading to the fade-down opacity.
        QVariantAnimation* fade = fin->animationForKey(VQLayer::opacityKey);
        QVERIFY(fade);
        // Paused and set to its start by hand, so elapsed time cannot change the opacity read
        // next.
        fade->pause();
        fade->setCurrentTime(0);
        QCOMPARE(presentedOpacity(fin), 1.0);
        // The layer's own value is already the end of the fade; only the presented value starts at
        // 1.
        QCOMPARE(fin->opacity(), layer.fadeDownOpacity());
        int full = 0;
        for (VQLayer* each : layer.finLayers())
            full += presentedOpacity(each) == 1.0 ? 1 : 0;
        QCOMPARE(full, 1);
        // Run to the end because the fade is paused: left at its start, this fin would still show
        // at full opacity and the next step would count two.
        fade->setCurrentTime(fade->duration());
        layer.advancePosition();
        QCOMPARE(layer.fposition(), lit + 1);
    }
    layer.startAnimation();
    QVERIFY(layer.isRunning() && layer.animationTimer());
    layer.stopAnimation();
    QVERIFY(!layer.isRunning() && !layer.animationTimer());
}

void ProgressHUDTest::layerWithoutFinsIsSafe()
{
    // With no fins there is nothing to light and no index to wrap, so the position must stay at 0
    // however often it advances.
    SpinningProgressIndicatorLayer layer(nullptr, 0);
    layer.setBounds(QRectF(0, 0, 40, 40));
    QVERIFY(layer.finLayers().isEmpty());
    layer.advancePosition();
    layer.advancePosition();
    QCOMPARE(layer.fposition(), 0);
    QVERIFY(layer.sublayers().isEmpty());
}

void ProgressHUDTest::determinateFormFillsLikeAPie()
{
    SpinningProgressIndicatorLayer layer;
    layer.setFrame(QRectF(0, 0, 100, 100));
    layer.setForeColor(Qt::black);
    layer.setDeterminate(true);
    layer.setMaxValue(10);
    auto draw = [&] { return render(QSizeF(100, 100), [&](QPainter& p) { layer.render(p); }); };
    // s = 100: line width 2, radius 46.7; the pie's radius is 42.7.
    layer.setDoubleValue(0);
    QImage image = draw();
    QCOMPARE(at(image, 50, 50).alpha(), 0);
    // The ring's stroke runs from 45.7 to 47.7 off the centre, so this probe, 46.7 above it, sits
    // mid-stroke while the pie is empty.
    QCOMPARE(at(image, 50, 50 - 46.7).alpha(), 255);
    layer.setDoubleValue(10);
    image = draw();
    for (const QPointF& p :
         {QPointF(50, 50), QPointF(50, 10), QPointF(90, 50), QPointF(50, 90), QPointF(10, 50)})
        QCOMPARE(at(image, p.x(), p.y()).alpha(), 255);
    // A quarter fills from the top clockwise: the upper right, not the upper left.
    layer.setDoubleValue(2.5);
    image = draw();
    // Each probe is 15 across and 15 up or down, about 21 from the centre. The lower right must be
    // clear too, or a half would pass for a quarter.
    QCOMPARE(at(image, 65, 35).alpha(), 255);
    QCOMPARE(at(image, 35, 35).alpha(), 0);
    QCOMPARE(at(image, 65, 65).alpha(), 0);
}

VQ_QTEST_MAIN(ProgressHUDTest)
#include "ProgressHUDTest.moc"
