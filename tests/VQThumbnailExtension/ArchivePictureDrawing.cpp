#include "ArchivePictureDrawing.h"

#include "BrennApp/Kit/VQPCComponents.h"

#include <QPainter>

namespace ArchivePictureDrawing {

QImage draw(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A margin of a sixteenth, as file managers draw their own icons.
    const qreal margin = size / 16.0;
    VQPCComponents::drawArchiveWithFrame(
        painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace ArchivePictureDrawing
