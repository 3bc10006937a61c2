/*
 * Requests are handled in two stages. Arguments first become links by their text alone, then
 * existingLocalFiles() asks the file system which of them name something that is there. The first
 * stage keeps links of other schemes, which isFinderRequestURL() can recognise; the second drops
 * them.
 */
#include "VQOpenedDocuments.h"

#include "Shared/VQLocalItems.h"
#include "Shared/VQSharedIdentifiers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace VQOpenedDocuments {

QList<QUrl> fromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    // The pattern needs "://", so a file name with a colon, such as "a:b.zip", is still taken as a
    // path.
    static const QRegularExpression linkPattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (linkPattern.match(argument).hasMatch() ||
            argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid())
                urls.append(url);
            continue;
        }
        // With "/home/u" as working directory, "../a.zip" becomes "/home/a.zip".
        const QString path = QDir::isAbsolutePath(argument)
            ? argument
            : QDir(workingDirectory).absoluteFilePath(argument);
        urls.append(QUrl::fromLocalFile(QDir::cleanPath(path)));
    }
    return urls;
}

bool isFinderRequestURL(const QUrl& url)
{
    // QUrl keeps scheme and host in lower case already; compared ignoring case anyway.
    return url.isValid() &&
        url.scheme().compare(QLatin1String(VQShared::kMainAppScheme), Qt::CaseInsensitive) == 0 &&
        url.host().compare(QLatin1String(VQShared::kRightMenuUrlPath), Qt::CaseInsensitive) == 0 &&
        url.userInfo().isEmpty() && url.port() == -1 &&
        (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery() &&
        !url.hasFragment();
}

QList<QUrl> existingLocalFiles(const QList<QUrl>& urls)
{
    QList<QUrl> files;
    QSet<QString> taken;
    for (const QUrl& url : urls) {
        // The limit counts accepted files, so rejected links and duplicates do not use it up.
        if (files.size() >= kMaxFiles)
            break;
        if (!url.isLocalFile() || url.hasQuery() || url.hasFragment() || !url.host().isEmpty())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        // A NUL would end the path early in the system call, and a different file would be
        // checked.
        if (!QDir::isAbsolutePath(path) || path.contains(QChar(0)))
            continue;
        if (!VQLocalItems::isRegularFileOrFolder(path))
            continue;
        // Duplicates are found by cleaned path text: a link and its target count as two files.
        if (!taken.contains(path)) {
            taken.insert(path);
            files.append(QUrl::fromLocalFile(path));
        }
    }
    return files;
}

} // namespace VQOpenedDocuments
