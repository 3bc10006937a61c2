// Writes archive entry items to the clipboard as their full paths in plain text, for
// the preview window's copy command. GUI thread only.
#pragma once

#include "VQArchiveKit/VQLAArchiveFileItem.h"

#include <QClipboard>
#include <QList>

class VQLAArchiveFileItemPasteboard
{
public:
    /// Replaces the clipboard's contents with the items' full paths, one a line.
    static void writeObjects(const QList<VQLAArchiveFileItemPtr>& items,
                             QClipboard::Mode mode = QClipboard::Clipboard);
};
