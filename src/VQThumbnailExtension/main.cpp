// The thumbnailer the desktop runs for archives: "vqthumbnailextension -s SIZE INPUT
// OUTPUT" writes the archive picture, SIZE pixels a side (at most 1024), as a PNG at OUTPUT.
// It needs no display, no settings and no other file than OUTPUT's folder: the desktops
// run thumbnailers in a sandbox that sees /usr and little else. Exit status 0 on success,
// 1 when no picture could be written (no file is left then), 2 for wrong arguments.
#include "ThumbnailArguments.h"
#include "ThumbnailOutput.h"
#include "ThumbnailProvider.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const std::optional<ThumbnailArguments> parsed = ThumbnailArguments::parse(arguments);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", ThumbnailArguments::usage);
        return 2;
    }
    const std::optional<QByteArray> picture =
        ThumbnailProvider().provideThumbnailForFileRequest({parsed->input, parsed->size});
    if (!picture) {
        std::fprintf(stderr, "vqthumbnailextension: no picture to give\n");
        return 1;
    }
    const QString error = ThumbnailOutput::write(parsed->output, *picture);
    if (!error.isNull()) {
        std::fprintf(stderr, "vqthumbnailextension: %s: %s\n", qPrintable(parsed->output),
                     qPrintable(error));
        return 1;
    }
    return 0;
}
