// A list of the engine's entry records, as a listing keeps them for the life of a preview.
// Records are stored in a compact form (a listing may hold hundreds of thousands) and
// handed out whole again; the keys the entry tree reads have readers of their own.
// A value type: copies share their data until one of them changes.
#pragma once

#include "VQArchiveKitExport.h"
#include "engine/VQEngineEntry.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

class VQARCHIVEKIT_EXPORT VQLAEntryRecords
{
public:
    qsizetype size() const { return m_compact.size(); }
    bool isEmpty() const { return m_compact.isEmpty(); }
    void reserve(qsizetype size);
    void append(const VQEngineEntry& record);

    /// The record at position i (0 <= i < size()), as it was appended.
    VQEngineEntry at(qsizetype i) const;

    // The keys the entry tree reads, without rebuilding a record.
    std::optional<qint64> sizeAt(qsizetype i) const;
    std::optional<qint64> compressedSizeAt(qsizetype i) const;
    bool isDirectoryAt(qsizetype i) const;
    const QString& pathAt(qsizetype i) const { return m_paths.at(i); }

    /// The records' sanitised paths, in order (shared, not copied).
    const QStringList& paths() const { return m_paths; }

private:
    enum Flag : quint16 {
        HasSize = 1 << 0,
        HasCompressedSize = 1 << 1,
        HasDirectoryKey = 1 << 2,
        Directory = 1 << 3,
        HasForkKey = 1 << 4,
        Fork = 1 << 5,
        Unsafe = 1 << 6,
        Encrypted = 1 << 7,
        Symlink = 1 << 8,
        Hardlink = 1 << 9,
        // How the name object comes back: none, the UTF-8 text of the path (with or
        // without a trailing "/"), or kept as it was in the extras.
        NameShift = 10,
        NameMask = 3 << NameShift,
    };
    enum NameKind : quint16 { NoName = 0, NameIsPath = 1, NameIsPathSlash = 2, NameKept = 3 };

    struct Compact
    {
        qint64 size = 0;
        qint64 compressedSize = 0;
        qint32 index = -1;
        quint16 flags = 0;
    };
    struct Extra
    {
        VQEngineStringPtr name;
        QString linkTarget;
    };

    QList<Compact> m_compact;
    QStringList m_paths;
    /// Names that are not the path's own text, and link targets; few in most archives.
    QHash<qsizetype, Extra> m_extras;
};

Q_DECLARE_METATYPE(VQLAEntryRecords)
