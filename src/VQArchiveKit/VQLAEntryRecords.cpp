/*
 * Packs each engine record into a fixed-size entry with a word of flags, and builds an equal
 * record again on request. The compact list and the path list grow together, and a record's
 * position in them is also its key in the table of extras. Names that can be made again from the
 * path are stored only as a kind in the flags; other names and link targets go to the extras.
 */
#include "VQLAEntryRecords.h"

#include "engine/VQEngineEncodings.h"

#include <QAnyStringView>
#include <QUtf8StringView>

namespace {

// Whether the name object is exactly what VQEngineString::fromString() makes of the text.
bool isPlainText(const VQEngineString& name, QStringView text, bool slash)
{
    // A name with another encoding or confidence has to be kept as an object, because rebuilding
    // it from text would lose those values.
    if (name.encoding() != VQEngineEncodings::UTF8 || name.confidence() != 1.0 ||
        name.decidedEncoding() != VQEngineEncodings::UTF8)
        return false;
    const QByteArray& bytes = name.bytes();
    qsizetype length = bytes.size();
    // With slash set, the name "a/b/" matches the text "a/b": the last byte is checked and then
    // left out of the comparison.
    if (slash) {
        if (length == 0 || bytes.at(length - 1) != '/')
            return false;
        --length;
    }
    return QAnyStringView::equal(text, QUtf8StringView(bytes.constData(), length));
}

} // namespace

void VQLAEntryRecords::reserve(qsizetype size)
{
    m_compact.reserve(size);
    m_paths.reserve(size);
}

void VQLAEntryRecords::append(const VQEngineEntry& record)
{
    Compact compact;
    compact.index = record.index;
    quint16 flags = 0;
    // The presence bit tells a size of 0 from no size at all, as both leave 0 in the field.
    if (record.size) {
        flags |= HasSize;
        compact.size = *record.size;
    }
    if (record.compressedSize) {
        flags |= HasCompressedSize;
        compact.compressedSize = *record.compressedSize;
    }
    // Two bits hold three states: no key gives 0, false gives 4 and true gives 12.
    if (record.isDirectory)
        flags |= HasDirectoryKey | (*record.isDirectory ? Directory : 0);
    if (record.isResourceFork)
        flags |= HasForkKey | (*record.isResourceFork ? Fork : 0);
    if (record.isUnsafe)
        flags |= Unsafe;
    if (record.isEncrypted)
        flags |= Encrypted;
    if (record.isSymlink)
        flags |= Symlink;
    if (record.isHardlink)
        flags |= Hardlink;

    // Taken before the append below, so it is the position the new record will get.
    const qsizetype position = m_compact.size();
    quint16 name = NoName;
    Extra extra;
    if (record.fileName) {
        if (isPlainText(*record.fileName, record.path, false))
            name = NameIsPath;
        else if (isPlainText(*record.fileName, record.path, true))
            name = NameIsPathSlash;
        else {
            name = NameKept;
            // The pointer is shared with the caller's record, so at() hands out this same name
            // object.
            extra.name = record.fileName;
        }
    }
    extra.linkTarget = record.linkTarget;
    // A link target needs an extra even when the name itself follows from the path.
    if (extra.name || !extra.linkTarget.isEmpty())
        m_extras.insert(position, extra);
    // The name kind takes the two bits above the flags: NameIsPathSlash, 2, becomes 2 << 10 =
    // 2048.
    compact.flags = flags | quint16(name << NameShift);
    m_compact.append(compact);
    m_paths.append(record.path);
}

// Reverses append(). Names that follow from the path are made anew on each call, so callers that
// need one key should prefer the readers below.
VQEngineEntry VQLAEntryRecords::at(qsizetype i) const
{
    const Compact& compact = m_compact.at(i);
    const quint16 flags = compact.flags;
    VQEngineEntry record;
    record.index = compact.index;
    record.path = m_paths.at(i);
    if (flags & HasSize)
        record.size = compact.size;
    if (flags & HasCompressedSize)
        record.compressedSize = compact.compressedSize;
    if (flags & HasDirectoryKey)
        record.isDirectory = bool(flags & Directory);
    if (flags & HasForkKey)
        record.isResourceFork = bool(flags & Fork);
    record.isUnsafe = flags & Unsafe;
    record.isEncrypted = flags & Encrypted;
    record.isSymlink = flags & Symlink;
    record.isHardlink = flags & Hardlink;
    // Looked up once for both uses: the kept name in the switch and the link target after it.
    const auto extra = m_extras.constFind(i);
    switch ((flags & NameMask) >> NameShift) {
    case NameIsPath:
        record.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString(record.path));
        break;
    case NameIsPathSlash:
        record.fileName = std::make_shared<VQEngineString>(
            VQEngineString::fromString(record.path + QLatin1Char('/')));
        break;
    case NameKept:
        if (extra != m_extras.constEnd())
            record.fileName = extra->name;
        break;
    default:
        break;
    }
    if (extra != m_extras.constEnd())
        record.linkTarget = extra->linkTarget;
    return record;
}

std::optional<qint64> VQLAEntryRecords::sizeAt(qsizetype i) const
{
    const Compact& compact = m_compact.at(i);
    if (compact.flags & HasSize)
        return compact.size;
    return std::nullopt;
}

std::optional<qint64> VQLAEntryRecords::compressedSizeAt(qsizetype i) const
{
    const Compact& compact = m_compact.at(i);
    if (compact.flags & HasCompressedSize)
        return compact.compressedSize;
    return std::nullopt;
}

bool VQLAEntryRecords::isDirectoryAt(qsizetype i) const
{
    const quint16 flags = m_compact.at(i).flags;
    // A record without the directory key counts as no folder, just like one whose key is false.
    return (flags & HasDirectoryKey) && (flags & Directory);
}
