#include "VQEngineSpannedZip.h"

#include <archive_entry.h>

namespace {

// Records tried past the expected one: an entry whose local header libarchive could not
// read must not leave every later entry without its facts.
constexpr std::size_t kResyncWindow = 8;

constexpr quint8 kHostDos = 0;
constexpr quint8 kHostUnix = 3;
constexpr quint32 kDosReadOnly = 0x01;
constexpr mode_t kTypeMask = 0170000;

// The reading libarchive gives an entry of a zip on one disk.
VQEngineSpannedZip::Facts factsOf(const VQEngineZipDirectory::Record& record, mode_t streamedType,
                                  mode_t streamedPermissions)
{
    VQEngineSpannedZip::Facts facts;
    facts.permissions = streamedPermissions;
    if (record.host == kHostUnix) {
        const mode_t mode = mode_t(record.externalAttributes >> 16);
        const mode_t type = mode & kTypeMask;
        facts.permissions = mode & 07777;
        // A folder known by its "/" alone (writers put the file type on folders) can
        // be entered, whatever its bits say.
        if (streamedType == AE_IFDIR && type != AE_IFDIR)
            facts.permissions |= 0111;
        facts.symlink = streamedType == AE_IFREG && type == AE_IFLNK;
    } else if (record.host == kHostDos && (record.externalAttributes & kDosReadOnly)) {
        facts.permissions &= 0555;
    }
    return facts;
}

} // namespace

std::unique_ptr<VQEngineSpannedZip> VQEngineSpannedZip::open(const QStringList& volumes)
{
    std::optional<VQEngineZipDirectory::Directory> directory =
        VQEngineZipDirectory::load(volumes, true);
    if (!directory)
        return nullptr;
    std::unique_ptr<VQEngineSpannedZip> zip(new VQEngineSpannedZip);
    zip->m_directory = std::move(*directory);
    // The count is bounded by the directory's size (VQEngineZipDirectory::load).
    zip->m_offsets.reserve(std::size_t(zip->m_directory.entries));
    qsizetype offset = 0;
    for (quint64 i = 0; i < zip->m_directory.entries; ++i) {
        zip->m_offsets.push_back(offset);
        if (!VQEngineZipDirectory::recordAt(zip->m_directory.bytes, &offset))
            return nullptr;
    }
    return zip;
}

std::optional<VQEngineSpannedZip::Facts> VQEngineSpannedZip::factsFor(archive_entry* entry)
{
    const char* stored = archive_entry_pathname(entry);
    if (!stored || !*stored)
        return std::nullopt;
    const QByteArrayView name(stored);
    // Outside a UTF-8 locale libarchive keeps names converted: its UTF-8 form is tried too.
    std::optional<QByteArrayView> utf8;
    const auto same = [&](QByteArrayView recorded) {
        if (recorded.isEmpty())
            return false;
        if (recorded == name)
            return true;
        if (!utf8) {
            const char* text = archive_entry_pathname_utf8(entry);
            utf8 = text ? QByteArrayView(text) : QByteArrayView();
        }
        return !utf8->isEmpty() && recorded == *utf8;
    };

    const std::size_t end = qMin(m_offsets.size(), m_next + kResyncWindow);
    for (std::size_t i = m_next; i < end; ++i) {
        qsizetype offset = m_offsets[i];
        const std::optional<VQEngineZipDirectory::Record> record =
            VQEngineZipDirectory::recordAt(m_directory.bytes, &offset);
        if (!record || !(same(record->name) || same(record->unicodeName)))
            continue;
        m_next = i + 1;
        return factsOf(*record, archive_entry_filetype(entry), archive_entry_perm(entry));
    }
    return std::nullopt;
}
