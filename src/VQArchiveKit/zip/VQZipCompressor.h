// Reads and compresses one piece of a file. Files are cut into pieces of kPieceSize so
// that big files compress on several threads within bounded memory; each piece is
// deflated on its own, primed with the 32 KiB before it, and all but the last end on a
// byte boundary without the final-block mark, so the pieces joined are one deflate
// stream. Serial and parallel writing use the same pieces and give the same bytes.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <sys/types.h>

struct VQZipPieceSpec
{
    QByteArray path; ///< native path of the file
    dev_t device = 0; ///< the file listed; another file at the path is an error
    ino_t inode = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool last = true;
    int level = -1; ///< 0 stores; -1 is zlib's default level
};

struct VQZipPieceResult
{
    int error = 0; ///< errno-style; 0 when the piece is ready
    QByteArray data; ///< the stored bytes of the piece
    std::uint32_t crc = 0; ///< CRC-32 of the piece's own bytes
    std::uint64_t length = 0;
};

class VQZipCompressor
{
public:
    static constexpr std::uint64_t kPieceSize = 1 << 20;
    static constexpr std::uint64_t kDictionarySize = 32 * 1024;
    static constexpr std::size_t kReadSize = 16 * 1024;

    /// Number of pieces of a file of this size; an empty file has one.
    static std::uint64_t pieceCount(std::uint64_t size);
    /// Thread-safe; keeps one deflate state per thread.
    static VQZipPieceResult compressPiece(const VQZipPieceSpec& spec);
    /// CRC-32 of the first size bytes of the file of spec; 0 or an errno-style error.
    static int fileCrc(const VQZipPieceSpec& spec, std::uint64_t size, std::uint32_t* crc);
    /// CRC-32 of a whole file from the CRCs of its consecutive pieces.
    static std::uint32_t combineCrc(std::uint32_t first, std::uint32_t second,
                                    std::uint64_t secondLength);
};
