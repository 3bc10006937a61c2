// What a zip will hold, listed before anything is written: every item below a folder at
// any depth (links never followed), or the given files, each with the entry name it
// gets and what lstat said about it. Its length is the total that progress counts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>
#include <sys/types.h>
#include <vector>

struct VQZipItem
{
    enum class Type { File, Directory, Link, Special, Missing };

    QByteArray path; ///< native path
    QByteArray name; ///< entry name, without a trailing "/"
    Type type = Type::Missing;
    bool emptyDirectory = false;
    std::uint32_t mode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; ///< seconds since the epoch
    dev_t device = 0;
    ino_t inode = 0;
};

class VQZipItemList
{
public:
    /// Every item below folder, in a stable order (names sorted, a folder before its
    /// contents). With keepFolderName the folder's own name leads every entry name, and
    /// an empty folder lists as itself. False when a folder cannot be read.
    static bool listFolder(const QString& folder, bool keepFolderName,
                           std::vector<VQZipItem>* items);

    /// One item per given path, named by its last path component; a later item whose
    /// name is taken gets a free one by the unique-name rule ("a.txt" -> "a(1).txt").
    static std::vector<VQZipItem> listFiles(const QStringList& files);

    /// The unique-name rule applied to names already used instead of the file system.
    static QByteArray freeName(const QByteArray& name, const std::set<QByteArray>& taken);

    /// lstat of one path into an item (type Missing when that fails).
    static VQZipItem describe(const QByteArray& path, const QByteArray& name);
};
