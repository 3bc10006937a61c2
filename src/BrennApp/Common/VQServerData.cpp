/*
 * Turns a loosely typed map into a configuration and back. Reading, writing and listing the keys
 * all walk the fields through visitFields(), so they agree on names and order. When reading, the
 * type of the field picks the take() overload, and a value it refuses leaves the built-in default
 * in place. Only kinds are checked here: the rule that comes with each field is not applied.
 */
#include "VQServerData.h"

#include <cmath>
#include <type_traits>

namespace {

// Goes by the stored type, not by what QVariant could convert: the text "5" and the value true are
// no numbers.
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

void take(const QVariant& value, qint64& field)
{
    if (!isNumber(value))
        return;
    // The limit 9e15 lies just below 2^53 (about 9.007e15), up to which a double holds every
    // integer exactly, so the test for a whole number is reliable.
    const double number = value.toDouble();
    // 2.5 is no count; a number beyond the range of the field is not one either.
    if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9e15)
        field = value.toLongLong();
}

void take(const QVariant& value, bool& field)
{
    // 1 and 1.0 switch on and 0 switches off; 2 or the text "true" leaves the field unchanged.
    if (value.typeId() == QMetaType::Bool)
        field = value.toBool();
    else if (isNumber(value) && (value.toDouble() == 0 || value.toDouble() == 1))
        field = value.toDouble() == 1;
}

void take(const QVariant& value, QString& field)
{
    if (value.typeId() == QMetaType::QString)
        field = value.toString();
}

void take(const QVariant& value, QStringList& field)
{
    if (value.typeId() == QMetaType::QStringList) {
        field = value.toStringList();
        return;
    }
    if (value.typeId() != QMetaType::QVariantList)
        return;
    // Collected aside, so that a list refused halfway leaves the field untouched. An empty list is
    // accepted and empties the field.
    QStringList texts;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return; // one element of another kind: the whole list is not taken
        texts.append(element.toString());
    }
    field = texts;
}

} // namespace

VQServerData::VQServerData()
    : version(QStringLiteral("1.0"))
    , interval(20)
    , banner_ad_on_off(false)
    , enable_secure_extract(true)
    , enable_zip_force_recommand_player(true)
    , enable_zip_force_recommand_paste(true)
    , enable_iphone_zip_ad(false)
    , enable_zip_force_recommand_vault(true)
    , bundle_url(defaultBundleURL())
    , enable_zip_free_promote(false)
    , behavior_after_free_promote(0)
    , disable_autologin_reminder(true)
    , new_moreTool_tag(1)
    , web_ad_list{defaultRecommendationURL()}
    , moreToolsUrl(defaultRecommendationURL())
    , rating_interval(3)
{ }

VQServerData VQServerData::withDocument(const QVariantMap& map)
{
    VQServerData data;
    visitFields(data, [&map](const char* key, auto& field, const VQServerDataRule&) {
        const auto found = map.constFind(QString::fromLatin1(key));
        if (found != map.constEnd())
            take(*found, field);
    });
    return data;
}

QString VQServerData::defaultBundleURL()
{
    return QStringLiteral(BRENN_STORE_LINK_URL);
}

QString VQServerData::defaultRecommendationURL()
{
    return QStringLiteral(BRENN_RECOMMENDATION_PAGE_URL);
}

QStringList VQServerData::keys()
{
    QStringList keys;
    // Only the keys are used; the object is there because visitFields() needs an instance to walk.
    const VQServerData defaults;
    visitFields(defaults, [&keys](const char* key, const auto&, const VQServerDataRule&) {
        keys.append(QString::fromLatin1(key));
    });
    return keys;
}

QVariantMap VQServerData::toVariantMap() const
{
    QVariantMap map;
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
