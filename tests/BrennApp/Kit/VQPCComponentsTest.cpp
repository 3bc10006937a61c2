// The drawing kit checked on its pixels: each drawing is rendered into an image at
// ratio 2 and its regions are compared with the boxes, holes, strips and dashes that the
// layout rules give.
#include "BrennApp/Kit/VQPCComponents.h"

#include "KitTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QtTest>

using K = VQPCComponents;
using RB = VQPCComponents::ResizingBehavior;
using namespace KitTest;

// Renders the kit's drawings off screen and judges them by their pixels. Expected coordinates are
// in points and the images hold two pixels for each, so a limit written in raw pixels is twice the
// one in points. The toolbar tests reach a drawing through its name and a list of arguments; the
// drop area and footer tests call it directly. Where a test needs one part alone, it makes the
// rest transparent or empty, or compares two renders that differ in a single argument.
Q_DECLARE_METATYPE(RB)

namespace {

const QColor kTint(40, 60, 200);
const QColor kTitle(10, 10, 10);

/// A toolbar drawing by name with the common arguments; tinted ones take kTint.
void drawToolbar(QPainter& p, const QString& which, const QRectF& frame, const QColor& bgNormal,
                 const QColor& bgHighlighted, bool highlighted, const QString& title)
{
    QVariantList a{frame, bgNormal, bgHighlighted};
    const QString name = K::drawingNames().filter(QStringLiteral("draw") + which).value(0);
    if (name.contains(QLatin1String("tintColor")))
        a << kTint;
    a << kTitle << highlighted << title;
    QVERIFY2(K::perform(name, p, a), qPrintable(which));
}

// Compares inclusive pixel edges; the default tolerance of one pixel allows for antialiasing on
// each side.
bool inside(const QRect& painted, const QRect& box, int tolerance = 1)
{
    return painted.left() >= box.left() - tolerance && painted.top() >= box.top() - tolerance &&
        painted.right() <= box.right() + tolerance && painted.bottom() <= box.bottom() + tolerance;
}

QString describe(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/// Checks that the painted pixels lie in the expected box and fill most of it.
void checkIconBox(const QImage& image, const QRectF& expected)
{
    const QRect painted = paintedBox(image);
    const QRect box = deviceBox(expected);
    QVERIFY2(!painted.isEmpty(), "nothing painted");
    QVERIFY2(
        inside(painted, box),
        qPrintable(QStringLiteral("painted %1 outside %2").arg(describe(painted), describe(box))));
    QVERIFY2(
        painted.width() >= box.width() * 0.85 && painted.height() >= box.height() * 0.85,
        qPrintable(
            QStringLiteral("painted %1 too small for %2").arg(describe(painted), describe(box))));
}

} // namespace

// QtTest runs each private slot as a test in the order declared; a slot whose name ends in _data
// is not a test but runs first, to fill the rows for its partner.
class VQPCComponentsTest : public QObject
{
    Q_OBJECT
private slots:
    void resizedRect_data();
    void resizedRect();
    void resizingBehaviourFromRawValue();
    void toolbarIconBoxes_data();
    void toolbarIconBoxes();
    void toolbarHighlightChangesOnlyTheBackground_data();
    void toolbarHighlightChangesOnlyTheBackground();
    void toolbarTitleStaysInItsStrip_data();
    void toolbarTitleStaysInItsStrip();
    void toolbarCornersFollowTheFrameWidth();
    void evenOddHolesStayEmpty_data();
    void evenOddHolesStayEmpty();
    void rowIconBoxes_data();
    void rowIconBoxes();
    void dropAreaBorderRunsInTenPointDashes();
    void dropAreaFitsProportionally();
    void dropAreaHighlightChangesOnlyTheBorder();
    void stretchedFooterFillsItsFrame();
    void performChecksItsArguments();
};

void VQPCComponentsTest::resizedRect_data()
{
    QTest::addColumn<RB>("behaviour");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("expected");

    const QRectF design(0, 0, 142, 35);
    const QRectF target(10, 20, 284, 35);
    // The scales are 284 / 142 = 2 across and 35 / 35 = 1 down. Fitting takes the smaller and
    // centres: x is 10 + (284 - 142) / 2 = 81. Filling takes the larger, so the height becomes 70
    // and y is 20 + (35 - 70) / 2 = 2.5, above the target.
    QTest::newRow("fit") << RB::fitProportionally << design << target << QRectF(81, 20, 142, 35);
    QTest::newRow("fill") << RB::fillProportionally << design << target << QRectF(10, 2.5, 284, 70);
    QTest::newRow("stretch") << RB::stretchToTarget << design << target << target;
    QTest::newRow("center") << RB::centerUnscaled << design << target << QRectF(81, 20, 142, 35);
    QTest::newRow("same rect, center") << RB::centerUnscaled << QRectF(3, 4, 50, 60)
                                       << QRectF(3, 4, 50, 60) << QRectF(3, 4, 50, 60);
    for (RB b :
         {RB::fitProportionally, RB::fillProportionally, RB::stretchToTarget, RB::centerUnscaled}) {
        // A zero target returns the rectangle as it is, position included, in place of one scaled
        // to nothing.
        QTest::addRow("zero target, behaviour %d", int(b))
            << b << QRectF(5, 6, 142, 35) << QRectF(0, 0, 0, 0) << QRectF(5, 6, 142, 35);
    }
    // From 294 back by 284 is the same area as the target above, so the result must match the
    // plain fit.
    QTest::newRow("negative target width")
        << RB::fitProportionally << design << QRectF(294, 20, -284, 35) << QRectF(81, 20, 142, 35);
    QTest::newRow("drop area, half size") << RB::fitProportionally << QRectF(0, 0, 350, 260)
                                          << QRectF(0, 0, 175, 130) << QRectF(0, 0, 175, 130);
    QTest::newRow("drop area, wide") << RB::fitProportionally << QRectF(0, 0, 350, 260)
                                     << QRectF(0, 0, 700, 260) << QRectF(175, 0, 350, 260);
}

void VQPCComponentsTest::resizedRect()
{
    QFETCH(RB, behaviour);
    QFETCH(QRectF, rect);
    QFETCH(QRectF, target);
    QFETCH(QRectF, expected);
    QCOMPARE(K::resizedRect(behaviour, rect, target), expected);
}

void VQPCComponentsTest::resizingBehaviourFromRawValue()
{
    // The raw values 0 to 3 map to a behaviour with the same number; a number outside that range
    // gives an empty result, not a default behaviour.
    for (qint64 raw = 0; raw <= 3; ++raw)
        QCOMPARE(qint64(K::resizingBehavior(raw).value()), raw);
    QVERIFY(!K::resizingBehavior(4));
    QVERIFY(!K::resizingBehavior(-1));
}

void VQPCComponentsTest::toolbarIconBoxes_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QRectF>("box");

    // One drawing with the size and top of its icon, and the left edge for several frame widths.
    // The top is a single number because each frame is 45 high.
    struct Case
    {
        const char* drawing;
        QSizeF size;
        qreal top;
        // The icon moves in whole points: AddFiles sits at 23.5 for a width of 63 and of 64, then
        // at 24.5 for 65. Exact centring at 64 would give (64 - 16) / 2 = 24, so the expected
        // edges are listed rather than computed.
        QList<QPair<qreal, qreal>> lefts; // frame width -> left edge
    };
    const Case cases[] = {
        {"AddFiles", {16, 20}, 5, {{63, 23.5}, {64, 23.5}, {65, 24.5}, {100, 41.5}}},
        {"DeleteFiles", {15.56, 20}, 6, {{63, 24}, {64, 24}, {65, 25}, {100, 42}}},
        {"MoreTools", {20, 15.29}, 10, {{63, 21.5}, {64, 21.5}, {65, 22.5}, {100, 39.5}}},
        {"Feedback", {20, 20}, 9, {{63, 21.5}, {65, 22.5}, {100, 39.5}}},
        {"Password", {15.24, 20}, 5, {{63, 24}, {64, 24}, {65, 25}, {100, 42}}},
        {"Settings", {20, 20}, 6, {{63, 21.5}, {65, 22.5}, {100, 39.5}, {126, 51.5}}},
        {"Tips", {20.17, 19.2}, 6.42, {{63, 21.42}, {65, 22.42}, {100, 39.42}, {126, 51.42}}},
        {"ExtractAll", {20, 18}, 8, {{63, 22}, {64, 22}, {65, 23}, {100, 40}}},
        {"ExtractSelected", {18, 18}, 8, {{63, 23}, {86, 35}, {100, 42}}},
    };
    for (const Case& c : cases) {
        for (const auto& [width, left] : c.lefts) {
            QTest::addRow("%s at width %g", c.drawing, width)
                << QString::fromLatin1(c.drawing) << width << QRectF(QPointF(left, c.top), c.size);
        }
    }
}

void VQPCComponentsTest::toolbarIconBoxes()
{
    QFETCH(QString, drawing);
    QFETCH(qreal, width);
    QFETCH(QRectF, box);
    // A transparent background and no title leave only the icon painted.
    const QImage image = render(QSizeF(width, 45), [&](QPainter& p) {
        drawToolbar(p, drawing, QRectF(0, 0, width, 45), Qt::transparent, Qt::transparent, false,
                    QString());
    });
    checkIconBox(image, box);
}

void VQPCComponentsTest::toolbarHighlightChangesOnlyTheBackground_data()
{
    QTest::addColumn<QString>("drawing");
    for (const char* d : {"AddFiles", "DeleteFiles", "MoreTools", "Feedback", "Password",
                          "Settings", "Tips", "ExtractAll", "ExtractSelected"})
        QTest::newRow(d) << QString::fromLatin1(d);
}

void VQPCComponentsTest::toolbarHighlightChangesOnlyTheBackground()
{
    QFETCH(QString, drawing);
    const QColor a(250, 240, 200), b(200, 220, 250);
    const QString title = QStringLiteral("Title");
    auto draw = [&](const QColor& normal, const QColor& highlight, bool highlighted) {
        return render(QSizeF(86, 45), [&](QPainter& p) {
            drawToolbar(p, drawing, QRectF(0, 0, 86, 45), normal, highlight, highlighted, title);
        });
    };
    // With the colours swapped, the highlighted look is the normal one exactly.
    QCOMPARE(draw(a, b, true), draw(b, a, false));
    const QImage normal = draw(a, b, false), highlighted = draw(a, b, true);
    QVERIFY(normal != highlighted);
    // The probe is 2 points down, above the highest icon, which starts at 5, so only background is
    // read.
    QVERIFY(sameColor(at(normal, 43, 2), a));
    QVERIFY(sameColor(at(highlighted, 43, 2), b));
}

void VQPCComponentsTest::toolbarTitleStaysInItsStrip_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QString>("title");
    for (const char* d : {"AddFiles", "Settings", "Tips", "ExtractSelected"}) {
        QTest::addRow("%s, short", d) << QString::fromLatin1(d) << QStringLiteral("Add");
        QTest::addRow("%s, wrapping", d)
            << QString::fromLatin1(d)
            << QStringLiteral("Extract every entry of the archive into a folder now");
    }
}

void VQPCComponentsTest::toolbarTitleStaysInItsStrip()
{
    QFETCH(QString, drawing);
    QFETCH(QString, title);
    const QRectF frame(0, 0, 63, 45);
    auto draw = [&](const QString& text) {
        return render(frame.size(), [&](QPainter& p) {
            drawToolbar(p, drawing, frame, Qt::transparent, Qt::transparent, false, text);
        });
    };
    const QImage without = draw(QString()), with = draw(title);
    QRect changed;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(!changed.isEmpty(), "the title painted nothing");
    // The strip is the lowest 18 of 45 points, pixel rows 54 to 89, with no tolerance. Its width
    // of 64 goes one past the frame and the image ends at 63, so the strip's top is the limit that
    // counts.
    QVERIFY2(inside(changed, deviceBox(QRectF(0, 45 - 18, 64, 18)), 0),
             qPrintable(describe(changed)));
}

void VQPCComponentsTest::toolbarCornersFollowTheFrameWidth()
{
    // The horizontal corner radius is a fraction of the width: 5 points at 63, 10 at 126,
    // while the vertical one stays 5 at a height of 45.
    auto draw = [](qreal width) {
        return render(QSizeF(width, 45), [&](QPainter& p) {
            drawToolbar(p, QStringLiteral("Settings"), QRectF(0, 0, width, 45), Qt::red, Qt::red,
                        false, QString());
        });
    };
    const QImage narrow = draw(63), wide = draw(126);
    // Each probe is 0.25 down from the top edge, so it is clear while x is still under the curve
    // and opaque once past it.
    QCOMPARE(at(narrow, 1, 0.25).alpha(), 0);
    QCOMPARE(at(narrow, 5.5, 0.25).alpha(), 255);
    // With a horizontal radius of 10 and a vertical one of 5, the edge at x = 4.5 starts at 5 - 5
    // * sqrt(1 - 0.55 * 0.55), about 0.8 down, so the probe is still clear there.
    QCOMPARE(at(wide, 4.5, 0.25).alpha(), 0);
    QCOMPARE(at(wide, 10.5, 0.25).alpha(), 255);
    // Vertically both corners end about 5 points down the side.
    QCOMPARE(at(narrow, 0.25, 6).alpha(), 255);
    QCOMPARE(at(wide, 0.25, 6).alpha(), 255);
    QCOMPARE(at(wide, 0.25, 1).alpha(), 0);
}

void VQPCComponentsTest::evenOddHolesStayEmpty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("hole");
    QTest::addColumn<QPointF>("filled");

    // Builds one toolbar row. Both backgrounds are transparent and the title is empty, so a clear
    // pixel at the hole means that nothing was painted there; hole and filled are in frame
    // coordinates.
    auto toolbar = [](const char* which, qreal width, QPointF hole, QPointF filled) {
        const QString name =
            K::drawingNames().filter(QStringLiteral("draw") + QLatin1String(which)).value(0);
        QVariantList a{QRectF(0, 0, width, 45), QColor(Qt::transparent), QColor(Qt::transparent)};
        if (name.contains(QLatin1String("tintColor")))
            a << kTint;
        a << kTitle << false << QString();
        QTest::newRow(which) << name << a << QSizeF(width, 45) << hole << filled;
    };
    // Points are the box origin plus a point of the icon.
    toolbar("AddFiles", 63, QPointF(23.5 + 8, 5 + 13), QPointF(23.5 + 2, 5 + 10));
    toolbar("Feedback", 63, QPointF(21.5 + 10, 9 + 6), QPointF(21.5 + 5, 9 + 8));
    toolbar("Password", 63, QPointF(24 + 7.62, 5 + 13.33), QPointF(24 + 3, 5 + 15));
    toolbar("Settings", 63, QPointF(21.5 + 10, 6 + 10), QPointF(21.5 + 10, 6 + 5.5));
    toolbar("ExtractAll", 63, QPointF(22 + 14, 8 + 6), QPointF(22 + 9, 8 + 6));
    toolbar("ExtractSelected", 86, QPointF(35 + 9, 8 + 10), QPointF(35 + 2, 8 + 8));

    const QRectF square(0, 0, 30, 30);
    QTest::newRow("error") << QStringLiteral("drawErrorFileActionWithFrame:")
                           << QVariantList{square} << square.size() << QPointF(15, 8)
                           << QPointF(15, 13);
    // The pending icon is 21.67 wide, so in a square of 30 it starts at (30 - 21.67) / 2, about
    // 4.17; the offsets added to that are points of the icon.
    QTest::newRow("pending") << QStringLiteral("drawPendingOperationActionWithFrame:")
                             << QVariantList{square} << square.size()
                             << QPointF(4.17 + 8, 4.17 + 14) << QPointF(4.17 + 10.83, 4.17 + 8);
    QTest::newRow("preview") << QStringLiteral("drawPreviewArchiveActionWithFrame:"
                                               "actionButtonTint:")
                             << QVariantList{square, kTint} << square.size()
                             << QPointF(5.25 + 7.04, 5.68 + 7.04) << QPointF(5.25 + 7.04, 5.68 + 1);
    // The ring's square is 75 wide, so it starts at (350 - 75) / 2 = 137.5. The hole is 10 below
    // its top on the vertical axis, and the filled point is its centre, where the plus sign is.
    QTest::newRow("drop area") << QStringLiteral(
                                      "drawDropAcceptViewWithFrame:resizing:titleColor:highlighted:"
                                      "dropInstructionText:")
                               << QVariantList{QRectF(0, 0, 350, 260),
                                               qint64(RB::fitProportionally), kTitle, false,
                                               QString()}
                               << QSizeF(350, 260) << QPointF(137.5 + 37.5, 82.5 + 10)
                               << QPointF(137.5 + 37.5, 82.5 + 37.5);
}

void VQPCComponentsTest::evenOddHolesStayEmpty()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, arguments);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, hole);
    QFETCH(QPointF, filled);
    const QImage image =
        render(size, [&](QPainter& p) { QVERIFY(K::perform(name, p, arguments)); });
    // The hole alone would also be clear if nothing had been painted, so a second point has to be
    // opaque. Alpha 0 and 255 leave no room for antialiasing, so the points must stay away from
    // the outlines.
    QCOMPARE(at(image, hole.x(), hole.y()).alpha(), 0);
    QCOMPARE(at(image, filled.x(), filled.y()).alpha(), 255);
}

void VQPCComponentsTest::rowIconBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<qreal>("ring");

    const QString preview = QStringLiteral("drawPreviewArchiveActionWithFrame:actionButtonTint:");
    const QString compressed =
        QStringLiteral("drawRealCompressedFileActionWithFrame:actionButtonTint:");
    const QString extracted =
        QStringLiteral("drawReavalExtractedActionWithFrame:actionButtonTint:");
    const QString error = QStringLiteral("drawErrorFileActionWithFrame:");
    const QString pending = QStringLiteral("drawPendingOperationActionWithFrame:");
    // The ring of the reveal icons is stroked 2.2 wide on its square, so it reaches 1.1
    // beyond the box.
    QTest::newRow("preview 20") << preview << QSizeF(20, 20) << QRectF(0.25, 0.68, 18.95, 18.95)
                                << 0.0;
    QTest::newRow("preview 30") << preview << QSizeF(30, 30) << QRectF(5.25, 5.68, 18.95, 18.95)
                                << 0.0;
    // The icon keeps its size of 20 whatever the frame: a frame of 20 puts it at 0, and one of 30
    // at (30 - 20) / 2 = 5.
    QTest::newRow("extracted 20") << extracted << QSizeF(20, 20) << QRectF(0, 0, 20, 20) << 1.1;
    QTest::newRow("extracted 30") << extracted << QSizeF(30, 30) << QRectF(5, 5, 20, 20) << 1.1;
    QTest::newRow("error 20") << error << QSizeF(20, 20) << QRectF(0, 0, 20, 20) << 0.0;
    QTest::newRow("error 30") << error << QSizeF(30, 30) << QRectF(5, 5, 20, 20) << 0.0;
    QTest::newRow("error 40") << error << QSizeF(40, 40) << QRectF(10, 10, 20, 20) << 0.0;
    QTest::newRow("pending 20") << pending << QSizeF(20, 20) << QRectF(-0.83, -0.83, 21.67, 21.67)
                                << 0.0;
    QTest::newRow("pending 30") << pending << QSizeF(30, 30) << QRectF(4.17, 4.17, 21.67, 21.67)
                                << 0.0;
    QTest::newRow("compressed 30x42")
        << compressed << QSizeF(30, 42) << QRectF(3.5, 7, 23.5, 32) << 1.1;
    // The icon is 32 high in a frame of 24, from -6 to 26, and the ring takes it to -7.1.
    QTest::newRow("compressed 24x24")
        << compressed << QSizeF(24, 24) << QRectF(0.5, -6, 23.5, 32) << 1.1;
}

void VQPCComponentsTest::rowIconBoxes()
{
    QFETCH(QString, name);
    QFETCH(QSizeF, frame);
    QFETCH(QRectF, box);
    QFETCH(qreal, ring);
    // The frame sits 10 points into a larger image, so that overhangs show.
    const QPointF offset(10, 10);
    QVariantList arguments{QRectF(offset, frame)};
    if (name.contains(QLatin1String("actionButtonTint")))
        arguments << kTint;
    // The extra 20 leaves 10 on each side; the largest overhang in the rows is 7.1, so it is not
    // cut off.
    const QImage image = render(frame + QSizeF(20, 20),
                                [&](QPainter& p) { QVERIFY(K::perform(name, p, arguments)); });
    checkIconBox(image, box.translated(offset).adjusted(-ring, -ring, ring, ring));
}

void VQPCComponentsTest::dropAreaBorderRunsInTenPointDashes()
{
    const QImage image = render(QSizeF(350, 260), [](QPainter& p) {
        K::drawDropAcceptViewWithFrame(p, QRectF(0, 0, 350, 260), RB::fitProportionally, kTitle,
                                       false, QString());
    });
    // Along the top edge, from the border's start at x = 1: runs of 10 points painted and
    // 10 points clear, that is 20 pixels each.
    const int y = 1;
    QList<int> runs;
    bool painted = true;
    int length = 0;
    for (int x = 2; x < 2 * 341; ++x) {
        const bool here = qAlpha(image.pixel(x, y)) > 0;
        if (here == painted) {
            ++length;
            continue;
        }
        // A run is stored only when the colour changes, so the unfinished one at the end of the
        // scan is left out and cannot fail the length check. The 680 pixels scanned hold 34 runs
        // of 20, which leaves room for the 30 asked for.
        runs << length;
        painted = here;
        length = 1;
    }
    QVERIFY2(runs.size() >= 30, qPrintable(QString::number(runs.size())));
    for (int run : std::as_const(runs))
        QVERIFY2(std::abs(run - 20) <= 1, qPrintable(QString::number(run)));
    // The stroke is 2 points wide and translucent.
    QCOMPARE(qAlpha(image.pixel(4, 3)), qAlpha(image.pixel(4, 0)));
    // Pixel column 4 is in the first dash; rows 0 to 3 are the two points of the stroke and row 4
    // is the first below it.
    QCOMPARE(qAlpha(image.pixel(4, 4)), 0);
    // 77 is 0.3 of 255, rounded up from 76.5.
    QVERIFY(std::abs(qAlpha(image.pixel(4, 1)) - 77) <= 2);
}

void VQPCComponentsTest::dropAreaFitsProportionally()
{
    const QString text = QStringLiteral("Drop here");
    const QImage wide = render(QSizeF(700, 260), [&](QPainter& p) {
        K::drawDropAcceptViewWithFrame(p, QRectF(0, 0, 700, 260), RB::fitProportionally, kTitle,
                                       false, text);
    });
    // Centred at scale 1: the margins left and right stay empty.
    QVERIFY(closeTo(paintedBox(wide), deviceBox(QRectF(175, 0, 350, 260))));
    const QImage half = render(QSizeF(175, 130), [&](QPainter& p) {
        K::drawDropAcceptViewWithFrame(p, QRectF(0, 0, 175, 130), RB::fitProportionally, kTitle,
                                       false, text);
    });
    QVERIFY(closeTo(paintedBox(half), deviceBox(QRectF(0, 0, 175, 130))));
    // The ring shrinks with it: its plus sign's centre moves to half the design position.
    QCOMPARE(at(half, 175.0 / 2, (82.5 + 37.5) / 2).alpha(), 255);
}

void VQPCComponentsTest::dropAreaHighlightChangesOnlyTheBorder()
{
    auto draw = [](bool highlighted) {
        return render(QSizeF(350, 260), [&](QPainter& p) {
            K::drawDropAcceptViewWithFrame(p, QRectF(0, 0, 350, 260), RB::fitProportionally, kTitle,
                                           highlighted, QStringLiteral("Drop"));
        });
    };
    const QImage normal = draw(false), highlighted = draw(true);
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            if (normal.pixel(x, y) == highlighted.pixel(x, y))
                continue;
            // The stroke is 2 points wide, so the border is the outer 4 pixels on each side of a
            // 700 x 520 image.
            const bool onBorder = x < 4 || y < 4 || x >= 2 * 350 - 4 || y >= 2 * 260 - 4;
            QVERIFY2(onBorder, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    // Two identical renders would pass the loop untested, so the flag must change something.
    QVERIFY(normal != highlighted);
}

void VQPCComponentsTest::stretchedFooterFillsItsFrame()
{
    const QRectF frame(0, 0, 284, 35);
    const QImage image = render(frame.size(), [&](QPainter& p) {
        K::drawCompressButtonWithFrame(p, frame, RB::stretchToTarget, QString());
    });
    // Opaque everywhere but the rounded corners.
    for (int y = 2 * 3; y < 2 * 32; ++y) {
        // Rows 6 to 63 leave 3 points at the top and bottom for the corners; each column counts,
        // so the fill has to reach both side edges.
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 255);
    }
    // Left of the icon, which starts at 67.94; the text is empty, so nothing else covers the
    // green.
    QVERIFY(sameColor(at(image, 20, 17), K::green()));
    // The icon, scaled by 2 and 1, covers (67.94, 9) to (97.94, 24).
    const QColor grey = K::lightGrey();
    const QImage icon = image.copy();
    // Finds the icon by its colour, because the opaque background leaves no transparent pixels to
    // measure it against.
    const QRect box = pixelBox(icon, [&](QRgb p) { return sameColor(QColor(p), grey, 8); });
    QVERIFY2(closeTo(box, deviceBox(QRectF(67.94, 9, 30, 15)), 2), qPrintable(describe(box)));
    // In the box's opening the green background shows through, the arrow is grey again.
    QVERIFY(sameColor(at(image, 67.94 + 2 * 3, 9 + 6), K::green()));
    // Offsets across are doubled, as the width is stretched from 142 to 284 while the height stays
    // 35: point (7.5, 7) of the icon lies 15 right and 7 down.
    QVERIFY(sameColor(at(image, 67.94 + 2 * 7.5, 9 + 7), grey, 8));
}

void VQPCComponentsTest::performChecksItsArguments()
{
    const QString error = QStringLiteral("drawErrorFileActionWithFrame:");
    const QRectF frame(0, 0, 30, 30);
    // By name it draws what the direct call draws.
    const QImage direct =
        render(frame.size(), [&](QPainter& p) { K::drawErrorFileActionWithFrame(p, frame); });
    const QImage named =
        render(frame.size(), [&](QPainter& p) { QVERIFY(K::perform(error, p, {frame})); });
    QCOMPARE(named, direct);

    const QString compress = QStringLiteral("drawCompressButtonWithFrame:resizing:compressText:");
    struct Bad
    {
        QString name;
        QVariantList arguments;
    };
    // Each entry breaks one rule: an unknown name, no argument, an argument of the wrong type, a
    // behaviour one past the last valid 3, a behaviour given as a string that reads like a number,
    // and a missing text.
    const Bad bad[] = {
        {QStringLiteral("drawNothingWithFrame:"), {frame}},
        {error, {}},
        {error, {QStringLiteral("frame")}},
        {compress, {frame, qint64(4), QStringLiteral("Compress")}},
        {compress, {frame, QStringLiteral("2"), QStringLiteral("Compress")}},
        {compress, {frame, qint64(2)}},
    };
    for (const Bad& b : bad) {
        bool result = true;
        const QImage image =
            render(frame.size(), [&](QPainter& p) { result = K::perform(b.name, p, b.arguments); });
        QVERIFY(!result);
        QVERIFY(paintedBox(image).isEmpty());
    }
    // Pins the size of the name list, so a drawing added or removed means a change here.
    QCOMPARE(K::drawingNames().size(), 19);
}

VQ_QTEST_MAIN(VQPCComponentsTest)
#include "VQPCComponentsTest.moc"
