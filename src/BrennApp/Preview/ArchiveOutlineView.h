// The preview window's entry outline: a tree view that opens and closes many folders at
// once without laying itself out after each one, and lays them out afresh so that a
// folder left empty by a filter keeps its expander.
#pragma once

#include <QModelIndexList>
#include <QTreeView>

class ArchiveOutlineView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

    /// Opens the folders, then closes the others, in one layout of the whole view.
    void setExpandedFolders(const QModelIndexList& open, const QModelIndexList& closed);
};
