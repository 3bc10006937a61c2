#include "VQEngineReader.h"

#include "VQEngineError.h"
#include "VQEngineInput.h"

#include <QFile>
#include <QtDebug>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBlockSize = 128 * 1024;
// Failed headers in a row after which an archive counts as unreadable.
constexpr int kMaxFailedHeaders = 64;

using SupportFunction = int (*)(archive*);

// Filters that libarchive would run as outside programs when it was built without the
// library are left out: probe each once. (lrzip, lzop and grzip are always outside
// programs, so they are not even candidates.)
const std::vector<SupportFunction>& builtInFilters()
{
    static const std::vector<SupportFunction> filters = [] {
        const SupportFunction candidates[] = {
            archive_read_support_filter_gzip,     archive_read_support_filter_bzip2,
            archive_read_support_filter_xz,       archive_read_support_filter_lzma,
            archive_read_support_filter_zstd,     archive_read_support_filter_lz4,
            archive_read_support_filter_compress, archive_read_support_filter_lzip,
            archive_read_support_filter_uu,       archive_read_support_filter_rpm,
        };
        std::vector<SupportFunction> kept;
        for (SupportFunction candidate : candidates) {
            archive* probe = archive_read_new();
            if (candidate(probe) == ARCHIVE_OK)
                kept.push_back(candidate);
            archive_read_free(probe);
        }
        return kept;
    }();
    return filters;
}

// The mtree reader takes text files for archives and opens files they name; "all"
// would also bring filters that run outside programs. So: this list and no more.
const SupportFunction kFormats[] = {
    archive_read_support_format_zip,     archive_read_support_format_7zip,
    archive_read_support_format_rar,     archive_read_support_format_rar5,
    archive_read_support_format_tar,     archive_read_support_format_cpio,
    archive_read_support_format_iso9660, archive_read_support_format_cab,
    archive_read_support_format_lha,     archive_read_support_format_xar,
    archive_read_support_format_ar,      archive_read_support_format_warc,
    archive_read_support_format_raw,
};

// The one format of a volume set, told by the first volume's signature; none when it is
// not one of these. Every other format probing a set reads ahead across its volumes, and
// some (ISO 9660 looks 48 KB in) leave libarchive's multi-volume reading broken: a RAR5
// set of small volumes then ends after its first volume or reads an entry twice.
SupportFunction setFormat(const QByteArray& native)
{
    const int fd = VQEngineInput::openRegular(native);
    if (fd < 0)
        return nullptr;
    char head[8] = {};
    ssize_t n;
    do {
        n = ::read(fd, head, sizeof head);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    const QByteArray bytes(head, n > 0 ? int(n) : 0);
    if (bytes.startsWith(QByteArray("Rar!\x1a\x07\x01\x00", 8)))
        return archive_read_support_format_rar5;
    if (bytes.startsWith(QByteArray("Rar!\x1a\x07\x00", 7)))
        return archive_read_support_format_rar;
    if (bytes.startsWith(QByteArray("7z\xBC\xAF\x27\x1C", 6)))
        return archive_read_support_format_7zip;
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x07\x08") ||
        bytes.startsWith("PK00"))
        return archive_read_support_format_zip;
    return nullptr;
}

bool contains(const QByteArray& text, const char* part)
{
    return text.contains(part);
}

} // namespace

struct VQEngineReader::Volume
{
    VQEngineReader* reader = nullptr;
    QString path;
    QByteArray native;
    int fd = -1;
    qint64 size = 0;
    bool consumed = false;
};

struct VQEngineReaderCallbacks
{
    using Volume = VQEngineReader::Volume;

    static bool open(archive* a, Volume* volume)
    {
        if (volume->fd >= 0)
            return true;
        qint64 size = 0;
        const int fd = VQEngineInput::openRegular(volume->native, &size);
        if (fd < 0) {
            archive_set_error(a, errno, "Cannot open %s", volume->native.constData());
            return false;
        }
        volume->fd = fd;
        volume->size = size;
        return true;
    }

    static void close(Volume* volume)
    {
        if (volume && volume->fd >= 0) {
            ::close(volume->fd);
            volume->fd = -1;
        }
    }

    static int onOpen(archive* a, void* data)
    {
        return open(a, static_cast<Volume*>(data)) ? ARCHIVE_OK : ARCHIVE_FATAL;
    }

    static la_ssize_t onRead(archive* a, void* data, const void** buffer)
    {
        auto* volume = static_cast<Volume*>(data);
        VQEngineReader* reader = volume->reader;
        if (!open(a, volume))
            return -1;
        ssize_t n;
        do {
            n = ::read(volume->fd, reader->m_buffer.data(), reader->m_buffer.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            archive_set_error(a, errno, "Cannot read %s", volume->native.constData());
            return -1;
        }
        if (n > 0)
            volume->consumed = true;
        reader->m_consumed.fetch_add(n, std::memory_order_relaxed);
        *buffer = reader->m_buffer.data();
        return n;
    }

    static la_int64_t onSkip(archive* a, void* data, la_int64_t request)
    {
        auto* volume = static_cast<Volume*>(data);
        if (!open(a, volume) || request <= 0)
            return 0;
        const off_t current = ::lseek(volume->fd, 0, SEEK_CUR);
        if (current < 0)
            return 0;
        // Never past the end: the rest of the skip continues in the next volume.
        const la_int64_t step = qMin<la_int64_t>(request, volume->size - current);
        if (step <= 0 || ::lseek(volume->fd, step, SEEK_CUR) < 0)
            return 0;
        volume->consumed = true;
        volume->reader->m_consumed.fetch_add(step, std::memory_order_relaxed);
        return step;
    }

    static la_int64_t onSeek(archive* a, void* data, la_int64_t offset, int whence)
    {
        auto* volume = static_cast<Volume*>(data);
        if (!open(a, volume))
            return ARCHIVE_FATAL;
        const off_t result = ::lseek(volume->fd, offset, whence);
        if (result < 0) {
            archive_set_error(a, errno, "Cannot seek in %s", volume->native.constData());
            return ARCHIVE_FATAL;
        }
        volume->consumed = true;
        return result;
    }

    static int onClose(archive*, void* data)
    {
        close(static_cast<Volume*>(data));
        return ARCHIVE_OK;
    }

    static int onSwitch(archive* a, void* from, void* to)
    {
        close(static_cast<Volume*>(from));
        return to && open(a, static_cast<Volume*>(to)) ? ARCHIVE_OK : ARCHIVE_FATAL;
    }

    static const char* onPassphrase(archive*, void* data)
    {
        auto* reader = static_cast<VQEngineReader*>(data);
        if (!reader->m_passphrase)
            return nullptr;
        std::optional<QByteArray> bytes = reader->m_passphrase();
        if (!bytes || bytes->isEmpty() || bytes->contains('\0'))
            return nullptr; // libarchive takes a C string: such a password cannot be tried
        reader->m_passphraseBytes = *bytes;
        return reader->m_passphraseBytes.constData();
    }
};

VQEngineReader::VQEngineReader(const QStringList& volumes)
    : m_buffer(kBlockSize)
{
    for (const QString& path : volumes) {
        auto volume = std::make_unique<Volume>();
        volume->reader = this;
        volume->path = path;
        volume->native = QFile::encodeName(path);
        struct stat st;
        if (::stat(volume->native.constData(), &st) == 0)
            m_totalBytes += st.st_size;
        m_volumes.push_back(std::move(volume));
    }
}

VQEngineReader::~VQEngineReader()
{
    if (m_archive)
        archive_read_free(m_archive);
    for (auto& volume : m_volumes)
        VQEngineReaderCallbacks::close(volume.get());
    if (!m_passphraseBytes.isEmpty())
        m_passphraseBytes.fill('\0');
}

void VQEngineReader::setPassphraseProvider(PassphraseProvider provider)
{
    m_passphrase = std::move(provider);
}

qint32 VQEngineReader::open()
{
    if (m_volumes.empty())
        return VQEngineError::Input;
    m_archive = archive_read_new();
    if (!m_archive)
        return VQEngineError::OutOfMemory;
    const SupportFunction own =
        m_volumes.size() > 1 ? setFormat(m_volumes.front()->native) : nullptr;
    if (own) {
        own(m_archive);
    } else {
        for (SupportFunction format : kFormats)
            format(m_archive);
        for (SupportFunction filter : builtInFilters())
            filter(m_archive);
    }

    archive_read_set_open_callback(m_archive, &VQEngineReaderCallbacks::onOpen);
    archive_read_set_read_callback(m_archive, &VQEngineReaderCallbacks::onRead);
    archive_read_set_skip_callback(m_archive, &VQEngineReaderCallbacks::onSkip);
    archive_read_set_seek_callback(m_archive, &VQEngineReaderCallbacks::onSeek);
    archive_read_set_close_callback(m_archive, &VQEngineReaderCallbacks::onClose);
    archive_read_set_switch_callback(m_archive, &VQEngineReaderCallbacks::onSwitch);
    archive_read_set_callback_data(m_archive, m_volumes.front().get());
    for (size_t i = 1; i < m_volumes.size(); ++i)
        archive_read_append_callback_data(m_archive, m_volumes[i].get());
    archive_read_set_passphrase_callback(m_archive, this, &VQEngineReaderCallbacks::onPassphrase);

    const int r = archive_read_open1(m_archive);
    m_formatCode = archive_format(m_archive);
    if (r != ARCHIVE_OK)
        return errorFor(r, false);
    m_opened = true;
    return VQEngineError::None;
}

qint32 VQEngineReader::nextHeader(archive_entry** entry, bool* end, bool* fatal)
{
    *fatal = m_fatal;
    *end = false;
    if (m_fatal)
        return VQEngineError::Damaged;
    const int r = archive_read_next_header(m_archive, entry);
    m_formatCode = archive_format(m_archive);
    if (r == ARCHIVE_EOF) {
        *end = true;
        return VQEngineError::None;
    }
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
        m_failedHeaders = 0;
        m_streamed = archive_filter_count(m_archive) > 1;
        // A plain file read through no filter is no archive, even if the raw format
        // takes it.
        if (isRaw() && !isStreamed()) {
            *fatal = true;
            return VQEngineError::NotAnArchive;
        }
        return VQEngineError::None;
    }
    m_fatal = m_fatal || r == ARCHIVE_FATAL;
    *fatal = m_fatal || ++m_failedHeaders >= kMaxFailedHeaders;
    return errorFor(r, false);
}

int VQEngineReader::readDataBlock(const void** block, size_t* size, qint64* offset)
{
    if (m_fatal)
        return ARCHIVE_FATAL;
    la_int64_t at = 0;
    const int r = archive_read_data_block(m_archive, block, size, &at);
    *offset = at;
    if (r == ARCHIVE_FATAL)
        m_fatal = true;
    return r;
}

qint64 VQEngineReader::readData(void* buffer, size_t size)
{
    if (m_fatal)
        return ARCHIVE_FATAL;
    const la_ssize_t n = archive_read_data(m_archive, buffer, size);
    if (n == ARCHIVE_FATAL)
        m_fatal = true;
    return n;
}

qint32 VQEngineReader::errorFor(int r, bool encryptedEntry) const
{
    if (r == ARCHIVE_OK || r == ARCHIVE_EOF || !m_archive)
        return VQEngineError::None;
    const int code = archive_errno(m_archive);
    const QByteArray text = QByteArray(archive_error_string(m_archive)).toLower();
    if (code == ENOMEM)
        return VQEngineError::OutOfMemory;
    const bool unsupported = contains(text, "not supported") || contains(text, "unsupported") ||
        contains(text, "unavailable") || contains(text, "unknown codec");
    // Before the first header the format is not known yet (an encrypted 7z header).
    const int base = formatCode() & ARCHIVE_FORMAT_BASE_MASK;
    const bool undecryptable = isUndecryptableFormat() || base == 0;
    if (contains(text, "encrypt") && undecryptable && (unsupported || isUndecryptableFormat()))
        return VQEngineError::EncryptionUnsupported;
    if (encryptedEntry && isUndecryptableFormat())
        return VQEngineError::EncryptionUnsupported;
    // Only a failing passphrase is a wrong password: anything else would send the user
    // into retrying passwords that cannot help.
    if (contains(text, "passphrase") || (contains(text, "decryption") && !unsupported))
        return VQEngineError::WrongPassword;
    if (unsupported)
        return VQEngineError::Unsupported;
    // libarchive hands encrypted data to these decompressors undecrypted: they fail
    // whatever the password.
    if (encryptedEntry &&
        (contains(text, "bzip2") || contains(text, "lzma") || contains(text, "ppmd") ||
         contains(text, "xz") || contains(text, "zstd") || contains(text, "lz4")))
        return VQEngineError::Unsupported;
    // A wrong password passes the one check byte of traditional zip encryption about
    // once in 256 tries; the data then fails to inflate or to match its CRC.
    if (encryptedEntry)
        return VQEngineError::WrongPassword;
    if (contains(text, "unrecognized archive format"))
        return VQEngineError::NotAnArchive;
    if (contains(text, "truncated") || contains(text, "premature end") ||
        contains(text, "unexpected end") || contains(text, "end of file"))
        return VQEngineError::Truncated;
    if (contains(text, "crc") || contains(text, "checksum"))
        return VQEngineError::Checksum;
    if (contains(text, "unknown compression"))
        return VQEngineError::Unsupported;
    // libarchive marks format errors with EILSEQ and its own misuse with EINVAL; any
    // other system error number comes from reading the files.
    if (code > 0 && code != EILSEQ && code != EINVAL)
        return VQEngineError::Input;
    return VQEngineError::Damaged;
}

QString VQEngineReader::lastErrorText() const
{
    const char* text = m_archive ? archive_error_string(m_archive) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

bool VQEngineReader::isRaw() const
{
    return (formatCode() & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
}

bool VQEngineReader::isWindowsFormat() const
{
    switch (formatCode() & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
    case ARCHIVE_FORMAT_CAB:
    case ARCHIVE_FORMAT_LHA:
        return true;
    default:
        return false;
    }
}

bool VQEngineReader::isUndecryptableFormat() const
{
    switch (formatCode() & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
        return true;
    default:
        return false;
    }
}

QStringList VQEngineReader::consumedVolumes() const
{
    QStringList volumes;
    for (const auto& volume : m_volumes) {
        if (volume->consumed)
            volumes.append(volume->path);
    }
    return volumes;
}
