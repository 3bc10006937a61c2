// The remote configuration as the application reads it: the fields of the configuration
// service's document, each with its built-in value until a document gives another of the
// right kind. The main window copies it into the settings; the start-up promotions and the
// more-tools panel read those settings.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

struct VQServerData
{
    QString version = QStringLiteral("1.0");
    qint64 interval = 20;
    bool banner_ad_on_off = false;
    bool enable_secure_extract = true;
    bool enable_zip_force_recommand_player = true;
    bool enable_zip_force_recommand_paste = true;
    bool enable_iphone_zip_ad = false;
    bool enable_zip_force_recommand_vault = true;
    QString bundle_url = defaultBundleURL();
    bool enable_zip_free_promote = false;
    qint64 behavior_after_free_promote = 0;
    bool disable_autologin_reminder = true;
    qint64 new_moreTool_tag = 1;
    QStringList web_ad_list{defaultRecommendationURL()};
    QString moreToolsUrl = defaultRecommendationURL();
    qint64 rating_interval = 3;

    /// The built-in values, with every field of document (keys named as the fields) that
    /// has the field's kind: an integral number for a number, true or false (or 0 and 1)
    /// for a flag, a text for a text, a list of texts only for the list. Other fields and
    /// unknown keys leave the built-in values.
    static VQServerData withDocument(const QVariantMap& document);

    /// The maker's store link and media-player recommendation page (settings of the build).
    static QString defaultBundleURL();
    static QString defaultRecommendationURL();
};
