// The desktop's revealer: asks the file manager that owns "org.freedesktop.FileManager1"
// on the session bus to show the items; without one (or when it refuses) the folder of
// the first item is opened with the desktop's default application for folders.
#pragma once

#include "VQFileRevealer.h"

class VQDBusFileRevealer : public VQFileRevealer
{
public:
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* path = "/org/freedesktop/FileManager1";
    static constexpr const char* interface = "org.freedesktop.FileManager1";

    void activateFileViewerSelectingURLs(const QList<QUrl>& fileURLs) override;

    /// What the fallback opens: the folder that holds the first item.
    static QUrl fallbackFolder(const QList<QUrl>& fileURLs);
};
