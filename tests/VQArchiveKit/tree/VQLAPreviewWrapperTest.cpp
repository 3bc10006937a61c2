// Listing archives into entry trees and extracting chosen entries into the cache folder:
// made-up folders, selections of folders and files, passwords, stops, concurrent
// listings and the cache layout.
#include "VQPreviewTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/engine/VQEngineEncodings.h"
#include "VQArchiveKit/engine/VQEngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using VQTestArchives::ZipEntry;
using namespace VQPreviewTest;

// Common ground for the tests here: a scratch folder, a delegate that answers password requests,
// and one wrapper. The wrapper is declared last, so the fixture lets go of it before the delegate
// it points to and before the folder is removed.
class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        wrapper->setDelegate(&delegate);
    }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    /// Makes an archive with a real tool from files written in a source folder.
    QString archiveWith(const QString& name, const QStringList& files, const QStringList& command)
    {
        // Named after the archive, so that several archives made in one test do not pick up each
        // other's files.
        const QString source = path(QStringLiteral("src-") + name);
        // Each file's content is derived from its relative path: "a/b/x.txt" holds "content of
        // a/b/x.txt". Tests can then work out what an extracted copy must contain.
        for (const QString& file : files) {
            EXPECT_TRUE(VQTest::writeFile(source + QLatin1Char('/') + file,
                                          ("content of " + file).toUtf8()));
        }
        // The first word is the program and the others its arguments, with "%archive" replaced by
        // the full target path.
        QStringList arguments = command;
        arguments.replaceInStrings(QStringLiteral("%archive"), path(name));
        const QString program = arguments.takeFirst();
        // The tool runs inside the source folder, so the stored names are relative to it. This is
        // an EXPECT because ASSERT can be used only in functions returning void.
        EXPECT_EQ(VQTest::runTool(program, arguments, source), 0);
        return path(name);
    }
    QString cache(const QString& archive) const
    {
        return VQLAPreviewWrapper::cacheFolderPath(archive);
    }

    QTemporaryDir dir;
    Delegate delegate;
    VQLAPreviewWrapperPtr wrapper = std::make_shared<VQLAPreviewWrapper>();
};

// The commands name both "a" and "d.txt", so the files given to archiveWith must include "d.txt"
// and something below "a".
const QStringList kTar = {"tar", "czf", "%archive", "a", "d.txt"};
const QStringList kZip = {"zip", "-qr", "%archive", "a", "d.txt"};
// Folders only implied by the names: no folder entries at all.
const QStringList kZipNoFolders = {"zip", "-qrD", "%archive", "a", "d.txt"};

// The zip holds two file entries and nothing for "a" or "a/b". The listing must supply both
// folders, so that the tree has a node for every level.
TEST_F(PreviewTest, ImpliedFoldersAreMadeUpAfterTheListedEntries)
{
    const QString archive =
        archiveWith(QStringLiteral("implied.zip"), {"a/b/c.txt", "d.txt"}, kZipNoFolders);
    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.ok);
    EXPECT_TRUE(listed.onMainThread);
    EXPECT_EQ(fullPaths(listed.roots), (QStringList{"a", "d.txt"}));
    // The entries of the archive come first and the made-up folders follow, parent before child.
    // The position of a path therefore tells nothing about its place in the tree.
    EXPECT_EQ(wrapper->allShortPaths(), (QStringList{"a/b/c.txt", "d.txt", "a", "a/b"}));
    EXPECT_EQ(fullPaths(allItems(listed.roots)), (QStringList{"a", "a/b", "a/b/c.txt", "d.txt"}));
    const VQLAArchiveFileItemPtr a = listed.roots.first();
    ASSERT_TRUE(a->fileEntry());
    EXPECT_TRUE(a->fileEntry()->directory());
    EXPECT_FALSE(a->fileEntry()->size.has_value()) << "a made-up record has no size";
    EXPECT_EQ(find(listed.roots, QStringLiteral("a/b/c.txt"))->fileSize(),
              qint64(QByteArray("content of a/b/c.txt").size()));
    // The static table keyed by archive path must hold the same list, in the same order, as the
    // wrapper that did the listing.
    EXPECT_EQ(VQLAArchiveFileItem::archiveInfos().value(archive).paths, wrapper->allShortPaths());
}

// Six extractions are started on one wrapper without waiting in between. The test records every
// callback and then checks that no call reports anything before the previous one has completed.
TEST_F(PreviewTest, CallsRunInCallOrderAndKeepTheirOwnProgress)
{
    // Stored entries large enough for several progress reports each.
    QList<ZipEntry> entries;
    for (int i = 0; i < 4; ++i)
        entries.append(ZipEntry{QByteArray("part") + QByteArray::number(i) + ".bin",
                                VQTest::randomBytes(512 * 1024, quint32(i + 1))});
    const QString archive = path(QStringLiteral("parts.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(archive, entries));
    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.ok);

    // What reaches the main thread, in the order it arrives: (call, is its completion).
    QList<QPair<int, bool>> events;
    constexpr int kCalls = 6;
    // Calls 1 to 5 take the roots at 1, 2, 3, 0 and 1. The callbacks capture the call number by
    // value, since the loop variable has moved on by the time they run.
    for (int call = 0; call < kCalls; ++call) {
        // Every call but the first takes one entry, so that the calls differ.
        const QList<VQLAArchiveFileItemPtr> items =
            call == 0 ? listed.roots : QList<VQLAArchiveFileItemPtr>{listed.roots.at(call % 4)};
        wrapper->extractSelectedEntries(
            archive, items,
            [&events, call](double, VQLAPreviewWrapper*) {
                events.append({call, false});
            },
            [&events, call](const QString&, bool success, bool) {
                EXPECT_TRUE(success) << call;
                events.append({call, true});
            });
    }
    // Counts completions rather than events, because the number of progress reports is not fixed.
    ASSERT_TRUE(VQTest::waitUntil([&] {
        return std::count_if(events.begin(), events.end(),
                             [](const auto& e) { return e.second; }) == kCalls;
    }));
    int running = 0; // the call whose run is under way: all before it have completed
    // The expected call moves on at each completion. Progress of 0, completion of 0, progress of 1
    // is accepted; progress of 1 before the completion of 0 fails, since the running call is still
    // 0.
    for (const auto& [call, completion] : events) {
        ASSERT_EQ(call, running) << (completion ? "completion" : "progress") << " out of order";
        if (completion)
            ++running;
    }
    EXPECT_EQ(running, kCalls);
    // Six of the events are completions, so more than twelve events means at least seven progress
    // reports.
    EXPECT_GT(events.size(), 2 * kCalls) << "the runs reported progress";
}

// The parameter is the number of path components in the deep name. WithParamInterface is used
// because TestWithParam would bring in a second Test base beside the one from PreviewTest.
class DeepPathListing : public PreviewTest, public ::testing::WithParamInterface<int>
{ };

TEST_P(DeepPathListing, RefusesTheDeepNameAndListsTheRest)
{
    // One file below as many folders as the parameter says, next to a plain file.
    const QString archive = path(QStringLiteral("deep.tar"));
    // One less than the parameter goes into the script, as the file itself is the last component:
    // 20000 gives 19999 folders and "f.txt". The GNU format is needed because such a name does not
    // fit the fixed name field of a tar header.
    ASSERT_TRUE(VQTestArchives::python(QStringLiteral(R"(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.GNU_FORMAT) as archive:
    for name in ("d/" * %1 + "f.txt", "ok.txt"):
        info = tarfile.TarInfo(name)
        info.size = 1
        archive.addfile(info, io.BytesIO(b"x"))
)")
                                           .arg(GetParam() - 1),
                                       archive));
    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.done);
    EXPECT_TRUE(listed.ok) << "a refused name leaves the safe entries listed";
    // Not even the first folder "d" may appear: a refused name must not leave made-up parents
    // behind.
    EXPECT_EQ(fullPaths(allItems(listed.roots)), QStringList{"ok.txt"});
    EXPECT_EQ(wrapper->allShortPaths(), QStringList{"ok.txt"});
}

INSTANTIATE_TEST_SUITE_P(Components, DeepPathListing, ::testing::Values(20000, 100000));

// The folder entry "a/" is listed as "a" without its slash, and must not be added a second time as
// the parent of "a/x.txt".
TEST_F(PreviewTest, ListedFoldersAreNotMadeUpAgainAndForksAreLeftOut)
{
    // Two kinds of fork are tried: one below "__MACOSX" and one next to ordinary files, known by
    // its "._" prefix. The first must not leave a made-up "__MACOSX" root either.
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("mac.zip")),
                                         {ZipEntry{"a/", "", false, true}, ZipEntry{"a/x.txt", "x"},
                                          ZipEntry{"__MACOSX/a/._x.txt", "fork"},
                                          ZipEntry{"a/._y.txt", "fork"}}));
    const Listed listed = list(wrapper, path(QStringLiteral("mac.zip")));
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(wrapper->allShortPaths(), (QStringList{"a", "a/x.txt"}));
    EXPECT_EQ(fullPaths(allItems(listed.roots)), (QStringList{"a", "a/x.txt"}));

    const Extracted all = extract(wrapper, path(QStringLiteral("mac.zip")), listed.roots);
    EXPECT_TRUE(all.success);
    // Extracting the folder "a" must not bring "a/._y.txt" along, although that entry lies below
    // the chosen path in the archive.
    EXPECT_EQ(VQTest::listTree(cache(path(QStringLiteral("mac.zip")))),
              (QStringList{"a", "a/x.txt"}));
}

// One choice of entries from a fixed set of files, with the tool that packs them. The same choice
// can thus be tried on zip and tar, and with or without folder entries.
struct SelectionCase
{
    // Serves as both the archive's base name and the test's suffix.
    const char* name;
    QStringList command;
    QStringList chosen;
    // Includes the parents of what was chosen: picking "a/top.txt" also creates "a", but none of
    // its other contents.
    QStringList cached; // the cache folder's tree afterwards
};

void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewSelection : public PreviewTest, public ::testing::WithParamInterface<SelectionCase>
{ };

// Lists the archive, looks up the chosen paths in the tree, extracts just those and compares the
// whole cache folder with the expected tree, so an extra file fails as surely as a missing one.
TEST_P(PreviewSelection, BringsTheChosenEntriesAndNothingElse)
{
    const SelectionCase& c = GetParam();
    const QString name = QString::fromLatin1(c.name) +
        (c.command.first() == QLatin1String("tar") ? QStringLiteral(".tar.gz")
                                                   : QStringLiteral(".zip"));
    // "a/bc" stands next to "a/b" on purpose. Matching by plain prefix would bring "a/bc/w.txt"
    // along when the folder "a/b" is chosen.
    const QString archive = archiveWith(
        name, {"a/b/x.txt", "a/b/y/z.txt", "a/bc/w.txt", "a/top.txt", "d.txt"}, c.command);
    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.ok);
    QList<VQLAArchiveFileItemPtr> chosen;
    for (const QString& path : c.chosen) {
        chosen.append(find(listed.roots, path));
        // Stops here on a path that is not in the tree, as a null item must not go into the
        // extraction.
        ASSERT_TRUE(chosen.last()) << path.toStdString();
    }
    const Extracted done = extract(wrapper, archive, chosen);
    EXPECT_TRUE(done.success);
    EXPECT_FALSE(done.stopped);
    EXPECT_TRUE(done.onMainThread);
    EXPECT_EQ(done.path, cache(archive));
    EXPECT_EQ(VQTest::listTree(cache(archive)), c.cached);
    for (const VQLAArchiveFileItemPtr& item : std::as_const(chosen)) {
        const QString cached = VQLAPreviewWrapper::itemPath(archive, *item);
        EXPECT_TRUE(QFileInfo::exists(cached)) << cached.toStdString();
        // A negative count marks a file. Folders, even empty ones, are checked for existence
        // alone.
        if (item->numberOfChildren() < 0) {
            EXPECT_EQ(VQTest::readFile(cached), ("content of " + item->fullPath()).toUtf8());
        }
    }
    // The wrapper still remembers the selection after the run, with the same items in the same
    // order.
    EXPECT_EQ(wrapper->selectedFileItems(), chosen);
}

// The "impliedFolder" row chooses a folder that has no entry of its own, so its contents must be
// found through their paths. The "zipTwo" row chooses from two branches, in an order unlike that
// of the resulting tree.
INSTANTIATE_TEST_SUITE_P(
    Archives, PreviewSelection,
    ::testing::Values(
        SelectionCase{
            "zipFolder", kZip, {"a/b"}, {"a", "a/b", "a/b/x.txt", "a/b/y", "a/b/y/z.txt"}},
        SelectionCase{"zipFile", kZip, {"a/top.txt"}, {"a", "a/top.txt"}},
        SelectionCase{
            "zipTwo", kZip, {"d.txt", "a/bc/w.txt"}, {"a", "a/bc", "a/bc/w.txt", "d.txt"}},
        SelectionCase{
            "impliedFolder", kZipNoFolders, {"a/b/y"}, {"a", "a/b", "a/b/y", "a/b/y/z.txt"}},
        SelectionCase{
            "tarFolder", kTar, {"a/b"}, {"a", "a/b", "a/b/x.txt", "a/b/y", "a/b/y/z.txt"}},
        SelectionCase{"tarFile", kTar, {"d.txt"}, {"d.txt"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// The wrapper has listed nothing yet. The completion must still arrive, with a null path and
// without the stopped flag, so that a caller can tell this failure from a stop.
TEST_F(PreviewTest, ExtractionNeedsAListingFirst)
{
    const QString archive = archiveWith(QStringLiteral("any.zip"), {"a/x", "d.txt"}, kZip);
    const Extracted done = extract(wrapper, archive, {});
    EXPECT_TRUE(done.done);
    EXPECT_FALSE(done.success);
    EXPECT_FALSE(done.stopped);
    EXPECT_TRUE(done.path.isNull());
}

TEST_F(PreviewTest, FailedListingsDeliverNoItems)
{
    ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("text.zip")), "not an archive at all"));
    const struct
    {
        const char* file;
    } cases[] = {{"missing.zip"}, {"text.zip"}, {""}};
    // An empty name makes the test pass the scratch folder itself, so the three cases are a
    // missing file, a file that is no archive and a folder. Each must still call back, with no
    // roots.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Listed listed =
            list(wrapper, *c.file ? path(QString::fromLatin1(c.file)) : dir.path());
        EXPECT_TRUE(listed.done);
        EXPECT_FALSE(listed.ok);
        EXPECT_TRUE(listed.roots.isEmpty());
    }
}

TEST_F(PreviewTest, ForeignNamesAreListedAndCachedUnderOneName)
{
    const QString name = QStringLiteral("写真/夏休み.txt");
    ASSERT_TRUE(
        VQTestArchives::writeZip(path(QStringLiteral("ja.zip")),
                                 {ZipEntry{VQTestArchives::encode("Shift_JIS", name), "summer"},
                                  ZipEntry{"plain.txt", "p"}}));
    // Set before listing, because the stored name bytes are turned into text then. The item is
    // afterwards looked up, extracted and cached under that decoded name.
    wrapper->setSelected_encoding(VQEngineEncodings::ShiftJIS);
    const Listed listed = list(wrapper, path(QStringLiteral("ja.zip")));
    ASSERT_TRUE(listed.ok);
    const VQLAArchiveFileItemPtr item = find(listed.roots, name);
    ASSERT_TRUE(item) << fullPaths(allItems(listed.roots)).join(' ').toStdString();
    EXPECT_TRUE(extract(wrapper, path(QStringLiteral("ja.zip")), {item}).success);
    EXPECT_EQ(VQTest::readFile(VQLAPreviewWrapper::itemPath(path(QStringLiteral("ja.zip")), *item)),
              QByteArray("summer"));
}

// Follows one locked archive through a wrong password, a run in which the second answer is right,
// and a run that needs no answer. The delegate's count of requests is cumulative, so each step
// checks the total so far.
TEST_F(PreviewTest, WrongPasswordEmptiesTheCacheAndAsksAgain)
{
    const QString archive = path(QStringLiteral("locked.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(
        archive, {ZipEntry{"s1.txt", "first secret"}, ZipEntry{"s2.txt", "second secret"}},
        "right"));
    // Another preview of the archive has cached one entry already.
    {
        // A separate wrapper with its own delegate fills the cache. Both wrappers share the cache
        // folder, since its path depends on the archive's path, but the password given here must
        // not reach the other one.
        Delegate other;
        other.answers = {QStringLiteral("right")};
        auto first = std::make_shared<VQLAPreviewWrapper>();
        first->setDelegate(&other);
        const Listed listed = list(first, archive);
        ASSERT_TRUE(listed.ok);
        ASSERT_TRUE(
            extract(first, archive, {find(listed.roots, QStringLiteral("s2.txt"))}).success);
    }
    ASSERT_TRUE(QFileInfo::exists(cache(archive) + QStringLiteral("/s2.txt")));

    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(delegate.asked, 0) << "listing reads no data";
    const VQLAArchiveFileItemPtr s1 = find(listed.roots, QStringLiteral("s1.txt"));
    const VQLAArchiveFileItemPtr s2 = find(listed.roots, QStringLiteral("s2.txt"));

    // A single wrong answer for a single entry: one request, a failed run that does not count as
    // stopped, and an emptied cache folder that itself stays in place.
    delegate.answers = {QStringLiteral("wrong")};
    Extracted done = extract(wrapper, archive, {s1});
    EXPECT_FALSE(done.success);
    EXPECT_FALSE(done.stopped);
    EXPECT_EQ(delegate.asked, 1);
    // The request comes from a thread other than the main one, so a delegate must not touch the
    // user interface directly.
    EXPECT_FALSE(delegate.onMainThread);
    // The wrong password is reported with the cache path the entry would have had, not with its
    // name inside the archive.
    EXPECT_EQ(delegate.wrongPasswords(), QStringList{cache(archive) + QStringLiteral("/s1.txt")});
    EXPECT_TRUE(QFileInfo(cache(archive)).isDir());
    EXPECT_EQ(VQTest::listTree(cache(archive)), QStringList()) << "the earlier entry is gone too";
    EXPECT_TRUE(wrapper->tempPath().isNull());

    // In one run: the first answer is wrong, the next request asks again and the rest
    // of the run still lands in the cache.
    delegate.answers = {QStringLiteral("wrong again"), QStringLiteral("right")};
    // One request from before plus two here makes three. The first answer costs "s1.txt" and the
    // second unlocks "s2.txt", so the run as a whole fails although one file arrives.
    done = extract(wrapper, archive, {s1, s2});
    EXPECT_EQ(delegate.asked, 3);
    EXPECT_FALSE(done.success) << "one chosen entry failed";
    EXPECT_EQ(VQTest::readFile(cache(archive) + QStringLiteral("/s2.txt")),
              QByteArray("second secret"));

    // The right password stays for later runs.
    const int asked = delegate.asked;
    // The count is compared with its value from before this run: the accepted password must be
    // reused without asking. "s1.txt", which failed twice, now arrives too.
    done = extract(wrapper, archive, {s1, s2});
    EXPECT_TRUE(done.success);
    EXPECT_EQ(delegate.asked, asked);
    EXPECT_EQ(VQTest::readFile(cache(archive) + QStringLiteral("/s1.txt")),
              QByteArray("first secret"));
}

// A 7z with encrypted names asks while listing, one with encrypted data only when an
// entry is extracted; either way once, and the entry lands in the cache.
TEST_F(PreviewTest, EncryptedSevenZipListsAndExtractsAnEntry)
{
    for (const bool headers : {false, true}) {
        SCOPED_TRACE(headers ? "encrypted names" : "encrypted data");
        const QString name = headers ? QStringLiteral("names.7z") : QStringLiteral("data.7z");
        QStringList command = {"7zz", "a", "-bd", "-pright", "%archive", "a", "d.txt"};
        // Position 3 is right after "-bd", which keeps the switch among the options and ahead of
        // the archive's name.
        if (headers)
            command.insert(3, QStringLiteral("-mhe=on"));
        const QString archive = archiveWith(name, {"a/b c.txt", "d.txt"}, command);
        // Fresh for each round, so the count starts at zero and no password carries over from the
        // archive before.
        Delegate asking;
        asking.answers = {QStringLiteral("right")};
        auto preview = std::make_shared<VQLAPreviewWrapper>();
        preview->setDelegate(&asking);
        const Listed listed = list(preview, archive);
        ASSERT_TRUE(listed.ok);
        EXPECT_EQ(asking.asked, headers ? 1 : 0);
        EXPECT_EQ(fullPaths(allItems(listed.roots)), (QStringList{"a", "a/b c.txt", "d.txt"}));
        const VQLAArchiveFileItemPtr entry = find(listed.roots, QStringLiteral("a/b c.txt"));
        ASSERT_TRUE(entry);
        EXPECT_TRUE(extract(preview, archive, {entry}).success);
        // Still one with encrypted names as well, so the password given for the listing must serve
        // the extraction too.
        EXPECT_EQ(asking.asked, 1);
        EXPECT_EQ(VQTest::readFile(VQLAPreviewWrapper::itemPath(archive, *entry)),
                  QByteArray("content of a/b c.txt"));
        EXPECT_EQ(VQTest::listTree(cache(archive)), (QStringList{"a", "a/b c.txt"}));
    }
}

// Entry i is named after i % 7 and i and filled with one letter: entry 8 is "f1/e8.txt" with 64
// times "i". No folder entries are written, so from seven entries on a listing has seven made-up
// folders more than count.
QString manyEntries(const QString& archive, int count)
{
    QList<ZipEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(ZipEntry{QStringLiteral("f%1/e%2.txt").arg(i % 7).arg(i).toUtf8(),
                                QByteArray(64, char('a' + i % 26))});
    EXPECT_TRUE(VQTestArchives::writeZip(archive, entries));
    return archive;
}

TEST_F(PreviewTest, StoppedListingCanListAgain)
{
    const QString archive = manyEntries(path(QStringLiteral("many.zip")), 3000);
    // The stop comes right after the call, before the run has begun: it still counts.
    auto stopped = startList(wrapper, archive);
    // The flag must be set at once by the stop itself and stay set until the next listing begins,
    // which is checked further down.
    wrapper->stopLoadPreviewArchiveItems();
    EXPECT_TRUE(wrapper->isStopPreview());
    ASSERT_TRUE(VQTest::waitUntil([&] { return stopped->done; }));
    EXPECT_FALSE(stopped->ok);
    EXPECT_TRUE(stopped->roots.isEmpty());
    // The reason for a stopped listing is read from extractError as well, despite its name.
    EXPECT_EQ(wrapper->extractError(), VQEngineError::Stopped);

    const Listed again = list(wrapper, archive);
    EXPECT_FALSE(wrapper->isStopPreview());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.roots.size(), 7);
    // 3000 files and the seven folders made up for them. A listing that kept leftovers of the
    // stopped one would have more.
    EXPECT_EQ(allItems(again.roots).size(), 3007);
}

TEST_F(PreviewTest, StoppedExtractionReportsTheStopAndCanRunAgain)
{
    const QString archive = manyEntries(path(QStringLiteral("many.zip")), 500);
    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.ok);
    // The result object is shared with the callbacks and filled in later, so the stop on the next
    // line can reach the run before it has finished.
    auto stopped = startExtract(wrapper, archive, listed.roots);
    wrapper->stopExtractSelectedEntries();
    ASSERT_TRUE(VQTest::waitUntil([&] { return stopped->done; }));
    EXPECT_FALSE(stopped->success);
    EXPECT_TRUE(stopped->stopped);
    EXPECT_TRUE(stopped->path.isNull());

    const Extracted again = extract(wrapper, archive, listed.roots);
    EXPECT_TRUE(again.success);
    EXPECT_FALSE(again.stopped);
    // 500 files in seven folders, all present after the earlier stop.
    EXPECT_EQ(VQTest::listTree(cache(archive)).size(), 507);
    ASSERT_FALSE(again.progress.isEmpty());
    for (double fraction : again.progress) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
    }
    // Fractions stay within 0 and 1, and a successful run must end on exactly 1, so that a
    // progress bar is left full.
    EXPECT_DOUBLE_EQ(again.progress.last(), 1.0);
}

TEST_F(PreviewTest, OneStoppedExtractionLeavesTheOthersAlone)
{
    const QString archive = manyEntries(path(QStringLiteral("many.zip")), 500);
    const Listed listed = list(wrapper, archive);
    ASSERT_TRUE(listed.ok);
    // The second waits for the first; each has its own progress and its own stop.
    auto first = startExtract(wrapper, archive, listed.roots);
    auto second = startExtract(wrapper, archive, listed.roots);
    auto third = startExtract(wrapper, archive, listed.roots.mid(0, 1));
    EXPECT_NE(first->extraction, second->extraction);
    wrapper->stopExtraction(second->extraction);
    ASSERT_TRUE(VQTest::waitUntil([&] { return first->done && second->done && third->done; }));
    EXPECT_TRUE(first->success);
    EXPECT_TRUE(second->stopped);
    EXPECT_FALSE(second->success);
    EXPECT_TRUE(third->success);
    ASSERT_FALSE(first->progress.isEmpty());
    EXPECT_DOUBLE_EQ(first->progress.last(), 1.0);
    // Stopped while still waiting for the first, it never began and so has nothing to report.
    EXPECT_TRUE(second->progress.isEmpty());
}

TEST_F(PreviewTest, ConcurrentListingsEachReceiveTheirOwnRoots)
{
    // Different archives, and the same archive twice, all at once; many roots each, so
    // that the listings make their roots at the same time.
    constexpr int kRoots = 1500;
    QStringList archives;
    for (int i = 0; i < 3; ++i) {
        QList<ZipEntry> entries;
        // Each name carries the number of its archive, so a root that ended up in the wrong
        // listing can be recognised.
        for (int j = 0; j < kRoots; ++j)
            entries.append(ZipEntry{QStringLiteral("archive%1-e%2").arg(i).arg(j).toUtf8(), "x"});
        // Adds a root that has to be made up: each listing then has 1501 roots and 1502 items, the
        // last one being the file inside the folder.
        entries.append(ZipEntry{QStringLiteral("archive%1-folder/inner").arg(i).toUtf8(), "x"});
        archives.append(path(QStringLiteral("c%1.zip").arg(i)));
        ASSERT_TRUE(VQTestArchives::writeZip(archives.last(), entries));
    }
    archives.append(archives.first());
    QList<VQLAPreviewWrapperPtr> wrappers;
    QList<std::shared_ptr<Listed>> results;
    // Every listing has a wrapper of its own, so anything that mixes their roots would have to
    // come from state the wrappers share.
    for (const QString& archive : std::as_const(archives)) {
        wrappers.append(std::make_shared<VQLAPreviewWrapper>());
        results.append(startList(wrappers.last(), archive));
    }
    ASSERT_TRUE(VQTest::waitUntil([&] {
        return std::all_of(results.begin(), results.end(), [](const auto& r) { return r->done; });
    }));
    for (qsizetype i = 0; i < archives.size(); ++i) {
        SCOPED_TRACE(i);
        // The fourth listing repeats the first archive, and 3 % 3 gives prefix 0 for it.
        const QString prefix = QStringLiteral("archive%1-").arg(i % 3);
        ASSERT_TRUE(results[i]->ok);
        EXPECT_EQ(results[i]->roots.size(), kRoots + 1);
        // Counted and checked once, so that a mix-up gives one failure instead of up to 1501.
        int foreign = 0;
        for (const VQLAArchiveFileItemPtr& root : std::as_const(results[i]->roots))
            foreign += root->fullPath().startsWith(prefix) ? 0 : 1;
        EXPECT_EQ(foreign, 0);
        EXPECT_EQ(allItems(results[i]->roots).size(), kRoots + 2);
    }
}

// Pins the exact cache paths for fixed archive paths. The archives need not exist, since the paths
// are worked out from text alone.
TEST(PreviewCache, LayoutAndDigests)
{
    const QString temporary = VQFileControl::sharedInstance().tempFilePath();
    EXPECT_TRUE(temporary.contains(QStringLiteral("/.cache/"))) << temporary.toStdString();
    // The cache must not be the shared temporary folder, because the clean-up empties the folder
    // the cache lives in.
    EXPECT_NE(QDir::cleanPath(temporary), QDir::cleanPath(QDir::tempPath()));
    VQLAArchiveFileItem::setupRootFileAttributes({}, QStringLiteral("/x/y.zip"));
    const auto item = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("a/b.txt"),
                                                            QStringLiteral("/x/y.zip"));
    const QString digest = QStringLiteral("6E801F1E3426284F0CE36242F7554F24");
    EXPECT_EQ(VQLAPreviewWrapper::itemPath(QStringLiteral("/x/y.zip"), *item),
              temporary + QLatin1Char('/') + digest + QStringLiteral("/a/b.txt"));
    // The alternative path puts the archive's base name, here "y", between the digest folder and
    // the entry's path.
    EXPECT_EQ(VQLAPreviewWrapper::itemPathAlt(QStringLiteral("/x/y.zip"), *item),
              temporary + QLatin1Char('/') + digest + QStringLiteral("/y/a/b.txt"));
    // Differs from the digest above although only the case of one letter changed, so the two
    // archives do not share a folder.
    EXPECT_EQ(VQLAPreviewWrapper::cacheFolderPath(QStringLiteral("/x/Y.zip")),
              temporary + QStringLiteral("/BA763CF38875A51306F097A9CD6DB0E2"));
    EXPECT_EQ(VQLAPreviewWrapper::cacheFolderPath(QStringLiteral("/x/写真.zip")),
              temporary + QStringLiteral("/047FF97E17190724A97BFDE2CBD410B8"));

    EXPECT_EQ(VQLAPreviewWrapper::dataMD5String(QByteArray()),
              QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(VQLAPreviewWrapper::dataMD5String("abc"),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // 20000 bytes make two full pieces of 8192 and a last one of 3616, so both the loop and the
    // short remainder are covered.
    EXPECT_EQ(VQLAPreviewWrapper::dataMD5String(QByteArray(20000, 'a')),
              QStringLiteral("9BB57F821953F3C232116E38BADC8E96"))
        << "fed in pieces of CHUNK_SIZE";
    EXPECT_EQ(CHUNK_SIZE, 8192);
    // No data gives no digest, which is not the same as the digest of empty data. The raw form has
    // 16 bytes, while the string form above has 32 hexadecimal digits.
    EXPECT_FALSE(VQLAPreviewWrapper::dataMD5(std::nullopt).has_value());
    EXPECT_EQ(VQLAPreviewWrapper::dataMD5(QByteArray("abc"))->size(), 16);
}

TEST(PreviewUtilities, PathsAndSizes)
{
    EXPECT_EQ(VQLAPreviewWrapper::deleteFirstPathComponent(QStringLiteral("a/b/c")),
              QStringLiteral("b/c"));
    // With no separator there is nothing after the first component, so the result is empty rather
    // than the name itself.
    EXPECT_EQ(VQLAPreviewWrapper::deleteFirstPathComponent(QStringLiteral("a")), QString());

    QTemporaryDir dir;
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("empty")), QByteArray()));
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("full")), "x"));
    // Only an existing empty file counts. A folder and a missing path must give false, although
    // QFileInfo reports size 0 for a path that does not exist.
    EXPECT_TRUE(VQLAPreviewWrapper::checkFileSizeIsZero(dir.filePath(QStringLiteral("empty"))));
    EXPECT_FALSE(VQLAPreviewWrapper::checkFileSizeIsZero(dir.filePath(QStringLiteral("full"))));
    EXPECT_FALSE(VQLAPreviewWrapper::checkFileSizeIsZero(dir.path()));
    EXPECT_FALSE(VQLAPreviewWrapper::checkFileSizeIsZero(dir.filePath(QStringLiteral("none"))));
}

// Builds items from files on disk instead of an archive. A folder, a file and a missing path are
// given together, to show that each still gets a root.
TEST(PreviewNormalItems, FolderTreesFromTheDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("top/inner/f.txt")), "f"));
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("top/.hidden")), "h"));
    ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("file.txt")), "x"));
    QList<VQLANormalFileItemPtr> roots;
    bool done = false;
    VQLAPreviewWrapper::loadPreviewNormalItems(
        {dir.filePath(QStringLiteral("top")), dir.filePath(QStringLiteral("file.txt")),
         dir.filePath(QStringLiteral("missing"))},
        [&](const QList<VQLANormalFileItemPtr>& items, bool ok) {
            roots = items;
            done = ok;
        });
    // The items arrive through a callback that writes into the locals above, so the test has to
    // wait before it reads them.
    ASSERT_TRUE(VQTest::waitUntil([&] { return done; }));
    ASSERT_EQ(roots.size(), 3);
    const auto children = roots[0]->children();
    ASSERT_TRUE(children);
    QStringList names;
    for (const VQLANormalFileItemPtr& child : *children)
        names.append(child->relativePath());
    // Sorted because the order of children is not part of what is checked. Hidden files must be
    // included.
    names.sort();
    EXPECT_EQ(names, (QStringList{".hidden", "inner"}));
    // A count of -1 stands for something that is not a folder, and the missing path is treated in
    // the same way as the plain file.
    EXPECT_EQ(roots[1]->numberOfChildren(), -1);
    EXPECT_EQ(roots[2]->numberOfChildren(), -1);
    for (const VQLANormalFileItemPtr& child : *children) {
        if (child->relativePath() == QLatin1String("inner")) {
            // The nested folder must be filled as well, and its child's full path is the absolute
            // path on disk, whereas relativePath gives just the name.
            ASSERT_EQ(child->numberOfChildren(), 1);
            EXPECT_EQ(child->childAtIndex(0)->fullPath(),
                      dir.filePath(QStringLiteral("top/inner/f.txt")));
        }
    }
}

} // namespace
