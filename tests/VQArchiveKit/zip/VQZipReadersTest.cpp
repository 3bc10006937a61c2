// Zips written by the library read back by other programs: 7-Zip, bsdtar (the engine
// our own extraction runs on), Info-ZIP unzip and Python's zipfile, and by our own
// extraction, plain and encrypted, single and split; each refuses a wrong password.
#include "VQZipTestHelpers.h"
#include "VQZipTestParser.h"

#include "VQArchiveKit/extract/VQExtractTestSupport.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace VQZipTest;

namespace {

// A row picks an encryption and either a single file or a split set; the fixture builds a source
// tree, zips it with createZip and keeps the paths for the tests. Each reader has a small fixture
// class of its own, so that it can be given just the rows it is able to read. Every test reads
// with the right password first and, on encrypted rows, once more with the wrong one, expecting
// failure. Readers that need a single file get it from joined(), which builds it on first use.
enum class Crypt { Plain, Traditional, Aes };

struct ReaderRow
{
    const char* label;
    Crypt crypt;
    bool split;
};

void PrintTo(const ReaderRow& row, std::ostream* out)
{
    *out << row.label;
}

const char* const kPassword = "pässwort 1";
// Differs from the right one in the last character only, so a reader has to take in the whole
// password to refuse it.
const char* const kWrongPassword = "pässwort 2";

// Compares every entry with the tree it came from; links hold their target as data.
const char* const kPythonCheck = R"(
import os, sys, zipfile
path, root, password = sys.argv[1], sys.argv[2], sys.argv[3]
z = zipfile.ZipFile(path)
if password:
    z.setpassword(password.encode())
seen = set()
for info in z.infolist():
    seen.add(info.filename.rstrip('/'))
    full = os.path.join(root, info.filename)
    if info.is_dir():
        assert os.path.isdir(full) and not os.listdir(full), info.filename
        continue
    data = z.read(info)
    if os.path.islink(full):
        assert data == os.readlink(full).encode(), info.filename
    else:
        assert data == open(full, 'rb').read(), info.filename
        assert (info.external_attr >> 16) & 0o777 == os.stat(full).st_mode & 0o777, info.filename
want = set()
for folder, dirs, files in os.walk(os.path.join(root, 'Tree')):
    rel = os.path.relpath(folder, root)
    want.update(os.path.join(rel, f) for f in files)
    want.update(os.path.join(rel, d) for d in dirs if os.path.islink(os.path.join(folder, d)))
    if not dirs and not files:
        want.add(rel)
assert seen == want, (seen ^ want)
)";

class ZipReaders : public ::testing::TestWithParam<ReaderRow>
{
protected:
    // Builds the tree, then the zip. Everything the tests compare with later is read back from
    // this tree on disk, so no test may change it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/src");
        const QString tree = m_root + QStringLiteral("/Tree");
        // 14 bytes times 20000 gives 280,000 bytes that compress very well, the opposite of the
        // random file that follows.
        makeFile(tree + "/text.txt", QByteArray("archive entry ").repeated(20000));
        // More than one piece of the compressor; Python decrypts slowly, so not much more.
        makeFile(tree + "/random.bin", VQTest::randomBytes(1200000, 3));
        // An entry without data is an edge case for encryption, where the stored part is then
        // little more than the encryption header.
        makeFile(tree + "/empty.txt", QByteArray());
        // The only file with the executable bit, which the extraction tests look for afterwards.
        makeFile(tree + "/run.sh", "#!/bin/sh\necho hi\n", 0755);
        // Info-ZIP's zip, joining a split set, rewrites the local name of every encrypted
        // entry marked UTF-8 into escapes (it does so with 7-Zip's zips too), so the joined
        // traditional set keeps to ASCII; the other rows cover such names.
        const bool joinerKeepsNames = !(GetParam().split && GetParam().crypt == Crypt::Traditional);
        makeFile(tree + (joinerKeepsNames ? "/sub/Grüße.txt" : "/sub/Gruesse.txt"), "Grüße");
        makeFolder(tree + "/emptydir");
        // The target is relative, so the link resolves inside whatever folder the tree is
        // extracted to.
        ASSERT_EQ(::symlink("text.txt", QFile::encodeName(tree + "/link").constData()), 0);

        // The zip goes beside the source folder, not into it, so it can't become part of the tree
        // being packed or compared.
        m_out = m_dir.path() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(m_out));
        m_zip = m_out + QStringLiteral("/tree.zip");
        ZipCall call;
        call.files = {tree};
        call.desPath = m_zip;
        // An empty password means no encryption at all.
        call.pwd = encrypted() ? QString::fromUtf8(kPassword) : QString();
        call.useAES = GetParam().crypt == Crypt::Aes;
        // The 1,200,000 random bytes don't shrink, so volumes of 500,000 give at least three of
        // them; 0 asks for a single file.
        call.volumeSize = GetParam().split ? 500000 : 0;
        ASSERT_TRUE(createZip(call).success);
        // Without this check a split row could pass on an ordinary single zip.
        if (GetParam().split) {
            ASSERT_TRUE(QFile::exists(volumeName(m_zip, 2)));
        }
    }

    bool encrypted() const { return GetParam().crypt != Crypt::Plain; }
    QString password(bool right) const
    {
        return QString::fromUtf8(right ? kPassword : kWrongPassword);
    }

    /// A single-file copy of the zip for readers that cannot read split sets.
    QString joined()
    {
        // Unsplit rows hand back the original, so their readers see exactly what the library
        // wrote.
        if (!GetParam().split)
            return m_zip;
        const QString path = m_out + QStringLiteral("/joined.zip");
        // Later calls within a test reuse the joined copy. A split size of 0 makes zip write one
        // file to the new path and leave the set as it is.
        if (!QFile::exists(path)) {
            QByteArray output;
            EXPECT_EQ(tool(QStringLiteral("zip"),
                           {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), m_zip,
                            QStringLiteral("--out"), path},
                           &output),
                      0)
                << output.toStdString();
        }
        return path;
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_out;
    QString m_zip;
};

// Empty on purpose of the parameters: gtest ties rows to a fixture class, so separate classes
// allow a separate list for each reader.
class SevenZipReads : public ZipReaders
{ };
class BsdtarReads : public ZipReaders
{ };
class InfoZipReads : public ZipReaders
{ };
class PythonReads : public ZipReaders
{ };
class EngineReads : public ZipReaders
{
protected:
    /// Extracts the zip with the library's own extraction into a new folder.
    VQCompletion extract(const QString& zip, const QString& password, const QString& target)
    {
        EXPECT_TRUE(QDir().mkpath(target));
        // The outcome arrives through the block, so the wait below has to end before done is
        // returned; until then this local pointer also keeps the wrapper alive.
        auto wrapper = std::make_shared<VQLAWrapper>();
        VQCompletion done;
        wrapper->unarchiveFile(zip, target, QStringList(), password, false, nullptr, nullptr,
                               done.block());
        EXPECT_TRUE(done.wait());
        return done;
    }
};

} // namespace

TEST_P(SevenZipReads, SevenZipTestsTheZip)
{
    QByteArray output;
    QStringList args{QStringLiteral("t")};
    // 7-Zip wants the password attached to the switch, without a space, hence one argument instead
    // of two.
    if (encrypted())
        args << QStringLiteral("-p") + password(true);
    EXPECT_EQ(tool(QStringLiteral("7zz"), args << m_zip, &output), 0) << output.toStdString();
    if (!encrypted())
        return;
    // A fresh list, because args already holds the right password and the path.
    EXPECT_NE(tool(QStringLiteral("7zz"),
                   {QStringLiteral("t"), QStringLiteral("-p") + password(false), m_zip}, &output),
              0)
        << output.toStdString();
}

TEST_P(BsdtarReads, BsdtarListsAndExtractsTheTree)
{
    QByteArray output;
    // No password is given even for encrypted rows: zip encryption covers the data, while the
    // names in the central directory stay readable.
    EXPECT_EQ(tool(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), m_zip}, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains("Tree/sub/Grüße.txt")) << output.toStdString();

    const QString target = m_dir.path() + QStringLiteral("/x");
    ASSERT_TRUE(QDir().mkpath(target));
    QStringList args{QStringLiteral("-xf"), m_zip, QStringLiteral("-C"), target};
    if (encrypted())
        args << QStringLiteral("--passphrase") << password(true);
    EXPECT_EQ(tool(QStringLiteral("bsdtar"), args, &output), 0) << output.toStdString();
    EXPECT_EQ(VQTest::listTree(target), VQTest::listTree(m_root));
    for (const char* file : {"Tree/text.txt", "Tree/random.bin", "Tree/sub/Grüße.txt"})
        EXPECT_EQ(VQTest::readFile(target + "/" + file), VQTest::readFile(m_root + "/" + file))
            << file;
    // Qt returns the link's target as an absolute path, so the stored "text.txt" shows up joined
    // to the link's folder.
    EXPECT_EQ(QFile::symLinkTarget(target + "/Tree/link"), target + "/Tree/text.txt");
    EXPECT_TRUE(QFileInfo(target + "/Tree/run.sh").isExecutable());
    if (!encrypted())
        return;
    const QString wrong = m_dir.path() + QStringLiteral("/wrong");
    ASSERT_TRUE(QDir().mkpath(wrong));
    // Only the exit code counts here; what bsdtar leaves in the folder after a wrong password is
    // its own affair.
    EXPECT_NE(tool(QStringLiteral("bsdtar"),
                   {QStringLiteral("-xf"), m_zip, QStringLiteral("-C"), wrong,
                    QStringLiteral("--passphrase"), password(false)},
                   &output),
              0);
}

TEST_P(InfoZipReads, InfoZipUnzipTestsTheZip)
{
    // Both runs below use the same file, so a set is joined once and a failure to join is reported
    // before unzip's result.
    const QString zip = joined();
    QByteArray output;
    QStringList args{QStringLiteral("-t")};
    if (encrypted())
        args << QStringLiteral("-P") << password(true);
    EXPECT_EQ(tool(QStringLiteral("unzip"), args << zip, &output), 0) << output.toStdString();
    if (!encrypted())
        return;
    EXPECT_NE(tool(QStringLiteral("unzip"),
                   {QStringLiteral("-t"), QStringLiteral("-P"), password(false), zip}, &output),
              0);
}

TEST_P(PythonReads, PythonZipfileReadsEveryEntry)
{
    const QString zip = joined();
    QByteArray output;
    // The script takes an empty third argument as no password and then skips setpassword.
    const QString pwd = encrypted() ? password(true) : QString();
    // With -c, the script's own arguments start at sys.argv[1]: the zip, the folder holding Tree,
    // the password.
    EXPECT_EQ(tool(QStringLiteral("python3"),
                   {QStringLiteral("-c"), QString::fromUtf8(kPythonCheck), zip, m_root, pwd},
                   &output),
              0)
        << output.toStdString();
    if (!encrypted())
        return;
    EXPECT_NE(
        tool(QStringLiteral("python3"),
             {QStringLiteral("-c"), QString::fromUtf8(kPythonCheck), zip, m_root, password(false)},
             &output),
        0);
    // A failed assertion in the script would exit non-zero too; the word in the output shows that
    // the password was the cause.
    EXPECT_TRUE(output.contains("password")) << output.toStdString();
}

TEST_P(EngineReads, OurExtractionRestoresTheTree)
{
    // A split set is opened from its last file, the one holding the central directory.
    const QString target = m_dir.path() + QStringLiteral("/x");
    const VQCompletion done = extract(m_zip, encrypted() ? password(true) : QString(), target);
    ASSERT_TRUE(done.success);
    // The reported path is the extracted top folder, not the folder passed as target.
    EXPECT_EQ(done.path, target + QStringLiteral("/Tree"));
    EXPECT_EQ(VQTest::listTree(target), VQTest::listTree(m_root));
    for (const char* file : {"Tree/text.txt", "Tree/random.bin", "Tree/sub/Grüße.txt"})
        EXPECT_EQ(VQTest::readFile(target + "/" + file), VQTest::readFile(m_root + "/" + file))
            << file;
    EXPECT_EQ(QFile::symLinkTarget(target + "/Tree/link"), target + "/Tree/text.txt");
    EXPECT_TRUE(QFileInfo(target + "/Tree/run.sh").isExecutable());
    if (!encrypted())
        return;
    const QString wrong = m_dir.path() + QStringLiteral("/wrong");
    // extract() creates the folder itself, so the listing below looks at a real, empty folder and
    // not at a missing one.
    const VQCompletion refused = extract(m_zip, password(false), wrong);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(VQTest::listTree(wrong), QStringList()) << "nothing of a wrong password is kept";
}

// Named once and shared, so a row means the same zip options for every reader.
const ReaderRow kPlain{"Plain", Crypt::Plain, false};
const ReaderRow kTraditional{"Traditional", Crypt::Traditional, false};
const ReaderRow kAes{"Aes", Crypt::Aes, false};
const ReaderRow kPlainSplit{"PlainSplit", Crypt::Plain, true};
const ReaderRow kTraditionalSplit{"TraditionalSplit", Crypt::Traditional, true};
const ReaderRow kAesSplit{"AesSplit", Crypt::Aes, true};
// gtest allows only letters, digits and underscores in these names, so the labels have no spaces
// or dashes.
const auto kRowName = [](const auto& info) { return std::string(info.param.label); };

// 7-Zip opens split sets and AES entries directly, so it runs all six rows on the files as
// written.
INSTANTIATE_TEST_SUITE_P(Zips, SevenZipReads,
                         ::testing::Values(kPlain, kTraditional, kAes, kPlainSplit,
                                           kTraditionalSplit, kAesSplit),
                         kRowName);
// bsdtar reads no split sets.
INSTANTIATE_TEST_SUITE_P(Zips, BsdtarReads, ::testing::Values(kPlain, kTraditional, kAes),
                         kRowName);
// Neither unzip nor zipfile has AES.
INSTANTIATE_TEST_SUITE_P(Zips, InfoZipReads,
                         ::testing::Values(kPlain, kTraditional, kPlainSplit, kTraditionalSplit),
                         kRowName);
// Traditional split sets keep ASCII names (see the fixture); the rest is the same for us.
INSTANTIATE_TEST_SUITE_P(Zips, EngineReads,
                         ::testing::Values(kPlain, kTraditional, kAes, kPlainSplit,
                                           kTraditionalSplit, kAesSplit),
                         kRowName);
// The split rows reach zipfile through joined(), as they do for unzip.
INSTANTIATE_TEST_SUITE_P(Zips, PythonReads,
                         ::testing::Values(kPlain, kTraditional, kPlainSplit, kTraditionalSplit),
                         kRowName);
