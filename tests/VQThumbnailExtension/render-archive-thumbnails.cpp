// Draws the thumbnailer's archive pictures anew from the interface kit and writes them
// where the thumbnailer takes them from (resources/thumbnails/, or the folder given):
//   build/default/tests/VQThumbnailExtension/render-archive-thumbnails [FOLDER]
// Run it after the kit's archive drawing changed, and commit the pictures.
#include "ArchivePictureDrawing.h"

#include "VQThumbnailExtension/ThumbnailProvider.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BRENN_THUMBNAIL_SOURCE_DIR);
    QDir().mkpath(folder);
    for (int size : ThumbnailProvider::shippedSizes()) {
        const QString path = folder + QLatin1Char('/') + ThumbnailProvider::pictureName(size);
        QImageWriter writer(path, "PNG");
        // The best compression: the thumbnailer hands the file out as it is.
        writer.setQuality(0);
        if (!writer.write(ArchivePictureDrawing::draw(size))) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
