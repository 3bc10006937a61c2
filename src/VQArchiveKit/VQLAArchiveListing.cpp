#include "VQLAArchiveListing.h"

#include "VQLAArchivePath.h"

namespace {

// Folders up to this size are searched by name directly.
constexpr qsizetype kScanLimit = 32;

} // namespace

VQLAArchiveListing::VQLAArchiveListing(QStringList paths, VQLAEntryRecords records)
    : m_paths(std::move(paths))
    , m_records(std::move(records))
{
    // Entries of one folder usually follow one another: the last folder is tried first.
    Folder* last = nullptr;
    QStringView lastKey;
    for (qint32 i = 0; i < m_paths.size(); ++i) {
        const QStringView path = m_paths.at(i);
        const QStringView parent = VQLAArchivePath::parentPath(path);
        if (!last || parent != lastKey) {
            last = &m_folders[parent.toString()];
            lastKey = parent;
        }
        last->positions.append(i);
    }
    // A path listed twice has one parent: each folder is searched for repeated names on
    // its own, in a table small enough to stay in the cache.
    QHash<QStringView, qint32> seen;
    for (const Folder& folder : std::as_const(m_folders)) {
        seen.clear();
        seen.reserve(folder.positions.size());
        if (folder.positions.size() < 2)
            continue;
        for (const qint32 i : folder.positions) {
            const QStringView path = m_paths.at(i);
            const auto first = seen.constFind(path);
            if (first != seen.constEnd())
                m_duplicates.insert(i, first.value());
            else
                seen.insert(path, i);
        }
    }
}

const VQLAArchiveListing::Folder* VQLAArchiveListing::folder(QStringView path) const
{
    const auto it = m_folders.constFind(path.toString());
    return it == m_folders.constEnd() ? nullptr : &it.value();
}

QList<qint32> VQLAArchiveListing::contentsOfDirectory(QStringView folderPath) const
{
    const Folder* found = folder(folderPath);
    return found ? found->positions : QList<qint32>();
}

qint32 VQLAArchiveListing::positionOf(QStringView path) const
{
    const Folder* found = folder(VQLAArchivePath::parentPath(path));
    if (!found)
        return -1;
    if (found->positions.size() <= kScanLimit) {
        for (const qint32 i : found->positions) {
            if (m_paths.at(i) == path)
                return i;
        }
        return -1;
    }
    std::shared_ptr<QHash<QString, qint32>> index;
    {
        QMutexLocker lock(&m_mutex);
        index = found->byPath;
        if (!index) {
            index = std::make_shared<QHash<QString, qint32>>();
            index->reserve(found->positions.size());
            // Backwards, so that the first of duplicate paths stays.
            for (auto it = found->positions.crbegin(); it != found->positions.crend(); ++it)
                (*index)[m_paths.at(*it)] = *it;
            found->byPath = index;
        }
    }
    return index->value(path.toString(), -1);
}
