// The remote configuration: switches for promotions and the secure-extract offer, a few
// addresses, lists and numbers. Each field is named like its key in the service's
// document and holds its built-in default until a document names another value. The
// shell fetches and checks it; the main window copies it into the settings.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

/// What a document's value must be, beyond its type, to replace a field's default.
struct VQServerDataRule
{
    enum Kind { AnyValue, HttpsAddress, Range };
    Kind kind = AnyValue;
    qint64 minimum = 0;
    qint64 maximum = 0;
};

struct VQServerData
{
    /// Every field at its built-in default (the addresses are settings of the build).
    VQServerData();

    QString version;
    qint64 interval;
    bool banner_ad_on_off;
    bool enable_secure_extract;
    bool enable_zip_force_recommand_player;
    bool enable_zip_force_recommand_paste;
    bool enable_iphone_zip_ad;
    bool enable_zip_force_recommand_vault;
    QString bundle_url;
    bool enable_zip_free_promote;
    qint64 behavior_after_free_promote;
    bool disable_autologin_reminder;
    qint64 new_moreTool_tag;
    QStringList web_ad_list;
    QString moreToolsUrl;
    qint64 rating_interval;

    /// Calls visit(key, field, rule) for every field, in the order above; self is a
    /// VQServerData or a const one.
    template<class Self, class Visitor>
    static void visitFields(Self& self, Visitor&& visit);

    /// The built-in values, with every entry of map (keys named as the fields) that has the
    /// field's kind: an integral number for a number, true or false (or 0 and 1) for a
    /// switch, a text for a text, a list of texts only for the list. Other entries and
    /// unknown keys leave the built-in values.
    static VQServerData withDocument(const QVariantMap& map);

    /// The maker's store link and media-player recommendation page (settings of the build).
    static QString defaultBundleURL();
    static QString defaultRecommendationURL();

    /// The document's keys, in the order above.
    static QStringList keys();
    /// Every field under its key, typed: texts as QString, integers as qint64, switches as
    /// bool, the list as QStringList.
    QVariantMap toVariantMap() const;

    bool operator==(const VQServerData&) const = default;
};

template<class Self, class Visitor>
void VQServerData::visitFields(Self& self, Visitor&& visit)
{
    // Addresses are opened later by other windows; intervals far outside these ranges
    // would make a promotion spin or never come.
    constexpr VQServerDataRule any;
    constexpr VQServerDataRule address{VQServerDataRule::HttpsAddress};
    constexpr VQServerDataRule seconds{VQServerDataRule::Range, 1, 24 * 60 * 60};
    constexpr VQServerDataRule launches{VQServerDataRule::Range, 1, 1000};
    visit("version", self.version, any);
    visit("interval", self.interval, seconds);
    visit("banner_ad_on_off", self.banner_ad_on_off, any);
    visit("enable_secure_extract", self.enable_secure_extract, any);
    visit("enable_zip_force_recommand_player", self.enable_zip_force_recommand_player, any);
    visit("enable_zip_force_recommand_paste", self.enable_zip_force_recommand_paste, any);
    visit("enable_iphone_zip_ad", self.enable_iphone_zip_ad, any);
    visit("enable_zip_force_recommand_vault", self.enable_zip_force_recommand_vault, any);
    visit("bundle_url", self.bundle_url, address);
    visit("enable_zip_free_promote", self.enable_zip_free_promote, any);
    visit("behavior_after_free_promote", self.behavior_after_free_promote, any);
    visit("disable_autologin_reminder", self.disable_autologin_reminder, any);
    visit("new_moreTool_tag", self.new_moreTool_tag, any);
    visit("web_ad_list", self.web_ad_list, address);
    visit("moreToolsUrl", self.moreToolsUrl, address);
    visit("rating_interval", self.rating_interval, launches);
}
