// The 7z engine: 7-Zip's program lists and writes, the engine answers for it. Every
// archive is made here with 7zz; a stand-in program (a shell script in the test's
// folder) plays a program that hangs, dies or talks nonsense.
#include "VQEngineTestDelegate.h"

#include "VQArchiveKit/engine/VQEngine7z.h"
#include "VQArchiveKit/engine/VQEngine7zListing.h"
#include "VQArchiveKit/engine/VQEngine7zOutput.h"
#include "VQArchiveKit/engine/VQEngine7zProcess.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using E = VQEngineError;

// Gives each test a temporary folder with three neighbours: "src" to pack from, "outside" with a
// sentinel no extraction may touch, and "dest", which is not created here, so that a test can tell
// whether the engine made it. A test usually fills src with source(), packs it with make(), gets
// an engine from unpacker() and then compares the tree on disk with what the delegate recorded.
class Engine7z : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path(QStringLiteral("src")));
        QDir().mkpath(path(QStringLiteral("outside")));
        ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("outside/sentinel.txt")), "keep"));
    }
    void TearDown() override
    {
        // Both settings are made without an engine object and would carry over into the next test,
        // so a script or a short limit set by one test is undone here, even after a failed
        // assertion.
        VQEngine7z::setProgramForTesting(QString());
        VQEngine7zProcess::setLimits({});
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString dest() const { return path(QStringLiteral("dest")); }
    void source(const QString& name, const QByteArray& bytes)
    {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("src/") + name), bytes));
    }
    /// 7zz run in the source folder; the archive lands beside it.
    int sevenZip(const QStringList& arguments)
    {
        return VQTest::runTool(QStringLiteral("7zz"), arguments, path(QStringLiteral("src")));
    }
    // Packs the source folder with the real program. With the default item "." the entries are
    // named relative to src and the folder itself is no entry. -snl stores symbolic links as links
    // instead of the files they point to, which the link tests depend on. The archive path is
    // absolute, so a name that starts with "-" cannot be taken for a switch.
    QString make(const QString& name, const QStringList& switches = {},
                 const QStringList& items = {QStringLiteral(".")})
    {
        const QString archive = path(name);
        EXPECT_EQ(sevenZip(QStringList{QStringLiteral("a"), QStringLiteral("-bd"),
                                       QStringLiteral("-snl")} +
                           switches + QStringList{archive} + items),
                  0);
        return archive;
    }
    // Chooses the engine for the path at the moment of the call, so a test that replaces the
    // program has to do so before. The engine gets a plain pointer to the fixture's delegate; a
    // test with its own delegate sets it afterwards. Returns null if no engine takes the path.
    std::shared_ptr<VQEngineUnpacker> unpacker(const QString& archive)
    {
        auto engine = VQEngineUnpacker::unpackerForPath(archive);
        if (engine) {
            engine->setDelegate(&delegate);
            engine->setDestination(dest());
            engine->setPreservesPermissions(true);
        }
        return engine;
    }
    QStringList tree() const { return VQTest::listTree(dest()); }
    /// The destination holds nothing but folders (what a failed run may leave).
    bool noFiles() const
    {
        // System adds FIFOs and broken links, Hidden adds dot files: without them such leftovers
        // would go unnoticed. A destination that does not exist counts as holding no files too.
        QDirIterator it(dest(), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        return !it.hasNext();
    }
    void expectOutsideUntouched() const
    {
        EXPECT_EQ(VQTest::listTree(path(QStringLiteral("outside"))),
                  QStringList{QStringLiteral("sentinel.txt")});
        EXPECT_EQ(VQTest::readFile(path(QStringLiteral("outside/sentinel.txt"))),
                  QByteArray("keep"));
    }
    /// A stand-in for the program: lists with the real one, runs body for everything else.
    void standIn(const QByteArray& body)
    {
        const QString script = path(QStringLiteral("fake7zz"));
        // The shell writes its process id first and replaces the old one, so the file names the
        // latest run. exec keeps that id when a listing is handed to 7zz. Only a command other
        // than "l" reaches body, so parsing works as usual and the trouble starts with the
        // extraction.
        const QByteArray text = "#!/bin/sh\necho $$ > '" + QFile::encodeName(path("pid")) +
            "'\nif [ \"$1\" = l ]; then exec 7zz \"$@\"; fi\n" + body + "\n";
        ASSERT_TRUE(VQTest::writeFile(script, text));
        ::chmod(QFile::encodeName(script).constData(), 0755);
        VQEngine7z::setProgramForTesting(script);
    }

    QTemporaryDir dir;
    VQEngineTestDelegate delegate;
};

TEST_F(Engine7z, ExtractsOddNamesAndKeepsLinksInside)
{
    // Each name has its own trap: a leading dash looks like a switch, "*", "?" and "[x]" look like
    // a pattern, the line break splits a line of the listing, and the others need spaces,
    // non-ASCII text and a subfolder to survive.
    const QStringList names = {QStringLiteral("with space.txt"),  QStringLiteral("-dash.txt"),
                               QStringLiteral("star*q?[x].txt"),  QStringLiteral("привет.txt"),
                               QStringLiteral("日本語/名前.txt"), QStringLiteral("new\nline.txt")};
    for (const QString& name : names)
        source(name, name.toUtf8());
    ASSERT_EQ(::symlink("日本語/名前.txt",
                        QFile::encodeName(path(QStringLiteral("src/inside"))).constData()),
              0);
    const QString archive = make(QStringLiteral("-odd name.7z"));
    auto engine = unpacker(archive);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->parse(), E::None);
    EXPECT_EQ(engine->numberOfParsedEntries(), 8); // six files, a folder, a link
    EXPECT_EQ(engine->extract(), E::None);
    EXPECT_EQ(engine->numberOfExtractedEntries(), 8);
    for (const QString& name : names)
        EXPECT_EQ(VQTest::readFile(dest() + QLatin1Char('/') + name), name.toUtf8())
            << name.toStdString();
    // symLinkTarget() gives an absolute path, so the relative target stored in the archive is
    // resolved against the destination. The link points inside it and is therefore kept.
    EXPECT_EQ(QFileInfo(dest() + QStringLiteral("/inside")).symLinkTarget(),
              dest() + QStringLiteral("/日本語/名前.txt"));
    EXPECT_EQ(delegate.errors(), QList<qint32>(8, E::None));
    ASSERT_FALSE(delegate.fractions.isEmpty());
    EXPECT_DOUBLE_EQ(delegate.fractions.last(), 1.0);
    // The engine's working folder is hidden, so it has to be asked for explicitly; none may be
    // left next to the extracted files.
    EXPECT_EQ(QDir(dest())
                  .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                  .filter(QStringLiteral(".VQEngine7z")),
              QStringList());
}

// The listing shows a line break in a name as "_", which matches no entry: chosen alone,
// such an entry fails instead of passing for extracted.
TEST_F(Engine7z, AnEntryThatCannotBeNamedIsNoSuccess)
{
    source(QStringLiteral("new\nline.txt"), "broken name");
    source(QStringLiteral("plain.txt"), "plain");
    const QString archive = make(QStringLiteral("x.7z"));
    auto engine = unpacker(archive);
    // The delegate sees the name as listed, "new_line.txt", while the archive holds
    // "new\nline.txt". The test above extracts the same name without trouble because there
    // everything is taken and no entry has to be picked by name.
    delegate.accept = [](const VQEngineEntry& entry) {
        return entry.path == QLatin1String("new_line.txt");
    };
    EXPECT_EQ(engine->extract(), E::Unknown);
    // plain.txt was declined, so it has no result at all, not even a success.
    EXPECT_EQ(delegate.results,
              (QList<QPair<QString, qint32>>{{QStringLiteral("new_line.txt"), E::Unknown}}));
    EXPECT_TRUE(noFiles());
}

// Two entries of one name: neither is lost.
TEST_F(Engine7z, KeepsBothOfTwoEntriesWithOneName)
{
    source(QStringLiteral("a.txt"), "one");
    source(QStringLiteral("b.txt"), "two");
    const QString archive =
        make(QStringLiteral("x.7z"), {}, {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // Renames b.txt inside the finished archive, which gives two entries called a.txt; a folder on
    // disk could not supply such a pair.
    ASSERT_EQ(
        sevenZip({QStringLiteral("rn"), archive, QStringLiteral("b.txt"), QStringLiteral("a.txt")}),
        0);
    auto engine = unpacker(archive);
    EXPECT_EQ(engine->extract(), E::None);
    const QStringList files = tree();
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    QList<QByteArray> contents;
    for (const QString& file : files)
        contents.append(VQTest::readFile(dest() + QLatin1Char('/') + file));
    // Which of the two files keeps the plain name is left open, so the contents are compared in
    // sorted order and the names not at all.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"one", "two"}));
}

// The program's own word on a link that points out, and our check after it wrote: either
// way the link is gone and reported, and the sentinel beside the destination is intact.
// No special file is made.
TEST_F(Engine7z, RefusesLinksPointingOutAndMasksSetIdBits)
{
    source(QStringLiteral("tool"), "#!/bin/sh\n");
    ::chmod(QFile::encodeName(path(QStringLiteral("src/tool"))).constData(), 06755);
    const QByteArray outside = QFile::encodeName(path(QStringLiteral("outside")));
    ASSERT_EQ(::symlink(outside.constData(),
                        QFile::encodeName(path(QStringLiteral("src/absolute"))).constData()),
              0);
    // src, dest and outside are neighbours, so this target leads to the sentinel from the
    // destination just as it does from the source folder. Writing through the extracted link would
    // change the sentinel.
    ASSERT_EQ(::symlink("../outside/sentinel.txt",
                        QFile::encodeName(path(QStringLiteral("src/climbing"))).constData()),
              0);
    // 7-Zip keeps a FIFO as an entry of its own (and would write an empty file for it).
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("src/pipe"))).constData(), 0644), 0);
    const QString archive = make(QStringLiteral("links.7z"));
    auto engine = unpacker(archive);
    // The first entry error: the FIFO, refused before the program runs.
    EXPECT_EQ(engine->extract(), E::SpecialFile);
    QList<QPair<QString, qint32>> results = delegate.results;
    // The refused FIFO and the extracted entries are reported at different stages; sorting by path
    // makes the comparison independent of that order.
    std::sort(results.begin(), results.end());
    const QList<QPair<QString, qint32>> expected = {{QStringLiteral("absolute"), E::UnsafePath},
                                                    {QStringLiteral("climbing"), E::UnsafePath},
                                                    {QStringLiteral("pipe"), E::SpecialFile},
                                                    {QStringLiteral("tool"), E::None}};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(tree(), QStringList{QStringLiteral("tool")});
    struct stat st;
    // lstat looks at the entry itself and would not follow a link put in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(dest() + QStringLiteral("/tool")).constData(), &st), 0);
    // The source had mode 06755. The mask 07777 keeps the set-id bits visible, so the expected
    // 0755 proves that 06000 was removed while the ordinary permissions stayed.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    expectOutsideUntouched();
}

// One way of supplying a password to an archive packed with "Right 1", and what the engine should
// make of it.
struct PasswordCase
{
    const char* name;
    bool encryptedHeaders;
    /// The password the engine knows before the pass (a saved or note password), or
    /// null to ask the delegate.
    const char* known;
    // What the delegate returns when it is asked; an empty text stands for no password given.
    const char* answer;
    qint32 result;
    // How often the delegate may be asked over parse() and extract() together.
    int requests;
};

// GoogleTest finds this by argument type and uses it to print the parameter in its messages. It
// has to stay in the namespace of the struct to be found.
void PrintTo(const PasswordCase& c, std::ostream* os)
{
    *os << c.name;
}

class Engine7zPassword : public Engine7z, public ::testing::WithParamInterface<PasswordCase>
{ };

// The password reaches the program on its standard input only: its arguments are read
// back from /proc while it runs (a stand-in that hands over to 7zz after a look).
TEST_P(Engine7zPassword, TakesThePasswordOnStandardInput)
{
    const PasswordCase& c = GetParam();
    source(QStringLiteral("a.txt"), "secret a");
    source(QStringLiteral("d/b.txt"), "secret b");
    // The space in the password checks that it arrives whole. -mhe=on encrypts the names as well,
    // so that even a listing needs the password.
    const QString archive = make(
        QStringLiteral("x.7z"),
        c.encryptedHeaders ? QStringList{QStringLiteral("-pRight 1"), QStringLiteral("-mhe=on")}
                           : QStringList{QStringLiteral("-pRight 1")});
    const QString seen = path(QStringLiteral("seen"));
    VQEngine7z::setProgramForTesting(path(QStringLiteral("spy")));
    // The script appends its arguments and its environment before it becomes 7zz, so the log
    // covers the listing and the extraction alike.
    ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("spy")),
                                  "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(seen) +
                                      "'\nenv >> '" + QFile::encodeName(seen) +
                                      "'\nexec 7zz \"$@\"\n"));
    ::chmod(QFile::encodeName(path(QStringLiteral("spy"))).constData(), 0755);

    auto engine = unpacker(archive);
    if (c.known)
        engine->setPassword(QString::fromUtf8(c.known));
    delegate.password = QString::fromUtf8(c.answer);
    const qint32 parsed = engine->parse();
    // With readable names the listing succeeds whatever the password is, and a wrong one shows
    // only in extract(). With encrypted names parse() already fails. In "contentWrong" parse()
    // gives None and extract() WrongPassword; in "headersWrong" both give WrongPassword.
    EXPECT_EQ(parsed, c.encryptedHeaders ? c.result : E::None);
    EXPECT_EQ(engine->extract(), c.result);
    // Counted after both calls: a password given during the listing has to be used again for the
    // extraction, without a second question.
    EXPECT_EQ(delegate.passwordRequests, c.requests);
    if (c.result == E::None) {
        EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/d/b.txt")), QByteArray("secret b"));
    } else {
        EXPECT_TRUE(noFiles()) << tree().join(QLatin1Char(',')).toStdString();
        // With encrypted names the archive stands for the entries nobody can name.
        EXPECT_TRUE(delegate.errors().contains(E::WrongPassword));
    }
    const QByteArray spied = VQTest::readFile(seen);
    EXPECT_FALSE(spied.isEmpty());
    for (const char* secret : {c.known, c.answer}) {
        // Null marks a password that was not supplied, and every text contains the empty one, so
        // both are left out of the search.
        if (secret && *secret) {
            EXPECT_FALSE(spied.contains(secret)) << spied.constData();
        }
    }
}

// A known password is tried without asking, right or wrong: "contentSavedWrong" fails with 0
// requests instead of turning to the delegate. Where nothing is known there is exactly 1 request,
// even if the answer is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Engine7zPassword,
    ::testing::Values(PasswordCase{"contentRight", false, nullptr, "Right 1", E::None, 1},
                      PasswordCase{"contentWrong", false, nullptr, "Wrong", E::WrongPassword, 1},
                      PasswordCase{"contentNone", false, nullptr, "", E::WrongPassword, 1},
                      PasswordCase{"contentSaved", false, "Right 1", "", E::None, 0},
                      PasswordCase{"contentSavedWrong", false, "Old", "", E::WrongPassword, 0},
                      PasswordCase{"headersRight", true, nullptr, "Right 1", E::None, 1},
                      PasswordCase{"headersWrong", true, nullptr, "Wrong", E::WrongPassword, 1},
                      PasswordCase{"headersNone", true, nullptr, "", E::WrongPassword, 1},
                      PasswordCase{"headersSaved", true, "Right 1", "", E::None, 0}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

// The entries the delegate accepts, by their exact names: "*", "?" and "[" match only
// themselves, and a name starting with "-" is no switch.
TEST_F(Engine7z, ExtractsOnlyTheChosenEntriesByExactName)
{
    // The odd names come with a companion that a pattern would catch: "we*" would also take "wex",
    // "w?" would take "wa", and "[ab]" would take "a". Any companion in the destination shows that
    // a name was read as a pattern.
    for (const char* name :
         {"we*", "wex", "w?", "wa", "[ab]", "a", "-x", "keep/in.txt", "keep/out.txt"})
        source(QString::fromUtf8(name), name);
    const QString archive = make(QStringLiteral("x.7z"), {QStringLiteral("-pRight")});
    auto engine = unpacker(archive);
    delegate.password = QStringLiteral("Right");
    // Choosing the folder "keep" must not bring in all it holds: keep/in.txt is chosen by its own
    // name and keep/out.txt has to stay away.
    const QStringList chosen = {QStringLiteral("we*"),  QStringLiteral("w?"),
                                QStringLiteral("[ab]"), QStringLiteral("-x"),
                                QStringLiteral("keep"), QStringLiteral("keep/in.txt")};
    delegate.accept = [&](const VQEngineEntry& entry) { return chosen.contains(entry.path); };
    EXPECT_EQ(engine->extract(), E::None);
    EXPECT_EQ(
        tree(),
        (QStringList{QStringLiteral("-x"), QStringLiteral("[ab]"), QStringLiteral("keep"),
                     QStringLiteral("keep/in.txt"), QStringLiteral("w?"), QStringLiteral("we*")}));
    // The archive has ten entries, nine files and the folder "keep". Only the six chosen ones get
    // a result.
    EXPECT_EQ(delegate.results.size(), chosen.size());
    EXPECT_EQ(delegate.passwordRequests, 1);
}

TEST_F(Engine7z, ListsWithoutWritingAnything)
{
    source(QStringLiteral("a.txt"), "a");
    source(QStringLiteral("d/b.txt"), "b");
    const QString archive =
        make(QStringLiteral("x.7z"), {QStringLiteral("-pRight"), QStringLiteral("-mhe=on")});
    auto engine = unpacker(archive);
    delegate.password = QStringLiteral("Right");
    // Every entry is offered and every one declined, so extract() has nothing to do and still
    // counts as a success.
    delegate.accept = [](const VQEngineEntry&) { return false; };
    EXPECT_EQ(engine->parse(), E::None);
    EXPECT_EQ(engine->extract(), E::None);
    QStringList offered;
    for (const VQEngineEntry& entry : std::as_const(delegate.offered)) {
        offered.append(entry.path);
        // A folder has no data to encrypt, so it is listed as not encrypted even in an archive
        // whose names and files are.
        EXPECT_EQ(entry.isEncrypted, !entry.directory()) << entry.path.toStdString();
    }
    offered.sort();
    EXPECT_EQ(
        offered,
        (QStringList{QStringLiteral("a.txt"), QStringLiteral("d"), QStringLiteral("d/b.txt")}));
    EXPECT_EQ(delegate.passwordRequests, 1) << "asked once, while listing";
    EXPECT_FALSE(QFileInfo::exists(dest()));
}

// A solid set in three volumes read from any of them; without its middle one it ends
// with the missing-volume error.
TEST_F(Engine7z, ReadsVolumeSetsFromAnyPart)
{
    // Random bytes do not compress, which fixes the number of volumes: 300 * 1024 = 307200 bytes
    // fill three volumes of 102400 exactly, and small.txt and the headers spill into a fourth. The
    // check on consumedArchiveFiles() relies on this. randomBytes() has to return the same bytes
    // for the same size, since the result is compared with a second call.
    source(QStringLiteral("big.bin"), VQTest::randomBytes(300 * 1024));
    source(QStringLiteral("small.txt"), "small");
    make(QStringLiteral("set.7z"), {QStringLiteral("-v100k"), QStringLiteral("-ms=on")});
    for (const char* part : {"set.7z.001", "set.7z.002", "set.7z.004"}) {
        QDir(dest()).removeRecursively();
        // Each part starts from an empty destination and a fresh delegate, so that files or
        // results of the previous round cannot make this one pass.
        delegate = VQEngineTestDelegate();
        auto engine = unpacker(path(QString::fromLatin1(part)));
        ASSERT_TRUE(engine) << part;
        EXPECT_EQ(engine->extract(), E::None) << part;
        EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/big.bin")),
                  VQTest::randomBytes(300 * 1024))
            << part;
        EXPECT_EQ(engine->consumedArchiveFiles().size(), 4) << part;
    }
    QDir(dest()).removeRecursively();
    // With .002 renamed the set is entered through .003, a part that exists itself, so the gap has
    // to be noticed from the numbering.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("set.7z.002")), path(QStringLiteral("gone"))));
    auto engine = unpacker(path(QStringLiteral("set.7z.003")));
    EXPECT_EQ(engine->parse(), E::Input);
    EXPECT_EQ(engine->extract(), E::Input);
    EXPECT_TRUE(noFiles());
}

struct BrokenCase
{
    const char* name;
    /// Cuts the archive to this fraction of its size, or overwrites bytes there.
    double at;
    bool truncate;
    qint32 result;
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class Engine7zBroken : public Engine7z, public ::testing::WithParamInterface<BrokenCase>
{ };

TEST_P(Engine7zBroken, LeavesACleanDestination)
{
    const BrokenCase& c = GetParam();
    // The 200000 equal bytes shrink to almost nothing and the 100000 random ones stay, so nearly
    // all of the archive is packed data. A position at 0.3 or 0.5 of its size therefore falls into
    // that data and not into the headers at either end.
    source(QStringLiteral("a.txt"), QByteArray(200000, 'a') + VQTest::randomBytes(100000));
    const QString archive = make(QStringLiteral("x.7z"), {}, {QStringLiteral("a.txt")});
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 at = qint64(double(file.size()) * c.at);
    if (c.truncate) {
        // A 7z archive keeps the header with its entries at the end, so cutting the file in half
        // removes it altogether.
        ASSERT_TRUE(file.resize(at));
    } else {
        file.seek(at);
        file.write(QByteArray(16, '\xff'));
    }
    // QFile buffers writes; the damage has to be on disk before the engine opens the archive.
    file.close();
    auto engine = unpacker(archive);
    // The return value is not checked, because the case states only what extract() gives. The call
    // puts a listing before the extraction, as a caller that shows the entries first would do.
    engine->parse();
    EXPECT_EQ(engine->extract(), c.result);
    EXPECT_TRUE(noFiles()) << tree().join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, Engine7zBroken,
                         ::testing::Values(BrokenCase{"damagedData", 0.3, false, E::Damaged},
                                           BrokenCase{"truncated", 0.5, true, E::Truncated}),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                             return info.param.name;
                         });

// One kind of misbehaving program, given as the shell commands that run in place of the
// extraction.
struct StandInCase
{
    const char* name;
    /// What the stand-in does when asked to extract.
    const char* body;
    // Whether the delegate asks for a stop as soon as progress has been seen.
    bool stop;
    qint32 result;
};

void PrintTo(const StandInCase& c, std::ostream* os)
{
    *os << c.name;
}

class Engine7zStandIn : public Engine7z, public ::testing::WithParamInterface<StandInCase>
{ };

// Whatever the program does, the run ends, with a clear error and nothing left behind;
// a program that ignores the stop request is killed.
TEST_P(Engine7zStandIn, EndsEveryRunCleanly)
{
    const StandInCase& c = GetParam();
    source(QStringLiteral("a.txt"), "a");
    const QString archive = make(QStringLiteral("x.7z"));
    standIn(c.body);
    auto engine = unpacker(archive);
    // Overriding engine() would hide the base class's other functions of that name, hence the
    // using declaration. The stop is tied to progress because the script sets its trap before it
    // prints any: an earlier request could end the program while it still obeys the signal.
    struct Stopper : VQEngineTestDelegate
    {
        using VQEngineTestDelegate::engine;
        bool stop = false;
        bool progressed = false;
        // The stand-in reports progress once it ignores the stop request.
        void engine(VQEngineUnpacker*, const VQEngineEntry&, qint64, qint64, qint64,
                    qint64) override
        {
            progressed = true;
        }
        bool engineShouldStopExtraction(VQEngineUnpacker*) override { return stop && progressed; }
    } stopper;
    stopper.stop = c.stop;
    // The first limit is the time granted to the program. Half a second is far below the 30
    // seconds the scripts sleep, so a silent program is given up long before it would end by
    // itself.
    VQEngine7zProcess::setLimits({std::chrono::milliseconds(500), 0});
    engine->setDelegate(&stopper);
    EXPECT_EQ(engine->extract(), c.result);
    EXPECT_TRUE(noFiles());
    const pid_t pid = pid_t(VQTest::readFile(path(QStringLiteral("pid"))).trimmed().toInt());
    // An unreadable id turns into 0, and kill() with 0 addresses the test's own process group,
    // which would say nothing about the program.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for still exists, so this also requires the engine to have collected it.
    EXPECT_NE(::kill(pid, 0), 0) << "the program is gone";
}

// The error comes from what the program did or said: death by a signal and silence give
// Unreadable, exit code 2 with "Data Error" gives Damaged, and the same code with an ERROR line
// that names nothing known gives Unknown. The nonsense case also sends bytes that are not UTF-8, a
// percentage of 999 and an empty ERROR line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Engine7zStandIn,
    ::testing::Values(
        StandInCase{"ignoresTheStop", "trap '' TERM\necho '  1% 1 - a.txt'\nsleep 30", true,
                    E::Stopped},
        StandInCase{"killedFromOutside", "echo '  1% 1 - a.txt'\nkill -9 $$", false, E::Unreadable},
        StandInCase{"talksNonsense",
                    "printf 'ERROR: \\377\\376 what\\n  999%% \\b\\b\\r\\nERROR:\\n'\nexit 2",
                    false, E::Unknown},
        StandInCase{"readsAndWritesNothing", "sleep 30", false, E::Unreadable},
        StandInCase{"exitsWithAnError", "echo 'ERROR: Data Error : a.txt'\nexit 2", false,
                    E::Damaged}),
    [](const ::testing::TestParamInfo<StandInCase>& info) { return info.param.name; });

// Stopped at its first progress, the program is ended at once and its working folder goes.
TEST_F(Engine7z, StopsThePassInTheMiddle)
{
    // 128 MiB of zeros pack into a small archive but take a while to write out, which leaves time
    // for progress to arrive before the program is done. The source is removed after packing to
    // free its space.
    source(QStringLiteral("zeros.bin"), QByteArray(128 * 1024 * 1024, '\0'));
    const QString archive = make(QStringLiteral("x.7z"), {QStringLiteral("-mx=1")});
    QFile::remove(path(QStringLiteral("src/zeros.bin")));
    // The stop is requested only from the progress callback, so the later check of stopping.stop
    // proves that the pass was really running when it was stopped and not refused at the start.
    struct StopAtProgress : VQEngineTestDelegate
    {
        using VQEngineTestDelegate::engine;
        bool stop = false;
        void engine(VQEngineUnpacker*, const VQEngineEntry&, qint64, qint64, qint64,
                    qint64) override
        {
            stop = true;
        }
        bool engineShouldStopExtraction(VQEngineUnpacker*) override { return stop; }
    } stopping;
    auto engine = unpacker(archive);
    engine->setDelegate(&stopping);
    EXPECT_EQ(engine->extract(), E::Stopped);
    EXPECT_TRUE(stopping.stop);
    // Hidden is included because the working folder has a name that starts with a dot.
    EXPECT_TRUE(QDir(dest()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A dictionary of 4 GB for 100 KB of zeros: the memory limit ends the program, which
// says so, and the run fails with the memory error.
TEST_F(Engine7z, EndsABombAtTheMemoryLimit)
{
    source(QStringLiteral("z.bin"), QByteArray(100000, '\0'));
    // -mhc=off leaves the header uncompressed, so that the script below can find and change the
    // coder's properties in it.
    const QString archive =
        make(QStringLiteral("x.7z"), {QStringLiteral("-mhc=off"), QStringLiteral("-m0=LZMA2")},
             {QStringLiteral("z.bin")});
    // Patches the dictionary size in the header and then repairs the checksums, without which the
    // archive would be rejected as damaged before any memory is requested. The order matters: the
    // header's checksum is stored at byte 28, and the checksum at byte 8 covers bytes 12 to 31, so
    // it has to be computed last.
    const QString program = QStringLiteral(R"(
import struct, sys, zlib
d = bytearray(open(sys.argv[1], "rb").read())
offset, size = struct.unpack_from("<QQ", d, 12)
at = d.find(b"\x21\x01", 32 + offset)
d[at + 2] = 40
struct.pack_into("<I", d, 28, zlib.crc32(d[32 + offset:32 + offset + size]))
struct.pack_into("<I", d, 8, zlib.crc32(d[12:32]))
open(sys.argv[1], "wb").write(d)
)");
    ASSERT_EQ(VQTest::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), program, archive}),
              0);
    // 512 << 20 is 536870912 bytes, or 512 MiB, well below the 4 GB asked for. The 30 seconds keep
    // the time limit from ending the program first, which would give another error.
    VQEngine7zProcess::setLimits({std::chrono::milliseconds(30000), quint64(512) << 20});
    auto engine = unpacker(archive);
    EXPECT_EQ(engine->extract(), E::OutOfMemory);
    EXPECT_TRUE(noFiles());
}

// Where the program is missing, libarchive reads 7z as before.
TEST_F(Engine7z, FallsBackToLibarchiveWithoutTheProgram)
{
    source(QStringLiteral("a.txt"), "plain");
    const QString archive = make(QStringLiteral("x.7z"));
    // Set before unpacker() is called, since that is where the engine is chosen. make() starts 7zz
    // directly and does not depend on this setting.
    VQEngine7z::setProgramForTesting(path(QStringLiteral("no-such-program")));
    EXPECT_FALSE(VQEngine7z::handles({archive}));
    auto engine = unpacker(archive);
    EXPECT_EQ(engine->extract(), E::None);
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/a.txt")), QByteArray("plain"));
}

// A delegate that wants every entry but resource forks, and says so in advance.
struct WantsEverything : VQEngineTestDelegate
{
    // This answer is available before any entry is listed, which is what lets an engine start
    // extracting beside the listing. It binds nothing: accept can still decline a single entry
    // later, and the head start must then be given up.
    VQEngineExtractionRule engineExtractionRule(VQEngineUnpacker*) override
    {
        VQEngineExtractionRule rule;
        rule.kind = VQEngineExtractionRule::AllButResourceForks;
        return rule;
    }
};

/// What the case does before it extracts.
enum Before { ExtractOnly, ParseFirst, ParseOnAnotherThread };

// One situation for an extraction started beside the listing, with the runs that show whether it
// was kept.
struct HeadStartCase
{
    const char* name;
    QStringList switches;
    /// The archive holds a FIFO too.
    bool fifo;
    /// An entry the delegate declines all the same, or none.
    const char* declined;
    // Decides which call, and which thread, starts the early extraction.
    Before before;
    /// The runs of the program, in the order they started.
    const char* runs;
    // The error of extract() as a whole, which can differ from the results of the single entries:
    // with a FIFO it is SpecialFile although the ordinary files arrive.
    qint32 result;
    QStringList tree;
};

void PrintTo(const HeadStartCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds a script that records each run of the program, so that a test can compare the order of the
// runs and make sure that none is still alive.
class Engine7zHeadStart : public Engine7z, public ::testing::WithParamInterface<HeadStartCase>
{
protected:
    /// A stand-in that notes each run ("x 123") and hands over to 7zz; a listing waits
    /// until the extraction started beside it has noted itself.
    void spy()
    {
        const QByteArray log = QFile::encodeName(path(QStringLiteral("runs")));
        // Listing and extraction start side by side, so their order in the log would be a matter
        // of luck. A listing therefore waits for a line that starts with "x ", at most 1000 times
        // 0.01 seconds, about ten seconds, and then goes on anyway, so that a missing extraction
        // fails the comparison instead of hanging the test. exec keeps the recorded process id
        // valid for 7zz.
        const QByteArray script = "#!/bin/sh\nif [ \"$1\" = l ]; then\n  i=0\n"
                                  "  while [ $i -lt 1000 ] && ! grep -q '^x ' '" +
            log + "' 2>/dev/null; do sleep 0.01; i=$((i+1)); done\nfi\necho \"$1 $$\" >> '" + log +
            "'\nexec 7zz \"$@\"\n";
        ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("spy")), script));
        ::chmod(QFile::encodeName(path(QStringLiteral("spy"))).constData(), 0755);
        VQEngine7z::setProgramForTesting(path(QStringLiteral("spy")));
    }
    /// The runs' commands in order; every run has ended.
    QString runs()
    {
        QStringList commands;
        for (const QByteArray& line : VQTest::readFile(path(QStringLiteral("runs"))).split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            // Passes over the empty piece after the last line break; a noted run has two words,
            // the command and the process id.
            if (words.size() != 2)
                continue;
            commands.append(QString::fromUtf8(words.first()));
            EXPECT_NE(::kill(pid_t(words.last().toInt()), 0), 0) << "run " << line.constData();
        }
        return commands.join(QLatin1Char(' '));
    }
};

// The extraction started beside the listing is kept where the pass would have run exactly
// it, and replaced by the usual run otherwise: the result is the usual one either way,
// and nothing of a dropped run is left.
TEST_P(Engine7zHeadStart, EndsAsTheUsualRun)
{
    const HeadStartCase& c = GetParam();
    source(QStringLiteral("a.txt"), "a");
    source(QStringLiteral("d/b.txt"), "b");
    if (c.fifo) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("src/pipe"))).constData(), 0644),
                  0);
    }
    const QString archive = make(QStringLiteral("x.7z"), c.switches);
    spy();
    WantsEverything wants;
    wants.password = QStringLiteral("Right");
    // The extraction rule still promises everything, so the engine learns of the refusal only when
    // the entry is offered.
    if (c.declined) {
        wants.accept = [&c](const VQEngineEntry& entry) {
            return entry.path != QLatin1String(c.declined);
        };
    }
    auto engine = unpacker(archive);
    engine->setDelegate(&wants);
    if (c.before == ParseFirst) {
        EXPECT_EQ(engine->parse(), E::None);
    } else if (c.before == ParseOnAnotherThread) {
        // That thread's end ends what it started.
        std::thread([&] { EXPECT_EQ(engine->parse(), E::None); }).join();
    }
    EXPECT_EQ(engine->extract(), c.result);
    EXPECT_EQ(tree(), c.tree);
    // The results are sorted before the comparison, so this list has to be in order too. The trees
    // of the cases are sorted, and "pipe" comes after "d/b.txt", so it can simply be appended.
    QList<QPair<QString, qint32>> expected;
    for (const QString& item : c.tree)
        expected.append({item, E::None});
    if (c.fifo)
        expected.append({QStringLiteral("pipe"), E::SpecialFile});
    QList<QPair<QString, qint32>> results = wants.results;
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, expected);
    if (c.result == E::None) {
        ASSERT_FALSE(wants.fractions.isEmpty());
        EXPECT_DOUBLE_EQ(wants.fractions.last(), 1.0);
    }
    // The only switches used by the cases set a password, so an empty list means that nobody may
    // be asked. Otherwise one request has to serve the listing and the repeated extraction.
    EXPECT_EQ(wants.passwordRequests, c.switches.isEmpty() ? 0 : 1);
    EXPECT_EQ(runs(), QString::fromLatin1(c.runs));
}

// In sorted order, because it is compared as it stands with the listed tree and with the sorted
// results.
const QStringList kEverything = {QStringLiteral("a.txt"), QStringLiteral("d"),
                                 QStringLiteral("d/b.txt")};

// "x l" means that the extraction started beside the listing was kept; a second "x" means that it
// was dropped and the usual run took its place. That happens if an entry is declined, a FIFO has
// to be refused, a password is needed, or the thread that started the extraction has ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, Engine7zHeadStart,
    ::testing::Values(
        HeadStartCase{"kept", {}, false, nullptr, ExtractOnly, "x l", E::None, kEverything},
        HeadStartCase{
            "keptAfterParse", {}, false, nullptr, ParseFirst, "x l", E::None, kEverything},
        HeadStartCase{"parsedOnAnotherThread",
                      {},
                      false,
                      nullptr,
                      ParseOnAnotherThread,
                      "x l x",
                      E::None,
                      kEverything},
        HeadStartCase{"declined",
                      {},
                      false,
                      "d/b.txt",
                      ExtractOnly,
                      "x l x",
                      E::None,
                      {QStringLiteral("a.txt"), QStringLiteral("d")}},
        HeadStartCase{
            "specialEntry", {}, true, nullptr, ExtractOnly, "x l x", E::SpecialFile, kEverything},
        HeadStartCase{"encrypted",
                      {QStringLiteral("-pRight")},
                      false,
                      nullptr,
                      ParseFirst,
                      "x l x",
                      E::None,
                      kEverything},
        HeadStartCase{"encryptedNames",
                      {QStringLiteral("-pRight"), QStringLiteral("-mhe=on")},
                      false,
                      nullptr,
                      ExtractOnly,
                      "x l x",
                      E::None,
                      kEverything}),
    [](const ::testing::TestParamInfo<HeadStartCase>& info) { return info.param.name; });

// A pass stopped while the archive is listed, and an unpacker that parses and never
// extracts: the extraction started for them ends, and the destination it made is gone.
TEST_F(Engine7zHeadStart, LeavesNothingWhereNoPassFollows)
{
    source(QStringLiteral("a.txt"), "a");
    const QString archive = make(QStringLiteral("x.7z"));
    spy();
    // Asks for a stop from the first question on, so the pass ends although an extraction may
    // already be running beside the listing.
    struct Stopping : WantsEverything
    {
        bool engineShouldStopExtraction(VQEngineUnpacker*) override { return true; }
    } stopping;
    {
        auto engine = unpacker(archive);
        engine->setDelegate(&stopping);
        EXPECT_EQ(engine->extract(), E::Stopped);
    }
    EXPECT_FALSE(QFileInfo::exists(dest()));
    // Called only for its check that each noted run has ended; the commands are not compared here.
    runs();
    // The old "x" line would let the next listing go ahead without waiting, and it would show up
    // in the final comparison.
    QFile::remove(path(QStringLiteral("runs")));
    WantsEverything wants;
    {
        auto engine = unpacker(archive);
        engine->setDelegate(&wants);
        EXPECT_EQ(engine->parse(), E::None);
        // While the unpacker lives, the early extraction is kept for an extract() that may follow,
        // and so is the destination it made. Leaving this block destroys the unpacker, which has
        // to end the run and remove the folder.
        EXPECT_TRUE(QFileInfo::exists(dest()));
    }
    EXPECT_FALSE(QFileInfo::exists(dest()));
    EXPECT_EQ(runs(), QStringLiteral("x l"));
}

struct MessageCase
{
    const char* line;
    qint32 error;
    // The entry the message is about, or an empty text if it names none.
    const char* subject;
};

TEST(Engine7zOutput, NamesEachMessage)
{
    // Similar wordings have to be kept apart: "Data Error" alone is damage, but "Data Error in
    // encrypted file" points to the password. The subject is all that follows the message, so
    // "Data Error : a : b.txt" gives "a : b.txt" and is not cut again at the second colon. A
    // message about the archive or a volume has an empty subject, even where it mentions a file
    // name.
    const MessageCase cases[] = {
        {"ERROR: Data Error in encrypted file. Wrong password? : d/a b.txt", E::WrongPassword,
         "d/a b.txt"},
        {"ERROR: CRC Failed in encrypted file. Wrong password? : x", E::WrongPassword, "x"},
        {"ERROR: x.7z : Cannot open encrypted archive. Wrong password?", E::WrongPassword, ""},
        {"ERROR: Data Error : a : b.txt", E::Damaged, "a : b.txt"},
        {"ERROR: CRC Failed : a.txt", E::Checksum, "a.txt"},
        {"ERROR: Unsupported Method : a.txt", E::Unsupported, "a.txt"},
        {"ERROR: Dangerous link path was ignored : out : ../../etc", E::UnsafePath,
         "out : ../../etc"},
        {"ERROR: Missing volume : x.7z.002", E::Input, ""},
        {"ERROR: Cannot open output file : errno=28 : No space left on device : /d/a", E::Output,
         "errno=28 : No space left on device : /d/a"},
        {"Unexpected end of archive", E::Truncated, ""},
        {"ERROR: Headers Error", E::Damaged, ""},
        {"ERROR: x : Cannot open the file as archive", E::NotAnArchive, ""},
    };
    for (const MessageCase& c : cases) {
        const std::optional<VQEngine7zOutput::Message> message =
            VQEngine7zOutput::classify(QString::fromUtf8(c.line));
        // Has to be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(message) << c.line;
        EXPECT_EQ(message->error, c.error) << c.line;
        EXPECT_EQ(message->subject, QString::fromUtf8(c.subject)) << c.line;
    }
    EXPECT_FALSE(VQEngine7zOutput::classify(QStringLiteral("Everything is Ok")));
}

// Progress comes between backspaces, the prompt without a line break, and only the
// program's own message lines count (an entry may be named like a message).
TEST(Engine7zOutput, ReadsAStreamInPieces)
{
    VQEngine7zOutput output;
    const QByteArray stream = "Extracting archive: x.7z\n\nEnter password (will not be echoed):";
    // The first 26 bytes are the opening line and its two line breaks, so a cut at 30 falls after
    // "Ente". The prompt may be recognised only once the second piece has completed it.
    output.feed(stream.left(30));
    EXPECT_FALSE(output.takePasswordPrompt());
    output.feed(stream.mid(30));
    EXPECT_TRUE(output.takePasswordPrompt());
    // Begins with the line break that ends the prompt's line, which must not count as a second
    // prompt. The backspaces then separate three progress texts, 0%, 42% and 100%. The first
    // "ERROR:" follows "42% 3 - " and is an entry's name; the second stands at the start of its
    // own text and is a real message.
    output.feed("\n  0%\b\b\b\b    \b\b\b\b 42% 3 - ERROR: Data Error : x\b\b\b\b\b"
                "ERROR: CRC Failed : b.txt\n100% 4 - c.txt");
    // Nothing follows "c.txt", not even a line break, so the end of the stream has to be
    // announced.
    output.finish();
    EXPECT_FALSE(output.takePasswordPrompt()) << "the same prompt, now at its line break";
    const QList<VQEngine7zOutput::Progress> progress = output.takeProgress();
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress.at(1).percent, 42);
    EXPECT_EQ(progress.at(1).name, QStringLiteral("ERROR: Data Error : x"));
    EXPECT_EQ(progress.at(2).name, QStringLiteral("c.txt"));
    const QList<VQEngine7zOutput::Message> messages = output.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().error, E::Checksum);
    EXPECT_EQ(messages.first().subject, QStringLiteral("b.txt"));
}

TEST(Engine7zListing, ReadsTypesModesAndEncryption)
{
    // The part above the dashes describes the archive itself, so its "Path = x.7z" is no entry and
    // five remain. The entries are separated by blank lines, and several leave out fields such as
    // the packed size or the encryption mark.
    const QByteArray text = "Listing archive: x.7z\n--\nPath = x.7z\nType = 7z\n\n----------\n"
                            "Path = d\nSize = 0\nAttributes = D drwxr-xr-x\nEncrypted = -\n\n"
                            "Path = d/tool\nSize = 10\nPacked Size = 8\n"
                            "Attributes = A -rwsr-sr-T\nEncrypted = +\n\n"
                            "Path = l\nSize = 3\nAttributes = A lrwxrwxrwx\n\n"
                            "Path = p\nSize = 0\nAttributes = A prw-r--r--\n\n"
                            "Path = win.txt\nSize = 5\nAttributes = A\n";
    const std::optional<VQEngine7zListing> listing = VQEngine7zListing::parse(text);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->type, QStringLiteral("7z"));
    ASSERT_EQ(listing->entries.size(), 5);
    EXPECT_TRUE(listing->entries.at(0).directory);
    // From "-rwsr-sr-T": "rws" is 04700, "r-s" is 02050 and "r-T" is 01004, since a capital T is
    // the sticky bit without the right to execute. Together they make 07754.
    EXPECT_EQ(listing->entries.at(1).mode, 07754u);
    EXPECT_EQ(listing->entries.at(1).packedSize, 8);
    EXPECT_TRUE(listing->entries.at(1).encrypted);
    EXPECT_TRUE(listing->entries.at(2).symlink);
    EXPECT_TRUE(listing->entries.at(3).special);
    // "A" alone carries no Unix mode, which is reported as 0 and must not turn the entry into a
    // folder.
    EXPECT_EQ(listing->entries.at(4).mode, 0u);
    EXPECT_FALSE(listing->entries.at(4).directory);
    EXPECT_TRUE(listing->anyEncrypted);
    // 0 + 10 + 3 + 0 + 5, the unpacked sizes; the packed size of 8 does not count.
    EXPECT_EQ(listing->totalSize, 18);
    // Output without a listing gives no value at all, so a failed run cannot be mistaken for an
    // empty archive.
    EXPECT_FALSE(VQEngine7zListing::parse("ERROR: x.7z : Cannot open the file as archive\n"));
}

} // namespace
