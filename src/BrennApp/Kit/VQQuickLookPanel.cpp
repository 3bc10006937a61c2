#include "VQQuickLookPanel.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<VQQuickLookPanel> shared;
}

VQQuickLookPanel* VQQuickLookPanel::sharedPreviewPanel()
{
    if (!shared)
        shared = new VQQuickLookPanel;
    return shared;
}

bool VQQuickLookPanel::sharedPreviewPanelExists()
{
    return !shared.isNull();
}

VQQuickLookPanel::VQQuickLookPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_view(new VQQuickLookView(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    resize(560, 440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &VQQuickLookView::titleChanged, this, &QWidget::setWindowTitle);
    // The text keeps its arrows and page keys; its space key closes the panel.
    m_view->textView()->installEventFilter(this);
}

void VQQuickLookPanel::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
    // The keyboard goes to what is shown, never to the open button: the space key that
    // closes the panel would open the file there.
    if (shownKind() == Kind::Text)
        m_view->textView()->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

void VQQuickLookPanel::closeIfShowing(const QUrl& url)
{
    if (previewItemURL() != url)
        return;
    setPreviewItemURL(QUrl());
    close();
}

namespace {
bool isClosingKey(const QKeyEvent* event)
{
    return event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space);
}
} // namespace

void VQQuickLookPanel::keyPressEvent(QKeyEvent* event)
{
    // Keys the parts left alone (the open button takes its own space key).
    if (isClosingKey(event)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool VQQuickLookPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A read-only text takes the space key for itself, and it holds the focus.
    if (watched == m_view->textView() && event->type() == QEvent::KeyPress &&
        isClosingKey(static_cast<QKeyEvent*>(event))) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
