// The thumbnail of every archive: the same archive picture whatever the archive holds. The
// program carries the picture at 128, 256, 512 and 1024 pixels and hands out the one asked
// for, scaled from the next larger one where the size is in between. The archive is never
// read, so no archive can make the thumbnailer slow or take it over.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ThumbnailProvider
{
public:
    /// The sizes the program carries, smallest first.
    static const QList<int>& shippedSizes();
    /// No thumbnail is larger than this many pixels a side.
    static constexpr int largestSize = 1024;
    /// Where the program's pictures are: "vq_archive_icon_<size>.png" there.
    static constexpr const char* pictureFolder = ":/thumbnails";

    struct Request
    {
        /// The archive; never opened.
        QString fileURL;
        /// The size asked for, in pixels a side (1 or more).
        int maximumSize = 0;
    };

    explicit ThumbnailProvider(const QString& folder = QString::fromLatin1(pictureFolder));

    /// The picture as PNG bytes, square, min(maximumSize, largestSize) pixels a side;
    /// none when the program carries no picture (or the size is not 1 or more).
    std::optional<QByteArray> provideThumbnailForFileRequest(const Request& request) const;

    /// The file name of the picture of one shipped size.
    static QString pictureName(int size);

private:
    QString m_folder;
};
