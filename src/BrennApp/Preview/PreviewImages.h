// The named images of the archive preview window, drawn here: the search and filter
// toggles of the toolbar in their normal and selected looks, and the three check marks
// of the filter popover. Drawn in the palette's colours at the time of the call.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace PreviewImages {

inline constexpr const char* searchNormal = "search_normal";
inline constexpr const char* searchSelected = "search_selected";
inline constexpr const char* filterListNormal = "filter_list_normal";
inline constexpr const char* filterListSelected = "filter_list_selected";
inline constexpr const char* filterCheckDisabled = "filter_check_disabled";
inline constexpr const char* filterCheckChecked = "filter_check_checked";
inline constexpr const char* filterCheckUnchecked = "filter_check_unchecked";

/// The image of that name at the given size in points (sharp at device pixel ratio 1
/// and 2); an empty icon for a name that is none of the above.
QIcon image(const QString& name, int size = 20);
QStringList names();

} // namespace PreviewImages
