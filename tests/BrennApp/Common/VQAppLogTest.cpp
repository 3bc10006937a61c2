/*
 * Checks where the log file is, how a line is laid out and when the file starts afresh. This
 * process logs its own lines for the layout test. What happens at the start of a run needs new
 * processes, so the last test starts the child tool once for each run and reads the file after it
 * ends. The layout test expects exactly two lines, so no other test in the same process may log
 * before it.
 */
#include "BrennApp/Common/VQAppLog.h"
#include "support/VQTestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
QString logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/brenn.log");
}

QStringList logLines()
{
    return QString::fromUtf8(VQTest::readFile(logPath()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int child(const QStringList& arguments)
{
    return VQTest::runTool(QStringLiteral(COMMON_CHILD_TOOL), arguments);
}

int loggedLine = 0;
void storeSomething(const QString& message)
{
    // The logging call must stay on the very next line: even a comment between the two would make
    // the recorded number wrong.
    loggedLine = __LINE__ + 1;
    VQ_LOG(message);
}
} // namespace

TEST(VQAppLog, TheFileLivesInTheCacheFolder)
{
    EXPECT_EQ(logFileURL(), QUrl::fromLocalFile(logPath()));
}

TEST(VQAppLog, LinesHaveTimeLevelFileFunctionLineAndMessage)
{
    storeSomething(QStringLiteral("x"));
    // Braces and "%s" must arrive as they are, which shows that the message is not used as a
    // format string.
    storeSomething(QStringLiteral("\u5bc6 with {} braces %s"));
    appLogFlush();
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // Groups 1 to 4 are the time, 5 is the source line and 6 the message. The file's name stands
    // without ".cpp" and the function without its parameters.
    const QRegularExpression line(QStringLiteral(
        R"(^(\d\d):(\d\d):(\d\d)\.(\d\d\d) INFO VQAppLogTest\.storeSomething:(\d+) - (.*)$)"));
    const auto first = line.match(lines.at(0));
    ASSERT_TRUE(first.hasMatch()) << qPrintable(lines.at(0));
    EXPECT_EQ(first.captured(5).toInt(), loggedLine);
    EXPECT_EQ(first.captured(6), QStringLiteral("x"));
    EXPECT_LT(first.captured(1).toInt(), 24);
    const auto second = line.match(lines.at(1));
    ASSERT_TRUE(second.hasMatch()) << qPrintable(lines.at(1));
    EXPECT_EQ(second.captured(6), QStringLiteral("\u5bc6 with {} braces %s"));
}

TEST(VQAppLog, TheFirstLineOfARunReplacesThePreviousRunsFile)
{
    ASSERT_TRUE(VQTest::writeFile(logPath(), "old run\n"));
    ASSERT_EQ(child({QStringLiteral("no-log")}), 0);
    EXPECT_EQ(VQTest::readFile(logPath()), QByteArray("old run\n"))
        << "a run that logs nothing leaves it";

    ASSERT_EQ(child({QStringLiteral("log"), QStringLiteral("first"), QStringLiteral("second")}), 0);
    QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains(
        QRegularExpression(QStringLiteral(R"( INFO CommonChildTool\.main:\d+ - first$)"))))
        << qPrintable(lines.at(0));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(" - second")));

    ASSERT_EQ(child({QStringLiteral("log"), QStringLiteral("third")}), 0);
    lines = logLines();
    // The two lines of the run before are gone, not added to.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" - third")));
}
