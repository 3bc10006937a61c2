// The footer, sheet and drop-area drawings: each is drawn once in its own design
// rectangle and fitted into the caller's frame by a resizing behaviour, so that shapes,
// line widths and text all scale together.
#include "VQPCComponents.h"

#include "VQPCPaths.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

using namespace VQPCPaths;

namespace {

constexpr int kSystemFontSize = 13;

/// Scopes the painter to a design rectangle of size dw x dh fitted into the frame.
class DesignSpace
{
public:
    DesignSpace(QPainter& painter, const QRectF& frame, VQPCComponents::ResizingBehavior resizing,
                qreal dw, qreal dh)
        : m_painter(painter)
    {
        // Stretching 142 x 35 to a 284 x 35 frame gives scales of 2 and 1, so text and shapes
        // widen; the proportional behaviours keep both scales equal.
        const QRectF fitted = VQPCComponents::resizedRect(resizing, QRectF(0, 0, dw, dh), frame);
        m_painter.save();
        // The offset is in the frame's units, so it must be applied before the scale; in the
        // reverse order it would be multiplied by it.
        m_painter.translate(fitted.left(), fitted.top());
        m_painter.scale(fitted.width() / dw, fitted.height() / dh);
    }
    // The restore balances the save in the constructor, so the object has to be a named local that
    // lives until the drawing's last step.
    ~DesignSpace() { m_painter.restore(); }
    // A copy would restore the same painter a second time and unbalance its state stack.
    DesignSpace(const DesignSpace&) = delete;
    DesignSpace& operator=(const DesignSpace&) = delete;

private:
    QPainter& m_painter;
};

/// The archive box of the footer buttons, 15 x 15, with its arrow down (into the box) or up.
QPainterPath archiveBoxIcon(bool arrowDown)
{
    QPainterPath path = evenOddPath();
    path.moveTo(1.25, 0);
    path.lineTo(13.75, 0);
    path.lineTo(15, 1.25);
    path.lineTo(15, 13.33);
    // Arc angles count counter-clockwise from three o'clock, so a sweep of -90 runs clockwise on
    // screen. This one goes from (15, 13.33) to (13.33, 15), and the one at the lower left from
    // (1.67, 15) to (0, 13.33).
    path.arcTo(QRectF(11.66, 11.66, 3.34, 3.34), 0, -90);
    path.lineTo(1.67, 15);
    path.arcTo(QRectF(0, 11.66, 3.34, 3.34), 270, -90);
    path.lineTo(0, 1.25);
    path.closeSubpath();
    // This slot and the larger opening below it lie inside the outline, so the even-odd rule turns
    // both into holes through which the button's background shows.
    path.addRect(QRectF(QPointF(1.25, 1.67), QPointF(13.75, 2.47)));
    path.addRect(QRectF(QPointF(1.66, 4.17), QPointF(13.33, 13.33)));
    // The arrow sits in the opening, so even-odd fills it again.
    const qreal shaftLeft = 7.5 - 1.21, shaftRight = 7.5 + 1.21;
    if (arrowDown) {
        addPolygon(path,
                   {{shaftLeft, 5.83},
                    {shaftRight, 5.83},
                    {shaftRight, 8.33},
                    {10.83, 8.33},
                    {7.5, 11.67},
                    {4.16, 8.33},
                    {shaftLeft, 8.33}});
    } else {
        // This is the down arrow mirrored about y = 8.75, the middle of the opening: 5.83 becomes
        // 11.67 and 8.33 becomes 9.17. Changing one arrow means changing the other to match.
        addPolygon(path,
                   {{shaftLeft, 11.67},
                    {shaftLeft, 9.17},
                    {4.16, 9.17},
                    {7.5, 5.83},
                    {10.83, 9.17},
                    {shaftRight, 9.17},
                    {shaftRight, 11.67}});
    }
    return path;
}

QPainterPath dropIcon()
{
    QPainterPath path = evenOddPath();
    const QPointF centre(37.5, 37.5);
    addCircle(path, centre, 37.5);
    // The inner circle cuts a hole in the outer one and leaves a ring 37.5 - 33.335 = 4.165 wide.
    addCircle(path, centre, 33.335);
    // These four values bound a plus sign around 37.5: a and b are the edges of its arms, 4.16
    // apart, and lo and hi their ends, 41.66 apart. It lies inside the ring's hole, so even-odd
    // fills it.
    const qreal a = 35.42, b = 39.58, lo = 16.67, hi = 58.33;
    addPolygon(path,
               {{a, lo},
                {b, lo},
                {b, a},
                {hi, a},
                {hi, b},
                {b, b},
                {b, hi},
                {a, hi},
                {a, b},
                {lo, b},
                {lo, a},
                {a, a}});
    return path;
}

QPainterPath roundedBackground(qreal width, qreal height)
{
    QPainterPath path;
    // The radius is in design units, so the corners grow and shrink with the fitted button.
    path.addRoundedRect(QRectF(0, 0, width, height), 3, 3);
    return path;
}

} // namespace

void VQPCComponents::drawCompressButtonWithFrame(QPainter& painter, const QRectF& frame,
                                                 ResizingBehavior resizing,
                                                 const QString& compressText)
{
    DesignSpace space(painter, frame, resizing, 142, 35);
    fillIcon(painter, roundedBackground(142, 35), green());
    // The text starts right of the icon, whose right edge is at 33.97 + 15 = 48.97, and its strip
    // ends at 53.11 + 88.89 = 142, the button's edge. Longer text wraps, and lines beyond the
    // strip's height are clipped.
    drawTitleBlock(painter, QRectF(53.11, 5.83, 88.89, 23), kSystemFontSize, white(), Qt::AlignLeft,
                   2.5, compressText);
    fillIcon(painter, archiveBoxIcon(true).translated(33.97, 9), lightGrey());
}

void VQPCComponents::drawExtractButtonWithFrame(QPainter& painter, const QRectF& frame,
                                                ResizingBehavior resizing,
                                                const QString& extractText)
{
    DesignSpace space(painter, frame, resizing, 142, 35);
    fillIcon(painter, roundedBackground(142, 35), green());
    // The wider offset moves the icon's right edge to 41 + 15 = 56, so the title strip starts at
    // 61.7 and ends one unit short of the button's edge.
    fillIcon(painter, archiveBoxIcon(false).translated(41, 9), lightGrey());
    drawTitleBlock(painter, QRectF(61.7, 5.83, 79.3, 23), kSystemFontSize, white(), Qt::AlignLeft,
                   2.5, extractText);
}

void VQPCComponents::drawArchiveWithFrame(QPainter& painter, const QRectF& frame)
{
    DesignSpace space(painter, frame, ResizingBehavior::fitProportionally, 24, 24);
    fillIcon(painter, roundedBackground(24, 24), green());
    // The 15-unit box has 4.5 free on each side, which adds up to 24 and centres it in the square.
    fillIcon(painter, archiveBoxIcon(true).translated(4.5, 4.5), lightGrey());
}

void VQPCComponents::drawSecureExtractButtonWithFrame(QPainter& painter, const QRectF& frame,
                                                      ResizingBehavior resizing,
                                                      const QString& securityExtractText)
{
    DesignSpace space(painter, frame, resizing, 140, 35);
    fillIcon(painter, roundedBackground(140, 35), green());
    drawTitleBlock(painter, QRectF(0, 8, 140, 20), 12, white(), Qt::AlignHCenter, 1.5,
                   securityExtractText);
}

void VQPCComponents::drawCancelSecureExtractButtonWithFrame(QPainter& painter, const QRectF& frame,
                                                            ResizingBehavior resizing,
                                                            const QString& cancelSecureExtractText)
{
    DesignSpace space(painter, frame, resizing, 140, 35);
    fillIcon(painter, roundedBackground(140, 35), greyBlue());
    // The strip starts at 9, against 8 in the secure extract button, so a title of equal height
    // sits one unit lower.
    drawTitleBlock(painter, QRectF(0, 9, 140, 20), 12, white(), Qt::AlignHCenter, 1.5,
                   cancelSecureExtractText);
}

void VQPCComponents::drawDropAcceptViewWithFrame(QPainter& painter, const QRectF& frame,
                                                 ResizingBehavior resizing,
                                                 const QColor& titleColor, bool highlighted,
                                                 const QString& dropInstructionText)
{
    DesignSpace space(painter, frame, resizing, 350, 260);

    QColor border = highlighted ? green() : greyBlue();
    // The alpha is set on a local copy, so the icon drawn later in greyBlue() stays opaque.
    border.setAlphaF(0.3f);
    QPen pen(border, 2);
    // A square cap would lengthen each dash by half the pen width at both ends, turning 10 on and
    // 10 off into 12 and 8.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // Qt counts dash lengths in pen widths: 10 on and 10 off at width 2.
    pen.setDashPattern({5, 5});
    pen.setDashOffset(0);
    // This save is nested in the one made by DesignSpace: the matching restore drops the pen,
    // brush and hint but keeps the design scale for the icon and title.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath rect;
    // Insetting by 1, half the pen width, puts the stroke's outer edge exactly on the 350 x 260
    // rectangle instead of spilling past it.
    rect.addRect(QRectF(1, 1, 348, 258));
    painter.drawPath(rect);
    painter.restore();

    // The 75-unit icon is centred across, 137.5 + 37.5 = 175 being half of 350. It ends at 82.5 +
    // 75 = 157.5, which leaves 9.5 before the title strip at 167.
    fillIcon(painter, dropIcon().translated(137.5, 82.5), greyBlue());
    drawTitleBlock(painter, QRectF(0, 167, 350, 25), 15, titleColor, Qt::AlignHCenter, 2,
                   dropInstructionText);
}
