#include "VQFileTableView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

VQFileTableView::VQFileTableView(QWidget* parent)
    : QTableView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
}

QList<QUrl> VQFileTableView::fileURLsOfDrop(const QMimeData* data)
{
    QList<QUrl> urls;
    if (!data || !data->hasUrls())
        return urls;
    for (const QUrl& url : data->urls()) {
        // One item may come as a file URL and as a URL; it is added once.
        if (url.isLocalFile() && !urls.contains(url))
            urls.append(url);
    }
    return urls;
}

void VQFileTableView::scrollToLastRow()
{
    m_scrollToLastRow = true;
    scheduleDelayedItemsLayout();
}

void VQFileTableView::updateGeometries()
{
    QTableView::updateGeometries();
    // The scroll range is right only now; a hidden table waits until it is shown.
    if (!m_scrollToLastRow || !isVisible() || !model())
        return;
    m_scrollToLastRow = false;
    if (const int rows = model()->rowCount(); rows > 0)
        scrollTo(model()->index(rows - 1, 0));
}

void VQFileTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!fileURLsOfDrop(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // Left to the drop to refuse, as the file manager may still offer a file.
    event->acceptProposedAction();
}

void VQFileTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!fileURLsOfDrop(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->acceptProposedAction();
}

void VQFileTableView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = fileURLsOfDrop(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(urls);
}

void VQFileTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit spacePressed();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        emit deletePressed();
        return;
    }
    QTableView::keyPressEvent(event);
}
