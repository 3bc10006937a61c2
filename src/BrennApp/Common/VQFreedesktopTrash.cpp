/*
 * Moves a path to the Trash through QFile and explains a failure in words.
 */
#include "VQFreedesktopTrash.h"

#include <QFile>
#include <QFileInfo>

namespace {
VQTrash* replacement = nullptr;
}

VQTrash& VQTrash::shared()
{
    static VQFreedesktopTrash real;
    return replacement ? *replacement : real;
}

void VQTrash::setShared(VQTrash* trash)
{
    replacement = trash;
}

bool VQFreedesktopTrash::moveToTrash(const QString& path, QString* error)
{
    QFile file(path);
    if (file.moveToTrash())
        return true;
    // exists() follows links, so isSymLink() is asked too: a link whose target is gone is still
    // there, and the error from QFile applies to it.
    if (error) {
        *error = QFileInfo(path).exists() || QFileInfo(path).isSymLink()
            ? file.errorString()
            : QStringLiteral("No such file or directory");
    }
    return false;
}
