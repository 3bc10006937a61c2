// The previewer's own folder, one per running process, inside the program's private
// temporary folder: "p-XXXXXX/cache" holds the entries extracted for viewing and is
// removed when the process ends; the drag-out copies sit beside it and stay, because a
// drop target may still be copying them after the previewer closed. A lock file
// ("p-XXXXXX.lock", held with flock while the process lives) tells a later previewer
// which folders belong to processes that are gone; it removes those at its start.
#pragma once

#include <QString>

#include <memory>

class VQPreviewProcessFolder
{
public:
    /// Removes the folders of previewers that are gone, then makes this process's folder
    /// in parent; none when it cannot be made.
    static std::unique_ptr<VQPreviewProcessFolder> create(const QString& parent);
    /// Removes the cache folder and gives up the lock (the folder itself stays for the
    /// next start to remove).
    ~VQPreviewProcessFolder();
    VQPreviewProcessFolder(const VQPreviewProcessFolder&) = delete;
    VQPreviewProcessFolder& operator=(const VQPreviewProcessFolder&) = delete;

    /// The process's folder.
    QString path() const { return m_path; }
    /// Where this process's entries are extracted: the library's temporary folder.
    QString cachePath() const;
    /// Removes the cache folder now (also done at destruction).
    void removeCache() const;

    /// Removes every process folder in parent whose process is gone; returns how many.
    static int removeStaleFolders(const QString& parent);

private:
    VQPreviewProcessFolder(QString path, int lockDescriptor);

    QString m_path;
    int m_lock = -1;
};
