// Archives and files that are damaged or not what their names say: each ends with a
// clear error number, and neither crashes nor hangs the engine.
#include "VQEngineTestDelegate.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/VQLAPreviewWrapper.h"
#include "VQArchiveKit/VQLAWrapper.h"
#include "VQArchiveKit/engine/VQEngine7z.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A cabinet with one LZX folder holding two files. The LZX stream is a single
// uncompressed block, so no compressor is needed; the second data block claims one
// byte less than a full frame.
const char* const kDamagedCabinet = R"(
import struct, sys
class Bits:
    def __init__(self): self.words, self.value, self.count = [], 0, 0
    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.value = (self.value << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 16:
                self.words.append(self.value)
                self.value, self.count = 0, 0
    def data(self):
        if self.count:
            self.put(0, 16 - self.count)
        return b"".join(struct.pack("<H", w) for w in self.words)
total = 3 * 32768 + 1
data = bytes((i * 7 + i // 251) & 0xFF for i in range(total))
bits = Bits()
bits.put(0, 1)                                  # no E8 translation
bits.put(3, 3)                                  # an uncompressed block
bits.put(total >> 8, 16)
bits.put(total & 0xFF, 8)
stream = bits.data() + struct.pack("<III", 1, 1, 1) + data + b"\0"
frames = [32768, 32767, 32768, 1]
cuts = [0, 16 + 32768, 16 + 2 * 32768, 16 + 3 * 32768, len(stream)]
blocks = b"".join(struct.pack("<IHH", 0, cuts[i + 1] - cuts[i], frames[i]) +
                  stream[cuts[i]:cuts[i + 1]] for i in range(4))
files = b""
for index, name in enumerate([b"first.bin", b"second.bin"]):
    files += struct.pack("<IIHHHH", total // 2, index * (total // 2), 0, 0x5821, 0, 0x20)
    files += name + b"\0"
start = 36 + 8 + len(files)
header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, start + len(blocks), 0, 44, 0, 3, 1, 1, 2,
                               0, 0, 0)
folder = struct.pack("<IHH", start, 4, 0x0003 | (16 << 8))
open(sys.argv[1], "wb").write(header + folder + files + blocks)
)";

// Each program writes an archive of "a.txt" to sys.argv[1].
const char* const kPrelude = R"(
import os, struct, subprocess, sys, zlib
os.chdir(os.path.dirname(sys.argv[1]))
open("a.txt", "w").write("hello " * 1000)
def run(*command):
    subprocess.run(command, check=True, capture_output=True)
)";

// A 7z whose coder is one libarchive 3.6 does not know (the ARM64 filter's ID).
const char* const kUnknownCodec = R"(
run("7zz", "a", "-bd", "-m0=Copy", "-mhc=off", "x.7z", "a.txt")
d = bytearray(open("x.7z", "rb").read())
offset, size = struct.unpack_from("<QQ", d, 12)
coder = d.find(b"\x0b\x01\x00\x01\x01\x00", 32 + offset)
d[coder + 5] = 0x0A
struct.pack_into("<I", d, 28, zlib.crc32(d[32 + offset:32 + offset + size]))
struct.pack_into("<I", d, 8, zlib.crc32(d[12:32]))
open(sys.argv[1], "wb").write(d)
)";

// PKWARE strong encryption: flag bit 6 and its decryption header record.
const char* const kStrongEncryption = R"(
name, data = b"a.txt", bytes(range(64))
extra = struct.pack("<HHHHHH", 0x0017, 8, 2, 0x660E, 128, 1)
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0x41, 0, 0, 0x5821, 0, len(data),
                    len(data), len(name), len(extra)) + name + extra + data
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x0314, 20, 0x41, 0, 0, 0x5821, 0,
                      len(data), len(data), len(name), len(extra), 0, 0, 0, 0o100644 << 16,
                      0) + name + extra
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(local), 0)
open(sys.argv[1], "wb").write(local + central + end)
)";

struct MessageCase
{
    const char* name;
    const char* archive;
    /// Python lines after kPrelude; %1 is replaced by method.
    const char* program;
    const char* method;
    const char* password; // the delegate's answer
    qint32 error; // of the one entry and of the pass
    int passwordRequests;
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kSevenZipZip = R"(
run("7zz", "a", "-bd", "-tzip", "-pRight", "-mm=%1", sys.argv[1], "a.txt")
)";
const char* const kSevenZipAes = R"(
run("7zz", "a", "-bd", "-tzip", "-mem=AES256", "-pRight", "-mm=%1", sys.argv[1], "a.txt")
)";

class EngineHostile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString dest() const { return path(QStringLiteral("dest")); }
    std::shared_ptr<VQEngineUnpacker> unpacker(const QString& archive)
    {
        auto engine = VQEngineUnpacker::unpackerForPath(archive);
        if (engine) {
            engine->setDelegate(&delegate);
            engine->setDestination(dest());
        }
        return engine;
    }

    QTemporaryDir dir;
    VQEngineTestDelegate delegate;
};

class EngineMessages : public EngineHostile, public ::testing::WithParamInterface<MessageCase>
{ };

// Only a failing passphrase is a wrong password; what libarchive cannot decode or decrypt
// is an unsupported method, found without asking for a password where the zip's
// directory tells.
TEST_P(EngineMessages, NameWhatWentWrong)
{
    const MessageCase& c = GetParam();
    // libarchive's word on the 7z codec it does not know (7-Zip's program knows it).
    VQEngine7z::setProgramForTesting(path(QStringLiteral("no-7zz")));
    const auto restore = qScopeGuard([] { VQEngine7z::setProgramForTesting(QString()); });
    const QString archive = path(QString::fromLatin1(c.archive));
    const QString program = QString::fromLatin1(kPrelude) +
        QString::fromLatin1(c.program).replace(QLatin1String("%1"), QLatin1String(c.method));
    ASSERT_TRUE(VQTestArchives::python(program, archive));
    auto engine = unpacker(archive);
    ASSERT_TRUE(engine);
    delegate.password = QString::fromLatin1(c.password);
    engine->parse();
    EXPECT_EQ(engine->extract(), c.error);
    EXPECT_EQ(delegate.errors(), QList<qint32>{c.error});
    EXPECT_EQ(delegate.passwordRequests, c.passwordRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineMessages,
    ::testing::Values(MessageCase{"unknownSevenZipCodec", "x.7z", kUnknownCodec, "", "",
                                  VQEngineError::Unsupported, 0},
                      MessageCase{"aesBzip2", "x.zip", kSevenZipAes, "BZip2", "Right",
                                  VQEngineError::Unsupported, 0},
                      MessageCase{"aesLzma", "x.zip", kSevenZipAes, "LZMA", "Right",
                                  VQEngineError::Unsupported, 0},
                      MessageCase{"aesPpmd", "x.zip", kSevenZipAes, "PPMd", "Right",
                                  VQEngineError::Unsupported, 0},
                      MessageCase{"aesXz", "x.zip", kSevenZipAes, "XZ", "Right",
                                  VQEngineError::Unsupported, 0},
                      MessageCase{"traditionalBzip2", "x.zip", kSevenZipZip, "BZip2", "Right",
                                  VQEngineError::Unsupported, 0},
                      MessageCase{"strongEncryption", "x.zip", kStrongEncryption, "", "Right",
                                  VQEngineError::Unsupported, 0},
                      MessageCase{"aesDeflateWrongPassword", "x.zip", kSevenZipAes, "Deflate",
                                  "Wrong", VQEngineError::WrongPassword, 1},
                      MessageCase{"aesDeflateRightPassword", "x.zip", kSevenZipAes, "Deflate",
                                  "Right", VQEngineError::None, 1}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// Python lines adding tar members with add(name, data=b"x", kind=REG, link="").
const char* const kTarPrelude = R"(
import io, sys, tarfile
REG, DIR, SYM, LNK = tarfile.REGTYPE, tarfile.DIRTYPE, tarfile.SYMTYPE, tarfile.LNKTYPE
archive = tarfile.open(sys.argv[1], "w", format=tarfile.GNU_FORMAT)
def add(name, data=b"x", kind=REG, link=""):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.mode = kind, link, 0o755 if kind == DIR else 0o644
    info.size = len(data) if kind == REG else 0
    archive.addfile(info, io.BytesIO(data) if kind == REG else None)
)";

struct CollisionCase
{
    const char* name;
    const char* tar;
    /// "path" for folders, "path=content" for files, "path->target" for links.
    QStringList expected;
};

void PrintTo(const CollisionCase& c, std::ostream* os)
{
    *os << c.name;
}

/// The tree below root in the notation of CollisionCase::expected.
QStringList describeTree(const QString& root)
{
    QStringList items;
    for (const QString& path : VQTest::listTree(root)) {
        const QFileInfo info(root + QLatin1Char('/') + path);
        if (info.isSymLink())
            items.append(path + QStringLiteral("->") + info.symLinkTarget().mid(root.size() + 1));
        else if (info.isDir())
            items.append(path);
        else
            items.append(path + QLatin1Char('=') +
                         QString::fromUtf8(VQTest::readFile(info.filePath())));
    }
    items.sort();
    return items;
}

class EngineCollisions : public EngineHostile,
                         public ::testing::WithParamInterface<std::tuple<CollisionCase, bool>>
{ };

// Two entries of one archive never share a path: the later one takes a free name, also
// when one of them is a folder or a link, in an empty destination (links made last) and
// in one that held something before.
TEST_P(EngineCollisions, LaterEntriesTakeFreeNames)
{
    const auto& [c, destinationHeldAFile] = GetParam();
    const QString archive = path(QStringLiteral("case.tar"));
    ASSERT_TRUE(VQTestArchives::python(QString::fromLatin1(kTarPrelude) +
                                           QString::fromLatin1(c.tar) +
                                           QStringLiteral("\narchive.close()\n"),
                                       archive));
    QStringList expected = c.expected;
    if (destinationHeldAFile) {
        ASSERT_TRUE(VQTest::writeFile(dest() + QStringLiteral("/before.txt"), "before"));
        expected.append(QStringLiteral("before.txt=before"));
    }
    expected.sort();
    auto engine = unpacker(archive);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::None);
    EXPECT_EQ(describeTree(dest()).join(QLatin1Char(' ')).toStdString(),
              expected.join(QLatin1Char(' ')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineCollisions,
    ::testing::Combine(
        ::testing::Values(
            CollisionCase{"sameNameTwice",
                          "add('same.txt', b'one')\nadd('same.txt', b'two')",
                          {"same(1).txt=two", "same.txt=one"}},
            CollisionCase{"fileThenFolder",
                          "add('a', b'file')\nadd('a/x', b'x')\nadd('a/y', b'y')",
                          {"a(1)", "a(1)/x=x", "a(1)/y=y", "a=file"}},
            CollisionCase{"folderThenFile",
                          "add('d', kind=DIR)\nadd('d/x')\nadd('d', b'file')",
                          {"d", "d(1)=file", "d/x=x"}},
            CollisionCase{"linkThenFile",
                          "add('t.txt', b't')\nadd('l', kind=SYM, link='t.txt')\nadd('l', b'data')",
                          {"l(1)=data", "l->t.txt", "t.txt=t"}},
            CollisionCase{"hardLinkToALink",
                          "add('t.txt', b't')\nadd('s', kind=SYM, link='t.txt')\n"
                          "add('h', kind=LNK, link='s')",
                          {"h->t.txt", "s->t.txt", "t.txt=t"}},
            CollisionCase{"fileWhereALinksFolderIs",
                          "add('t.txt', b't')\nadd('x/l', kind=SYM, link='../t.txt')\n"
                          "add('x', b'file')",
                          {"t.txt=t", "x", "x(1)=file", "x/l->t.txt"}}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<CollisionCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) +
            (std::get<1>(info.param) ? "_destinationHeldAFile" : "_emptyDestination");
    });

TEST_F(EngineHostile, DamagedCabinetEndsThePassAtItsFirstFatalError)
{
    // libarchive's cabinet reader corrupts its heap when asked for the next header
    // after its data failed this way.
    const QString cabinet = path(QStringLiteral("damaged.cab"));
    ASSERT_TRUE(VQTestArchives::python(QString::fromLatin1(kDamagedCabinet), cabinet));
    auto engine = unpacker(cabinet);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->parse(), VQEngineError::None);
    EXPECT_EQ(engine->extract(), VQEngineError::Damaged);
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_EQ(delegate.results.first().first, QStringLiteral("first.bin"));
    EXPECT_EQ(delegate.results.first().second, VQEngineError::Damaged);
    EXPECT_TRUE(VQTest::listTree(dest()).isEmpty()) << "no partial file";
}

// A pipe or a device named like an archive is refused by every road into the library,
// before anything opens it (opening a pipe without a writer waits for ever).
TEST_F(EngineHostile, PipesAndDevicesNamedLikeArchivesAreRefused)
{
    const QString pipe = path(QStringLiteral("pipe.zip"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Extraction and listing follow links; a link to a device stands in for one.
    const QString device = path(QStringLiteral("device.7z"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));

    for (const QString& special : {pipe, device}) {
        SCOPED_TRACE(special.toStdString());
        qint32 error = VQEngineError::None;
        EXPECT_EQ(VQEngineUnpacker::unpackerForPath(special, &error), nullptr);
        EXPECT_EQ(error, VQEngineError::SpecialFile);

        auto wrapper = std::make_shared<VQLAWrapper>();
        int extracted = 0;
        bool extractedOk = true;
        wrapper->unarchiveFile(special, dest(), {}, QString(), false, nullptr, nullptr,
                               [&](bool success, bool, const QString&, VQLABaseWrapper*) {
                                   ++extracted;
                                   extractedOk = success;
                               });
        ASSERT_TRUE(VQTest::waitUntil([&] { return extracted > 0; }));
        EXPECT_FALSE(extractedOk);
        EXPECT_EQ(wrapper->extractError(), VQEngineError::SpecialFile);

        auto preview = std::make_shared<VQLAPreviewWrapper>();
        int listed = 0;
        bool listedOk = true;
        preview->loadPreviewArchiveItems(
            special, [&](const QList<VQLAArchiveFileItemPtr>&, bool ok, VQLABaseWrapper*) {
                ++listed;
                listedOk = ok;
            });
        ASSERT_TRUE(VQTest::waitUntil([&] { return listed > 0; }));
        EXPECT_FALSE(listedOk);
        EXPECT_EQ(preview->extractError(), VQEngineError::SpecialFile);

        if (special == device)
            continue; // zip creation keeps a link as a link
        const QString zip = path(QStringLiteral("out.zip"));
        int zipped = 0;
        bool zippedOk = true;
        wrapper->archiveZipFile({special}, zip, QStringLiteral("out"), QString(), 6, false, 0,
                                nullptr, [&](bool success, bool, const QString&, VQLABaseWrapper*) {
                                    ++zipped;
                                    zippedOk = success;
                                });
        ASSERT_TRUE(VQTest::waitUntil([&] { return zipped > 0; }));
        EXPECT_FALSE(zippedOk);
        EXPECT_FALSE(QFileInfo::exists(zip));
    }
    EXPECT_FALSE(QFileInfo::exists(dest()));
}

struct AheadCase
{
    const char* name;
    const char* archive;
    /// Python lines after kTarPrelude that write the tar (output: archive), or a whole
    /// program when tar is false.
    const char* program;
    bool tar;
    int stopAfterEntries;
};

void PrintTo(const AheadCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineReadAhead : public EngineHostile, public ::testing::WithParamInterface<AheadCase>
{
protected:
    /// The pass's result, its per-entry results and the tree it left.
    std::string pass(const QString& archive, bool ahead, const QString& where)
    {
        VQEngineTestDelegate recorder;
        recorder.stopAfterEntries = GetParam().stopAfterEntries;
        auto engine = VQEngineUnpacker::unpackerForPath(archive);
        if (!engine)
            return "no engine";
        engine->setDelegate(&recorder);
        engine->setDestination(path(where));
        engine->setReadsAhead(ahead);
        engine->parse();
        const qint32 result = engine->extract();
        QStringList lines{QString::number(result)};
        for (const auto& [entry, error] : std::as_const(recorder.results))
            lines.append(QStringLiteral("%1 %2").arg(entry).arg(error));
        lines += describeTree(path(where));
        return lines.join(QLatin1Char('\n')).toStdString();
    }
};

// Reading ahead on another thread changes nothing a pass does: the same results in the
// same order, the same tree, the same ending for damage, fatal errors and stops.
TEST_P(EngineReadAhead, GivesTheSamePass)
{
    const AheadCase& c = GetParam();
    const QString archive = path(QString::fromLatin1(c.archive));
    const QString program = c.tar ? QString::fromLatin1(kTarPrelude) +
            QString::fromLatin1(c.program) + QStringLiteral("\narchive.close()\n")
                                  : QString::fromLatin1(c.program);
    ASSERT_TRUE(VQTestArchives::python(program, archive));
    const std::string direct = pass(archive, false, QStringLiteral("direct"));
    EXPECT_EQ(pass(archive, true, QStringLiteral("ahead")), direct);
    EXPECT_NE(direct.find('\n'), std::string::npos) << "the pass reported entries";
}

// A zip of stored entries whose second one is damaged in the middle of its data.
const char* const kDamagedZip = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("a.txt", "a" * 1000)
    z.writestr("b.bin", bytes(range(256)) * 64)
    z.writestr("c.txt", "c" * 1000)
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(bytes(range(256)) * 4)
data[at + 500] ^= 0x55
open(sys.argv[1], "wb").write(data)
)";

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineReadAhead,
    ::testing::Values(
        AheadCase{"treeWithLinks", "tree.tar",
                  "add('d', kind=DIR)\nadd('d/a.txt', b'a' * 70000)\nadd('d/l', kind=SYM, "
                  "link='a.txt')\nadd('h', kind=LNK, link='d/a.txt')\nadd('same.txt', b'1')\n"
                  "add('same.txt', b'2')\nadd('__MACOSX/._x', b'fork')\nadd('../up.txt')\n"
                  "add('d/l/x.txt')\nadd('big.bin', bytes(range(256)) * 90000)",
                  true, -1},
        AheadCase{"stopAfterOne", "stop.tar", "add('a.txt')\nadd('b.txt')\nadd('c.txt')", true, 1},
        AheadCase{"damagedZip", "damaged.zip", kDamagedZip, false, -1},
        AheadCase{"fatalCabinet", "damaged.cab", kDamagedCabinet, false, -1},
        AheadCase{"streamedTarGz", "tree.tar.gz",
                  "import io, sys, tarfile\n"
                  "with tarfile.open(sys.argv[1], 'w:gz') as archive:\n"
                  "    for i in range(300):\n"
                  "        data = bytes([i % 256]) * (i * 97)\n"
                  "        info = tarfile.TarInfo('f/%03d' % i)\n"
                  "        info.size = len(data)\n"
                  "        archive.addfile(info, io.BytesIO(data))\n",
                  false, -1}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return info.param.name; });

} // namespace
