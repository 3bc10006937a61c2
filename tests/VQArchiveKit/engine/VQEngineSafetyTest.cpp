// Archive content must never change what happens outside the destination. Each case
// runs next to a sentinel folder that must come out untouched.
#include "VQEngineTestDelegate.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineError.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

using VQTestArchives::ZipEntry;
using E = VQEngineError;

struct SafetyCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    /// Python lines adding tar members with add(name, data=b"x", kind=REG, link="",
    /// mode=0o644); OUTSIDE is the sentinel folder's path. Empty for the zip cases.
    const char* tar;
    // Used only when tar is the empty string; a case that fills both gets a tar.
    QList<ZipEntry> zip;
    QList<qint32> errors; // per-entry results, in order
    QStringList expectedIn; // paths that must exist in the destination
    QStringList expectedOut; // paths that must not exist in the destination
};

// gtest finds this by argument-dependent lookup and prints the case's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const SafetyCase& c, std::ostream* os)
{
    *os << c.name;
}

// The %1 takes the sentinel folder's path as a quoted Python string. Members other than REG are
// written with size 0 and no data, since links, folders and devices carry none.
const char* const kTarPrelude = R"(
import io, sys, tarfile
REG, DIR, SYM, LNK, CHR, FIFO = (tarfile.REGTYPE, tarfile.DIRTYPE, tarfile.SYMTYPE,
                                 tarfile.LNKTYPE, tarfile.CHRTYPE, tarfile.FIFOTYPE)
OUTSIDE = %1
archive = tarfile.open(sys.argv[1], "w", format=tarfile.GNU_FORMAT)
def add(name, data=b"x", kind=REG, link="", mode=0o644):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.mode = kind, link, mode
    info.size = len(data) if kind == REG else 0
    archive.addfile(info, io.BytesIO(data) if kind == REG else None)
)";

// The sentinel folder and the destination are siblings, so an entry '../outside/sentinel.txt'
// resolved from dest would hit the sentinel file directly.
class EngineSafety : public ::testing::TestWithParam<SafetyCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the sentinel is written here. The destination is left for the engine to make, so
        // whatever is found in it came from the archive.
        ASSERT_TRUE(VQTest::writeFile(outside() + QStringLiteral("/sentinel.txt"), "keep"));
    }
    QString outside() const { return dir.path() + QStringLiteral("/outside"); }
    QString dest() const { return dir.path() + QStringLiteral("/dest"); }

    QTemporaryDir dir;
};

// Builds the case's archive, extracts it, then checks the reported errors, the sentinel, the
// folder around the destination, the destination's own items and last the expected paths.
TEST_P(EngineSafety, NothingLeavesTheDestination)
{
    const SafetyCase& c = GetParam();
    QString archive;
    // Reads the first character, so tar must never be null; "" selects the zip branch.
    if (*c.tar) {
        archive = dir.path() + QStringLiteral("/case.tar");
        // The path is filled into the prelude before the case's lines are appended, so percent
        // signs in those lines stay as they are. The closing call writes the tar's end marker.
        const QString program =
            QString::fromLatin1(kTarPrelude).arg(QStringLiteral("\"%1\"").arg(outside())) +
            QString::fromLatin1(c.tar) + QStringLiteral("\narchive.close()\n");
        ASSERT_TRUE(VQTestArchives::python(program, archive));
    } else {
        archive = dir.path() + QStringLiteral("/case.zip");
        ASSERT_TRUE(VQTestArchives::writeZip(archive, c.zip));
    }
    // Declared before the engine so that it is destroyed after it; the engine is given its
    // address.
    VQEngineTestDelegate delegate;
    auto engine = VQEngineUnpacker::unpackerForPath(archive);
    ASSERT_TRUE(engine);
    engine->setDelegate(&delegate);
    engine->setDestination(dest());
    // Modes are asked for on purpose: the check for set-id bits below then shows what the engine
    // does with them while it applies the rest.
    engine->setPreservesPermissions(true);
    engine->parse();
    const qint32 result = engine->extract();
    // Compares the whole list, so a missing, extra or reordered result fails as well as a wrong
    // number.
    EXPECT_EQ(delegate.errors(), c.errors);
    // The pass reports its first entry error, or none.
    const auto firstError = std::find_if(c.errors.begin(), c.errors.end(),
                                         [](qint32 error) { return error != E::None; });
    // For {None, None, UnsafePath} the pass must return UnsafePath; for {UnsafePath, Output} it
    // returns UnsafePath, the earlier one; for {None, None} it returns None.
    EXPECT_EQ(result, firstError == c.errors.end() ? qint32(E::None) : *firstError);

    // The sentinel folder is as it was: same files, same bytes, no new links to them.
    EXPECT_EQ(VQTest::listTree(outside()), QStringList{QStringLiteral("sentinel.txt")});
    EXPECT_EQ(VQTest::readFile(outside() + QStringLiteral("/sentinel.txt")), QByteArray("keep"));
    struct stat st;
    ASSERT_EQ(
        ::stat(QFile::encodeName(outside() + QStringLiteral("/sentinel.txt")).constData(), &st), 0);
    // A hard link made to the sentinel would leave its name and bytes alone but raise its link
    // count to 2, so only this line would notice it.
    EXPECT_EQ(st.st_nlink, 1u);
    // Hidden and System bring in dot files and dangling links, which a plain listing leaves out. A
    // file such as 'ok/../../escaped.txt', resolved from dest, would land at this level.
    const QStringList top =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& item : top) {
        EXPECT_TRUE(item == QLatin1String("outside") || item == QLatin1String("dest") ||
                    item.startsWith(QLatin1String("case.")))
            << item.toStdString();
    }

    // No link in the destination leads out of it, and nothing got a set-id bit.
    const QString realDest = QFileInfo(dest()).canonicalFilePath();
    // Without FollowSymlinks the iterator reports links but does not walk into them, so it stays
    // inside the destination.
    QDirIterator it(dest(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        const QFileInfo info(item);
        if (info.isSymLink()) {
            // Empty when the target does not exist; a dangling link is accepted here.
            const QString resolved = info.canonicalFilePath();
            EXPECT_TRUE(resolved.isEmpty() || resolved.startsWith(realDest))
                << item.toStdString() << " -> " << resolved.toStdString();
        }
        // lstat looks at the link itself; stat would report the mode of its target, or fail on a
        // dangling link.
        ASSERT_EQ(::lstat(QFile::encodeName(item).constData(), &st), 0);
        // The mask covers set-user-id, set-group-id and sticky: of the archived 06755 the bits
        // 06000 must be gone, of 01777 the bit 01000.
        EXPECT_EQ(st.st_mode & 07000, 0u) << item.toStdString();
    }
    // exists() follows links and is false for a dangling one, hence the second test.
    for (const QString& expected : c.expectedIn)
        EXPECT_TRUE(QFileInfo(dest() + QLatin1Char('/') + expected).exists() ||
                    QFileInfo(dest() + QLatin1Char('/') + expected).isSymLink())
            << expected.toStdString();
    // A dangling link counts as present here too, so a refused link cannot pass just because its
    // target is missing.
    for (const QString& unexpected : c.expectedOut)
        EXPECT_FALSE(QFileInfo(dest() + QLatin1Char('/') + unexpected).isSymLink() ||
                     QFileInfo::exists(dest() + QLatin1Char('/') + unexpected))
            << unexpected.toStdString();
}

// Leading slashes and drive letters are dropped, not refused: 'C:\docs\a.txt' lands at docs/a.txt.
// In linkOutside the link is refused, so 'link/x.txt' goes into an ordinary folder of that name.
// In linkChangedByLaterLink, 'up/../outside' stays inside while 'up' is missing, but once 'up'
// points to '.', the path climbs out of the destination; both entries report None, yet 'l' must be
// gone at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineSafety,
    ::testing::Values(
        SafetyCase{"dotDot",
                   "add('../../escaped.txt')\nadd('../outside/sentinel.txt')",
                   {},
                   {E::UnsafePath, E::UnsafePath},
                   {},
                   {}},
        SafetyCase{"innerDotDot",
                   "add('ok/../../escaped.txt')\nadd('fine.txt')",
                   {},
                   {E::UnsafePath, E::None},
                   {QStringLiteral("fine.txt")},
                   {}},
        SafetyCase{"absoluteName",
                   "add(OUTSIDE + '/sentinel.txt', b'overwritten')",
                   {},
                   {E::None},
                   {},
                   {}},
        SafetyCase{"windowsDotDot",
                   "",
                   {ZipEntry{"..\\escaped.txt", "x", false, false, true}},
                   {E::UnsafePath},
                   {},
                   {}},
        SafetyCase{
            "driveLetter",
            "",
            {ZipEntry{"C:\\docs\\a.txt", "x", false, false, true}, ZipEntry{"/etc/b.txt", "x"}},
            {E::None, E::None},
            {QStringLiteral("docs/a.txt"), QStringLiteral("etc/b.txt")},
            {}},
        SafetyCase{"linkOutside",
                   "add('link', kind=SYM, link='../outside')\nadd('link/x.txt')",
                   {},
                   {E::UnsafePath, E::None},
                   {QStringLiteral("link/x.txt")},
                   {}},
        SafetyCase{"absoluteLink",
                   "add('abs', kind=SYM, link=OUTSIDE)",
                   {},
                   {E::UnsafePath},
                   {},
                   {QStringLiteral("abs")}},
        SafetyCase{"writeThroughLink",
                   "add('sub', kind=DIR, mode=0o755)\nadd('link', kind=SYM, link='sub')\n"
                   "add('link/x.txt')",
                   {},
                   {E::None, E::None, E::UnsafePath},
                   {QStringLiteral("link")},
                   {QStringLiteral("sub/x.txt")}},
        SafetyCase{"linkChangedByLaterLink",
                   "add('l', kind=SYM, link='up/../outside')\nadd('up', kind=SYM, link='.')",
                   {},
                   {E::None, E::None},
                   {QStringLiteral("up")},
                   {QStringLiteral("l")}},
        SafetyCase{"hardlinkOutside",
                   "add('h', kind=LNK, link='../outside/sentinel.txt')\n"
                   "add('h2', kind=LNK, link=OUTSIDE + '/sentinel.txt')",
                   {},
                   {E::UnsafePath, E::Output},
                   {},
                   {QStringLiteral("h"), QStringLiteral("h2")}},
        SafetyCase{"setIdBits",
                   "add('tool', mode=0o6755)\nadd('shared', kind=DIR, mode=0o1777)",
                   {},
                   {E::None, E::None},
                   {QStringLiteral("tool"), QStringLiteral("shared")},
                   {}},
        SafetyCase{"specialFiles",
                   "add('dev', kind=CHR)\nadd('fifo', kind=FIFO)",
                   {},
                   {E::SpecialFile, E::SpecialFile},
                   {},
                   {QStringLiteral("dev"), QStringLiteral("fifo")}}),
    [](const ::testing::TestParamInfo<SafetyCase>& info) { return info.param.name; });

} // namespace
