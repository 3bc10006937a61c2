// The drawing kit: stateless vector drawings of the toolbar, footer, sheet and row buttons
// and of the drop area. Each operation paints into the caller's painter (widget
// coordinates, y growing downward), fitted to the frame it is given; the drawn buttons
// call it from their paint routines. Every drawing is also reachable by its name.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QPainter;
class QPainterPath;

class VQPCComponents
{
public:
    enum class ResizingBehavior : qint64 {
        fitProportionally = 0,
        fillProportionally = 1,
        stretchToTarget = 2,
        centerUnscaled = 3,
    };

    /// The behaviour with that raw value; no value outside 0 to 3.
    static std::optional<ResizingBehavior> resizingBehavior(qint64 rawValue);
    /// The rectangle that rect takes when fitted into target by the behaviour, centred.
    static QRectF resizedRect(ResizingBehavior behavior, const QRectF& rect, const QRectF& target);

    // Toolbar buttons of the main window (63 x 45 design frame).
    static void drawAddFilesWithFrame(QPainter& painter, const QRectF& frame,
                                      const QColor& bgNormal, const QColor& bgHighlighted,
                                      const QColor& titleColor, bool highlighted,
                                      const QString& addText);
    static void drawDeleteFilesWithFrame(QPainter& painter, const QRectF& frame,
                                         const QColor& bgNormal, const QColor& bgHighlighted,
                                         const QColor& titleColor, bool highlighted,
                                         const QString& deleteText);
    static void drawMoreToolsWithFrame(QPainter& painter, const QRectF& frame,
                                       const QColor& bgNormal, const QColor& bgHighlighted,
                                       const QColor& tintColor, const QColor& titleColor,
                                       bool highlighted, const QString& moreToolText);
    static void drawFeedbackWithFrame(QPainter& painter, const QRectF& frame,
                                      const QColor& bgNormal, const QColor& bgHighlighted,
                                      const QColor& tintColor, const QColor& titleColor,
                                      bool highlighted, const QString& feedbackText);
    static void drawPasswordWithFrame(QPainter& painter, const QRectF& frame,
                                      const QColor& bgNormal, const QColor& bgHighlighted,
                                      const QColor& tintColor, const QColor& titleColor,
                                      bool highlighted, const QString& passwordText);
    static void drawSettingsWithFrame(QPainter& painter, const QRectF& frame,
                                      const QColor& bgNormal, const QColor& bgHighlighted,
                                      const QColor& tintColor, const QColor& titleColor,
                                      bool highlighted, const QString& settingsText);
    static void drawTipsWithFrame(QPainter& painter, const QRectF& frame, const QColor& bgNormal,
                                  const QColor& bgHighlighted, const QColor& tintColor,
                                  const QColor& titleColor, bool highlighted,
                                  const QString& tipsText);
    // Toolbar buttons of the archive preview window (63 x 45, 86 x 45 for extract selected).
    static void drawExtractAllWithFrame(QPainter& painter, const QRectF& frame,
                                        const QColor& bgNormal, const QColor& bgHighlighted,
                                        const QColor& titleColor, bool highlighted,
                                        const QString& extractAllText);
    static void drawExtractSelectedWithFrame(QPainter& painter, const QRectF& frame,
                                             const QColor& bgNormal, const QColor& bgHighlighted,
                                             const QColor& titleColor, bool highlighted,
                                             const QString& extractSelectedText);

    // Footer and sheet buttons and the drop area, drawn in a design rectangle fitted into
    // the frame.
    static void drawCompressButtonWithFrame(QPainter& painter, const QRectF& frame,
                                            ResizingBehavior resizing, const QString& compressText);
    static void drawExtractButtonWithFrame(QPainter& painter, const QRectF& frame,
                                           ResizingBehavior resizing, const QString& extractText);
    static void drawSecureExtractButtonWithFrame(QPainter& painter, const QRectF& frame,
                                                 ResizingBehavior resizing,
                                                 const QString& securityExtractText);
    static void drawCancelSecureExtractButtonWithFrame(QPainter& painter, const QRectF& frame,
                                                       ResizingBehavior resizing,
                                                       const QString& cancelSecureExtractText);
    static void drawDropAcceptViewWithFrame(QPainter& painter, const QRectF& frame,
                                            ResizingBehavior resizing, const QColor& titleColor,
                                            bool highlighted, const QString& dropInstructionText);
    /// The picture of an archive that the file managers show for every archive: the
    /// footer's archive box on the footer's green, in a square fitted into the frame.
    static void drawArchiveWithFrame(QPainter& painter, const QRectF& frame);

    // Row action icons and markers: fixed-size icons centred in the frame.
    static void drawPreviewArchiveActionWithFrame(QPainter& painter, const QRectF& frame,
                                                  const QColor& actionButtonTint);
    static void drawRealCompressedFileActionWithFrame(QPainter& painter, const QRectF& frame,
                                                      const QColor& actionButtonTint);
    static void drawReavalExtractedActionWithFrame(QPainter& painter, const QRectF& frame,
                                                   const QColor& actionButtonTint);
    static void drawErrorFileActionWithFrame(QPainter& painter, const QRectF& frame);
    static void drawPendingOperationActionWithFrame(QPainter& painter, const QRectF& frame);

    /// Runs the drawing named by its full name (for example
    /// "drawErrorFileActionWithFrame:") with the arguments after the painter: the frame as
    /// a QRectF, colours as QColor, flags as bool, texts as QString, a resizing behaviour
    /// as its integer. Returns false, drawing nothing, for an unknown name or arguments of
    /// the wrong number or kind.
    static bool perform(const QString& name, QPainter& painter, const QVariantList& arguments);
    /// The names perform() knows, in the order of the drawing set.
    static QStringList drawingNames();

    /// The artwork's title face at a size in pixels of the drawing space (the nearest
    /// medium-weight sans-serif face where the artwork's own is missing).
    static QFont artworkFont(int pixelSize);
    /// Font size of the toolbar titles.
    static constexpr int labelFontSize = 10;

    // Fixed colours of the artwork.
    static QColor green();
    static QColor red();
    static QColor white();
    static QColor lightGrey();
    static QColor greyBlue();
    static QColor amber();

private:
    // Common steps of the toolbar drawings.
    static void drawToolbarBackground(QPainter& painter, const QRectF& frame, const QColor& fill,
                                      qreal radiusFraction, qreal insetFraction);
    static void drawToolbarTitle(QPainter& painter, const QRectF& strip, const QColor& titleColor,
                                 const QString& text);
    static void drawToolbarButton(QPainter& painter, const QRectF& frame, const QColor& bgNormal,
                                  const QColor& bgHighlighted, const QColor& titleColor,
                                  bool highlighted, const QString& text, const QPainterPath& icon,
                                  const QColor& iconColor);
    // The title block of the design-rectangle drawings.
    static void drawTitleBlock(QPainter& painter, const QRectF& textRect, int pixelSize,
                               const QColor& color, Qt::Alignment alignment, qreal raise,
                               const QString& text);
    // Fills a path with the even-odd rule in one colour, without an outline.
    static void fillIcon(QPainter& painter, const QPainterPath& path, const QColor& color);
    static void drawRingWithArrow(QPainter& painter, const QPointF& origin, const QColor& color);
};
