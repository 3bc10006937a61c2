// The preview window's entry outline: a tree view that opens many folders at once in one
// layout of the whole view, rather than laying itself out after each one.
#pragma once

#include <QModelIndexList>
#include <QTreeView>

class ArchiveOutlineView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

    void expandFolders(const QModelIndexList& folders);
};
