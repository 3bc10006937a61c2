#include "VQEngineDiskWriter.h"

#include "VQEngineEntry.h"
#include "VQEngineError.h"
#include "VQEnginePaths.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libarchive's secure-symlink check lstat()s every component of a path, and with
// absolute paths that includes every folder above the destination (40 % slower for
// archives of many small files). A thread with a private working folder (a Linux
// feature) can hand libarchive paths relative to the destination instead.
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
    if (destination.isEmpty() || !QDir().mkpath(destination))
        return VQEngineError::Output;
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(destination).constData(), resolved))
        return VQEngineError::Output;
    m_nativeRoot = QByteArray(resolved);
    m_root = QFile::decodeName(m_nativeRoot);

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
    int flags = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;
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

qint32 VQEngineDiskWriter::begin(archive_entry* entry, const VQEngineEntry& record,
                                 QString* relative)
{
    m_current.clear();
    m_currentIsNew = false;
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFCHR || type == AE_IFBLK || type == AE_IFIFO || type == AE_IFSOCK)
        return VQEngineError::SpecialFile;

    QByteArray absolute = QFile::encodeName(absolutePath(*relative));
    struct stat st;
    const bool exists = lexists(absolute, &st);
    if (exists && !(type == AE_IFDIR && S_ISDIR(st.st_mode))) {
        if (m_options.skipExisting)
            return Skipped;
        if (m_options.renameExisting) {
            const QString free =
                VQFileControl::sharedInstance().updateDesFilePathWhenExist(absolutePath(*relative));
            *relative = free.mid(m_root.size() + 1);
            absolute = QFile::encodeName(free);
        }
    }
    // Paths past PATH_MAX make libarchive change the working folder as it walks down.
    if (absolute.size() >= PATH_MAX - 1)
        return VQEngineError::Output;
    const QByteArray path = m_relative ? QFile::encodeName(*relative) : absolute;
    archive_entry_copy_pathname(entry, path.constData());

    if (record.isHardlink) {
        if (record.linkTarget.isEmpty())
            return VQEngineError::UnsafePath;
        const QByteArray target = m_relative ? QFile::encodeName(record.linkTarget)
                                             : QFile::encodeName(absolutePath(record.linkTarget));
        archive_entry_copy_hardlink(entry, target.constData());
    } else if (type == AE_IFLNK) {
        if (!VQEnginePaths::linkStaysInside(m_root, *relative, record.linkTarget))
            return VQEngineError::UnsafePath;
        archive_entry_copy_symlink(entry, QFile::encodeName(record.linkTarget).constData());
    }

    // Never a set-id or sticky bit from an archive; and the owner keeps the right to
    // read and remove what was extracted.
    mode_t mode = archive_entry_perm(entry) & 0777;
    if (type == AE_IFDIR)
        mode |= 0700;
    else if (type == AE_IFREG)
        mode |= 0600;
    archive_entry_set_perm(entry, mode);

    const int r = archive_write_header(m_disk, entry);
    if (r < ARCHIVE_WARN)
        return writeError();
    m_current = *relative;
    m_currentIsNew = type != AE_IFDIR;
    if (record.isSymlink || record.isHardlink)
        m_links.append(*relative);
    return VQEngineError::None;
}

qint32 VQEngineDiskWriter::write(const void* data, size_t size, qint64 offset)
{
    const la_ssize_t r = archive_write_data_block(m_disk, data, size, offset);
    return r < ARCHIVE_OK ? writeError() : VQEngineError::None;
}

qint32 VQEngineDiskWriter::finish(bool keep)
{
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

void VQEngineDiskWriter::close()
{
    if (!m_disk)
        return;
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

    if (m_savedDirectory >= 0) {
        if (::fchdir(m_savedDirectory) != 0)
            ::chdir("/");
        ::close(m_savedDirectory);
        m_savedDirectory = -1;
    }
    m_relative = false;
}
