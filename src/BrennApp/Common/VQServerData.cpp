#include "VQServerData.h"

#include <cmath>

#ifndef BRENN_STORE_URL
#define BRENN_STORE_URL ""
#endif
#ifndef BRENN_RECOMMENDATION_URL
#define BRENN_RECOMMENDATION_URL ""
#endif

namespace {

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

void take(const QVariantMap& document, const char* key, qint64& field)
{
    const QVariant value = document.value(QString::fromLatin1(key));
    if (!isNumber(value))
        return;
    const double number = value.toDouble();
    // 2.5 is no count; a number beyond the range of the field is not one either.
    if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9e15)
        field = value.toLongLong();
}

void take(const QVariantMap& document, const char* key, bool& field)
{
    const QVariant value = document.value(QString::fromLatin1(key));
    if (value.typeId() == QMetaType::Bool) {
        field = value.toBool();
    } else if (isNumber(value) && (value.toDouble() == 0 || value.toDouble() == 1)) {
        field = value.toDouble() == 1;
    }
}

void take(const QVariantMap& document, const char* key, QString& field)
{
    const QVariant value = document.value(QString::fromLatin1(key));
    if (value.typeId() == QMetaType::QString)
        field = value.toString();
}

void take(const QVariantMap& document, const char* key, QStringList& field)
{
    const QVariant value = document.value(QString::fromLatin1(key));
    if (value.typeId() == QMetaType::QStringList) {
        field = value.toStringList();
        return;
    }
    if (value.typeId() != QMetaType::QVariantList)
        return;
    QStringList texts;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return; // one element of another kind: the whole list is not taken
        texts.append(element.toString());
    }
    field = texts;
}

} // namespace

QString VQServerData::defaultBundleURL()
{
    return QString::fromUtf8(BRENN_STORE_URL);
}

QString VQServerData::defaultRecommendationURL()
{
    return QString::fromUtf8(BRENN_RECOMMENDATION_URL);
}

VQServerData VQServerData::withDocument(const QVariantMap& document)
{
    VQServerData data;
    take(document, "version", data.version);
    take(document, "interval", data.interval);
    take(document, "banner_ad_on_off", data.banner_ad_on_off);
    take(document, "enable_secure_extract", data.enable_secure_extract);
    take(document, "enable_zip_force_recommand_player", data.enable_zip_force_recommand_player);
    take(document, "enable_zip_force_recommand_paste", data.enable_zip_force_recommand_paste);
    take(document, "enable_iphone_zip_ad", data.enable_iphone_zip_ad);
    take(document, "enable_zip_force_recommand_vault", data.enable_zip_force_recommand_vault);
    take(document, "bundle_url", data.bundle_url);
    take(document, "enable_zip_free_promote", data.enable_zip_free_promote);
    take(document, "behavior_after_free_promote", data.behavior_after_free_promote);
    take(document, "disable_autologin_reminder", data.disable_autologin_reminder);
    take(document, "new_moreTool_tag", data.new_moreTool_tag);
    take(document, "web_ad_list", data.web_ad_list);
    take(document, "moreToolsUrl", data.moreToolsUrl);
    take(document, "rating_interval", data.rating_interval);
    return data;
}
