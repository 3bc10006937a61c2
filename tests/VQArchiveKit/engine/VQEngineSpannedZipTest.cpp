// A zip set spread over several disks comes out as the same zip in one file does: modes,
// links (and the refusal of one that leads out), folders and times, also when its central
// directory begins before the last volume; a record whose name disagrees lends nothing.
#include "VQEngineTestDelegate.h"
#include "VQTestArchives.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough small files that the directory no longer fits in the last 64 KB volume.
const char* const kTree = R"(
import os, sys
root = os.path.join(sys.argv[1], 'Tree')
def put(path, data=b'x', mode=0o644, time=None):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data)
    os.chmod(full, mode)
    if time:
        os.utime(full, (time, time))
put('run.sh', b'#!/bin/sh\n', 0o755)
put('private.txt', b'secret', 0o600, 1000000001)
put('data.bin', os.urandom(150000))
for i in range(1000):
    put('many/%04d' % i, b'%d' % i, 0o640)
put('folder/inner.txt')
os.symlink('run.sh', os.path.join(root, 'link'))
os.symlink('../private.txt', os.path.join(root, 'folder/up'))
os.symlink('../../outside', os.path.join(root, 'out'))
os.makedirs(os.path.join(root, 'empty'))
os.chmod(os.path.join(root, 'folder'), 0o750)
for folder, time in (('folder', 1000000003), ('empty', 1000000005), ('many', 1000000007)):
    os.utime(os.path.join(root, folder), (time, time))
)";

// Renames an entry in the central directory only, wherever its record lies in the set.
const char* const kRenameRecord = R"(
import sys
name, new, paths = sys.argv[1].encode(), sys.argv[2].encode(), sys.argv[3:]
parts = [open(p, 'rb').read() for p in paths]
data = bytearray(b''.join(parts))
at = data.find(name)
while at >= 0 and data[at - 46:at - 42] != b'PK\x01\x02':
    at = data.find(name, at + 1)
assert at >= 0
data[at:at + len(new)] = new
start = 0
for path, part in zip(paths, parts):
    open(path, 'wb').write(data[start:start + len(part)])
    start += len(part)
)";

struct Extraction
{
    std::string results; ///< "path error" lines, in the order of the entries
    qint32 parsedEntries = 0;
};

std::string lines(const QStringList& items)
{
    return items.join(QLatin1Char('\n')).toStdString();
}

class EngineSpannedZip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(VQTestArchives::python(QString::fromLatin1(kTree), source()));
        ASSERT_EQ(zip({QStringLiteral("-s"), QStringLiteral("64k"), QStringLiteral("span.zip")}),
                  0);
        ASSERT_EQ(zip({QStringLiteral("one.zip")}), 0);
    }

    QString source() const { return dir.filePath(QStringLiteral("src")); }
    QString dest(const QString& name) const { return dir.filePath(QStringLiteral("dest/") + name); }
    QStringList volumes() const
    {
        QStringList files;
        for (int i = 1; QFileInfo::exists(
                 source() + QStringLiteral("/span.z%1").arg(i, 2, 10, QLatin1Char('0')));
             ++i)
            files.append(source() + QStringLiteral("/span.z%1").arg(i, 2, 10, QLatin1Char('0')));
        return files + QStringList{source() + QStringLiteral("/span.zip")};
    }

    int zip(const QStringList& arguments)
    {
        return VQTest::runTool(
            QStringLiteral("zip"),
            QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y")} +
                arguments + QStringList{QStringLiteral("Tree")},
            source());
    }

    /// Extracts with modes kept, as the application extracts a whole archive.
    Extraction extract(const QString& archive, const QString& name)
    {
        VQEngineTestDelegate delegate;
        auto engine = VQEngineUnpacker::unpackerForPath(source() + QLatin1Char('/') + archive);
        EXPECT_TRUE(engine);
        if (!engine)
            return {};
        engine->setDelegate(&delegate);
        engine->setDestination(dest(name));
        engine->setPreservesPermissions(true);
        EXPECT_EQ(engine->parse(), VQEngineError::None);
        engine->extract();
        QStringList results;
        for (const auto& [path, error] : std::as_const(delegate.results))
            results.append(QStringLiteral("%1 %2").arg(path).arg(error));
        return {lines(results), engine->numberOfParsedEntries()};
    }

    /// An item's type and mode bits, its time and a link's target.
    static std::string describe(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0)
            return "missing";
        char target[PATH_MAX] = {};
        if (S_ISLNK(st.st_mode) && ::readlink(native.constData(), target, sizeof target - 1) < 0)
            return "unreadable link";
        return QStringLiteral("%1 %2 %3")
            .arg(st.st_mode, 0, 8)
            .arg(qint64(st.st_mtime))
            .arg(QString::fromUtf8(target))
            .toStdString();
    }

    void expectSameTree(const QString& expected, const QString& actual,
                        const QString& except = QString())
    {
        const QStringList paths = VQTest::listTree(expected);
        EXPECT_EQ(lines(VQTest::listTree(actual)), lines(paths));
        for (const QString& path : paths) {
            if (path == except)
                continue;
            EXPECT_EQ(describe(actual + QLatin1Char('/') + path),
                      describe(expected + QLatin1Char('/') + path))
                << path.toStdString();
        }
    }

    static mode_t modeOf(const QString& path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
    }

    QTemporaryDir dir;
};

TEST_F(EngineSpannedZip, ComesOutAsTheSameZipInOneFile)
{
    // The directory begins on an earlier disk than the end record.
    const QByteArray last = VQTest::readFile(volumes().last());
    const qsizetype end = last.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(end, 0);
    ASSERT_GT(volumes().size(), 2);
    EXPECT_LT(uchar(last[end + 6]), uchar(last[end + 4]));

    const Extraction one = extract(QStringLiteral("one.zip"), QStringLiteral("one"));
    const Extraction span = extract(QStringLiteral("span.zip"), QStringLiteral("span"));
    EXPECT_EQ(span.parsedEntries, one.parsedEntries);
    EXPECT_EQ(span.results, one.results);
    EXPECT_NE(("\n" + one.results + "\n").find("\nTree/out 8\n"), std::string::npos) << one.results;
    expectSameTree(dest(QStringLiteral("one")), dest(QStringLiteral("span")));

    // What the comparison stands on.
    const QString tree = dest(QStringLiteral("span/Tree"));
    EXPECT_EQ(modeOf(tree + QStringLiteral("/run.sh")) & 0777, 0755u);
    EXPECT_EQ(modeOf(tree + QStringLiteral("/many/0999")) & 0777, 0640u);
    EXPECT_EQ(modeOf(tree + QStringLiteral("/folder")) & 0777, 0750u);
    EXPECT_EQ(QFile::symLinkTarget(tree + QStringLiteral("/folder/up")),
              tree + QStringLiteral("/private.txt"));
    EXPECT_FALSE(QFileInfo(tree + QStringLiteral("/out")).isSymLink());
    EXPECT_EQ(QFileInfo(tree + QStringLiteral("/empty")).lastModified().toSecsSinceEpoch(),
              1000000005);
    EXPECT_EQ(QFileInfo(tree + QStringLiteral("/private.txt")).lastModified().toSecsSinceEpoch(),
              1000000001);
}

TEST_F(EngineSpannedZip, RecordWithAnotherNameLendsNothing)
{
    ASSERT_EQ(
        VQTest::runTool(QStringLiteral("python3"),
                        QStringList{QStringLiteral("-c"), QString::fromLatin1(kRenameRecord),
                                    QStringLiteral("Tree/run.sh"), QStringLiteral("Tree/run.sX")} +
                            volumes()),
        0);
    extract(QStringLiteral("one.zip"), QStringLiteral("one"));
    extract(QStringLiteral("span.zip"), QStringLiteral("span"));
    // The entry keeps what its local header gave; the ones after it find their records.
    EXPECT_FALSE(QFileInfo(dest(QStringLiteral("span/Tree/run.sh"))).isExecutable());
    expectSameTree(dest(QStringLiteral("one")), dest(QStringLiteral("span")),
                   QStringLiteral("Tree/run.sh"));
}

TEST_F(EngineSpannedZip, RelativePathReachesEveryVolume)
{
    // The disk writer works in a folder of its own; volumes read after it began must not
    // be looked up from the folder the caller was in.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(source()));
    for (const QString& name : {QStringLiteral("span.zip"), QStringLiteral("span.z01")}) {
        SCOPED_TRACE(name.toStdString());
        VQEngineTestDelegate delegate;
        auto engine = VQEngineUnpacker::unpackerForPath(name);
        ASSERT_TRUE(engine);
        engine->setDelegate(&delegate);
        engine->setDestination(dest(name));
        EXPECT_EQ(lines(engine->archiveFiles()), lines(volumes()));
        EXPECT_EQ(engine->parse(), VQEngineError::None);
        // Only the tree's one link that leads out is refused.
        EXPECT_EQ(engine->extract(), VQEngineError::UnsafePath);
        EXPECT_EQ(engine->numberOfExtractedEntries(), engine->numberOfParsedEntries() - 1);
        EXPECT_EQ(VQTest::readFile(dest(name) + QStringLiteral("/Tree/many/0999")), "999");
    }
    QDir::setCurrent(before);
}

} // namespace
