// Entry-name encodings: the confident guess, the one-time sheet and its endings, and the
// lists it is built from.
#include "VQExtractTestSupport.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineEncodings.h"
#include "VQArchiveKit/engine/VQEngineString.h"

#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <thread>

namespace {

using VQTestArchives::ZipEntry;

// Checks how the encoding of an archive's entry names is settled. The choice tests call
// chooseEncodingName on a worker thread through chooseOffMain while the test's own thread serves
// the sheet; the atomic passed along carries a choice from one name to the next, and 0 means none
// was made. Another test takes the choice through a whole extraction to the names on disk. The
// list tests need no sheet and check the encodings offered, their order and the test for broken
// UTF-16.
const QStringList kCyrillic = {"Фото/отпуск.jpg", "Документы/протокол совещания.docx",
                               "Документы/план поездки.txt"};

// Guess and confidence come from the caller rather than from detection, so a test can sit right at
// the threshold. The order here is the reverse of the constructor's, which takes the guess first.
VQEngineString cyrillicName(double confidence, quint64 guess)
{
    return VQEngineString(VQTestArchives::encode("IBM866", kCyrillic.first()), guess, confidence);
}

/// Runs chooseEncodingName on a worker thread (it may block on the sheet) while the
/// main thread turns; act handles a sheet if one comes.
QString chooseOffMain(const VQEngineString& name, std::atomic<quint64>& selected,
                      const std::function<void(QDialog*)>& act, int* sheets)
{
    std::atomic<bool> done{false};
    QString answer;
    std::thread worker([&] {
        answer = VQLAWrapper::chooseEncodingName(name, selected);
        done = true;
    });
    // waitFor returns null when the worker is done and also when its 60 seconds run out, so only
    // done ends the loop. A sheet that never releases the worker would keep the test here.
    while (!done) {
        if (QDialog* sheet = VQSheet::waitFor([&] { return done.load(); })) {
            ++*sheets;
            act(sheet);
            // Without this wait the next pass could find the same sheet still closing, count it
            // twice and act on it again.
            VQTest::waitUntil([] { return VQSheet::current() == nullptr; });
        }
    }
    worker.join();
    return answer;
}

// The threshold includes 0.80: this guess is taken as it is, while 0.79 in the next test brings up
// the sheet. A guess taken this way is not stored in selected, so it does not bind later names.
TEST(EncodingChoice, ConfidentGuessNeedsNoSheet)
{
    const quint64 ibm866 = VQEngineEncodings::encodingForName(QStringLiteral("IBM866"));
    std::atomic<quint64> selected{0};
    int sheets = 0;
    EXPECT_EQ(chooseOffMain(
                  cyrillicName(0.80, ibm866), selected, [](QDialog*) {}, &sheets),
              QStringLiteral("IBM866"));
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(selected, 0u);
}

TEST(EncodingChoice, UnsureGuessShowsTheSheetOnce)
{
    const quint64 ibm866 = VQEngineEncodings::encodingForName(QStringLiteral("IBM866"));
    std::atomic<quint64> selected{0};
    int sheets = 0;
    QString preselected;
    const QString answer = chooseOffMain(
        cyrillicName(0.79, ibm866), selected,
        [&](QDialog* sheet) {
            preselected = VQSheet::list(sheet)->currentText();
            VQSheet::press(sheet, "ok");
        },
        &sheets);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(answer, QStringLiteral("IBM866"));
    EXPECT_TRUE(preselected.startsWith(VQEngineEncodings::localizedName(ibm866)))
        << preselected.toStdString();
    // The title runs from the encoding's name to an arrow and the entry name as that encoding
    // decodes it, so the user can judge by the preview.
    EXPECT_TRUE(
        preselected.endsWith(QString(QChar(0x27A4)) + QLatin1Char(' ') + kCyrillic.first()));
    EXPECT_EQ(selected, ibm866);

    // Later names keep the choice, even one it cannot decode.
    const VQEngineString other(QByteArray("\xff\xfe", 2), 0, 0);
    // With guess and confidence at 0 this name would need the sheet by itself; the value already
    // in selected answers for it. The counter runs on over both calls, so it must stay at 1.
    EXPECT_EQ(chooseOffMain(
                  other, selected, [](QDialog*) {}, &sheets),
              QStringLiteral("IBM866"));
    EXPECT_EQ(sheets, 1);
}

struct EndingCase
{
    const char* name;
    std::function<void(QDialog*)> end;
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SheetEndings : public ::testing::TestWithParam<EndingCase>
{ };

// Confidence 0.1 with no guess forces the sheet. However it goes away, the blocked worker must get
// an answer, and UTF-8 must be stored as if it had been chosen.
TEST_P(SheetEndings, AnswerUtf8)
{
    std::atomic<quint64> selected{0};
    int sheets = 0;
    EXPECT_EQ(chooseOffMain(cyrillicName(0.1, 0), selected, GetParam().end, &sheets),
              QStringLiteral("UTF-8"));
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(selected, VQEngineEncodings::UTF8) << "and for every later name of the task";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SheetEndings,
    ::testing::Values(EndingCase{"cancelButton", [](QDialog* s) { VQSheet::press(s, "cancel"); }},
                      EndingCase{"escape",
                                 [](QDialog* s) {
                                     QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape,
                                                   Qt::NoModifier);
                                     // sendEvent delivers at once and does not take ownership, so
                                     // the event can live on the stack.
                                     QCoreApplication::sendEvent(s, &key);
                                 }},
                      EndingCase{"close", [](QDialog* s) { s->close(); }},
                      EndingCase{"destroyed", [](QDialog* s) { delete s; }},
                      EndingCase{"okWithEmptyList",
                                 [](QDialog* s) {
                                     // An emptied combo box has no current item, so OK is pressed
                                     // with nothing to take.
                                     VQSheet::list(s)->clear();
                                     VQSheet::press(s, "ok");
                                 }}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

TEST(EncodingSheet, IsWindowModalOnTheMainWindow)
{
    QMainWindow window;
    window.show();
    // Showing a window does not make it the active one on every platform, and the sheet is
    // expected to attach to the active window.
    QApplication::setActiveWindow(&window);
    std::atomic<quint64> selected{0};
    int sheets = 0;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    chooseOffMain(
        cyrillicName(0.1, 0), selected,
        [&](QDialog* sheet) {
            // Read while the sheet exists; it may be gone once chooseOffMain returns.
            parent = sheet->parentWidget();
            modality = sheet->windowModality();
            VQSheet::press(sheet, "cancel");
        },
        &sheets);
    EXPECT_EQ(parent, &window);
    EXPECT_EQ(modality, Qt::WindowModal);
}

TEST(EncodingSheet, ChoiceReachesTheDisk)
{
    QTemporaryDir dir;
    QList<ZipEntry> entries;
    // Each file holds its own name in UTF-8, so the reads at the end show that each name was
    // decoded and given to the right entry.
    for (const QString& name : kCyrillic)
        entries.append(ZipEntry{VQTestArchives::encode("IBM866", name), name.toUtf8()});
    ASSERT_TRUE(VQTestArchives::writeZip(dir.filePath(QStringLiteral("ru.zip")), entries));
    auto wrapper = std::make_shared<VQLAWrapper>();
    VQCompletion completion;
    wrapper->unarchiveFile(dir.filePath(QStringLiteral("ru.zip")), dir.filePath("dest"), {},
                           QString(), false, nullptr, nullptr, completion.block());
    int sheets = 0;
    while (QDialog* sheet = VQSheet::waitFor([&] { return completion.calls > 0; })) {
        ++sheets;
        EXPECT_TRUE(VQSheet::choose(
            sheet, VQEngineEncodings::localizedName(VQEngineEncodings::encodingForName("IBM866"))));
        VQTest::waitUntil([] { return VQSheet::current() == nullptr; });
    }
    ASSERT_TRUE(completion.wait());
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(completion.success);
    // The three entries have two top-level folders, so the run wraps them in one named after
    // ru.zip. The destination folder is not made beforehand.
    EXPECT_EQ(completion.path, dir.filePath(QStringLiteral("dest/ru")));
    for (const QString& name : kCyrillic)
        EXPECT_EQ(VQTest::readFile(completion.path + QLatin1Char('/') + name), name.toUtf8())
            << name.toStdString();
}

TEST(EncodingLists, ModelsOfTheNamesEncodings)
{
    const VQEngineString name = cyrillicName(0, 0);
    const QList<VQEncodingModel> models = VQLAWrapper::getEncodingList(&name);
    const quint64 ibm866 = VQEngineEncodings::encodingForName(QStringLiteral("IBM866"));
    bool found = false;
    for (const VQEncodingModel& model : models) {
        EXPECT_NE(model.encodingValue(), VQEngineEncodings::UTF8);
        if (model.encodingValue() == ibm866) {
            found = true;
            EXPECT_EQ(model.encodingContent(), kCyrillic.first());
            EXPECT_EQ(model.encodingName(), VQEngineEncodings::localizedName(ibm866));
        }
    }
    // Without this the checks inside the branch could pass by never running.
    EXPECT_TRUE(found);
    EXPECT_TRUE(VQLAWrapper::getEncodingList(nullptr).isEmpty());

    const VQEncodingModel model(QStringLiteral("Cyrillic"), QStringLiteral("Фото"), ibm866);
    EXPECT_EQ(VQEncodingModel::fromArchive(model.toArchive()), model);
    // The value is a quint64 in the model but is archived as a signed 64-bit number.
    EXPECT_EQ(model.toArchive().value(QStringLiteral("encodingValue")).typeId(),
              QMetaType::LongLong);
}

TEST(EncodingLists, EncodingsAreSortedWithoutUtf16)
{
    const QList<QVariantMap> list = VQLAWrapper::encodings();
    ASSERT_GT(list.size(), 30);
    for (qsizetype i = 1; i < list.size(); ++i)
        EXPECT_LE(encoding_sort(list[i - 1], list[i], nullptr), 0);
    for (const QVariantMap& entry : list)
        EXPECT_NE(entry.value(QStringLiteral("Encoding")).toULongLong(), VQEngineEncodings::UTF16);

    auto entry = [](const char* name) { return QVariantMap{{"Name", QString::fromUtf8(name)}}; };
    // Digits compare as numbers and case is ignored: 850 comes before 1252, though by characters
    // '1' would come before '8'. Names that differ only in case compare as equal.
    EXPECT_LT(encoding_sort(entry("DOS 850"), entry("dos 1252"), nullptr), 0);
    EXPECT_LT(encoding_sort(entry("Latin 2"), entry("latin 10"), nullptr), 0);
    EXPECT_EQ(encoding_sort(entry("ABC"), entry("abc"), nullptr), 0);
}

TEST(EncodingLists, SanityCheckString)
{
    EXPECT_TRUE(SanityCheckString(QString()));
    EXPECT_TRUE(SanityCheckString(QStringLiteral("photo 😀.jpg")));
    QString lone = QStringLiteral("name");
    // The emoji above is the pair D83D DE00. Here its first half stands at the end with no
    // partner, and below its second half stands at the start; either one alone makes the string
    // invalid.
    lone.append(QChar(0xD83D));
    EXPECT_FALSE(SanityCheckString(lone));
    QString low = QStringLiteral("a");
    low.prepend(QChar(0xDE00));
    EXPECT_FALSE(SanityCheckString(low));
}

} // namespace
