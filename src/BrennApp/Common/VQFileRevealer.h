// Shows files to the user in the desktop's file manager, selected in their folder. The
// windows reveal results through the shared revealer; tests put a fake in its place.
#pragma once

#include <QList>
#include <QUrl>

class VQFileRevealer
{
public:
    virtual ~VQFileRevealer() = default;

    /// Opens a file-manager window with the local files selected. Returns at once.
    virtual void activateFileViewerSelectingURLs(const QList<QUrl>& fileURLs) = 0;

    /// The revealer the application uses (the desktop's file manager over the session bus).
    static VQFileRevealer& shared();
    /// Replaces the shared revealer; the caller keeps ownership. Null restores the real one.
    static void setShared(VQFileRevealer* revealer);
};
