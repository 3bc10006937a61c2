// The task list's table: takes file drops (handing the URLs on once each) and passes the
// space and delete keys to its controller; everything else is a plain table view.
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
};
