// Reads a zip archive's central directory directly: the entry count, the sizes and the
// names that are not UTF-8. The parse of a zip needs nothing else, and libarchive would
// visit every local header to find it (a tenth of the extraction time for an archive
// of many small files).
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

class VQEngineZipDirectory
{
public:
    struct Summary
    {
        qint32 count = 0;
        qint64 totalSize = 0;
        /// Names stored without the UTF-8 flag or a Unicode path field, not valid UTF-8.
        QList<QByteArray> foreignNames;
    };

    /// The summary of the zip whose volumes are given in order (the last holds the end
    /// record); nullopt when the directory cannot be read this way, in which case the
    /// caller lets libarchive walk the entries.
    static std::optional<Summary> read(const QStringList& volumes, qsizetype maxForeignBytes);
};
