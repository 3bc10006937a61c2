/*
 * Gives typed access to the application's settings: the readers fetch a QVariant and accept it
 * only when its type is the expected one, so a value of another type yields the caller's default
 * instead of a conversion. The overloads that take a setting struct unpack its key and default and
 * forward to the ones that take a text key. The list of files to open goes through the shared
 * suite rather than the standard store, and since that suite can be absent, its setter and getter
 * each check for it first.
 */
#include "VQUtil.h"

#include "Shared/VQUserDefaults.h"

namespace {
bool isInteger(const QVariant& value)
{
    // Only a 64-bit integer variant passes; one that holds an int or the text "5" is refused, and
    // integerForKey then returns its default.
    return value.typeId() == QMetaType::LongLong;
}
} // namespace

VQUserDefaults& VQUtil::standardDefaults()
{
    return VQUserDefaults::standardUserDefaults();
}

qint64 VQUtil::integerForKey(const QString& key, qint64 defaultValue)
{
    const QVariant value = standardDefaults().value(key);
    return isInteger(value) ? value.toLongLong() : defaultValue;
}

qint64 VQUtil::integerForKey(const VQIntegerSetting& setting)
{
    return integerForKey(QString::fromLatin1(setting.key), setting.defaultValue);
}

bool VQUtil::boolForKey(const QString& key, bool defaultValue)
{
    const QVariant value = standardDefaults().value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : defaultValue;
}

bool VQUtil::boolForKey(const VQBoolSetting& setting)
{
    return boolForKey(QString::fromLatin1(setting.key), setting.defaultValue);
}

bool VQUtil::set(const QVariant& value, const QString& key)
{
    // Every write reaches the file at once, so nothing is left to synchronise after it.
    return standardDefaults().setValue(key, value);
}

void VQUtil::registerDefault(const QString& key, const QVariant& value)
{
    standardDefaults().registerDefaults({{key, value}});
}

std::optional<QString> VQUtil::appVersion()
{
    return QStringLiteral(BRENN_APP_VERSION);
}

std::optional<QString> VQUtil::appDisplayName()
{
    return QStringLiteral(BRENN_APP_DISPLAY_NAME);
}

// An absent version is passed on as an invalid variant, which removes the key.
void VQUtil::setVersionAtFirstInstall(const std::optional<QString>& version)
{
    set(version ? QVariant(*version) : QVariant(),
        QString::fromLatin1(VQSettingsKeys::versionAtFirstInstall));
}

std::optional<QStringList> VQUtil::webAdList()
{
    return standardDefaults().stringList(QString::fromLatin1(VQSettingsKeys::web_ad_list));
}

void VQUtil::setApplicationOpenFromFileUrls(const std::optional<QList<QUrl>>& urls)
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    if (!suite)
        return;
    const QString key = QString::fromLatin1(VQSettingsKeys::applicationOpenFromFileUrls);
    // No list removes the key, whereas an empty list is still written, as a list without texts.
    if (!urls) {
        suite->remove(key);
        return;
    }
    QStringList texts;
    for (const QUrl& url : *urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    suite->setValue(key, texts);
}

std::optional<QList<QUrl>> VQUtil::applicationOpenFromFileUrls()
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    if (!suite)
        return std::nullopt;
    const auto texts =
        suite->stringList(QString::fromLatin1(VQSettingsKeys::applicationOpenFromFileUrls));
    if (!texts)
        return std::nullopt;
    QList<QUrl> urls;
    for (const QString& text : *texts) {
        // Strict mode makes a malformed text invalid instead of repairing it, so the check below
        // can drop it.
        const QUrl url(text, QUrl::StrictMode);
        // A text that forms no URL is skipped rather than handed on as an empty one.
        if (url.isValid() && !url.isEmpty())
            urls.append(url);
    }
    return urls;
}
