// The login item's Exec line: a program path with characters the desktop would split or
// interpret comes out quoted by the desktop-entry rules, checked against lines written by
// hand; desktop-file-validate, where installed, accepts our entries.
#include "BrennApp/Shell/VQLoginItem.h"
#include "support/VQTestSupport.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// One program path and the line expected for it. The name also becomes part of the test's name, so
// it has to stay unique once other characters turn into underscores.
struct ExecCase
{
    const char* name;
    const char* program;
    const char* exec; // the value after "Exec=", as it stands in the file
};

// Two rules apply in turn. Inside quotes a backslash goes before ", `, $ and \, then the file
// format doubles each backslash. So a\b becomes a\\b and then four backslashes in the file. A % is
// doubled, but needs no quotes by itself.
const ExecCase kCases[] = {
    {"plain", "/usr/bin/quillboxhelper", "/usr/bin/quillboxhelper"},
    {"spaces", "/opt/My Apps/quillboxhelper", "\"/opt/My Apps/quillboxhelper\""},
    {"double quote", "/opt/a\"b/quillboxhelper", "\"/opt/a\\\\\"b/quillboxhelper\""},
    {"single quote", "/opt/it's/quillboxhelper", "\"/opt/it's/quillboxhelper\""},
    {"dollar", "/opt/$HOME/quillboxhelper", "\"/opt/\\\\$HOME/quillboxhelper\""},
    {"backtick", "/opt/`id`/quillboxhelper", "\"/opt/\\\\`id\\\\`/quillboxhelper\""},
    {"percent", "/opt/100%/quillboxhelper", "/opt/100%%/quillboxhelper"},
    {"field code look-alike", "/opt/%U dir/quillboxhelper", "\"/opt/%%U dir/quillboxhelper\""},
    {"backslash", "/opt/a\\b/quillboxhelper", "\"/opt/a\\\\\\\\b/quillboxhelper\""},
    {"everything", "/o p/\"$%\\/q", "\"/o p/\\\\\"\\\\$%%\\\\\\\\/q\""},
};

// Lets a failure print the case's name instead of its raw bytes. GoogleTest finds it by the
// argument's type, so it has to stay in the namespace of ExecCase.
void PrintTo(const ExecCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExecQuoting : public testing::TestWithParam<ExecCase>
{ };

} // namespace

TEST_P(ExecQuoting, MatchesTheHandWrittenLine)
{
    const ExecCase& c = GetParam();
    EXPECT_EQ(VQLoginItem::execValue(QString::fromUtf8(c.program)).toStdString(), c.exec);
    // The newlines on both sides make this a match of the whole line, not of a part of it.
    EXPECT_TRUE(VQLoginItem::entryText(QString::fromUtf8(c.program), false)
                    .contains(QByteArray("\nExec=") + c.exec + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Paths, ExecQuoting, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExecCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "double quote" becomes "double_quote".
                             for (char& c : name) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can have.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

TEST(DesktopEntries, PassTheValidator)
{
    if (!VQTest::toolAvailable(QStringLiteral("desktop-file-validate")))
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QTemporaryDir folder;
    // The first entry is read from the source tree; the other two are written below, by their
    // index.
    const QStringList entries{
        QStringLiteral(BRENN_SOURCE_DIR "/resources/desktop/org.brennapp.BrennApp.desktop"),
        folder.filePath(VQLoginItem::entryFileName()),
        folder.filePath(QStringLiteral("hidden-") + VQLoginItem::entryFileName()),
    };
    // The path with all the special characters at once, the same as in the last case above.
    ASSERT_TRUE(VQTest::writeFile(entries.at(1),
                                  VQLoginItem::entryText(QStringLiteral("/o p/\"$%\\/q"), false)));
    ASSERT_TRUE(VQTest::writeFile(entries.at(2),
                                  VQLoginItem::entryText(QStringLiteral("/usr/bin/q"), true)));
    for (const QString& entry : entries) {
        QByteArray output;
        EXPECT_EQ(
            VQTest::runTool(QStringLiteral("desktop-file-validate"), {entry}, QString(), &output),
            0)
            << qPrintable(entry) << "\n"
            << output.constData();
        // The validator can print warnings and still exit with 0, so its output has to be empty
        // too.
        EXPECT_TRUE(output.trimmed().isEmpty()) << output.constData();
    }
}
