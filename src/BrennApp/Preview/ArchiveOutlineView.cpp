#include "ArchiveOutlineView.h"

void ArchiveOutlineView::setExpandedFolders(const QModelIndexList& open,
                                            const QModelIndexList& closed)
{
    // With a layout pending, opening and closing only note the state; the one layout
    // that follows also finds again which rows can be opened.
    scheduleDelayedItemsLayout();
    for (const QModelIndex& folder : open)
        expand(folder);
    for (const QModelIndex& folder : closed)
        collapse(folder);
}
