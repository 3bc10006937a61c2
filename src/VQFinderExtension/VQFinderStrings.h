// The companion's own string table (menu titles, messages), in the system's language:
// the companion runs for the file manager, not inside the application's window.
#pragma once

#include <QString>

namespace VQFinderStrings {

/// The table's language for the system's languages: "zh-Hans", "zh-Hant" or "en".
QString language();
/// The key's text in language(), else in English, else the key itself.
QString text(const char* key);

} // namespace VQFinderStrings
