// The questions an extraction asks its caller. Every operation is called on the
// extraction's own thread, never on the main thread, and may block it while the user
// is asked. The defaults answer as a delegate that leaves the operation out.
#pragma once

#include "VQArchiveKitExport.h"

#include <QString>

class VQLAWrapper;

class VQARCHIVEKIT_EXPORT VQLAWrapperDelegate
{
public:
    virtual ~VQLAWrapperDelegate() = default;

    /// The engine needs a password. An empty answer ends the run as cancelled.
    virtual QString unpackerNeedPassword(VQLAWrapper* wrapper);

    /// The first entry error of the wrapper's life. false stops the run as cancelled.
    virtual bool unpackerContinueWithError(VQLAWrapper* wrapper);

    /// An entry was extracted without error.
    virtual void unpackerDidExtracted(VQLAWrapper* wrapper, qint32 numberOfItemsExtracted,
                                      qint32 numberOfParsedItems);
};
