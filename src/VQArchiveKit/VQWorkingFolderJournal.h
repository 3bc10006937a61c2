// The hidden working folders that extraction runs and copies have in progress, recorded
// in the program's private folder: a run that never ends (a crash, a quit in the middle)
// would otherwise leave its ".VQTemp" (or ".VQCopy-") folder in the user's destination
// for good. Runs add their folder before anything is written and drop it once it is
// gone; every program calls removeAbandonedWorkingFolders() once at start.
#pragma once

#include "VQArchiveKitExport.h"

#include <QString>

class VQARCHIVEKIT_EXPORT VQWorkingFolderJournal
{
public:
    /// Records folder (an absolute ".VQTemp…" or ".VQCopy-…" path) as this process's;
    /// returns the record to drop it with, or a null text when it could not be written.
    static QString add(const QString& folder);
    /// Drops a record of add(); the folder is the caller's to remove before.
    static void drop(const QString& record);

    /// Removes the working folders of runs whose process is gone, with their records;
    /// returns how many folders went. Touches nothing but such folders of this
    /// user that a record names. Does disk work: call it off the GUI thread.
    static int removeAbandonedWorkingFolders();

    /// Where the records are: beside the program's private temporary folder.
    static QString journalFolder();
};
