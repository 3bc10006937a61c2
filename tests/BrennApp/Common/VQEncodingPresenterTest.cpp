// The application's presenter of the library's encoding question: a sheet of the main
// window, queued behind the window's other sheets, and every way it can end answers the
// waiting engine thread.
#include "BrennApp/Common/VQEncodingPresenter.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQLAWrapper.h"
#include "VQArchiveKit/VQPendingQuestion.h"
#include "VQArchiveKit/engine/VQEngineEncodings.h"
#include "VQArchiveKit/engine/VQEngineString.h"
#include "VQArchiveKit/ui/VQEncodingSheet.h"
#include "VQTestArchives.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Cyrillic letters lie outside ASCII, so how this name reads depends on the encoding chosen for
// its bytes.
const QString kName = QStringLiteral("Фото/отпуск.jpg");

// The bytes are kName in IBM866, the same encoding that the OK test later picks in the sheet.
VQEngineString unsureName()
{
    return VQEngineString(VQTestArchives::encode("IBM866", kName), 0, 0.1);
}

// Null when there is no sheet, so the tests can poll it both for the sheet's arrival and for its
// removal.
QDialog* encodingSheet()
{
    return qobject_cast<QDialog*>(VQEncodingSheet::current());
}

// The button is looked up by object name and used unchecked, so the sheet must have a button of
// that name.
void press(QDialog* sheet, const char* button)
{
    sheet->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

/// The engine thread's side: asks for the name's encoding on a worker thread while the
/// GUI thread turns.
class Asker
{
public:
    explicit Asker(const VQEngineString& name)
        : m_worker([this, name] {
            std::atomic<quint64> selected{0};
            m_answer = VQLAWrapper::chooseEncodingName(name, selected);
            // Set only after m_answer is written: a thread that reads true here may then read the
            // text without a lock.
            m_done = true;
        })
    { }
    ~Asker()
    {
        // A waiter the test left behind must not outlive it.
        if (!m_done)
            VQPendingQuestion::cancelAll(false);
        // Joining blocks this thread without turning its event loop, so the worker must be
        // finished or cancelled before this point.
        m_worker.join();
    }
    bool done() const { return m_done; }
    /// The answer once the worker is released, or a null text when it still waits.
    QString answer()
    {
        if (!VQTest::waitUntil([this] { return done(); }, 10000))
            return QString();
        return m_answer;
    }

private:
    std::atomic<bool> m_done{false};
    QString m_answer;
    // Declared last because the thread starts as soon as it is constructed, and its body writes
    // m_answer and m_done, which must exist by then.
    std::thread m_worker;
};

class EncodingPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What the library answers when no sheet can be shown at all: every ending but
        // the OK button must answer the same.
        VQArchiveKit::setEncodingPresenter(nullptr);
        {
            // The inner scope joins this worker before the real presenter is installed, so its
            // answer can only come from the path without a sheet.
            Asker asker(unsureName());
            m_fallback = asker.answer();
        }
        // A null text would mean that the worker timed out. Another timed-out worker would then
        // compare equal to it, and the ending tests would pass for nothing.
        ASSERT_FALSE(m_fallback.isNull());
        installEncodingPresenter();
        m_window = new QMainWindow;
        m_window->resize(600, 400);
        m_window->show();
        QApplication::setActiveWindow(m_window);
    }
    void TearDown() override
    {
        // The pointer is already null when the test destroyed the window itself, and deleting null
        // does nothing.
        delete m_window.data();
        VQArchiveKit::setEncodingPresenter(nullptr);
        // A sheet still being disposed of would otherwise be found by encodingSheet() in the next
        // test.
        VQTest::waitUntil([] { return encodingSheet() == nullptr; }, 5000);
    }

    // Gives up early, with null, when the worker was answered without a sheet. After a timeout the
    // returned sheet may still be hidden.
    QDialog* waitForShownSheet(const Asker& asker)
    {
        VQTest::waitUntil(
            [&] { return asker.done() || (encodingSheet() && encodingSheet()->isVisible()); },
            10000);
        return asker.done() ? nullptr : encodingSheet();
    }

    QString m_fallback;
    // A guarded pointer, because one of the endings deletes the window in the middle of a test.
    QPointer<QMainWindow> m_window;
};

TEST_F(EncodingPresenterTest, OkAnswersTheChosenEncodingFromASheetOfTheMainWindow)
{
    Asker asker(unsureName());
    QDialog* sheet = waitForShownSheet(asker);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), m_window.data());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(VQSheetQueue::hasSheet(m_window));
    auto* list = sheet->findChild<QComboBox*>(QStringLiteral("encodings"));
    const QString ibm866 =
        VQEngineEncodings::localizedName(VQEngineEncodings::encodingForName("IBM866"));
    // An entry holds the localized name, a tab and more text. Including the tab keeps a longer
    // name that starts the same way from matching.
    const int index = list->findText(ibm866 + QLatin1Char('\t'), Qt::MatchStartsWith);
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    press(sheet, "ok");
    EXPECT_EQ(asker.answer(), QStringLiteral("IBM866"));
    // Were the fallback IBM866 as well, the check above could not tell OK from the other endings.
    EXPECT_NE(m_fallback, QStringLiteral("IBM866"));
}

struct Ending
{
    const char* name;
    // The window comes as a reference to the guarded pointer, so an ending can delete it and the
    // test can see that it is gone.
    std::function<void(QDialog* sheet, QPointer<QMainWindow>& window)> end;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Ending.
void PrintTo(const Ending& ending, std::ostream* os)
{
    *os << ending.name;
}

class EncodingSheetEndings : public EncodingPresenterTest,
                             public ::testing::WithParamInterface<Ending>
{ };

TEST_P(EncodingSheetEndings, ReleaseTheEngineThreadWithTheFallback)
{
    Asker asker(unsureName());
    QDialog* sheet = waitForShownSheet(asker);
    ASSERT_NE(sheet, nullptr);
    GetParam().end(sheet, m_window);
    EXPECT_EQ(asker.answer(), m_fallback);
    // Polled, since the engine thread can be released before the sheet object is deleted.
    EXPECT_TRUE(VQTest::waitUntil([] { return encodingSheet() == nullptr; }, 5000))
        << "the sheet is gone";
    if (m_window) {
        EXPECT_FALSE(VQSheetQueue::hasSheet(m_window));
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, EncodingSheetEndings,
    ::testing::Values(Ending{"cancelButton", [](QDialog* s, auto&) { press(s, "cancel"); }},
                      Ending{"escape",
                             [](QDialog* s, auto&) {
                                 // Sent straight to the dialog, so the result does not depend on
                                 // which widget has the keyboard focus.
                                 QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                 QCoreApplication::sendEvent(s, &key);
                             }},
                      Ending{"closed", [](QDialog* s, auto&) { s->close(); }},
                      Ending{"destroyed", [](QDialog* s, auto&) { delete s; }},
                      Ending{"windowDestroyed",
                             [](QDialog*, QPointer<QMainWindow>& w) { delete w.data(); }},
                      Ending{"quitting", [](QDialog*, auto&) { VQPendingQuestion::cancelAll(); }},
                      Ending{"okWithEmptyList",
                             [](QDialog* s, auto&) {
                                 // Clearing leaves the combo box with current index -1, so OK is
                                 // pressed with nothing chosen.
                                 s->findChild<QComboBox*>(QStringLiteral("encodings"))->clear();
                                 press(s, "ok");
                             }}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

TEST_F(EncodingPresenterTest, WaitsBehindTheWindowsOpenSheet)
{
    auto* other = new QDialog(m_window);
    VQSheetQueue::present(m_window, other);
    ASSERT_TRUE(VQTest::waitUntil([&] { return other->isVisible(); }));

    Asker asker(unsureName());
    ASSERT_TRUE(VQTest::waitUntil([] { return encodingSheet() != nullptr; }));
    // Turns the event loop for a moment, so that a sheet shown too early would be visible by the
    // next check.
    QTest::qWait(50);
    EXPECT_FALSE(encodingSheet()->isVisible()) << "sheets never stack";
    other->reject();
    QDialog* sheet = waitForShownSheet(asker);
    ASSERT_NE(sheet, nullptr);
    press(sheet, "cancel");
    EXPECT_EQ(asker.answer(), m_fallback);
    // Deleting the dialog also removes it from the window's children, so TearDown does not delete
    // it again.
    delete other;
}

TEST_F(EncodingPresenterTest, QuittingWhileTheSheetWaitsItsTurnNeverShowsIt)
{
    auto* other = new QDialog(m_window);
    VQSheetQueue::present(m_window, other);
    ASSERT_TRUE(VQTest::waitUntil([&] { return other->isVisible(); }));

    Asker asker(unsureName());
    ASSERT_TRUE(VQTest::waitUntil([] { return encodingSheet() != nullptr; }));
    // The other sheet is still open here, so the answer has to arrive without the queue moving on.
    VQPendingQuestion::cancelAll();
    EXPECT_EQ(asker.answer(), m_fallback);
    other->reject();
    EXPECT_TRUE(VQTest::waitUntil([] { return encodingSheet() == nullptr; }, 5000));
    EXPECT_FALSE(VQSheetQueue::hasSheet(m_window));
    delete other;
}

TEST_F(EncodingPresenterTest, OpensOnItsOwnWhenNoWindowIsShown)
{
    // The window still exists and is only hidden, yet the sheet must not take it as parent.
    m_window->hide();
    Asker asker(unsureName());
    QDialog* sheet = waitForShownSheet(asker);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), nullptr);
    press(sheet, "cancel");
    EXPECT_EQ(asker.answer(), m_fallback);
}

} // namespace
