// The previewer program once the application object exists: checks its one argument,
// makes the process's private folder, removes the working folders a killed previewer
// left, shows the window on the archive and runs the event loop; after the window closed
// it stops the work and removes the cache. main() calls it.
#pragma once

#include <QStringList>

namespace VQPreviewExtensionProgram {

/// The program's name, as the application's and its folder's.
constexpr const char* programName = "vqpreviewextension";

/// arguments are the command line without the program's name. Returns the exit status:
/// 0 after the window closed, 1 for an archive it cannot take (missing, a folder, a
/// FIFO or a device) or no private folder, 2 for wrong arguments.
int run(const QStringList& arguments);

} // namespace VQPreviewExtensionProgram
