/*
 * Buffers the zip's bytes and spreads them over one file or a run of volumes, each kept under a
 * temporary name until commit renames it. Writes gather in memory and reach the disk in large
 * flushes, so a position counts flushed and buffered bytes together, and a patch may land in a
 * file, in the buffer or across both. The expected order is open, writes and patches,
 * beginFinalDisk, the closing writes, then commit. The first error sticks and makes later writes,
 * patches and the commit fail.
 */
#include "VQZipOutput.h"

#include "VQZipFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr int kTemporaryNameAttempts = 100;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

VQZipOutput::~VQZipOutput()
{
    // An output that was neither committed nor discarded is removed here, so a caller may simply
    // return early.
    if (!m_done)
        discard();
}

QString VQZipOutput::volumePath(const QString& path, int number)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (".zip") or lies in a folder name is no extension.
    const QString stem = dot > slash + 1 ? path.left(dot) : path;
    // Two digits are a minimum: "a.zip" gives "a.z03" for 3 and "a.z100" for 100.
    return stem + QStringLiteral(".z%1").arg(number, 2, 10, QLatin1Char('0'));
}

bool VQZipOutput::open(const QString& path, std::int64_t volumeSize)
{
    m_path = path;
    m_volumeSize = volumeSize > 0 ? volumeSize : 0;
    // The extra 64 KiB lets a write run past the flush threshold without the string having to
    // grow.
    m_buffer.reserve(kBufferSize + (1 << 16));
    if (!isSplit())
        return startFile(path);
    // The first volume is made at once, so that an output nobody can write fails here.
    if (!startFile(volumePath(path, 1)))
        return false;
    // Stored lowest byte first, whatever the machine's byte order. It goes through write and so
    // counts in positions: the next byte of a split set is at 4.
    const std::uint32_t signature = VQZipFormat::kSpanningSignature;
    const char bytes[4] = {
        static_cast<char>(signature & 0xff), static_cast<char>((signature >> 8) & 0xff),
        static_cast<char>((signature >> 16) & 0xff), static_cast<char>(signature >> 24)};
    return write(bytes, sizeof bytes);
}

bool VQZipOutput::startFile(const QString& finalPath)
{
    const QFileInfo info(finalPath);
    const QString folder = info.path();
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        // The temporary file sits in the folder of its final name, because rename cannot move a
        // file between file systems.
        const QString name =
            QStringLiteral("%1/.%2.vqzip-%3")
                .arg(folder, info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray temporary = native(name);
        // O_EXCL refuses a name that exists, so no other file is overwritten. Only that clash
        // earns another random name; any other error ends the attempts.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_currentFileBytes = 0;
            // Listed as soon as it exists, so discard can remove it. In a split set its index here
            // is also its disk number.
            m_files.push_back({temporary, native(finalPath)});
            return true;
        }
        if (errno != EEXIST) {
            fail(errno);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

void VQZipOutput::fail(int error)
{
    // The first error is kept, since later ones may only follow from it. Zero becomes EIO because
    // an m_error of 0 means no failure.
    if (m_error == 0)
        m_error = error ? error : EIO;
}

bool VQZipOutput::writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void VQZipOutput::closeCurrent()
{
    if (m_fd < 0)
        return;
    if (::close(m_fd) != 0)
        fail(errno);
    // Cleared even when close failed, so that the same descriptor is not closed twice.
    m_fd = -1;
}

bool VQZipOutput::flushBuffer()
{
    if (failed())
        return false;
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        std::size_t n = left;
        if (isSplit() && !m_finalDisk) {
            // The next volume starts only when bytes are left for it, so data ending exactly on a
            // boundary leaves no empty volume. With volumes of 100, 250 bytes fill 100, 100 and
            // 50.
            if (m_fd < 0 || m_currentFileBytes == static_cast<std::uint64_t>(m_volumeSize)) {
                closeCurrent();
                if (failed() ||
                    !startFile(volumePath(m_path, static_cast<int>(m_files.size()) + 1)))
                    return false;
            }
            n = std::min<std::uint64_t>(left, m_volumeSize - m_currentFileBytes);
        }
        if (!writeAll(m_fd, data, n))
            return false;
        m_currentFileBytes += n;
        m_flushed += n;
        data += n;
        left -= n;
    }
    m_buffer.clear();
    return true;
}

bool VQZipOutput::write(const char* data, std::size_t size)
{
    if (failed())
        return false;
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBufferSize)
        return flushBuffer();
    return true;
}

// With volumes of 100, position 250 is disk 2, offset 50. This holds only for the entries' data,
// where each volume before the last is full.
void VQZipOutput::locate(std::uint64_t position, std::uint32_t* disk, std::uint64_t* offset) const
{
    if (!isSplit()) {
        *disk = 0;
        *offset = position;
        return;
    }
    *disk = static_cast<std::uint32_t>(position / m_volumeSize);
    *offset = position % m_volumeSize;
}

bool VQZipOutput::patchFile(std::size_t fileIndex, std::uint64_t offset, const char* data,
                            std::size_t size)
{
    // Earlier volumes are already closed and are opened again by their temporary name; the current
    // one is patched through its open descriptor, which must stay open.
    const bool current = fileIndex + 1 == m_files.size() && m_fd >= 0;
    const int fd =
        current ? m_fd : ::open(m_files[fileIndex].temporary.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    bool ok = true;
    while (size > 0) {
        // pwrite leaves the descriptor's own offset alone, so later writes still go on at the end
        // of the file.
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            ok = false;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    if (!current && ::close(fd) != 0 && ok) {
        fail(errno);
        ok = false;
    }
    return ok;
}

bool VQZipOutput::patch(std::uint64_t position, const QByteArray& bytes)
{
    // Once a split set's final disk has begun, positions count from 0 again and no longer address
    // the entries' data.
    if (failed() || m_finalDisk)
        return false;
    const char* data = bytes.constData();
    std::size_t left = bytes.size();
    while (left > 0) {
        // With 1000 bytes flushed, a patch of 16 at 990 puts ten in the file and then six at the
        // start of the buffer, where the loop ends.
        if (position >= m_flushed) {
            const std::size_t at = position - m_flushed;
            if (at + left > m_buffer.size()) {
                fail(EINVAL);
                return false;
            }
            std::copy(data, data + left, m_buffer.begin() + at);
            return true;
        }
        std::uint32_t disk = 0;
        std::uint64_t offset = 0;
        locate(position, &disk, &offset);
        std::uint64_t n = std::min<std::uint64_t>(left, m_flushed - position);
        if (isSplit())
            n = std::min<std::uint64_t>(n, m_volumeSize - offset);
        if (!patchFile(disk, offset, data, n))
            return false;
        position += n;
        data += n;
        left -= n;
    }
    return true;
}

bool VQZipOutput::beginFinalDisk(std::uint32_t* disk, std::uint64_t* offset)
{
    // Bytes still buffered belong to the entries' data and must reach the volumes before the
    // switch.
    if (!flushBuffer())
        return false;
    if (!isSplit()) {
        *disk = 0;
        *offset = position();
        return true;
    }
    closeCurrent();
    // Volumes are exactly full, so the count says where the next disk starts.
    const std::uint64_t volumes = (m_flushed + m_volumeSize - 1) / m_volumeSize;
    // 250 bytes in volumes of 100 round up to 3, which are disks 0 to 2, so the final file is disk
    // 3.
    if (failed() || volumes != m_files.size()) {
        fail(EIO);
        return false;
    }
    // From here flushBuffer no longer splits, so the last file may outgrow the volume size, and
    // positions become offsets within it.
    m_finalDisk = true;
    m_flushed = 0;
    if (!startFile(m_path))
        return false;
    *disk = static_cast<std::uint32_t>(volumes);
    *offset = 0;
    return true;
}

std::uint32_t VQZipOutput::diskCount() const
{
    return static_cast<std::uint32_t>(m_files.size());
}

bool VQZipOutput::commit()
{
    // The last flush and close can still fail, so both are checked before the first rename.
    if (!flushBuffer()) {
        discard();
        return false;
    }
    closeCurrent();
    if (failed()) {
        discard();
        return false;
    }
    // The file at the output path comes last: once it is there, the set is whole.
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (::rename(m_files[i].temporary.constData(), m_files[i].final.constData()) != 0) {
            fail(errno);
            for (std::size_t j = 0; j < i; ++j)
                ::unlink(m_files[j].final.constData());
            for (std::size_t j = i; j < m_files.size(); ++j)
                ::unlink(m_files[j].temporary.constData());
            m_files.clear();
            m_done = true;
            return false;
        }
    }
    m_files.clear();
    m_done = true;
    return true;
}

void VQZipOutput::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    for (const File& file : m_files)
        ::unlink(file.temporary.constData());
    m_files.clear();
    m_buffer.clear();
    // Keeps the destructor from discarding again.
    m_done = true;
}
