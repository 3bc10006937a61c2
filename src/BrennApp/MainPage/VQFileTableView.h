// The task list's table: takes file drops (handing the URLs on once each), passes the
// space and delete keys to its controller and scrolls a newly added last row into view
// once it is laid out; everything else is a plain table view.
#pragma once

#include <QList>
#include <QTableView>
#include <QUrl>

#include <functional>

class VQFileTableView : public QTableView
{
    Q_OBJECT
public:
    explicit VQFileTableView(QWidget* parent = nullptr);

    /// The local file URLs a drop carries, each once, in the order given.
    static QList<QUrl> fileURLsOfDrop(const QMimeData* data);

    /// Scrolls the last row into view as soon as the table has laid out the rows just
    /// added (a scroll asked for before that stops short of them).
    void scrollToLastRow();

signals:
    /// A drop with at least one file URL was accepted.
    void filesDropped(const QList<QUrl>& urls);
    void spacePressed();
    void deletePressed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    bool m_scrollToLastRow = false;
};
