/*
 * Answers questions about the desktop: palette brightness, the download folder, the media class of
 * a URL's extension and the desktop entries of installed applications. Lookups that find nothing
 * return an empty optional, so callers need not test for empty paths. The player lookup is built
 * on appURL and stops at the first edition found.
 */
#include "VQUtil.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPalette>
#include <QStandardPaths>

bool VQUtil::isDarkMode()
{
    // Without a GUI application there is no palette to read, so the answer is light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

std::optional<QString> VQUtil::downloadsFolderPath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool VQUtil::url(const QUrl& url, const QString& conformsTo)
{
    // Only the extension counts, as for a file that does not exist yet.
    const QString name = url.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start does not count: ".zip" has no extension here, while "a.tar.gz" gives
    // "gz".
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("file.") + extension,
                                                    QMimeDatabase::MatchExtension);
    // An extension unknown to the database gives the default type, which would say nothing about
    // the file, so it conforms to nothing.
    if (!type.isValid() || type.isDefault())
        return false;

    QStringList names{type.name()};
    names += type.allAncestors();
    const auto inClass = [&names](const QString& mediaClass) {
        const QString prefix = mediaClass + QLatin1Char('/');
        return std::any_of(names.cbegin(), names.cend(),
                           [&prefix](const QString& n) { return n.startsWith(prefix); });
    };
    if (conformsTo == kUTTypeAudiovisualContent)
        return inClass(QStringLiteral("audio")) || inClass(QStringLiteral("video"));
    // A name without a slash is a media class and is matched as a prefix of the type or one of its
    // ancestors; a full MIME name goes to inherits().
    if (!conformsTo.contains(QLatin1Char('/')))
        return inClass(conformsTo);
    return type.inherits(conformsTo);
}

std::optional<QUrl> VQUtil::appURL(const QString& bundleIdentifier)
{
    // A slash would turn the identifier into a relative path, so it is refused before the lookup.
    if (bundleIdentifier.isEmpty() || bundleIdentifier.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                 bundleIdentifier + QStringLiteral(".desktop"));
    if (entry.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(entry);
}

std::optional<QUrl> VQUtil::installedPlayerAppURL()
{
    if (auto plain = appURL(QStringLiteral(BRENN_PLAYER_APP_ID)))
        return plain;
    return appURL(QStringLiteral(BRENN_PLAYER_PRO_APP_ID));
}
