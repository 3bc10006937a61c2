// Paths that other programs hand over: only existing regular files and folders count, seen
// without opening anything (a FIFO never blocks, a device is never touched); a link counts
// by what it points to.
#pragma once

#include <QString>

namespace VQLocalItems {

/// Whether the absolute path names an existing regular file or folder (through links).
bool isRegularFileOrFolder(const QString& path);

} // namespace VQLocalItems
