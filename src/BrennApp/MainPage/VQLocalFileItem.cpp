/*
 * Turns a path into an item by reading its facts from disk once; fromURL merely converts and
 * leaves the checks to fromPath. Nothing is read again later, so equality and hash compare what
 * was true at that reading.
 */
#include "VQLocalFileItem.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

bool VQLocalFileItem::isSpecialFile(const QString& path)
{
    // Through links, as the item itself is: a link to a pipe is a pipe.
    const QFileInfo info(path);
    // Without exists() a missing path would count as special, being neither file nor folder.
    return info.exists() && !info.isFile() && !info.isDir();
}

std::optional<VQLocalFileItem> VQLocalFileItem::fromURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    return fromPath(url.toLocalFile());
}

std::optional<VQLocalFileItem> VQLocalFileItem::fromPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Cleaning drops a trailing slash: "/a/b/" becomes "/a/b", whose file name is "b" and not
    // empty.
    const QFileInfo info(QDir::cleanPath(path));
    if (!info.exists() || !info.isReadable() || isSpecialFile(info.filePath()))
        return std::nullopt;
    VQLocalFileItem item;
    item.m_path = info.absoluteFilePath();
    item.m_url = QUrl::fromLocalFile(item.m_path);
    item.m_name = info.fileName();
    item.m_isDirectory = info.isDir();
    item.m_size = item.m_isDirectory ? 0 : info.size();
    const QDateTime modified = info.lastModified().toUTC();
    if (modified.isValid())
        item.m_modificationDate = modified;
    return item;
}

bool VQLocalFileItem::operator==(const VQLocalFileItem& other) const
{
    // URL and name are left out because both derive from the path.
    return m_isDirectory == other.m_isDirectory && m_path == other.m_path &&
        m_size == other.m_size && m_modificationDate == other.m_modificationDate;
}

size_t VQLocalFileItem::hash() const
{
    // A missing date hashes as -1. The kind is not hashed, so equal items still share a hash, but
    // equal hashes do not prove equal items.
    const qint64 modified = m_modificationDate ? m_modificationDate->toMSecsSinceEpoch() : -1;
    return qHashMulti(0, m_url.toString(), m_size, modified);
}
