/*
 * Gives a configuration its starting values and exposes it as a key list or as a map. Both
 * conversions walk the fields through visitFields, so a field that walk reaches appears in both
 * under the same key.
 */
#include "VQServerData.h"

#include <type_traits>

VQServerData::VQServerData()
    : version(QStringLiteral("1.0"))
    , interval(20)
    , banner_ad_on_off(false)
    , enable_secure_extract(true)
    , enable_zip_force_recommand_player(true)
    , enable_zip_force_recommand_paste(true)
    , enable_iphone_zip_ad(false)
    , enable_zip_force_recommand_vault(true)
    , bundle_url(QStringLiteral(BRENN_STORE_LINK_URL))
    , enable_zip_free_promote(false)
    , behavior_after_free_promote(0)
    , disable_autologin_reminder(true)
    , new_moreTool_tag(1)
    , web_ad_list{QStringLiteral(BRENN_RECOMMENDATION_PAGE_URL)}
    , moreToolsUrl(QStringLiteral(BRENN_RECOMMENDATION_PAGE_URL))
    , rating_interval(3)
{ }

QStringList VQServerData::keys()
{
    QStringList keys;
    // visitFields needs an object to walk, so a default one serves; its values are ignored and
    // just the keys are collected.
    const VQServerData defaults;
    visitFields(defaults, [&keys](const char* key, const auto&, const VQServerDataRule&) {
        keys.append(QString::fromLatin1(key));
    });
    return keys;
}

QVariantMap VQServerData::toVariantMap() const
{
    QVariantMap map;
    // The field arrives as a const reference, so without decay_t the comparison with qint64 would
    // never match.
    visitFields(*this, [&map](const char* key, const auto& field, const VQServerDataRule&) {
        using Field = std::decay_t<decltype(field)>;
        // qint64 spelled out, so that every integer arrives as the same kind.
        if constexpr (std::is_same_v<Field, qint64>)
            map.insert(QString::fromLatin1(key), QVariant::fromValue<qint64>(field));
        else
            map.insert(QString::fromLatin1(key), QVariant::fromValue(field));
    });
    return map;
}
