// The three switches that hide commands of the file-manager menus (extract, preview,
// compress). They live in the settings shared with the file-manager companion, which
// reads them whenever the menus are written; the Permission pane sets them. Each is a
// boolean, false when missing. Without the shared settings every switch reads false and
// nothing is written.
#pragma once

namespace PreferenceMenuSwitches {

inline constexpr char hideActionExtract[] = "hideActionExtract";
inline constexpr char hideActionPreview[] = "hideActionPreview";
inline constexpr char hideActionCompress[] = "hideActionCompress";

/// Whether the shared settings exist (they may not, when their folder cannot be made).
bool available();
/// The switch under key: true only when it is stored as true.
bool isHidden(const char* key);
/// Stores the switch as a boolean; false when there are no shared settings or the write
/// failed.
bool setHidden(const char* key, bool hidden);

} // namespace PreferenceMenuSwitches
