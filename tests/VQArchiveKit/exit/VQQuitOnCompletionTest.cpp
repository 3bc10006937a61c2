// A program that quits on the completion of a run must end cleanly: the completion is
// the run's last act, and the library's threads are done before the application object
// goes.
#include "VQTestArchives.h"

#include "support/VQTestSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

TEST(ExitRace, AProgramThatQuitsOnTheCompletionEndsCleanly)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("small.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(
        archive, {{"a.txt", "alpha"}, {"folder/b.txt", "beta"}, {"folder/c.txt", "gamma"}}));
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("extract"), archive, dir.filePath(QStringLiteral("out"))},
          QStringList{QStringLiteral("list"), archive}}) {
        QByteArray output;
        EXPECT_EQ(VQTest::runTool(QStringLiteral(QUIT_CHILD), arguments, QString(), &output), 0)
            << arguments.first().toStdString() << ": " << output.toStdString();
        // A report can come while the process already exits with status 0.
        EXPECT_FALSE(output.contains("AddressSanitizer") || output.contains("runtime error"))
            << output.toStdString();
    }
    EXPECT_EQ(VQTest::readFile(dir.filePath(QStringLiteral("out/small/folder/b.txt"))), "beta");
}

// The writer's threads draw random bytes and derive keys in libcrypto; whatever of that
// still runs or ends while the process exits must find libcrypto's state in place.
TEST(ExitRace, AProgramThatQuitsOnAnEncryptedZipEndsCleanly)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("Tree"));
    // Two pieces, so that the writer's own thread encrypts as well as the compression pool.
    ASSERT_TRUE(
        VQTest::writeFile(tree + QStringLiteral("/big.bin"), VQTest::randomBytes(1500000, 7)));
    ASSERT_TRUE(VQTest::writeFile(tree + QStringLiteral("/small.txt"), "small"));
    for (const char* method : {"traditional", "aes"}) {
        const QString zip = dir.filePath(QStringLiteral("%1.zip").arg(QLatin1String(method)));
        QByteArray output;
        EXPECT_EQ(VQTest::runTool(QStringLiteral(QUIT_CHILD),
                                  {QStringLiteral("zip"), tree, zip, QStringLiteral("secret"),
                                   QLatin1String(method)},
                                  QString(), &output),
                  0)
            << method << ": " << output.toStdString();
        EXPECT_TRUE(output.contains("random bytes at the end: drawn"))
            << method << ": " << output.toStdString();
        EXPECT_FALSE(output.contains("AddressSanitizer") || output.contains("runtime error"))
            << output.toStdString();
        EXPECT_GT(QFileInfo(zip).size(), 1500000) << method;
    }
}

// Processes whose environment holds the text (helpers of one test run).
int processesWith(const QByteArray& text)
{
    int found = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile environment(it.next() + QStringLiteral("/environ"));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().contains(text))
            ++found;
    }
    return found;
}

TEST(ExitRace, QuittingWhileAHelperSpinsEndsTheHelperAtOnce)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("small.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(archive, {{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    const QByteArray mark = "BRENN_TEST_MARK=" + QUuid::createUuid().toByteArray();
    qputenv("BRENN_ENGINE_PROGRAM", ENGINE_HOOKED);
    qputenv("BRENN_ENGINE_TEST_HOOK", "spin:0");
    qputenv("BRENN_TEST_MARK", mark.mid(16));
    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    EXPECT_EQ(VQTest::runTool(
                  QStringLiteral(QUIT_CHILD),
                  {QStringLiteral("quit-during"), archive, dir.filePath(QStringLiteral("out"))},
                  QString(), &output),
              0)
        << output.toStdString();
    // The stop kills a helper that does not answer after a second: quitting waits for
    // that, never for the watchdog's half a minute.
    EXPECT_LT(clock.elapsed(), 5000) << output.toStdString();
    qunsetenv("BRENN_ENGINE_TEST_HOOK");
    qunsetenv("BRENN_ENGINE_PROGRAM");
    qunsetenv("BRENN_TEST_MARK");
    EXPECT_EQ(processesWith(mark), 0) << "a helper outlived the application";
}

} // namespace
