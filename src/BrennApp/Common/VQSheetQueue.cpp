#include "VQSheetQueue.h"

#include <QApplication>
#include <QWidget>

namespace {
constexpr char kQueueName[] = "VQSheetQueue";
}

VQSheetQueue::VQSheetQueue(QWidget* window)
    : QObject(window)
{
    setObjectName(QString::fromLatin1(kQueueName));
}

VQSheetQueue* VQSheetQueue::queueFor(QWidget* window, bool create)
{
    if (!window)
        return nullptr;
    for (QObject* child : window->children()) {
        if (auto* queue = qobject_cast<VQSheetQueue*>(child))
            return queue;
    }
    return create ? new VQSheetQueue(window) : nullptr;
}

void VQSheetQueue::present(QWidget* host, QDialog* sheet)
{
    if (!sheet)
        return;
    sheet->setWindowModality(Qt::WindowModal);
    QWidget* window = host ? host->window() : nullptr;
    if (!window) {
        sheet->open();
        return;
    }
    queueFor(window, true)->enqueue(sheet);
}

void VQSheetQueue::enqueue(QDialog* sheet)
{
    m_waiting.append(sheet);
    QObject* const object = sheet;
    // finished covers every ending (buttons, Escape, closing); destroyed covers a sheet
    // deleted without finishing.
    auto ended = [this, object] {
        if (m_current.data() != object) {
            m_waiting.removeIf([object](const QPointer<QObject>& w) { return w.data() == object; });
            return;
        }
        m_current = nullptr;
        // Let the finished sheet's own handlers run before the next one opens.
        QMetaObject::invokeMethod(this, &VQSheetQueue::showNext, Qt::QueuedConnection);
    };
    connect(sheet, &QDialog::finished, this, ended);
    connect(sheet, &QObject::destroyed, this, ended);
    if (!m_current)
        showNext();
}

void VQSheetQueue::showNext()
{
    if (m_current)
        return;
    while (!m_waiting.isEmpty()) {
        auto* next = qobject_cast<QDialog*>(m_waiting.takeFirst().data());
        if (!next)
            continue;
        m_current = next;
        next->open();
        return;
    }
}

QWidget* VQSheetQueue::windowToAsk(QWidget* host)
{
    QWidget* window = host ? host->window() : nullptr;
    if (!window || !window->isVisible())
        return nullptr;
    // A window minimised when an earlier batch ended comes back to ask.
    if (window->isMinimized())
        window->showNormal();
    return window;
}

bool VQSheetQueue::hasSheet(QWidget* host)
{
    VQSheetQueue* queue = queueFor(host ? host->window() : nullptr, false);
    if (!queue)
        return false;
    if (queue->m_current)
        return true;
    for (const QPointer<QObject>& waiting : queue->m_waiting) {
        if (waiting)
            return true;
    }
    return false;
}

bool VQSheetQueue::anySheetOpen()
{
    if (QApplication::activeModalWidget())
        return true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (hasSheet(widget))
            return true;
        // Window-modal dialogs count as windows of their own in this list.
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return true;
    }
    return false;
}
