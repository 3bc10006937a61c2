/*
 * Guards the translated texts and the choice of language, along with the error numbers that lead
 * to messages. Some tests scan the source tree and the JSON string files under BRENN_SOURCE_DIR
 * and compare the keys found with the loaded tables. Others change the stored VQLanguage setting
 * and look at what the lookup functions return. The rest check language matching by table and the
 * error codes directly.
 */
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQError.h"
#include "BrennApp/Common/VQStringTables.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQUserDefaults.h"
#include "VQArchiveKit/VQArchiveKit.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {
const QStringList kShipped{QStringLiteral("en"), QStringLiteral("zh-Hans"),
                           QStringLiteral("zh-Hant")};

// Every literal key handed to localized() or localizedString() anywhere in the sources.
QSet<QString> keysUsedInSources()
{
    // Matches both function names with the literal written plainly, with a u prefix or inside
    // QStringLiteral or QLatin1String, and captures the text between the quotes. A key held in a
    // variable is not found, and escapes are kept as written in the source.
    static const QRegularExpression call(QStringLiteral(
        R"re(\blocalized(?:String)?\s*\(\s*(?:QStringLiteral\s*\(\s*|QLatin1String\s*\(\s*|u)?"((?:[^"\\]|\\.)+)")re"));
    QSet<QString> keys;
    QDirIterator it(QStringLiteral(BRENN_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A source file that cannot be opened is skipped without a failure, so its keys go
        // unchecked.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = call.globalMatch(text);
        while (matches.hasNext())
            keys.insert(matches.next().captured(1));
    }
    return keys;
}
} // namespace

TEST(StringTables, TheThreeLanguagesShip)
{
    for (const QString& language : kShipped)
        EXPECT_TRUE(VQUtil::languageList().contains(language)) << qPrintable(language);
}

TEST(StringTables, EveryKeyUsedInCodeHasATextInEveryLanguage)
{
    QSet<QString> keys = keysUsedInSources();
    // Error keys come from a function and not from a literal in the call, so the scan may miss
    // them and they are added by hand.
    for (VQError error : kAllVQErrors)
        keys.insert(QString::fromLatin1(VQErrorMessageKey(error)));
    // Without this a broken pattern or a wrong source path would leave few keys to check, and the
    // loops below would pass.
    EXPECT_TRUE(keys.contains(QStringLiteral("Error.Email.ContactUS"))) << "the scan finds calls";
    for (const QString& language : kShipped) {
        for (const QString& key : std::as_const(keys)) {
            const auto text = VQStringTables::text(language, key);
            EXPECT_TRUE(text.has_value() && !text->isEmpty())
                << qPrintable(language) << " lacks " << qPrintable(key);
        }
    }
}

TEST(StringTables, EveryLanguageHasTheKeysOfEnglish)
{
    const auto english = VQStringTables::table(QStringLiteral("en"));
    // Goes over every language the application lists, not just the three in kShipped. The check
    // runs one way: a key that English lacks is not reported.
    for (const QString& language : VQUtil::languageList()) {
        const auto table = VQStringTables::table(language);
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            EXPECT_TRUE(table.contains(it.key()))
                << qPrintable(language) << " lacks " << qPrintable(it.key());
    }
}

TEST(StringTables, NoKeyIsInTwoFilesOfOneLanguage)
{
    // The files of a language are merged into one table, so a key in two of them would
    // silently take one text for both places.
    for (const QString& language : kShipped) {
        // Starts empty for each language, as the same key is meant to appear once in every
        // language.
        QHash<QString, QString> fileOfKey;
        QDirIterator it(QStringLiteral(BRENN_SOURCE_DIR "/resources/strings/") + language,
                        {QStringLiteral("*.json")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            for (const QString& key : object.keys()) {
                // Only repeats across files are seen, because a parsed JSON object holds each key
                // once.
                EXPECT_FALSE(fileOfKey.contains(key))
                    << qPrintable(key) << " is in " << qPrintable(fileOfKey.value(key)) << " and "
                    << qPrintable(it.fileName());
                fileOfKey.insert(key, it.fileName());
            }
        }
    }
}

struct PreferredCase
{
    const char* name;
    QStringList uiLanguages;
    const char* expected;
};

inline void PrintTo(const PreferredCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreferredLanguage : public ::testing::TestWithParam<PreferredCase>
{ };

TEST_P(PreferredLanguage, FirstUserLanguageWithTextsElseEnglish)
{
    EXPECT_EQ(VQUtil::preferredLanguage(GetParam().uiLanguages, kShipped),
              QString::fromLatin1(GetParam().expected));
}

// Chinese is matched by script, taken from the tag or implied by the region: "zh-CN" gives
// zh-Hans, "zh-TW" and "zh-HK" give zh-Hant. The user's order decides, so in {"de-DE", "zh-TW"}
// the first is passed over and the second wins. When no entry fits, or the list is empty, English
// is used.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferredLanguage,
    ::testing::Values(PreferredCase{"SimplifiedByRegion", {"zh-CN"}, "zh-Hans"},
                      PreferredCase{"SimplifiedByScript", {"zh-Hans-CN"}, "zh-Hans"},
                      PreferredCase{"TraditionalTaiwan", {"zh-TW"}, "zh-Hant"},
                      PreferredCase{"TraditionalHongKong", {"zh-HK", "en"}, "zh-Hant"},
                      PreferredCase{"TraditionalByScript", {"zh-Hant"}, "zh-Hant"},
                      PreferredCase{"EnglishRegion", {"en-GB"}, "en"},
                      PreferredCase{"UnshippedThenShipped", {"de-DE", "zh-TW"}, "zh-Hant"},
                      PreferredCase{"NothingShipped", {"de-DE", "fr"}, "en"},
                      PreferredCase{"CLocale", {"C"}, "en"}, PreferredCase{"Empty", {}, "en"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Language, SetLanguageStoresOnlyShippedLanguagesAndOnlyChanges)
{
    const QString key = QStringLiteral("VQLanguage");
    const QString preferred = VQUtil::preferredLanguage();
    // With nothing stored yet, the current language is the preferred one. The test relies on
    // starting without a VQLanguage entry.
    EXPECT_EQ(VQUtil::currentLanguage(), preferred);

    VQUtil::setLanguage(preferred);
    EXPECT_FALSE(VQUtil::standardDefaults().contains(key)) << "the current language writes nothing";

    // Picks a shipped language sure to differ from the preferred one, whatever the machine's
    // settings are, so that the next call is a real change.
    const QString other =
        preferred == QLatin1String("zh-Hant") ? QStringLiteral("en") : QStringLiteral("zh-Hant");
    VQUtil::setLanguage(other);
    EXPECT_EQ(VQUtil::standardDefaults().value(key), QVariant(other));
    EXPECT_EQ(VQUtil::currentLanguage(), other);

    // An unknown name is replaced by the preferred language. As the current one is now different,
    // this counts as a change and is written.
    VQUtil::setLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ(VQUtil::standardDefaults().value(key), QVariant(preferred));
}

TEST(Language, LookupFollowsTheCurrentLanguageAtEachCallAndFallsBack)
{
    const QString key = QStringLiteral("Error.Email.ContactUS");
    // Writes the setting directly and so bypasses setLanguage, which would not store "xx" further
    // down. localized must pick up each new value without being told.
    VQUtil::set(QStringLiteral("zh-Hans"), QStringLiteral("VQLanguage"));
    EXPECT_EQ(localized(key), *VQStringTables::text(QStringLiteral("zh-Hans"), key));
    VQUtil::set(QStringLiteral("zh-Hant"), QStringLiteral("VQLanguage"));
    EXPECT_EQ(localized(key), *VQStringTables::text(QStringLiteral("zh-Hant"), key));
    // Shows that the two texts differ, so the check above could not have passed with the language
    // set before.
    EXPECT_NE(localized(key), *VQStringTables::text(QStringLiteral("zh-Hans"), key));

    // A language without a table (written by something else) falls back to English.
    VQUtil::set(QStringLiteral("xx"), QStringLiteral("VQLanguage"));
    EXPECT_EQ(localized(key), *VQStringTables::text(QStringLiteral("en"), key));
    // A key in no table comes back as itself, so a missing text is visible on screen instead of
    // blank.
    EXPECT_EQ(localized("No.Such.Key"), QStringLiteral("No.Such.Key"));
}

TEST(Language, TheArchiveLibraryUsesTheSameTables)
{
    // Before installLocalizer the library returns the key itself. The hook is not taken out again
    // here, so this check needs a process in which it has not been installed yet.
    EXPECT_EQ(VQArchiveKit::localizedString(QStringLiteral("Error.OK")),
              QStringLiteral("Error.OK"));
    installLocalizer();
    VQUtil::set(QStringLiteral("en"), QStringLiteral("VQLanguage"));
    EXPECT_EQ(VQArchiveKit::localizedString(QStringLiteral("Error.OK")), localized("Error.OK"));
    // Rules out a table whose text equals the key, with which the comparison above would prove
    // nothing.
    EXPECT_NE(VQArchiveKit::localizedString(QStringLiteral("Error.OK")),
              QStringLiteral("Error.OK"));
}

TEST(VQErrorTest, NumbersKeysAndMessages)
{
    EXPECT_EQ(VQErrorFromRawValue(5001), VQError::openAppError);
    EXPECT_EQ(VQErrorFromRawValue(1001), VQError::extractError);
    // Numbers without an error give an empty optional, even one like 1013 that lies between valid
    // codes.
    EXPECT_FALSE(VQErrorFromRawValue(1013).has_value());
    EXPECT_FALSE(VQErrorFromRawValue(0).has_value());
    EXPECT_EQ(VQErrorMessage(VQError::archiveZipError), VQErrorMessage(VQError::archiveError));
    EXPECT_EQ(VQErrorCode(VQError::noEmailSupport), 4001);
    // A set drops repeats, so two errors sharing a number would bring the size below 15.
    QSet<int> codes;
    for (VQError error : kAllVQErrors)
        codes.insert(VQErrorCode(error));
    EXPECT_EQ(codes.size(), 15);
    try {
        // The enum is thrown by value and caught by its own type; it has no std::exception base,
        // so a handler for that would not catch it.
        throw VQError::copyFileError;
    } catch (VQError caught) {
        EXPECT_EQ(caught, VQError::copyFileError);
    }
}
