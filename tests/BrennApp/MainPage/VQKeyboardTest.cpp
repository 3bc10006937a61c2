// The main window with the keyboard alone: Tab leaves the task list for the footer and
// the toolbar, the drawn buttons show the focus and are pressed with Space and Return,
// and the preview pane closes with Escape or the space key and when its file goes to the
// Trash.
#include "MainPageTestSupport.h"

#include "BrennApp/Kit/AddFileButton.h"
#include "BrennApp/Kit/CompressButton.h"
#include "BrennApp/Kit/ExtractButton.h"
#include "BrennApp/Kit/VQDropTargeButton.h"
#include "BrennApp/Kit/VQQuickLookPanel.h"
#include "BrennApp/MainPage/ConfirmCompressionViewController.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQFileListModel.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFileTableView.h"
#include "BrennApp/MainPage/VQFooterViewController.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QSignalSpy>

using namespace MainPageTest;
using S = VQFileActionStatus;

// Each test gets a window of its own: window() builds it on first use and cleanup() destroys it,
// so focus and rows do not carry over. References from main() and list() must not be kept beyond a
// test.
class VQKeyboardTest : public MainPageFixture
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowController> m_window;

    MainWindowController& window()
    {
        if (!m_window) {
            shownController(m_window);
            m_window->activateWindow();
            // Without an active window there is no focus widget to send keys to. This only warns;
            // the test then fails at its own focus checks.
            if (!QTest::qWaitForWindowActive(m_window.get()))
                qWarning("the main window did not become active");
        }
        return *m_window;
    }
    VQViewController& main() { return *window().vqViewController(); }
    VQFileListViewController& list() { return *main().fileListViewController(); }

    QString file(const QString& name, const QByteArray& bytes = "data")
    {
        VQTest::writeFile(path(name), bytes);
        return path(name);
    }

    // The key goes to whatever has the focus, not to a widget the test picks, so a wrong focus
    // shows up as a wrong result. Some widget must have the focus when this is called.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Any name but the first three gives the drop area, which is how the row name "drop area" is
    // resolved.
    QAbstractButton* buttonNamed(const QString& name)
    {
        if (name == QLatin1String("extract"))
            return main().footerViewController()->extractButton();
        if (name == QLatin1String("compress"))
            return main().footerViewController()->compressButton();
        if (name == QLatin1String("add"))
            return window().addFileButton();
        return list().dropTarget();
    }

    // Replaces the whole list with this one file, so row 0 is always the one opened. The pane is
    // waited for because the keys that follow need it to be active.
    VQQuickLookPanel* openPaneOn(const QString& text)
    {
        list().setFiles({rowFor(text, S::new_)});
        list().tableViewDoubleClick(0);
        VQQuickLookPanel* panel = VQQuickLookPanel::sharedPreviewPanel();
        if (!QTest::qWaitForWindowActive(panel))
            qWarning("the preview pane did not become active");
        return panel;
    }

private slots:
    void initTestCase() { setUpFixture(); }
    void init() { resetFixture(); }
    void cleanup()
    {
        // The pane is shared and does not go away with the window, so it is hidden here or it
        // would still be open in the next test.
        if (VQQuickLookPanel::sharedPreviewPanelExists())
            VQQuickLookPanel::sharedPreviewPanel()->hide();
        // Sheets are closed while their window still exists. main() builds a window if the test
        // never asked for one, so this is valid in any case.
        for (auto* sheet : main().findChildren<ConfirmCompressionViewController*>())
            sheet->reject();
        m_window.reset();
    }

    void tabLeavesTheTaskList()
    {
        // Three rows, so a Tab that moved from row to row would be noticed as focus staying in the
        // table.
        list().setFiles({rowFor(file("a.zip"), S::readyToPreview), rowFor(file("b.txt"), S::new_),
                         rowFor(file("c.txt"), S::new_)});
        list().tableView()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), list().tableView());

        // Out of the list at once, through the window's controls and round to the list.
        QList<QWidget*> visited;
        // The Tab comes before the test, because the focus starts on the list and the loop would
        // otherwise end at once. The limit of 30 stops a round that never returns, and the
        // comparison with the last widget then fails.
        do {
            press(Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        } while (visited.last() != list().tableView() && visited.size() < 30);
        QVERIFY(visited.first() != list().tableView());
        QCOMPARE(visited.last(), list().tableView());
        // Only that each button is reached matters here; their order is left open.
        for (QAbstractButton* button :
             {buttonNamed("extract"), buttonNamed("compress"), buttonNamed("add")})
            QVERIFY2(visited.contains(button), button->metaObject()->className());

        // Going back from the list and forward again must end on the list, so both directions
        // agree about its neighbour.
        press(Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != list().tableView());
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list().tableView());
    }

    void drawnButtonsShowTheFocusAndTakeSpaceAndReturn_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Four buttons with two keys each make eight rows. The key is stored as an int and turned
        // back into a Qt::Key when it is pressed.
        for (const char* button : {"extract", "compress", "add", "drop area"}) {
            QTest::addRow("%s, space", button) << QString::fromLatin1(button) << int(Qt::Key_Space);
            QTest::addRow("%s, return", button)
                << QString::fromLatin1(button) << int(Qt::Key_Return);
        }
    }
    void drawnButtonsShowTheFocusAndTakeSpaceAndReturn()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QAbstractButton* target = buttonNamed(button);
        // A hidden widget cannot take the focus, so such a case fails here with a clear cause.
        QVERIFY(target->isVisible());
        // Taken before the focus is set and compared pixel by pixel later. Anything else that
        // changed the look in between would count as a focus ring too, so nothing else should
        // happen between the two grabs.
        const QImage unfocused = target->grab().toImage();
        QVERIFY(target->focusPolicy() & Qt::TabFocus);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY2(target->grab().toImage() != unfocused, "no focus ring");

        QSignalSpy clicked(target, &QAbstractButton::clicked);
        press(Qt::Key(key));
        // Exactly one: keyClick sends a press and a release, and a button that acted on both would
        // report two.
        QCOMPARE(clicked.count(), 1);
    }

    void escapeOrTheSpaceKeyClosesThePreviewPane_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("key");
        const QByteArray text = "a few words\nof text";
        // Random bytes are not readable text, so this file takes the pane's other form, the one
        // the row name calls facts.
        const QByteArray binary = VQTest::randomBytes(2000);
        QTest::newRow("text, escape") << "notes.txt" << text << int(Qt::Key_Escape);
        QTest::newRow("text, space") << "notes.txt" << text << int(Qt::Key_Space);
        QTest::newRow("facts, space") << "data.bin" << binary << int(Qt::Key_Space);
    }
    void escapeOrTheSpaceKeyClosesThePreviewPane()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, key);
        VQQuickLookPanel* panel = openPaneOn(file(name, bytes));
        QVERIFY(panel->isVisible());
        // The pane has the keyboard, and not on its open button: the space key must not
        // open the file instead.
        QWidget* focus = QApplication::focusWidget();
        // The focus may be on the pane itself or on anything inside it, as the pane's content
        // differs between the rows.
        QVERIFY(focus && (focus == panel || panel->isAncestorOf(focus)));
        QVERIFY(!qobject_cast<QAbstractButton*>(focus));
        press(Qt::Key(key));
        // Checked without waiting, so the pane has to close while the key is being handled.
        QVERIFY(!panel->isVisible());
    }

    void aFileMovedToTheTrashLeavesThePreviewPane()
    {
        const QString notes = file("notes.txt", "soon gone");
        VQQuickLookPanel* panel = openPaneOn(notes);
        QCOMPARE(panel->previewItemURL(), QUrl::fromLocalFile(notes));
        // Stands in for the click on a row that the delete command acts on, so it has to come
        // first.
        list().setClickedRow(0);
        list().clickDeleteOriginalFile();
        QCOMPARE(m_trash.trashed, QStringList{notes});
        QVERIFY(!panel->isVisible());
        // Hiding is not enough: the pane must also let go of the file, so that it does not keep an
        // address that no longer leads anywhere.
        QCOMPARE(panel->previewItemURL(), QUrl());
    }
};

VQ_QTEST_MAIN(VQKeyboardTest)
#include "VQKeyboardTest.moc"
