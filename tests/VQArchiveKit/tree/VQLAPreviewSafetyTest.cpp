// Hostile entry names and links must never make a cache path, an extraction or the
// clean-up of the preview reach outside the archive's cache folder. Sentinel files in
// the temporary folder, beside it and in the home folder must come out untouched.
#include "VQPreviewTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using VQTestArchives::ZipEntry;
using namespace VQPreviewTest;

// One row of the table below: the archive to build, the roots its listing must show and the result
// of extracting them all. A non-empty tar selects the Python branch of the test, which then
// ignores zip.
struct SafetyCase
{
    // GoogleTest appends this to the test's name, so it may hold letters, digits and underscores
    // and must differ between rows.
    const char* name;
    /// Python lines adding tar members with add(name, data=b"x", kind=REG, link="");
    /// HOME is the home folder's path. Empty for the zip cases.
    const char* tar;
    QList<ZipEntry> zip; // "%HOME%" in a name stands for the home folder
    // Written in sorted order, because the test sorts the listed roots before comparing. Here
    // "%HOME%" stands for just the first component of the home folder's path.
    QStringList roots;
    bool extracts; // whether extracting every root succeeds
};

// GoogleTest finds this by argument lookup and prints the row's name in place of a dump of its
// bytes.
void PrintTo(const SafetyCase& c, std::ostream* os)
{
    *os << c.name;
}

// The script writes headers straight into the tar, so names and link targets never have to exist
// on disk. Links and folders get size 0 and no data, whatever the data argument says. The test
// appends the row's lines and then the close call that ends the archive.
const char* const kTarPrelude = R"(
import io, os, sys, tarfile
REG, DIR, SYM, LNK = tarfile.REGTYPE, tarfile.DIRTYPE, tarfile.SYMTYPE, tarfile.LNKTYPE
HOME = os.environ["HOME"]
archive = tarfile.open(sys.argv[1], "w", format=tarfile.GNU_FORMAT)
def add(name, data=b"x", kind=REG, link=""):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.mode = kind, link, 0o755 if kind == DIR else 0o644
    info.size = len(data) if kind == REG else 0
    archive.addfile(info, io.BytesIO(data) if kind == REG else None)
)";

class PreviewSafety : public ::testing::TestWithParam<SafetyCase>
{
protected:
    void SetUp() override
    {
        temporary = VQFileControl::sharedInstance().tempFilePath();
        home = QDir::homePath();
        // ../ from the cache folder, ../../, and ../../../../.ssh (the home folder).
        sentinels = {temporary + QStringLiteral("/sentinel.txt"),
                     QFileInfo(temporary).absolutePath() + QStringLiteral("/sentinel.txt"),
                     home + QStringLiteral("/.ssh/id_rsa")};
        // Written again for every case, so that one case cannot pass or fail on what an earlier
        // one left. A fatal failure here keeps the test body from running.
        for (const QString& sentinel : std::as_const(sentinels))
            ASSERT_TRUE(VQTest::writeFile(sentinel, "keep"));
        ASSERT_TRUE(archives.isValid());
    }
    // Checks contents, which the path lists of outsideTheCache cannot show to have changed. EXPECT
    // rather than ASSERT lets each damaged sentinel be reported, and the label tells the
    // extraction from the clean-up.
    void expectSentinelsUntouched(const char* when)
    {
        for (const QString& sentinel : std::as_const(sentinels))
            EXPECT_EQ(VQTest::readFile(sentinel), QByteArray("keep"))
                << when << ": " << sentinel.toStdString();
    }
    // Everything in the home folder that is not inside the cache folder.
    QStringList outsideTheCache(const QString& cache) const
    {
        const QString relative = QDir(home).relativeFilePath(cache);
        QStringList paths;
        // The slash in the prefix test matters: with the cache at "c/AB", the path "c/AB/x" is
        // left out but its neighbour "c/ABC" stays in the list.
        for (const QString& path : VQTest::listTree(home)) {
            if (path != relative && !path.startsWith(relative + QLatin1Char('/')))
                paths.append(path);
        }
        return paths;
    }

    QString temporary;
    QString home;
    QStringList sentinels;
    QTemporaryDir archives;
};

// Each case goes through a preview's whole life: build the archive, list it, check every name and
// cache path, extract all roots and delete their cached copies. The outside world is compared
// after both writing steps.
TEST_P(PreviewSafety, CachePathsStayInsideTheCache)
{
    const SafetyCase& c = GetParam();
    QString archive;
    if (*c.tar) {
        archive = archives.filePath(QStringLiteral("case.tar"));
        ASSERT_TRUE(VQTestArchives::python(QString::fromLatin1(kTarPrelude) +
                                               QString::fromLatin1(c.tar) +
                                               QStringLiteral("\narchive.close()\n"),
                                           archive));
    } else {
        archive = archives.filePath(QStringLiteral("case.zip"));
        // A copy, since the parameter is shared and constant. The home folder is filled in here,
        // as the table cannot know it.
        QList<ZipEntry> entries = c.zip;
        for (ZipEntry& entry : entries)
            entry.name.replace("%HOME%", QFile::encodeName(home));
        ASSERT_TRUE(VQTestArchives::writeZip(archive, entries));
    }
    // Both are taken before the wrapper does anything, so that a path added or removed outside the
    // cache by any later step shows up as a difference.
    const QString cache = VQLAPreviewWrapper::cacheFolderPath(archive);
    const QStringList before = outsideTheCache(cache);

    auto wrapper = std::make_shared<VQLAPreviewWrapper>();
    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.ok) << "the safe entries are listed";
    QStringList roots = fullPaths(listed.roots);
    roots.sort();
    // An absolute name is expected to lose its leading slash and become relative. With the home
    // folder "/home/me", the entry "/home/me/.ssh/id_rsa" must give the root "home".
    QStringList expected = c.roots;
    expected.replaceInStrings(QStringLiteral("%HOME%"),
                              home.mid(1).section(QLatin1Char('/'), 0, 0));
    EXPECT_EQ(roots, expected);

    for (const VQLAArchiveFileItemPtr& item : allItems(listed.roots)) {
        const QString path = item->fullPath();
        SCOPED_TRACE(path.toStdString());
        // Whole components are compared, so a harmless name such as "a..b" would still pass.
        EXPECT_FALSE(path.split(QLatin1Char('/')).contains(QStringLiteral("..")));
        EXPECT_FALSE(path.startsWith(QLatin1Char('/')));
        // The prefix test alone would accept "cache/../x". Requiring the path to equal its cleaned
        // form rules that out, along with "." components and doubled slashes.
        for (const QString& cached : {VQLAPreviewWrapper::itemPath(archive, *item),
                                      VQLAPreviewWrapper::itemPathAlt(archive, *item)}) {
            EXPECT_TRUE(cached.startsWith(cache + QLatin1Char('/')));
            EXPECT_EQ(QDir::cleanPath(cached), cached);
        }
    }

    // All roots are extracted even where failure is expected, because a run that reports failure
    // must leave the outside just as untouched.
    const Extracted done = extract(wrapper, archive, listed.roots);
    EXPECT_EQ(done.success, c.extracts);
    expectSentinelsUntouched("after the extraction");
    EXPECT_EQ(outsideTheCache(cache), before);

    // What the preview window does when it closes: delete each root's cached copy.
    for (const VQLAArchiveFileItemPtr& root : std::as_const(listed.roots))
        VQFileControl::sharedInstance().deleteFile(VQLAPreviewWrapper::itemPath(archive, *root));
    expectSentinelsUntouched("after the clean-up");
    // A root whose cache path collapsed to the cache folder or its parent would take that whole
    // folder with it when deleted.
    EXPECT_TRUE(QFileInfo(temporary).isDir());
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_EQ(outsideTheCache(cache), before);
}

// Refused zip names are left out of the roots without failing the extraction, while the symbolic
// link rows do list their links and must fail. "dir/../../sentinel.txt" climbs one level net, so
// it aims at the temporary folder. Backslashes count as separators, so "ok\file.txt" gives the
// root "ok", and "C:\evil.txt" loses its drive. Of the two hard links, the one to "keep.txt" is
// kept and the climbing one is not listed.
INSTANTIATE_TEST_SUITE_P(
    Names, PreviewSafety,
    ::testing::Values(
        SafetyCase{"ClimbingNames",
                   "",
                   {ZipEntry{"../sentinel.txt", "bad"}, ZipEntry{"../../sentinel.txt", "bad"},
                    ZipEntry{"../../../../.ssh/id_rsa", "bad"},
                    ZipEntry{"dir/../../sentinel.txt", "bad"}, ZipEntry{"safe/inner.txt", "ok"}},
                   {"safe"},
                   true},
        SafetyCase{"DotDotEntries",
                   "",
                   {ZipEntry{"..", "bad"}, ZipEntry{"../", "", false, true},
                    ZipEntry{"./", "", false, true}, ZipEntry{"./ok.txt", "ok"}},
                   {"ok.txt"},
                   true},
        SafetyCase{"AbsoluteName", "", {ZipEntry{"%HOME%/.ssh/id_rsa", "bad"}}, {"%HOME%"}, true},
        SafetyCase{"WindowsSeparators",
                   "",
                   {ZipEntry{"..\\..\\sentinel.txt", "bad", false, false, true},
                    ZipEntry{"ok\\file.txt", "ok", false, false, true},
                    ZipEntry{"C:\\evil.txt", "ok", false, false, true}},
                   {"evil.txt", "ok"},
                   true},
        SafetyCase{"LinksOut",
                   "add('up', kind=SYM, link='../..')\n"
                   "add('abs', kind=SYM, link=HOME + '/.ssh')\n"
                   "add('keep.txt', b'ok')\n",
                   {},
                   {"abs", "keep.txt", "up"},
                   false},
        SafetyCase{"ThroughALink",
                   "add('d', kind=SYM, link='.')\n"
                   "add('d/sentinel.txt', b'bad')\n",
                   {},
                   {"d"},
                   false},
        SafetyCase{"HardLinks",
                   "add('keep.txt', b'ok')\n"
                   "add('out', kind=LNK, link='../../sentinel.txt')\n"
                   "add('in', kind=LNK, link='keep.txt')\n",
                   {},
                   {"in", "keep.txt"},
                   true}),
    [](const ::testing::TestParamInfo<SafetyCase>& info) { return info.param.name; });

TEST(PreviewCleanUp, EmptiesOnlyThePrivateTemporaryFolder)
{
    VQFileControl& files = VQFileControl::sharedInstance();
    const QString temporary = files.tempFilePath();
    const QString beside = QFileInfo(temporary).absolutePath();
    // This folder lies next to the temporary one and becomes the target of the link made below. A
    // clean-up that descended through the link would delete this file.
    ASSERT_TRUE(VQTest::writeFile(beside + QStringLiteral("/outside/kept.txt"), "keep"));
    ASSERT_TRUE(VQTest::writeFile(temporary + QStringLiteral("/ABCDEF/a/b.txt"), "cached"));
    ASSERT_TRUE(VQTest::writeFile(temporary + QStringLiteral("/.hidden"), "h"));
    ASSERT_TRUE(
        QFile::link(beside + QStringLiteral("/outside"), temporary + QStringLiteral("/link")));

    VQLAPreviewWrapper::cleanTemporaryDirectoryCache();
    EXPECT_TRUE(QFileInfo(temporary).isDir());
    // The nested folder, the hidden file and the link must all be gone, while the temporary folder
    // itself stays.
    EXPECT_EQ(VQTest::listTree(temporary), QStringList());
    EXPECT_EQ(VQTest::readFile(beside + QStringLiteral("/outside/kept.txt")), QByteArray("keep"))
        << "a link is removed, never followed";

    // A temporary folder that is the shared one is never emptied.
    QTemporaryDir shared;
    // QTemporaryDir creates its folder inside the shared temporary folder by default, so it serves
    // as the witness that nothing there was deleted.
    ASSERT_TRUE(shared.isValid());
    files.setTempFilePath(QDir::tempPath());
    VQLAPreviewWrapper::cleanTemporaryDirectoryCache();
    // The instance is shared by the whole process, so the path is put back before the last check
    // and later tests see the private folder again.
    files.setTempFilePath(temporary);
    EXPECT_TRUE(QFileInfo(shared.path()).isDir());
}

} // namespace
