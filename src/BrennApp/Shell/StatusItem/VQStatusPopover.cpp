#include "VQStatusPopover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kGapToIcon = 4;

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

VQStatusPopover::VQStatusPopover(QWidget* parent)
    : QWidget(parent,
              onWayland() ? Qt::Dialog | Qt::WindowStaysOnTopHint
                          : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(framed() ? QMargins(1, 1, 1, 1) : QMargins());
    layout->setSpacing(0);
}

bool VQStatusPopover::framed() const
{
    return windowFlags().testFlag(Qt::FramelessWindowHint);
}

void VQStatusPopover::setContentViewController(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content) {
        // Out of the layout now; deleted later, since it may be the caller.
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    // Taken before the layout gives it the popover's current size.
    m_contentSize = contentSize(content);
    if (content) {
        layout()->addWidget(content);
        // At once, also while the popover is on screen (a layout would show it later).
        content->show();
    }
}

QSize VQStatusPopover::contentSize(const QWidget* content)
{
    if (!content)
        return kDefaultContentSize;
    if (content->testAttribute(Qt::WA_Resized) && !content->size().isEmpty())
        return content->size();
    // Never smaller than its texts and buttons need.
    return kDefaultContentSize.expandedTo(content->minimumSizeHint());
}

void VQStatusPopover::showRelativeTo(const QRect& anchor, bool takeFocus)
{
    const QMargins margins = layout()->contentsMargins();
    const QSize size = (m_content ? m_contentSize : kDefaultContentSize).grownBy(margins);
    resize(size);
    if (!onWayland()) {
        const QRect at = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
        QScreen* screen = QGuiApplication::screenAt(at.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect room = screen ? screen->availableGeometry() : QRect(QPoint(), size);
        QPoint topLeft(at.center().x() - size.width() / 2, at.bottom() + kGapToIcon);
        // A tray at the bottom of the screen: above the icon.
        if (topLeft.y() + size.height() > room.bottom())
            topLeft.setY(at.top() - kGapToIcon - size.height());
        topLeft.setX(std::clamp(topLeft.x(), room.left(),
                                std::max(room.left(), room.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), room.top(),
                                std::max(room.top(), room.bottom() - size.height())));
        move(topLeft);
    }
    m_wasActive = false;
    setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
    show();
    raise();
    if (takeFocus)
        activateWindow();
}

bool VQStatusPopover::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        m_wasActive = true;
        break;
    case QEvent::WindowDeactivate:
        // Like a transient popover: clicking elsewhere dismisses it.
        if (m_wasActive && isVisible())
            close();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void VQStatusPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_content) {
        for (QPushButton* button : m_content->findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void VQStatusPopover::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!framed())
        return;
    // A frameless window needs an edge of its own against what lies behind it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
