// Encrypted 7z through a whole extraction run: the password from the prompt, given with
// the run (a note's password) or found among the saved ones, for archives with
// encrypted data and with encrypted names.
#include "VQExtractTestSupport.h"

#include "VQArchiveKit/engine/VQEngineError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct SevenZipCase
{
    const char* name;
    bool encryptedNames;
    /// The prompt's answer; null lets the prompt choose the saved passwords.
    const char* answer;
    /// The password given with the run.
    const char* given;
    QStringList saved;
    int questions;
};

void PrintTo(const SevenZipCase& c, std::ostream* os)
{
    *os << c.name;
}

class SevenZipPasswords : public ::testing::TestWithParam<SevenZipCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dest()));
        ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("src/a.txt")), "unlocked"));
        ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("src/b.txt")), "also"));
        wrapper->setDelegate(&delegate);
    }
    QString dest() const { return dir.filePath(QStringLiteral("dest")); }

    QTemporaryDir dir;
    std::shared_ptr<VQLAWrapper> wrapper = std::make_shared<VQLAWrapper>();
    VQCountingDelegate delegate;
    VQCompletion completion;
};

TEST_P(SevenZipPasswords, ExtractsWithTheRightOne)
{
    const SevenZipCase& c = GetParam();
    const QString archive = dir.filePath(QStringLiteral("locked.7z"));
    QStringList arguments = {QStringLiteral("a"),           QStringLiteral("-bd"),
                             QStringLiteral("-pright one"), archive,
                             QStringLiteral("a.txt"),       QStringLiteral("b.txt")};
    if (c.encryptedNames)
        arguments.insert(3, QStringLiteral("-mhe=on"));
    ASSERT_EQ(
        VQTest::runTool(QStringLiteral("7zz"), arguments, dir.filePath(QStringLiteral("src"))), 0);
    if (c.answer) {
        delegate.password = QString::fromUtf8(c.answer);
    } else {
        // The prompt's choice to try the password book.
        delegate.onPassword = [](VQLAWrapper* w) {
            w->setIsTry(true);
            w->setIsCancel(true);
        };
    }
    wrapper->unarchiveFile(archive, dest(), c.saved,
                           c.given ? QString::fromUtf8(c.given) : QString(), false, nullptr,
                           nullptr, completion.block());
    ASSERT_TRUE(completion.wait());
    EXPECT_TRUE(completion.success);
    EXPECT_EQ(delegate.passwordQuestions, c.questions);
    EXPECT_EQ(VQTest::readFile(completion.path + QStringLiteral("/a.txt")), QByteArray("unlocked"));
    // The enclosing folder is a folder like any other the run makes.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(completion.path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
    EXPECT_EQ(VQTest::listTree(dest()),
              (QStringList{QStringLiteral("locked"), QStringLiteral("locked/a.txt"),
                           QStringLiteral("locked/b.txt")}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SevenZipPasswords,
    ::testing::Values(SevenZipCase{"dataPrompt", false, "right one", nullptr, {}, 1},
                      SevenZipCase{"dataGiven", false, nullptr, "right one", {}, 0},
                      SevenZipCase{"dataSaved", false, nullptr, nullptr, {"wrong", "right one"}, 1},
                      SevenZipCase{"namesPrompt", true, "right one", nullptr, {}, 1},
                      SevenZipCase{"namesGiven", true, nullptr, "right one", {}, 0},
                      SevenZipCase{
                          "namesSaved", true, nullptr, nullptr, {"wrong", "right one"}, 1}),
    [](const ::testing::TestParamInfo<SevenZipCase>& info) { return info.param.name; });

// A wrong password ends the run as a wrong password, which the application tells the user
// (and after which it forgets a saved password that failed), names encrypted or not.
TEST_F(SevenZipPasswords, AWrongOneIsToldAsSuch)
{
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "encrypted names" : "encrypted data");
        const QString archive =
            dir.filePath(names ? QStringLiteral("names.7z") : QStringLiteral("data.7z"));
        QStringList arguments = {QStringLiteral("a"), QStringLiteral("-bd"),
                                 QStringLiteral("-pright"), archive, QStringLiteral("a.txt")};
        if (names)
            arguments.insert(3, QStringLiteral("-mhe=on"));
        ASSERT_EQ(
            VQTest::runTool(QStringLiteral("7zz"), arguments, dir.filePath(QStringLiteral("src"))),
            0);
        auto run = std::make_shared<VQLAWrapper>();
        VQCountingDelegate asked;
        asked.password = QStringLiteral("wrong");
        run->setDelegate(&asked);
        VQCompletion done;
        run->unarchiveFile(archive, dest(), {}, QString(), false, nullptr, nullptr, done.block());
        ASSERT_TRUE(done.wait());
        EXPECT_FALSE(done.success);
        EXPECT_EQ(asked.passwordQuestions, 1);
        EXPECT_EQ(asked.continueQuestions, 0);
        ASSERT_TRUE(run->inputPwdStruct());
        EXPECT_TRUE(run->inputPwdStruct()->pwdFailedBreak());
        // A 7z password is Unicode: the same text in another character set fails as well.
        EXPECT_TRUE(run->currentTryOtherEncoding().isEmpty())
            << "tried again in " << qPrintable(run->currentTryOtherEncoding());
        EXPECT_TRUE(VQTest::listTree(dest()).isEmpty());
    }
}

class SevenZipBrokenEntry : public SevenZipPasswords
{ };

// 7-Zip reports the broken entry while it goes on with the others: the wrapper asks once
// whether to go on, and the answer decides what stays.
TEST_F(SevenZipBrokenEntry, AsksWhetherToGoOn)
{
    ASSERT_TRUE(
        VQTest::writeFile(dir.filePath(QStringLiteral("src/a.txt")), QByteArray(1000, 'a')));
    ASSERT_TRUE(
        VQTest::writeFile(dir.filePath(QStringLiteral("src/b.txt")), QByteArray(1000, 'b')));
    const QString archive = dir.filePath(QStringLiteral("bad.7z"));
    ASSERT_EQ(VQTest::runTool(QStringLiteral("7zz"),
                              {QStringLiteral("a"), QStringLiteral("-bd"),
                               QStringLiteral("-m0=Copy"), QStringLiteral("-ms=off"), archive,
                               QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                              dir.filePath(QStringLiteral("src"))),
              0);
    QByteArray bytes = VQTest::readFile(archive);
    const qsizetype at = bytes.indexOf(QByteArray(100, 'a'));
    ASSERT_GE(at, 0);
    bytes[at + 10] = 'x'; // a.txt's data no longer matches its CRC
    ASSERT_TRUE(VQTest::writeFile(archive, bytes));

    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "go on" : "stop");
        QDir(dest()).removeRecursively();
        QDir().mkpath(dest());
        auto run = std::make_shared<VQLAWrapper>();
        VQCountingDelegate asked;
        asked.continueAnswer = goOn;
        run->setDelegate(&asked);
        VQCompletion done;
        run->unarchiveFile(archive, dest(), {}, QString(), false, nullptr, nullptr, done.block());
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(asked.continueQuestions, 1);
        EXPECT_EQ(run->extractError(), VQEngineError::Checksum);
        EXPECT_EQ(done.success, goOn);
        EXPECT_EQ(VQTest::listTree(dest()),
                  goOn ? QStringList{QStringLiteral("b.txt")} : QStringList());
    }
}

} // namespace
