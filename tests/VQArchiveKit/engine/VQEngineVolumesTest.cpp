// Volume sets: found from any volume, read as one archive, and a missing volume is an
// input error (2) that leaves no padded file behind.
#include "VQEngineTestDelegate.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineVolumes.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row of the discovery table: the files to create in an empty directory, the one handed to
// discover(), and the Set that must come back. `missing` is independent of `expected`:
// zipSpanWithoutItsZip lists both parts and still reports a missing volume.
struct DiscoveryCase
{
    const char* name;
    QStringList present;
    const char* given;
    QStringList expected; // empty: the given file alone
    bool isSet;
    bool missing;
};

// GoogleTest finds this overload by argument type and prints the case name on a failure, where it
// would otherwise dump the raw bytes of the struct.
void PrintTo(const DiscoveryCase& c, std::ostream* os)
{
    *os << c.name;
}

class VolumeDiscovery : public ::testing::TestWithParam<DiscoveryCase>
{ };

TEST_P(VolumeDiscovery, FindsTheWholeSetInOrder)
{
    const DiscoveryCase& c = GetParam();
    QTemporaryDir dir;
    // Each file holds the same single byte, so the expected results can depend only on the names
    // and on which files exist.
    for (const QString& name : c.present)
        ASSERT_TRUE(VQTest::writeFile(dir.filePath(name), "v"));
    const VQEngineVolumes::Set set =
        VQEngineVolumes::discover(dir.filePath(QString::fromLatin1(c.given)));
    QStringList names;
    // Only file names are compared, since the temporary directory differs on each run. The list
    // comparison is ordered, so a set returned in the wrong volume order fails as well.
    for (const QString& file : set.files)
        names.append(QFileInfo(file).fileName());
    // An empty `expected` stands for the given file alone: firstPartMissing expects
    // {"x.part2.rar"} while the set and missing flags are both true.
    EXPECT_EQ(names, c.expected.isEmpty() ? QStringList{QString::fromLatin1(c.given)} : c.expected);
    EXPECT_EQ(set.isVolumeSet, c.isSet);
    EXPECT_EQ(set.missingVolume, c.missing);
}

INSTANTIATE_TEST_SUITE_P(
    Names, VolumeDiscovery,
    ::testing::Values(
        DiscoveryCase{"partFromTheMiddle",
                      {"x.part1.rar", "x.part2.rar", "x.part3.rar", "x.part5.rar"},
                      "x.part2.rar",
                      {"x.part1.rar", "x.part2.rar", "x.part3.rar"},
                      true,
                      false},
        DiscoveryCase{"partWithLeadingZeros",
                      {"x.part01.rar", "x.part02.rar", "X.PART03.RAR"},
                      "x.part01.rar",
                      {"x.part01.rar", "x.part02.rar"},
                      true,
                      false},
        DiscoveryCase{"upperCaseParts",
                      {"X.PART1.RAR", "X.PART2.RAR"},
                      "X.PART2.RAR",
                      {"X.PART1.RAR", "X.PART2.RAR"},
                      true,
                      false},
        DiscoveryCase{"firstPartMissing", {"x.part2.rar"}, "x.part2.rar", {}, true, true},
        DiscoveryCase{"oldRarNaming",
                      {"x.rar", "x.r00", "x.r01"},
                      "x.r00",
                      {"x.rar", "x.r00", "x.r01"},
                      true,
                      false},
        DiscoveryCase{"oldRarWithoutHead", {"x.r00", "x.r01"}, "x.r01", {}, true, true},
        DiscoveryCase{"lonelyRar", {"x.rar"}, "x.rar", {}, false, false},
        DiscoveryCase{"sevenZipSplit",
                      {"x.7z.001", "x.7z.002", "x.7z.003"},
                      "x.7z.002",
                      {"x.7z.001", "x.7z.002", "x.7z.003"},
                      true,
                      false},
        DiscoveryCase{"splitWithoutFirst", {"x.7z.002"}, "x.7z.002", {}, true, true},
        DiscoveryCase{"numberThatIsAName", {"backup.2023"}, "backup.2023", {}, false, false},
        DiscoveryCase{"zipSpanFromTheZip",
                      {"x.z01", "x.z02", "x.zip"},
                      "x.zip",
                      {"x.z01", "x.z02", "x.zip"},
                      true,
                      false},
        DiscoveryCase{"zipSpanFromAPart",
                      {"x.z01", "x.z02", "x.zip"},
                      "x.z02",
                      {"x.z01", "x.z02", "x.zip"},
                      true,
                      false},
        DiscoveryCase{
            "zipSpanWithoutItsZip", {"x.z01", "x.z02"}, "x.z01", {"x.z01", "x.z02"}, true, true},
        DiscoveryCase{"upperCaseZipSpan",
                      {"X.Z01", "X.Z02", "X.ZIP"},
                      "X.Z02",
                      {"X.Z01", "X.Z02", "X.ZIP"},
                      true,
                      false},
        DiscoveryCase{"lonelyZip", {"x.zip"}, "x.zip", {}, false, false}),
    [](const ::testing::TestParamInfo<DiscoveryCase>& info) { return info.param.name; });

TEST(VolumeNames, BaseNameDropsArchiveExtensions)
{
    // Only archive endings are cut, in either case and with two or three volume digits:
    // "photos.d.zip" keeps ".d" and "v1.2.tgz" keeps ".2". When nothing would remain, ".zip" stays
    // whole while ".tar.gz" becomes "archive".
    const QList<QPair<QString, QString>> cases = {
        {"/d/x.tar.gz", "x"},      {"/d/x.part2.rar", "x"}, {"/d/x.7z.001", "x"},
        {"/d/x.z01", "x"},         {"/d/x.r00", "x"},       {"/d/photos.d.zip", "photos.d"},
        {"/d/lone.gz", "lone"},    {"/d/.zip", ".zip"},     {"/d/X.PART01.RAR", "X"},
        {"/d/x.Z012", "x"},        {"/d/x.R07", "x"},       {"/d/x.tar.Zst", "x"},
        {"/d/.tar.gz", "archive"}, {"/d/x.r123", "x"},      {"/d/v1.2.tgz", "v1.2"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(VQEngineVolumes::baseName(path), expected) << path.toStdString();
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// directory and a fresh delegate.
class EngineVolumes : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString dest() const { return dir.filePath(QStringLiteral("dest")); }
    // EXPECT is used because ASSERT needs a function returning void. QFile::copy does not
    // overwrite, so a fixture can be copied only once per test.
    QString copy(const QString& fixture)
    {
        const QString target = dir.filePath(fixture);
        EXPECT_TRUE(QFile::copy(VQTestArchives::rar(fixture), target));
        return target;
    }
    // A null engine is returned as it is, for the caller's ASSERT_TRUE to report. The engine gets
    // the address of the fixture's delegate; the tests keep it in a local, which ends before the
    // fixture does.
    std::shared_ptr<VQEngineUnpacker> unpacker(const QString& archive)
    {
        auto engine = VQEngineUnpacker::unpackerForPath(archive);
        if (engine) {
            engine->setDelegate(&delegate);
            engine->setDestination(dest());
        }
        return engine;
    }
    /// The content of the fixtures' "big.bin" (make-fixtures.py's pattern()).
    QByteArray expectedBig(int size = 3000) const
    {
        QByteArray bytes(size, '\0');
        // The i / 251 term shifts the pattern by one every 251 bytes, so it does not simply repeat
        // every 256: byte 1 is 7, and byte 251 is (1757 + 1) & 0xFF = 222. A block lost or read
        // twice at a volume border therefore changes the content.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xFF);
        return bytes;
    }

    QTemporaryDir dir;
    VQEngineTestDelegate delegate;
};

TEST_F(EngineVolumes, RarSetsReadAsOneArchiveFromAnyVolume)
{
    for (const char* set : {"rar5-vol.part%1.rar", "rar4-vol.part%1.rar"}) {
        SCOPED_TRACE(set);
        // Both sets unpack to the same big.bin, so the first result has to go or it could pass for
        // the second.
        QDir(dest()).removeRecursively();
        delegate = VQEngineTestDelegate();
        const int parts = QByteArray(set).startsWith("rar5") ? 3 : 2;
        QStringList files;
        for (int i = 1; i <= parts; ++i)
            files.append(copy(QString::fromLatin1(set).arg(i)));
        // Opening the last volume shows that the engine goes back to the first: archiveFiles()
        // must still list the parts from 1 upwards.
        auto engine = unpacker(files.last());
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->archiveFiles(), files);
        EXPECT_TRUE(engine->isVolumeSet());
        EXPECT_EQ(engine->parse(), VQEngineError::None);
        EXPECT_EQ(engine->extract(), VQEngineError::None);
        EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/big.bin")), expectedBig());
        EXPECT_EQ(engine->consumedArchiveFiles(), files);
    }
}

// 60000 bytes in slices of 4000 give the 15 volumes. Each block states the full size, but its CRC
// covers only its own slice, except in the last volume, where it covers the whole file.
TEST_F(EngineVolumes, SmallRar5VolumesReadAsOneSet)
{
    // Fifteen volumes of 4 KB, written with the fixtures' own RAR writer. Probing them
    // with every format read ahead across volumes and broke libarchive's set reading.
    const QString program = QStringLiteral(R"(
import importlib.util, sys, zlib
spec = importlib.util.spec_from_file_location("fixtures", "%1")
rar = importlib.util.module_from_spec(spec)
spec.loader.exec_module(rar)
data = rar.pattern(60000)
parts = [data[i:i + 4000] for i in range(0, len(data), 4000)]
for index, part in enumerate(parts):
    last = index == len(parts) - 1
    blob = rar.RAR5_SIGNATURE + rar.rar5_main(volume=True, number=index or None)
    blob += rar.rar5_file("big.bin", part, split_before=index > 0, split_after=not last,
                          size=len(data), crc=zlib.crc32(data if last else part))
    blob += rar.rar5_end(last=last)
    open("%s.part%02d.rar" % (sys.argv[1], index + 1), "wb").write(blob)
)")
                                .arg(VQTestArchives::rar(QStringLiteral("make-fixtures.py")));
    // The second argument reaches the program as sys.argv[1], giving small.part01.rar to
    // small.part15.rar. QString::arg replaces only the lowest-numbered marker, %1, and so leaves
    // "%02d" for Python.
    ASSERT_TRUE(VQTestArchives::python(program, dir.filePath(QStringLiteral("small"))));
    auto engine = unpacker(dir.filePath(QStringLiteral("small.part07.rar")));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->archiveFiles().size(), 15);
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/big.bin")), expectedBig(60000));
}

TEST_F(EngineVolumes, MissingRarVolumeIsAnInputErrorAndLeavesNoFile)
{
    // The rar5 set has three volumes and the rar4 set two, so these rows lack the last two, the
    // last one, and the last one again. The first volume is present in each.
    const QList<QStringList> sets = {
        {QStringLiteral("rar5-vol.part1.rar")},
        {QStringLiteral("rar5-vol.part1.rar"), QStringLiteral("rar5-vol.part2.rar")},
        {QStringLiteral("rar4-vol.part1.rar")},
    };
    for (const QStringList& present : sets) {
        SCOPED_TRACE(present.join(QLatin1Char(' ')).toStdString());
        // A directory per row keeps discovery from picking up volumes copied for an earlier row.
        QTemporaryDir own;
        QString first;
        for (const QString& name : present) {
            ASSERT_TRUE(QFile::copy(VQTestArchives::rar(name), own.filePath(name)));
            if (first.isEmpty())
                first = own.filePath(name);
        }
        auto engine = VQEngineUnpacker::unpackerForPath(first);
        engine->setDestination(own.filePath(QStringLiteral("dest")));
        // parse() already has to report the gap, and extract() must report it again rather than
        // succeed on what is there.
        EXPECT_EQ(engine->parse(), VQEngineError::Input);
        EXPECT_EQ(engine->extract(), VQEngineError::Input);
        EXPECT_FALSE(QFileInfo::exists(own.filePath(QStringLiteral("dest/big.bin"))));
    }
}

TEST_F(EngineVolumes, ShortDataOfAVolumeIsCaughtWhenTheSetLooksComplete)
{
    // The name says "only volume"; the data says otherwise: zero padding must not stay.
    const QString lone = dir.filePath(QStringLiteral("lone.rar"));
    // The copy drops the part number, so by name it is like the lonelyRar case: no set and nothing
    // missing. Only the data can reveal that big.bin goes on elsewhere.
    ASSERT_TRUE(QFile::copy(VQTestArchives::rar(QStringLiteral("rar5-vol.part1.rar")), lone));
    auto engine = unpacker(lone);
    engine->parse();
    const qint32 result = engine->extract();
    // Either error is accepted, and the result of parse() is left open; what is fixed is that
    // extraction fails and big.bin is gone.
    EXPECT_TRUE(result == VQEngineError::Truncated || result == VQEngineError::Input) << result;
    EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("/big.bin")));
}

// Adds volumes made by the real command line tools, with sources and archives together in src.
class EngineSplitArchives : public EngineVolumes
{
protected:
    void makeSource()
    {
        // The test repeats this randomBytes call to get the expected content, so both calls must
        // use the same arguments. Random data hardly compresses, which keeps the volume count
        // predictable: 200000 bytes need four pieces of 64k (65536) or three of 70k (71680).
        ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("src/data.bin")),
                                      VQTest::randomBytes(200000, 9)));
        ASSERT_TRUE(VQTest::writeFile(dir.filePath(QStringLiteral("src/note.txt")), "note"));
    }
    // Runs in src, so the relative names in the arguments resolve there and the archives land
    // beside their sources. Returns the exit code, which callers compare with 0.
    int tool(const QString& program, const QStringList& arguments)
    {
        return VQTest::runTool(program, arguments, dir.filePath(QStringLiteral("src")));
    }
};

TEST_F(EngineSplitArchives, SpannedZipAndSplitSevenZip)
{
    makeSource();
    ASSERT_EQ(
        tool(QStringLiteral("zip"),
             {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("64k"),
              QStringLiteral("span.zip"), QStringLiteral("data.bin"), QStringLiteral("note.txt")}),
        0);
    ASSERT_EQ(
        tool(QStringLiteral("7zz"),
             {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-v70k"),
              QStringLiteral("split.7z"), QStringLiteral("data.bin"), QStringLiteral("note.txt")}),
        0);
    // Despite the variable's name, both are second volumes, so the set has to be found from its
    // middle.
    for (const QString& first : {QStringLiteral("span.z02"), QStringLiteral("split.7z.002")}) {
        SCOPED_TRACE(first.toStdString());
        QDir(dest()).removeRecursively();
        auto engine = unpacker(dir.filePath(QStringLiteral("src/") + first));
        ASSERT_TRUE(engine);
        EXPECT_GE(engine->archiveFiles().size(), 3);
        EXPECT_EQ(engine->parse(), VQEngineError::None);
        EXPECT_EQ(engine->extract(), VQEngineError::None);
        EXPECT_EQ(VQTest::readFile(dest() + QStringLiteral("/data.bin")),
                  VQTest::randomBytes(200000, 9));
        EXPECT_EQ(engine->consumedArchiveFiles(), engine->archiveFiles());
    }

    // Without a volume in the middle or at the end the set is incomplete: 2.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("src/span.z02"))));
    // By name, 001 and 002 still look like a complete shorter set, so this loss can show only in
    // the data. The span loses a middle part, while its closing .zip remains.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("src/split.7z.003"))));
    for (const QString& first : {QStringLiteral("span.zip"), QStringLiteral("split.7z.001")}) {
        SCOPED_TRACE(first.toStdString());
        QDir(dest()).removeRecursively();
        auto engine = unpacker(dir.filePath(QStringLiteral("src/") + first));
        engine->parse();
        // Only the result of extract() is fixed here; parse() may or may not notice the loss
        // first.
        EXPECT_EQ(engine->extract(), VQEngineError::Input);
        EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("/data.bin")));
    }
}

} // namespace
