// Tests that sort a path into a kind by its last extension, compared in lower case.
#pragma once

#include <QString>

class FileTypeClassifier
{
public:
    static bool isImageFile(const QString& path);
    static bool isVideoFile(const QString& path);
    static bool isAudioFile(const QString& path);
    static bool isDocumentFile(const QString& path);

    /// The text after the last dot of the last component, in lower case; empty when that
    /// component has no dot or only a leading one.
    static QString pathExtension(const QString& path);
};
