/*
 * Exercises small helpers shared across the application: masked password editing, the default
 * folder for compressed files, MD5 text, free file names, button title colours, views built in
 * code and notifications. The first two are table driven, with a case struct feeding a
 * parameterised test and a few separate tests for sequences and settings. The others are called
 * directly and checked on real files, widgets and threads.
 */
#include "BrennApp/Common/ButtonTitleColor.h"
#include "BrennApp/Common/CustomXibView.h"
#include "BrennApp/Common/StringMD5.h"
#include "BrennApp/Common/URLNonExisting.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QThread>

#include <gtest/gtest.h>

namespace {
QString bullets(int count)
{
    return QString(count, VQUtil::kBullet);
}
} // namespace

// One edit of a password field: the text before and after it, the real password before it and the
// one expected afterwards.
struct MaskedCase
{
    const char* name;
    bool isSecure;
    QString oldText;
    QString newText;
    QString password;
    // Position after the edit, counted in UTF-16 units of newText. An emoji takes two, so two
    // bullets and an emoji put the caret at 4.
    int caret;
    QString expected;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
inline void PrintTo(const MaskedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskedPassword : public ::testing::TestWithParam<MaskedCase>
{ };

TEST_P(MaskedPassword, RealPasswordMatchesWhatWasEntered)
{
    const MaskedCase& c = GetParam();
    const auto edit =
        VQUtil::updateMaskedPassword(c.isSecure, c.oldText, c.newText, c.password, c.caret);
    EXPECT_EQ(edit.password, c.expected);
    // Counts characters as a reader sees them, not UTF-16 units: "ab" plus an emoji has length 4
    // but gives 3 bullets. The finder returns -1 past the end, which stops the loop, and an empty
    // text counts 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, c.expected);
    int characters = 0;
    while (finder.toNextBoundary() > 0)
        ++characters;
    // Holds for the plain-field cases too, where isSecure is false: the masked text is still
    // bullets.
    EXPECT_EQ(edit.maskedText, bullets(characters)) << "the masked text is bullets only";
}

const QChar B = VQUtil::kBullet;
const QString b1 = QString(B);

// The caret settles what the bullets alone cannot. Both backspace cases go from four bullets to
// three, but caret 3 gives "abc" and caret 1 gives "acd". In TypeInside the three bullets after
// caret 2 stand for "bcd" and the one before Z for "a", hence "aZbcd". With an empty old text the
// caret makes no difference, so 0 and 3 both give "abc".
INSTANTIATE_TEST_SUITE_P(
    Table, MaskedPassword,
    ::testing::Values(
        MaskedCase{"BackspaceAtEnd", true, bullets(4), bullets(3), "abcd", 3, "abc"},
        MaskedCase{"BackspaceInside", true, bullets(4), bullets(3), "abcd", 1, "acd"},
        MaskedCase{"TypeOverTwoSelected", true, bullets(4), b1 + "X" + b1, "abcd", 2, "aXd"},
        MaskedCase{"TypeAtEnd", true, bullets(4), bullets(4) + "e", "abcd", 5, "abcde"},
        MaskedCase{"TypeInside", true, bullets(4), b1 + "Z" + bullets(3), "abcd", 2, "aZbcd"},
        MaskedCase{"BulletPastedOverBullet", true, bullets(4), bullets(4), "abcd", 2, "abcd"},
        MaskedCase{"PasteOverThreeSelected", true, bullets(5), b1 + "XY" + b1, "abcde", 3, "aXYe"},
        MaskedCase{"PasteTwoOverOneSelected", true, bullets(4), b1 + "XY" + bullets(2), "abcd", 3,
                   "aXYcd"},
        MaskedCase{"PasteThreeOverOneAtEnd", true, bullets(3), bullets(2) + "xyz", "abc", 5,
                   "abxyz"},
        MaskedCase{"PasteOverAll", true, bullets(4), "new!", "abcd", 4, "new!"},
        MaskedCase{"PasteIntoEmptyWhateverTheCaret", true, "", "abc", "", 0, "abc"},
        MaskedCase{"PasteIntoEmptyCaretAtEnd", true, "", "abc", "", 3, "abc"},
        MaskedCase{"DeleteSelection", true, bullets(5), bullets(2), "abcde", 1, "ae"},
        MaskedCase{"ClearAll", true, bullets(5), "", "abcde", 0, ""},
        MaskedCase{"EmojiCountsAsOne", true, bullets(2), bullets(2) + "\U0001F600", "ab", 4,
                   "ab\U0001F600"},
        MaskedCase{"BackspaceOverEmoji", true, bullets(2), bullets(1), "a\U0001F600", 1, "a"},
        MaskedCase{"PlainFieldTakesTheText", false, "abcd", "abXd", "abcd", 3, "abXd"},
        MaskedCase{"PlainFieldPasteOverSelection", false, "abcd", "aXYZd", "abcd", 4, "aXYZd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaskedPasswordSession, ASequenceOfEditsKeepsPasswordAndFieldInStep)
{
    // What a bullet field does: the kept masked text is the old text of the next edit.
    QString masked;
    QString password;
    // Feeds both results back in, as each call needs the password and masked text of the one
    // before. Keeping just one of them would put bullets and characters out of step.
    const auto apply = [&](const QString& newText, int caret) {
        const auto edit = VQUtil::updateMaskedPassword(true, masked, newText, password, caret);
        password = edit.password;
        masked = edit.maskedText;
    };
    apply(QStringLiteral("s"), 1);
    apply(bullets(1) + QStringLiteral("e"), 2);
    apply(bullets(2) + QStringLiteral("cret"), 6);
    EXPECT_EQ(password, QStringLiteral("secret"));
    // One bullet stands for "s" and the three after the caret for "ret", so the pasted letters
    // replace "ec" and the password has six characters again.
    apply(bullets(1) + QStringLiteral("EC") + bullets(3), 3); // "ec" selected, "EC" pasted
    EXPECT_EQ(password, QStringLiteral("sECret"));
    EXPECT_EQ(masked, bullets(6));
    // Models switching to a plain field: the new text is the password itself, the password stays
    // the same and the masked text still shows none of it.
    const auto shown = VQUtil::updateMaskedPassword(false, masked, password, password, 6);
    EXPECT_EQ(shown.password, password);
    EXPECT_FALSE(shown.maskedText.contains(QLatin1Char('E'))) << "never the password in the clear";
}

struct DestinationCase
{
    const char* name;
    QStringList paths;
    QString expected;
};

inline void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefaultCompressDestination : public ::testing::TestWithParam<DestinationCase>
{ };

// The paths in the table need not exist, as the result comes from comparing their text.
TEST_P(DefaultCompressDestination, DeepestFolderAboveAllFiles)
{
    EXPECT_EQ(VQUtil::defaultCompressDestination(GetParam().paths), GetParam().expected);
}

// Paths are compared by whole components from the root. "/a/bc/f" and "/a/b/f" share just "/a",
// although "b" begins both second names, and "/a/b/f1" with "/b/a/f2" share only the root. A path
// that contains another one is itself the answer, as in FolderAndItsFile, while a single file
// gives its parent.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultCompressDestination,
    ::testing::Values(
        DestinationCase{"OneFile", {"/Users/u/Downloads/a.zip"}, "/Users/u/Downloads"},
        DestinationCase{"OneAtRoot", {"/a"}, "/"},
        DestinationCase{"SameFolder",
                        {"/Users/u/Downloads/a.zip", "/Users/u/Downloads/b.txt"},
                        "/Users/u/Downloads"},
        DestinationCase{"FolderAndItsFile", {"/Users/u/x", "/Users/u/x/y.txt"}, "/Users/u/x"},
        DestinationCase{"ComponentsInOtherOrder", {"/a/b/f1", "/b/a/f2"}, "/"},
        DestinationCase{"SharedPrefixOnly", {"/a/b/c/f1", "/a/b/d/f2", "/a/b/c/e/f3"}, "/a/b"},
        DestinationCase{"NameSharesAPrefix", {"/a/bc/f", "/a/b/f"}, "/a"},
        DestinationCase{"TrailingSlash", {"/a/b/", "/a/b/c"}, "/a/b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultCompressDestinationSetting, AChosenFolderWinsWhenItExists)
{
    const QStringList rows{QStringLiteral("/x/y/a.txt"), QStringLiteral("/x/y/b.txt")};
    // The value comes first and the key second. A chosen folder that does not exist, and an empty
    // one below, are passed over in favour of the common folder of the rows.
    VQUtil::set(QStringLiteral("/no/such/folder"), QStringLiteral("FilesCompressFolder"));
    EXPECT_EQ(VQUtil::defaultCompressDestination(rows), QStringLiteral("/x/y"));
    VQUtil::set(QString(""), QStringLiteral("FilesCompressFolder"));
    EXPECT_EQ(VQUtil::defaultCompressDestination(rows), QStringLiteral("/x/y"));
    VQUtil::set(QDir::homePath(), QStringLiteral("FilesCompressFolder"));
    EXPECT_EQ(VQUtil::defaultCompressDestination(rows), QDir::homePath());
}

TEST(DefaultCompressDestinationSetting, TheSameFileTwiceGivesItsFolder)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(VQTest::writeFile(file, "x"));
    // Two equal paths have the whole path in common, yet the result must be the folder and not the
    // file.
    EXPECT_EQ(VQUtil::defaultCompressDestination({file, file}), folder.path());
}

TEST(SharedExtensions, Md5IsLowerCaseHexOfUtf8)
{
    EXPECT_EQ(md5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(md5(QStringLiteral("a.zip")), QStringLiteral("bebeee37288e699f78f2e4d27ac4ceed"));
    EXPECT_EQ(md5(QStringLiteral("The quick brown fox jumps over the lazy dog")),
              QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
    // One accented letter that is two bytes in UTF-8. Hashing it as Latin-1 would give another
    // digest, which the ASCII texts above could not reveal.
    EXPECT_EQ(md5(QString::fromUtf8("\xc3\xa9")),
              QStringLiteral("66ddcd97cfdeabb2f6fb8a999b4bc76f"));
}

TEST(SharedExtensions, NonExistingUrlCountsFromTwo)
{
    QTemporaryDir folder;
    const auto url = [&](const char* name) {
        return QUrl::fromLocalFile(folder.filePath(QString::fromUtf8(name)));
    };
    EXPECT_EQ(nonExistingURL(url("a.zip")), url("a.zip"));
    // With "a 2.zip" taken but "a.zip" free the name is returned unchanged. Once "a.zip" exists as
    // well, the count starts at 2, finds that taken and stops at 3.
    ASSERT_TRUE(VQTest::writeFile(folder.filePath(QStringLiteral("a 2.zip")), "x"));
    EXPECT_EQ(nonExistingURL(url("a.zip")), url("a.zip")) << "only the URL itself is asked first";
    ASSERT_TRUE(VQTest::writeFile(folder.filePath(QStringLiteral("a.zip")), "x"));
    EXPECT_EQ(nonExistingURL(url("a.zip")), url("a 3.zip"));

    ASSERT_TRUE(VQTest::writeFile(folder.filePath(QStringLiteral("a.tar.gz")), "x"));
    // The number goes before the last suffix only, so "a.tar.gz" becomes "a.tar 2.gz". A name
    // without a suffix gets it at the end.
    EXPECT_EQ(nonExistingURL(url("a.tar.gz")), url("a.tar 2.gz"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("plain")));
    EXPECT_EQ(nonExistingURL(url("plain")), url("plain 2"));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nowhere")),
                            folder.filePath(QStringLiteral("link.txt"))));
    EXPECT_EQ(nonExistingURL(url("link.txt")), url("link 2.txt")) << "a dangling link is something";
}

TEST(SharedExtensions, TitleColourSetsTheFontAndCanBeRemoved)
{
    QPushButton button(QStringLiteral("Open"));
    EXPECT_FALSE(titleColor(&button).has_value());
    setTitleColor(&button, QColor(Qt::red));
    EXPECT_EQ(titleColor(&button), QColor(Qt::red));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_EQ(button.font().pointSizeF(), 18);
    // Replaces the font so that the check for 18 points below tests the removing call and not what
    // the first call left behind.
    button.setFont(QFont());
    setTitleColor(&button, std::nullopt);
    EXPECT_FALSE(titleColor(&button).has_value());
    EXPECT_EQ(button.font().pointSizeF(), 18);
    EXPECT_NE(button.palette().color(QPalette::ButtonText), QColor(Qt::red));
}

namespace {
// Passes itself as the template argument so that loadFromXib can construct this very type. The
// object name set in the constructor proves that the constructor ran.
class MadeInCode : public QWidget, public CustomXibView<MadeInCode>
{
public:
    explicit MadeInCode(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("built"));
    }
};
} // namespace

TEST(SharedExtensions, CustomXibViewsMakeThemselves)
{
    QWidget parent;
    // The view becomes a child of parent, which deletes it at the end of the test.
    MadeInCode* view = MadeInCode::loadFromXib(&parent);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), &parent);
    EXPECT_EQ(view->objectName(), QStringLiteral("built"));
}

TEST(SharedExtensions, NotificationsReachObserversOfTheirNameOnTheGuiThread)
{
    QObject context;
    QList<QVariantMap> received;
    QThread* deliveredOn = nullptr;
    VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(kNotificationGlobalOpenAndExtract), &context,
        [&](const QVariantMap& info) {
            received.append(info);
            deliveredOn = QThread::currentThread();
        });
    // A post under another name must not reach the observer, so the list is still empty right
    // after it.
    VQNotificationCenter::defaultCenter().post(QString::fromLatin1(kNotificationGlobalOpen));
    EXPECT_TRUE(received.isEmpty());
    // Posts from a second thread, while the observer changes locals of this test. Joining the
    // thread before deleting it is required by QThread, and the handler is then awaited here with
    // a time limit.
    QThread* poster = QThread::create([] {
        VQNotificationCenter::defaultCenter().post(
            QString::fromLatin1(kNotificationGlobalOpenAndExtract),
            {{QStringLiteral("files"), QStringList{QStringLiteral("/d/a.zip")}}});
    });
    poster->start();
    poster->wait();
    delete poster;
    ASSERT_TRUE(VQTest::waitUntil([&] { return !received.isEmpty(); }, 10000));
    EXPECT_EQ(received.first().value(QStringLiteral("files")).toStringList(),
              QStringList{QStringLiteral("/d/a.zip")});
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}
