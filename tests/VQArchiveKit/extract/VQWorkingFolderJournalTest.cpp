// The journal of working folders: a run records its hidden folder while it exists, and
// the next start removes the folders of runs whose process is gone, nothing else.
#include "VQExtractTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/VQWorkingFolderJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using VQTestArchives::ZipEntry;

// Runs an extraction and a copy to see that their journal records disappear, then plants records
// by hand and checks which folders the cleanup removes. A record is a file in the journal folder
// whose first line is a process number and whose third is the path of a working folder. That
// journal folder is state the tests share, and they count all files in it, so each test has to
// leave it empty for the next.
QStringList records()
{
    const QString journal = VQWorkingFolderJournal::journalFolder();
    QStringList found;
    for (const QString& name : QDir(journal).entryList(QDir::Files))
        found.append(journal + QLatin1Char('/') + name);
    return found;
}

// Names that begin with a dot are left out of a listing unless Hidden is given; without it the
// check for leftovers would pass whatever was there.
QStringList hiddenFolders(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".VQTemp*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

TEST(WorkingFolderJournal, ARunRecordsItsFolderUntilItIsGone)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("dest"));
    ASSERT_TRUE(QDir().mkpath(dest));
    const QString archive = dir.filePath(QStringLiteral("locked.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(archive, {ZipEntry{"a.txt", "a"}}, "secret"));
    auto wrapper = std::make_shared<VQLAWrapper>();
    VQCountingDelegate delegate;
    QString recorded;
    int recordsDuring = 0;
    // The password question comes in the middle of the run, when its hidden folder exists, so this
    // callback is where the record can be seen. The path is the third line, index 2; value gives
    // an empty one if the record is shorter.
    delegate.onPassword = [&](VQLAWrapper*) {
        const QStringList during = records();
        recordsDuring = int(during.size());
        if (!during.isEmpty())
            recorded = QString::fromUtf8(VQTest::readFile(during.first()).split('\n').value(2));
    };
    wrapper->setDelegate(&delegate);
    VQCompletion completion;
    wrapper->unarchiveFile(archive, dest, {}, QString(), false, nullptr, nullptr,
                           completion.block());
    ASSERT_TRUE(completion.wait());
    EXPECT_TRUE(completion.cancelled) << "no password given";
    EXPECT_EQ(recordsDuring, 1);
    // The working folder lies directly inside the destination, not in the system's temporary
    // folder.
    EXPECT_EQ(QFileInfo(recorded).absolutePath(), QFileInfo(dest).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(recorded).fileName().startsWith(QLatin1String(".VQTemp")));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(hiddenFolders(dest).isEmpty());
}

TEST(WorkingFolderJournal, ACopyLeavesNoRecordBehind)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    ASSERT_TRUE(VQTest::writeFile(source, "s"));
    const QString copy = VQFileControl::sharedInstance().copyItemToFreeName(
        source, dir.path(), QStringLiteral("copy.txt"));
    // No copy.txt was there before, so the name is free and comes back without a number.
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("copy.txt"));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({QStringLiteral(".VQCopy*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

// A process number that no process has any more.
qint64 deadProcess()
{
    // The child leaves through _exit, so it does not run the exit handlers or flush the output
    // buffers it inherited from the test program. The parent must wait for it: until then the
    // ended child remains as a zombie and its number still counts as a process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Writes a record by hand, since add makes them for the running process and a dead owner is needed
// here. The random file name keeps several records side by side, and mkpath covers a journal
// folder that does not exist yet.
void writeRecord(qint64 pid, const QString& folder)
{
    const QString journal = VQWorkingFolderJournal::journalFolder();
    QDir().mkpath(journal);
    VQTest::writeFile(journal + QLatin1Char('/') +
                          QUuid::createUuid().toString(QUuid::WithoutBraces) +
                          QStringLiteral(".run"),
                      QByteArray::number(pid) + "\n12345\n" + folder.toUtf8() + '\n');
}

TEST(WorkingFolderJournal, TheNextStartRemovesOnlyAbandonedWorkingFolders)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("dest"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(VQTest::writeFile(outside + QStringLiteral("/sentinel.txt"), "keep"));
    const auto working = [&](const char* name) {
        return dest + QStringLiteral("/.VQTemp") + QLatin1String(name);
    };
    // One dead number serves for all the planted records, so what separates those that are acted
    // on from the rest is the folder they name.
    const qint64 dead = deadProcess();

    // Left by a run that crashed: goes.
    const QString abandoned = working("0b9a4c1e-1111-4a6e-9f0e-3c2d1b0a9f8e");
    ASSERT_TRUE(VQTest::writeFile(abandoned + QStringLiteral("/.VQEngine-x/part.bin"), "part"));
    writeRecord(dead, abandoned);
    // The staging folder of a copy into the user's folder, left by a killed process: goes.
    const QString copying = dest + QStringLiteral("/.VQCopy-a1B2c3");
    ASSERT_TRUE(VQTest::writeFile(copying + QStringLiteral("/half.txt"), "ha"));
    writeRecord(dead, copying);
    // A run of this process still going: stays.
    const QString running = working("0b9a4c1e-2222-4a6e-9f0e-3c2d1b0a9f8e");
    ASSERT_TRUE(VQTest::writeFile(running + QStringLiteral("/a.txt"), "a"));
    // The return value is the record's own file path; it is compared with the journal's contents
    // below and then handed to drop.
    const QString live = VQWorkingFolderJournal::add(running);
    ASSERT_FALSE(live.isNull());
    // Records that name something else stay unheeded: a folder of the user's, a link
    // named like a working folder, a path that is not clean.
    writeRecord(dead, outside);
    // The link has the right kind of name but leads to the user's folder. Following it would
    // delete sentinel.txt.
    const QString link = working("0b9a4c1e-3333-4a6e-9f0e-3c2d1b0a9f8e");
    ASSERT_TRUE(QFile::link(outside, link));
    writeRecord(dead, link);
    // This path resolves to the abandoned folder, but is spelled with "..", so it does not add to
    // the count.
    writeRecord(dead, dest + QStringLiteral("/../dest/") + QFileInfo(abandoned).fileName());

    // Five records name the dead process, yet the result is 2: the abandoned folder and the
    // staging folder of the copy.
    EXPECT_EQ(VQWorkingFolderJournal::removeAbandonedWorkingFolders(), 2);
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_FALSE(QFileInfo::exists(copying));
    EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(VQTest::listTree(outside), QStringList{QStringLiteral("sentinel.txt")});
    EXPECT_EQ(records(), QStringList{live}) << "the records of runs that are gone go too";

    // This process is still running, so the cleanup leaves its record; it has to be dropped by
    // hand to empty the journal.
    VQWorkingFolderJournal::drop(live);
    EXPECT_TRUE(records().isEmpty());
}

} // namespace
