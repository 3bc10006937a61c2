// The nine toolbar drawings: a hover background, the title strip along the bottom and an
// icon in a fixed-size box near the top, centred horizontally in whole or half points.
#include "VQPCComponents.h"

#include "VQPCPaths.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

using namespace VQPCPaths;

namespace {

// In points, counted upward from the frame's bottom edge by titleStrip.
constexpr qreal kStripHeight = 18;

// Places the strip by subtracting its height from the frame's bottom, so a frame 60 high with its
// top at 0 gets a strip from 42 to 60. The width is passed separately because drawTipsWithFrame
// rounds it while drawExtractSelectedWithFrame takes the frame's own.
QRectF titleStrip(const QRectF& frame, qreal width)
{
    return QRectF(frame.left(), frame.bottom() - kStripHeight, width, kStripHeight);
}

// Icons, in the coordinates of their own box (origin top-left, y downward).

QPainterPath addFilesIcon()
{
    // With the even-odd rule a subpath lying inside another one becomes a hole. The fold and the
    // plus sign below are therefore cut out of the page and show the button's background; they
    // must not overlap each other, or the shared part would be filled again.
    QPainterPath path = evenOddPath();
    // The page, its top-right corner cut along the diagonal from (10, 0) to (16, 6).
    path.moveTo(2, 0);
    path.lineTo(10, 0);
    path.lineTo(16, 6);
    path.lineTo(16, 18);
    // Each arcTo starts where the previous line ended, because otherwise Qt would join the two
    // with an extra line. Here angle 0 of the 4 by 4 square is (16, 18), and the sweep of -90,
    // clockwise on screen, ends at (14, 20).
    path.arcTo(QRectF(12, 16, 4, 4), 0, -90);
    path.lineTo(2, 20);
    path.arcTo(QRectF(0, 16, 4, 4), 270, -90);
    path.lineTo(0, 2);
    path.arcTo(QRectF(0, 0, 4, 4), 180, -90);
    path.closeSubpath();
    // The fold's long side runs parallel to the cut corner: x - y is 7.5 along it and 10 along the
    // cut, which leaves an even rim of page between them.
    addPolygon(path, {{9, 1.5}, {9, 7}, {14.5, 7}});
    addPolygon(path,
               {{7, 9},
                {9, 9},
                {9, 12},
                {12, 12},
                {12, 14},
                {9, 14},
                {9, 17},
                {7, 17},
                {7, 14},
                {4, 14},
                {4, 12},
                {7, 12}});
    return path;
}

// The lid, with its raised grip, ends at y 3.33 and the can begins at 4.44, so the two stay
// separate shapes with a gap of 1.11. Only the can's bottom corners are rounded.
QPainterPath deleteFilesIcon()
{
    QPainterPath path = evenOddPath();
    addPolygon(path,
               {{0, 1.11},
                {3.89, 1.11},
                {5, 0},
                {10.56, 0},
                {11.67, 1.11},
                {15.56, 1.11},
                {15.56, 3.33},
                {0, 3.33}});
    addRoundedRect(path, QRectF(QPointF(1.11, 4.44), QPointF(14.44, 20)), 0, 0, 2.22, 2.22);
    return path;
}

QPainterPath moreToolsIcon()
{
    QPainterPath path = evenOddPath();
    // Each step is a tile plus a gap of 1.18: 5.88 + 1.18 = 7.06 across and 7.06 + 1.18 = 8.24
    // down. Three columns by two rows thus fill 20 by 15.3, and the 20 is the width
    // drawMoreToolsWithFrame centres.
    for (qreal y : {0.0, 8.24}) {
        for (qreal x : {0.0, 7.06, 14.12})
            path.addRect(QRectF(x, y, 5.88, 7.06));
    }
    return path;
}

QPainterPath feedbackIcon()
{
    QPainterPath path = evenOddPath();
    // The bubble; its bottom-left corner runs down into the tail.
    path.moveTo(2, 0);
    path.lineTo(18, 0);
    path.arcTo(QRectF(16, 0, 4, 4), 90, -90);
    path.lineTo(20, 14);
    path.arcTo(QRectF(16, 12, 4, 4), 0, -90);
    // The bubble's lower edge is at y 16. From (4, 16) the outline slants down to the tail's point
    // at (0, 20) and then goes straight up the left side, so this corner has no arc.
    path.lineTo(4, 16);
    path.lineTo(0, 20);
    path.lineTo(0, 2);
    path.arcTo(QRectF(0, 0, 4, 4), 180, -90);
    path.closeSubpath();
    // These two bars lie wholly inside the bubble, so even-odd cuts them out as an exclamation
    // mark with a gap of 2 between stroke and dot.
    path.addRect(QRectF(QPointF(9, 4), QPointF(11, 8)));
    path.addRect(QRectF(QPointF(9, 10), QPointF(11, 12)));
    return path;
}

QPainterPath passwordIcon()
{
    QPainterPath path = evenOddPath();
    addRoundedRect(path, QRectF(QPointF(0, 6.67), QPointF(15.24, 20)), 1.9, 1.9, 1.9, 1.9);
    // The shackle ends on the body's top edge: an overlap would cut it out of the body.
    const QPointF centre(7.62, 4.76);
    const qreal outer = 4.76, inner = 2.95;
    // The shackle is one closed band: up the outer left side, clockwise over the top, down to the
    // body, then back along the inner half circle counter-clockwise. The opposite sweeps, -180 and
    // 180, keep the outline from crossing itself. The band is 4.76 - 2.95 = 1.81 thick.
    path.moveTo(centre.x() - outer, 6.67);
    path.lineTo(centre.x() - outer, centre.y());
    path.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), 180, -180);
    path.lineTo(centre.x() + outer, 6.67);
    path.lineTo(centre.x() + inner, 6.67);
    path.lineTo(centre.x() + inner, centre.y());
    path.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), 0, 180);
    path.lineTo(centre.x() - inner, 6.67);
    path.closeSubpath();
    // The keyhole, a hole because it lies inside the body.
    addCircle(path, QPointF(7.62, 13.33), 1.9);
    return path;
}

QPointF polar(const QPointF& centre, qreal radius, qreal degrees)
{
    // Angles as Qt counts them: 0 at three o'clock, counter-clockwise on screen.
    const qreal a = qDegreesToRadians(degrees);
    // The sine is subtracted because y grows downward: 90 degrees at radius 10 around (10, 10)
    // gives (10, 0), the top. settingsIcon relies on these points agreeing with arcTo's angles.
    return QPointF(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
}

// Walks once clockwise round the gear, starting at the left foot of the top tooth. For each of six
// teeth it draws a flank up to the tip circle, the tip arc, a flank down to the root circle and
// the arc of the valley. The circle added last becomes the axle hole.
QPainterPath settingsIcon()
{
    QPainterPath path = evenOddPath();
    const QPointF centre(10, 10);
    const qreal tip = 10, root = 7.7;
    const qreal tipHalf = qRadiansToDegrees(std::asin(2.06 / tip)); // top tooth 7.94 to 12.06
    // In degrees on the root circle. A tooth's foot takes 2 * 19 = 38 of its 60 degrees, leaving
    // 22 for the valley; a value of 30 or more would leave no valley.
    const qreal rootHalf = 19;
    const QRectF tipCircle(0, 0, 20, 20);
    const QRectF rootCircle(centre.x() - root, centre.y() - root, 2 * root, 2 * root);
    path.moveTo(polar(centre, root, 90 + rootHalf));
    for (int tooth = 0; tooth < 6; ++tooth) {
        const qreal axis = 90 - 60 * tooth;
        path.lineTo(polar(centre, tip, axis + tipHalf));
        path.arcTo(tipCircle, axis + tipHalf, -2 * tipHalf);
        path.lineTo(polar(centre, root, axis - rootHalf));
        // The valley ends exactly where the next tooth starts. For the top tooth it runs from 90 -
        // 19 = 71 down by 22 to 49, which is the next axis, 30, plus 19. After the sixth tooth the
        // outline is back at its starting point.
        path.arcTo(rootCircle, axis - rootHalf, -(60 - 2 * rootHalf));
    }
    path.closeSubpath();
    addCircle(path, centre, 3.86);
    return path;
}

// Adds a rectangle turned along the axis. Only the axis's direction counts, since it is scaled to
// length 1 first; it must not be (0, 0), which would divide by zero. The corners are listed in
// order round the bar so that its sides do not cross.
void addSlantedBar(QPainterPath& path, const QPointF& centre, const QPointF& axis, qreal length,
                   qreal width)
{
    const QPointF u = axis / std::hypot(axis.x(), axis.y());
    const QPointF v(-u.y(), u.x());
    const QPointF a = u * (length / 2), b = v * (width / 2);
    addPolygon(path, {centre - a - b, centre + a - b, centre + a + b, centre - a + b});
}

QPainterPath tipsIcon()
{
    QPainterPath path = evenOddPath();
    // The glass meets the socket's sides exactly where its circle is 5.5 wide.
    const QPointF glass(10.08, 10.04);
    const qreal radius = 5.5;
    path.moveTo(7.33, 19.2);
    path.lineTo(7.33, 14.8);
    // The socket's half width, 2.75, is half the radius, so its sides meet the circle 30 degrees
    // either side of straight down, at 240 and 300. The height there is 10.04 + 5.5 * sin 60 =
    // 14.8, the end of the line above. The sweep of -300 goes the long way, over the top.
    path.arcTo(QRectF(glass.x() - radius, glass.y() - radius, 2 * radius, 2 * radius), 240, -300);
    path.lineTo(12.83, 19.2);
    path.closeSubpath();
    path.addRect(QRectF(QPointF(9.17, 0), QPointF(11, 2.7)));
    path.addRect(QRectF(QPointF(0, 9.12), QPointF(2.75, 10.95)));
    path.addRect(QRectF(QPointF(17.42, 9.12), QPointF(20.17, 10.95)));
    // The two slanted rays point at the glass from the upper left and upper right, with the same
    // width, 1.83, as the upright ray.
    addSlantedBar(path, QPointF(3.8, 3.75), QPointF(1, 1), 2.7, 1.83);
    addSlantedBar(path, QPointF(16.4, 3.75), QPointF(-1, 1), 2.7, 1.83);
    return path;
}

QPainterPath extractAllIcon()
{
    QPainterPath path = evenOddPath();
    path.addRoundedRect(QRectF(QPointF(8, 0), QPointF(20, 10)), 2, 2);
    // A hole in the front window that leaves a border 2 wide at the sides and bottom and 4 at the
    // top, like a title bar.
    path.addRect(QRectF(QPointF(10, 4), QPointF(18, 8)));
    // Edges of the two windows behind, each an L with a rounded outer corner.
    for (const QPointF& step : {QPointF(4, 5), QPointF(0, 9)}) {
        // Each L keeps 2 points clear of the window in front. The first has its arms at x 4 to 6
        // and y 12 to 14, while the front window begins at x 8 and ends at y 10. Overlapping
        // shapes would cut holes in each other.
        const qreal x = step.x(), y = step.y();
        path.moveTo(x, y);
        path.lineTo(x + 2, y);
        path.lineTo(x + 2, y + 7);
        path.lineTo(x + 11, y + 7);
        path.lineTo(x + 11, y + 9);
        path.lineTo(x + 2, y + 9);
        path.arcTo(QRectF(x, y + 5, 4, 4), 270, -90);
        path.closeSubpath();
    }
    return path;
}

QPainterPath extractSelectedIcon()
{
    QPainterPath path = evenOddPath();
    path.moveTo(1.5, 0);
    path.lineTo(16.5, 0);
    path.lineTo(18, 1.5);
    path.lineTo(18, 16);
    path.arcTo(QRectF(14, 14, 4, 4), 0, -90);
    path.lineTo(2, 18);
    path.arcTo(QRectF(0, 14, 4, 4), 270, -90);
    path.lineTo(0, 1.5);
    // Closing also draws the last edge, the slanted top-left corner from (0, 1.5) to (1.5, 0).
    path.closeSubpath();
    path.addRect(QRectF(QPointF(2.12, 1), QPointF(15.87, 2)));
    // The slot above and this upward arrow are both holes in the box.
    addPolygon(path, {{9, 6.5}, {14.5, 12}, {11, 12}, {11, 14}, {7, 14}, {7, 12}, {3.5, 12}});
    return path;
}

} // namespace

void VQPCComponents::drawAddFilesWithFrame(QPainter& painter, const QRectF& frame,
                                           const QColor& bgNormal, const QColor& bgHighlighted,
                                           const QColor& titleColor, bool highlighted,
                                           const QString& addText)
{
    // Takes a little under half of the free width, rounds it down and adds a half, so the offset
    // from the frame's left is a whole number plus 0.5. A frame 70 wide gives 54 * 0.49038 =
    // 26.48, hence 26.5.
    const QPointF box(frame.left() + std::floor((frame.width() - 16) * 0.49038) + 0.5,
                      frame.top() + 5);
    drawToolbarButton(painter, frame, bgNormal, bgHighlighted, titleColor, highlighted, addText,
                      addFilesIcon().translated(box), green());
}

void VQPCComponents::drawDeleteFilesWithFrame(QPainter& painter, const QRectF& frame,
                                              const QColor& bgNormal, const QColor& bgHighlighted,
                                              const QColor& titleColor, bool highlighted,
                                              const QString& deleteText)
{
    // Here the offset is rounded to the nearest whole point: a frame 70 wide gives 54.44 * 0.49576
    // = 26.99, hence 27.
    const QPointF box(frame.left() + std::floor((frame.width() - 15.56) * 0.49576 + 0.5),
                      frame.top() + 6);
    drawToolbarButton(painter, frame, bgNormal, bgHighlighted, titleColor, highlighted, deleteText,
                      deleteFilesIcon().translated(box), red());
}

void VQPCComponents::drawMoreToolsWithFrame(QPainter& painter, const QRectF& frame,
                                            const QColor& bgNormal, const QColor& bgHighlighted,
                                            const QColor& tintColor, const QColor& titleColor,
                                            bool highlighted, const QString& moreToolText)
{
    // The width 20 must match the icon's own box. The same formula serves the other 20-wide tinted
    // icons, feedback and settings; a frame 70 wide gives 24.5.
    const QPointF box(frame.left() + std::floor((frame.width() - 20) * 0.48958) + 0.5,
                      frame.top() + 10);
    drawToolbarButton(painter, frame, bgNormal, bgHighlighted, titleColor, highlighted,
                      moreToolText, moreToolsIcon().translated(box), tintColor);
}

void VQPCComponents::drawFeedbackWithFrame(QPainter& painter, const QRectF& frame,
                                           const QColor& bgNormal, const QColor& bgHighlighted,
                                           const QColor& tintColor, const QColor& titleColor,
                                           bool highlighted, const QString& feedbackText)
{
    const QPointF box(frame.left() + std::floor((frame.width() - 20) * 0.48958) + 0.5,
                      frame.top() + 9);
    drawToolbarButton(painter, frame, bgNormal, bgHighlighted, titleColor, highlighted,
                      feedbackText, feedbackIcon().translated(box), tintColor);
}

void VQPCComponents::drawPasswordWithFrame(QPainter& painter, const QRectF& frame,
                                           const QColor& bgNormal, const QColor& bgHighlighted,
                                           const QColor& tintColor, const QColor& titleColor,
                                           bool highlighted, const QString& passwordText)
{
    // Rounded to a whole point, as for the delete icon; 15.24 is the width of the lock's body.
    const QPointF box(frame.left() + std::floor((frame.width() - 15.24) * 0.49278 + 0.5),
                      frame.top() + 5);
    drawToolbarButton(painter, frame, bgNormal, bgHighlighted, titleColor, highlighted,
                      passwordText, passwordIcon().translated(box), tintColor);
}

void VQPCComponents::drawSettingsWithFrame(QPainter& painter, const QRectF& frame,
                                           const QColor& bgNormal, const QColor& bgHighlighted,
                                           const QColor& tintColor, const QColor& titleColor,
                                           bool highlighted, const QString& settingsText)
{
    const QPointF box(frame.left() + std::floor((frame.width() - 20) * 0.48958) + 0.5,
                      frame.top() + 6);
    drawToolbarButton(painter, frame, bgNormal, bgHighlighted, titleColor, highlighted,
                      settingsText, settingsIcon().translated(box), tintColor);
}

// Paints its layers itself, background first so that it does not cover the title and icon. The
// rounded strip can differ from the frame by up to half a point: a width of 63.5 gives a strip of
// 64, and 63.4 gives 63.
void VQPCComponents::drawTipsWithFrame(QPainter& painter, const QRectF& frame,
                                       const QColor& bgNormal, const QColor& bgHighlighted,
                                       const QColor& tintColor, const QColor& titleColor,
                                       bool highlighted, const QString& tipsText)
{
    drawToolbarBackground(painter, frame, highlighted ? bgHighlighted : bgNormal, 0.07937, 0.03553);
    // This strip is the frame's width rounded to whole points, halves upward.
    drawToolbarTitle(painter, titleStrip(frame, std::floor(frame.width() - 0.5) + 1), titleColor,
                     tipsText);
    // The 0.42 brings the glass's centre, at x 10.08 in the icon, to a half point. A frame 63 wide
    // gives 21.42, so the centre falls at 31.5, the middle of the frame.
    const QPointF box(frame.left() + std::floor((frame.width() - 20.17) * 0.48955 + 0.08) + 0.42,
                      frame.top() + 6.42);
    fillIcon(painter, tipsIcon().translated(box), tintColor);
}

void VQPCComponents::drawExtractAllWithFrame(QPainter& painter, const QRectF& frame,
                                             const QColor& bgNormal, const QColor& bgHighlighted,
                                             const QColor& titleColor, bool highlighted,
                                             const QString& extractAllText)
{
    // Half of the free width, with halves rounded up: a frame 63 wide leaves 43, so 21.5 becomes
    // 22.
    const QPointF box(frame.left() + std::floor((frame.width() - 20) * 0.5 + 0.5), frame.top() + 8);
    drawToolbarButton(painter, frame, bgNormal, bgHighlighted, titleColor, highlighted,
                      extractAllText, extractAllIcon().translated(box), green());
}

// Paints background, title and icon in that order, like drawTipsWithFrame, but the strip keeps the
// frame's exact width. The corner proportion works out as 86 * 0.05814 = 5.
void VQPCComponents::drawExtractSelectedWithFrame(QPainter& painter, const QRectF& frame,
                                                  const QColor& bgNormal,
                                                  const QColor& bgHighlighted,
                                                  const QColor& titleColor, bool highlighted,
                                                  const QString& extractSelectedText)
{
    // Made for an 86-point frame: a narrower corner proportion keeps the radius at 5.
    drawToolbarBackground(painter, frame, highlighted ? bgHighlighted : bgNormal, 0.05814, 0.02603);
    drawToolbarTitle(painter, titleStrip(frame, frame.width()), titleColor, extractSelectedText);
    // The factor is slightly over a half: an 86-point frame gives 68 * 0.50794 + 0.5 = 35.04,
    // hence 35, one point right of the exact middle.
    const QPointF box(frame.left() + std::floor((frame.width() - 18) * 0.50794 + 0.5),
                      frame.top() + 8);
    fillIcon(painter, extractSelectedIcon().translated(box), green());
}
