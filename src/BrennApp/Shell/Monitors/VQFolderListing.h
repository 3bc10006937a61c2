// One look at the watched folder: its entries' names as the file system hands them out
// (unsorted; nothing is read but the folder itself), the names that count as archives,
// the names a download tool is still working on, and what each candidate is. The folder
// stays open while the listing lives, so the look at a candidate is the folder's own.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <sys/types.h>

class VQMonitorArchiveType;

class VQFolderListing
{
public:
    /// The folder itself: another identity at the same path is another folder (replaced,
    /// or a volume mounted over it).
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

    /// What is at a name, without following links.
    struct Observation
    {
        enum class Kind { missing, regular, folder, other };
        Kind kind = Kind::missing;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Observation&) const = default;
    };

    VQFolderListing() = default;
    ~VQFolderListing();
    VQFolderListing(const VQFolderListing&) = delete;
    VQFolderListing& operator=(const VQFolderListing&) = delete;

    /// Reads the folder once. False when it cannot be read (error() tells why): then
    /// nothing is known about its content.
    bool list(const QString& folder, const VQMonitorArchiveType& types);
    int error() const { return m_error; }
    Identity identity() const { return m_identity; }

    /// The names that count as archives (valid UTF-8 only), in the folder's own order.
    const QStringList& archiveNames() const { return m_archiveNames; }
    /// Whether "<name>.part", ".crdownload", ".download" or ".aria2" is beside name: a
    /// browser or download tool has not finished it.
    bool hasPartialSibling(const QString& name) const;
    /// What is at name now.
    Observation observe(const QString& name) const;

    /// The identity of the folder at that path (links followed); false when no folder is there.
    static bool identityOf(const QString& folder, Identity* identity);

private:
    DIR* m_dir = nullptr;
    int m_error = 0;
    Identity m_identity;
    QStringList m_archiveNames;
    QSet<QString> m_partialTargets;
};
