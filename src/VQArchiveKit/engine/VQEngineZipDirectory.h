// Reads a zip archive's central directory directly: the entry count, the sizes and the
// names that are not UTF-8 for the parse (libarchive would visit every local header to
// find them, a tenth of the extraction time for an archive of many small files), and
// the records themselves for the extraction of sets spread over several disks.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

class VQEngineZipDirectory
{
public:
    /// What the extraction pass needs to know of the entries besides libarchive's view.
    struct Facts
    {
        /// Some entry was made on DOS, OS/2 or Windows, where "\" separates folders.
        bool anyWindowsHost = false;
        /// Some entry is encrypted.
        bool anyEncrypted = false;
        /// Names (stored and Unicode forms) of encrypted entries that libarchive cannot
        /// decrypt: strong encryption, or a method other than stored or deflate under the
        /// encryption (libarchive hands such data to the decompressor still encrypted).
        QSet<QByteArray> undecryptableNames;
        /// Names holding a "\" of entries made elsewhere, where it is part of the name.
        /// libarchive turns such a "\" into "/": the key is the name as libarchive may
        /// hand it over (either form), the value the stored names, in directory order.
        QHash<QByteArray, QList<QByteArray>> backslashNames;
    };

    struct Summary
    {
        qint32 count = 0;
        qint64 totalSize = 0;
        /// Names stored without the UTF-8 flag or a Unicode path field, not valid UTF-8.
        QList<QByteArray> foreignNames;
        Facts facts;
    };

    /// The directory's bytes as they are stored, and what the end record says of them.
    struct Directory
    {
        QByteArray bytes;
        quint64 entries = 0;
    };

    /// One record of a directory; the views point into Directory::bytes.
    struct Record
    {
        QByteArrayView name;
        /// The record has an Info-ZIP Unicode path field, and the UTF-8 name it holds.
        bool hasUnicodeName = false;
        QByteArrayView unicodeName;
        quint16 flags = 0;
        quint16 method = 0;
        /// The method under WinZip AES encryption (method 99), from its extra field.
        std::optional<quint16> aesMethod;
        /// The system that made the entry (the high byte of "version made by").
        quint8 host = 0;
        quint32 externalAttributes = 0;
        quint64 size = 0;
    };

    /// The summary of the zip whose volumes are given in order (the last holds the end
    /// record); nullopt when the directory cannot be read this way, in which case the
    /// caller lets libarchive walk the entries.
    static std::optional<Summary> read(const QStringList& volumes, qsizetype maxForeignBytes);

    /// The directory of the zip whose volumes are given in order, also when it begins in
    /// an earlier volume than the end record; nullopt when it cannot be read, or when
    /// severalDisksOnly asks for none of a zip on a single disk.
    static std::optional<Directory> load(const QStringList& volumes, bool severalDisksOnly = false);

    /// The record at offset in the directory, with offset moved to the next one;
    /// nullopt when the bytes there are no complete record.
    static std::optional<Record> recordAt(const QByteArray& directory, qsizetype* offset);

    /// The file begins like a zip (a local header, a split set's mark, or an empty zip).
    static bool startsLikeZip(const QString& path);

    /// Made on DOS, OS/2 or Windows (hosts 0, 6, 10 and 14), where "\" separates folders.
    static bool isWindowsHost(quint8 host);
};
