/*
 * Exercises the file operations on real files in a temporary folder made anew for each fixture
 * test. Most of them turn on what happens when a name is already taken: a counter is added, the
 * old item is replaced, or the call fails and leaves things as they were. Links are planted where
 * following one would touch something outside. The tests at the end need no folder of their own
 * and check name rules, type descriptions and the temporary folder. They share one VQFileControl
 * instance, so a test that changes its settings has to put them back.
 */
#include "VQArchiveKit/VQFileControl.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class VQFileControlTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no path is built on a folder that
    // was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // Callers pass names such as "work/a.txt" without making "work" first. A failed assertion in
    // here leaves only this helper; the calling test goes on with its failure recorded.
    void touch(const QString& name, const QByteArray& bytes = QByteArray())
    {
        ASSERT_TRUE(VQTest::writeFile(path(name), bytes));
    }
    VQFileControl& files = VQFileControl::sharedInstance();
    QTemporaryDir dir;
};

struct UniqueNameCase
{
    const char* name;
    // Names created before the call; an empty list means that the wanted name is free.
    std::vector<const char*> taken;
    const char* expected;
};

void PrintTo(const UniqueNameCase& c, std::ostream* os)
{
    *os << c.expected;
}

// Takes the parameter through the interface class because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class UniqueFileName : public VQFileControlTest,
                       public ::testing::WithParamInterface<UniqueNameCase>
{ };

TEST_P(UniqueFileName, TakesTheFirstFreeCounter)
{
    const UniqueNameCase& c = GetParam();
    for (const char* taken : c.taken)
        touch(QString::fromUtf8(taken));
    // Only a name is computed. It must be the first free one, counted from 1, in the same folder.
    EXPECT_EQ(files.updateDesFilePathWhenExist(path(QString::fromUtf8(c.name))),
              path(QString::fromUtf8(c.expected)));
}

// The counter goes before the last extension: "archive.tar.gz" gives "archive.tar(1).gz". Where
// there is no extension, as in "Makefile" or ".profile" with its leading dot, it goes to the end,
// and so it does for "zip.zip". With "a.txt" and "a(1).txt" both taken the answer is "a(2).txt".
INSTANTIATE_TEST_SUITE_P(
    Names, UniqueFileName,
    ::testing::Values(UniqueNameCase{"free.txt", {}, "free.txt"},
                      UniqueNameCase{"a.txt", {"a.txt", "a(1).txt"}, "a(2).txt"},
                      UniqueNameCase{"report.pdf", {"report.pdf"}, "report(1).pdf"},
                      UniqueNameCase{"zip.zip", {"zip.zip"}, "zip.zip(1)"},
                      UniqueNameCase{"Makefile", {"Makefile"}, "Makefile(1)"},
                      UniqueNameCase{"archive.tar.gz", {"archive.tar.gz"}, "archive.tar(1).gz"},
                      UniqueNameCase{".profile", {".profile"}, ".profile(1)"}),
    [](const ::testing::TestParamInfo<UniqueNameCase>& info) {
        // Test names may hold only letters, digits and underscores, so the dotted file names
        // cannot serve and the index is used.
        return "case" + std::to_string(info.index);
    });

TEST_F(VQFileControlTest, UniqueFolderPutsTheCounterAfterTheWholeName)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("photos.d"))));
    // A dot in a folder's name starts no extension: the result is "photos.d(1)", where a file
    // would become "photos(1).d".
    EXPECT_EQ(files.updateDesFolderPathWhenExist(path(QStringLiteral("photos.d"))),
              path(QStringLiteral("photos.d(1)")));
    // The query above created nothing, so "(1)" is still free and is used here. The second
    // creation finds it occupied and moves on to "(2)".
    const QString made = files.createUniqueFolder(path(QStringLiteral("photos.d")));
    EXPECT_EQ(made, path(QStringLiteral("photos.d(1)")));
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(files.createUniqueFolder(path(QStringLiteral("photos.d"))),
              path(QStringLiteral("photos.d(2)")));
}

TEST_F(VQFileControlTest, DanglingLinkCountsAsTaken)
{
    // The target does not exist, so a check that follows links would call the name free although
    // the entry is there.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(path(QStringLiteral("a.txt")))),
              0);
    EXPECT_TRUE(files.checkFilePathExist(path(QStringLiteral("a.txt"))));
    EXPECT_EQ(files.updateDesFilePathWhenExist(path(QStringLiteral("a.txt"))),
              path(QStringLiteral("a(1).txt")));
}

TEST_F(VQFileControlTest, FolderTests)
{
    touch(QStringLiteral("file"));
    // The only entry is a dot file, which a plain directory listing leaves out; the folder must
    // still not count as empty.
    touch(QStringLiteral("hidden/.only"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("empty"))));
    EXPECT_FALSE(files.checkIsEmptyDir(path(QStringLiteral("file"))));
    // A missing path is not an empty folder, and neither is a file: the answer is true only for a
    // folder that exists and has no entries.
    EXPECT_FALSE(files.checkIsEmptyDir(path(QStringLiteral("missing"))));
    EXPECT_FALSE(files.checkIsEmptyDir(path(QStringLiteral("hidden"))));
    EXPECT_TRUE(files.checkIsEmptyDir(path(QStringLiteral("empty"))));
    EXPECT_TRUE(files.checkIsDir(path(QStringLiteral("empty"))));
    EXPECT_FALSE(files.checkIsDir(path(QStringLiteral("file"))));
    // An empty path names nothing, so both checks answer false instead of meaning the current
    // folder.
    EXPECT_FALSE(files.checkIsDir(QString()));
    EXPECT_FALSE(files.checkFilePathExist(QString()));
}

TEST_F(VQFileControlTest, FinalizeMovesEverythingUnderFreeNamesAndRemovesTheWorkingFolder)
{
    touch(QStringLiteral("work/a.txt"), "new a");
    touch(QStringLiteral("work/.hidden"), "h");
    // The same name waits in the destination with other bytes, so the moved file has to step aside
    // to "a(1).txt" and the old one must keep its content.
    touch(QStringLiteral("dest/a.txt"), "old a");
    const QString last = files.finalyzeProcessContentsOfDir(path(QStringLiteral("work")),
                                                            path(QStringLiteral("dest")));
    // The result is the path really used, counter included. It names a.txt's new place even though
    // the hidden file moved as well.
    EXPECT_EQ(last, path(QStringLiteral("dest/a(1).txt")));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("dest/a.txt"))), QByteArray("old a"));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("dest/a(1).txt"))), QByteArray("new a"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("dest/.hidden"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("work"))));
}

TEST_F(VQFileControlTest, FinalizeOfAnEmptyFolderRemovesItAndGivesNothing)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("work"))));
    // A null result also stands for failure, as the next test shows. What differs is the working
    // folder: gone here, kept there.
    EXPECT_TRUE(
        files.finalyzeProcessContentsOfDir(path(QStringLiteral("work")), dir.path()).isNull());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("work"))));
}

TEST_F(VQFileControlTest, FinalizeFailureLeavesTheWorkingFolder)
{
    touch(QStringLiteral("work/a.txt"), "a");
    // The destination is not created when missing. The working folder then holds the only copy of
    // the content and has to survive.
    EXPECT_TRUE(files
                    .finalyzeProcessContentsOfDir(path(QStringLiteral("work")),
                                                  path(QStringLiteral("missing/dest")))
                    .isNull());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("work/a.txt"))));
}

TEST_F(VQFileControlTest, DeleteRemovesALinkNotWhatItPointsTo)
{
    touch(QStringLiteral("outside/keep.txt"), "keep");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("inside"))));
    // The link points to a folder outside the one being deleted. A recursive delete that went
    // through it would take keep.txt along.
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("outside"))).constData(),
                        QFile::encodeName(path(QStringLiteral("inside/link"))).constData()),
              0);
    // Null means that no error was reported. A path that was never there, tried last, counts as
    // deleted as well.
    EXPECT_TRUE(files.deleteFile(path(QStringLiteral("inside"))).isNull());
    EXPECT_FALSE(files.checkFilePathExist(path(QStringLiteral("inside"))));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("outside/keep.txt"))), QByteArray("keep"));
    EXPECT_TRUE(files.deleteFile(path(QStringLiteral("never-there"))).isNull());
}

TEST_F(VQFileControlTest, CopyForceReplacesAFolderAndMakesMissingParents)
{
    touch(QStringLiteral("src/new.txt"), "n");
    touch(QStringLiteral("dst/old.txt"), "o");
    EXPECT_TRUE(files.copyItemForce(path(QStringLiteral("src")), path(QStringLiteral("dst"))));
    // Only new.txt is listed: the old folder was replaced, not merged with the new one.
    EXPECT_EQ(VQTest::listTree(path(QStringLiteral("dst"))),
              QStringList{QStringLiteral("new.txt")});
    // Neither "deep" nor "deep/er" exists, so the copy has to make both before it can write.
    EXPECT_TRUE(files.copyItemForce(path(QStringLiteral("src/new.txt")),
                                    path(QStringLiteral("deep/er/copy.txt"))));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("deep/er/copy.txt"))), QByteArray("n"));
}

TEST_F(VQFileControlTest, MoveNeverReplaces)
{
    touch(QStringLiteral("a.txt"), "moving");
    touch(QStringLiteral("dest/a.txt"), "staying");
    // Moving onto a taken name succeeds under another one, here "a(1).txt", so true does not mean
    // that the item is at the path asked for. A source that is missing gives false.
    EXPECT_TRUE(files.moveItem(path(QStringLiteral("a.txt")), path(QStringLiteral("dest/a.txt"))));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("dest/a.txt"))), QByteArray("staying"));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("dest/a(1).txt"))), QByteArray("moving"));
    EXPECT_FALSE(files.moveItem(path(QStringLiteral("gone.txt")), path(QStringLiteral("x.txt"))));
}

TEST(VQFileControlNames, NumberedNamesKeepTheLastExtension)
{
    // This numbering uses a blank and a number where the other uses brackets. It works on the text
    // alone: "dir.d" is split at its dot like a file name, and the odd characters before the last
    // dot in the third-last pair stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a 2.txt"},       {"notes", "notes 2"},     {"a.tar.gz", "a.tar 2.gz"},
        {".profile", ".profile 2"}, {"ü #%?.x", "ü #%? 2.x"}, {"dir.d", "dir 2.d"},
    };
    for (const auto& [name, numbered] : cases)
        EXPECT_EQ(VQFileControl::numberedName(QString::fromUtf8(name), 2),
                  QString::fromUtf8(numbered));
}

TEST_F(VQFileControlTest, CopyToFreeNameNeverTakesOrFollowsWhatIsThere)
{
    touch(QStringLiteral("src/a.txt"), "new");
    touch(QStringLiteral("dest/a 2.txt"), "other");
    touch(QStringLiteral("outside.txt"), "untouched");
    // The wanted name is a link to a file outside. Writing through it would change outside.txt, so
    // the link has to count as taken.
    ASSERT_EQ(::symlink(qPrintable(path(QStringLiteral("outside.txt"))),
                        qPrintable(path(QStringLiteral("dest/a.txt")))),
              0);
    const QString copy = files.copyItemToFreeName(
        path(QStringLiteral("src/a.txt")), path(QStringLiteral("dest")), QStringLiteral("a.txt"));
    // "a.txt" is the link and "a 2.txt" a file, which makes "a 3.txt" the first free name.
    EXPECT_EQ(copy, path(QStringLiteral("dest/a 3.txt")));
    EXPECT_EQ(VQTest::readFile(copy), QByteArray("new"));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("outside.txt"))), QByteArray("untouched"));
    EXPECT_EQ(VQTest::readFile(path(QStringLiteral("dest/a 2.txt"))), QByteArray("other"));
    // No working folder stays behind.
    EXPECT_EQ(VQTest::listTree(path(QStringLiteral("dest"))),
              (QStringList{"a 2.txt", "a 3.txt", "a.txt"}));
}

TEST_F(VQFileControlTest, CopyToFreeNameCopiesFoldersWithLinksAsLinks)
{
    touch(QStringLiteral("src/f/inner/x.bin"), "x");
    // A relative target, which resolves against the folder the link lies in: once copied as a
    // link, it has to lead to the copy's own x.bin.
    ASSERT_EQ(::symlink("inner/x.bin", qPrintable(path(QStringLiteral("src/f/link")))), 0);
    // A mode that a newly written file would not normally get, so finding it on the copy shows
    // that permissions were carried over.
    ASSERT_EQ(::chmod(qPrintable(path(QStringLiteral("src/f/inner/x.bin"))), 0750), 0);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("dest"))));
    // Both kinds go into the same destination one after the other: the plain copy takes "f" and
    // the hard-linked one gets "f 2".
    for (const auto kind : {VQFileControl::CopyKind::copy, VQFileControl::CopyKind::hardLink}) {
        const QString copy = files.copyItemToFreeName(
            path(QStringLiteral("src/f")), path(QStringLiteral("dest")), QStringLiteral("f"), kind);
        ASSERT_FALSE(copy.isNull());
        EXPECT_EQ(VQTest::listTree(copy), (QStringList{"inner", "inner/x.bin", "link"}));
        // symLinkTarget() gives an absolute path. Pointing inside the copy shows that the link
        // neither became a file nor still leads to the source.
        EXPECT_EQ(QFileInfo(copy + "/link").symLinkTarget(), copy + "/inner/x.bin");
        struct stat original, copied;
        ASSERT_EQ(::stat(qPrintable(path(QStringLiteral("src/f/inner/x.bin"))), &original), 0);
        ASSERT_EQ(::stat(qPrintable(copy + "/inner/x.bin"), &copied), 0);
        EXPECT_EQ(copied.st_mode & 0777, 0750u);
        // Files share an inode only when hard-linked, so the numbers must be equal for that kind
        // and differ for a real copy.
        EXPECT_EQ(copied.st_ino == original.st_ino, kind == VQFileControl::CopyKind::hardLink);
    }
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("dest/f 2"))));
}

TEST_F(VQFileControlTest, FailedCopyToFreeNameSaysWhyAndLeavesNothing)
{
    touch(QStringLiteral("src.txt"), "s");
    touch(QStringLiteral("plain-file"), "not a folder");
    QString error;
    // The destination would lie below a plain file, where no folder can be made, so the call fails
    // before there is anything to copy into.
    EXPECT_TRUE(files
                    .copyItemToFreeName(
                        path(QStringLiteral("src.txt")), path(QStringLiteral("plain-file/below")),
                        QStringLiteral("src.txt"), VQFileControl::CopyKind::copy, &error)
                    .isNull());
    EXPECT_FALSE(error.isEmpty());
    touch(QStringLiteral("dest/keep"), "k");
    // Emptied so that the text checked next can only come from the second failure, the missing
    // source.
    error.clear();
    EXPECT_TRUE(files
                    .copyItemToFreeName(path(QStringLiteral("missing")),
                                        path(QStringLiteral("dest")), QStringLiteral("missing"),
                                        VQFileControl::CopyKind::copy, &error)
                    .isNull());
    EXPECT_FALSE(error.isEmpty());
    // Only the file placed there before is listed, so the failed copy left no partial item or
    // working folder.
    EXPECT_EQ(VQTest::listTree(path(QStringLiteral("dest"))), QStringList{"keep"});
}

TEST(VQFileControlNames, ArchiveAndExecutableTests)
{
    EXPECT_TRUE(VQFileControl::checkNameTypeForEXE(QStringLiteral("SETUP.EXE")));
    EXPECT_TRUE(VQFileControl::checkNameTypeForEXE(QStringLiteral("/x/setup.exe")));
    // The bare word has no dot and therefore no extension, while upper case and a leading path
    // make no difference to this check.
    EXPECT_FALSE(VQFileControl::checkNameTypeForEXE(QStringLiteral("exe")));
    EXPECT_TRUE(VQFileControl::checkNameTypeForDMS(QStringLiteral("disk.DMS")));
    EXPECT_TRUE(VQFileControl::checkNameTypeForArchive(QStringLiteral("/x/a.zip")));
    EXPECT_TRUE(VQFileControl::checkNameTypeForArchive(QStringLiteral("a.tar.gz")));
    EXPECT_FALSE(VQFileControl::checkNameTypeForArchive(QStringLiteral("a.txt")));
    // Only the last path component counts; the folder's ".zip" does not make README an archive.
    EXPECT_FALSE(VQFileControl::checkNameTypeForArchive(QStringLiteral("/x.zip/README")));
}

TEST(VQFileControlNames, LetterCaseOfTheListCounts)
{
    VQFileControl& files = VQFileControl::sharedInstance();
    // The list belongs to the shared instance, so it is kept here and put back at the end;
    // otherwise later tests would run with a changed list.
    const auto saved = files.supportArchiveTypeArray();
    files.setSupportArchiveTypeArray(QStringList{QStringLiteral("zip")});
    // The list holds "zip" and is compared as written, so "ZIP" does not match, unlike the check
    // for executables.
    EXPECT_FALSE(VQFileControl::checkNameTypeForArchive(QStringLiteral("ARCHIVE.ZIP")));
    EXPECT_TRUE(VQFileControl::checkNameTypeForArchive(QStringLiteral("archive.zip")));
    // Without a list no name is an archive, not even one that matched a moment ago.
    files.setSupportArchiveTypeArray(std::nullopt);
    EXPECT_FALSE(VQFileControl::checkNameTypeForArchive(QStringLiteral("archive.zip")));
    files.setSupportArchiveTypeArray(saved);
}

TEST(VQFileControlNames, TypeDescriptions)
{
    EXPECT_FALSE(
        VQFileControl::humanReadableFileTypeForFileName(QStringLiteral("a.zip")).isEmpty());
    // Null, not a general description, is the answer for a name without an extension.
    EXPECT_TRUE(
        VQFileControl::humanReadableFileTypeForFileName(QStringLiteral("noextension")).isNull());
    EXPECT_FALSE(VQFileControl::typeDescriptionFor(QStringLiteral("application/zip")).isEmpty());
    EXPECT_FALSE(VQFileControl::iconForFilePath(QStringLiteral("a.zip")).isNull());
    EXPECT_FALSE(VQFileControl::folderIcon().isNull());
}

TEST(VQFileControlTemp, PrivateTemporaryFolderUnderTheCache)
{
    const QString temp = VQFileControl::sharedInstance().tempFilePath();
    // Relies on the test environment having set this variable; the folder must lie below it and
    // not in the user's real cache.
    EXPECT_TRUE(temp.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QLatin1Char('/')));
    EXPECT_TRUE(temp.endsWith(QStringLiteral("/tmp")));
    const QFileInfo info(temp);
    EXPECT_TRUE(info.isDir());
    // Group and others may not read, and others may not write: the mask picks out these three
    // bits, and all of them have to be clear.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

} // namespace
