// The Password tab against a keyring of the test's own and the real password book: the
// default password read, masked, saved and deleted, never written before the keyring has
// answered or when it cannot; a refused save shown; the notes added, refused, deleted and
// reloaded, masked unless shown.
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/Preferences/PreferencePasswordNotesModel.h"
#include "BrennApp/Shell/Preferences/PreferencePasswordVC.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>

using namespace PreferencesTest;
using Tabs = PreferenceTabViewController;
using KeyringState = PreferencePasswordVC::KeyringState;

// Runs the pane in a real window whose secret store and file manager menus are replaced by fakes,
// while the notes go through the password book's real stack. A test first prepares the fake
// keyring, the stored defaults or the book, then opens the pane and acts on its widgets, and
// compares what the pane shows with what the stores hold. Window, keyring, defaults and book are
// shared by the tests, so cleanup() empties them after each test and each data row.
class PreferencePasswordTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppDelegate> m_delegate;
    // Registered by address as the shared store, so it has to stay alive until cleanupTestCase()
    // unregisters it. Its flags decide how it answers, and its written list keeps each save in
    // order, which lets a test prove that nothing was saved.
    FakeSecretStore m_keyring;
    FakeFileManagerMenus m_menus;
    std::unique_ptr<PreferenceWindowController> m_window;

    PreferenceWindowController& window() { return windowIn(m_window); }
    PreferencePasswordVC& pane() { return *window().tabViewController()->passwordItem(); }

    /// Opens the window on the Password tab; with answered, waits for the keyring.
    bool openPane(bool answered = true)
    {
        window().showWindow(Tabs::passwordTab);
        if (!QTest::qWaitForWindowExposed(&window()))
            return false;
        // With answered false this returns as soon as the window is exposed, and the pane may
        // still be reading. The default waits for any end of the read, success or not, so callers
        // check the state themselves.
        return !answered ||
            VQTest::waitUntil([this] { return pane().keyringState() != KeyringState::reading; });
    }
    // Changing the tab is itself an action under test: it makes the pane save an edited password
    // without Return being pressed.
    void leavePane() { window().tabViewController()->selectTab(Tabs::generalTab); }

    static VQCoreDataStack& book() { return *VQPasswordManager::shared().stack(); }
    // Writes to the book without going through the pane. A test that expects the note in the table
    // calls savedNewPasswordToNote() on the pane afterwards, or posts the notification. It touches
    // no member, so a worker thread can run it too.
    static void addNoteToBook(const QString& password)
    {
        const auto context = book().backgroundContext();
        context->performAndWait([&] {
            context->insertNew<PassowrdNote>()->setPassword(password);
            book().saveContext();
        });
    }
    static QStringList notesInTable(PreferencePasswordVC& pane)
    {
        QStringList notes;
        // A note without a password still counts, as an empty string, so the list has one entry
        // for each row.
        for (const auto& note : pane.passwords())
            notes.append(note->password().value_or(QString()));
        return notes;
    }
    // Asks the model for its display text, so the result is the mask or the clear password, just
    // as the table would draw it.
    static QString shownInRow(PreferencePasswordVC& pane, int row)
    {
        return pane.notesModel()
            ->index(row, PreferencePasswordNotesModel::passwordColumn)
            .data()
            .toString();
    }

    /// Types text into the new-note sheet and confirms it.
    bool addThroughSheet(const QString& text)
    {
        QInputDialog* sheet = nullptr;
        // The sheet is caught by a direct signal while click() runs. The lambda writes to a local
        // variable, so the connection is cut right after the click and cannot fire once this
        // method has returned.
        const auto connection = connect(&pane(), &PreferencePasswordVC::addPasswordSheetOpened,
                                        this, [&](QInputDialog* opened) { sheet = opened; });
        pane().addPasswordBtn()->click();
        disconnect(connection);
        if (!sheet || !VQTest::waitUntil([&] { return sheet->isVisible(); }, 5000))
            return false;
        auto* input = sheet->findChild<QLineEdit*>();
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
        // Refused input has to close the sheet as well: a sheet or message box left open makes
        // this false after five seconds.
        return VQTest::waitUntil([&] { return !QApplication::activeModalWidget(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        m_delegate = std::make_unique<AppDelegate>();
        installLocalizer();
        // Both fakes go in before any window exists, so no pane can reach the real keyring of the
        // person running the tests.
        VQSecretStore::setShared(&m_keyring);
        VQFileManagerMenus::setShared(&m_menus);
        // book() dereferences this pointer unchecked. A failure here stops the run before any test
        // function starts.
        QVERIFY(VQPasswordManager::shared().stack());
    }

    void cleanupTestCase()
    {
        // The window goes while the fakes are still registered, so nothing the pane does on its
        // way out meets a store that has been taken away.
        m_window.reset();
        VQSecretStore::setShared(nullptr);
        VQFileManagerMenus::setShared(nullptr);
    }

    void cleanup()
    {
        // The pane is destroyed before the keyring, settings and notes are emptied, so it cannot
        // react to the reset or write into the fresh state.
        m_window.reset();
        m_keyring.reset();
        clearSettings();
        const auto context = book().backgroundContext();
        context->performAndWait([&] {
            for (const auto& note : context->fetch<PassowrdNote>(VQFetchRequest()))
                context->deleteObject(note);
            book().saveContext();
        });
    }

    void aPasswordOfEarlierVersionsMovesIntoTheKeyring()
    {
        // The old plain setting is placed before the pane opens, because the move happens as part
        // of the pane's first read.
        VQUtil::set(QStringLiteral("from before"), QStringLiteral("CompressionPassword"));
        QVERIFY(openPane());
        QCOMPARE(pane().keyringState(), KeyringState::ready);
        QCOMPARE(pane().passwordSecureTextField()->text(), QStringLiteral("from before"));
        QCOMPARE(m_keyring.defaultPassword(), QStringLiteral("from before"));
        QVERIFY(!VQUtil::standardDefaults().storedValue("CompressionPassword").isValid());
        // Read once, and nothing written back when the tab goes unchanged.
        leavePane();
        // The whole list is compared, so saving the same text a second time on leaving would fail
        // here even though the stored password would look right.
        QCOMPARE(m_keyring.written, QStringList{QStringLiteral("from before")});
    }

    void theProtectBoxShowsOnePasswordMaskedOrInClear()
    {
        m_keyring.setDefaultPassword(QStringLiteral("abc"));
        addNoteToBook(QStringLiteral("note one"));
        pane().savedNewPasswordToNote();
        QVERIFY(openPane());
        QLineEdit* secure = pane().passwordSecureTextField();
        QLineEdit* clear = pane().passwordTextField();
        QVERIFY(pane().isPasswordProtected());
        QVERIFY(pane().protectPasswordBtn()->isChecked());
        QVERIFY(secure->isVisible() && !clear->isVisible());
        QCOMPARE(secure->echoMode(), QLineEdit::Password);
        QCOMPARE(shownInRow(pane(), 0), PreferencePasswordNotesModel::maskText());

        // One box governs both the field and the table: switching it off swaps the two line edits
        // and unmasks the rows.
        clickCheckBox(pane().protectPasswordBtn());
        QVERIFY(!pane().isPasswordProtected());
        QVERIFY(clear->isVisible() && !secure->isVisible());
        QCOMPARE(clear->text(), QStringLiteral("abc"));
        QCOMPARE(shownInRow(pane(), 0), QStringLiteral("note one"));

        clear->setFocus();
        // Puts the cursor behind the existing text without selecting it, so the keys extend "abc"
        // to "abcxyz" instead of replacing it.
        clear->end(false);
        QTest::keyClicks(clear, QStringLiteral("xyz"));
        // The edit was made in the clear field only; masking again has to carry it over to the
        // other one.
        clickCheckBox(pane().protectPasswordBtn());
        QVERIFY(secure->isVisible() && !clear->isVisible());
        QCOMPARE(secure->text(), QStringLiteral("abcxyz"));
        QCOMPARE(shownInRow(pane(), 0), PreferencePasswordNotesModel::maskText());

        // One row shown on its own; the others stay masked.
        addNoteToBook(QStringLiteral("note two"));
        pane().savedNewPasswordToNote();
        PreferencePasswordNotesModel* model = pane().notesModel();
        QVERIFY(model->setData(model->index(1, PreferencePasswordNotesModel::revealColumn),
                               Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(shownInRow(pane(), 1), QStringLiteral("note two"));
        QCOMPARE(shownInRow(pane(), 0), PreferencePasswordNotesModel::maskText());
    }

    void theUseSwitchIsStored()
    {
        QVERIFY(openPane());
        QVERIFY(!pane().usePasswordCheckBtn()->isChecked());
        clickCheckBox(pane().usePasswordCheckBtn());
        // Stored by the click itself; the tab is not left first, unlike with the password text.
        QCOMPARE(VQUtil::standardDefaults().storedValue("EnablePassword"), QVariant(true));
    }

    void aClearedFieldDeletesTheItemWhenTheTabGoes()
    {
        m_keyring.setDefaultPassword(QStringLiteral("secret"));
        QVERIFY(openPane());
        QLineEdit* secure = pane().passwordSecureTextField();
        QCOMPARE(secure->text(), QStringLiteral("secret"));
        secure->setFocus();
        secure->selectAll();
        QTest::keyClick(secure, Qt::Key_Backspace);
        QCOMPARE(secure->text(), QString());
        // Another tab chosen while the field still has the focus.
        leavePane();
        QVERIFY(VQTest::waitUntil([this] { return !pane().isSavingPassword(); }));
        QCOMPARE(m_keyring.defaultPassword(), std::nullopt);
        // A deletion appears in the fake's list as one empty string, while the item itself is
        // gone. Exactly one entry means the loss of focus and the change of tab together saved
        // once.
        QCOMPARE(m_keyring.written, QStringList{QString()});
        // The compression sheet reads the same item: none now.
        std::optional<VQSecretStore::Status> status;
        // Reads through the same interface and key that the pane uses. The answer comes by
        // callback, and notFound tells a deleted item from one that holds an empty text.
        m_keyring.readSecret(VQDefaultCompressionPassword::service(),
                             QString::fromLatin1(VQDefaultCompressionPassword::account),
                             [&](const VQSecretStore::Result& r) { status = r.status; });
        QVERIFY(VQTest::waitUntil([&] { return status.has_value(); }));
        QCOMPARE(*status, VQSecretStore::Status::notFound);
    }

    void aReadNotEndedOrImpossibleWritesNothing_data()
    {
        QTest::addColumn<bool>("keyringRuns");
        QTest::newRow("read still pending") << true;
        QTest::newRow("no keyring") << false;
    }

    void aReadNotEndedOrImpossibleWritesNothing()
    {
        QFETCH(bool, keyringRuns);
        m_keyring.setDefaultPassword(QStringLiteral("keep me"));
        // One bool drives both flags. True gives a running keyring that holds its answer back, so
        // the state stays at reading; false gives one that answers at once that it is unavailable.
        m_keyring.holdAnswers = keyringRuns;
        m_keyring.available = keyringRuns;
        // Waiting for the read makes sense only without a keyring; in the pending row the answer
        // is held, and the wait would run out.
        QVERIFY(openPane(!keyringRuns));
        QLineEdit* secure = pane().passwordSecureTextField();
        QVERIFY(!secure->isEnabled());
        QVERIFY(!pane().passwordTextField()->isEnabled());
        QVERIFY(pane().keyringStatusLabel()->isVisible());
        if (keyringRuns) {
            QCOMPARE(pane().keyringState(), KeyringState::reading);
        } else {
            QCOMPARE(pane().keyringState(), KeyringState::unavailable);
            QCOMPARE(pane().keyringStatusLabel()->text(),
                     localized("PreferencePasswordVC.keyring.unavailable"));
        }
        // Typing cannot reach a disabled field; the tab goes, the window closes.
        QTest::keyClicks(secure, QStringLiteral("typed"));
        leavePane();
        window().close();
        // Lets the event loop turn, so that a save wrongly queued by leaving or closing would
        // reach the list before it is checked.
        QTest::qWait(20);
        QVERIFY(m_keyring.written.isEmpty());
        QCOMPARE(m_keyring.defaultPassword(), QStringLiteral("keep me"));

        // Once the keyring answers the field shows what it holds, still writing nothing.
        m_keyring.available = true;
        m_keyring.holdAnswers = false;
        // The flags are set back first, so a read started from now on is answered normally as well
        // as the one held until now.
        m_keyring.releaseAnswers();
        // Showing the window again has to start a new read: in the row without a keyring nothing
        // was held, and the state would otherwise stay unavailable.
        QVERIFY(openPane());
        QCOMPARE(pane().keyringState(), KeyringState::ready);
        QCOMPARE(pane().passwordSecureTextField()->text(), QStringLiteral("keep me"));
        QVERIFY(pane().passwordSecureTextField()->isEnabled());
        QVERIFY(!pane().keyringStatusLabel()->isVisible());
        leavePane();
        QVERIFY(m_keyring.written.isEmpty());
    }

    void aRefusedSaveIsShownAndTriedAgain()
    {
        QVERIFY(openPane());
        // Refusal starts only after the read has succeeded, since the field is disabled until then
        // and would take no keys.
        m_keyring.refuseWrites = true;
        QLineEdit* secure = pane().passwordSecureTextField();
        secure->setFocus();
        QTest::keyClicks(secure, QStringLiteral("new one"));
        QSignalSpy saved(&pane(), &PreferencePasswordVC::defaultPasswordSaveFinished);
        QTest::keyClick(secure, Qt::Key_Return);
        QVERIFY(saved.wait());
        // Taking the entry out of the spy leaves it empty, so the next takeFirst() sees the second
        // save and not this one.
        QCOMPARE(saved.takeFirst().at(0).toBool(), false);
        QVERIFY(pane().hasUnsavedPassword());
        QVERIFY(pane().keyringStatusLabel()->isVisible());
        QCOMPARE(pane().keyringStatusLabel()->text(),
                 localized("PreferencePasswordVC.keyring.saveFailed"));
        QCOMPARE(secure->text(), QStringLiteral("new one"));
        QCOMPARE(m_keyring.defaultPassword(), std::nullopt);

        m_keyring.refuseWrites = false;
        // No key is pressed between the two attempts: the text kept as unsaved is enough for
        // leaving the tab to try again.
        leavePane();
        QVERIFY(saved.wait());
        QCOMPARE(saved.takeFirst().at(0).toBool(), true);
        QCOMPARE(m_keyring.defaultPassword(), QStringLiteral("new one"));
        QVERIFY(!pane().hasUnsavedPassword());
        QVERIFY(pane().keyringStatusLabel()->text().isEmpty());
    }

    // The second column is the full expected list, including the note "known" that the test puts
    // in first.
    void aNoteIsAddedAsTypedUnlessEmptyOrKnown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("notes");
        const QString known = QStringLiteral("known");
        QTest::newRow("spaces kept") << QStringLiteral("  spaced out ")
                                     << QStringList{known, QStringLiteral("  spaced out ")};
        // Blank text counts as empty, yet the row above keeps its outer spaces: trimming may
        // decide whether a note is accepted but must not change what is stored.
        QTest::newRow("spaces only") << QStringLiteral("    ") << QStringList{known};
        QTest::newRow("nothing") << QString() << QStringList{known};
        QTest::newRow("duplicate") << known << QStringList{known};
        // Duplicates are compared with case, so "known" and "Known" are two notes.
        QTest::newRow("another case")
            << QStringLiteral("Known") << QStringList{known, QStringLiteral("Known")};
        // Quotes, a comment mark and wildcards must come back unchanged, as plain text and not as
        // part of a query or pattern.
        const QString sql = QStringLiteral("x'); DROP TABLE PassowrdNote; -- \"%_");
        QTest::newRow("SQL-looking") << sql << QStringList{known, sql};
    }

    void aNoteIsAddedAsTypedUnlessEmptyOrKnown()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, notes);
        addNoteToBook(QStringLiteral("known"));
        QVERIFY(openPane());
        pane().savedNewPasswordToNote();
        QVERIFY(addThroughSheet(typed));
        QCOMPARE(notesInTable(pane()), notes);
        // The book is asked as well as the table, so a note that was only shown, or only saved,
        // fails. The order counts: the new note comes last.
        QCOMPARE(VQPasswordManager::shared().retrievePasswordNotes(), notes);
        QCOMPARE(pane().notesModel()->rowCount(), notes.size());
    }

    void aCancelledSheetAddsNothing()
    {
        QVERIFY(openPane());
        pane().addPasswordBtn()->click();
        QInputDialog* sheet = window().findChild<QInputDialog*>();
        QVERIFY(sheet);
        QVERIFY(VQTest::waitUntil([&] { return sheet->isVisible(); }, 5000));
        // Text is typed before Escape so that the sheet has something to discard; an empty one
        // would add nothing even when confirmed.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(), QStringLiteral("not this"));
        QTest::keyClick(sheet->findChild<QLineEdit*>(), Qt::Key_Escape);
        QVERIFY(VQTest::waitUntil([&] { return !QApplication::activeModalWidget(); }, 5000));
        QVERIFY(pane().passwords().isEmpty());
        QVERIFY(VQPasswordManager::shared().retrievePasswordNotes().isEmpty());
    }

    void deletingRowsZeroAndTwoRemovesExactlyThose()
    {
        for (const char* note : {"n0", "n1", "n2", "n3"})
            addNoteToBook(QString::fromLatin1(note));
        QVERIFY(openPane());
        pane().savedNewPasswordToNote();
        QVERIFY(!pane().deletePasswordBtn()->isEnabled());
        QItemSelectionModel* selection = pane().passwordTableView()->selectionModel();
        // The rows are selected out of order and are not neighbours. Removing row 0 first would
        // shift n3 to row 2, and deleting by the old number would then leave n1 and n2 instead of
        // n1 and n3.
        for (int row : {2, 0})
            selection->select(pane().notesModel()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(pane().deletePasswordBtn()->isEnabled());
        QTest::mouseClick(pane().deletePasswordBtn(), Qt::LeftButton);
        const QStringList left{QStringLiteral("n1"), QStringLiteral("n3")};
        QCOMPARE(notesInTable(pane()), left);
        QCOMPARE(VQPasswordManager::shared().retrievePasswordNotes(), left);
        // The deleted rows must take the selection with them; were it to slide onto the remaining
        // notes, the button would stay enabled.
        QVERIFY(!pane().deletePasswordBtn()->isEnabled());
    }

    void aNoteSavedByAnExtractionAppearsAtOnce()
    {
        QVERIFY(openPane());
        QVERIFY(pane().passwords().isEmpty());
        // Saved and announced from an extraction's thread.
        QThread* worker = QThread::create([] {
            addNoteToBook(QStringLiteral("from an archive"));
            VQNotificationCenter::defaultCenter().post(
                QString::fromLatin1(VQViewController::savedNewPasswordToNoteNotification));
        });
        worker->start();
        // The main thread blocks here without running its event loop, so neither the save nor the
        // post may depend on it. The thread must also have ended before it is deleted.
        QVERIFY(worker->wait(10000));
        delete worker;
        // The reload is not called by hand here: the posted notification alone has to bring the
        // note into the open table, and this wait gives the main thread's events time to do it.
        QVERIFY(VQTest::waitUntil([this] { return !pane().passwords().isEmpty(); }));
        QCOMPARE(notesInTable(pane()), QStringList{QStringLiteral("from an archive")});
    }
};

VQ_QTEST_MAIN(PreferencePasswordTest)
#include "PreferencePasswordTest.moc"
