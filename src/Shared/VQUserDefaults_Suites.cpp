/*
 * Chooses the files behind the two process-wide stores, both under the user's configuration
 * folder, and builds each store on first use. The group's store also needs its folder made
 * beforehand.
 */
#include "VQSharedIdentifiers.h"
#include "VQUserDefaults.h"

#include <QDir>
#include <QStandardPaths>

namespace {
const char kSettingsFileName[] = "settings.json";

QString configurationFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
} // namespace

VQUserDefaults& VQUserDefaults::standardUserDefaults()
{
    static VQUserDefaults defaults(configurationFolder() + QStringLiteral("/BrennApp/") +
                                   QLatin1String(kSettingsFileName));
    return defaults;
}

VQUserDefaults* VQUserDefaults::sharedSuite()
{
    // Runs once, even with several threads calling. A null result is kept too, so a failure is not
    // tried again during the run.
    static VQUserDefaults* const suite = []() -> VQUserDefaults* {
        const QString base = configurationFolder();
        if (base.isEmpty())
            return nullptr;
        const QString folder =
            base + QLatin1Char('/') + QLatin1String(VQShared::kAppGroupIdentifier);
        if (!QDir().mkpath(folder))
            return nullptr;
        return new VQUserDefaults(folder + QLatin1Char('/') + QLatin1String(kSettingsFileName));
    }();
    return suite;
}
