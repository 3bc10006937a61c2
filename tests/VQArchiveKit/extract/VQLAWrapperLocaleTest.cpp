// Checks that depend on the system locale; CTest runs this program once with ja_JP and
// once with zh_CN, and each test skips in the other.
#include "VQExtractTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineEncodings.h"
#include "VQArchiveKit/engine/VQEngineString.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <thread>

namespace {

using VQTestArchives::ZipEntry;

// Extracts zips whose passwords or entry names are stored as legacy East Asian bytes and checks
// which encoding the library settles on. The Japanese tests share a fixture: a test writes its
// archive, then run hands the typed password to the delegate, starts the extraction and waits for
// the completion, so the checks after it see a finished run. The result is read from the
// completion's path and from the encoding the wrapper ended on. The Chinese test extracts nothing;
// it asks for an encoding from a worker thread while the main thread answers the sheet.
bool systemLanguageIs(QLocale::Language language)
{
    return QLocale::system().language() == language;
}

class JapaneseLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so no test of this fixture sees the
        // candidates of another language.
        if (!systemLanguageIs(QLocale::Japanese))
            GTEST_SKIP() << "needs a Japanese system locale";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dest()));
    }
    QString dest() const { return dir.filePath(QStringLiteral("dest")); }
    void run(const QString& archive, const QString& typed)
    {
        // The extraction below gets a null password, so the typed text can reach it only as the
        // delegate's answer; it has to be set before the call. An ASSERT that fails in here leaves
        // run, not the test that called it.
        delegate.password = typed;
        wrapper->setDelegate(&delegate);
        wrapper->unarchiveFile(archive, dest(), {}, QString(), false, nullptr, nullptr,
                               completion.block());
        ASSERT_TRUE(completion.wait());
    }

    // Declared first and so destroyed last: the folder is still there when the completion, the
    // delegate and the fixture's hold on the wrapper go.
    QTemporaryDir dir;
    std::shared_ptr<VQLAWrapper> wrapper = std::make_shared<VQLAWrapper>();
    VQCountingDelegate delegate;
    VQCompletion completion;
};

TEST_F(JapaneseLocale, CandidatesFollowTheSystemLanguage)
{
    EXPECT_EQ(VQLAWrapper::getCurrentPossibleEncoding(),
              (QStringList{"Shift_JIS", "EUC-JP", "ISO-2022-JP", "US-ASCII", "utf-16"}));
}

TEST_F(JapaneseLocale, ShiftJisPasswordSucceedsInTheRetry)
{
    const QString archive = dir.filePath(QStringLiteral("himitsu.zip"));
    // The archive is locked with the Shift_JIS bytes of the password, while the delegate later
    // answers with the same word as Unicode text. The two meet only if that text is turned into
    // Shift_JIS.
    ASSERT_TRUE(VQTestArchives::writeZip(
        archive, {ZipEntry{"memo.txt", "opened"}},
        VQTestArchives::encode("Shift_JIS", QStringLiteral("パスワード"))));
    // The user already has a folder with the archive's name, so the run has to choose himitsu(1)
    // and leave mine.txt alone.
    ASSERT_TRUE(VQTest::writeFile(dest() + QStringLiteral("/himitsu/mine.txt"), "mine"));
    // Both times are cut to whole seconds, so a folder made within the same second still compares
    // as equal and passes.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    run(archive, QStringLiteral("パスワード"));
    EXPECT_TRUE(completion.success);
    EXPECT_EQ(completion.path, dest() + QStringLiteral("/himitsu(1)"))
        << "a new visible folder named after the archive";
    EXPECT_EQ(VQTest::readFile(completion.path + QStringLiteral("/memo.txt")),
              QByteArray("opened"));
    EXPECT_GE(QFileInfo(completion.path).lastModified().toSecsSinceEpoch(), before);
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/himitsu/mine.txt")), QByteArray("mine"));
    EXPECT_EQ(wrapper->currentTryOtherEncoding(), QStringLiteral("Shift_JIS"));
}

TEST_F(JapaneseLocale, EveryCandidateIsTriedAfterAWrongOne)
{
    // Shift_JIS fails on the password; EUC-JP, the next candidate, must still run.
    const QString archive = dir.filePath(QStringLiteral("euc.zip"));
    ASSERT_TRUE(
        VQTestArchives::writeZip(archive, {ZipEntry{"memo.txt", "opened"}},
                                 VQTestArchives::encode("EUC-JP", QStringLiteral("パスワード"))));
    run(archive, QStringLiteral("パスワード"));
    EXPECT_TRUE(completion.success);
    EXPECT_EQ(wrapper->currentTryOtherEncoding(), QStringLiteral("EUC-JP"));
    // The exact list also rules out a second folder such as euc(1) left by the failed Shift_JIS
    // attempt.
    EXPECT_EQ(VQTest::listTree(dest()),
              (QStringList{QStringLiteral("euc"), QStringLiteral("euc/memo.txt")}));
}

TEST_F(JapaneseLocale, ShiftJisNamesLandWithoutAQuestion)
{
    // Fourteen names of kanji, kana and ASCII endings give the detection plenty of bytes to judge
    // by.
    const QStringList names = {"写真/夏休み.jpg",
                               "写真/旅行の記録.txt",
                               "資料/会議メモ.docx",
                               "資料/見積書.xlsx",
                               "資料/請求書.pdf",
                               "音楽/お気に入り.mp3",
                               "日記.txt",
                               "説明書.pdf",
                               "写真/花火大会の夜.jpg",
                               "資料/来年度の予算案.xlsx",
                               "音楽/卒業式の歌.mp3",
                               "資料/社員旅行の案内.pdf",
                               "写真/京都の紅葉.jpg",
                               "資料/新しい企画書.docx"};
    QList<ZipEntry> entries;
    // Each file holds its own name in UTF-8, so the check at the end shows that the right content
    // landed under the right name, not just that fourteen files exist.
    for (const QString& name : names)
        entries.append(ZipEntry{VQTestArchives::encode("Shift_JIS", name), name.toUtf8()});
    const QString archive = dir.filePath(QStringLiteral("names.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(archive, entries));
    run(archive, QString());
    EXPECT_EQ(VQSheet::current(), nullptr);
    ASSERT_TRUE(completion.success);
    for (const QString& name : names)
        EXPECT_EQ(VQTest::readFile(completion.path + QLatin1Char('/') + name), name.toUtf8())
            << name.toStdString();
}

TEST(ChineseLocale, SheetPrefersGb18030InMainlandChina)
{
    // The territory is tested here, not the language, because Chinese is also the language of
    // systems outside mainland China.
    if (QLocale::system().territory() != QLocale::China)
        GTEST_SKIP() << "needs a zh_CN system locale";
    EXPECT_EQ(VQLAWrapper::getCurrentPossibleEncoding().first(), QStringLiteral("gb18030"));
    // A name that several encodings read; the engine's unsure guess is Big 5.
    const VQEngineString name(VQTestArchives::encode("GB18030", QStringLiteral("照片.jpg")),
                              VQEngineEncodings::encodingForName(QStringLiteral("Big5")), 0.3);
    std::atomic<bool> done{false};
    QString answer;
    // chooseEncodingName returns once the question is answered, so it runs on a worker and leaves
    // the main thread free to find the sheet and press its button. The answer is stored before
    // done is set; whoever sees done as true can read it.
    std::thread worker([&] {
        std::atomic<quint64> selected{0};
        answer = VQLAWrapper::chooseEncodingName(name, selected);
        done = true;
    });
    // The condition ends the wait if the worker finishes without asking, in which case there is no
    // sheet to return.
    QDialog* sheet = VQSheet::waitFor([&] { return done.load(); });
    ASSERT_NE(sheet, nullptr);
    // A row begins with the encoding's localized name and a tab. Including the tab keeps a longer
    // name with the same beginning from matching.
    EXPECT_TRUE(VQSheet::list(sheet)->currentText().startsWith(
        VQEngineEncodings::localizedName(VQEngineEncodings::GB18030) + QLatin1Char('\t')));
    VQSheet::press(sheet, "ok");
    VQTest::waitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(answer, QStringLiteral("GB18030"));
}

} // namespace
