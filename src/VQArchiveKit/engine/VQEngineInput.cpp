/*
 * Sorts paths by what stat finds behind them and hands out descriptors for regular files only.
 * check() judges a path without opening it, so its answer may be outdated by the time of an open.
 * openRegular() therefore opens first and judges the descriptor it got, and open() passes that
 * descriptor on to a QFile.
 */
#include "VQEngineInput.h"

#include "VQEngineError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

qint32 VQEngineInput::check(const QString& path)
{
    if (path.isEmpty())
        return VQEngineError::Input;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return VQEngineError::Input;
    if (S_ISREG(st.st_mode))
        return VQEngineError::None;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return VQEngineError::SpecialFile;
    return VQEngineError::Input;
}

int VQEngineInput::openRegular(const QByteArray& nativePath, qint64* size)
{
    int fd;
    do {
        // O_NONBLOCK: opening a FIFO without a writer would wait for one. It changes
        // nothing for regular files, the only ones kept.
        fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // close() may overwrite errno, so the reason fstat() failed is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close() for the same reason: the caller reads this value.
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    if (size)
        *size = st.st_size;
    return fd;
}

bool VQEngineInput::open(QFile& file, const QString& path)
{
    const int fd = openRegular(QFile::encodeName(path));
    if (fd < 0)
        return false;
    // Once this succeeds the QFile closes the descriptor; until then that is left to this
    // function.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
