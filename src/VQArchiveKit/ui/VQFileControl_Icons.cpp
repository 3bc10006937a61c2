// Icons of VQFileControl; they need the GUI, so they live with the library's widgets.
#include "VQArchiveKit/VQFileControl.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

QIcon VQFileControl::iconForFilePath(const QString& path)
{
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QIcon fallback = QFileIconProvider().icon(QFileIconProvider::File);
    if (!type.isValid())
        return fallback;
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

QIcon VQFileControl::folderIcon()
{
    return QIcon::fromTheme(QStringLiteral("folder"),
                            QFileIconProvider().icon(QFileIconProvider::Folder));
}
