// Reads the technical listing that 7-Zip's program prints ("l -slt"): one block of
// "Key = Value" lines per archive level, then one per entry. Tolerates lines it does not
// know; every value is kept as text apart from the few the engine needs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class VQEngine7zListing
{
public:
    struct Entry
    {
        /// The name as the program prints it ("/"-separated; control characters shown
        /// as "_").
        QString path;
        qint64 size = 0;
        /// Only the first entry of a solid block has one.
        std::optional<qint64> packedSize;
        bool directory = false;
        bool symlink = false;
        /// A FIFO, socket or device node.
        bool special = false;
        /// The Unix permission bits, set-id bits included; 0 when the archive has none.
        quint32 mode = 0;
        bool encrypted = false;
    };

    QList<Entry> entries;
    /// The innermost archive's type ("7z"); a volume set prints "Split" above it.
    QString type;
    /// The archive's names are encrypted too (the listing needed the password).
    bool headersEncrypted = false;
    /// Some entry's data is encrypted.
    bool anyEncrypted = false;
    qint64 totalSize = 0;

    /// Parses the program's output; none when it holds no entry section.
    static std::optional<VQEngine7zListing> parse(const QByteArray& output);
};
