/*
 * Walks the folder once to collect relative paths, then passes over that list twice: first to
 * learn whether any item is media, then to gather web links and executables. Both passes judge an
 * item by the extension that FileTypeClassifier::pathExtension takes from its path, and keep the
 * verdicts in hashes local to the call. The answer has three shapes: no value, an empty list when
 * media is there but nothing matched, and a filled list, so a caller has to test for both kinds of
 * nothing.
 */
#include "FindSuspiciousFiles.h"

#include "BrennApp/Common/FileTypeClassifier.h"
#include "BrennApp/Common/FileTypeLists.h"
#include "BrennApp/Common/VQUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace {

// What the type database alone would miss: shortcuts and saved pages of other systems.
const QStringList& webLinkExtensions()
{
    // Built on the first call and then reused. The lookup is case-sensitive, so entries are lower
    // case and carry no dot.
    static const QStringList list{"url",  "lnk",   "web", "xltd", "mht", "mhtml",
                                  "xhtm", "xhtml", "htc", "htm",  "shtm"};
    return list;
}

QUrl probeFor(const QString& extension)
{
    return QUrl::fromLocalFile(QStringLiteral("/probe.") + extension);
}

// Every item below folder, depth first, names sorted; links are items, never descended.
void listSubpaths(const QString& folder, const QString& prefix, QStringList* subpaths)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The prefix already ends in a slash: "a/" and "b.txt" give "a/b.txt". At the top level it
        // is empty.
        const QString relative = prefix + entry.fileName();
        subpaths->append(relative);
        // isDir() follows links, so a linked folder would pass it; without the second test a link
        // to a parent folder would make the recursion circle.
        if (entry.isDir() && !entry.isSymLink())
            listSubpaths(entry.filePath(), relative + QLatin1Char('/'), subpaths);
    }
}

} // namespace

bool isMediaExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    // The project's tables decide first; the type database is asked only about extensions they
    // don't list.
    if (FileTypeLists::imageExtensions().contains(extension) ||
        FileTypeLists::videoExtensions().contains(extension) ||
        FileTypeLists::audioExtensions().contains(extension))
        return true;
    const QUrl probe = probeFor(extension);
    return VQUtil::url(probe, VQUtil::kUTTypeImage) ||
        VQUtil::url(probe, VQUtil::kUTTypeAudiovisualContent);
}

bool isWebLinkExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    return webLinkExtensions().contains(extension) ||
        VQUtil::url(probeFor(extension), QStringLiteral("text/html"));
}

bool isWindowsExecutableExtension(const QString& extension)
{
    return extension == QLatin1String("exe");
}

std::optional<QStringList> findSuspiciousFiles(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo root(path);
    // A link to a folder also counts as isDir(), so links are refused separately.
    if (root.isSymLink() || !root.isDir())
        return std::nullopt;
    QStringList subpaths;
    listSubpaths(root.absoluteFilePath(), QString(), &subpaths);
    if (subpaths.isEmpty())
        return std::nullopt;

    // A big result repeats few extensions; each is looked up once.
    QHash<QString, bool> media;
    auto isMedia = [&media](const QString& extension) {
        auto it = media.find(extension);
        if (it == media.end())
            it = media.insert(extension, isMediaExtension(extension));
        return it.value();
    };
    // Stops at the first media item. Folders are in the list too, so the extension of a folder's
    // name counts like that of a file.
    const bool holdsMedia = std::any_of(subpaths.cbegin(), subpaths.cend(), [&](const QString& s) {
        return isMedia(FileTypeClassifier::pathExtension(s));
    });
    if (!holdsMedia)
        return std::nullopt;

    // Kept apart from the media hash, because the same extension is asked a different question
    // here.
    QHash<QString, bool> suspicious;
    QStringList found;
    for (const QString& subpath : std::as_const(subpaths)) {
        const QString extension = FileTypeClassifier::pathExtension(subpath);
        if (extension.isEmpty())
            continue;
        // A result with an html page is never reported, whatever else it holds.
        if (extension == QLatin1String("html"))
            return std::nullopt;
        auto it = suspicious.find(extension);
        if (it == suspicious.end())
            it = suspicious.insert(extension,
                                   isWebLinkExtension(extension) ||
                                       isWindowsExecutableExtension(extension));
        if (it.value())
            found.append(subpath);
    }
    return found;
}
