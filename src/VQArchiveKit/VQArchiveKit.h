// Library-wide symbols of VQArchiveKit: its version, the hook through which the
// application supplies its localized texts, and the locale set-up every program needs.
#pragma once

#include <QString>

#include <functional>

extern "C" {
extern const double VQArchiveKitVersionNumber;
extern const unsigned char VQArchiveKitVersionString[];
}

namespace VQArchiveKit {

/// Looks a localization key up. The library has no string tables of its own; the
/// application installs its lookup at start. Without one, the key itself comes back.
using Localizer = std::function<QString(const QString& key)>;
void setLocalizer(Localizer localizer);
QString localizedString(const QString& key);

/// Sets LC_CTYPE to a UTF-8 locale. Call it in every main(), after the Qt application
/// object exists: in the C locale libarchive cannot convert UTF-8 entry names and
/// hands back no name at all.
void ensureUtf8Ctype();

} // namespace VQArchiveKit
