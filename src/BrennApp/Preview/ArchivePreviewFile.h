// The archive a preview window shows, as read from disk when the window opens: its
// location, name and size (the password book knows archives by name and size). A plain
// value; the preview wrapper keeps a copy as its caller object.
#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

class ArchivePreviewFile
{
public:
    /// The archive at path; absent when no file is there.
    static std::optional<ArchivePreviewFile> fromPath(const QString& path);

    QUrl url() const { return QUrl::fromLocalFile(m_path); }
    QString path() const { return m_path; }
    QString name() const { return m_name; }
    qint64 size() const { return m_size; }

private:
    QString m_path;
    QString m_name;
    qint64 m_size = 0;
};

Q_DECLARE_METATYPE(ArchivePreviewFile)
