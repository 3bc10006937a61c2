// The path words of the entry tree, on "/"-separated paths relative to an archive:
// parent path, last component, joining, and "is inside" compared by whole components
// (so that a folder "a" never covers the entries of a sibling "ab").
#pragma once

#include "VQArchiveKitExport.h"

#include <QString>
#include <QStringView>

namespace VQLAArchivePath {

/// The path without its last component ("a/b/c" gives "a/b", "a" gives ""), a trailing
/// "/" ignored.
VQARCHIVEKIT_EXPORT QStringView parentPath(QStringView path);
/// The text after the last "/", a trailing "/" ignored.
VQARCHIVEKIT_EXPORT QStringView lastComponent(QStringView path);
/// The second path appended to the first with one "/" in between.
VQARCHIVEKIT_EXPORT QString join(QStringView first, QStringView second);
/// Whether path is folder itself or lies below it; every path lies below "".
VQARCHIVEKIT_EXPORT bool isSameOrBelow(QStringView path, QStringView folder);
/// Whether the path stays inside the folder it is joined to: relative, not empty, and
/// without "." or ".." components or empty components.
VQARCHIVEKIT_EXPORT bool isContained(QStringView path);

} // namespace VQLAArchivePath
