/*
 * Writes settings through VQUtil and reads them back to pin down where a value comes from: a
 * written value of the right kind wins, then a default registered at run time, then the default in
 * the key's table. Settings go to the file behind standardDefaults(), except the list of opened
 * files, which goes to the shared suite. The calls are static and keep state between them, so the
 * checks for absent keys need a store in which those keys have not been written. The later tests
 * cover what VQUtil derives from the palette, file extensions, desktop entries and the home
 * folder.
 */
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Needs a settings file that does not exist yet. The last check relies on the reads before it: if
// a getter stored its default, the file would be there.
TEST(VQUtilSettings, KeysNeverWrittenReadAsTheirTableDefaults)
{
    EXPECT_EQ(VQUtil::integerForKey(VQSettingsKeys::MaximumTasks), 3);
    EXPECT_EQ(VQUtil::integerForKey(VQSettingsKeys::CompressionLevel), 5);
    EXPECT_EQ(VQUtil::integerForKey(VQSettingsKeys::EachVolumeSize), 512);
    EXPECT_TRUE(VQUtil::boolForKey(VQSettingsKeys::OpenTargetExtractFolder));
    EXPECT_FALSE(VQUtil::boolForKey(VQSettingsKeys::DeleteArchiveFile));
    EXPECT_FALSE(QFileInfo::exists(VQUtil::standardDefaults().filePath())) << "readers never write";
}

// The kind of a stored value must match the getter; nothing is converted. Text, a double and an
// integer are stored where another kind is expected, and each read falls back to the default.
TEST(VQUtilSettings, AValueOfAnotherKindReadsAsTheDefault)
{
    // QVariant would turn this text into true by itself, so the fallback false below shows that no
    // such conversion takes place.
    ASSERT_TRUE(VQUtil::set(QStringLiteral("true"), QStringLiteral("CheckSuspiciousFile")));
    ASSERT_TRUE(VQUtil::set(QStringLiteral("7"), QStringLiteral("MaximumTasks")));
    // A double with a whole value is still not an integer: the read gives 5, not 2.
    ASSERT_TRUE(VQUtil::set(2.0, QStringLiteral("CompressionLevel")));
    ASSERT_TRUE(VQUtil::set(qint64(1), QStringLiteral("SplitToVolumes")));
    EXPECT_FALSE(VQUtil::boolForKey(QStringLiteral("CheckSuspiciousFile"), false));
    EXPECT_EQ(VQUtil::integerForKey(VQSettingsKeys::MaximumTasks), 3);
    EXPECT_EQ(VQUtil::integerForKey(VQSettingsKeys::CompressionLevel), 5);
    EXPECT_FALSE(VQUtil::boolForKey(VQSettingsKeys::SplitToVolumes));

    // The same keys with the right kinds now take effect, so a rejected value does not block a
    // later good one.
    ASSERT_TRUE(VQUtil::set(qint64(7), QStringLiteral("MaximumTasks")));
    ASSERT_TRUE(VQUtil::set(true, QStringLiteral("SplitToVolumes")));
    EXPECT_EQ(VQUtil::integerForKey(VQSettingsKeys::MaximumTasks), 7);
    EXPECT_TRUE(VQUtil::boolForKey(VQSettingsKeys::SplitToVolumes));
    // A second object opened on the same path knows just what is on disk, so finding 7 there shows
    // that set() does not leave the value in memory for later.
    EXPECT_EQ(
        VQUserDefaults(VQUtil::standardDefaults().filePath()).value(QStringLiteral("MaximumTasks")),
        QVariant(qint64(7)))
        << "written at once";

    // An invalid QVariant takes the stored 7 away, and the table default 3 shows through again.
    ASSERT_TRUE(VQUtil::set(QVariant(), QStringLiteral("MaximumTasks")));
    EXPECT_EQ(VQUtil::integerForKey(VQSettingsKeys::MaximumTasks), 3);
}

// Each registered value is the opposite of its table default, so neither check can pass by falling
// through to the table.
TEST(VQUtilSettings, RegisteredConfigurationValuesYieldToWrittenOnes)
{
    EXPECT_TRUE(VQUtil::boolForKey(VQSettingsKeys::enablePasteMonitor));
    EXPECT_FALSE(VQUtil::boolForKey(VQSettingsKeys::alreadyInstalliPhone));
    VQUtil::registerDefault(QStringLiteral("enablePasteMonitor"), false);
    VQUtil::registerDefault(QStringLiteral("alreadyInstalliPhone"), true);
    EXPECT_FALSE(VQUtil::boolForKey(VQSettingsKeys::enablePasteMonitor));
    EXPECT_TRUE(VQUtil::boolForKey(VQSettingsKeys::alreadyInstalliPhone));

    // Writing true over the registered false shows that the stored value ranks above the
    // registration.
    ASSERT_TRUE(VQUtil::set(true, QStringLiteral("enablePasteMonitor")));
    EXPECT_TRUE(VQUtil::boolForKey(VQSettingsKeys::enablePasteMonitor));
    // The next run starts without the registration.
    VQUserDefaults nextRun(VQUtil::standardDefaults().filePath());
    // The registered value was readable above but is missing from the file, so registering does
    // not persist it.
    EXPECT_FALSE(nextRun.contains(QStringLiteral("alreadyInstalliPhone")));
}

// The getter returns an optional: a value just when the stored entry is a list made up of texts,
// and nothing otherwise.
TEST(VQUtilSettings, WebAdListIsAListOfTextsOrAbsent)
{
    const QString key = QStringLiteral("web_ad_list");
    EXPECT_FALSE(VQUtil::webAdList().has_value());
    ASSERT_TRUE(VQUtil::set(QStringList{QStringLiteral("https://a.example/1")}, key));
    EXPECT_EQ(VQUtil::webAdList(), QStringList{QStringLiteral("https://a.example/1")});
    // One number among the texts rejects the whole list; the getter neither drops the number nor
    // turns it into "2".
    ASSERT_TRUE(VQUtil::set(QVariantList{QStringLiteral("x"), qint64(2)}, key));
    EXPECT_FALSE(VQUtil::webAdList().has_value());
    // A lone text is not wrapped into a list of one, which QVariant's own conversion to a string
    // list would do.
    ASSERT_TRUE(VQUtil::set(QStringLiteral("x"), key));
    EXPECT_FALSE(VQUtil::webAdList().has_value());
}

TEST(VQUtilSettings, VersionAtFirstInstallIsStoredAndRemoved)
{
    // Must be an ASSERT, because the optional is dereferenced below and an empty one would be
    // undefined behaviour.
    ASSERT_TRUE(VQUtil::appVersion().has_value());
    VQUtil::setVersionAtFirstInstall(VQUtil::appVersion());
    EXPECT_EQ(VQUtil::standardDefaults().value(QStringLiteral("versionAtFirstInstall")),
              QVariant(*VQUtil::appVersion()));
    // An empty optional removes the key instead of storing an empty value.
    VQUtil::setVersionAtFirstInstall(std::nullopt);
    EXPECT_FALSE(VQUtil::standardDefaults().contains(QStringLiteral("versionAtFirstInstall")));
    EXPECT_EQ(VQUtil::appDisplayName(), QStringLiteral("BrennApp"));
}

// Three states have to stay apart: no entry, an entry with no files, and an entry with files.
TEST(VQUtilSettings, OpenedFilesAreAbsentAfterRemovalAndEmptyWhenEmpty)
{
    EXPECT_FALSE(VQUtil::applicationOpenFromFileUrls().has_value());
    // The names hold a space, a '#' and a non-ASCII letter. Unescaped, the '#' would begin a URL
    // fragment and cut the path short, so equality shows that the round trip keeps the escaping.
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a b#c.zip")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/\u5bc6.rar"))};
    VQUtil::setApplicationOpenFromFileUrls(urls);
    EXPECT_EQ(VQUtil::applicationOpenFromFileUrls(), urls);
    EXPECT_EQ(VQUserDefaults::sharedSuite()
                  ->stringList(QStringLiteral("applicationOpenFromFileUrls"))
                  ->size(),
              2);
    // The list belongs to the shared suite, and no copy of it may turn up in the standard
    // defaults.
    EXPECT_FALSE(
        VQUtil::standardDefaults().contains(QStringLiteral("applicationOpenFromFileUrls")));

    // An empty list is stored as such and reads back as a present, empty list; the empty optional
    // further down is what removes the entry.
    VQUtil::setApplicationOpenFromFileUrls(QList<QUrl>());
    ASSERT_TRUE(VQUtil::applicationOpenFromFileUrls().has_value());
    EXPECT_TRUE(VQUtil::applicationOpenFromFileUrls()->isEmpty());
    VQUtil::setApplicationOpenFromFileUrls(std::nullopt);
    EXPECT_FALSE(VQUtil::applicationOpenFromFileUrls().has_value());
}

// The palette belongs to the whole application, so the original is put back at the end. The checks
// are EXPECTs, which do not return on failure, so the restoring line is still reached.
TEST(VQUtilEnvironment, DarkModeFollowsThePalette)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    EXPECT_TRUE(VQUtil::isDarkMode());
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QApplication::setPalette(light);
    EXPECT_FALSE(VQUtil::isDarkMode());
    QApplication::setPalette(original);
}

// One row of the table: a URL, a type name and whether the first conforms to the second. The name
// becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct ConformanceCase
{
    const char* name;
    const char* url;
    QString type;
    bool conforms;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
inline void PrintTo(const ConformanceCase& c, std::ostream* os)
{
    *os << c.name;
}

class VQUtilConformance : public ::testing::TestWithParam<ConformanceCase>
{ };

// The test creates none of the files named in the table, so the answer has to come from the URL's
// text.
TEST_P(VQUtilConformance, ExtensionDecides)
{
    const ConformanceCase& c = GetParam();
    EXPECT_EQ(VQUtil::url(QUrl(QString::fromUtf8(c.url)), c.type), c.conforms);
}

// The upper-case "MP4" shows that case is ignored, and "movie" without a dot matches nothing. The
// last row passes a MIME name as the type in place of one of the VQUtil constants.
INSTANTIATE_TEST_SUITE_P(
    Table, VQUtilConformance,
    ::testing::Values(
        ConformanceCase{"MovieIsAudiovisual", "file:///x/a.MP4", VQUtil::kUTTypeAudiovisualContent,
                        true},
        ConformanceCase{"SongIsAudiovisual", "file:///x/a.mp3", VQUtil::kUTTypeAudiovisualContent,
                        true},
        ConformanceCase{"PictureIsNotAudiovisual", "file:///x/a.png",
                        VQUtil::kUTTypeAudiovisualContent, false},
        ConformanceCase{"PictureIsImage", "file:///x/a.jpeg", VQUtil::kUTTypeImage, true},
        ConformanceCase{"ZipIsNoImage", "file:///x/a.zip", VQUtil::kUTTypeImage, false},
        ConformanceCase{"NoExtensionIsNothing", "file:///x/movie",
                        VQUtil::kUTTypeAudiovisualContent, false},
        ConformanceCase{"MimeNameInherits", "file:///x/a.png", QStringLiteral("image/png"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps build on each other: no entry, then one, then both. The same question gets a new
// answer after each file is written, so an earlier result must not be cached.
TEST(VQUtilEnvironment, InstalledApplicationsAreFoundByTheirDesktopEntry)
{
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/applications/");
    EXPECT_FALSE(VQUtil::appURL(QStringLiteral("org.brennapp.Player")).has_value());
    EXPECT_FALSE(VQUtil::installedPlayerAppURL().has_value());

    ASSERT_TRUE(VQTest::writeFile(applications + QStringLiteral("org.brennapp.PlayerPro.desktop"),
                                  "[Desktop Entry]\nType=Application\nName=Pro\nExec=true\n"));
    EXPECT_EQ(VQUtil::installedPlayerAppURL(),
              QUrl::fromLocalFile(applications + QStringLiteral("org.brennapp.PlayerPro.desktop")));
    // With both entries in place the plain player is preferred, although the other one was found
    // first.
    ASSERT_TRUE(VQTest::writeFile(applications + QStringLiteral("org.brennapp.Player.desktop"),
                                  "[Desktop Entry]\nType=Application\nName=Plain\nExec=true\n"));
    EXPECT_EQ(VQUtil::installedPlayerAppURL(),
              QUrl::fromLocalFile(applications + QStringLiteral("org.brennapp.Player.desktop")));
    // The plain entry exists by now, so this id would lead to a real file if it were pasted into a
    // path. It still has to give nothing.
    EXPECT_FALSE(VQUtil::appURL(QStringLiteral("../applications/org.brennapp.Player")).has_value());
}

TEST(VQUtilEnvironment, DownloadsFolderIsTheUsersOwn)
{
    const auto path = VQUtil::downloadsFolderPath();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->startsWith(QDir::homePath()));
}
