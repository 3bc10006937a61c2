// Removes hidden items ("IgnoreAllHiddenFile") or only ".DS_Store" files
// ("IgnoreTempFile") from an extraction's result. Never follows a symbolic link: a
// hidden link is removed as a link, and a link to a folder is never entered. An
// application bundle (a name ending in ".app") met on the way ends the clean-up.
#pragma once

#include <QString>

class VQExtractedFolderCleaner
{
public:
    /// Blocks while it walks; run it off the GUI thread. Returns the items removed.
    static int clean(const QString& resultPath, bool ignoreAllHiddenFile, bool ignoreTempFile);

private:
    /// false when a bundle ended the walk.
    static bool cleanFolder(const QString& folder, bool allHidden, int* removed);
};
