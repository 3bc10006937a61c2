/*
 * Sorts a path by its name alone, without looking at the file. The kind tests share one route:
 * pathExtension cuts out the extension, which is then looked up in a list of FileTypeLists.
 * isVolumeName matches the file name itself, because a mark such as ".part2.rar" spans two dots.
 */
#include "FileTypeClassifier.h"

#include "FileTypeLists.h"

#include <QFileInfo>
#include <QRegularExpression>

QString FileTypeClassifier::pathExtension(const QString& path)
{
    QString name = path;
    // Trailing slashes would leave an empty last component; "/a/b.PNG/" gives "png".
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // -1 means no dot, 0 a leading one as in ".profile"; neither has an extension.
    if (dot <= 0)
        return QString();
    return name.mid(dot + 1).toLower();
}

bool FileTypeClassifier::isImageFile(const QString& path)
{
    const QString extension = pathExtension(path);
    return !extension.isEmpty() && FileTypeLists::imageExtensions().contains(extension);
}

bool FileTypeClassifier::isVideoFile(const QString& path)
{
    const QString extension = pathExtension(path);
    return !extension.isEmpty() && FileTypeLists::videoExtensions().contains(extension);
}

bool FileTypeClassifier::isAudioFile(const QString& path)
{
    const QString extension = pathExtension(path);
    return !extension.isEmpty() && FileTypeLists::audioExtensions().contains(extension);
}

bool FileTypeClassifier::isDocumentFile(const QString& path)
{
    const QString extension = pathExtension(path);
    return !extension.isEmpty() && FileTypeLists::documentExtensions().contains(extension);
}

bool FileTypeClassifier::isVolumeName(const QString& path)
{
    static const QRegularExpression volume(
        QStringLiteral("\\.(part\\d+\\.rar|r\\d\\d|\\d{3}|z\\d\\d)$"),
        QRegularExpression::CaseInsensitiveOption);
    // A path that ends in a slash has an empty fileName() and never matches.
    return volume.match(QFileInfo(path).fileName()).hasMatch();
}
