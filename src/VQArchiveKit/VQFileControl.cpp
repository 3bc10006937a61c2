/*
 * Finds free names, moves, copies and deletes items, and tells file types from names. freePath()
 * proposes a name, but another program can take it before it is used, so moveToFreeName() and
 * createUniqueFolder() attempt the move or the mkdir and ask for a new name when the target turns
 * out to exist. A null text means success from deleteFile() but failure from createUniqueFolder().
 * The shared instance reads its temporary folder and the list of archive extensions when it is
 * made.
 */
#include "VQFileControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxUniqueCounter = 9999;
// How often a free name is looked for again when another program takes it first.
constexpr int kMaxRaceRetries = 100;
const char* const kSupportArchiveTypeResource = ":/lists/SupportArchiveType.json";

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool lexists(const QString& path)
{
    // lstat() looks at a link itself, so a dangling link counts as present and its name as taken.
    struct stat st;
    return !path.isEmpty() && ::lstat(nativePath(path).constData(), &st) == 0;
}

// The extension is the text after the last dot of the name; a name whose only dot is
// its first character (".profile") has none.
void splitName(const QString& name, QString* base, QString* extension)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        *base = name;
        extension->clear();
        return;
    }
    *base = name.left(dot);
    *extension = name.mid(dot + 1);
}

QString extensionOf(const QString& nameOrPath)
{
    // The path is cut to its last component first, so a dot in a folder name does not count:
    // "/a.b/c" has no extension.
    QString base, extension;
    splitName(QFileInfo(nameOrPath).fileName(), &base, &extension);
    return extension;
}

std::optional<QStringList> readSupportArchiveTypes()
{
    QFile file(QString::fromLatin1(kSupportArchiveTypeResource));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return std::nullopt;
    QStringList types;
    for (const QJsonValue& value : document.array()) {
        if (value.isString())
            types.append(value.toString());
    }
    return types;
}

} // namespace

VQFileControl& VQFileControl::sharedInstance()
{
    static VQFileControl instance;
    return instance;
}

VQFileControl::VQFileControl()
{
    initData();
}

void VQFileControl::initData()
{
    m_tempFilePath = processTemporaryDirectory();
    m_supportArchiveTypes = readSupportArchiveTypes();
}

QString VQFileControl::processTemporaryDirectory()
{
    // The instance keeps the path built from this name, so the application name has to be set
    // before sharedInstance() is first called.
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("vqarchivekit");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString programDir = cache + QLatin1Char('/') + program;
    const QString tmp = programDir + QStringLiteral("/tmp");

    // A link in place of our folder would send everything we write (and everything
    // the start-up clean-up deletes) somewhere else.
    QFileInfo info(tmp);
    // The link test is needed beside exists(), which follows links and is false for a dangling
    // one. QFile::remove() takes away the link itself, not what it points to.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(tmp);
    // Does nothing when the folders exist. The modes are set afterwards in either case, since an
    // old folder keeps its mode and a new one depends on the umask.
    QDir().mkpath(tmp);
    ::chmod(nativePath(programDir).constData(), 0700);
    ::chmod(nativePath(tmp).constData(), 0700);
    return tmp;
}

bool VQFileControl::checkFilePathExist(const QString& path) const
{
    return lexists(path);
}

bool VQFileControl::checkIsDir(const QString& path) const
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool VQFileControl::checkIsEmptyDir(const QString& path) const
{
    if (!checkIsDir(path))
        return false;
    QDir dir(path);
    // entryList() of a folder that cannot be read is empty too, so without this test it would pass
    // as an empty folder.
    if (!dir.isReadable())
        return false;
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

QString VQFileControl::deleteFile(const QString& path) const
{
    if (!lexists(path))
        return QString();
    std::error_code error;
    fs::remove_all(fs::path(nativePath(path).toStdString()), error);
    if (error) {
        const QString message = QString::fromStdString(error.message());
        qWarning().noquote() << QStringLiteral("deleteFile error:%1").arg(message);
        return message;
    }
    return QString();
}

void VQFileControl::createParentFolder(const QString& path) const
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(parent))
        QDir().mkpath(parent);
}

bool VQFileControl::copyItemForce(const QString& source, const QString& target) const
{
    // Without an overwrite option fs::copy() fails on an existing file, and it would merge a
    // folder into an existing one, so the old target goes first.
    if (lexists(target))
        deleteFile(target);
    createParentFolder(target);
    std::error_code error;
    fs::copy(fs::path(nativePath(source).toStdString()), fs::path(nativePath(target).toStdString()),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

int VQFileControl::renameNoReplace(const QString& source, const QString& target)
{
    const QByteArray from = nativePath(source);
    const QByteArray to = nativePath(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // These two can mean that the flag is not supported. EINVAL also comes from moving a folder
    // into itself; the plain rename at the end then reports it again.
    if (error != EINVAL && error != ENOSYS)
        return error;

    // File systems without RENAME_NOREPLACE: a hard link refuses an existing target
    // atomically for files; folders fall back to a test just before the rename.
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.constData(), to.constData()) != 0)
            return errno;
        ::unlink(from.constData());
        return 0;
    }
    // rename() alone would silently replace an empty folder at the target. One that appears after
    // this test and has contents makes it fail with ENOTEMPTY, which moveToFreeName() treats as a
    // taken name.
    if (lexists(target))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

int VQFileControl::moveToFreeName(const QString& source, const QString& wanted,
                                  QString* target) const
{
    for (int attempt = 0; attempt < kMaxRaceRetries; ++attempt) {
        *target = updateDesFilePathWhenExist(wanted);
        // freePath() returns the wanted path both when it is free and when all variants are taken;
        // this second look tells the two apart.
        if (*target == wanted && lexists(wanted))
            return EEXIST; // every numbered name is taken
        const int error = renameNoReplace(source, *target);
        if (error != EEXIST && error != ENOTEMPTY)
            return error;
    }
    return EEXIST;
}

bool VQFileControl::moveItem(const QString& source, const QString& target) const
{
    QString candidate;
    const int error = moveToFreeName(source, target, &candidate);
    if (error != EXDEV)
        return error == 0;

    // Another file system: copy to a name that is free, then remove the source.
    candidate = createUniqueFolder(target + QStringLiteral(".vqmove"));
    if (candidate.isNull())
        return false;
    // The copy grows in a folder beside the target, "/d/a.txt.vqmove" for "/d/a.txt", so the last
    // step is a rename within one file system and a half-made copy does not show under the wanted
    // name.
    const QString staged = candidate + QLatin1Char('/') + QFileInfo(source).fileName();
    std::error_code copyError;
    fs::copy(fs::path(nativePath(source).toStdString()), fs::path(nativePath(staged).toStdString()),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, copyError);
    QString moved;
    const bool ok = !copyError && moveToFreeName(staged, target, &moved) == 0;
    // The working folder goes whether or not the move worked, with any partial copy in it; the
    // source goes only after the new item is in place.
    deleteFile(candidate);
    if (ok)
        deleteFile(source);
    return ok;
}

QString VQFileControl::updateDesFolderPathWhenExist(const QString& path) const
{
    return freePath(path, true, lexists);
}

QString VQFileControl::updateDesFilePathWhenExist(const QString& path) const
{
    return freePath(path, false, lexists);
}

QString VQFileControl::freePath(const QString& path, bool folder,
                                const std::function<bool(const QString&)>& taken)
{
    if (!taken(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash >= 0 ? path.left(slash + 1) : QString();
    const QString name = slash >= 0 ? path.mid(slash + 1) : path;
    QString base, extension;
    splitName(name, &base, &extension);
    // Folders get the number at the very end: "v1.2" becomes "v1.2(1)", while the file "a.txt"
    // becomes "a(1).txt". A file whose base equals its extension is numbered like a folder:
    // "txt.txt" gives "txt.txt(1)".
    const bool keepExtension =
        !folder && !extension.isEmpty() && name.contains(QLatin1Char('.')) && base != extension;
    for (int i = 1; i <= kMaxUniqueCounter; ++i) {
        const QString candidateName = keepExtension
            ? QStringLiteral("%1(%2).%3").arg(base).arg(i).arg(extension)
            : QStringLiteral("%1(%2)").arg(name).arg(i);
        const QString candidate = parent + candidateName;
        if (!taken(candidate))
            return candidate;
    }
    return path;
}

QString VQFileControl::createUniqueFolder(const QString& path) const
{
    for (int attempt = 0; attempt < kMaxRaceRetries; ++attempt) {
        const QString candidate = updateDesFolderPathWhenExist(path);
        if (candidate == path && lexists(path))
            return QString(); // every numbered name is taken
        if (::mkdir(nativePath(candidate).constData(), 0755) == 0)
            return candidate;
        // EEXIST means that the name was taken after the search, so the next pass looks again;
        // other errors, such as a missing parent, would not change with another name.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString VQFileControl::finalyzeProcessContentsOfDir(const QString& tempDir,
                                                    const QString& desDir) const
{
    const QStringList items = QDir(tempDir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QString lastTarget;
    for (const QString& item : items) {
        QString target;
        // There is no copying here as in moveItem(): with tempDir on another file system than
        // desDir this returns EXDEV and the whole call fails.
        const int error = moveToFreeName(tempDir + QLatin1Char('/') + item,
                                         desDir + QLatin1Char('/') + item, &target);
        if (error != 0) {
            qWarning().noquote() << QStringLiteral("ERROR: failed to move file%1, %2")
                                        .arg(item, QString::fromLocal8Bit(std::strerror(error)));
            // Items moved before the failure stay in desDir, and the rest stay in tempDir, which
            // is not removed.
            return QString();
        }
        lastTarget = target;
    }
    const QString removeError = deleteFile(tempDir);
    if (!removeError.isNull()) {
        qWarning().noquote()
            << QStringLiteral("ERROR: failed to remove temp file%1, %2").arg(tempDir, removeError);
        return QString();
    }
    return lastTarget;
}

bool VQFileControl::checkNameTypeForArchive(const QString& name)
{
    const std::optional<QStringList>& types = sharedInstance().supportArchiveTypeArray();
    // Case counts here, unlike in the two tests below: "a.ZIP" matches only if the list itself
    // holds "ZIP".
    return types && types->contains(extensionOf(name), Qt::CaseSensitive);
}

bool VQFileControl::checkNameTypeForEXE(const QString& name)
{
    return extensionOf(name).toLower() == QLatin1String("exe");
}

bool VQFileControl::checkNameTypeForDMS(const QString& name)
{
    return extensionOf(name).toLower() == QLatin1String("dms");
}

QString VQFileControl::humanReadableFileTypeForFileExtension(const QString& extension)
{
    if (extension.isEmpty())
        return QString();
    const QMimeDatabase db;
    // The made-up name "x.zip" stands for the extension "zip"; MatchExtension judges by the name
    // alone, so no such file has to exist.
    const QMimeType type =
        db.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QString();
    return type.comment();
}

QString VQFileControl::humanReadableFileTypeForFileName(const QString& name)
{
    return humanReadableFileTypeForFileExtension(extensionOf(name));
}

QString VQFileControl::humanReadableFileTypeForFilePath(const QString& path)
{
    const QMimeDatabase db;
    // Unlike the lookup by extension, this may read the file's content, and it returns the
    // description of the default type as well.
    const QMimeType type = db.mimeTypeForFile(path);
    return type.isValid() ? type.comment() : QString();
}

QString VQFileControl::typeDescriptionFor(const QString& type)
{
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(type);
    return mime.isValid() ? mime.comment() : QString();
}
