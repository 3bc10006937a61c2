#include "VQExtractedFolderCleaner.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QFileInfo>

int VQExtractedFolderCleaner::clean(const QString& resultPath, bool ignoreAllHiddenFile,
                                    bool ignoreTempFile)
{
    if (resultPath.isEmpty() || resultPath.endsWith(QLatin1String(".app")))
        return 0;
    if (!ignoreAllHiddenFile && !ignoreTempFile)
        return 0;
    const QFileInfo result(resultPath);
    // A link as the result is not a folder of ours to walk.
    if (result.isSymLink() || !result.isDir())
        return 0;
    int removed = 0;
    cleanFolder(resultPath, ignoreAllHiddenFile, &removed);
    return removed;
}

bool VQExtractedFolderCleaner::cleanFolder(const QString& folder, bool allHidden, int* removed)
{
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    VQFileControl& files = VQFileControl::sharedInstance();
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.endsWith(QLatin1String(".app")))
            return false;
        const bool remove =
            allHidden ? name.startsWith(QLatin1Char('.')) : name == QLatin1String(".DS_Store");
        if (remove) {
            // deleteFile removes a link itself, never what it points to; a failure
            // leaves the item and the walk goes on.
            if (files.deleteFile(entry.filePath()).isNull())
                ++*removed;
            continue;
        }
        if (entry.isDir() && !entry.isSymLink()) {
            if (!cleanFolder(entry.filePath(), allHidden, removed))
                return false;
        }
    }
    return true;
}
