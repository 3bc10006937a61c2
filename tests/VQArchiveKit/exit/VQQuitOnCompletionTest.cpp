// A program that quits on the completion of a run must end cleanly: the completion is
// the run's last act, and the library's threads are done before the application object
// goes.
#include "VQTestArchives.h"

#include "support/VQTestSupport.h"

#include <QTemporaryDir>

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

} // namespace
