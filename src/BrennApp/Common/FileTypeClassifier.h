// Tests that sort a path into a kind by its last extension, compared in lower case, and
// tell the volumes of split sets by their names.
#pragma once

#include <QString>

class FileTypeClassifier
{
public:
    static bool isImageFile(const QString& path);
    static bool isVideoFile(const QString& path);
    static bool isAudioFile(const QString& path);
    static bool isDocumentFile(const QString& path);
    /// Whether the name is that of a volume of a split set: "x.part2.rar", "x.r00",
    /// "x.7z.001", "x.001", "x.z01" (any case).
    static bool isVolumeName(const QString& path);

    /// The text after the last dot of the last component, in lower case; empty when that
    /// component has no dot or only a leading one.
    static QString pathExtension(const QString& path);
};
