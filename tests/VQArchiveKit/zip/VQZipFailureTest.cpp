// Failed creations: a clear failed completion naming desPath, and nothing left behind, not
// at desPath, not a numbered volume, not a hidden working file, not a staging folder.
// Failures are made without permissions (the suite may run as root).
#include "VQZipTestHelpers.h"
#include "VQZipTestParser.h"

#include "VQArchiveKit/VQFileControl.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace VQZipTest;

namespace {

struct FailureRow
{
    const char* label;
    QStringList inputs; ///< relative to the input folder
    const char* output; ///< relative to the output folder
    // 0 asks for a single file, any other value for volumes of that many bytes.
    qint64 volumeSize;
};

void PrintTo(const FailureRow& row, std::ostream* out)
{
    *out << row.label;
}

class ZipFailure : public ::testing::TestWithParam<FailureRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.path() + QStringLiteral("/in");
        m_out = m_dir.path() + QStringLiteral("/out");
        // Random bytes hardly compress, so 300000 of them cannot fit in one volume of 100000 and
        // the split rows really need several.
        makeFile(m_in + "/good.txt", VQTest::randomBytes(300000, 4));
        makeFile(m_in + "/folder/inner.txt", "inner");
        // Stands where a parent folder is expected. A path through a regular file fails even for
        // root, which a permission check would not.
        makeFile(m_out + "/plain-file", "I am a file, not a folder");
    }

    QStringList inputs(const QStringList& relatives) const
    {
        QStringList paths;
        for (const QString& r : relatives)
            paths.append(m_in + QLatin1Char('/') + r);
        return paths;
    }

    QTemporaryDir m_dir;
    QString m_in;
    QString m_out;
};

} // namespace

TEST_P(ZipFailure, FailedCreationLeavesNothing)
{
    const FailureRow& row = GetParam();
    // Taken after SetUp and before the call, so the comparison at the end covers inputs and
    // outputs alike, including strays under names the test does not know.
    const QStringList before = VQTest::listTree(m_dir.path());
    ZipCall call;
    call.files = inputs(row.inputs);
    call.desPath = m_out + QLatin1Char('/') + QString::fromUtf8(row.output);
    // Not false in each row: an empty output makes desPath the output folder itself with a
    // trailing slash. It exists beforehand and has to exist afterwards.
    const bool existed = QFileInfo::exists(call.desPath);
    call.volumeSize = row.volumeSize;
    const ZipOutcome outcome = createZip(call);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.path, call.desPath);
    EXPECT_EQ(QFileInfo::exists(call.desPath), existed);
    EXPECT_EQ(VQTest::listTree(m_dir.path()), before);
    EXPECT_EQ(folderEntries(VQFileControl::sharedInstance().tempFilePath()), QStringList());
}

// The vanished inputs are named but never made. Rows that put good.txt or the folder first let the
// creation meet a valid input before the missing one. In the VolumeTooSmall row the input and
// output are fine, and the volume size of 4096 alone must cause the failure.
INSTANTIATE_TEST_SUITE_P(
    Failures, ZipFailure,
    ::testing::Values(
        FailureRow{"OutputParentIsAFile", {"good.txt"}, "plain-file/out.zip", 0},
        FailureRow{"OutputFolderMissing", {"good.txt"}, "missing/out.zip", 0},
        FailureRow{"OutputIsAFolder", {"good.txt"}, "", 0},
        FailureRow{"InputVanished", {"gone.txt"}, "out.zip", 0},
        FailureRow{"InputVanishedAmongFiles", {"good.txt", "gone.txt"}, "out.zip", 0},
        FailureRow{"InputVanishedBesideAFolder", {"folder", "gone.txt"}, "out.zip", 0},
        FailureRow{"InputPathThroughAFile", {"good.txt/child"}, "out.zip", 0},
        FailureRow{"SplitInputVanished", {"good.txt", "gone.txt"}, "out.zip", 100000},
        FailureRow{"SplitFolderInputVanished", {"folder", "gone.txt"}, "out.zip", 100000},
        FailureRow{"SplitOutputParentIsAFile", {"good.txt"}, "plain-file/out.zip", 100000},
        FailureRow{"VolumeTooSmall", {"good.txt"}, "out.zip", 4096}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipFailureKeeps, AFileAlreadyAtDesPathSurvivesAFailedCreation)
{
    QTemporaryDir dir;
    const QString desPath = dir.path() + QStringLiteral("/out.zip");
    makeFile(desPath, "older file");
    ZipCall call;
    // The only input does not exist, so the creation must fail while desPath is already taken. The
    // older file may be neither emptied nor removed on the way.
    call.files = {dir.path() + QStringLiteral("/gone.txt")};
    call.desPath = desPath;
    EXPECT_FALSE(createZip(call).success);
    EXPECT_EQ(VQTest::readFile(desPath), QByteArray("older file"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("out.zip")});
}

TEST(ZipFailureKeeps, AWriteErrorMidwayFailsTheCreation)
{
    // A file size limit makes writes fail part of the way, like a full disk.
    QTemporaryDir dir;
    // Made before the limit is set, because the limit would stop this write too. At 3 MiB of
    // random data, the archive must grow past the 1 MiB limit.
    makeFile(dir.path() + "/in/big.bin", VQTest::randomBytes(3 << 20, 9));
    makeFile(dir.path() + "/in/small.bin", VQTest::randomBytes(1000, 10));
    // By default this signal ends the process. With it ignored, the write that passes the limit
    // returns an error instead, which the library can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The volume size has to stay above the limit of 1048576 bytes. Volumes smaller than that
    // would each fit, and no write would fail.
    for (qint64 volume : {qint64(0), qint64(2000000)}) {
        SCOPED_TRACE(volume);
        struct rlimit limit = old;
        // Only the soft limit is lowered. The hard one stays as it was, so the old value can be
        // restored without privileges.
        limit.rlim_cur = 1 << 20;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        ZipCall call;
        call.files = {dir.path() + "/in"};
        call.desPath = dir.path() + QStringLiteral("/out.zip");
        call.volumeSize = volume;
        // The limit holds for the whole process, so it is lifted as soon as the outcome is in and
        // before the checks, which may return or write output of their own.
        const ZipOutcome outcome = createZip(call);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("in")});
    }
}

TEST(ZipFailureKeeps, SocketsAndFifosInAFolderAreLeftOutWithoutHanging)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/f");
    makeFile(folder + "/a.txt", "a");
    // Opening a fifo for reading normally blocks until a writer appears, and none ever does here,
    // so reading it like a file would hang the creation.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0644), 0);
    ZipCall call;
    call.files = {folder};
    call.desPath = dir.path() + QStringLiteral("/out.zip");
    const ZipOutcome outcome = createZip(call);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(parse(call.desPath).names(), QStringList{QStringLiteral("f/a.txt")});
    // The fifo gets no entry but still counts as a step: a.txt and pipe make a total of 2, hence
    // the report of 0.5.
    EXPECT_EQ(outcome.progress, (std::vector<double>{0.0, 0.5, 1.0}));
}
