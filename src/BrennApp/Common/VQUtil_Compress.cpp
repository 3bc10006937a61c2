/*
 * Picks the folder to propose for a new archive by trying candidates in turn: the stored folder if
 * it names something that exists, the home folder for an empty list, the parent of a single file,
 * and otherwise the path that all files share. Paths are cleaned and compared as lists of
 * components, so only whole names can match.
 */
#include "VQUtil.h"

#include "Shared/VQUserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace {
QStringList componentsOf(const QString& path)
{
    return QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString pathOf(const QStringList& components)
{
    return QLatin1Char('/') + components.join(QLatin1Char('/'));
}
} // namespace

QString VQUtil::defaultCompressDestination(const QStringList& filePaths)
{
    const QVariant chosen =
        standardDefaults().value(QString::fromLatin1(VQSettingsKeys::FilesCompressFolder));
    if (chosen.typeId() == QMetaType::QString && !chosen.toString().isEmpty() &&
        QFileInfo::exists(chosen.toString()))
        return chosen.toString();
    if (filePaths.isEmpty())
        return QDir::homePath();

    if (filePaths.size() == 1) {
        QStringList components = componentsOf(filePaths.first());
        // The root path has no components to drop, and pathOf turns the empty list back into "/".
        if (!components.isEmpty())
            components.removeLast();
        return pathOf(components);
    }

    // The deepest folder above every file: the leading components all paths share.
    QStringList common = componentsOf(filePaths.first());
    // Each pass can only shorten common: /a/b/x and /a/bc/y share just "a", giving /a.
    for (const QString& path : filePaths) {
        const QStringList components = componentsOf(path);
        qsizetype shared = 0;
        while (shared < common.size() && shared < components.size() &&
               common.at(shared) == components.at(shared))
            ++shared;
        common = common.mid(0, shared);
    }
    // The same file listed twice shares all of its components; its folder is meant.
    const QFileInfo result(pathOf(common));
    if (!common.isEmpty() && result.exists() && !result.isDir())
        common.removeLast();
    return pathOf(common);
}
