/*
 * Checks how server settings are read from a JSON document over built-in values. Each test turns a
 * JSON text into a variant map, hands it to VQServerData::withDocument and compares single fields,
 * so a field that is absent or of the wrong kind shows up as its default.
 */
#include "BrennApp/Common/VQServerData.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
// A text that does not parse would give an empty map here, and so look like an empty document; a
// typing slip in a test's JSON shows up as defaults.
VQServerData fromJson(const char* json)
{
    return VQServerData::withDocument(QJsonDocument::fromJson(json).toVariant().toMap());
}
} // namespace

TEST(VQServerData, AnEmptyDocumentKeepsEveryBuiltInValue)
{
    const VQServerData data = fromJson("{}");
    EXPECT_EQ(data.version, QStringLiteral("1.0"));
    EXPECT_EQ(data.interval, 20);
    EXPECT_EQ(data.rating_interval, 3);
    EXPECT_TRUE(data.enable_secure_extract);
    EXPECT_FALSE(data.enable_iphone_zip_ad);
    EXPECT_TRUE(data.disable_autologin_reminder);
    EXPECT_EQ(data.bundle_url, VQServerData::defaultBundleURL());
    EXPECT_EQ(data.web_ad_list, QStringList{VQServerData::defaultRecommendationURL()});
    // The comparison with defaultBundleURL above would also hold if both were empty.
    EXPECT_FALSE(data.bundle_url.isEmpty());
}

TEST(VQServerData, OnlyValuesOfTheFieldsKindAreTaken)
{
    // Each wrong kind is paired with a default that differs from a converted value: "30" leaves
    // interval at 20 and 2.5 leaves rating_interval at 3. Numbers 1 and 0 are accepted for flags,
    // but true is not accepted for a number.
    const VQServerData data = fromJson(R"({
        "version": "2.3.1", "interval": "30", "banner_ad_on_off": 1,
        "enable_secure_extract": false, "enable_iphone_zip_ad": 0, "rating_interval": 2.5,
        "behavior_after_free_promote": 2, "new_moreTool_tag": true,
        "web_ad_list": ["https://a.example/", 7], "moreToolsUrl": 5,
        "bundle_url": "https://store.example/app", "unknown": "ignored"})");
    EXPECT_EQ(data.version, QStringLiteral("2.3.1"));
    EXPECT_EQ(data.interval, 20) << "a text is no number";
    EXPECT_TRUE(data.banner_ad_on_off) << "1 is true";
    EXPECT_FALSE(data.enable_secure_extract);
    EXPECT_FALSE(data.enable_iphone_zip_ad);
    EXPECT_EQ(data.rating_interval, 3) << "2.5 is no count";
    EXPECT_EQ(data.behavior_after_free_promote, 2);
    EXPECT_EQ(data.new_moreTool_tag, 1) << "a flag is no number";
    EXPECT_EQ(data.web_ad_list, QStringList{VQServerData::defaultRecommendationURL()})
        << "a list with a number in it";
    EXPECT_EQ(data.moreToolsUrl, VQServerData::defaultRecommendationURL());
    EXPECT_EQ(data.bundle_url, QStringLiteral("https://store.example/app"));

    EXPECT_EQ(fromJson(R"({"web_ad_list": ["a", "b"]})").web_ad_list, (QStringList{"a", "b"}));
}
