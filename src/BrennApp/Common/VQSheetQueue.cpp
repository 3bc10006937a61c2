#include "VQSheetQueue.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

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
    auto same = [object](const QPointer<QObject>& w) { return w.data() == object; };
    // finished covers every ending (buttons, Escape, closing); destroyed covers a sheet
    // deleted without finishing.
    auto ended = [this, object, same] {
        m_open.removeIf([](const QPointer<QObject>& w) { return w.isNull(); });
        if (!std::any_of(m_open.cbegin(), m_open.cend(), same)) {
            m_waiting.removeIf(same);
            return;
        }
        m_open.removeIf(same);
        // Let the finished sheet's own handlers run before the next one opens.
        QMetaObject::invokeMethod(this, &VQSheetQueue::showNext, Qt::QueuedConnection);
    };
    connect(sheet, &QDialog::finished, this, ended);
    connect(sheet, &QObject::destroyed, this, ended);
    showNext();
}

namespace {
bool yields(const QObject* sheet)
{
    return sheet && sheet->property(VQSheetQueue::yieldsProperty).toBool();
}
} // namespace

bool VQSheetQueue::topYields() const
{
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        if (QObject* top = m_open.at(i).data())
            return yields(top);
    }
    return true; // nothing open
}

void VQSheetQueue::showNext()
{
    m_open.removeIf([](const QPointer<QObject>& w) { return w.isNull(); });
    // In order; above a sheet that yields, only a sheet that does not (a question) may open
    // out of turn: another progress sheet still waits.
    for (qsizetype i = 0; i < m_waiting.size();) {
        auto* next = qobject_cast<QDialog*>(m_waiting.at(i).data());
        if (!next) {
            m_waiting.removeAt(i);
            continue;
        }
        if (m_open.isEmpty() || (topYields() && !yields(next))) {
            m_waiting.removeAt(i);
            m_open.append(next);
            next->open();
            i = 0;
            continue;
        }
        ++i;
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
    for (const auto* list : {&queue->m_open, &queue->m_waiting}) {
        for (const QPointer<QObject>& sheet : *list) {
            if (sheet)
                return true;
        }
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
