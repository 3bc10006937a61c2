#include "ArchiveOutlineView.h"

void ArchiveOutlineView::expandFolders(const QModelIndexList& folders)
{
    // With a layout pending, opening a folder only notes it; the one layout that follows
    // also finds again which rows can be opened.
    scheduleDelayedItemsLayout();
    for (const QModelIndex& folder : folders)
        expand(folder);
}

void ArchiveOutlineView::startDrag(Qt::DropActions)
{
    emit dragStarted();
}
