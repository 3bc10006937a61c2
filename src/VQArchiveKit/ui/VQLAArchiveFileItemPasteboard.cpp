/*
 * Hands the items' MIME data to the clipboard, which takes ownership of it; without a clipboard
 * nothing happens.
 */
#include "VQLAArchiveFileItemPasteboard.h"

#include <QGuiApplication>
#include <QMimeData>

void VQLAArchiveFileItemPasteboard::writeObjects(const QList<VQLAArchiveFileItemPtr>& items,
                                                 QClipboard::Mode mode)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(VQLAArchiveFileItem::mimeDataForItems(items), mode);
}
