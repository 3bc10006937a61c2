/*
 * Reads one piece of a file by position, takes its CRC-32 and, unless the level is 0, deflates it
 * into a raw fragment that joins onto its neighbours. compressPiece() opens the file afresh,
 * checks that it is still the listed one, reads the piece together with the dictionary before it
 * and hands both to deflatePiece(). The deflate stream and the input buffer are thread-local, so
 * calls on different threads share neither and calls on one thread reuse the memory. Errors travel
 * as errno values, with 0 for success.
 */
#include "VQZipCompressor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kWindowBits = -15; // raw deflate
constexpr int kMemoryLevel = 8;

// zlib keeps about 256 KiB per stream; one per thread, reset between pieces, spares
// an allocation per small file.
class DeflateState
{
public:
    ~DeflateState()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }

    z_stream* prepare(int level)
    {
        // At an unchanged level the reset keeps zlib's buffers but drops the previous piece's
        // history, even if that piece failed halfway. Carried-over history would make the output
        // depend on which thread ran which piece.
        if (m_ready && level == m_level)
            return deflateReset(&m_stream) == Z_OK ? &m_stream : nullptr;
        if (m_ready)
            deflateEnd(&m_stream);
        // Zeroed fields make zlib use its default allocator. If the init fails, m_ready stays
        // false and the next call tries again, even at the same level.
        m_stream = z_stream();
        m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel,
                               Z_DEFAULT_STRATEGY) == Z_OK;
        m_level = level;
        return m_ready ? &m_stream : nullptr;
    }

private:
    z_stream m_stream = z_stream();
    bool m_ready = false;
    int m_level = INT_MIN;
};

thread_local DeflateState threadDeflate;
thread_local std::vector<char> threadInput;

class FileCloser
{
public:
    explicit FileCloser(int fd)
        : m_fd(fd)
    { }
    ~FileCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

// Reads [from, from + size) in reads of kReadSize; a file shorter than listed is an error.
int readRange(int fd, std::uint64_t from, std::size_t size, char* into)
{
    std::size_t done = 0;
    while (done < size) {
        const std::size_t want = std::min(VQZipCompressor::kReadSize, size - done);
        // Reading by position needs no seek, and the short reads pread may return are simply
        // continued from done.
        const ssize_t n = ::pread(fd, into + done, want, static_cast<off_t>(from + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENODATA;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int deflatePiece(const VQZipPieceSpec& spec, const char* dictionary, std::size_t dictionaryLength,
                 const char* input, std::size_t length, QByteArray* out)
{
    z_stream* stream = threadDeflate.prepare(spec.level);
    if (!stream)
        return ENOMEM;
    // The dictionary must go in after the reset and before the first deflate(). It lets matches
    // reach back across the piece's start, which a reader can follow because it has already
    // unpacked those bytes.
    if (dictionaryLength > 0 &&
        deflateSetDictionary(stream, reinterpret_cast<const Bytef*>(dictionary),
                             static_cast<uInt>(dictionaryLength)) != Z_OK)
        return EINVAL;
    // Room for the worst case plus the empty stored block of a sync flush.
    out->resize(static_cast<qsizetype>(deflateBound(stream, length) + 16));
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    stream->avail_in = static_cast<uInt>(length);
    stream->next_out = reinterpret_cast<Bytef*>(out->data());
    stream->avail_out = static_cast<uInt>(out->size());
    const int flush = spec.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int result = deflate(stream, flush);
        if (result == Z_STREAM_ERROR)
            return EINVAL;
        // After a sync flush, a full output buffer may mean that zlib still holds bytes back, even
        // with all input consumed. Only spare room proves the flush complete.
        const bool finished =
            spec.last ? result == Z_STREAM_END : stream->avail_in == 0 && stream->avail_out > 0;
        if (finished)
            break;
        // Resizing may move the array, so the write position is kept as an offset and next_out is
        // set again from data().
        const qsizetype used = out->size() - stream->avail_out;
        out->resize(out->size() * 2);
        stream->next_out = reinterpret_cast<Bytef*>(out->data() + used);
        stream->avail_out = static_cast<uInt>(out->size() - used);
    }
    out->resize(out->size() - stream->avail_out);
    return 0;
}

} // namespace

std::uint64_t VQZipCompressor::pieceCount(std::uint64_t size)
{
    // Rounds up: 1048576 bytes make one piece and 1048577 make two.
    return size == 0 ? 1 : (size + kPieceSize - 1) / kPieceSize;
}

int VQZipCompressor::fileCrc(const VQZipPieceSpec& spec, std::uint64_t size, std::uint32_t* crc)
{
    const int fd = ::open(spec.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    FileCloser closer(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    // The path may name another file by now, so the open descriptor is compared with the device
    // and inode recorded at listing time.
    if (!S_ISREG(st.st_mode) || st.st_dev != spec.device || st.st_ino != spec.inode)
        return ESTALE;
    char buffer[kReadSize];
    uLong value = crc32(0, nullptr, 0);
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, size - done));
        const int error = readRange(fd, done, want, buffer);
        if (error)
            return error;
        value = crc32(value, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(want));
        done += want;
    }
    *crc = static_cast<std::uint32_t>(value);
    return 0;
}

std::uint32_t VQZipCompressor::combineCrc(std::uint32_t first, std::uint32_t second,
                                          std::uint64_t secondLength)
{
    return static_cast<std::uint32_t>(
        crc32_combine64(first, second, static_cast<z_off64_t>(secondLength)));
}

VQZipPieceResult VQZipCompressor::compressPiece(const VQZipPieceSpec& spec)
{
    VQZipPieceResult result;
    result.length = spec.length;
    // Non-blocking, so that a FIFO put in place of the listed file cannot hang us.
    const int fd = ::open(spec.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    FileCloser closer(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode) || st.st_dev != spec.device || st.st_ino != spec.inode) {
        result.error = ESTALE;
        return result;
    }

    // The dictionary is cut short at the start of the file. Offset 0 gives a length of 0, while
    // offset 1048576 gives a start of 1015808 and a length of 32768.
    const std::uint64_t dictionaryStart =
        spec.offset > kDictionarySize ? spec.offset - kDictionarySize : 0;
    const std::size_t dictionaryLength = static_cast<std::size_t>(spec.offset - dictionaryStart);
    const std::size_t total = dictionaryLength + static_cast<std::size_t>(spec.length);
    if (threadInput.size() < total)
        threadInput.resize(total);
    char* buffer = threadInput.data();
    result.error = readRange(fd, dictionaryStart, total, buffer);
    if (result.error)
        return result;

    const char* input = buffer + dictionaryLength;
    // The CRC leaves out the dictionary bytes, which belong to the previous piece; counting them
    // twice would break combineCrc().
    result.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(input), static_cast<uInt>(spec.length)));
    if (spec.level == 0) {
        // This copies the bytes, as it must: the thread's next piece overwrites the buffer.
        result.data = QByteArray(input, static_cast<qsizetype>(spec.length));
        return result;
    }
    result.error = deflatePiece(spec, buffer, dictionaryLength, input,
                                static_cast<std::size_t>(spec.length), &result.data);
    return result;
}
