// Walks the block headers of RAR volumes (RAR4 and RAR5) for what libarchive 3.6 does
// not tell: whether entries or headers are encrypted (it extracts encrypted RAR5 data
// as if it were plain), and whether the last volume found says that more follow.
#pragma once

#include <QString>
#include <QStringList>

class VQEngineRarHeaders
{
public:
    struct Facts
    {
        bool isRar = false;
        bool encryptedEntries = false;
        bool encryptedHeaders = false;
        /// The volume's end block (or its last file) says the set goes on.
        bool continues = false;
    };

    static Facts read(const QString& volume);
    /// Facts of a whole set: encryption anywhere, continuation after the last volume.
    static Facts read(const QStringList& volumes);
};
