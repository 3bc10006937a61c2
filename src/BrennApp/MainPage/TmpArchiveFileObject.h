// What the task list shows for a zip archive that is still being written: its name, path
// and type, a generic archive icon and no size yet. Two are the same archive when their
// paths are the same.
#pragma once

#include <QIcon>
#include <QString>

class TmpArchiveFileObject
{
public:
    static constexpr const char* typeKey = "TmpArchiveFileObject.type.zip";

    /// From the full path of the zip file to be written.
    explicit TmpArchiveFileObject(const QString& path);

    QIcon icon() const { return m_icon; }
    QString name() const { return m_name; }
    QString path() const { return m_path; }
    QString type() const { return m_type; }
    QString size() const { return m_size; }

    bool operator==(const TmpArchiveFileObject& other) const { return m_path == other.m_path; }

    /// The application image "archive_icon".
    static QIcon archiveIcon();

private:
    QIcon m_icon;
    QString m_name;
    QString m_path;
    QString m_type;
    QString m_size;
};
