// The previewer's own folder, one per running process, inside the program's private
// temporary folder: "p-XXXXXX" is the library's temporary folder for this process. The
// entries extracted for viewing (the cache) are removed when the process ends; the
// drag-out copies ("drag-XXXXXX" folders) stay, because a drop target may still be
// copying them after the previewer closed. A lock file ("p-XXXXXX.lock", held with flock
// while the process lives) tells a later previewer which folders belong to processes
// that are gone; it removes those, drag-out copies and all, at its start.
#pragma once

#include <QString>

#include <memory>

class VQPreviewProcessFolder
{
public:
    /// Removes the folders of previewers that are gone, then makes this process's folder
    /// in parent; none when it cannot be made.
    static std::unique_ptr<VQPreviewProcessFolder> create(const QString& parent);
    /// Removes the cache and gives up the lock (the folder with the drag-out copies stays
    /// for the next start to remove).
    ~VQPreviewProcessFolder();
    VQPreviewProcessFolder(const VQPreviewProcessFolder&) = delete;
    VQPreviewProcessFolder& operator=(const VQPreviewProcessFolder&) = delete;

    /// The process's folder, where its entries are extracted (the library's temporary
    /// folder) and its drag-out copies are made.
    QString path() const { return m_path; }
    /// Removes everything in the folder but the drag-out copies (also done at
    /// destruction).
    void removeCache() const;
    /// The name prefix of the drag-out copies' folders.
    static constexpr const char* dragFolderPrefix = "drag-";

    /// Removes every process folder in parent whose process is gone; returns how many.
    static int removeStaleFolders(const QString& parent);

private:
    VQPreviewProcessFolder(QString path, int lockDescriptor);

    QString m_path;
    int m_lock = -1;
};
