// An overlay that covers its container, optionally tints it or blocks its clicks (the
// mask), and draws a rounded box with an indicator above a status text: a spinner, a
// progress ring, an information, success or error icon, a custom view, or text alone. It
// hides with a short fade and announces its disappearance through its signals.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ProgressIndicatorLayer;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

enum class ProgressHUDPosition { top, center, bottom };

/// What the overlay does to its container: custom tints it with a colour, none lets
/// clicks through, clear blocks them, black dims and blocks.
struct ProgressHUDMaskType
{
    enum class Kind { custom, none, clear, black };
    Kind kind = Kind::none;
    QColor color;

    static ProgressHUDMaskType custom(const QColor& color) { return {Kind::custom, color}; }
    static ProgressHUDMaskType none() { return {Kind::none, {}}; }
    static ProgressHUDMaskType clear() { return {Kind::clear, {}}; }
    static ProgressHUDMaskType black() { return {Kind::black, {}}; }
};

/// Colours of the box and of its indicator.
struct ProgressHUDStyle
{
    enum class Kind { custom, light, dark };
    Kind kind = Kind::light;
    QColor foreground;
    QColor backgroud;

    static ProgressHUDStyle custom(const QColor& foreground, const QColor& backgroud)
    {
        return {Kind::custom, foreground, backgroud};
    }
    static ProgressHUDStyle light() { return {Kind::light, {}, {}}; }
    static ProgressHUDStyle dark() { return {Kind::dark, {}, {}}; }
};

class ProgressHUD : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* willDisappearNotification = "ProgressHUD.willDisappear";
    static constexpr const char* didDisappearNotification = "ProgressHUD.didDisappear";
    static constexpr const char* didReceiveMouseDownEventNotification =
        "ProgressHUD.didReceiveMouseDownEvent";

    enum class Mode { custom, indeterminate, determinate, info, success, error, text };

    /// Without a container the overlay shows in a borderless floating window of its own
    /// that covers the first screen. The creator owns the overlay; a finished hide takes
    /// it out of its container.
    explicit ProgressHUD(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~ProgressHUD() override;

    // Showing. Each fills the container (or the own window), makes the overlay visible
    // and gives it a fin layer.
    void showIndeterminate(const QString& status = QString());
    void showProgress(double progress, const QString& status = QString());
    /// The icon modes dismiss themselves after displayDuration().
    void showInfo(const QString& status);
    void showSuccess(const QString& status);
    void showError(const QString& status);
    void showText(const QString& status);
    /// Shows the view in the indicator area; the overlay takes it.
    void showCustomView(QWidget* view, const QString& status = QString());
    /// Updates the ring of an overlay shown with showProgress().
    void setProgress(double progress);
    double progress() const { return m_progress; }
    /// Hides with a fade after the delay, unless another hide comes first.
    void dismissAfterDelay(double seconds);
    /// How long a message of that length stays, within the shortest and longest times.
    double displayDuration(const QString& status) const;

    /// Starts hiding (QWidget::hide() would skip the notifications and the reset).
    void hide(bool animated);
    /// Target of delayed hides: fades unless the number is present and 0.
    void hideDelayed(std::optional<double> number = std::nullopt);
    void updateLayout();

    Mode mode() const { return m_mode; }
    QWidget* indicator() const { return m_indicator; }
    ProgressIndicatorLayer* progressIndicator() const { return m_progressIndicator; }
    /// The box size written by updateLayout().
    QSizeF hudSize() const { return m_size; }
    bool useAnimation() const { return m_useAnimation; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QString status() const;
    void setCompletionHandler(std::function<void()> handler);
    double minimumDismissTimeInterval() const { return 2; }
    double maximumDismissTimeInterval() const { return 5; }
    QWidget* overlayWindow() const { return m_window; }

    ProgressHUDStyle hudStyle() const { return m_style; }
    void setHudStyle(const ProgressHUDStyle& style);
    ProgressHUDMaskType maskType() const { return m_maskType; }
    void setMaskType(const ProgressHUDMaskType& maskType);
    ProgressHUDPosition position() const { return m_position; }
    void setPosition(ProgressHUDPosition position);
    QWidget* containerView() const { return m_containerView; }
    void setContainerView(QWidget* container) { m_containerView = container; }
    /// Font of the status text, fixed at creation.
    QFont statusFont() const { return m_font; }
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    qreal spinnerSize() const { return m_spinnerSize; }
    void setSpinnerSize(qreal size);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    qreal padding() const { return m_padding; }
    void setPadding(qreal padding);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    bool dismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }

    /// The box, in the overlay's coordinates, as last laid out.
    QRectF boxRect() const;
    /// Current alpha of the overlay, 0 when hidden.
    qreal alphaValue() const;

signals:
    void willDisappear();
    void didDisappear();
    void didReceiveMouseDownEvent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishHide();
    void present(Mode mode, const QString& status, QWidget* view);
    void setAlphaValue(qreal alpha);
    void drawInfoIcon(QPainter& painter, const QRectF& square) const;
    void drawSuccessIcon(QPainter& painter, const QRectF& square) const;
    void drawErrorIcon(QPainter& painter, const QRectF& square) const;
    QColor boxColor() const;
    QColor foregroundColor() const;
    qreal verticalOffset() const;
    /// Flips a rectangle of the overlay's y-up layout into widget coordinates.
    QRectF flipped(const QRectF& yUp) const;
    bool forwardMouseEvent(QMouseEvent* event);

    Mode m_mode = Mode::indeterminate;
    QPointer<QWidget> m_indicator;
    ProgressIndicatorLayer* m_progressIndicator = nullptr;
    QSizeF m_size;
    bool m_useAnimation = true;
    QLabel* m_statusLabel;
    std::function<void()> m_completionHandler;
    double m_progress = 0;
    QPointer<QWidget> m_window;
    ProgressHUDStyle m_style;
    ProgressHUDMaskType m_maskType;
    ProgressHUDPosition m_position = ProgressHUDPosition::bottom;
    QPointer<QWidget> m_containerView;
    QFont m_font;
    qreal m_opacity = 0.9;
    qreal m_spinnerSize = 60;
    qreal m_margin = 18;
    qreal m_padding = 4;
    qreal m_cornerRadius = 15;
    bool m_dismissible = false;

    QGraphicsOpacityEffect* m_fade;
    QPointer<QPropertyAnimation> m_fadeAnimation;
    QTimer* m_delayedHide;
    QPointer<QWidget> m_forwardTarget;
    QPointer<QWidget> m_watchedParent;
};
