// Copies into folders that other programs write to as well: the copy is made in a hidden
// folder of our own inside the destination and only then given its name, with a rename
// that refuses to replace anything. Testing a name first and copying to it later would
// let another writer, or a link planted under that name, take the copy's place.
#include "VQFileControl.h"

#include "VQWorkingFolderJournal.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than any path the system can name; a loop of folders ends here.
constexpr int kMaxDepth = 4096;
// How many numbered names are tried before the copy gives up.
constexpr qint64 kMaxNumberedNames = 100000;
constexpr size_t kCopyPiece = 1 << 20;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes what remains of in into out with plain reads and writes.
int copyByReading(int in, int out)
{
    QByteArray buffer(int(kCopyPiece), Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), kCopyPiece);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
}

int copyFileData(const QByteArray& from, const QByteArray& to, const struct stat& st)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    // The kernel copies without the data passing through us (and shares blocks where the
    // file system can); other file systems get plain reads and writes.
    bool copiedAny = false;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied > 0) {
            copiedAny = true;
            continue;
        }
        if (copied == 0)
            break;
        if (errno == EINTR)
            continue;
        if (!copiedAny &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
             errno == EBADF)) {
            error = copyByReading(in, out);
        } else {
            error = errno;
        }
        break;
    }
    if (error == 0 && ::fchmod(out, st.st_mode & 0777) != 0)
        error = errno;
    if (error == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    // A full disk may only show when the file is closed.
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    return error;
}

int copyTree(const QByteArray& from, const QByteArray& to, VQFileControl::CopyKind kind, int depth)
{
    if (depth > kMaxDepth)
        return ELOOP;
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errno;
        target.truncate(int(length));
        return ::symlink(target.constData(), to.constData()) == 0 ? 0 : errno;
    }
    if (S_ISREG(st.st_mode)) {
        if (kind == VQFileControl::CopyKind::hardLink &&
            ::link(from.constData(), to.constData()) == 0)
            return 0;
        return copyFileData(from, to, st);
    }
    if (!S_ISDIR(st.st_mode))
        return 0; // pipes, devices and sockets are never copied

    if (::mkdir(to.constData(), 0700) != 0)
        return errno;
    const int fd = ::open(from.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int error = 0;
    while (error == 0) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        error = copyTree(from + '/' + name, to + '/' + name, kind, depth + 1);
    }
    ::closedir(dir);
    if (error != 0)
        return error;
    // The folder keeps its owner's access, so that it can always be removed again.
    if (::chmod(to.constData(), (st.st_mode & 0777) | 0700) != 0)
        return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
    return 0;
}

} // namespace

QString VQFileControl::numberedName(const QString& name, qint64 n)
{
    // Only the last extension counts: "a.tar.gz" gives "a.tar 2.gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    QString numbered = base + QLatin1Char(' ') + QString::number(n);
    if (dot > 0)
        numbered += name.mid(dot);
    return numbered;
}

QString VQFileControl::copyItemToFreeName(const QString& source, const QString& folder,
                                          const QString& name, CopyKind kind, QString* error) const
{
    auto fail = [error](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return QString();
    };
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || folder.isEmpty())
        return fail(EINVAL);

    QByteArray staging = nativePath(folder + QStringLiteral("/.VQCopy-XXXXXX"));
    if (!::mkdtemp(staging.data()))
        return fail(errno);
    const QString stagingPath = QFile::decodeName(staging);
    // A process killed while it copies (a previewer closed in the middle of a delivery)
    // would leave the staging folder in the user's folder: the next start removes it.
    const QString journalRecord = VQWorkingFolderJournal::add(stagingPath);
    const QString staged = stagingPath + QLatin1Char('/') + name;
    int code = copyTree(nativePath(source), nativePath(staged), kind, 0);
    QString target;
    if (code == 0) {
        code = EEXIST;
        for (qint64 n = 1; n <= kMaxNumberedNames && (code == EEXIST || code == ENOTEMPTY); ++n) {
            target = folder + QLatin1Char('/') + (n == 1 ? name : numberedName(name, n));
            code = renameNoReplace(staged, target);
        }
    }
    if (deleteFile(stagingPath).isNull())
        VQWorkingFolderJournal::drop(journalRecord);
    if (code != 0)
        return fail(code);
    return target;
}
