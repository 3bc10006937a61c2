// The password sheet on its own: the confirm title that follows the box and the notes,
// masked typing, picking and completing notes, the remember switch, plain-text names,
// and the row's second line that the engine's entry counts make.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQRoundTexuredButton.h"
#include "BrennApp/MainPage/PasswordInputViewController.h"
#include "BrennApp/MainPage/RequestExtractionPassword.h"
#include "BrennApp/MainPage/VQFileListViewController.h"

#include "support/VQTestSupport.h"

#include "VQArchiveKit/VQLAWrapper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace MainPageTest;

// Most tests build the sheet directly from one prepared row and drive its widgets, so no
// extraction runs and no engine waits. Saved notes are set before a sheet is built, because they
// decide its title, its hint and its completion list. The last two tests use a main window
// instead.
class VQPasswordSheetTest : public MainPageFixture
{
    Q_OBJECT

private:
    // Made once in initTestCase() and shared by the tests, which read it without changing it. Its
    // file holds a single letter and is no real archive; the sheet needs just a name and a path.
    VQFile m_row;

    // Replaces the saved notes by the given ones; an empty list leaves none. Deleting and
    // inserting happen in one block with one save. The order given is meaningful: completion
    // prefers the first match in the list.
    static void setNotes(const QStringList& notes)
    {
        VQCoreDataStack* stack = VQPasswordManager::shared().stack();
        QVERIFY(stack);
        const auto context = stack->backgroundContext();
        context->performAndWait([&] {
            for (const auto& note : context->fetch<PassowrdNote>({}))
                context->deleteObject(note);
            for (const QString& password : notes)
                context->insertNew<PassowrdNote>()->setPassword(password);
            QVERIFY(stack->saveContext());
        });
    }

    QString confirmTitle(const PasswordInputViewController& sheet) const
    {
        return sheet.confirmButton()->text();
    }

private slots:
    void initTestCase()
    {
        setUpFixture();
        resetFixture();
        // The slash in the closing tag separates folders, so the file itself is called "b> &
        // <i>more.zip". The full path, which the sheet shows, carries all the tags.
        const QString archive = path("<b>Fotos</b> & <i>more.zip");
        QVERIFY(VQTest::writeFile(archive, "z"));
        m_row = rowFor(archive, VQFileActionStatus::pending);
    }

    // The setting is stored outside the sheet, so a test that switches it would otherwise change
    // how the next sheet starts.
    void cleanup() { VQUtil::set(QVariant(), "kRememberUnarchivePassword"); }

    // The try state needs two things at once: saved notes and an empty box. The test changes one
    // of them at a time and checks the title along with the state, as both must change together.
    void theConfirmTitleFollowsTheBoxAndTheNotes()
    {
        const QString tryNotes =
            localized("PasswordInputViewController.confirmButton.extractWithPwNote");
        const QString extract = localized("PasswordInputViewController.confirmButton.justExtract");
        setNotes({"alpha"});
        PasswordInputViewController sheet(m_row);
        QVERIFY(sheet.isTry());
        QCOMPARE(confirmTitle(sheet), tryNotes);
        QTest::keyClick(sheet.passwordComboBox(), Qt::Key_X);
        QVERIFY(!sheet.isTry());
        QCOMPARE(confirmTitle(sheet), extract);
        // Deleting the one typed letter must bring the try state back, so it depends on what the
        // box holds now and not on whether something was ever typed.
        QTest::keyClick(sheet.passwordComboBox(), Qt::Key_Backspace);
        QVERIFY(sheet.isTry());
        QCOMPARE(confirmTitle(sheet), tryNotes);

        // Cancelling never means trying the notes.
        bool cancelled = false;
        // The box is empty and a note exists, which would count as trying if the sheet did not
        // also look at how it was ended.
        sheet.setCancelClosure([&] { cancelled = true; });
        sheet.cancelButton()->click();
        QVERIFY(cancelled);
        QVERIFY(sheet.isCancel());
        QVERIFY(!sheet.isTry());

        setNotes({});
        PasswordInputViewController withoutNotes(m_row);
        QVERIFY(!withoutNotes.isTry());
        QCOMPARE(confirmTitle(withoutNotes), extract);
        // isHidden() is asked because this sheet is not shown: isVisible() would be false for all
        // its children and would prove nothing.
        QVERIFY(withoutNotes.notesButton()->isHidden());
    }

    void theHintFitsAndOffersSavedPasswordsOnlyWhenThereAreSome_data()
    {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("hint");
        QTest::newRow("no saved passwords")
            << QStringList() << "PasswordInputViewController.passwordComboBox.placeholderNoNotes";
        QTest::newRow("saved passwords")
            << QStringList{"alpha"}
            << "PasswordInputViewController.passwordComboBox.placeholderString";
    }
    void theHintFitsAndOffersSavedPasswordsOnlyWhenThereAreSome()
    {
        QFETCH(QStringList, notes);
        QFETCH(QString, hint);
        setNotes(notes);
        PasswordInputViewController sheet(m_row);
        sheet.show();
        // The box gets its real width when the shown sheet is laid out, so measuring earlier would
        // compare the text with a provisional size.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QLineEdit* box = sheet.passwordComboBox();
        QCOMPARE(box->placeholderText(), localized(hint));
        // The room for text: the field less what its size hint adds to 17 "x".
        const QFontMetrics metrics(box->font());
        // Example: with an "x" 7 pixels wide and a size hint of 150, the frame takes 150 - 17 * 7
        // = 31 pixels, so a box 300 wide leaves 269 for the hint.
        const int frame = box->sizeHint().width() - 17 * metrics.horizontalAdvance('x');
        QVERIFY2(box->width() - frame >= metrics.horizontalAdvance(box->placeholderText()),
                 qPrintable(box->placeholderText()));
    }

    void typingIsMaskedAndKeptAsTyped()
    {
        setNotes({});
        PasswordInputViewController sheet(m_row);
        sheet.show();
        QLineEdit* box = sheet.passwordComboBox();
        QTest::keyClicks(box, "abc");
        QCOMPARE(sheet.realPassword(), QStringLiteral("abc"));
        QCOMPARE(box->text(), QStringLiteral("abc"));
        // One mask character for each typed one: the user can see how much was entered, but not
        // what.
        QCOMPARE(box->displayText().size(), 3);
        QVERIFY(!box->displayText().contains('a'));
        // Unmasked and masked again: the password stays what was typed.
        sheet.revealPasswordButton()->click();
        QVERIFY(!sheet.isSecure());
        QCOMPARE(box->displayText(), QStringLiteral("abc"));
        // Typed while the text is readable. The result "abcd" after masking again shows that the
        // switch changes the display and keeps text from both states.
        QTest::keyClicks(box, "d");
        sheet.revealPasswordButton()->click();
        QVERIFY(sheet.isSecure());
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        QCOMPARE(sheet.realPassword(), QStringLiteral("abcd"));

        bool confirmed = false;
        // Confirming has to call the closure, leave the cancel state unset and take the sheet off
        // the screen; whoever opened the sheet tells the two endings apart by that state.
        sheet.setConfirmClosure([&] { confirmed = true; });
        sheet.confirmButton()->click();
        QVERIFY(confirmed);
        QVERIFY(!sheet.isCancel());
        QVERIFY(!sheet.isVisible());
    }

    void aPickedNoteIsShownInClear()
    {
        setNotes({"first", "Second note"});
        PasswordInputViewController sheet(m_row);
        sheet.show();
        QVERIFY(sheet.notesButton()->isVisible());
        sheet.notesButton()->click();
        QAbstractItemView* list = sheet.notesCompleter()->popup();
        QVERIFY(VQTest::waitUntil([&] { return list->isVisible(); }));
        // The box is empty, so the button's list offers both notes without filtering.
        QCOMPARE(sheet.notesCompleter()->completionCount(), 2);
        // The index comes from the popup's own model, which is the one its view accepts. Row 1 is
        // the second note, so a pick that fell back to the first would be noticed.
        const QModelIndex second = list->model()->index(1, 0);
        list->setCurrentIndex(second);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(sheet.realPassword(), QStringLiteral("Second note"));
        QCOMPARE(sheet.passwordComboBox()->echoMode(), QLineEdit::Normal);
        QCOMPARE(sheet.passwordComboBox()->displayText(), QStringLiteral("Second note"));
        // The button is checked while the text is masked and unchecked while it is readable.
        // Picking a note has to move it along with the echo mode, or the next click would go the
        // wrong way.
        QVERIFY(!sheet.revealPasswordButton()->isChecked());
        QVERIFY(!sheet.isTry());
    }

    // The rule the rows pin down: a note matches when it begins with the typed text, regardless of
    // case, and the first such note in the list wins with its own spelling. "BE" fits both "beta"
    // and "Beta2" and gives "beta"; "lph" occurs inside "alpha" but not at its start, so it gives
    // nothing.
    void completion_data()
    {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("first in the list, own case") << QStringList{"Secret", "secretive"} << "sec"
                                                     << "Secret";
        QTest::newRow("lower case first in the list") << QStringList{"beta", "Beta2"} << "BE"
                                                      << "beta";
        QTest::newRow("an equal note counts") << QStringList{"pw"} << "PW"
                                              << "pw";
        QTest::newRow("no note begins so") << QStringList{"alpha"} << "lph"
                                           << "";
    }
    void completion()
    {
        QFETCH(QStringList, notes);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        setNotes(notes);
        PasswordInputViewController sheet(m_row);
        sheet.show();
        // A missing completion becomes an empty string here, so the "none" row can be compared in
        // the same way as the others.
        QCOMPARE(sheet.completedString(typed).value_or(QString()), expected);
        // The list offers the matching notes while the user types, the rule's first first.
        QTest::keyClicks(sheet.passwordComboBox(), typed);
        QAbstractItemView* list = sheet.notesCompleter()->popup();
        if (expected.isEmpty()) {
            QVERIFY(!list->isVisible());
            // Without a match there is no open list, so the checks below do not apply.
            return;
        }
        QVERIFY(VQTest::waitUntil([&] { return list->isVisible(); }));
        QCOMPARE(sheet.notesCompleter()->currentCompletion(), expected);
        // Typing goes on into the box while the list is open.
        QCOMPARE(sheet.realPassword(), typed);
    }

    // The switch reads the setting when the sheet is built and writes it on the click, without
    // waiting for the sheet to be confirmed.
    void theRememberSwitchIsTheSetting()
    {
        setNotes({});
        VQUtil::set(true, "kRememberUnarchivePassword");
        PasswordInputViewController sheet(m_row);
        QVERIFY(sheet.savePasswordButton()->isChecked());
        sheet.savePasswordButton()->click();
        QVERIFY(!VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword));
        QVERIFY(sheet.applyToAllButton()->isHidden());
    }

    void namesAreShownAsPlainText()
    {
        setNotes({});
        PasswordInputViewController sheet(m_row);
        // With automatic detection, tags in a file name could be rendered and the name shown
        // wrongly, so each label must be fixed to plain text.
        for (QLabel* label : sheet.findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(sheet.secondaryField()->text(), m_row.fileObject.path());
    }

    // Waiting for an answer here would block the very thread that has to show the sheet, so the
    // call must return an empty password at once. The window is shown, so a missing window cannot
    // be the reason.
    void onTheGuiThreadNothingIsAsked()
    {
        VQViewController controller;
        controller.show();
        auto wrapper = std::make_shared<VQLAWrapper>();
        QCOMPARE(requestExtractionPassword(m_row, wrapper.get(), &controller), QString());
        QVERIFY(controller.findChildren<PasswordInputViewController*>().isEmpty());
    }

    // The text shows one less than the reported number: 5 becomes 4, and 3 of 10 becomes 2 of 10.
    // A parsed count of 0 means that the total is not known yet and selects the other text.
    void entryCountsMakeTheSecondLine_data()
    {
        QTest::addColumn<int>("extracted");
        QTest::addColumn<int>("parsed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("total not known yet")
            << 5 << 0 << localized("VQViewController.extracting.extractedOfUnknownTotalNum").arg(4);
        QTest::newRow("total known")
            << 3 << 10
            << localized("VQViewController.extracting.extractedOfKnownTotalNum")
                   .replace("%CUR%", "2")
                   .replace("%TOT%", "10");
    }
    void entryCountsMakeTheSecondLine()
    {
        QFETCH(int, extracted);
        QFETCH(int, parsed);
        QFETCH(QString, expected);
        // Makes sure that all placeholders were filled in, so the test does not compare two texts
        // that still contain the same raw marker.
        QVERIFY(!expected.contains('%'));
        VQViewController controller;
        controller.setFiles({m_row});
        auto wrapper = std::make_shared<VQLAWrapper>();
        wrapper->setArchiveObject(m_row);
        // Called on the GUI thread, the update takes effect before the call returns, so it is
        // checked without waiting.
        controller.unpackerDidExtracted(wrapper.get(), extracted, parsed);
        QCOMPARE(controller.files().first().secondaryProgressText.value_or(QString()), expected);

        // From the engine's thread the update arrives later, on the GUI thread.
        QThread* thread =
            QThread::create([&] { controller.unpackerDidExtracted(wrapper.get(), 9, 9); });
        thread->start();
        // This blocks the GUI thread until the worker is done. The worker's call must therefore
        // post its update and return; if it waited for the GUI thread, both would hang.
        thread->wait();
        delete thread;
        const QString later = localized("VQViewController.extracting.extractedOfKnownTotalNum")
                                  .replace("%CUR%", "8")
                                  .replace("%TOT%", "9");
        // The posted update is handled once events run again. 9 of 9 is reported and, by the same
        // rule as above, 8 of 9 is shown.
        QVERIFY(VQTest::waitUntil(
            [&] { return controller.files().first().secondaryProgressText == later; }));
        // A row no longer listed is left alone.
        controller.setFiles({});
        controller.unpackerDidExtracted(wrapper.get(), 2, 2);
        QVERIFY(controller.files().isEmpty());
    }
};

VQ_QTEST_MAIN(VQPasswordSheetTest)
#include "VQPasswordSheetTest.moc"
