// The start-up promotion document: one JSON object whose keys are all optional. A key
// present with another type (a list holding a non-text included) makes the whole document
// unreadable, as does a promoted-application list that is not a short list of desktop
// identifiers. Other keys are ignored.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace StartUpPromotion {

struct PromotionContent
{
    std::optional<bool> enable;
    std::optional<QString> promotion_id;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> icon;
    std::optional<QString> btn_text;
    std::optional<QString> bundle_url;
    /// Desktop identifiers of the promoted application's editions.
    std::optional<QStringList> bundle_id_list;

    /// More identifiers than this make the document unreadable.
    static constexpr int maximumBundleIds = 64;

    /// The content of a document; none when it is unreadable, with the reason in error.
    static std::optional<PromotionContent> decode(const QByteArray& document,
                                                  QString* error = nullptr);
    /// Whether text can be a desktop identifier ("org.example.App"): letters, digits,
    /// ".", "_" and "-", not starting with "." nor holding "..", at most 255 characters.
    static bool isDesktopId(const QString& text);
};

} // namespace StartUpPromotion
