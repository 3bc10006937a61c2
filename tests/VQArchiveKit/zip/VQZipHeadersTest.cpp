// The fields the writer fixes, read back from written zips with the tests' own parser:
// flags, host, zip64 extras, methods, attributes, MS-DOS times, the AES extra and the
// traditional encryption's check byte.
#include "VQZipTestHelpers.h"
#include "VQZipTestParser.h"

#include "VQArchiveKit/zip/VQZipArchiver.h"
#include "VQArchiveKit/zip/VQZipWriter.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace VQZipTest;

namespace {

// One source tree with known bytes, modes and times is built per test and zipped through
// VQZipArchiver under that test's options. The parsed result is searched by entry name and
// compared with values worked out here on their own: CRCs from zlib, a PBKDF2 run and a
// hand-written key schedule. The fixture keeps the source bytes and the time in fields, so the
// tests compare with exactly what went to disk. The level cases reuse the same tree, while the
// last test leaves the archiver out and drives the writer itself: open, one addEntry per record,
// close, and only then parse.
constexpr std::uint16_t kUtf8 = 0x0800;
constexpr std::uint16_t kEncrypted = 0x0001;

// zlib's running CRC starts from 0, so an empty array gives 0. The length is cut to 32 bits, far
// above the largest input here, about 2.7 MB.
std::uint32_t crcOf(const QByteArray& bytes)
{
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()),
                                            static_cast<uInt>(bytes.size())));
}

class ZipHeaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/Photos");
        // MS-DOS times count seconds in steps of two, so an even value survives the round trip: 8
        // is stored as 4.
        m_time = localTime(2021, 3, 4, 5, 6, 8);
        m_small = VQTest::randomBytes(5000, 7);
        // Several pieces of the compressor, to see them joined into one stream.
        m_big = VQTest::randomBytes(1 << 20, 8).repeated(2) + QByteArray(600000, 'z');
        makeFolder(m_root);
        makeFile(m_root + QStringLiteral("/a.jpg"), m_small, 0644, m_time);
        makeFile(m_root + QStringLiteral("/run.sh"), "#!/bin/sh\n", 0755, m_time);
        makeFile(m_root + QStringLiteral("/Grüße.txt"), "hallo", 0600, m_time);
        makeFile(m_root + QStringLiteral("/sub/big.bin"), m_big, 0644, m_time);
        // An empty folder is the case where a folder gets an entry of its own, here with a mode no
        // file uses.
        makeFolder(m_root + QStringLiteral("/empty"), 0750, m_time);
        // Both links hold the same five-byte target; only their names differ, one ASCII and one
        // not, to tell the name flag apart.
        ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(m_root + "/link").constData()), 0);
        ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(m_root + "/Verknüpfung").constData()), 0);
        // Set last, because creating anything inside the folder would move its modification time
        // again.
        setModified(m_root, m_time);
    }

    // Checks use EXPECT because gtest's ASSERT macros work only in functions returning void. A
    // failed write is therefore reported and the parse still runs.
    Zip zipFolder(const VQZipOptions& options, const QString& name = QStringLiteral("out.zip"))
    {
        const QString out = m_dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(VQZipArchiver::zipFolder(out, m_root, true, options, nullptr));
        Zip zip = parse(out);
        EXPECT_TRUE(zip.ok) << zip.error.toStdString();
        return zip;
    }

    // Deleted with all its contents when the fixture goes. gtest builds a new fixture for each
    // test, so no zip is seen by another test.
    QTemporaryDir m_dir;
    QString m_root;
    std::time_t m_time = 0;
    QByteArray m_small;
    QByteArray m_big;
};

} // namespace

TEST_F(ZipHeaders, FileAndFolderEntriesNameUnixUseZip64AndKeepModes)
{
    VQZipOptions options;
    // Level 6 sets neither speed bit, which lets the flags below be compared with kUtf8 exactly.
    options.level = 6;
    const Zip zip = zipFolder(options);
    std::uint16_t dosTime = 0, dosDate = 0;
    expectedDos(m_time, &dosTime, &dosDate);

    const struct
    {
        const char* name;
        std::uint32_t mode;
        QByteArray data;
    } files[] = {
        {"Photos/a.jpg", 0644, m_small},
        {"Photos/run.sh", 0755, "#!/bin/sh\n"},
        {"Photos/Grüße.txt", 0600, "hallo"},
        {"Photos/sub/big.bin", 0644, m_big},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const Entry* e = zip.find(file.name);
        ASSERT_TRUE(e);
        // 3 is the zip format's number for Unix; it tells readers to look for a mode in the upper
        // half of the external attributes.
        EXPECT_EQ(e->host(), 3);
        // File entries carry the UTF-8 mark even when the name is plain ASCII, as with a.jpg;
        // links behave differently, as the next test shows.
        EXPECT_EQ(e->central.flags, kUtf8);
        EXPECT_EQ(e->local.flags, kUtf8);
        EXPECT_EQ(e->central.method, 8);
        // 0x8000 is the regular-file type above the permission bits: 0644 is 0x1A4, so the whole
        // mode is 0x81A4.
        EXPECT_EQ(e->unixMode(), file.mode | 0x8000);
        EXPECT_EQ(e->central.dosTime, dosTime);
        EXPECT_EQ(e->central.dosDate, dosDate);
        EXPECT_EQ(e->local.dosTime, dosTime);
        EXPECT_EQ(e->central.crc, crcOf(file.data));
        EXPECT_EQ(e->local.crc, e->central.crc);
        // zip64 forced: all-ones sizes in the local header, the real ones in its extra.
        EXPECT_EQ(e->local.compressedSize32, 0xFFFFFFFFu);
        EXPECT_EQ(e->local.uncompressedSize32, 0xFFFFFFFFu);
        ASSERT_TRUE(e->local.zip64);
        // Order matters in this extra: the uncompressed size comes first, then the compressed one.
        // For a.jpg the first value is 5000.
        EXPECT_EQ(e->local.zip64->values,
                  (std::vector<std::uint64_t>{static_cast<std::uint64_t>(file.data.size()),
                                              e->compressedSize}));
        ASSERT_TRUE(e->central.zip64);
        EXPECT_EQ(e->central.zip64->values.size(), 2u) << "no offset needed below 4 GiB";
        // 4.5 is the lowest version of the format that knows zip64.
        EXPECT_EQ(e->central.versionNeeded, 45);
        bool ok = false;
        EXPECT_EQ(e->data(&ok), file.data);
        EXPECT_TRUE(ok);
    }

    const Entry* folder = zip.find("Photos/empty/");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->host(), 3);
    EXPECT_EQ(folder->central.method, 0);
    EXPECT_EQ(folder->central.flags, kUtf8);
    // Folders get the same 0x8000 type as files, so 0750 becomes 0x81E8; it is the slash ending
    // the name that marks the entry as a folder.
    EXPECT_EQ(folder->unixMode(), 0750u | 0x8000);
    EXPECT_EQ(folder->uncompressedSize, 0u);
    // Even an entry without data takes the zip64 form, unlike links.
    EXPECT_TRUE(folder->local.zip64);
    EXPECT_EQ(folder->central.dosDate, dosDate);
    EXPECT_FALSE(zip.find("Photos/")) << "a folder with contents has no entry of its own";
    EXPECT_FALSE(zip.find("Photos/sub/"));
}

TEST_F(ZipHeaders, LinksAreStoredPlainWithTheirTarget)
{
    VQZipOptions options;
    // A password without useAES selects traditional encryption. It is set here so that the missing
    // encrypted bit on links means something.
    options.password = "secret";
    const Zip zip = zipFolder(options);
    for (const char* name : {"Photos/link", "Photos/Verknüpfung"}) {
        SCOPED_TRACE(name);
        const Entry* link = zip.find(name);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->host(), 3);
        // 0170000 masks out the file type, and 0120000 is the type of a symbolic link.
        EXPECT_EQ(link->unixMode() & 0170000, 0120000u);
        EXPECT_EQ(link->central.externalAttributes & 0xFFFF, 0u);
        EXPECT_FALSE(link->local.zip64);
        EXPECT_FALSE(link->central.zip64);
        EXPECT_EQ(link->central.method, 0);
        EXPECT_EQ(link->central.flags & kEncrypted, 0);
        // With no zip64 extra the true size stands in the 32-bit field: "a.jpg" is 5 bytes.
        EXPECT_EQ(link->local.uncompressedSize32, 5u);
        // The raw bytes equal the target, so the link was neither compressed nor encrypted despite
        // the password.
        EXPECT_EQ(link->stored, QByteArray("a.jpg"));
    }
    EXPECT_EQ(zip.find("Photos/link")->central.flags, 0) << "ASCII names carry no UTF-8 mark";
    EXPECT_EQ(zip.find("Photos/Verknüpfung")->central.flags, kUtf8);
}

struct LevelCase
{
    const char* label;
    int level;
    std::uint16_t method;
    // Bits 1 and 2 of the general flags, the deflate speed hint: 6 for fastest, 4 for fast, 2 for
    // best, 0 for normal.
    std::uint16_t levelFlags;
};

// gtest finds this by argument-dependent lookup, so it must stay in the row type's namespace;
// otherwise failures print the struct as raw bytes.
void PrintTo(const LevelCase& row, std::ostream* out)
{
    *out << row.label;
}

// ZipHeaders already derives from testing::Test, so the parameter comes from the bare interface;
// TestWithParam would add a second Test base.
class ZipLevels : public ZipHeaders, public ::testing::WithParamInterface<LevelCase>
{ };

TEST_P(ZipLevels, LevelChoosesMethodAndSpeedFlags)
{
    VQZipOptions options;
    options.level = GetParam().level;
    const Zip zip = zipFolder(options);
    const Entry* e = zip.find("Photos/sub/big.bin");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->central.method, GetParam().method);
    // Masked, since the UTF-8 mark sits in the same field.
    EXPECT_EQ(e->central.flags & 0x0006, GetParam().levelFlags);
    EXPECT_EQ(e->data(), m_big);
    // A folder has nothing to compress and stays stored at every level in the table.
    EXPECT_EQ(zip.find("Photos/empty/")->central.method, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, ZipLevels,
                         ::testing::Values(LevelCase{"Store", 0, 0, 0},
                                           LevelCase{"Fastest", 1, 8, 6},
                                           LevelCase{"Fast", 2, 8, 4}, LevelCase{"Normal", 6, 8, 0},
                                           LevelCase{"Default", -1, 8, 0},
                                           LevelCase{"Best", 9, 8, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ZipHeaders, AesEntriesCarryTheAesExtraAndAVerifierFromThePassword)
{
    VQZipOptions options;
    // The ä takes two bytes in UTF-8, so the password is 9 bytes long, and the key must be derived
    // from those bytes.
    options.password = "pässwort";
    options.useAES = true;
    const Zip zip = zipFolder(options);
    const Entry* e = zip.find("Photos/a.jpg");
    ASSERT_TRUE(e);
    // 99 only says that the entry is AES encrypted; the real method, 8, moves into the AES extra
    // checked below.
    EXPECT_EQ(e->central.method, 99);
    EXPECT_EQ(e->local.method, 99);
    EXPECT_EQ(e->central.flags, kUtf8 | kEncrypted);
    // AES needs version 5.1, which outranks the 4.5 of zip64.
    EXPECT_EQ(e->central.versionNeeded, 51);
    EXPECT_EQ(e->central.crc, crcOf(m_small)) << "vendor version 1 keeps the CRC";
    for (const Header* h : {&e->central, &e->local}) {
        ASSERT_TRUE(h->aes);
        EXPECT_EQ(h->aes->vendorVersion, 1);
        EXPECT_EQ(h->aes->vendor, QByteArray("AE"));
        // Strength 3 is AES-256, which fixes the 16-byte salt and the two 32-byte keys used below.
        EXPECT_EQ(h->aes->strength, 3);
        EXPECT_EQ(h->aes->method, 8);
    }
    // Salt, verifier, data, tag: the verifier is what PBKDF2 gives after the two keys.
    ASSERT_GT(e->stored.size(), 28);
    // 32 bytes of encryption key, 32 of authentication key and 2 of verifier make 66.
    unsigned char derived[66];
    const QByteArray password = QByteArray("pässwort");
    // The salt is the first 16 stored bytes, and 1000 rounds of HMAC-SHA1 are what the AES zip
    // format prescribes. OpenSSL returns 1 on success.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                reinterpret_cast<const unsigned char*>(e->stored.constData()), 16,
                                1000, EVP_sha1(), sizeof derived, derived),
              1);
    EXPECT_EQ(e->stored.mid(16, 2), QByteArray(reinterpret_cast<const char*>(derived + 64), 2));

    const Entry* other = zip.find("Photos/run.sh");
    ASSERT_TRUE(other);
    EXPECT_NE(other->stored.left(16), e->stored.left(16)) << "every entry has its own salt";
    const Entry* folder = zip.find("Photos/empty/");
    EXPECT_EQ(folder->central.flags & kEncrypted, 0) << "folders are never encrypted";
    EXPECT_EQ(folder->central.method, 0);
    EXPECT_FALSE(folder->central.aes);
}

TEST_F(ZipHeaders, TraditionalEntriesLetReadersCheckThePasswordByTheCrc)
{
    VQZipOptions options;
    options.password = "secret";
    const Zip zip = zipFolder(options);
    for (const auto& [name, data] :
         {std::pair{"Photos/a.jpg", m_small}, std::pair{"Photos/sub/big.bin", m_big}}) {
        SCOPED_TRACE(name);
        const Entry* e = zip.find(name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->central.method, 8);
        // An exact match also rules out bit 3, so readers find the CRC and the sizes in the local
        // header, before the data.
        EXPECT_EQ(e->central.flags, kUtf8 | kEncrypted) << "no data descriptor";
        EXPECT_EQ(e->central.crc, crcOf(data));
        EXPECT_EQ(e->local.crc, e->central.crc);
        ASSERT_TRUE(e->local.zip64);
        EXPECT_EQ(e->local.zip64->values,
                  (std::vector<std::uint64_t>{static_cast<std::uint64_t>(data.size()),
                                              e->compressedSize}));
        // The 12-byte header decrypts to random bytes and the CRC's high byte.
        std::uint32_t keys[3] = {305419896u, 591751049u, 878082192u};
        const z_crc_t* table = get_crc_table();
        // Each key feeds the next: keys[1] takes the new low byte of keys[0], and keys[2] the new
        // high byte of keys[1]. The order of the three lines is part of the cipher, as is the wrap
        // at 32 bits.
        const auto update = [&](unsigned char c) {
            keys[0] = table[(keys[0] ^ c) & 0xff] ^ (keys[0] >> 8);
            keys[1] = (keys[1] + (keys[0] & 0xff)) * 134775813u + 1;
            keys[2] = table[(keys[2] ^ (keys[1] >> 24)) & 0xff] ^ (keys[2] >> 8);
        };
        // The password goes through the keys before any stored byte is touched.
        for (char c : QByteArray("secret"))
            update(static_cast<unsigned char>(c));
        unsigned char plain = 0;
        for (int i = 0; i < 12; ++i) {
            // The product of two 16-bit values still fits 32 bits; its second byte is the
            // keystream byte.
            const std::uint32_t t = (keys[2] | 2) & 0xffff;
            plain = static_cast<unsigned char>(e->stored.at(i)) ^ ((t * (t ^ 1)) >> 8);
            // The keys move on with the decrypted byte, not the stored one, so this has to follow
            // the decryption.
            update(plain);
        }
        // After the loop plain holds the twelfth byte. A CRC of 0xA1B2C3D4 would need 0xA1 here.
        EXPECT_EQ(plain, e->central.crc >> 24);
    }
}

TEST_F(ZipHeaders, SerialAndParallelWritingGiveTheSameBytes)
{
    // Lengths run from 5 bytes to 10470 (2094 times "line "), so with several workers a later file
    // may be ready before an earlier one.
    for (int i = 0; i < 300; ++i)
        makeFile(m_root + QStringLiteral("/many/f%1.txt").arg(i),
                 QByteArray("line ").repeated(i * 7 + 1), 0644, m_time);
    // No password is set: random encryption headers would make two runs differ.
    VQZipOptions options;
    options.level = 6;
    VQZipArchiver::setWorkerCount(1);
    zipFolder(options, QStringLiteral("serial.zip"));
    VQZipArchiver::setWorkerCount(4);
    zipFolder(options, QStringLiteral("parallel.zip"));
    // The count belongs to the class, not to an object, so 4 would otherwise stay in force for
    // later tests in the process.
    VQZipArchiver::setWorkerCount(0);
    const QByteArray serial = VQTest::readFile(m_dir.path() + QStringLiteral("/serial.zip"));
    // Two empty results would compare equal, so this must hold for the next line to prove
    // anything.
    EXPECT_FALSE(serial.isEmpty());
    EXPECT_TRUE(serial == VQTest::readFile(m_dir.path() + QStringLiteral("/parallel.zip")));
}

TEST(ZipManyEntries, MoreThan65535EntriesGetZip64EndRecords)
{
    // Entries straight through the writer: the end records are what is checked, and
    // 65,600 files on disk would cost more than the whole zip.
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/many.zip");
    // The classic end record has 16 bits for the count; 65600 cut to 16 bits would read as 64.
    const int count = 65600;
    VQZipWriter writer;
    ASSERT_TRUE(writer.open(out, 0));
    for (int i = 0; i < count; ++i) {
        VQZipEntryRecord record;
        record.kind = VQZipEntryRecord::Kind::Directory;
        record.name = QByteArray::number(i) + '/';
        record.method = VQZipFormat::kMethodStore;
        // The upper half, 0x81ed, is type 0x8000 with mode 0755.
        record.externalAttributes = 0x81ed0000u;
        ASSERT_TRUE(writer.addEntry(record, QByteArray()));
    }
    ASSERT_TRUE(writer.close());

    const Zip zip = parse(out);
    ASSERT_TRUE(zip.ok) << zip.error.toStdString();
    EXPECT_TRUE(zip.zip64End);
    EXPECT_EQ(zip.entriesTotal, static_cast<std::uint64_t>(count));
    const QByteArray file = VQTest::readFile(out);
    // Without a comment the classic end record is the last 22 bytes, and its total count lies at
    // offset 10. All ones there sends readers to the zip64 record.
    EXPECT_EQ(file.right(22).mid(10, 2), QByteArray("\xff\xff", 2));
    QByteArray output;
    EXPECT_EQ(tool(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                   "assert len(z.infolist()) == %1")
                        .arg(count),
                    out},
                   &output),
              0)
        << output.toStdString();
    EXPECT_EQ(tool(QStringLiteral("7zz"), {QStringLiteral("t"), out}, &output), 0)
        << output.toStdString();
}
