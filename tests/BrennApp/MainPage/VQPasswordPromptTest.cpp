// Protected archives extracted from the main window: the password sheet found on the
// window and answered like a user would (typed password, wrong one, cancel, Escape,
// closing, the saved passwords, "remember"), the continue question after a broken entry,
// and every other ending of a question (no window, the window going away, quitting),
// each of which must let the waiting extraction go on.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQRoundTexuredButton.h"
#include "BrennApp/MainPage/PasswordInputViewController.h"
#include "BrennApp/MainPage/RequestExtractionPassword.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"

#include "support/VQTestSupport.h"

#include "VQArchiveKit/VQLAWrapper.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

using namespace MainPageTest;
using S = VQFileActionStatus;

namespace {

// Set by the engine thread when its password question has returned, even while the
// window that asked is being destroyed.
std::atomic<int> g_passwordAnswers{0};

// The window under test, with one change: it counts answered password questions. Tests compare
// that count with exactly 1 to prove that one question was asked and that it came to an end,
// however the sheet went away.
class CountingViewController : public VQViewController
{
public:
    using VQViewController::VQViewController;
    // Reached from the engine's thread during an extraction, while the test reads the counter on
    // the GUI thread, which is why the counter is atomic. It is not a member, so it can still be
    // raised and read while this object is being torn down.
    QString unpackerNeedPassword(VQLAWrapper* wrapper) override
    {
        // Blocks the calling thread until the question has an ending. The count rises before the
        // answer goes back to the engine, so once a row shows the status that follows from the
        // answer, the count already includes it.
        const QString answer = VQViewController::unpackerNeedPassword(wrapper);
        ++g_passwordAnswers;
        return answer;
    }
};

// The ways a user can end the sheet. The three typed endings share one branch in the test and
// differ in the text entered and in whether Return or the button confirms it.
enum class Ending { typedRight, typedRightWithReturn, typedWrong, cancelButton, escape, closed };

} // namespace

// Lets Ending be a test data column and be read back with QFETCH. The macro has to stand at global
// scope, so the unnamed namespace is closed before it.
Q_DECLARE_METATYPE(Ending)

class VQPasswordPromptTest : public MainPageFixture
{
    Q_OBJECT

private:
    // Empty until a test first calls controller(), and empty again after cleanup(). One test
    // resets it itself to see what destroying the window does.
    std::unique_ptr<CountingViewController> m_controller;

    // Hands over the pointer itself, so the helper can fill it on first use. Tests reach the
    // window through this call and not through m_controller, which may still be null at that
    // point.
    VQViewController& controller() { return shownController(m_controller); }

    // An AES-protected zip made by 7-Zip: a wrong password never passes its check by chance.
    QString protectedZip(const QString& name, const QString& password)
    {
        // The plain files live outside the test's own folder and vanish with this object on
        // return. Tests that list folder A therefore find the archive there and no unpacked copy
        // that could pass for an extraction result.
        QTemporaryDir source;
        writeTree(source.path(), {{name + "/inside.txt", "secret content"}});
        const QString archive = path("A/" + name + ".zip");
        QDir().mkpath(path("A"));
        QByteArray output;
        // The tool runs inside the temporary folder with a relative name, so the entry is stored
        // as "locked/inside.txt" for the name "locked". Arguments go as a list, which keeps a
        // password with a space, such as "s3cret pw", in one piece.
        const int code = VQTest::runTool(
            "7zz", {"a", "-tzip", "-bd", "-mem=AES256", "-p" + password, archive, name},
            source.path(), &output);
        if (code != 0)
            qWarning() << "7zz failed:" << output;
        // An empty path stands for failure; a caller can check for it before it starts an
        // extraction.
        return code == 0 ? archive : QString();
    }

    // A stored zip whose first two entries fail their checksum and whose last one is sound.
    QString zipWithBrokenEntries(const QString& name)
    {
        // The "-0" option stores the entries uncompressed. The patch below relies on it: a changed
        // byte is then a changed byte of content, and the size stays right while the checksum no
        // longer fits.
        const QString archive = makeFolderArchive(path("A"), name,
                                                  {{"1-broken.txt", QByteArray(200, 'a')},
                                                   {"2-broken.txt", QByteArray(200, 'b')},
                                                   {"3-fine.txt", QByteArray(200, 'c')}},
                                                  {"-0"});
        QFile file(archive);
        if (!file.open(QIODevice::ReadWrite))
            return QString();
        QByteArray bytes = file.readAll();
        for (const char* entry : {"1-broken.txt", "2-broken.txt"}) {
            // The first mention is the name in the entry's local header (30 bytes before
            // it); the stored data follows the name and the extra field.
            const QByteArray full = (name + "/" + entry).toUtf8();
            const qsizetype at = bytes.indexOf(full);
            // The fixed part of a local file header is 30 bytes and the name follows it directly,
            // so the header starts 30 bytes before the name.
            const qsizetype header = at - 30;
            // A name that was not found gives -1 and is caught by the same test as one too near
            // the start. The signature check makes sure that the match lies in a local header and
            // not in some other mention of the name.
            if (at < 30 || !bytes.mid(header, 4).startsWith("PK\x03\x04"))
                return QString();
            // The extra field's length is a little-endian 16-bit number at offset 28. The casts
            // keep bytes of 0x80 and above from turning negative where char is signed.
            const int extra = quint8(bytes[header + 28]) | quint8(bytes[header + 29]) << 8;
            // Changes the eleventh content byte. For "<b>broken/1-broken.txt" the name has 22
            // bytes; with an extra field of 28 bytes the content starts at at + 50 and the byte at
            // at + 60 turns from 'a' to 'X'.
            bytes[at + full.size() + extra + 10] = 'X';
        }
        // Reading left the position at the end, so without going back the patched bytes would be
        // appended. The length is unchanged, so the old content is overwritten completely.
        file.seek(0);
        file.write(bytes);
        return archive;
    }

    // Adds the archive and starts that one row, as rows from earlier calls in the same test may
    // still be listed. The row must be in the list as soon as addFilesToList returns, because at()
    // needs a valid index.
    void extract(const QString& archive)
    {
        controller().addFilesToList({QUrl::fromLocalFile(archive)});
        controller().extractTargetFiles({controller().files().at(rowOf(controller(), archive))});
    }

    // Looks the row up again at each poll, so it does not depend on a fixed position. A row that
    // is not listed counts as "not yet", and its status is not asked for. Returns false when the
    // wait runs out.
    bool waitForStatus(const QString& archive, S status)
    {
        return VQTest::waitUntil([&] {
            return rowOf(controller(), archive) >= 0 && statusOf(controller(), archive) == status;
        });
    }

    // Sheets that wait for their turn are already children of the window but hidden, so finding a
    // child is not enough: the visible one is the one a user could answer.
    PasswordInputViewController* visiblePrompt(QWidget* window)
    {
        for (auto* prompt : window->findChildren<PasswordInputViewController*>()) {
            if (prompt->isVisible())
                return prompt;
        }
        return nullptr;
    }

    // Returns null when no sheet appears in time; tests verify the pointer before they use it. The
    // sheet belongs to the window and can be deleted after its answer, so a test that looks at it
    // later holds it in a QPointer.
    PasswordInputViewController* waitForPrompt()
    {
        PasswordInputViewController* found = nullptr;
        VQTest::waitUntil([&] { return (found = visiblePrompt(&controller())) != nullptr; });
        return found;
    }

    // The same wait for message boxes, with null on a timeout. If several are visible at one poll,
    // the last one found is returned.
    QMessageBox* waitForAlert()
    {
        QMessageBox* found = nullptr;
        VQTest::waitUntil([&] {
            for (QMessageBox* box : controller().findChildren<QMessageBox*>()) {
                if (box->isVisible())
                    found = box;
            }
            return found != nullptr;
        });
        return found;
    }

    // Saves a note directly in the password store, without going through a sheet. The work runs in
    // the context's own block and is finished on return, so a sheet opened afterwards can offer
    // the note.
    static void addNote(const QString& password)
    {
        VQCoreDataStack* stack = VQPasswordManager::shared().stack();
        QVERIFY(stack);
        stack->backgroundContext()->performAndWait([&] {
            const auto note = stack->backgroundContext()->insertNew<PassowrdNote>();
            note->setPassword(password);
            QVERIFY(stack->saveContext());
        });
    }

    // Empties both kinds of record: the notes a sheet offers for trying, and the items that keep a
    // password for a particular archive. A leftover note would open the next sheet in its "try the
    // saved passwords" state and change the button's title.
    static void clearPasswordBook()
    {
        VQCoreDataStack* stack = VQPasswordManager::shared().stack();
        QVERIFY(stack);
        const auto context = stack->backgroundContext();
        context->performAndWait([&] {
            for (const auto& note : context->fetch<PassowrdNote>({}))
                context->deleteObject(note);
            for (const auto& item : context->fetch<PasswordItem>({}))
                context->deleteObject(item);
            stack->saveContext();
        });
    }

    QStringList visibleEntries(const QString& folder) const
    {
        // Hidden entries are listed too, so a temporary file with a dot name left behind by a
        // cancelled or failed extraction makes the comparison fail. Sorting by name gives a fixed
        // order to compare with.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

private slots:
    // Both archive tools are checked here because a failure in initTestCase stops the whole run
    // with one clear message, where otherwise single tests would fail on a missing archive.
    void initTestCase()
    {
        setUpFixture();
        QVERIFY(VQTest::toolAvailable("zip"));
        QVERIFY(VQTest::toolAvailable("7zz"));
    }

    void init()
    {
        resetFixture();
        m_chooser.confirmProposedFolder = true;
        clearPasswordBook();
        // Reset for each test and each data row, since the tests compare the count with exactly 1.
        g_passwordAnswers = 0;
        VQUtil::set(false, "autoExitOnTaskCompletion");
        VQUtil::set(false, "CheckSuspiciousFile");
    }

    // Runs after failed tests as well, so an extraction may still be waiting for an answer. The
    // order matters: first reject the open questions, then wait for the queue to drain, then
    // destroy the window.
    void cleanup()
    {
        if (m_controller) {
            // Whatever a failed test left open is answered, so the tasks can end.
            for (auto* prompt : m_controller->findChildren<PasswordInputViewController*>())
                prompt->reject();
            for (QMessageBox* box : m_controller->findChildren<QMessageBox*>())
                box->reject();
            // The tasks need the GUI thread to finish, so the wait comes while the window is still
            // whole.
            VQTest::waitUntil([&] {
                return m_controller->operationQueueManager()->actionQueue()->operationCount() == 0;
            });
        }
        m_controller.reset();
        // The remember switch writes its state to the settings, where it would outlive the window
        // and tick the box in the next test's sheet.
        for (const char* key : {"kRememberUnarchivePassword", "CheckSuspiciousFile"})
            VQUtil::set(QVariant(), key);
    }

    // An empty message means that no message text is looked for; an empty event means that no
    // analytics event at all may have been recorded. The three ways to cancel share the same
    // expectations, so they have to behave alike.
    void theSheetEndsTheQuestion_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<S>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("event");
        QTest::newRow("the right password") << Ending::typedRight << S::extractingDone << ""
                                            << "Extract_Success";
        QTest::newRow("the right password and Return")
            << Ending::typedRightWithReturn << S::extractingDone << ""
            << "Extract_Success";
        QTest::newRow("a wrong password") << Ending::typedWrong << S::error << "Error.Password"
                                          << "Extract_Password_Failed";
        QTest::newRow("the cancel button") << Ending::cancelButton << S::cancelled << ""
                                           << "";
        QTest::newRow("Escape") << Ending::escape << S::cancelled << ""
                                << "";
        QTest::newRow("closing the sheet") << Ending::closed << S::cancelled << ""
                                           << "";
    }
    // Follows one question from the engine to the sheet and back: the sheet appears with the
    // archive's path, the user ends it in one of six ways, and then the row's status, the files on
    // disk, the message and the recorded events have to agree with that ending.
    void theSheetEndsTheQuestion()
    {
        QFETCH(Ending, ending);
        QFETCH(S, status);
        QFETCH(QString, message);
        QFETCH(QString, event);
        const QString archive = protectedZip("locked", "s3cret pw");
        QVERIFY(!archive.isEmpty());
        extract(archive);

        // The sheet is deleted some time after its answer. The QPointer turns null then, which is
        // what the test waits for further down.
        QPointer<PasswordInputViewController> prompt = waitForPrompt();
        QVERIFY(prompt);
        QVERIFY(prompt->isModal() || prompt->windowModality() == Qt::WindowModal);
        QCOMPARE(prompt->secondaryField()->text(), archive);
        QLineEdit* box = prompt->passwordComboBox();
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        QVERIFY(box->hasFocus() || QApplication::focusWidget() == box);
        switch (ending) {
        case Ending::typedRight:
        case Ending::typedRightWithReturn:
        case Ending::typedWrong: {
            // The wrong password is the beginning of the right one, so accepting a partial match
            // would show up as a finished extraction.
            const QString typed = ending == Ending::typedWrong ? "s3cret" : "s3cret pw";
            QTest::keyClicks(box, typed);
            QCOMPARE(box->text(), typed);
            QCOMPARE(prompt->realPassword(), typed);
            QVERIFY(!box->displayText().contains(typed));
            // No notes are saved and the box has text, so the button offers plain extraction and
            // not a try of the saved passwords.
            QCOMPARE(prompt->confirmButton()->text(),
                     localized("PasswordInputViewController.confirmButton.justExtract"));
            if (ending == Ending::typedRightWithReturn)
                QTest::keyClick(box, Qt::Key_Return);
            else
                prompt->confirmButton()->click();
            break;
        }
        case Ending::cancelButton:
            // Text is already in the box when the sheet is cancelled. The expected status is still
            // "cancelled" and not an error, so the typed text must not reach the engine as a
            // password.
            QTest::keyClicks(box, "typed first");
            prompt->cancelButton()->click();
            break;
        case Ending::escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Ending::closed:
            prompt->close();
            break;
        }
        QVERIFY(waitForStatus(archive, status));
        QVERIFY(VQTest::waitUntil([&] { return prompt.isNull(); }));
        // Exactly one question, also after a wrong password: that run ends as an error and does
        // not open the sheet a second time.
        QCOMPARE(g_passwordAnswers.load(), 1);
        // After an ending without success the folder must hold the archive alone, with no
        // half-written output next to it.
        if (status == S::extractingDone)
            QCOMPARE(VQTest::readFile(path("A/locked/inside.txt")), QByteArray("secret content"));
        else
            QCOMPARE(visibleEntries(path("A")), QStringList({"locked.zip"}));
        if (!message.isEmpty())
            QVERIFY(VQTest::waitUntil(
                [&] { return hudTexts(&controller()).contains(localized(message)); }));
        // Compares the whole list, so an additional event fails the test just as a missing one
        // does.
        QCOMPARE(m_analytics.events(), event.isEmpty() ? QStringList() : QStringList{event});
    }

    // Starts two extractions together and checks that their questions queue up without mixing
    // their answers. The passwords differ, so an answer given to the wrong archive would end that
    // row as an error.
    void twoProtectedArchivesAskOneAfterTheOther()
    {
        const QString first = protectedZip("one", "pw one");
        const QString second = protectedZip("two", "pw two");
        controller().addFilesToList({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        controller().extractTargetFiles(controller().files());
        // Both sheets must exist before the first answer; otherwise the check for a single visible
        // sheet would prove nothing.
        QVERIFY(VQTest::waitUntil(
            [&] { return controller().findChildren<PasswordInputViewController*>().size() == 2; }));
        // One sheet at a time; each answer goes to its own archive.
        QStringList asked;
        for (int round = 0; round < 2; ++round) {
            // Which archive asks first is not fixed. The sheet's own file item tells whose turn it
            // is, and the password is chosen from that.
            PasswordInputViewController* prompt = waitForPrompt();
            QVERIFY(prompt);
            int visible = 0;
            for (auto* p : controller().findChildren<PasswordInputViewController*>())
                visible += p->isVisible();
            QCOMPARE(visible, 1);
            const QString archive = prompt->fileItem()->fileObject.path();
            asked.append(archive);
            QTest::keyClicks(prompt->passwordComboBox(), archive == first ? "pw one" : "pw two");
            prompt->confirmButton()->click();
            // This row has to finish while the other sheet is still unanswered, so one waiting
            // question must not hold back the other extraction.
            QVERIFY(waitForStatus(archive, S::extractingDone));
        }
        // As a set, because the order is free. If one archive had asked twice, the set would have
        // a single member and the comparison would fail.
        QCOMPARE(QSet<QString>(asked.cbegin(), asked.cend()), QSet<QString>({first, second}));
    }

    void aMinimizedWindowComesBackToAsk()
    {
        const QString archive = protectedZip("later", "pw");
        controller().showMinimized();
        // The window system may apply the state later. Extraction starts once the window is really
        // minimized, so the later check proves that the question restored it.
        QVERIFY(VQTest::waitUntil([&] { return controller().isMinimized(); }));
        extract(archive);
        PasswordInputViewController* prompt = waitForPrompt();
        QVERIFY(prompt);
        QVERIFY(!controller().isMinimized());
        prompt->cancelButton()->click();
        QVERIFY(waitForStatus(archive, S::cancelled));
    }

    // Uses a window of its own that is not shown. Nobody could answer there, so the row has to
    // become cancelled by itself and no sheet may be created.
    void withoutAWindowTheQuestionIsCancelledAtOnce()
    {
        const QString archive = protectedZip("unseen", "pw");
        VQViewController hidden; // never shown
        hidden.addFilesToList({QUrl::fromLocalFile(archive)});
        hidden.extractTargetFiles(hidden.files());
        QVERIFY(VQTest::waitUntil([&] {
            return !hidden.files().isEmpty() && hidden.files().first().actionStatus == S::cancelled;
        }));
        QVERIFY(hidden.findChildren<PasswordInputViewController*>().isEmpty());
    }

    // The working password stands second in the first row, so success shows that the search goes
    // on after a note that does not fit.
    void theSavedPasswordsAreTried_data()
    {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<S>("status");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one of them works")
            << QStringList{"not this", "s3cret pw"} << S::extractingDone
            << QStringList{"Passwordbook_Extract", "Extract_TryPasswordBook_Success"};
        QTest::newRow("none works")
            << QStringList{"not this", "nor this"} << S::error
            << QStringList{"Passwordbook_Extract", "Extract_TryPasswordBook_Failed"};
    }
    // The box stays empty here. With saved notes that puts the sheet into its try state, and
    // confirming it sends the engine through the notes.
    void theSavedPasswordsAreTried()
    {
        QFETCH(QStringList, notes);
        QFETCH(S, status);
        QFETCH(QStringList, events);
        for (const QString& note : notes)
            addNote(note);
        const QString archive = protectedZip("book", "s3cret pw");
        extract(archive);
        PasswordInputViewController* prompt = waitForPrompt();
        QVERIFY(prompt);
        QCOMPARE(prompt->pwNotes(), notes);
        QVERIFY(prompt->isTry());
        QCOMPARE(prompt->confirmButton()->text(),
                 localized("PasswordInputViewController.confirmButton.extractWithPwNote"));
        prompt->confirmButton()->click();
        QVERIFY(waitForStatus(archive, status));
        // The saved passwords are tried without asking again.
        QCOMPARE(g_passwordAnswers.load(), 1);
        if (status == S::extractingDone) {
            QCOMPARE(VQTest::readFile(path("A/book/inside.txt")), QByteArray("secret content"));
        } else {
            QVERIFY(VQTest::waitUntil(
                [&] { return hudTexts(&controller()).contains(localized("Error.Password")); }));
        }
        // The order counts: first the event for choosing the saved passwords, then the one for the
        // outcome.
        QCOMPARE(m_analytics.events(), events);
    }

    // Two archives share one password. Each must get its own remembered entry, found by file name
    // and size, while the list of notes gains the password once and one notification is posted for
    // it.
    void rememberKeepsAWorkingPasswordAndOneNote()
    {
        int posted = 0;
        QObject context;
        VQNotificationCenter::defaultCenter().observe(
            VQViewController::savedNewPasswordToNoteNotification, &context,
            [&posted](const QVariantMap&) { ++posted; });
        const QString first = protectedZip("first", "kept pw");
        const QString second = protectedZip("second", "kept pw");
        for (const QString& archive : {first, second}) {
            extract(archive);
            PasswordInputViewController* prompt = waitForPrompt();
            QVERIFY(prompt);
            // The first sheet starts unticked and the click stores the setting. The second must
            // open ticked because of that, and it is not clicked, since a click would switch
            // remembering off again.
            if (archive == first) {
                QVERIFY(!prompt->savePasswordButton()->isChecked());
                prompt->savePasswordButton()->click();
                QVERIFY(VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword));
            } else {
                QVERIFY(prompt->savePasswordButton()->isChecked());
            }
            // By the second round the first password is already a note, so that sheet opens in its
            // try state. Typing takes it out of that state, and the typed text is the answer.
            QTest::keyClicks(prompt->passwordComboBox(), "kept pw");
            prompt->confirmButton()->click();
            QVERIFY(waitForStatus(archive, S::extractingDone));
            const VQFile row = controller().files().at(rowOf(controller(), archive));
            QCOMPARE(VQPasswordManager::shared().retrievePasswordMatching(row.fileObject.name(),
                                                                          row.fileObject.size()),
                     std::optional<QString>("kept pw"));
        }
        QCOMPARE(VQPasswordManager::shared().retrievePasswordNotes(), QStringList{"kept pw"});
        QCOMPARE(posted, 1);
    }

    // Looks in both stores, since remembering would write to each of them: the passwords kept for
    // archives and the notes.
    void withoutRememberNothingIsKept()
    {
        const QString archive = protectedZip("forgotten", "pw");
        extract(archive);
        PasswordInputViewController* prompt = waitForPrompt();
        QVERIFY(prompt);
        QTest::keyClicks(prompt->passwordComboBox(), "pw");
        prompt->confirmButton()->click();
        QVERIFY(waitForStatus(archive, S::extractingDone));
        QVERIFY(VQPasswordManager::shared().retrievePasswords().isEmpty());
        QVERIFY(VQPasswordManager::shared().retrievePasswordNotes().isEmpty());
    }

    void theContinueQuestionIsAskedOnce_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("continue") << true << false;
        QTest::newRow("cancel") << false << false;
        QTest::newRow("Escape") << false << true;
    }
    // The archive has two broken entries, so asking once per entry would bring up a second alert.
    // Its name contains a tag, to show that the alert prints a file name as it is.
    void theContinueQuestionIsAskedOnce()
    {
        QFETCH(bool, goOn);
        QFETCH(bool, byEscape);
        const QString archive = zipWithBrokenEntries("<b>broken");
        QVERIFY(!archive.isEmpty());
        extract(archive);
        QPointer<QMessageBox> alert = waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), localized("Extracting.Error.Message"));
        QCOMPARE(alert->informativeText(), QStringLiteral("<b>broken.zip"));
        // Qt gives the informative text's label this object name, and QMessageBox has no accessor
        // for it. With automatic format detection, "<b>broken.zip" could be taken for markup and
        // lose its tag.
        auto* name = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
        QVERIFY(name);
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(alert->buttons().size(), 2);
        QCOMPARE(alert->defaultButton()->text(), localized("Extracting.Error.Continue"));
        // The Escape row also has goOn set to false, so the key press has to be tested for first;
        // otherwise that row would repeat the click on the cancel button.
        if (byEscape)
            QTest::keyClick(alert, Qt::Key_Escape);
        else if (goOn)
            alert->defaultButton()->click();
        else
            qobject_cast<QPushButton*>(alert->escapeButton())->click();

        if (!goOn) {
            QVERIFY(waitForStatus(archive, S::cancelled));
            QCOMPARE(visibleEntries(path("A")), QStringList({"<b>broken.zip"}));
        } else {
            // Waits for the queue to empty before the status is read, so what is compared is the
            // end of the run and not a state on the way there.
            QVERIFY(VQTest::waitUntil([&] {
                return controller().operationQueueManager()->actionQueue()->operationCount() == 0;
            }));
            // The run went on to its end and keeps the sound entry.
            QCOMPARE(statusOf(controller(), archive), S::extractingDone);
            QCOMPARE(visibleEntries(path("A") + "/<b>broken"), QStringList({"3-fine.txt"}));
        }
        // The second broken entry asks nothing more.
        settle(100);
        int open = 0;
        for (QMessageBox* box : controller().findChildren<QMessageBox*>())
            open += box->isVisible() && box->text() == localized("Extracting.Error.Message");
        QCOMPARE(open, 0);
    }

    // Calls the questions directly, without an extraction, for the cases where nobody may be
    // asked: a window that is not shown, a stopped task, and a wrapper that belongs to no row.
    void aStoppedTaskOrAMissingWindowIsNotAsked()
    {
        VQViewController hidden;
        QVERIFY(VQTest::writeFile(path("A/x.zip"), "x"));
        hidden.addFilesToList({QUrl::fromLocalFile(path("A/x.zip"))});
        auto wrapper = std::make_shared<VQLAWrapper>();
        wrapper->setArchiveObject(hidden.files().first());
        // Asks from a worker thread, as the engine does, while this thread goes on handling
        // events. The answer starts at -1, so "no answer within ten seconds" differs from a
        // refusal, which is 0.
        auto askFrom = [&](VQViewController& asked) {
            std::atomic<int> answer{-1};
            QThread* thread = QThread::create(
                [&] { answer = asked.unpackerContinueWithError(wrapper.get()) ? 1 : 0; });
            thread->start();
            const bool answered = VQTest::waitUntil([&] { return answer >= 0; }, 10000);
            // The thread writes to a local variable by reference, so it has to be finished before
            // the lambda returns.
            thread->wait();
            delete thread;
            return answered ? answer.load() : -1;
        };
        QCOMPARE(askFrom(hidden), 0); // no window
        wrapper->setIsStop(true);
        QCOMPARE(askFrom(controller()), 0); // stopped: nobody is asked
        QVERIFY(controller().findChildren<QMessageBox*>().isEmpty());
        // Not a row of the main window: no password question either.
        auto stranger = std::make_shared<VQLAWrapper>();
        // Both calls run on the GUI thread, so they have to return at once with the refusing
        // answers: an empty password and false.
        QCOMPARE(controller().unpackerNeedPassword(stranger.get()), QString());
        QCOMPARE(controller().unpackerContinueWithError(stranger.get()), false);
    }

    void theWindowGoingAwayReleasesTheEngine()
    {
        const QString archive = protectedZip("abandoned", "pw");
        extract(archive);
        QVERIFY(waitForPrompt());
        // The window's destruction stops its tasks and waits for them; the engine that waits
        // for the password must have had its answer by then.
        m_controller.reset();
        // Compared without waiting: if the count could still change here, an engine thread would
        // have outlived its window.
        QCOMPARE(g_passwordAnswers.load(), 1);
        QCOMPARE(visibleEntries(path("A")), QStringList({"abandoned.zip"}));
    }

    // Last: it runs and quits the application's event loop.
    void quittingAnswersAWaitingQuestion()
    {
        const QString archive = protectedZip("quitting", "pw");
        extract(archive);
        QPointer<PasswordInputViewController> prompt = waitForPrompt();
        QVERIFY(prompt);
        // The timer fires once exec() is running. A quit() called before that would have no
        // effect, and the loop would go on until the guard ends it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QTimer guard;
        guard.setSingleShot(true);
        // The different exit code turns a hang into a failed comparison, as exec() then returns 2
        // and not 0.
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        guard.start(30000); // only a hang guard
        QCOMPARE(QApplication::exec(), 0);
        guard.stop();
        // The loop has ended, but the engine thread may still be on its way out of the question
        // and the sheet's deletion still pending, so all three results are polled.
        QVERIFY(VQTest::waitUntil([&] { return g_passwordAnswers == 1; }));
        QVERIFY(VQTest::waitUntil([&] { return prompt.isNull(); }));
        QVERIFY(waitForStatus(archive, S::cancelled));
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in this source
// file and not in a header.
VQ_QTEST_MAIN(VQPasswordPromptTest)
#include "VQPasswordPromptTest.moc"
