// The library's process-wide file utilities: names that clash with nothing, moving a
// finished working folder into place, deleting and copying, folder tests, archive and
// executable name tests, type descriptions and icons. Safe to use from any thread,
// apart from the icon operations, which need the GUI thread.
#pragma once

#include "VQArchiveKitExport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIcon;

class VQARCHIVEKIT_EXPORT VQFileControl
{
public:
    static VQFileControl& sharedInstance();

    /// The program's private temporary folder (mode 0700, under the user's cache
    /// folder), taken when the instance was made.
    QString tempFilePath() const { return m_tempFilePath; }
    void setTempFilePath(const QString& path) { m_tempFilePath = path; }

    /// Supported archive extensions from the program's "SupportArchiveType" list;
    /// absent when the program carries no readable list.
    const std::optional<QStringList>& supportArchiveTypeArray() const
    {
        return m_supportArchiveTypes;
    }
    void setSupportArchiveTypeArray(std::optional<QStringList> types)
    {
        m_supportArchiveTypes = std::move(types);
    }

    void initData();

    /// Whether anything (a dangling link too) exists at the path; false for an empty path.
    bool checkFilePathExist(const QString& path) const;
    bool checkIsDir(const QString& path) const;
    bool checkIsEmptyDir(const QString& path) const;

    /// Removes the item (a folder with its contents, links never followed). Returns the
    /// error's description, or a null text on success and when nothing was there.
    QString deleteFile(const QString& path) const;
    void createParentFolder(const QString& path) const;
    bool copyItemForce(const QString& source, const QString& target) const;
    /// Moves to a free variant of target; never replaces an existing item.
    bool moveItem(const QString& source, const QString& target) const;

    QString updateDesFolderPathWhenExist(const QString& path) const;
    QString updateDesFilePathWhenExist(const QString& path) const;
    /// The unique-name rule with the caller's idea of what is taken: the first of path,
    /// "path(1)", "path(2)" ... that taken() refuses (a file keeps its extension:
    /// "a(1).txt"); path itself when every one is taken.
    static QString freePath(const QString& path, bool folder,
                            const std::function<bool(const QString&)>& taken);

    /// Creates a new folder at a free variant of path (see updateDesFolderPathWhenExist)
    /// and returns it; a null text when none could be made. Unlike testing a name and
    /// using it later, the folder is ours once this returns.
    QString createUniqueFolder(const QString& path) const;

    /// How copyItemToFreeName() puts regular files in place.
    enum class CopyKind { copy, hardLink };

    /// The name with a blank and n before its last extension: ("a.txt", 2) gives
    /// "a 2.txt", ("notes", 2) "notes 2", ("a.tar.gz", 3) "a.tar 3.gz"; a name whose only
    /// dot is its first character (".profile") has no extension.
    static QString numberedName(const QString& name, qint64 n);

    /// Copies the file, folder or link at source into folder as name, or as the first free
    /// numberedName() from 2 on when something (a dangling link too) has that name, and
    /// returns the path it used. The copy is put together in a hidden folder inside folder
    /// and renamed into place without replacing anything, so whatever another program
    /// puts there meanwhile is neither overwritten nor followed. Links are copied as links;
    /// with CopyKind::hardLink, files become hard links of the source where the file system
    /// allows it, else copies. On failure: a null text, the reason in error, nothing left.
    QString copyItemToFreeName(const QString& source, const QString& folder, const QString& name,
                               CopyKind kind = CopyKind::copy, QString* error = nullptr) const;

    /// Moves every top-level item of tempDir into desDir under free names, then removes
    /// tempDir. Returns the last moved item's new path; a null text on failure or when
    /// there was nothing to move.
    QString finalyzeProcessContentsOfDir(const QString& tempDir, const QString& desDir) const;

    static bool checkNameTypeForArchive(const QString& name);
    static bool checkNameTypeForEXE(const QString& name);
    static bool checkNameTypeForDMS(const QString& name);

    static QString humanReadableFileTypeForFileExtension(const QString& extension);
    static QString humanReadableFileTypeForFileName(const QString& name);
    static QString humanReadableFileTypeForFilePath(const QString& path);
    /// The description of a type named by its MIME type name; a null text when unknown.
    static QString typeDescriptionFor(const QString& type);

    // GUI thread only. They need the GUI, so they come with the library's widget target
    // (VQArchiveKitUi), which a program links to use them.
    static QIcon iconForFilePath(const QString& path);
    static QIcon folderIcon();

    /// Creates the program's private temporary folder if needed and returns its path.
    static QString processTemporaryDirectory();

private:
    VQFileControl();
    /// Renames source to target unless something exists at target. Returns 0 or errno.
    static int renameNoReplace(const QString& source, const QString& target);
    /// Moves source to a free variant of wanted, looking again when another program
    /// takes the name first. Returns 0 or errno; target receives the name used.
    int moveToFreeName(const QString& source, const QString& wanted, QString* target) const;

    QString m_tempFilePath;
    std::optional<QStringList> m_supportArchiveTypes;
};
