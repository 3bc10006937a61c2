/*
 * Picks a shipped picture that is large enough, reads its bytes and hands them out unchanged when
 * the size matches, or else scales the image and encodes it as PNG again. A picture that cannot be
 * read, decoded or encoded ends in no thumbnail.
 */
#include "ThumbnailProvider.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

const QList<int>& ThumbnailProvider::shippedSizes()
{
    static const QList<int> sizes{128, 256, 512, 1024};
    return sizes;
}

ThumbnailProvider::ThumbnailProvider(const QString& folder)
    : m_folder(folder)
{ }

QString ThumbnailProvider::pictureName(int size)
{
    return QStringLiteral("vq_archive_icon_%1.png").arg(size);
}

std::optional<QByteArray>
ThumbnailProvider::provideThumbnailForFileRequest(const Request& request) const
{
    if (request.maximumSize < 1)
        return std::nullopt;
    const int side = qMin(request.maximumSize, int(largestSize));
    // The smallest picture at least as large as asked for: scaling down keeps it sharp.
    int source = shippedSizes().constLast();
    for (int size : shippedSizes()) {
        // This relies on the sizes being in rising order. A request for 200 takes the 256 picture
        // and scales it; one for 5000 is first cut to 1024 and takes the last picture as it is.
        if (size >= side) {
            source = size;
            break;
        }
    }
    QFile file(m_folder + QLatin1Char('/') + pictureName(source));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    if (source == side)
        return bytes; // shipped as it is: nothing to decode
    QImage image;
    if (!image.loadFromData(bytes, "PNG"))
        return std::nullopt;
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    if (!writer.write(scaled))
        return std::nullopt;
    return png;
}
