// Archives and files that are damaged or not what their names say: each ends with a
// clear error number, and neither crashes nor hangs the engine.
#include "VQEngineTestDelegate.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/VQLAPreviewWrapper.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

} // namespace
