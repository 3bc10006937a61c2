/*
 * Keeps the library's process-wide set-up: two replaceable hooks under one mutex, the time zone
 * and character type of the process, and a thin front for the engine's spare helper.
 */
#include "VQArchiveKit.h"

#include "engine/VQEngineHelperSpare.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <clocale>

extern "C" {
const double VQArchiveKitVersionNumber = 1.0;
const unsigned char VQArchiveKitVersionString[] =
    "@(#)PROGRAM:VQArchiveKit  PROJECT:VQArchiveKit-1\n";
}

namespace VQArchiveKit {

namespace {
QMutex hooksMutex;
// The caller must hold hooksMutex while it uses the reference.
Localizer& installedLocalizer()
{
    static Localizer localizer;
    return localizer;
}
EncodingPresenter& installedEncodingPresenter()
{
    static EncodingPresenter presenter;
    return presenter;
}
} // namespace

void setLocalizer(Localizer localizer)
{
    QMutexLocker lock(&hooksMutex);
    installedLocalizer() = std::move(localizer);
}

QString localizedString(const QString& key)
{
    Localizer localizer;
    {
        QMutexLocker lock(&hooksMutex);
        // Copied under the lock but called outside it, so a localizer may use these functions
        // itself without a deadlock. Without one the key is the text.
        localizer = installedLocalizer();
    }
    return localizer ? localizer(key) : key;
}

void setEncodingPresenter(EncodingPresenter presenter)
{
    QMutexLocker lock(&hooksMutex);
    installedEncodingPresenter() = std::move(presenter);
}

EncodingPresenter encodingPresenter()
{
    QMutexLocker lock(&hooksMutex);
    return installedEncodingPresenter();
}

QByteArray systemTimeZone(const QString& localtime)
{
    // A link to /usr/share/zoneinfo/Europe/Berlin gives "Europe/Berlin"; anything else gives ':'
    // and the file's path.
    const QString target = QFileInfo(localtime).symLinkTarget();
    const QLatin1String database("/zoneinfo/");
    const qsizetype at = target.lastIndexOf(database);
    if (at >= 0 && QFileInfo(target).isFile()) {
        const QString name = target.mid(at + database.size());
        if (!name.isEmpty())
            return QFile::encodeName(name);
    }
    return ':' + QFile::encodeName(localtime);
}

void ensureLocalTimeZone()
{
    // A TZ already set stays, even an empty one.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", systemTimeZone());
}

void ensureUtf8Ctype()
{
    // The second spelling is tried only when the first is refused; if both are, the locale stays
    // unchanged.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}

void prestartEngine()
{
    VQEngineHelperSpare::enable();
}

bool engineIsWaiting()
{
    return VQEngineHelperSpare::waitingPid() > 0;
}

} // namespace VQArchiveKit
