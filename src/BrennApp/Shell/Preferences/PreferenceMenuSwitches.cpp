/*
 * Reads and writes the menu switches, asking for the shared suite afresh on each call, so a null
 * suite is handled in every function.
 */
#include "PreferenceMenuSwitches.h"

#include "Shared/VQUserDefaults.h"

namespace PreferenceMenuSwitches {

bool available()
{
    return VQUserDefaults::sharedSuite() != nullptr;
}

bool isHidden(const char* key)
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    if (!suite)
        return false;
    const QVariant value = suite->value(QString::fromLatin1(key));
    // A value of another type, such as the string "true", reads as not hidden.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool setHidden(const char* key, bool hidden)
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    return suite && suite->setValue(QString::fromLatin1(key), hidden);
}

} // namespace PreferenceMenuSwitches
