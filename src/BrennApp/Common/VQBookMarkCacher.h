// The folders the user granted in a folder chooser, kept across runs under the setting
// "VQBookMarks" (folder path -> bookmark bytes) and opened again at launch. Here a
// bookmark is the folder's path; opening one checks that it exists and can be read. A
// grant covers its folder and what lies below it, compared by whole path components.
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
    /// Opens every grant that covers url's path (the grant's folder or one above it); the
    /// outcome of the last one.
    bool startAccessing(const QUrl& url);
    /// Grants each local folder, replacing the first grant it covers, and writes the map.
    void store(const QList<QUrl>& urls);
    void removeBookMark(const QString& path);

    /// The current map (for the permission pane and tests).
    QMap<QString, QByteArray> currentBookMarks();

protected:
    /// The bookmark of a path; absent when there is nothing at it.
    virtual std::optional<QByteArray> makeBookmark(const QString& path, QString* error);
    /// The path a bookmark names; absent when nothing is there any more.
    virtual std::optional<QString> resolveBookmark(const QByteArray& bookmark, QString* error);
    /// Whether the program may use what is at path (a folder: read and enter it).
    virtual bool startAccessingResolved(const QString& path);

private:
    void persistLocked();
    void printAccessStatus(bool accessed, const QString& path);

    QRecursiveMutex m_mutex;
    QMap<QString, QByteArray> m_currentBookMarks;
};
