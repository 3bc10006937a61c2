/*
 * Looks up the texts in JSON tables kept in the program's Qt resources, choosing one table by the
 * system's list of preferred languages. text() goes from the chosen table to the English one and
 * then to the key, so a missing file, a missing entry or one that isn't a string still gives
 * something to show.
 */
#include "VQFinderStrings.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

QJsonObject table(const QString& language)
{
    QFile file(QStringLiteral(":/finder/strings/") + language + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A script named by the locale decides before the territory does: zh-Hant-CN gives zh-Hant. An
// empty result means the language isn't Chinese and sends language() on to the next preference.
QString languageFor(const QString& uiLanguage)
{
    const QLocale locale(uiLanguage);
    if (locale.language() != QLocale::Chinese)
        return QString();
    if (locale.script() == QLocale::TraditionalChineseScript)
        return QStringLiteral("zh-Hant");
    if (locale.script() == QLocale::SimplifiedChineseScript)
        return QStringLiteral("zh-Hans");
    const QLocale::Territory territory = locale.territory();
    return territory == QLocale::Taiwan || territory == QLocale::HongKong ||
            territory == QLocale::Macau
        ? QStringLiteral("zh-Hant")
        : QStringLiteral("zh-Hans");
}

} // namespace

namespace VQFinderStrings {

QString language()
{
    for (const QString& uiLanguage : QLocale::system().uiLanguages()) {
        if (uiLanguage.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
            return QStringLiteral("en");
        const QString found = languageFor(uiLanguage);
        if (!found.isEmpty())
            return found;
    }
    return QStringLiteral("en");
}

QString text(const char* key)
{
    // Both tables are read on the first call and kept, so a changed system language takes effect
    // only in a new process.
    static const QJsonObject chosen = table(language());
    static const QJsonObject english = table(QStringLiteral("en"));
    const QString name = QString::fromLatin1(key);
    const QJsonValue found = chosen.value(name);
    if (found.isString())
        return found.toString();
    const QJsonValue fallback = english.value(name);
    return fallback.isString() ? fallback.toString() : name;
}

} // namespace VQFinderStrings
