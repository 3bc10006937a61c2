#include "VQUtil.h"

#include "VQStringTables.h"

#include "Shared/VQUserDefaults.h"

#include <QLocale>

namespace {
const QString kEnglish = QStringLiteral("en");

// The table name a user language maps to: Chinese goes by script, since its tables are
// "zh-Hans" and "zh-Hant"; other languages by their bare code.
QStringList candidatesFor(const QString& uiLanguage)
{
    QStringList candidates{uiLanguage};
    const QLocale locale(uiLanguage);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return candidates;
    if (locale.language() == QLocale::Chinese) {
        // QLocale fills in the likely script: "zh-TW" and "zh-HK" are traditional,
        // a bare "zh" and "zh-CN" simplified.
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript;
        candidates.append(traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans"));
        return candidates;
    }
    candidates.append(QLocale::languageToCode(locale.language()));
    return candidates;
}
} // namespace

QStringList VQUtil::languageList()
{
    return VQStringTables::languages();
}

QString VQUtil::preferredLanguage(const QStringList& uiLanguages, const QStringList& available)
{
    for (const QString& uiLanguage : uiLanguages) {
        for (const QString& candidate : candidatesFor(uiLanguage)) {
            if (available.contains(candidate))
                return candidate;
        }
    }
    return kEnglish;
}

QString VQUtil::preferredLanguage()
{
    return preferredLanguage(QLocale::system().uiLanguages(), languageList());
}

QString VQUtil::currentLanguage()
{
    const QVariant stored =
        standardDefaults().value(QString::fromLatin1(VQSettingsKeys::VQLanguage));
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return preferredLanguage();
}

void VQUtil::setLanguage(const QString& language)
{
    const QString chosen = languageList().contains(language) ? language : preferredLanguage();
    if (chosen == currentLanguage())
        return;
    set(chosen, QString::fromLatin1(VQSettingsKeys::VQLanguage));
}
