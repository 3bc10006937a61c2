// The files a zip is written into: one file at the output path, or a split set of
// numbered volumes filled to exactly the volume size followed by the file at the output
// path, which holds the central directory alone. Everything is written under hidden
// temporary names next to its final name and moved into place only when the whole zip
// is complete, so a failure leaves nothing behind and replaces nothing.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class VQZipOutput
{
public:
    VQZipOutput() = default;
    ~VQZipOutput();
    VQZipOutput(const VQZipOutput&) = delete;
    VQZipOutput& operator=(const VQZipOutput&) = delete;

    /// volumeSize <= 0 writes one file. A split set starts with the spanning signature.
    bool open(const QString& path, std::int64_t volumeSize);
    bool isSplit() const { return m_volumeSize > 0; }
    std::uint64_t volumeSize() const { return static_cast<std::uint64_t>(m_volumeSize); }

    bool write(const char* data, std::size_t size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }

    /// Bytes written so far in the current part: the entries' data (all volumes counted
    /// as one stream), or, after beginFinalDisk, the file at the output path.
    std::uint64_t position() const { return m_flushed + m_buffer.size(); }
    /// The disk and the offset on that disk of a position in the entries' data.
    void locate(std::uint64_t position, std::uint32_t* disk, std::uint64_t* offset) const;
    /// Overwrites bytes already written in the entries' data (local header fields).
    bool patch(std::uint64_t position, const QByteArray& bytes);

    /// Ends the entries' data. A split set goes on in a disk of its own, the file at the
    /// output path; disk receives its number. A single file goes on where it is.
    bool beginFinalDisk(std::uint32_t* disk, std::uint64_t* offset);
    std::uint32_t diskCount() const;

    /// Writes what is buffered and moves every file to its final name.
    bool commit();
    /// Removes every file made so far.
    void discard();

    bool failed() const { return m_error != 0; }
    int error() const { return m_error; }

    /// The numbered volume beside path: the file name's last extension becomes ".zNN"
    /// (a name without one gets it appended); folders in the path never count.
    static QString volumePath(const QString& path, int number);

private:
    struct File
    {
        QByteArray temporary;
        QByteArray final;
    };

    bool startFile(const QString& finalPath);
    bool flushBuffer();
    bool writeAll(int fd, const char* data, std::size_t size);
    bool patchFile(std::size_t fileIndex, std::uint64_t offset, const char* data, std::size_t size);
    void closeCurrent();
    void fail(int error);

    QString m_path;
    std::int64_t m_volumeSize = 0;
    std::vector<File> m_files;
    int m_fd = -1;
    bool m_finalDisk = false;
    bool m_done = false;
    int m_error = 0;
    std::uint64_t m_flushed = 0;
    std::uint64_t m_currentFileBytes = 0;
    std::string m_buffer;
};
