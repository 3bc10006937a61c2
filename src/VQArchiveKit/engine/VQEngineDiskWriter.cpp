#include "VQEngineDiskWriter.h"

#include "VQEngineEntry.h"
#include "VQEngineError.h"
#include "VQEnginePaths.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// With absolute paths libarchive walks every folder above the destination for each
// entry. A thread with a private working folder (a Linux feature) can hand it paths
// relative to the destination instead.
bool threadHasOwnDirectory()
{
    thread_local int state = 0; // 0 unknown, 1 own, -1 shared
    if (state == 0)
        state = ::unshare(CLONE_FS) == 0 ? 1 : -1;
    return state == 1;
}

bool lexists(const QByteArray& path, struct stat* st)
{
    return ::lstat(path.constData(), st) == 0;
}

bool isEmptyFolder(const QByteArray& path)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

QString folderOf(const QString& relative)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? relative.left(slash) : QString();
}

} // namespace

VQEngineDiskWriter::VQEngineDiskWriter(Options options)
    : m_options(options)
{ }

VQEngineDiskWriter::~VQEngineDiskWriter()
{
    close();
}

qint32 VQEngineDiskWriter::open(const QString& destination)
{
    if (m_disk)
        return VQEngineError::None;
    const QString clean = QDir::cleanPath(destination);
    if (destination.isEmpty() || !QDir().mkpath(QFileInfo(clean).absolutePath()))
        return VQEngineError::Output;
    const bool created = ::mkdir(QFile::encodeName(clean).constData(), 0777) == 0;
    if (!created && errno != EEXIST)
        return VQEngineError::Output;
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(clean).constData(), resolved))
        return VQEngineError::Output;
    m_nativeRoot = QByteArray(resolved);
    m_root = QFile::decodeName(m_nativeRoot);
    struct stat st;
    if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
        return VQEngineError::Output;

    // A folder that is ours and empty holds no link, and nobody else can put one there.
    // If links are then made only once every other entry is written, no write can pass
    // through one, and libarchive need not check every folder of every path for links
    // (that check costs more system calls than writing the files).
    m_holdBackLinks =
        created || (st.st_uid == ::geteuid() && !(st.st_mode & 022) && isEmptyFolder(m_nativeRoot));

    if (threadHasOwnDirectory()) {
        m_savedDirectory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_savedDirectory >= 0 && ::chdir(m_nativeRoot.constData()) == 0) {
            m_relative = true;
        } else if (m_savedDirectory >= 0) {
            ::close(m_savedDirectory);
            m_savedDirectory = -1;
        }
    }

    m_disk = archive_write_disk_new();
    if (!m_disk)
        return VQEngineError::OutOfMemory;
    int flags = ARCHIVE_EXTRACT_SECURE_NODOTDOT;
    if (!m_holdBackLinks)
        flags |= ARCHIVE_EXTRACT_SECURE_SYMLINKS;
    if (m_relative)
        flags |= ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;
    if (m_options.restoreTimes)
        flags |= ARCHIVE_EXTRACT_TIME;
    if (m_options.restorePermissions)
        flags |= ARCHIVE_EXTRACT_PERM;
    if (!m_options.overwriteExisting)
        flags |= ARCHIVE_EXTRACT_NO_OVERWRITE;
    archive_write_disk_set_options(m_disk, flags);
    return VQEngineError::None;
}

QString VQEngineDiskWriter::absolutePath(const QString& relative) const
{
    return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
}

VQEngineDiskWriter::Kind VQEngineDiskWriter::kindOf(const QString& relative) const
{
    if (m_pendingTargets.contains(relative))
        return Kind::Link;
    if (!m_holdBackLinks)
        return m_written.value(relative, Kind::None);
    if (!m_seen.contains(qHash(QStringView(relative))))
        return Kind::None;
    // Two paths may share a hash: the disk tells (in this destination, whatever is on
    // disk was written by this pass).
    struct stat st;
    const QByteArray path =
        m_relative ? QFile::encodeName(relative) : QFile::encodeName(absolutePath(relative));
    if (!lexists(path, &st))
        return Kind::None;
    return S_ISDIR(st.st_mode) ? Kind::Folder : S_ISLNK(st.st_mode) ? Kind::Link : Kind::File;
}

QString VQEngineDiskWriter::freeName(const QString& relative, bool folder) const
{
    return VQFileControl::freePath(relative, folder, [this](const QString& candidate) {
        struct stat st;
        return kindOf(candidate) != Kind::None ||
            lexists(QFile::encodeName(absolutePath(candidate)), &st);
    });
}

QString VQEngineDiskWriter::followMoves(const QString& relative) const
{
    if (m_movedFolders.isEmpty())
        return relative;
    QString mapped;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        const QString candidate = mapped.isEmpty() ? part : mapped + QLatin1Char('/') + part;
        mapped = m_movedFolders.value(candidate, candidate);
    }
    return mapped;
}

// Where the entry goes: below the folders as this pass made them, and never onto
// something this pass already put at its path.
qint32 VQEngineDiskWriter::place(bool folder, QString* relative)
{
    QString path = *relative;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    bool sameFolder =
        slash > 0 && m_movedFolders.isEmpty() && QStringView(path).left(slash) == m_lastFolder;
    if (slash > 0 && !sameFolder && m_holdBackLinks && m_movedFolders.isEmpty() &&
        m_pendingTargets.isEmpty()) {
        // A new folder: nothing of this pass is in its way unless the hash of one of its
        // folders was met before (then the walk below looks at the disk).
        sameFolder = true;
        for (qsizetype at = path.indexOf(QLatin1Char('/')); at > 0 && at <= slash;
             at = path.indexOf(QLatin1Char('/'), at + 1)) {
            if (m_seen.contains(qHash(QStringView(path).left(at))) &&
                kindOf(path.left(at)) != Kind::Folder) {
                sameFolder = false;
                break;
            }
        }
    }
    if (sameFolder && !m_pendingTargets.isEmpty()) {
        // The folder is as before; only a link held back since could be in the way.
        for (qsizetype at = path.indexOf(QLatin1Char('/')); at > 0 && at <= slash;
             at = path.indexOf(QLatin1Char('/'), at + 1)) {
            if (m_pendingTargets.contains(path.left(at)))
                return VQEngineError::UnsafePath;
        }
    }
    if (slash > 0 && !sameFolder) {
        QString mapped;
        for (const QString& part : path.left(slash).split(QLatin1Char('/'))) {
            QString candidate = mapped.isEmpty() ? part : mapped + QLatin1Char('/') + part;
            if (const auto moved = m_movedFolders.constFind(candidate);
                moved != m_movedFolders.cend()) {
                candidate = *moved;
            } else if (const Kind held = kindOf(candidate);
                       held != Kind::None && held != Kind::Folder) {
                // Writing through a link of this pass stays refused.
                if (held == Kind::Link)
                    return VQEngineError::UnsafePath;
                // A file of this pass holds the folder's name: the folder takes a free one.
                const QString fresh = freeName(candidate, true);
                m_movedFolders.insert(candidate, fresh);
                candidate = fresh;
            }
            mapped = candidate;
        }
        path = mapped + path.mid(slash);
    }
    if (folder)
        path = m_movedFolders.value(path, path);
    const Kind held = kindOf(path);
    if (held != Kind::None && !(folder && held == Kind::Folder)) {
        const QString fresh = freeName(path, folder);
        if (folder)
            m_movedFolders.insert(path, fresh);
        path = fresh;
    }
    *relative = path;
    return VQEngineError::None;
}

void VQEngineDiskWriter::remember(const QString& relative, Kind kind)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && QStringView(relative).left(slash) != m_lastFolder)
        m_lastFolder = relative.left(slash);
    if (m_holdBackLinks) {
        // Hashes only: no string is kept per entry, and a hash that is met is checked
        // on disk.
        m_seen.insert(qHash(QStringView(relative)));
        for (qsizetype end = slash; end > 0;
             end = relative.lastIndexOf(QLatin1Char('/'), end - 1)) {
            const size_t parent = qHash(QStringView(relative).left(end));
            if (m_seen.contains(parent))
                break;
            m_seen.insert(parent);
        }
        return;
    }
    const QString folder = folderOf(relative);
    m_written.insert(relative, kind);
    for (QString parent = folder; !parent.isEmpty(); parent = folderOf(parent)) {
        if (m_written.contains(parent))
            break;
        m_written.insert(parent, Kind::Folder);
    }
}

std::optional<QString> VQEngineDiskWriter::pendingTarget(const QString& relative) const
{
    const auto found = m_pendingTargets.constFind(relative);
    if (found == m_pendingTargets.cend())
        return std::nullopt;
    return *found;
}

bool VQEngineDiskWriter::linkStaysInside(const QString& relative, const QString& target) const
{
    if (m_pendingTargets.isEmpty())
        return VQEnginePaths::linkStaysInside(m_root, relative, target);
    return VQEnginePaths::linkStaysInside(
        m_root, relative, target, [this](const QString& path) { return pendingTarget(path); });
}

qint32 VQEngineDiskWriter::begin(archive_entry* entry, const VQEngineEntry& record,
                                 QString* relative)
{
    m_current.clear();
    m_currentIsNew = false;
    m_currentIsPending = false;
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFCHR || type == AE_IFBLK || type == AE_IFIFO || type == AE_IFSOCK)
        return VQEngineError::SpecialFile;
    const bool folder = type == AE_IFDIR;
    if (const qint32 placed = place(folder, relative); placed != VQEngineError::None)
        return placed;

    // What this pass wrote has been dealt with; this is about what was there before.
    if (!m_holdBackLinks) {
        struct stat st;
        if (lexists(QFile::encodeName(absolutePath(*relative)), &st) &&
            !(folder && S_ISDIR(st.st_mode))) {
            if (m_options.skipExisting)
                return Skipped;
            if (m_options.renameExisting)
                *relative = freeName(*relative, folder);
        }
    }
    const QByteArray path = QFile::encodeName(m_relative ? *relative : absolutePath(*relative));
    // Paths past PATH_MAX make libarchive change the working folder as it walks down.
    if ((m_relative ? m_nativeRoot.size() + 1 : 0) + path.size() >= PATH_MAX - 1)
        return VQEngineError::Output;
    archive_entry_copy_pathname(entry, path.constData());

    if (record.isHardlink) {
        if (record.linkTarget.isEmpty())
            return VQEngineError::UnsafePath;
        const QString target = followMoves(record.linkTarget);
        if (const std::optional<QString> linked = pendingTarget(target)) {
            // A hard link to a link not made yet: a link of its own with the same text,
            // which is what a hard link to a link is.
            if (!linkStaysInside(*relative, *linked))
                return VQEngineError::UnsafePath;
            return holdBackLink(entry, *relative, *linked);
        }
        const QByteArray native =
            m_relative ? QFile::encodeName(target) : QFile::encodeName(absolutePath(target));
        archive_entry_copy_hardlink(entry, native.constData());
    } else if (type == AE_IFLNK) {
        if (!linkStaysInside(*relative, record.linkTarget))
            return VQEngineError::UnsafePath;
        if (m_holdBackLinks)
            return holdBackLink(entry, *relative, record.linkTarget);
        archive_entry_copy_symlink(entry, QFile::encodeName(record.linkTarget).constData());
    }

    // Never a set-id or sticky bit from an archive; and the owner keeps the right to
    // read and remove what was extracted.
    mode_t mode = archive_entry_perm(entry) & 0777;
    if (folder)
        mode |= 0700;
    else if (type == AE_IFREG)
        mode |= 0600;
    archive_entry_set_perm(entry, mode);

    const int r = archive_write_header(m_disk, entry);
    if (r < ARCHIVE_WARN)
        return writeError();
    m_current = *relative;
    m_currentIsNew = !folder;
    remember(*relative, folder ? Kind::Folder : type == AE_IFLNK ? Kind::Link : Kind::File);
    if (record.isSymlink || record.isHardlink)
        m_links.append(*relative);
    return VQEngineError::None;
}

qint32 VQEngineDiskWriter::holdBackLink(archive_entry* entry, const QString& relative,
                                        const QString& target)
{
    // Its folders exist from now on, so that no later file takes their place.
    const QString folder = folderOf(relative);
    if (!folder.isEmpty()) {
        if (!QDir(m_root).mkpath(folder))
            return VQEngineError::Output;
        remember(folder, Kind::Folder);
    }
    archive_entry* link = archive_entry_clone(entry);
    if (!link)
        return VQEngineError::OutOfMemory;
    archive_entry_set_hardlink(link, nullptr);
    archive_entry_set_filetype(link, AE_IFLNK);
    archive_entry_set_size(link, 0);
    archive_entry_copy_symlink(link, QFile::encodeName(target).constData());
    m_pending.push_back({relative, target, link});
    m_pendingTargets.insert(relative, target);
    m_links.append(relative);
    m_currentIsPending = true;
    // Not remembered as written: kindOf() finds it among the pending links.
    return VQEngineError::None;
}

qint32 VQEngineDiskWriter::write(const void* data, size_t size, qint64 offset)
{
    if (m_currentIsPending)
        return VQEngineError::None; // a link has no data to write
    const la_ssize_t r = archive_write_data_block(m_disk, data, size, offset);
    return r < ARCHIVE_OK ? writeError() : VQEngineError::None;
}

qint32 VQEngineDiskWriter::finish(bool keep)
{
    if (m_currentIsPending) {
        m_currentIsPending = false;
        if (!keep && !m_pending.empty()) {
            const PendingLink link = m_pending.back();
            m_pending.pop_back();
            m_pendingTargets.remove(link.relative);
            m_links.removeLast();
            archive_entry_free(link.entry);
        }
        return VQEngineError::None;
    }
    const int r = archive_write_finish_entry(m_disk);
    qint32 error = r < ARCHIVE_WARN ? writeError() : VQEngineError::None;
    if (!keep || error != VQEngineError::None)
        removeCurrent();
    m_current.clear();
    return error;
}

void VQEngineDiskWriter::removeCurrent()
{
    if (m_current.isEmpty() || !m_currentIsNew)
        return;
    // unlink() never follows a link, and a folder is never removed here.
    const QByteArray absolute = QFile::encodeName(absolutePath(m_current));
    struct stat st;
    if (lexists(absolute, &st) && !S_ISDIR(st.st_mode))
        ::unlink(absolute.constData());
}

qint32 VQEngineDiskWriter::writeError() const
{
    const char* text = archive_error_string(m_disk);
    const QByteArray lower = QByteArray(text ? text : "").toLower();
    if (lower.contains("symlink") || lower.contains("..") || lower.contains("absolute path"))
        return VQEngineError::UnsafePath;
    if (archive_errno(m_disk) == ENOMEM)
        return VQEngineError::OutOfMemory;
    return VQEngineError::Output;
}

void VQEngineDiskWriter::makePendingLinks()
{
    // Every other entry is written: from here on nothing writes through these.
    for (PendingLink& link : m_pending) {
        // Earlier links are on disk now, later ones still pending: the same view of the
        // tree that the entry was checked against, with everything written since.
        m_pendingTargets.remove(link.relative);
        if (linkStaysInside(link.relative, link.target)) {
            if (archive_write_header(m_disk, link.entry) >= ARCHIVE_WARN)
                archive_write_finish_entry(m_disk);
        } else {
            qWarning().noquote() << QStringLiteral("Left out a link that leads outside: %1")
                                        .arg(absolutePath(link.relative));
        }
        archive_entry_free(link.entry);
        link.entry = nullptr;
    }
    m_pending.clear();
    m_pendingTargets.clear();
}

void VQEngineDiskWriter::close()
{
    if (!m_disk)
        return;
    makePendingLinks();
    archive_write_close(m_disk);
    archive_write_free(m_disk);
    m_disk = nullptr;

    // A link can change what an earlier one points at ("up" -> "." makes "up/../x"
    // leave the destination), so every link is checked again once all exist.
    for (const QString& link : std::as_const(m_links)) {
        const QByteArray absolute = QFile::encodeName(absolutePath(link));
        struct stat st;
        if (!lexists(absolute, &st) || !S_ISLNK(st.st_mode))
            continue;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(absolute.constData(), buffer, sizeof buffer);
        const QString target =
            length > 0 ? QFile::decodeName(QByteArray(buffer, int(length))) : QString();
        if (!VQEnginePaths::linkStaysInside(m_root, link, target)) {
            qWarning().noquote()
                << QStringLiteral("Removed a link that leads outside: %1").arg(absolutePath(link));
            ::unlink(absolute.constData());
        }
    }
    m_links.clear();
    m_written.clear();
    m_seen.clear();
    m_movedFolders.clear();
    m_lastFolder.clear();

    if (m_savedDirectory >= 0) {
        if (::fchdir(m_savedDirectory) != 0)
            ::chdir("/");
        ::close(m_savedDirectory);
        m_savedDirectory = -1;
    }
    m_relative = false;
}
