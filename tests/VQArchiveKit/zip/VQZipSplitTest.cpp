// Split sets: numbered volumes filled to exactly the volume size, the central directory
// alone in the file at the output path, disk numbers and offsets per disk, and readers
// that accept the set.
#include "VQZipTestHelpers.h"
#include "VQZipTestParser.h"

#include "VQArchiveKit/zip/VQZipOutput.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace VQZipTest;

namespace {

// The tests split zips with createZip and then judge the set from outside: by listing the folder,
// by file sizes, by the parsed end record and entry offsets, and by running other programs on it.
// Sources lie under "in" and results under "out", so a listing of the output folder shows only
// what was written. Three parameterised groups follow the basic cases: header placement under each
// encryption, the lower limit of the volume size, and the naming of volumes, which needs no files
// at all.
constexpr qint64 kMegabyte = 1000000;

class ZipSplit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.path() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(m_out));
    }

    QString in(const QString& relative) const
    {
        return m_dir.path() + QStringLiteral("/in/") + relative;
    }
    // Qt reports 0 for a file that doesn't exist, so a missing volume fails a size check instead
    // of stopping the test.
    qint64 sizeOf(const QString& name) const { return QFileInfo(m_out + "/" + name).size(); }

    // Info-ZIP reads a split set only after joining it into one file.
    void expectJoinedSetTests(const QString& zip, const QString& password = QString())
    {
        QByteArray output;
        const QString joined = m_out + QStringLiteral("/joined.zip");
        // In a helper, ASSERT leaves only the helper; the calling test carries on with the failure
        // recorded.
        ASSERT_EQ(tool(QStringLiteral("zip"),
                       {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), zip,
                        QStringLiteral("--out"), joined},
                       &output),
                  0)
            << output.toStdString();
        QStringList args{QStringLiteral("-tq")};
        if (!password.isEmpty())
            args << QStringLiteral("-P") << password;
        EXPECT_EQ(tool(QStringLiteral("unzip"), args << joined, &output), 0)
            << output.toStdString();
        // Takes the joined copy out again, so that later listings and joins in the same folder
        // start without it.
        QFile::remove(joined);
    }

    QTemporaryDir m_dir;
    QString m_out;
};

} // namespace

TEST_F(ZipSplit, IncompressibleDataFillsEveryVolumeToTheByte)
{
    // Random bytes don't compress: 2,500,000 of them fill two volumes of 1,000,000 and leave
    // roughly half a million for the third.
    const QByteArray data = VQTest::randomBytes(2500000, 5);
    makeFile(in("data.bin"), data);
    ZipCall call;
    call.files = {in("data.bin")};
    call.desPath = m_out + QStringLiteral("/out.zip");
    call.volumeSize = kMegabyte;
    const ZipOutcome outcome = createZip(call);
    ASSERT_TRUE(outcome.success);

    EXPECT_EQ(folderEntries(m_out), (QStringList{"out.z01", "out.z02", "out.z03", "out.zip"}));
    EXPECT_EQ(sizeOf("out.z01"), kMegabyte);
    EXPECT_EQ(sizeOf("out.z02"), kMegabyte);
    EXPECT_GT(sizeOf("out.z03"), 0);
    EXPECT_LT(sizeOf("out.z03"), kMegabyte);
    // A split set opens with this four-byte spanning signature, which pushes the first entry to
    // offset 4.
    EXPECT_EQ(VQTest::readFile(m_out + "/out.z01").left(4), QByteArray("PK\x07\x08", 4));

    const Zip zip = parse(call.desPath);
    ASSERT_TRUE(zip.ok) << zip.error.toStdString();
    // The file at the output path holds the central directory and the end record only.
    EXPECT_EQ(zip.thisDisk, 3u);
    // Disks count from 0: out.z01 is disk 0 and out.z03 disk 2, which makes out.zip disk 3.
    EXPECT_EQ(zip.directoryDisk, 3u);
    EXPECT_EQ(zip.directoryOffset, 0u);
    EXPECT_EQ(zip.entriesOnDisk, 1u);
    // 22 bytes is a classic end record without a comment, so no zip64 records stand between it and
    // the directory.
    EXPECT_EQ(static_cast<std::uint64_t>(zip.directoryFileSize), zip.directorySize + 22);
    ASSERT_EQ(zip.entries.size(), 1u);
    EXPECT_EQ(zip.entries[0].disk, 0u);
    EXPECT_EQ(zip.entries[0].offset, 4u) << "after the spanning signature";
    // The entry's data runs across all three volumes, so this holds only if the pieces join
    // without a gap or an overlap.
    EXPECT_EQ(zip.entries[0].data(), data);

    QByteArray output;
    EXPECT_EQ(tool(QStringLiteral("7zz"), {QStringLiteral("t"), call.desPath}, &output), 0)
        << output.toStdString();
    expectJoinedSetTests(call.desPath);
}

TEST_F(ZipSplit, AFewBytesStillGiveOneVolumeAndTheDirectoryFile)
{
    makeFile(in("tiny.txt"), "tiny");
    ZipCall call;
    call.files = {in("tiny.txt")};
    call.desPath = m_out + QStringLiteral("/out.zip");
    call.volumeSize = kMegabyte;
    ASSERT_TRUE(createZip(call).success);
    // The directory keeps a file to itself even when everything would fit in one volume.
    EXPECT_EQ(folderEntries(m_out), (QStringList{"out.z01", "out.zip"}));
    const Zip zip = parse(call.desPath);
    ASSERT_TRUE(zip.ok) << zip.error.toStdString();
    EXPECT_EQ(zip.thisDisk, 1u);
    EXPECT_EQ(zip.entries.at(0).data(), QByteArray("tiny"));
}

namespace {

struct SplitRow
{
    const char* label;
    // An empty string stands for no encryption.
    const char* password;
    bool useAES;
};

void PrintTo(const SplitRow& row, std::ostream* out)
{
    *out << row.label;
}

class ZipSplitHeaders : public ZipSplit, public ::testing::WithParamInterface<SplitRow>
{ };

} // namespace

TEST_P(ZipSplitHeaders, HeadersAreNeverCutByTheEndOfAVolume)
{
    // The smallest size the library accepts, as the size table further down shows; small volumes
    // give many borders.
    const qint64 volume = 65537;
    // Data lengths vary from 50 to 299 bytes, so headers meet the borders at ever different
    // places: i = 7 gives 50 + 259 % 250 = 59.
    for (int i = 0; i < 1500; ++i)
        makeFile(in(QStringLiteral("m/file_with_a_rather_long_name_%1.dat").arg(i)),
                 VQTest::randomBytes(50 + (i * 37) % 250, i));
    ZipCall call;
    call.files = {in("m")};
    call.desPath = m_out + QStringLiteral("/set.zip");
    call.volumeSize = volume;
    call.pwd = QString::fromUtf8(GetParam().password);
    call.useAES = GetParam().useAES;
    ASSERT_TRUE(createZip(call).success);

    const Zip zip = parse(call.desPath);
    ASSERT_TRUE(zip.ok) << zip.error.toStdString();
    // Makes sure that the loops below have several borders to look at.
    ASSERT_GT(zip.thisDisk, 3u);
    // Leaves out the last data volume, which may be shorter. With thisDisk 5 the data lies on
    // disks 0 to 4 and 0 to 3 are checked; the file numbers are one higher.
    for (std::uint32_t disk = 0; disk + 1 < zip.thisDisk; ++disk)
        EXPECT_EQ(QFileInfo(volumeName(call.desPath, static_cast<int>(disk) + 1)).size(), volume);
    for (const Entry& e : zip.entries) {
        // A local header is 30 fixed bytes plus name and extra, and its offset counts from the
        // start of its own volume. At offset 65400 a header of 100 bytes ends at 65500 and fits;
        // at 65450 it would end at 65550, past 65537, and must have moved to the next volume.
        const std::uint64_t headerEnd = e.offset + 30 + e.local.name.size() + e.local.extra.size();
        EXPECT_LE(headerEnd, static_cast<std::uint64_t>(volume)) << e.central.name.toStdString();
    }

    QByteArray output;
    QStringList args{QStringLiteral("t")};
    if (!call.pwd.isEmpty())
        args << QStringLiteral("-p") + call.pwd;
    EXPECT_EQ(tool(QStringLiteral("7zz"), args << call.desPath, &output), 0)
        << output.toStdString();
    // Info-ZIP's unzip has no AES, so for that row 7-Zip is the only outside reader.
    if (!call.useAES)
        expectJoinedSetTests(call.desPath, call.pwd);
}

INSTANTIATE_TEST_SUITE_P(Encryption, ZipSplitHeaders,
                         ::testing::Values(SplitRow{"Plain", "", false},
                                           SplitRow{"Traditional", "secret", false},
                                           SplitRow{"Aes", "secret", true}),
                         [](const auto& info) { return std::string(info.param.label); });

namespace {

struct VolumeRow
{
    const char* label;
    qint64 volumeSize;
    bool accepted;
};

void PrintTo(const VolumeRow& row, std::ostream* out)
{
    *out << row.label;
}

class ZipVolumeSizes : public ZipSplit, public ::testing::WithParamInterface<VolumeRow>
{ };

} // namespace

TEST_P(ZipVolumeSizes, VolumesUpTo64KiBAreRefused)
{
    makeFile(in("a.txt"), "a");
    makeFile(in("folder/b.txt"), "b");
    // A single file and a folder are both tried, as the limit has to hold for either kind of
    // source.
    for (const QStringList& files : {QStringList{in("a.txt")}, QStringList{in("folder")}}) {
        ZipCall call;
        call.files = files;
        call.desPath = m_out + QStringLiteral("/out.zip");
        call.volumeSize = GetParam().volumeSize;
        const ZipOutcome outcome = createZip(call);
        EXPECT_EQ(outcome.success, GetParam().accepted);
        // The path is reported on refusal as well, so callers can't take a path as a sign of
        // success.
        EXPECT_EQ(outcome.path, call.desPath);
        if (!GetParam().accepted) {
            // A refused size must leave nothing behind, not even an empty zip.
            EXPECT_EQ(folderEntries(m_out), QStringList());
        }
        // Both rounds write to the same path, so the folder is emptied and made again; otherwise
        // the first result would appear in the second listing.
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
    }
}

// The border lies between 65536, refused, and 65537, accepted. A negative size is no error but
// turns splitting off.
INSTANTIATE_TEST_SUITE_P(Sizes, ZipVolumeSizes,
                         ::testing::Values(VolumeRow{"OneByte", 1, false},
                                           VolumeRow{"Exactly64KiB", 65536, false},
                                           VolumeRow{"JustAbove64KiB", 65537, true},
                                           VolumeRow{"NegativeMeansOneFile", -5, true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct VolumeNameRow
{
    const char* label;
    const char* path;
    int number;
    const char* volume;
};

void PrintTo(const VolumeNameRow& row, std::ostream* out)
{
    *out << row.label;
}

// The function under test only works on the text of a path, so there is no fixture and the folders
// named below need not exist.
class ZipVolumeNames : public ::testing::TestWithParam<VolumeNameRow>
{ };

TEST_P(ZipVolumeNames, VolumeNamesComeFromTheFileNamesExtension)
{
    EXPECT_EQ(VQZipOutput::volumePath(QString::fromUtf8(GetParam().path), GetParam().number)
                  .toStdString(),
              GetParam().volume);
}

// Only the file name's last extension is replaced, and the number has at least two digits. A dot
// in a folder name doesn't count, and a name that merely begins with a dot has no extension, so
// the volume's is appended: .zip becomes .zip.z01.
INSTANTIATE_TEST_SUITE_P(Names, ZipVolumeNames,
                         ::testing::Values(VolumeNameRow{"Zip", "/x/out.zip", 1, "/x/out.z01"},
                                           VolumeNameRow{"DottedFolder", "/x/My.Folder/out", 2,
                                                         "/x/My.Folder/out.z02"},
                                           VolumeNameRow{"TwoDots", "/x/a.b.zip", 12, "/x/a.b.z12"},
                                           VolumeNameRow{"HiddenName", "/x/.zip", 1, "/x/.zip.z01"},
                                           VolumeNameRow{"NoExtension", "/x/out", 3, "/x/out.z03"}),
                         [](const auto& info) { return std::string(info.param.label); });
