// The entry outline of the preview window and the previewer: a tree view that opens many
// folders at once in one layout of the whole view, rather than laying itself out after
// each one. A drag of its rows is only announced: the window makes and runs the drag of
// their entries.
#pragma once

#include <QModelIndexList>
#include <QTreeView>

class ArchiveOutlineView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

    void expandFolders(const QModelIndexList& folders);

signals:
    /// The user started to drag the selected rows.
    void dragStarted();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
