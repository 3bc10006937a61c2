#include "VQArchiveKit.h"

#include <QMutex>

#include <clocale>

extern "C" {
const double VQArchiveKitVersionNumber = 1.0;
const unsigned char VQArchiveKitVersionString[] =
    "@(#)PROGRAM:VQArchiveKit  PROJECT:VQArchiveKit-1\n";
}

namespace VQArchiveKit {

namespace {
QMutex localizerMutex;
Localizer& installedLocalizer()
{
    static Localizer localizer;
    return localizer;
}
} // namespace

void setLocalizer(Localizer localizer)
{
    QMutexLocker lock(&localizerMutex);
    installedLocalizer() = std::move(localizer);
}

QString localizedString(const QString& key)
{
    Localizer localizer;
    {
        QMutexLocker lock(&localizerMutex);
        localizer = installedLocalizer();
    }
    return localizer ? localizer(key) : key;
}

void ensureUtf8Ctype()
{
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}

} // namespace VQArchiveKit
