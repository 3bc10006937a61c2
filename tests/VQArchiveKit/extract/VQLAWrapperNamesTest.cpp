// Entry names in legacy encodings: whatever the user does with the encoding sheet, no
// two names become one, and the sheet offers the reading that looks like text.
#include "VQExtractTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineEncodings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using VQTestArchives::ZipEntry;

TEST(LegacyNames, CancellingTheSheetLosesNoEntry)
{
    // KOI8-R: the names differ only in case. Read as UTF-8 with replacement characters
    // they were one name, and the second file silently replaced the first. Now the
    // names are read in the engine's guess, and two names never share a path anyway.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("ru.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(
        archive,
        {ZipEntry{VQTestArchives::encode("KOI8-R", QStringLiteral("ПРИВЕТ.txt")), "upper"},
         ZipEntry{VQTestArchives::encode("KOI8-R", QStringLiteral("привет.txt")), "lower"}}));
    auto wrapper = std::make_shared<VQLAWrapper>();
    VQCompletion completion;
    wrapper->unarchiveFile(archive, dir.filePath(QStringLiteral("dest")), {}, QString(), false,
                           nullptr, nullptr, completion.block());
    int sheets = 0;
    while (QDialog* sheet = VQSheet::waitFor([&] { return completion.calls > 0; })) {
        ++sheets;
        VQSheet::press(sheet, "cancel");
        VQTest::waitUntil([] { return VQSheet::current() == nullptr; });
    }
    ASSERT_TRUE(completion.wait());
    EXPECT_EQ(sheets, 1);
    ASSERT_TRUE(completion.success);
    QStringList contents;
    for (const QString& file : VQTest::listTree(completion.path)) {
        EXPECT_FALSE(file.contains(QChar(0xFFFD))) << "no byte of a name lost";
        contents.append(
            QString::fromLatin1(VQTest::readFile(completion.path + QLatin1Char('/') + file)));
    }
    contents.sort();
    EXPECT_EQ(contents, (QStringList{QStringLiteral("lower"), QStringLiteral("upper")}));
}

struct PreselectionCase
{
    const char* name;
    const char* encoding;
    QStringList names;
};

void PrintTo(const PreselectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Preselection : public ::testing::TestWithParam<PreselectionCase>
{ };

// Name detectors take DOS code pages for Windows Latin 1 or 2; the sheet must still
// offer first the reading in which the names come out right.
TEST_P(Preselection, OffersTheReadingThatIsText)
{
    const PreselectionCase& c = GetParam();
    QTemporaryDir dir;
    QList<ZipEntry> entries;
    for (const QString& name : c.names)
        entries.append(ZipEntry{VQTestArchives::encode(c.encoding, name), "x"});
    const QString archive = dir.filePath(QStringLiteral("names.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(archive, entries));
    auto wrapper = std::make_shared<VQLAWrapper>();
    VQCompletion completion;
    wrapper->unarchiveFile(archive, dir.filePath(QStringLiteral("dest")), {}, QString(), false,
                           nullptr, nullptr, completion.block());
    QString preselected;
    while (QDialog* sheet = VQSheet::waitFor([&] { return completion.calls > 0; })) {
        preselected = VQSheet::list(sheet)->currentText();
        VQSheet::press(sheet, "ok");
        VQTest::waitUntil([] { return VQSheet::current() == nullptr; });
    }
    ASSERT_TRUE(completion.wait());
    EXPECT_TRUE(preselected.endsWith(QString(QChar(0x27A4)) + QLatin1Char(' ') + c.names.first()))
        << preselected.toStdString();
    for (const QString& name : c.names)
        EXPECT_TRUE(QFileInfo::exists(completion.path + QLatin1Char('/') + name))
            << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    DosCodePages, Preselection,
    ::testing::Values(PreselectionCase{"cp437", "IBM437", {"Café.txt", "menü.txt", "Größe.docx"}},
                      PreselectionCase{"cp866", "IBM866", {"Отчёт.doc", "план.txt"}}),
    [](const ::testing::TestParamInfo<PreselectionCase>& info) { return info.param.name; });

} // namespace
