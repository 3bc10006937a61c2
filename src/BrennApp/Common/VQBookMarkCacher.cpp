/*
 * Keeps a map from folder path to bookmark bytes, read from the settings at construction and
 * written back whole after a change by store or removeBookMark. Opening a grant takes two steps:
 * resolveBookmark turns the bytes into a path that exists, then startAccessingResolved asks the
 * system for the permissions. Both steps, and makeBookmark, are virtual and run with the lock
 * held. The lock is recursive because isAccessible calls startAccessing while holding it.
 */
#include "VQBookMarkCacher.h"

#include "VQAppLog.h"
#include "VQSettingsKeys.h"
#include "VQUtil.h"

#include "Shared/VQUserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Cleaned in the same way as the keys, so that a URL's path and a granted folder can be compared
// component by component.
QString pathOf(const QUrl& url)
{
    return QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

QString keyFor(const QString& path)
{
    // No trailing slash, no empty or "." components: one folder, one key.
    return QDir::cleanPath(path);
}

void printLine(const QString& line)
{
    // Flushed at once, so that the line also shows promptly when the output is a pipe.
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}
} // namespace

VQBookMarkCacher& VQBookMarkCacher::shared()
{
    static VQBookMarkCacher cacher;
    return cacher;
}

VQBookMarkCacher::VQBookMarkCacher()
{
    // Only reads the stored map; whether the grants can still be used is tested in loadBookMarks.
    const QVariant stored =
        VQUtil::standardDefaults().value(QString::fromLatin1(VQSettingsKeys::VQBookMarks));
    if (stored.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = stored.toMap();
    QMap<QString, QByteArray> bookmarks;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // One foreign value makes the whole stored map suspect.
        if (it.value().typeId() != QMetaType::QByteArray)
            return;
        bookmarks.insert(it.key(), it.value().toByteArray());
    }
    // Assigned only after every value passed, so a rejected map leaves no grants instead of some
    // of them.
    m_currentBookMarks = bookmarks;
}

std::optional<QByteArray> VQBookMarkCacher::makeBookmark(const QString& path, QString* error)
{
    // error is written without a null check here and in resolveBookmark, so callers must pass a
    // valid pointer.
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("nothing exists at ") + path;
        return std::nullopt;
    }
    return path.toUtf8();
}

std::optional<QString> VQBookMarkCacher::resolveBookmark(const QByteArray& bookmark, QString* error)
{
    const QString path = QString::fromUtf8(bookmark);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        *error = QStringLiteral("The bookmarked item %1 cannot be found.").arg(path);
        return std::nullopt;
    }
    return path;
}

bool VQBookMarkCacher::covers(const QString& grant, const QString& path)
{
    // Tested before cleaning; an empty grant or path covers nothing.
    if (grant.isEmpty() || path.isEmpty())
        return false;
    return isSameOrBelow(QDir::cleanPath(path), QDir::cleanPath(grant));
}

bool VQBookMarkCacher::startAccessingResolved(const QString& path, Access access)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Reading a folder needs both bits: R_OK to list its entries and X_OK to reach what is inside.
    int mode = info.isDir() ? (R_OK | X_OK) : R_OK;
    if (access == Access::write)
        mode |= W_OK;
    // The effective identity decides, as it does for the writes that follow.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

void VQBookMarkCacher::printAccessStatus(bool accessed, const QString& path)
{
    const QString status = QStringLiteral("Accessed status: ") +
        (accessed ? QStringLiteral("true ") : QStringLiteral("false ")) + path;
    printLine(QLatin1Char('"') + status + QLatin1Char('"'));
}

// The caller must hold m_mutex. The whole map replaces the stored one.
void VQBookMarkCacher::persistLocked()
{
    QVariantMap map;
    for (auto it = m_currentBookMarks.cbegin(); it != m_currentBookMarks.cend(); ++it)
        map.insert(it.key(), it.value());
    VQUtil::set(map, QString::fromLatin1(VQSettingsKeys::VQBookMarks));
}

void VQBookMarkCacher::loadBookMarks()
{
    QMutexLocker lock(&m_mutex);
    // Refused keys are collected first, because removing one inside the loop would invalidate the
    // iterator.
    QStringList refused;
    for (auto it = m_currentBookMarks.cbegin(); it != m_currentBookMarks.cend(); ++it) {
        const QString& path = it.key();
        // A grant whose folder is missing, such as an unmounted volume, is skipped but stays in
        // the map.
        if (!QFileInfo::exists(path)) {
            printLine(QStringLiteral("The Bookmark target path %1 is't exist").arg(path));
            continue;
        }
        QString error;
        const auto resolved = resolveBookmark(it.value(), &error);
        if (!resolved) {
            printLine(QStringLiteral("Generate book mark url failed ") + error);
            continue;
        }
        const bool accessed = startAccessingResolved(*resolved, Access::read);
        if (!accessed) {
            VQ_LOG(QStringLiteral("Invalid Bookmark:") + path);
            refused.append(path);
        }
        printAccessStatus(accessed, *resolved);
    }
    for (const QString& path : std::as_const(refused))
        m_currentBookMarks.remove(path);
    VQ_LOG(QStringLiteral("VQBookMarkCacher loadBookMarks count:") +
           QString::number(m_currentBookMarks.size()));
}

QStringList VQBookMarkCacher::volumeRoots()
{
    return {QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
}

bool VQBookMarkCacher::isSameOrBelow(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || !path.startsWith(folder))
        return false;
    // "/" already ends in the separator, so the check below would look one character too far: for
    // "/a" it would find "a".
    if (path.size() == folder.size() || folder == QLatin1String("/"))
        return true;
    // The character after the prefix must be a slash: with the folder "/media", "/media/usb"
    // passes and "/mediax" does not.
    return path.at(folder.size()) == QLatin1Char('/');
}

QStringList VQBookMarkCacher::bookMarkedVolumes()
{
    return bookMarkedVolumes(volumeRoots());
}

QStringList VQBookMarkCacher::bookMarkedVolumes(const QStringList& roots)
{
    QMutexLocker lock(&m_mutex);
    QStringList volumes;
    for (const QString& path : m_currentBookMarks.keys()) {
        for (const QString& root : roots) {
            if (isSameOrBelow(path, keyFor(root))) {
                volumes.append(path);
                // One matching root is enough; going on would list a path twice when roots
                // overlap.
                break;
            }
        }
    }
    return volumes;
}

bool VQBookMarkCacher::startAccessing(const QUrl& url, Access access)
{
    QMutexLocker lock(&m_mutex);
    const QString path = pathOf(url);
    bool result = false;
    // Every covering grant is opened, and each one that resolves overwrites result. With grants
    // for "/a" and "/a/b" and the path "/a/b/c", "/a/b" comes later in the map's order and
    // decides.
    for (auto it = m_currentBookMarks.cbegin(); it != m_currentBookMarks.cend(); ++it) {
        if (!covers(it.key(), path))
            continue;
        QString error;
        const auto resolved = resolveBookmark(it.value(), &error);
        if (!resolved) {
            printLine(QStringLiteral("Generate book mark url failed ") + error);
            continue;
        }
        result = startAccessingResolved(*resolved, access);
        printAccessStatus(result, *resolved);
    }
    return result;
}

bool VQBookMarkCacher::isAccessible(const QUrl& url, Access access)
{
    QMutexLocker lock(&m_mutex);
    // The result is ignored on purpose: the permissions at the path itself decide, so a place
    // without a grant can still be accessible.
    startAccessing(url, access);
    const QString path = pathOf(url);
    return !path.isEmpty() && startAccessingResolved(path, access);
}

void VQBookMarkCacher::store(const QList<QUrl>& urls)
{
    QMutexLocker lock(&m_mutex);
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = keyFor(url.toLocalFile());
        for (auto it = m_currentBookMarks.begin(); it != m_currentBookMarks.end(); ++it) {
            // The new folder is the grant in this test, so storing "/a" removes an entry for
            // "/a/b", but storing "/a/b" leaves "/a" in place.
            if (covers(path, it.key())) {
                m_currentBookMarks.erase(it);
                // Erasing invalidates the iterator, so the loop has to end here.
                break;
            }
        }
        QString error;
        const auto bookmark = makeBookmark(path, &error);
        if (!bookmark) {
            VQ_LOG(QStringLiteral("VQBookMarkCacher store bookmark failed:") + path);
            continue;
        }
        VQ_LOG(QStringLiteral("VQBookMarkCacher store bookmark success:") + path);
        m_currentBookMarks.insert(path, *bookmark);
        // Written after each folder, so the earlier ones are already handed to the settings if a
        // later one fails.
        persistLocked();
    }
}

void VQBookMarkCacher::removeBookMark(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // The path must equal a key exactly, as it is not cleaned here; an unknown path changes
    // nothing in the map.
    m_currentBookMarks.remove(path);
    persistLocked();
}

QMap<QString, QByteArray> VQBookMarkCacher::currentBookMarks()
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy, which the caller can read without the lock.
    return m_currentBookMarks;
}
