// Writes entries into a destination folder through libarchive's disk writer with its
// secure switches, and adds what they leave open: the destination is a real path;
// suid, sgid and sticky bits are dropped; device nodes, FIFOs and sockets are refused;
// no symbolic link that leads out of the destination stays; an entry that fails leaves
// no partial file. One writer serves one extraction pass on one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    /// free name when renaming); data follows for files. An engine error number.
    qint32 begin(archive_entry* entry, const VQEngineEntry& record, QString* relative);
    qint32 write(const void* data, size_t size, qint64 offset);
    /// Ends the entry. keep false removes what was written of it.
    qint32 finish(bool keep);

    /// Applies folder times and permissions, removes links that lead outside, and
    /// gives the thread back its folder. Called by the destructor too.
    void close();

private:
    qint32 writeError() const;
    void removeCurrent();

    Options m_options;
    archive* m_disk = nullptr;
    QString m_root;
    QByteArray m_nativeRoot;
    bool m_relative = false;
    int m_savedDirectory = -1;
    QString m_current;
    bool m_currentIsNew = false;
    QStringList m_links;
};
