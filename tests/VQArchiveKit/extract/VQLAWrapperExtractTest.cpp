// One extraction run through VQLAWrapper: the hidden working folder, the move into
// place under a free name, cancel, failures, the continue question and the Trash.
#include "VQExtractTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/engine/VQEngine7z.h"
#include "VQArchiveKit/engine/VQEngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using VQTestArchives::ZipEntry;

// Runs whole extractions through one wrapper and checks what is reported against what is left on
// disk. Each test builds an archive in a temporary folder, and run() extracts it into dest() and
// blocks until the completion has come, so results are read only afterwards. The delegate answers
// questions and counts them, while the fixture records the parse result and the progress. Wrapper,
// delegate and records live for the whole test, so a second run starts with what the first one
// left. The last tests check two helpers of the wrapper without a run.
class WrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dest()));
        wrapper->setDelegate(&delegate);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString dest() const { return dir.filePath(QStringLiteral("dest")); }
    QStringList tree() const { return VQTest::listTree(dest()); }
    // A test that runs twice must reset completion first: wait() returns at once while calls is
    // above 0, and the checks would then read the earlier run's result.
    void run(const QString& archive, const QString& pwd = QString(), bool unlink = false,
             const QStringList& saved = {})
    {
        wrapper->unarchiveFile(
            archive, dest(), saved, pwd, unlink,
            [this](qint32 result, VQLAWrapper*) {
                parsed = result;
                parsedOnMain = VQArchiveKit::isMainThread();
            },
            [this](double fraction, VQLAWrapper*) { fractions.append(fraction); },
            completion.block());
        ASSERT_TRUE(completion.wait());
    }

    QTemporaryDir dir;
    std::shared_ptr<VQLAWrapper> wrapper = std::make_shared<VQLAWrapper>();
    VQCountingDelegate delegate;
    VQCompletion completion;
    // Both start at values the tests do not expect, so a parse callback that never came shows as a
    // failure. They are atomic because the callback runs on another thread than the checks.
    std::atomic<qint32> parsed{-1};
    std::atomic<bool> parsedOnMain{true};
    QList<double> fractions;
};

TEST_F(WrapperTest, SingleFileLandsUnderAFreeName)
{
    ASSERT_TRUE(VQTest::writeFile(dest() + QStringLiteral("/a.txt"), "already here"));
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("one.zip")),
                                         {ZipEntry{"a.txt", "from the archive"}}));
    run(path(QStringLiteral("one.zip")));
    EXPECT_TRUE(completion.success);
    EXPECT_FALSE(completion.cancelled);
    EXPECT_TRUE(completion.onMainThread);
    EXPECT_EQ(completion.calls, 1);
    // The number goes before the extension, and the file already there keeps its name and content.
    EXPECT_EQ(completion.path, dest() + QStringLiteral("/a(1).txt"));
    EXPECT_EQ(VQTest::readFile(completion.path), QByteArray("from the archive"));
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/a.txt")), QByteArray("already here"));
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("a(1).txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(parsed, 0);
    EXPECT_FALSE(parsedOnMain) << "the parsed callback runs on the run's thread";
    EXPECT_EQ(wrapper->parsedFilesCount(), 1);
    EXPECT_EQ(delegate.extracted, 1);
    EXPECT_EQ(delegate.lastParsed, 1);
    // last() must not be called on an empty list, so this has to stop the test.
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
}

// An empty path is therefore no sign of failure: a caller has to look at success before using the
// path.
TEST_F(WrapperTest, NothingToExtractIsASuccessWithNoPath)
{
    // An empty zip, an empty tar, and a zip of nothing but a resource fork.
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("empty.zip")), {}));
    ASSERT_TRUE(VQTestArchives::python(
        QStringLiteral("import sys, tarfile\ntarfile.open(sys.argv[1], 'w').close()\n"),
        path(QStringLiteral("empty.tar"))));
    // The run leaves out what lies under __MACOSX, so this archive counts as empty although it has
    // an entry.
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("forks.zip")),
                                         {ZipEntry{"__MACOSX/._a.txt", "fork"}}));
    for (const QString& name :
         {QStringLiteral("empty.zip"), QStringLiteral("empty.tar"), QStringLiteral("forks.zip")}) {
        SCOPED_TRACE(name.toStdString());
        // Assigned in place, so the block of the next run, which holds this object's address,
        // writes into the fresh record.
        completion = VQCompletion();
        run(path(name));
        EXPECT_TRUE(completion.success);
        EXPECT_FALSE(completion.cancelled);
        EXPECT_TRUE(completion.path.isEmpty());
        EXPECT_EQ(wrapper->extractError(), VQEngineError::None);
        EXPECT_TRUE(tree().isEmpty()) << tree().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(WrapperTest, SeveralTopLevelItemsComeInAFolderNamedAfterTheArchive)
{
    // Two items remain once the fork is dropped, which is enough for an enclosing folder; a single
    // item would land directly in the destination.
    ASSERT_TRUE(VQTestArchives::writeZip(
        path(QStringLiteral("photos.zip")),
        {ZipEntry{"a.jpg", "a"}, ZipEntry{"b.jpg", "b"}, ZipEntry{"__MACOSX/._a.jpg", "fork"}}));
    run(path(QStringLiteral("photos.zip")));
    EXPECT_TRUE(completion.success);
    EXPECT_EQ(completion.path, dest() + QStringLiteral("/photos"));
    EXPECT_EQ(tree(),
              (QStringList{QStringLiteral("photos"), QStringLiteral("photos/a.jpg"),
                           QStringLiteral("photos/b.jpg")}))
        << "resource forks are never written";
}

TEST_F(WrapperTest, CancelLeavesNoWorkingFolderAndNothingExtracted)
{
    QList<ZipEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.append(ZipEntry{QStringLiteral("f%1.txt").arg(i).toUtf8(), "data"});
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("many.zip")), entries));
    // Stopping from within the run's own callback fixes the moment: three of the twenty files are
    // reported, so there is something to clean up and much still to do.
    delegate.onExtracted = [](VQLAWrapper* w, qint32 count) {
        if (count == 3)
            w->setIsStop(true); // the user's cancel button
    };
    run(path(QStringLiteral("many.zip")));
    EXPECT_FALSE(completion.success);
    EXPECT_FALSE(completion.cancelled) << "a stop alone is not a cancel by the library";
    EXPECT_EQ(wrapper->extractError(), VQEngineError::Stopped);
    EXPECT_TRUE(tree().isEmpty()) << tree().join(QLatin1Char(' ')).toStdString();
    // A stop is not a broken entry, so the user is not asked whether to go on.
    EXPECT_EQ(delegate.continueQuestions, 0);
}

TEST_F(WrapperTest, UnopenableArchiveCompletesOnceWithFailure)
{
    run(path(QStringLiteral("missing.zip")));
    EXPECT_FALSE(completion.success);
    EXPECT_EQ(completion.calls, 1);
    // An archive that cannot be opened leaves no unpacker behind, so code that runs after a
    // completion must allow for null here.
    EXPECT_EQ(wrapper->unpacker(), nullptr);
    EXPECT_TRUE(tree().isEmpty());
}

TEST_F(WrapperTest, CorruptEntryAsksOnceAndARefusalCancels)
{
    QByteArray zip = VQTestArchives::zip(
        {ZipEntry{"a.txt", QByteArray(1000, 'a')}, ZipEntry{"b.txt", QByteArray(1000, 'b')}});
    // A zip's local header takes 30 bytes and this name 5, so with no extra field the data starts
    // at offset 35 and byte 100 lies within its 1000 bytes. The XOR flips seven bits, so the byte
    // is sure to change.
    zip[100] = char(zip[100] ^ 0x7F); // inside a.txt's data: its CRC no longer matches
    ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("bad.zip")), zip));
    delegate.continueAnswer = false;
    run(path(QStringLiteral("bad.zip")));
    EXPECT_FALSE(completion.success);
    // Refusing to go on counts as a cancel, unlike the plain stop in the test above, which leaves
    // this false.
    EXPECT_TRUE(completion.cancelled);
    EXPECT_EQ(delegate.continueQuestions, 1);
    EXPECT_TRUE(wrapper->showContinueAlert());
    EXPECT_TRUE(tree().isEmpty());

    // The question comes once in a wrapper's life; the run still fails.
    completion = VQCompletion();
    // Clears the cancel that the refusal brought about, so that it does not decide the second run.
    wrapper->setIsCancel(false);
    delegate.continueAnswer = true;
    run(path(QStringLiteral("bad.zip")));
    EXPECT_FALSE(completion.success);
    // The count covers both runs, so the answer set to true for the second was never asked for.
    // With no new question the broken entry fails that run.
    EXPECT_EQ(delegate.continueQuestions, 1);
    EXPECT_EQ(wrapper->extractError(), VQEngineError::Checksum);
}

TEST_F(WrapperTest, GoingOnAfterACorruptEntryKeepsTheOtherEntries)
{
    QByteArray zip = VQTestArchives::zip(
        {ZipEntry{"a.txt", QByteArray(1000, 'a')}, ZipEntry{"b.txt", QByteArray(1000, 'b')}});
    zip[100] = char(zip[100] ^ 0x7F);
    ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("bad.zip")), zip));
    delegate.continueAnswer = true;
    run(path(QStringLiteral("bad.zip")));
    EXPECT_EQ(delegate.continueQuestions, 1);
    EXPECT_TRUE(completion.success) << "the user chose to go on: the sound entries are the result";
    EXPECT_FALSE(completion.cancelled);
    // Success and an error stand side by side here: the error still names what went wrong, so it
    // cannot be used alone to tell that a run failed.
    EXPECT_EQ(wrapper->extractError(), VQEngineError::Checksum);
    // The broken entry is not kept, so the sound one is the single item of the result.
    EXPECT_EQ(tree(), QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(completion.path, dest() + QStringLiteral("/b.txt"));
    EXPECT_EQ(VQTest::readFile(completion.path), QByteArray(1000, 'b'));
}

// Where 7-Zip's program is missing, libarchive reads 7z and cannot decrypt it.
TEST_F(WrapperTest, EncryptedSevenZipEndsWithItsOwnErrorAndNoQuestion)
{
    VQEngine7z::setProgramForTesting(path(QStringLiteral("no-7zz")));
    // The program path is set for the whole process, so the guard undoes it even when an ASSERT
    // below returns early; otherwise later 7z tests would run without the program.
    const auto restore = qScopeGuard([] { VQEngine7z::setProgramForTesting(QString()); });
    ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("src/a.txt")), "secret"));
    // This call starts 7zz by name and is not touched by the override, so the archive is a real
    // encrypted one. The relative path puts it beside src.
    ASSERT_EQ(
        VQTest::runTool(QStringLiteral("7zz"),
                        {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-pSecret"),
                         QStringLiteral("../x.7z"), QStringLiteral("a.txt")},
                        path(QStringLiteral("src"))),
        0);
    // The password is the right one, so the failure can only come from the missing support for
    // decryption.
    delegate.password = QStringLiteral("Secret");
    run(path(QStringLiteral("x.7z")));
    EXPECT_FALSE(completion.success);
    EXPECT_FALSE(completion.cancelled);
    EXPECT_EQ(wrapper->parseError(), VQEngineError::EncryptionUnsupported);
    EXPECT_EQ(wrapper->extractError(), VQEngineError::EncryptionUnsupported);
    EXPECT_EQ(delegate.continueQuestions, 0);
    EXPECT_EQ(delegate.passwordQuestions, 0);
    // Keeps this failure apart from a wrong password, for which this flag is set.
    EXPECT_FALSE(wrapper->inputPwdStruct()->pwdFailedBreak());
    EXPECT_TRUE(tree().isEmpty());
}

TEST_F(WrapperTest, MissingVolumeIsParseErrorTwoAndLeavesNoFile)
{
    // Only the first volume is copied, so the run finds the set incomplete.
    ASSERT_TRUE(QFile::copy(VQTestArchives::rar(QStringLiteral("rar5-vol.part1.rar")),
                            path(QStringLiteral("set.part1.rar"))));
    wrapper->setIsVolumes(true);
    run(path(QStringLiteral("set.part1.rar")));
    EXPECT_FALSE(completion.success);
    // The parse callback comes for a failed parse too and carries the error code; after a good
    // parse it carries 0.
    EXPECT_EQ(parsed, VQEngineError::Input);
    EXPECT_EQ(wrapper->parseError(), VQEngineError::Input);
    EXPECT_TRUE(tree().isEmpty());
}

TEST_F(WrapperTest, SuccessTrashesEveryVolumeItRead)
{
    QStringList volumes;
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("set.part%1.rar").arg(i);
        ASSERT_TRUE(QFile::copy(VQTestArchives::rar(QStringLiteral("rar5-vol.part%1.rar").arg(i)),
                                path(name)));
        volumes.append(path(name));
    }
    // This name fits the set's pattern but is no part of it, so it shows that volumes are picked
    // by what was read and not by their names.
    ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("set.part9.rar")), "not read"));
    run(volumes.first(), QString(), true);
    EXPECT_TRUE(completion.success);
    EXPECT_EQ(completion.path, dest() + QStringLiteral("/big.bin"));
    for (const QString& volume : volumes)
        EXPECT_FALSE(QFileInfo::exists(volume)) << volume.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("set.part9.rar"))));
    // On a freedesktop system this is the home Trash. Finding the first volume there shows that it
    // was moved and not just deleted.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Trash/files");
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/set.part1.rar")));
}

TEST_F(WrapperTest, FailureKeepsTheArchive)
{
    ASSERT_TRUE(QFile::copy(VQTestArchives::rar(QStringLiteral("rar5-encrypted.rar")),
                            path(QStringLiteral("x.rar"))));
    // The run is told to trash the archive on success, as in the test above, but no password is
    // given or set, so it fails and the archive must stay.
    run(path(QStringLiteral("x.rar")), QString(), true);
    EXPECT_FALSE(completion.success);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("x.rar"))));
}

TEST(WrapperUtilities, FileNameFromPath)
{
    EXPECT_EQ(VQLAWrapper::getFileNameFromPath(QStringLiteral("/d/a.7z.001")), "a");
    EXPECT_EQ(VQLAWrapper::getFileNameFromPath(QStringLiteral("/d/a.part2.rar")), "a");
    EXPECT_EQ(VQLAWrapper::getFileNameFromPath(QStringLiteral("/d/a.zip")), "a");
    EXPECT_EQ(VQLAWrapper::getFileNameFromPath(QStringLiteral("/d/a.b.zip")), "a.b");
    // Only one ending is taken off here, while a volume suffix goes together with its format:
    // "a.7z.001" loses both parts, "a.tar.gz" only ".gz".
    EXPECT_EQ(VQLAWrapper::getFileNameFromPath(QStringLiteral("/d/a.tar.gz")), "a.tar");
}

TEST(WrapperUtilities, ValidFolderNeedsSomethingOfSize)
{
    QTemporaryDir dir;
    auto wrapper = std::make_shared<VQLAWrapper>();
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("empty/a")), QByteArray()));
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("empty/b")), QByteArray()));
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("file.txt")), "x"));
    EXPECT_FALSE(wrapper->checkValidFolder(dir.filePath(QStringLiteral("empty"))));
    EXPECT_TRUE(wrapper->checkValidFolder(dir.filePath(QStringLiteral("file.txt"))));
    // The top folder holds two empty files in a subfolder and one byte in file.txt, and that
    // single byte makes it valid. The subfolder alone has 0 bytes and fails, and so does a path
    // that does not exist.
    EXPECT_TRUE(wrapper->checkValidFolder(dir.path()));
    EXPECT_FALSE(wrapper->checkValidFolder(dir.filePath(QStringLiteral("missing"))));
}

} // namespace
