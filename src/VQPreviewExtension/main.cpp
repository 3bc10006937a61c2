// The previewer companion, "vqpreviewextension ARCHIVE", offered by the file managers
// under "Open With": a window with the archive's entries and the selected entry shown.
// It links the archive library and the shared widgets only.
#include "VQPreviewExtensionProgram.h"

#include "VQArchiveKit/VQArchiveKit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before any thread exists, as the library asks of every program.
    VQArchiveKit::ensureLocalTimeZone();
    QApplication app(argc, argv);
    VQArchiveKit::prestartEngine();
    return VQPreviewExtensionProgram::run(QApplication::arguments().mid(1));
}
