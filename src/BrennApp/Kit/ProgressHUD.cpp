/*
 * Shows a status overlay inside a container widget, or in a window of its own when no container is
 * set. The show calls go through present(), which replaces the indicator, moves the overlay into
 * its host and makes it opaque; info, success and error then start the single-shot hide timer.
 * hide() leads to finishHide(), at once or after a fade, which detaches the overlay, runs the
 * completion handler and drops the indicator. One fin layer is made at the first show and reused
 * by later ones.
 */
#include "ProgressHUD.h"

#include "ProgressIndicatorLayer.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kHideFadeMs = 200;

/// Shows a fin layer in the indicator area and repaints as it turns.
class SpinnerHost : public QWidget
{
public:
    SpinnerHost(ProgressIndicatorLayer* layer, qreal side, QWidget* parent)
        : QWidget(parent)
        , m_layer(layer)
    {
        // Lets clicks on the spinner reach the overlay, whose handlers decide whether to forward
        // or swallow them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(int(side), int(side));
        m_layer->setFrame(QRectF(0, 0, side, side));
        connect(m_layer, &VQLayer::needsDisplay, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_layer)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        m_layer->render(painter);
    }

private:
    // Not owned: the overlay reuses the layer for later spinners, so this widget must not delete
    // it.
    QPointer<ProgressIndicatorLayer> m_layer;
};

} // namespace

ProgressHUD::ProgressHUD(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_statusLabel(new QLabel(this))
    , m_font(QApplication::font())
    , m_fade(new QGraphicsOpacityEffect(this))
    , m_delayedHide(new QTimer(this))
{
    m_font.setPixelSize(18);
    setGeometry(frame);
    m_fade->setOpacity(0);
    setGraphicsEffect(m_fade);
    QWidget::hide();

    m_statusLabel->setFont(m_font);
    m_statusLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setGeometry(0, 0, 0, 0);

    m_delayedHide->setSingleShot(true);
    connect(m_delayedHide, &QTimer::timeout, this, [this] { hideDelayed(); });

    // The overlay's own window, for showing without a container: borderless, floating,
    // transparent, over the first screen.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        // With no screen m_window stays null, and a show without a container then gives up early
        // in present().
        m_window =
            new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        m_window->setAttribute(Qt::WA_TranslucentBackground);
        m_window->setGeometry(screens.first()->geometry());
    }
}

ProgressHUD::~ProgressHUD()
{
    delete m_window.data();
}

QString ProgressHUD::status() const
{
    return m_statusLabel->text();
}

void ProgressHUD::setCompletionHandler(std::function<void()> handler)
{
    m_completionHandler = std::move(handler);
}

void ProgressHUD::setHudStyle(const ProgressHUDStyle& style)
{
    m_style = style;
    m_statusLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                     .arg(foregroundColor().name(QColor::HexArgb)));
    if (m_progressIndicator)
        m_progressIndicator->setColor(foregroundColor());
    update();
}

void ProgressHUD::setMaskType(const ProgressHUDMaskType& maskType)
{
    m_maskType = maskType;
    update();
}

void ProgressHUD::setPosition(ProgressHUDPosition position)
{
    m_position = position;
    updateLayout();
    update();
}

void ProgressHUD::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void ProgressHUD::setSpinnerSize(qreal size)
{
    // present() reads this when it makes a spinner; the setter itself does not resize one already
    // shown.
    m_spinnerSize = size;
    update();
}

void ProgressHUD::setMargin(qreal margin)
{
    m_margin = margin;
    update();
}

void ProgressHUD::setPadding(qreal padding)
{
    m_padding = padding;
    update();
}

void ProgressHUD::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

qreal ProgressHUD::alphaValue() const
{
    // A hidden overlay reports 0 whatever opacity the effect still holds.
    return isHidden() ? 0 : m_fade->opacity();
}

void ProgressHUD::setAlphaValue(qreal alpha)
{
    // A fade stopped before its end does not emit finished(), so finishHide() is not run. This is
    // how a show during a fade cancels the hide.
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    m_fade->setOpacity(alpha);
}

void ProgressHUD::showIndeterminate(const QString& status)
{
    present(Mode::indeterminate, status, nullptr);
}

void ProgressHUD::showProgress(double progress, const QString& status)
{
    m_progress = progress;
    present(Mode::determinate, status, nullptr);
}

void ProgressHUD::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void ProgressHUD::showInfo(const QString& status)
{
    present(Mode::info, status, nullptr);
    // Must follow present(), which stops the hide timer.
    dismissAfterDelay(displayDuration(status));
}

void ProgressHUD::showSuccess(const QString& status)
{
    present(Mode::success, status, nullptr);
    dismissAfterDelay(displayDuration(status));
}

void ProgressHUD::showError(const QString& status)
{
    present(Mode::error, status, nullptr);
    dismissAfterDelay(displayDuration(status));
}

void ProgressHUD::showText(const QString& status)
{
    present(Mode::text, status, nullptr);
}

void ProgressHUD::showCustomView(QWidget* view, const QString& status)
{
    present(Mode::custom, status, view);
}

double ProgressHUD::displayDuration(const QString& status) const
{
    // A status of 20 UTF-16 units asks for 0.5 + 0.06 * 20 = 1.7 seconds before clamping. The
    // minimum interval must not exceed the maximum, or std::clamp is undefined.
    const double wanted = 0.5 + 0.06 * status.size();
    return std::clamp(wanted, minimumDismissTimeInterval(), maximumDismissTimeInterval());
}

void ProgressHUD::dismissAfterDelay(double seconds)
{
    // Starting a running timer restarts it, so the latest delay wins; 1.25 seconds becomes 1250
    // ms.
    m_delayedHide->start(int(seconds * 1000));
}

void ProgressHUD::present(Mode mode, const QString& status, QWidget* view)
{
    QWidget* host = m_containerView ? m_containerView.data() : m_window.data();
    if (!host) {
        // The overlay takes over a custom view, so the view is disposed of even when there is no
        // host to show it in.
        if (view)
            view->deleteLater();
        return;
    }
    // A timed hide left from the previous message would otherwise close the new one early.
    m_delayedHide->stop();
    if (!m_progressIndicator) {
        m_progressIndicator = new ProgressIndicatorLayer(this);
        m_progressIndicator->setColor(foregroundColor());
    }
    // Showing the same custom view again must not delete it.
    if (m_indicator && m_indicator != view)
        m_indicator->deleteLater();
    m_indicator = nullptr;
    m_progressIndicator->stopAnimation();

    m_mode = mode;
    if (mode == Mode::indeterminate) {
        m_indicator = new SpinnerHost(m_progressIndicator, m_spinnerSize, this);
        m_progressIndicator->startAnimation();
    } else if (mode == Mode::custom && view) {
        view->setParent(this);
        m_indicator = view;
    }
    // setParent() hides a widget, and a child created under a visible parent starts hidden, so
    // both kinds of indicator need this.
    if (m_indicator)
        m_indicator->show();
    m_statusLabel->setText(status);
    setHudStyle(m_style);

    // The resize filter moves along with the overlay, so only the current host triggers a new
    // layout.
    if (parentWidget() != host) {
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        setParent(host);
        host->installEventFilter(this);
        m_watchedParent = host;
    }
    if (host == m_window)
        m_window->show();
    updateLayout();
    raise();
    QWidget::show();
    setAlphaValue(1);
    update();
}

void ProgressHUD::hide(bool animated)
{
    emit willDisappear();
    // Remembered for a later dismissal by mouse press, which repeats this choice.
    m_useAnimation = animated;
    m_delayedHide->stop();
    if (!animated) {
        setAlphaValue(0);
        finishHide();
        return;
    }
    // Without a start value the fade begins at the current opacity, so a repeated hide() continues
    // from there instead of jumping back to opaque.
    auto* fade = new QPropertyAnimation(m_fade, "opacity", this);
    fade->setDuration(kHideFadeMs);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &ProgressHUD::finishHide);
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    m_fadeAnimation = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ProgressHUD::hideDelayed(std::optional<double> number)
{
    m_delayedHide->stop();
    // No number or a non-zero one fades; 0 hides at once.
    hide(!number || *number != 0);
}

void ProgressHUD::finishHide()
{
    // Every hide ends here in full, with or without a fin layer: an overlay left in its
    // container, however transparent, would still take the container's clicks.
    if (m_progressIndicator)
        m_progressIndicator->stopAnimation();
    setAlphaValue(0);
    QWidget::hide();
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = nullptr;
    m_forwardTarget = nullptr;
    // From here no parent will delete the overlay, and the next present() attaches it to a host
    // afresh.
    setParent(nullptr);
    if (m_completionHandler) {
        // The handler may delete the overlay.
        const QPointer<ProgressHUD> self(this);
        // The overlay is already hidden and detached, but status() still returns the message,
        // which is cleared only afterwards.
        m_completionHandler();
        if (!self)
            return;
    }
    if (m_indicator) {
        // This also deletes a custom view, so a caller needs a new one for the next show.
        m_indicator->setParent(nullptr);
        m_indicator->deleteLater();
        m_indicator = nullptr;
    }
    m_statusLabel->setText(QString());
    if (m_window)
        m_window->close();
    emit didDisappear();
}

bool ProgressHUD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        updateLayout();
    return QWidget::eventFilter(watched, event);
}

void ProgressHUD::mousePressEvent(QMouseEvent* event)
{
    emit didReceiveMouseDownEvent();
    if (m_maskType.kind == ProgressHUDMaskType::Kind::none)
        forwardMouseEvent(event);
    else
        event->accept();
    // Queued on the overlay, so the call is dropped if the overlay is deleted first.
    if (m_dismissible) {
        // Not inside the event's handling: the hide may take the overlay away.
        QMetaObject::invokeMethod(
            this, [this] { hide(m_useAnimation); }, Qt::QueuedConnection);
    }
}

void ProgressHUD::mouseReleaseEvent(QMouseEvent* event)
{
    if (!forwardMouseEvent(event))
        event->accept();
    // buttons() lists what is still held after this release; the target is kept until the last
    // button is up.
    if (event->buttons() == Qt::NoButton)
        m_forwardTarget = nullptr;
}

void ProgressHUD::mouseMoveEvent(QMouseEvent* event)
{
    if (!forwardMouseEvent(event))
        event->accept();
}

bool ProgressHUD::forwardMouseEvent(QMouseEvent* event)
{
    // Without a mask the click goes on to what lies under the overlay; the rest of the
    // press follows it there.
    QWidget* container = parentWidget();
    if (!container)
        return false;
    // With the overlay at (100, 50), a press at (10, 20) becomes (110, 70) in the container; a
    // target at (90, 60) there receives it at (20, 10).
    const QPoint inContainer = mapTo(container, event->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        if (m_maskType.kind != ProgressHUDMaskType::Kind::none)
            return false;
        // childAt() skips widgets with this attribute. Without it the lookup could find the
        // overlay itself and send the press straight back here.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QWidget* target = container->childAt(inContainer);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_forwardTarget = target ? target : container;
    }
    // Moves and releases without a forwarded press have no target; returning false lets the caller
    // accept them itself.
    if (!m_forwardTarget)
        return false;
    const QPointF local = m_forwardTarget->mapFrom(container, inContainer);
    QMouseEvent copy(event->type(), local, event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_forwardTarget, &copy);
    // True means the copy was delivered, not that the target accepted it.
    return true;
}
