// The scan of an extracted result for files that are risky to open: web-link files and
// Windows executables among pictures, video or sound. Types are told by extension only
// (the project's extension tables and the MIME database), never by content.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// The subpaths (relative, in listing order: folders before their content, names sorted)
/// of the web links and executables of the folder at path, when it also holds media.
/// None when there is nothing to report: no path, not a folder (a single file), an empty
/// or unreadable folder, no media, or an "html" page anywhere. Symbolic links are listed
/// as items of their own and never followed. Runs synchronously.
std::optional<QStringList> findSuspiciousFiles(const QString& path);

/// Whether the extension (lower case, no dot) names pictures, video or sound.
bool isMediaExtension(const QString& extension);
/// Whether it names a web-link file.
bool isWebLinkExtension(const QString& extension);
/// Whether it names a Windows executable.
bool isWindowsExecutableExtension(const QString& extension);
