// The questions a preview listing or entry extraction asks its caller. Both are called
// on the run's own thread, never on the main thread, and may block it while the user
// is asked. The preview window and the preview companion implement it.
#pragma once

#include "VQArchiveKitExport.h"

#include <QString>

class VQLAPreviewWrapper;

class VQARCHIVEKIT_EXPORT VQLAPreviewWrapperDelegate
{
public:
    virtual ~VQLAPreviewWrapperDelegate() = default;

    /// The engine needs a password and none was given yet (or the last one was wrong).
    /// A null or empty answer gives the engine the empty password; the default answers
    /// so. The run goes on either way: a caller that wants it to end stops it.
    virtual QString loadPreviewNeedPassword(VQLAPreviewWrapper* wrapper);

    /// An entry failed on its password while being extracted to path (inside the
    /// archive's cache folder). The cache folder has been emptied by then, and the next
    /// encrypted entry asks for a password again.
    virtual void passwordErrorOnPreviewExtraction(const QString& path) = 0;
};
