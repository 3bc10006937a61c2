// The central directory of a zip set spread over several disks ("x.z01", ... + "x.zip").
// libarchive cannot seek in such a set and streams it, and local headers carry no file
// modes and do not tell links from files; the extraction pass takes both from here.
#pragma once

#include "VQEngineZipDirectory.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

struct archive_entry;

class VQEngineSpannedZip
{
public:
    /// The directory of the set whose volumes are given in order; none when they hold
    /// a zip on a single disk (libarchive reads its directory itself) or the directory
    /// cannot be read whole.
    static std::unique_ptr<VQEngineSpannedZip> open(const QStringList& volumes);

    struct Facts
    {
        /// The entry's permission bits as the directory gives them.
        mode_t permissions = 0;
        /// A symbolic link that was streamed as a file: its data is the target.
        bool symlink = false;
    };

    /// The facts of the entry libarchive has just read. Entries are matched with the
    /// directory's records in order and by their name bytes; nullopt when no record
    /// agrees (the entry is then left as libarchive made it).
    std::optional<Facts> factsFor(archive_entry* entry);

private:
    VQEngineSpannedZip() = default;

    VQEngineZipDirectory::Directory m_directory;
    std::vector<qsizetype> m_offsets; ///< of every record in m_directory.bytes
    std::size_t m_next = 0; ///< the record expected for the next entry
};
