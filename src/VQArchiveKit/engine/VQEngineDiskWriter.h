// Writes entries into a destination folder through libarchive's disk writer, and adds
// what its switches leave open: the destination is a real path; suid, sgid and sticky
// bits are dropped; device nodes, FIFOs and sockets are refused; no symbolic link that
// leads out of the destination stays; an entry that fails leaves no partial file; two
// entries of one pass never land on the same path (the later one takes a free name).
// In a destination that starts out empty, symbolic links are made after everything
// else, so no write can pass through one. One writer serves one pass on one thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct archive;
struct archive_entry;
class VQEngineEntry;

class VQEngineDiskWriter
{
public:
    struct Options
    {
        bool restoreTimes = true;
        bool restorePermissions = true;
        bool overwriteExisting = true;
        bool renameExisting = false;
        bool skipExisting = false;
    };

    explicit VQEngineDiskWriter(Options options);
    ~VQEngineDiskWriter();
    VQEngineDiskWriter(const VQEngineDiskWriter&) = delete;
    VQEngineDiskWriter& operator=(const VQEngineDiskWriter&) = delete;

    /// Creates the destination when missing and resolves it; an engine error number.
    qint32 open(const QString& destination);
    bool isOpen() const { return m_disk != nullptr; }
    /// The destination's real path.
    QString root() const { return m_root; }
    QString absolutePath(const QString& relative) const;

    /// Result of begin() for an entry that is left out without an error.
    static constexpr qint32 Skipped = -1;
    /// Creates the entry's file, folder or link at relative (which it may change to a
    /// free name); data follows for files. An engine error number.
    qint32 begin(archive_entry* entry, const VQEngineEntry& record, QString* relative);
    qint32 write(const void* data, size_t size, qint64 offset);
    /// Ends the entry. keep false removes what was written of it.
    qint32 finish(bool keep);

    /// Makes the links held back, applies folder times and permissions, removes links
    /// that lead outside, and gives the thread back its folder. Called by the destructor
    /// too.
    void close();

private:
    /// What this pass put at a path (relative to the root).
    enum class Kind : quint8 { None, Folder, File, Link };
    struct PendingLink
    {
        QString relative;
        QString target;
        archive_entry* entry = nullptr;
    };

    qint32 place(bool folder, QString* relative);
    QString followMoves(const QString& relative) const;
    Kind kindOf(const QString& relative) const;
    QString freeName(const QString& relative, bool folder) const;
    void remember(const QString& relative, Kind kind);
    std::optional<QString> pendingTarget(const QString& relative) const;
    bool linkStaysInside(const QString& relative, const QString& target) const;
    qint32 holdBackLink(archive_entry* entry, const QString& relative, const QString& target);
    void makePendingLinks();
    qint32 writeError() const;
    void removeCurrent();

    Options m_options;
    archive* m_disk = nullptr;
    QString m_root;
    QByteArray m_nativeRoot;
    bool m_relative = false;
    /// The destination was empty and is ours: links wait until the end of the pass.
    bool m_holdBackLinks = false;
    int m_savedDirectory = -1;
    QString m_current;
    bool m_currentIsNew = false;
    bool m_currentIsPending = false;
    QStringList m_links;
    /// What this pass wrote, for a destination that held something before; in an empty
    /// one, whatever is on disk was written by this pass, so hashes of paths do.
    QHash<QString, Kind> m_written;
    /// In an empty destination, the hashes of the paths this pass wrote.
    QSet<size_t> m_seen;
    /// The folder of the last entry, known to be a folder of this pass.
    QString m_lastFolder;
    /// Folders that took a free name because a file of this pass holds theirs: the
    /// entries below them follow.
    QHash<QString, QString> m_movedFolders;
    std::vector<PendingLink> m_pending;
    QHash<QString, QString> m_pendingTargets;
};
