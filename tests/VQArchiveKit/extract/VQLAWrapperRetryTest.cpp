// Passwords: the delegate's prompt, the saved-password mode and the retry of a wrong
// password in other encodings (here under a locale whose candidates cannot help).
#include "VQExtractTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using VQTestArchives::ZipEntry;

// Extracts one small zip, locked with the password "right", and checks how the run ends for each
// way a password can arrive: as an argument, from the delegate's prompt, or from a list of saved
// ones. SetUp writes the archive afresh and connects the delegate, a test then sets the delegate's
// answer or callback, and run starts the extraction and waits for its completion. The delegate
// must be prepared before run, since it is asked during the extraction. Afterwards the tests
// compare the completion, the wrapper's flags and the files left in the destination.
class PasswordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dest()));
        ASSERT_TRUE(VQTestArchives::writeZip(archive(), {ZipEntry{"a.txt", "unlocked"}},
                                             QByteArray("right")));
        wrapper->setDelegate(&delegate);
    }
    QString archive() const { return dir.filePath(QStringLiteral("locked.zip")); }
    QString dest() const { return dir.filePath(QStringLiteral("dest")); }
    QStringList tree() const { return VQTest::listTree(dest()); }
    void run(const QString& pwd = QString(), const QStringList& saved = {})
    {
        wrapper->unarchiveFile(archive(), dest(), saved, pwd, false, nullptr, nullptr,
                               completion.block());
        ASSERT_TRUE(completion.wait());
    }

    QTemporaryDir dir;
    std::shared_ptr<VQLAWrapper> wrapper = std::make_shared<VQLAWrapper>();
    VQCountingDelegate delegate;
    VQCompletion completion;
};

TEST_F(PasswordTest, GivenPasswordNeedsNoQuestion)
{
    run(QStringLiteral("right"));
    EXPECT_TRUE(completion.success);
    EXPECT_EQ(delegate.passwordQuestions, 0);
    // The path is that of the file itself: an archive with a single entry is unpacked here without
    // a folder around it.
    EXPECT_EQ(VQTest::readFile(completion.path), QByteArray("unlocked"));
}

TEST_F(PasswordTest, PromptAnswerIsUsed)
{
    delegate.password = QStringLiteral("right");
    run();
    EXPECT_TRUE(completion.success);
    EXPECT_EQ(delegate.passwordQuestions, 1);
    // The wrapper still holds the accepted answer after the run, where a caller can read it.
    EXPECT_EQ(wrapper->inputPwdStruct()->password(), QStringLiteral("right"));
}

TEST_F(PasswordTest, EmptyAnswerCancels)
{
    // A null answer counts as the user's cancel, not as a wrong password: the run stops and no
    // question about continuing follows.
    delegate.password = QString();
    run();
    EXPECT_FALSE(completion.success);
    EXPECT_TRUE(completion.cancelled);
    EXPECT_TRUE(wrapper->isStop());
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_EQ(delegate.continueQuestions, 0);
}

TEST_F(PasswordTest, WrongPasswordRetryDeletesOnlyItsOwnFolders)
{
    // A folder of the user's that has the retry's name stays as it was.
    ASSERT_TRUE(VQTest::writeFile(dest() + QStringLiteral("/locked/mine.txt"), "mine"));
    delegate.password = QStringLiteral("wrong");
    run();
    EXPECT_FALSE(completion.success);
    EXPECT_FALSE(completion.cancelled);
    EXPECT_TRUE(wrapper->inputPwdStruct()->pwdFailedBreak());
    EXPECT_EQ(wrapper->currentTryOtherEncoding(), QStringLiteral("utf-16"))
        << "every candidate was tried";
    // The user's file is all that is left, so whatever the attempts created is gone, including a
    // folder such as locked(1).
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("locked"), QStringLiteral("locked/mine.txt")}));
    // The candidates reuse the one answer in other encodings; the user is not asked again for
    // each.
    EXPECT_EQ(delegate.passwordQuestions, 1);
}

TEST_F(PasswordTest, CancelDuringTheRetryEndsIt)
{
    delegate.password = QStringLiteral("wrong");
    // The stop request is made from inside the password question, while the answer is still a
    // wrong one, so it meets the run at the point where the retry would follow.
    delegate.onPassword = [](VQLAWrapper* w) { w->setIsStop(true); };
    run();
    EXPECT_FALSE(completion.success);
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_TRUE(wrapper->isStopRequested());
}

struct SavedCase
{
    const char* name;
    QStringList saved;
    bool success;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const SavedCase& c, std::ostream* os)
{
    *os << c.name;
}

// PasswordTest already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class SavedPasswords : public PasswordTest, public ::testing::WithParamInterface<SavedCase>
{ };

TEST_P(SavedPasswords, TriesEachInTurn)
{
    const SavedCase& c = GetParam();
    // The prompt's choice to try the password book.
    delegate.onPassword = [](VQLAWrapper* w) {
        // Both flags are needed for this mode: isTry turns to the saved passwords, and isCancel
        // ends the prompt. That is why a successful run also reports itself as cancelled below.
        w->setIsTry(true);
        w->setIsCancel(true);
    };
    run(QString(), c.saved);
    EXPECT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.success, c.success);
    EXPECT_TRUE(completion.cancelled) << "isCancel stays set from the prompt";
    EXPECT_EQ(delegate.passwordQuestions, 1) << "the saved passwords are never asked for";
    if (c.success) {
        EXPECT_EQ(VQTest::readFile(completion.path), QByteArray("unlocked"));
        EXPECT_EQ(tree(), QStringList{QStringLiteral("a.txt")});
    } else {
        // With no password left to try, or an empty list from the start, there is no result to
        // name and the path stays null.
        EXPECT_TRUE(completion.path.isNull());
        EXPECT_TRUE(tree().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, SavedPasswords,
                         ::testing::Values(SavedCase{"wrongThenRight", {"wrong", "right"}, true},
                                           SavedCase{"allWrong", {"wrong", "also wrong"}, false},
                                           SavedCase{"empty", {}, false}),
                         [](const ::testing::TestParamInfo<SavedCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the list and made of letters, digits or underscores.
                             return info.param.name;
                         });

} // namespace
