/*
 * Makes small archives with command line tools, scripts or a zip writer, sends them through the
 * engine's parse and extract passes, and compares error numbers, counters and the files that come
 * out. The fixture gives each test a temporary folder, with src for the input and dest for the
 * output, and a recording delegate whose answers are set before the pass that asks for them.
 * Engines made one after another in a test share that delegate and dest, so records and files add
 * up unless the test clears them. The parameterized suites reuse the fixture for formats, name
 * encodings and encrypted archives. A tool that is missing or fails makes its test fail, not skip.
 */
#include "VQEngineTestDelegate.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/VQLAWrapper.h"
#include "VQArchiveKit/engine/VQEngine7z.h"
#include "VQArchiveKit/engine/VQEngineEncodings.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using VQTestArchives::ZipEntry;

// Engines are local to the test bodies and so are gone before the delegate they point to.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Tools run in src, so it must exist even before a file is written there. dest is not
        // made, since some tests check that the engine leaves it missing.
        QDir().mkpath(path(QStringLiteral("src")));
    }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString dest() const { return path(QStringLiteral("dest")); }
    // A failed write marks the test as failed but returns only from this helper; the test body
    // goes on.
    void source(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(VQTest::writeFile(path(QStringLiteral("src/") + name), bytes));
    }
    // Runs in src, so arguments name files relative to it and a new archive lands there too.
    // Returns the tool's exit status, 0 for success.
    int tool(const QString& program, const QStringList& arguments)
    {
        return VQTest::runTool(program, arguments, path(QStringLiteral("src")));
    }
    // Returns null when the archive cannot be opened. The engine gets the shared delegate and
    // dest, both of which a test can still change before a pass.
    std::shared_ptr<VQEngineUnpacker> unpacker(const QString& archive)
    {
        auto engine = VQEngineUnpacker::unpackerForPath(archive);
        if (engine) {
            engine->setDelegate(&delegate);
            engine->setDestination(dest());
        }
        return engine;
    }
    QStringList tree() const { return VQTest::listTree(dest()); }

    QTemporaryDir dir;
    VQEngineTestDelegate delegate;
};

// An rpm package of a.txt and d/b.txt: the lead and two empty headers before a gzipped
// cpio payload are all libarchive reads of it.
const char* const kRpmWriter = R"(
import struct, subprocess, sys
payload = subprocess.run(["bsdtar", "--format", "newc", "-czf", "-", "a.txt", "d"],
                         check=True, capture_output=True).stdout
lead = struct.pack(">4sBBhh66shh16s", b"\xed\xab\xee\xdb", 3, 0, 0, 1, b"x-1.0-1", 1, 5, b"")
header = b"\x8e\xad\xe8\x01\0\0\0\0" + struct.pack(">II", 0, 0)
open(sys.argv[1], "wb").write(lead + header + header + payload)
)";

// A web archive holding a.txt and d/b.txt as resource records.
const char* const kWarcWriter = R"(
import sys
def record(uri, data):
    head = ("WARC/1.0\r\nWARC-Type: resource\r\nWARC-Target-URI: %s\r\n"
            "WARC-Date: 2024-01-01T00:00:00Z\r\nContent-Length: %d\r\n\r\n" % (uri, len(data)))
    return head.encode() + data + b"\r\n\r\n"
out = record("file:///a.txt", open("a.txt", "rb").read())
out += record("file:///d/b.txt", open("d/b.txt", "rb").read())
open(sys.argv[1], "wb").write(out)
)";

// Every format of the list goes through the same two passes; parse counts what it can.
struct FormatCase
{
    // Part of the test's name, so letters and digits only.
    const char* name;
    // The file the command leaves in src.
    const char* archive;
    QStringList command; // run in src/, making the archive from a.txt and d/b.txt
    int parsedEntries; // 0: read through a compression filter, counted on extraction
};

// Lets gtest name the case in its messages instead of dumping bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface only adds the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from EngineTest.
class EngineFormats : public EngineTest, public ::testing::WithParamInterface<FormatCase>
{ };

// The parsed count is checked twice: right after parse against the case's number, and after
// extract, when it must be above 0 even for the formats that parse could not count.
TEST_P(EngineFormats, ParsesAndExtractsEveryEntry)
{
    const FormatCase& c = GetParam();
    source(QStringLiteral("a.txt"), "alpha\n");
    source(QStringLiteral("d/b.txt"), QByteArray(5000, 'b'));
    // A copy, because takeFirst removes the program from the list and the parameter is const.
    QStringList command = c.command;
    const QString program = command.takeFirst();
    ASSERT_EQ(tool(program, command), 0);
    auto engine = unpacker(path(QStringLiteral("src/") + QLatin1String(c.archive)));
    ASSERT_TRUE(engine);

    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->numberOfParsedEntries(), c.parsedEntries);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/a.txt")), QByteArray("alpha\n"));
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/d/b.txt")), QByteArray(5000, 'b'));
    EXPECT_GT(engine->numberOfParsedEntries(), 0) << "a complete pass counts the entries";
    // At least the two files; most formats also hold an entry for the folder d, the web archive
    // does not.
    EXPECT_GE(engine->numberOfExtractedEntries(), 2);
    ASSERT_FALSE(delegate.fractions.isEmpty());
    // Progress has to end at exactly the whole, also for compressed archives whose entries were
    // not counted beforehand.
    EXPECT_DOUBLE_EQ(delegate.fractions.last(), 1.0);
}

// A count of 3 stands for a.txt, d and d/b.txt. The web archive has just its two records, so 2.
// The cases with 0 have to be unpacked to be counted. Commands with a pipe go through sh.
INSTANTIATE_TEST_SUITE_P(
    Formats, EngineFormats,
    ::testing::Values(
        FormatCase{"zip", "x.zip", {"zip", "-qr", "x.zip", "a.txt", "d"}, 3},
        FormatCase{"sevenZip", "x.7z", {"7zz", "a", "-bd", "x.7z", "a.txt", "d"}, 3},
        FormatCase{"tar", "x.tar", {"bsdtar", "-cf", "x.tar", "a.txt", "d"}, 3},
        FormatCase{"tarGz", "x.tar.gz", {"bsdtar", "-czf", "x.tar.gz", "a.txt", "d"}, 0},
        FormatCase{"tarXz", "x.tar.xz", {"bsdtar", "-cJf", "x.tar.xz", "a.txt", "d"}, 0},
        FormatCase{
            "tarZstd", "x.tar.zst", {"bsdtar", "--zstd", "-cf", "x.tar.zst", "a.txt", "d"}, 0},
        FormatCase{
            "cpio", "x.cpio", {"bsdtar", "--format", "cpio", "-cf", "x.cpio", "a.txt", "d"}, 3},
        FormatCase{
            "tarLzip", "x.tar.lz", {"sh", "-c", "bsdtar -cf - a.txt d | lzip > x.tar.lz"}, 0},
        FormatCase{
            "uuencoded", "x.uu", {"sh", "-c", "bsdtar -cf - a.txt d | uuencode x.tar > x.uu"}, 0},
        FormatCase{"rpm", "x.rpm", {"python3", "-c", kRpmWriter, "x.rpm"}, 0},
        FormatCase{"warc", "x.warc", {"python3", "-c", kWarcWriter, "x.warc"}, 2}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// A gzip file holds one stream and no list of entries, so the output's name comes from the
// archive: notes.txt.gz gives notes.txt. The original kept by -k lies in src and cannot be
// mistaken for the result in dest.
TEST_F(EngineTest, LoneCompressedFileIsNamedAfterTheArchive)
{
    source(QStringLiteral("notes.txt"), "plain notes\n");
    ASSERT_EQ(tool(QStringLiteral("gzip"), {QStringLiteral("-k"), QStringLiteral("notes.txt")}), 0);
    auto engine = unpacker(path(QStringLiteral("src/notes.txt.gz")));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    EXPECT_EQ(tree(), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/notes.txt")), QByteArray("plain notes\n"));
}

TEST_F(EngineTest, ZisofsFilesThatEndInZerosComeOutWhole)
{
    // libarchive leaves a compressed ISO 9660 file's blocks of zeros as holes, so the
    // data it hands over ends before the file does.
    const QByteArray zeros = QByteArray("head") + QByteArray(200000, '\0');
    source(QStringLiteral("iso/zeros.bin"), zeros);
    source(QStringLiteral("iso/text.txt"), "text\n");
    // The zisofs filter is set on everything below the root before the commit writes the image, so
    // both files are stored compressed.
    ASSERT_EQ(tool(QStringLiteral("xorriso"),
                   {QStringLiteral("-outdev"), QStringLiteral("x.iso"), QStringLiteral("-map"),
                    QStringLiteral("iso"), QStringLiteral("/"), QStringLiteral("-set_filter_r"),
                    QStringLiteral("--zisofs"), QStringLiteral("/"), QStringLiteral("--"),
                    QStringLiteral("-commit")}),
              0);
    auto engine = unpacker(path(QStringLiteral("src/x.iso")));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    // All 200004 bytes must be there: 4 of "head" and 200000 zeros. A writer that stopped at the
    // last data block would leave a shorter file.
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/zeros.bin")), zeros);
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/text.txt")), QByteArray("text\n"));
}

TEST_F(EngineTest, BackslashSeparatesFoldersOnlyInZipsMadeOnWindows)
{
    // Our own writer marks its zips as made on Unix, where "\\" is part of a name.
    source(QStringLiteral("tree/back\\slash.txt"), "unix");
    // The wrapper reports through a callback, so the test waits for it before it opens the zip.
    auto wrapper = std::make_shared<VQLAWrapper>();
    int calls = 0;
    bool zipped = false;
    wrapper->archiveZipFile({path(QStringLiteral("src/tree"))}, path(QStringLiteral("ours.zip")),
                            QStringLiteral("tree"), QString(), 6, false, 0, nullptr,
                            [&](bool success, bool, const QString&, VQLABaseWrapper*) {
                                ++calls;
                                zipped = success;
                            });
    // The callback writes to calls and zipped by reference, so the test must not move on before it
    // has run. The counter tells "not finished" apart from "finished without success".
    ASSERT_TRUE(VQTest::waitUntil([&] { return calls > 0; }));
    ASSERT_TRUE(zipped);
    // One zip with an entry of each kind.
    ASSERT_TRUE(VQTestArchives::writeZip(
        path(QStringLiteral("mixed.zip")),
        {ZipEntry{"unix\\name.txt", "u"}, ZipEntry{"dos\\file.txt", "d", false, false, true}}));

    // Both zips are extracted into the same dest, so the listing below covers them together.
    for (const QString& name : {QStringLiteral("ours.zip"), QStringLiteral("mixed.zip")}) {
        auto engine = unpacker(path(name));
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->parse(), VQEngineError::None);
        EXPECT_EQ(engine->extract(), VQEngineError::None);
    }
    // "\\" is a single backslash in these literals. Only the entry marked as made on Windows is
    // split, into dos and file.txt; the other two keep the backslash in their names.
    EXPECT_EQ(tree().join(QLatin1Char(' ')).toStdString(),
              "dos dos/file.txt tree tree/back\\slash.txt unix\\name.txt");
}

TEST_F(EngineTest, PlainFilesAndTextAreNoArchives)
{
    source(QStringLiteral("list.zip"), "not a zip at all, just text\n");
    auto engine = unpacker(path(QStringLiteral("src/list.zip")));
    // Opening checks only that there is a file to read. A missing path or a folder gives null, as
    // the end of this test shows.
    ASSERT_TRUE(engine) << "the file opens; the parse tells it is no archive";
    EXPECT_EQ(engine->parse(), VQEngineError::NotAnArchive);
    // The extraction repeats the parse's verdict, and must do so before it creates the
    // destination.
    EXPECT_EQ(engine->extract(), VQEngineError::NotAnArchive);
    EXPECT_FALSE(QFileInfo::exists(dest()));
    EXPECT_EQ(VQEngineUnpacker::unpackerForPath(path(QStringLiteral("src/missing.zip"))), nullptr);
    EXPECT_EQ(VQEngineUnpacker::unpackerForPath(path(QStringLiteral("src"))), nullptr);
}

TEST_F(EngineTest, RefusedEntriesWriteNothingAndNeedNoDestination)
{
    source(QStringLiteral("a.txt"), "a");
    ASSERT_EQ(tool(QStringLiteral("zip"),
                   {QStringLiteral("-q"), QStringLiteral("x.zip"), QStringLiteral("a.txt")}),
              0);
    auto engine = unpacker(path(QStringLiteral("src/x.zip")));
    // Takes back the destination that unpacker() set, so a pass that tried to write would have
    // nowhere to go.
    engine->setDestination(QString());
    delegate.accept = [](const VQEngineEntry&) { return false; };
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    ASSERT_EQ(delegate.offered.size(), 1);
    EXPECT_EQ(delegate.offered.first().path, QStringLiteral("a.txt"));
    EXPECT_EQ(delegate.offered.first().size, 1);
    EXPECT_FALSE(delegate.offered.first().hasResourceForkKey());
    // A refused entry is offered but gets no result, and the pass still ends with None.
    EXPECT_TRUE(delegate.results.isEmpty());
}

// Both places where a Mac fork is stored must carry the key: the __MACOSX folder and a "._" file
// beside its original.
TEST_F(EngineTest, ResourceForksCarryTheirKey)
{
    ASSERT_TRUE(VQTestArchives::writeZip(
        path(QStringLiteral("mac.zip")),
        {ZipEntry{"photo.jpg", "jpeg"}, ZipEntry{"__MACOSX/._photo.jpg", "fork"},
         ZipEntry{"docs/._note.txt", "fork"}, ZipEntry{"docs/note.txt", "note"}}));
    auto engine = unpacker(path(QStringLiteral("mac.zip")));
    // Refusing the entries with the key is how a caller leaves forks out.
    delegate.accept = [](const VQEngineEntry& entry) { return !entry.hasResourceForkKey(); };
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    QStringList forks;
    for (const VQEngineEntry& entry : std::as_const(delegate.offered)) {
        if (entry.hasResourceForkKey())
            forks.append(entry.path);
    }
    EXPECT_EQ(
        forks,
        (QStringList{QStringLiteral("__MACOSX/._photo.jpg"), QStringLiteral("docs/._note.txt")}));
    // No __MACOSX folder either: a refused entry leaves no parent folder behind.
    EXPECT_EQ(tree(),
              (QStringList{QStringLiteral("docs"), QStringLiteral("docs/note.txt"),
                           QStringLiteral("photo.jpg")}));
}

TEST_F(EngineTest, EnclosingFolderOnlyForSeveralTopLevelItems)
{
    ASSERT_TRUE(VQTestArchives::writeZip(
        path(QStringLiteral("many.zip")),
        {ZipEntry{"a.txt", "a"}, ZipEntry{"b.txt", "b"}, ZipEntry{"__MACOSX/._a.txt", "fork"}}));
    ASSERT_TRUE(
        VQTestArchives::writeZip(path(QStringLiteral("solo.zip")),
                                 {ZipEntry{"top/", "", false, true}, ZipEntry{"top/a.txt", "a"},
                                  ZipEntry{"__MACOSX/top/._a.txt", "fork"}}));
    // The forks are refused here, but their __MACOSX folder must not count as another top-level
    // item; otherwise solo.zip would have two.
    delegate.accept = [](const VQEngineEntry& entry) { return !entry.hasResourceForkKey(); };
    for (const QString& name : {QStringLiteral("many.zip"), QStringLiteral("solo.zip")}) {
        auto engine = unpacker(path(name));
        // With this set, many.zip has two items at the top, so they go into a folder named after
        // the archive, while solo.zip has only top, which lands directly in dest.
        engine->setRemovesEnclosingFolderForSoloItems(true);
        EXPECT_EQ(engine->parse(), VQEngineError::None);
        EXPECT_EQ(engine->extract(), VQEngineError::None);
    }
    EXPECT_EQ(tree(),
              (QStringList{QStringLiteral("many"), QStringLiteral("many/a.txt"),
                           QStringLiteral("many/b.txt"), QStringLiteral("top"),
                           QStringLiteral("top/a.txt")}));
}

TEST_F(EngineTest, StopEndsThePassWithThirteen)
{
    ASSERT_TRUE(VQTestArchives::writeZip(
        path(QStringLiteral("x.zip")),
        {ZipEntry{"a.txt", "a"}, ZipEntry{"b.txt", "b"}, ZipEntry{"c.txt", "c"}}));
    auto engine = unpacker(path(QStringLiteral("x.zip")));
    // The delegate asks for a stop once one result is recorded, so a.txt is finished and b.txt
    // must not be written.
    delegate.stopAfterEntries = 1;
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::Stopped);
    EXPECT_EQ(engine->numberOfExtractedEntries(), 1);
    EXPECT_EQ(tree(), QStringList{QStringLiteral("a.txt")});
}

// Names stored in a legacy encoding reach the disk in the encoding the delegate names.
struct NameCase
{
    const char* name;
    // Serves twice: to encode the names stored in the zip and as the delegate's answer when the
    // engine asks.
    const char* encoding;
    // The names as they should appear on disk. Each must be expressible in the encoding above.
    QStringList names;
};

// Failure messages show the case's name, not its bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineNames : public EngineTest, public ::testing::WithParamInterface<NameCase>
{ };

// Stores names as raw legacy bytes, has the delegate name the encoding, and looks the files up
// under their Unicode names.
TEST_P(EngineNames, LandInTheChosenEncoding)
{
    const NameCase& c = GetParam();
    QList<ZipEntry> entries;
    // Each file contains its own name in UTF-8, so two entries swapped or written over each other
    // show up when the contents are compared.
    for (const QString& name : c.names)
        entries.append(ZipEntry{VQTestArchives::encode(c.encoding, name), name.toUtf8()});
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("names.zip")), entries));
    auto engine = unpacker(path(QStringLiteral("names.zip")));
    delegate.nameEncoding = QString::fromLatin1(c.encoding);
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    // The count spans both passes: a name asked about in parse and again in extract would double
    // it.
    ASSERT_EQ(delegate.names.size(), c.names.size()) << "asked once for every foreign name";
    for (const QString& name : c.names) {
        EXPECT_EQ(VQTest::readFile(dest() + QLatin1Char('/') + name), name.toUtf8())
            << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, EngineNames,
    ::testing::Values(
        NameCase{"ShiftJis", "Shift_JIS", {"写真.jpg", "資料の一覧.txt", "夏休み.png"}},
        NameCase{"Gb18030", "GB18030", {"照片.jpg", "会议记录.docx", "旅行计划.txt"}},
        NameCase{"EucKr", "EUC-KR", {"사진.jpg", "회의록.docx", "여행계획.txt"}},
        NameCase{"Cp866", "IBM866", {"Фото.jpg", "протокол.docx", "план поездки.txt"}},
        NameCase{"Cp437", "IBM437", {"Café.txt", "menü.txt", "Größe.docx"}}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST_F(EngineTest, GuessesTheEncodingOverAllNamesOfTheArchive)
{
    // One short name says nothing; the names of the archive together do.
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
    // The bytes are stored without any hint of their encoding from the test, and nameEncoding
    // stays empty, so the engine depends on its own guess.
    QList<ZipEntry> entries;
    for (const QString& name : names)
        entries.append(ZipEntry{VQTestArchives::encode("Shift_JIS", name), "x"});
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("ja.zip")), entries));
    auto engine = unpacker(path(QStringLiteral("ja.zip")));
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    ASSERT_FALSE(delegate.names.isEmpty());
    // The very first question must already carry the guess made from all the names, with its
    // confidence; a guess that grew name by name would be weak here.
    const VQEngineString& first = delegate.names.first();
    EXPECT_EQ(first.encoding(), VQEngineEncodings::ShiftJIS);
    EXPECT_GE(first.confidence(), 0.8);
    EXPECT_TRUE(first.canDecodeWithEncoding(VQEngineEncodings::ShiftJIS));
    // The stored bytes are not valid UTF-8, which rules that encoding out whatever the guess.
    EXPECT_FALSE(first.canDecodeWithEncoding(VQEngineEncodings::UTF8));
    // The delegate gave no answer: the engine read the names with its guess.
    EXPECT_EQ(tree().size(), names.size() + 3) << tree().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/日記.txt")), QByteArray("x"));
}

TEST_F(EngineTest, ZipPasswordIsGivenOncePerEntryInTheChosenEncoding)
{
    // The zip is locked with these bytes, not with the UTF-8 form of the same two characters.
    const QByteArray password = VQTestArchives::encode("Shift_JIS", QStringLiteral("秘密"));
    ASSERT_TRUE(VQTestArchives::writeZip(path(QStringLiteral("locked.zip")),
                                         {ZipEntry{"a.txt", "secret a"}, ZipEntry{"b.txt", "b"}},
                                         password));
    {
        // The inner block ends this engine before the delegate is reset for the second run.
        auto engine = unpacker(path(QStringLiteral("locked.zip")));
        delegate.password = QStringLiteral("秘密"); // as UTF-8 its bytes differ
        EXPECT_EQ(engine->parse(), VQEngineError::None);
        // The delegate names no password encoding here, so the right characters become the wrong
        // bytes.
        EXPECT_EQ(engine->extract(), VQEngineError::WrongPassword);
        // Two entries fail, yet there is one request: the second entry uses the password already
        // given, right or wrong.
        EXPECT_EQ(delegate.passwordRequests, 1) << "the answer becomes the engine's password";
        EXPECT_EQ(delegate.errors(),
                  (QList<qint32>{VQEngineError::WrongPassword, VQEngineError::WrongPassword}));
        EXPECT_TRUE(tree().isEmpty()) << tree().join(QLatin1Char(' ')).toStdString();
    }
    // Clears the records and answers of the first run. The object stays at the same address, which
    // the next engine is given.
    delegate = VQEngineTestDelegate();
    auto engine = unpacker(path(QStringLiteral("locked.zip")));
    delegate.password = QStringLiteral("秘密");
    // The one difference from the first run; with it the same password opens the zip.
    delegate.passwordEncoding = QStringLiteral("Shift_JIS");
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/a.txt")), QByteArray("secret a"));
}

TEST_F(EngineTest, AesZipWithAndWithoutItsPassword)
{
    source(QStringLiteral("a.txt"), "aes protected\n");
    ASSERT_EQ(tool(QStringLiteral("7zz"),
                   {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-tzip"),
                    QStringLiteral("-mem=AES256"), QStringLiteral("-pRight"),
                    QStringLiteral("aes.zip"), QStringLiteral("a.txt")}),
              0);
    auto engine = unpacker(path(QStringLiteral("src/aes.zip")));
    // Extracts without a parse before it. The delegate is asked but its password is empty, which
    // counts as a wrong one.
    EXPECT_EQ(engine->extract(), VQEngineError::WrongPassword) << "no password";
    EXPECT_TRUE(tree().isEmpty());
    // The same engine can try again after a failure, now with a password set directly rather than
    // through the delegate.
    engine->setPassword(QStringLiteral("Right"));
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/a.txt")), QByteArray("aes protected\n"));
}

// libarchive cannot decrypt 7z and RAR: one clear error, no entry questions. (7z reaches
// libarchive only where 7-Zip's program is missing.)
struct EncryptedCase
{
    const char* name;
    // Must not be null, since its first character chooses the branch.
    const char* fixture; // a RAR fixture, or empty for a 7z made here
    // Added to the 7zz command line; ignored for the RAR fixtures.
    QStringList sevenZipSwitches;
};

void PrintTo(const EncryptedCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineEncrypted : public EngineTest, public ::testing::WithParamInterface<EncryptedCase>
{ };

// The error has to come from parse already, from extract after it, and from extract on a new
// engine that never parsed.
TEST_P(EngineEncrypted, EndsWithTheUnsupportedEncryptionError)
{
    const EncryptedCase& c = GetParam();
    // Points the engine at a program that does not exist, so a 7z archive goes to libarchive. The
    // tool call below still runs the real 7zz to make the archive.
    VQEngine7z::setProgramForTesting(path(QStringLiteral("no-7zz")));
    // The setting is static and would reach later tests. The guard clears it also when an ASSERT
    // leaves the test early.
    const auto restore = qScopeGuard([] { VQEngine7z::setProgramForTesting(QString()); });
    QString archive;
    if (*c.fixture) {
        archive = VQTestArchives::rar(QString::fromLatin1(c.fixture));
    } else {
        source(QStringLiteral("a.txt"), "secret");
        source(QStringLiteral("b.txt"), "more");
        ASSERT_EQ(tool(QStringLiteral("7zz"),
                       QStringList{QStringLiteral("a"), QStringLiteral("-bd"),
                                   QStringLiteral("-pSecret")} +
                           c.sevenZipSwitches +
                           QStringList{QStringLiteral("x.7z"), QStringLiteral("a.txt"),
                                       QStringLiteral("b.txt")}),
                  0);
        archive = path(QStringLiteral("src/x.7z"));
    }
    auto engine = unpacker(archive);
    // A password is on offer, so the zero requests below show that the engine did not ask for one
    // it cannot use.
    delegate.password = QStringLiteral("Secret");
    EXPECT_EQ(engine->parse(), VQEngineError::EncryptionUnsupported);
    EXPECT_EQ(engine->extract(), VQEngineError::EncryptionUnsupported);
    EXPECT_TRUE(delegate.results.isEmpty());
    EXPECT_EQ(delegate.passwordRequests, 0);
    EXPECT_FALSE(QFileInfo::exists(dest()));

    // Has no delegate at all, so the error must come out without any callback.
    auto fresh = VQEngineUnpacker::unpackerForPath(archive);
    fresh->setDestination(dest());
    EXPECT_EQ(fresh->extract(), VQEngineError::EncryptionUnsupported) << "also without a parse";
    EXPECT_TRUE(VQEngineUnpacker::errorDescription(VQEngineError::EncryptionUnsupported)
                    .contains(QLatin1String("7z and RAR")));
}

// The header cases encrypt the list of entries as well, so not even names can be read; the content
// cases leave the names readable. Both kinds must end with the same error.
INSTANTIATE_TEST_SUITE_P(
    Archives, EngineEncrypted,
    ::testing::Values(EncryptedCase{"sevenZipContent", "", {}},
                      EncryptedCase{"sevenZipHeaders", "", {QStringLiteral("-mhe=on")}},
                      EncryptedCase{"rar5Content", "rar5-encrypted.rar", {}},
                      EncryptedCase{"rar4Content", "rar4-encrypted.rar", {}},
                      EncryptedCase{"rar5Headers", "rar5-header-encrypted.rar", {}}),
    [](const ::testing::TestParamInfo<EncryptedCase>& info) { return info.param.name; });

TEST_F(EngineTest, CorruptAndTruncatedArchivesFailAndLeaveNoPartialFile)
{
    // Random bytes do not compress, so the tar.gz stays large and half of it ends in the middle of
    // the file's data.
    source(QStringLiteral("big.bin"), VQTest::randomBytes(300000, 3));
    // Level 0 stores the bytes as they are, so the middle of the zip falls inside the data of
    // big.bin and not in a header.
    ASSERT_EQ(tool(QStringLiteral("zip"),
                   {QStringLiteral("-q0"), QStringLiteral("x.zip"), QStringLiteral("big.bin")}),
              0);
    ASSERT_EQ(tool(QStringLiteral("bsdtar"),
                   {QStringLiteral("-czf"), QStringLiteral("x.tar.gz"), QStringLiteral("big.bin")}),
              0);
    const QByteArray zip = VQTest::readFile(path(QStringLiteral("src/x.zip")));
    QByteArray corrupt = zip;
    // XOR with a nonzero value always changes the byte. The length and headers stay valid, so only
    // the checksum can tell.
    corrupt[zip.size() / 2] = char(corrupt[zip.size() / 2] ^ 0x55);
    const QByteArray tgz = VQTest::readFile(path(QStringLiteral("src/x.tar.gz")));
    const QList<QPair<QString, QByteArray>> cases = {
        {QStringLiteral("corrupt.zip"), corrupt},
        {QStringLiteral("truncated.tar.gz"), tgz.left(tgz.size() / 2)},
        {QStringLiteral("truncated.zip"), zip.left(zip.size() / 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(VQTest::writeFile(path(name), bytes));
        // The cases share dest; a file left by one would be blamed on the next.
        QDir(dest()).removeRecursively();
        auto engine = unpacker(path(name));
        // The result is ignored because the damage may show only when the data is read. What
        // counts is that extract fails, with whichever number, and leaves no big.bin.
        engine->parse();
        EXPECT_NE(engine->extract(), VQEngineError::None);
        EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("/big.bin")));
    }
}

// Walks the delegate header's list of numbers, so a new error code is covered only once it is
// added there.
TEST_F(EngineTest, DescriptionsForEveryNumber)
{
    for (qint32 code : kEveryEngineError) {
        EXPECT_FALSE(VQEngineUnpacker::errorDescription(code).isEmpty());
        // A description equal to its key would mean that no text was found for it.
        EXPECT_NE(VQEngineUnpacker::errorDescription(code), VQEngineError::descriptionKey(code));
    }
    // A number outside the list falls back to the text for Unknown.
    EXPECT_EQ(VQEngineUnpacker::errorDescription(999),
              VQEngineUnpacker::errorDescription(VQEngineError::Unknown));
}

} // namespace
