// The helper shows no texts: error numbers travel to the application, which describes
// them. The engine's descriptions fall back to their English form here, so the helper
// needs nothing else of the archive library.
#include "VQArchiveKit/VQArchiveKit.h"

QString VQArchiveKit::localizedString(const QString& key)
{
    return key;
}
