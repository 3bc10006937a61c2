/*
 * Turns a JSON document into a PromotionContent, or into a reason why it was refused. decode()
 * parses the bytes, reads each known key through a typed helper and then checks the application
 * identifiers. It is all or nothing: one wrong type or one bad identifier discards the fields
 * already read. Unknown keys are ignored, and missing ones leave their field empty for the caller
 * to handle.
 */
#include "PromotionContent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>

namespace StartUpPromotion {

namespace {

// One field read from the object: absent (a missing key or null) leaves the field empty,
// a value of the wrong kind fails the whole document.
template<class T, class IsKind, class Take>
bool readField(const QJsonObject& object, const char* key, std::optional<T>& field, IsKind isKind,
               Take take)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // No conversion is tried: a number or the text "true" is refused for a switch, as 1 is for a
    // text.
    if (!isKind(value))
        return false;
    field = take(value);
    return true;
}

bool readText(const QJsonObject& object, const char* key, std::optional<QString>& field)
{
    return readField(
        object, key, field, [](const QJsonValue& v) { return v.isString(); },
        [](const QJsonValue& v) { return v.toString(); });
}

bool readSwitch(const QJsonObject& object, const char* key, std::optional<bool>& field)
{
    return readField(
        object, key, field, [](const QJsonValue& v) { return v.isBool(); },
        [](const QJsonValue& v) { return v.toBool(); });
}

bool readTexts(const QJsonObject& object, const char* key, std::optional<QStringList>& field)
{
    const auto isTexts = [](const QJsonValue& v) {
        // toArray() gives an empty array for any other kind, and all_of() is true for an empty
        // one, so isArray() is what refuses a plain text. A real empty array passes and gives an
        // empty list, which differs from an absent one.
        const QJsonArray array = v.toArray();
        return v.isArray() && std::all_of(array.begin(), array.end(), [](const QJsonValue& e) {
                   return e.isString();
               });
    };
    return readField(object, key, field, isTexts, [](const QJsonValue& v) {
        QStringList texts;
        for (const QJsonValue element : v.toArray())
            texts.append(element.toString());
        return texts;
    });
}

} // namespace

// Keeps an identifier from leading out of the directory it is looked up in: a slash never matches,
// and two dots in a row are refused anywhere. The first character can be neither a dot nor a
// hyphen. So "org.kde.ark" passes, while "../ark", ".ark" and "a..b" fail.
bool PromotionContent::isDesktopId(const QString& text)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.\\-]*$"));
    return !text.isEmpty() && text.size() <= 255 && !text.contains(QLatin1String("..")) &&
        allowed.match(text).hasMatch();
}

std::optional<PromotionContent> PromotionContent::decode(const QByteArray& document, QString* error)
{
    // error may be null when the caller does not want the reason. It is written on failure only,
    // so after a success it still holds what it held before.
    auto fail = [error](const QString& reason) -> std::optional<PromotionContent> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!json.isObject())
        return fail(QStringLiteral("the document is not a JSON object"));

    const QJsonObject object = json.object();
    PromotionContent content;
    // The chain stops at the first key of a wrong type. {"enable": null} passes with the switch
    // empty, but {"enable": 1} fails the document even when all other keys are right.
    const bool typed = readSwitch(object, "enable", content.enable) &&
        readText(object, "promotion_id", content.promotion_id) &&
        readText(object, "title", content.title) &&
        readText(object, "description", content.description) &&
        readText(object, "icon", content.icon) && readText(object, "btn_text", content.btn_text) &&
        readText(object, "bundle_url", content.bundle_url) &&
        readTexts(object, "bundle_id_list", content.bundle_id_list);
    if (!typed)
        return fail(QStringLiteral("a key holds a value of another type"));
    if (content.bundle_id_list) {
        // Each one becomes the name of a file looked up among the desktop entries.
        if (content.bundle_id_list->size() > maximumBundleIds)
            return fail(QStringLiteral("too many application identifiers"));
        // A list of exactly maximumBundleIds entries is still accepted. A bad identifier is not
        // skipped but refuses the whole document, so callers never get a shortened list.
        for (const QString& id : std::as_const(*content.bundle_id_list)) {
            if (!isDesktopId(id))
                return fail(QStringLiteral("an application identifier is no desktop identifier"));
        }
    }
    return content;
}

} // namespace StartUpPromotion
