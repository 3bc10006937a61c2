// A file or folder on disk as the task list knows it: read once from its URL (name,
// path, size, kind and modification date) and compared by those facts, so that a file
// that changed since it was added counts as another file.
#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

class VQLocalFileItem
{
public:
    /// The item for a local file URL; absent when nothing readable is there, or something
    /// that is neither a file nor a folder.
    static std::optional<VQLocalFileItem> fromURL(const QUrl& url);
    static std::optional<VQLocalFileItem> fromPath(const QString& path);
    /// Whether what is at path is neither a regular file nor a folder (a pipe, a device,
    /// a socket), which no task can read or compress safely.
    static bool isSpecialFile(const QString& path);

    QUrl url() const { return m_url; }
    QString name() const { return m_name; }
    QString path() const { return m_path; }
    /// Bytes; 0 for a folder.
    qint64 size() const { return m_size; }
    bool isDirectory() const { return m_isDirectory; }
    std::optional<QDateTime> modificationDate() const { return m_modificationDate; }

    /// Same kind, path, size and modification date.
    bool operator==(const VQLocalFileItem& other) const;
    /// Combines URL, size and modification date.
    size_t hash() const;

private:
    QUrl m_url;
    QString m_name;
    QString m_path;
    qint64 m_size = 0;
    bool m_isDirectory = false;
    std::optional<QDateTime> m_modificationDate;
};
