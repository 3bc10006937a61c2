// The extensions (lower case, no dot) that sort a file into image, video, audio or
// document by its name; the preview window's type filter asks FileTypeClassifier.
#pragma once

#include <QStringList>

class FileTypeLists
{
public:
    static const QStringList& imageExtensions();
    static const QStringList& audioExtensions();
    /// Video formats, and the less common audio formats classed with them.
    static const QStringList& videoExtensions();
    static const QStringList& documentExtensions();
};
