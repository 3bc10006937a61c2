// The folders the user granted in a folder chooser, kept across runs under the setting
// "VQBookMarks" (folder path -> bookmark bytes) and opened again at launch. Here a
// bookmark is the folder's path; opening one checks that it exists and that the program
// may read it (and write into it, for a caller that writes). A grant covers its folder
// and what lies below it, by whole path components. Nothing confines the program on this
// system, so whether it may use a folder is its own permissions' answer (isAccessible());
// the grants are what the permission pane lists and what the downloads monitor asks for.
// All operations are serialised by one lock, so it may be used from any thread.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class VQBookMarkCacher
{
public:
    /// What a caller does at a place: reads it, or writes there too.
    enum class Access { read, write };

    static VQBookMarkCacher& shared();

    /// A cacher over the stored map (tests make their own).
    VQBookMarkCacher();
    virtual ~VQBookMarkCacher() = default;

    /// Opens every stored grant; refused ones are dropped for this run only.
    void loadBookMarks();
    /// Where Linux mounts external volumes ("/media", "/run/media", "/mnt").
    static QStringList volumeRoots();
    /// Granted paths under the machine's mount roots (external volumes).
    QStringList bookMarkedVolumes();
    /// Granted paths that are one of roots or lie below one, in the map's order.
    QStringList bookMarkedVolumes(const QStringList& roots);
    /// Whether path is folder or lies below it, by whole components ("/a/b" is not
    /// below "/a/bc"); both are absolute, without a trailing slash.
    static bool isSameOrBelow(const QString& path, const QString& folder);
    /// Opens every grant that covers url (its folder or one above it); the outcome of the
    /// last one, false when none covers it.
    bool startAccessing(const QUrl& url, Access access = Access::read);
    /// Whether the program may use what is at url for access, with a grant or without
    /// one; the grants that cover it are opened on the way.
    bool isAccessible(const QUrl& url, Access access);
    /// Grants each local folder, replacing the first grant at or below it, and writes the
    /// map.
    void store(const QList<QUrl>& urls);

    /// Whether the folder grant covers path: the same folder or one inside it, by whole
    /// components ("/home/bob" covers "/home/bob/x", not "/home/bobby").
    static bool covers(const QString& grant, const QString& path);
    void removeBookMark(const QString& path);

    /// The current map (for the permission pane and tests).
    QMap<QString, QByteArray> currentBookMarks();

protected:
    /// The bookmark of a path; absent when there is nothing at it.
    virtual std::optional<QByteArray> makeBookmark(const QString& path, QString* error);
    /// The path a bookmark names; absent when nothing is there any more.
    virtual std::optional<QString> resolveBookmark(const QByteArray& bookmark, QString* error);
    /// Whether the program may use what is at path: read it (a folder: read and enter
    /// it), and for Access::write also write there.
    virtual bool startAccessingResolved(const QString& path, Access access);

private:
    void persistLocked();
    void printAccessStatus(bool accessed, const QString& path);

    QRecursiveMutex m_mutex;
    QMap<QString, QByteArray> m_currentBookMarks;
};
