// The folder that gathers several items under one top-level name before they are zipped.
// Each call gets a private folder of its own (mkdtemp) holding the folder of the wanted
// name, so calls that overlap with the same name never meet. Removed when destroyed.
#pragma once

#include <QString>

class VQZipStagingFolder
{
public:
    /// Makes <parent>/zip-XXXXXX/<name>; isValid() tells whether that worked.
    VQZipStagingFolder(const QString& parent, const QString& name);
    ~VQZipStagingFolder();
    VQZipStagingFolder(const VQZipStagingFolder&) = delete;
    VQZipStagingFolder& operator=(const VQZipStagingFolder&) = delete;

    bool isValid() const { return !m_folder.isEmpty(); }
    /// The folder named as asked, where the items go.
    QString folder() const { return m_folder; }

    /// Copies an item in under its last path component (a name already there gives the
    /// later item a free one), links as links, with permissions and times. Sockets, FIFOs
    /// and devices are left out, as a folder zip leaves them out. False when the copy fails.
    bool addItem(const QString& path);

private:
    QString m_root;
    QString m_folder;
};
