// The engine's record of one archive entry, handed to the delegate with every question
// about the entry. The five keys (name, size, compressed size, directory, resource fork)
// are optional fields: an absent field is an absent key. The rest are facts the engine
// knows besides.
#pragma once

#include "VQEngineString.h"

#include <QString>

#include <optional>

class VQEngineEntry
{
public:
    /// Name key: the entry's name as stored, with its encoding guess.
    VQEngineStringPtr fileName;
    /// Size key: the uncompressed size; absent when the archive does not say.
    std::optional<qint64> size;
    /// Compressed-size key: absent where the format (or libarchive) does not give it.
    std::optional<qint64> compressedSize;
    /// Directory key.
    std::optional<bool> isDirectory;
    /// Resource-fork key: present (true) only for resource forks, the "__MACOSX/" tree
    /// and "._" AppleDouble files of archives made on a Mac.
    std::optional<bool> isResourceFork;

    /// The entry's position in the archive, from 0.
    qint32 index = -1;
    /// The sanitised path relative to the destination ("/"-separated, no "." or ".."
    /// component, no leading "/"); empty when the name was refused or names the
    /// destination itself.
    QString path;
    /// Why path is empty: the name climbs out of the destination ("..").
    bool isUnsafe = false;
    bool isEncrypted = false;
    bool isSymlink = false;
    /// Target of a symbolic or hard link, as text (hard links: a sanitised path).
    QString linkTarget;
    bool isHardlink = false;

    bool hasResourceForkKey() const { return isResourceFork.has_value(); }
    bool directory() const { return isDirectory.value_or(false); }
    /// The name as text, as the engine reads it.
    QString name() const { return fileName ? fileName->string() : QString(); }
};
