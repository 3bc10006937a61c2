// The status cell: what each of the ten row states shows, the progress texts, and clicks
// on the painted buttons of the task list reaching the list with the right row.
#include "MainPageTestSupport.h"

#include "BrennApp/Kit/ErrorFileActionButton.h"
#include "BrennApp/Kit/PendingOperationView.h"
#include "BrennApp/Kit/PreviewArchiveActionButton.h"
#include "BrennApp/Kit/RevealCompressedFileActionButton.h"
#include "BrennApp/Kit/RevealExtractedButton.h"
#include "BrennApp/Kit/VQCancellableProgressView.h"
#include "BrennApp/MainPage/VQActionCell.h"
#include "BrennApp/MainPage/VQActionCellDelegate.h"
#include "BrennApp/MainPage/VQActionCellItemDelegate.h"
#include "BrennApp/MainPage/VQFileListModel.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFileTableView.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>

// Registers the enum as a metatype, so that it can be a column of the test table and be read back
// with QFETCH.
Q_DECLARE_METATYPE(VQFileActionStatus)

namespace {

// Records each call as its kind and the cell's row, such as "cancel@1". Comparing the whole list
// at once then checks which action came, for which row, in what order, and that no further call
// was made.
class CountingDelegate : public QObject, public VQActionCellDelegate
{
public:
    QStringList calls;
    void previewArchive(VQActionCell* cell) override { record("preview", cell); }
    void revealCompressedFile(VQActionCell* cell) override { record("revealCompressed", cell); }
    void revealExtractedFile(VQActionCell* cell) override { record("revealExtracted", cell); }
    void cancelExtraction(VQActionCell* cell) override { record("cancel", cell); }

private:
    void record(const char* what, VQActionCell* cell)
    {
        calls.append(QStringLiteral("%1@%2").arg(QLatin1String(what)).arg(cell->row()));
    }
};

// Names the views that the cell shows, joined with "+". Two views left on together would give
// "progress+error", which matches no expected value, and a cell showing none gives an empty
// string. isVisibleTo() is used because isVisible() would be false for every view while the cell
// itself has not been shown.
QString shownView(VQActionCell& cell)
{
    const QList<std::pair<QWidget*, const char*>> views = {
        {cell.progressActionView(), "progress"},
        {cell.previewArchiveButton(), "preview"},
        {cell.revalCompressedArchiveActionButton(), "revealCompressed"},
        {cell.revealExtractedActionButton(), "revealExtracted"},
        {cell.errorActionButton(), "error"},
        {cell.pendingActionButton(), "pending"},
    };
    QStringList shown;
    for (const auto& [view, name] : views) {
        if (view->isVisibleTo(&cell))
            shown.append(QLatin1String(name));
    }
    return shown.join(QLatin1Char('+'));
}

} // namespace

// Checks the status cell at three levels: a cell configured directly, the item delegate that finds
// buttons by row and position, and the complete list with real painting and mouse events. Every
// row stands for the same file, so it is the row number or the state, not the path, that tells
// rows apart.
class VQActionCellTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void initTestCase()
    {
        // rowFor() asserts that the path yields a file item, so this file must exist before any
        // test builds a row. Its content is a single "x" and not an archive, which is enough since
        // the tests only display states.
        m_file = m_dir.filePath(QStringLiteral("a.zip"));
        QVERIFY(VQTest::writeFile(m_file, "x"));
    }

    void presentationOfEveryState_data()
    {
        // The columns cancelShown, indeterminate and primary are compared only where view is
        // "progress"; the other rows fill them with false and empty text.
        QTest::addColumn<VQFileActionStatus>("status");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("cancelShown");
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<QString>("primary");
        using S = VQFileActionStatus;
        const QString parsing = VQActionCell::parsingText();
        QTest::newRow("new") << S::new_ << 0.0 << ""
                             << "" << false << false << "";
        QTest::newRow("pending") << S::pending << 0.0 << ""
                                 << "pending" << false << false << "";
        QTest::newRow("extractionParsing") << S::extractionParsing << 0.0 << ""
                                           << "progress" << false << true << parsing;
        // Progress is a fraction from 0 to 1. Here 0.12345 is shown as "12.3%", with one decimal,
        // and on a bar that runs to 1000 it gives int(123.45 + 0.5) = 123.
        QTest::newRow("extracting 12.345%") << S::extracting << 0.12345 << "3 of 10"
                                            << "progress" << true << false << "12.3%";
        QTest::newRow("extracting all") << S::extracting << 1.0 << ""
                                        << "progress" << true << false << "100.0%";
        QTest::newRow("compressing") << S::compressing << 0.0 << ""
                                     << "progress" << false << false << "0.0%";
        // A negative progress means that no measure is available: the bar is busy and a text
        // replaces the percentage. The 0.0 of the row above is a real measure and reads "0.0%".
        QTest::newRow("compressing unmeasured") << S::compressing << -1.0 << ""
                                                << "progress" << false << true << "Compressing...";
        QTest::newRow("readyToPreview") << S::readyToPreview << 0.0 << ""
                                        << "preview" << false << false << "";
        QTest::newRow("extractingDone") << S::extractingDone << 100.0 << ""
                                        << "revealExtracted" << false << false << "";
        QTest::newRow("compressingDone") << S::compressingDone << 100.0 << ""
                                         << "revealCompressed" << false << false << "";
        // Cancelled and failed rows share the error view, so the view's name alone does not tell
        // these two states apart.
        QTest::newRow("cancelled") << S::cancelled << 0.0 << ""
                                   << "error" << false << false << "";
        QTest::newRow("error") << S::error << 0.0 << ""
                               << "error" << false << false << "";
    }
    void presentationOfEveryState()
    {
        QFETCH(VQFileActionStatus, status);
        QFETCH(double, progress);
        QFETCH(QString, secondary);
        QFETCH(QString, view);
        QFETCH(bool, cancelShown);
        QFETCH(bool, indeterminate);
        QFETCH(QString, primary);

        VQActionCell cell;
        cell.resize(170, 44);
        // A reused cell: it showed another state before.
        VQFile previous = MainPageTest::rowFor(m_file, VQFileActionStatus::extracting);
        previous.secondaryProgressText = QStringLiteral("old");
        cell.configure(previous);

        VQFile file = MainPageTest::rowFor(m_file, status);
        file.progress = progress;
        // An empty column leaves the field at its default. The cell must then clear the "old" text
        // of the previous row by itself, or the comparison of the secondary text below fails for
        // the progress rows.
        if (!secondary.isEmpty())
            file.secondaryProgressText = secondary;
        cell.configure(file);

        QCOMPARE(shownView(cell), view);
        if (view != QLatin1String("progress"))
            return;
        VQCancellableProgressView* progressView = cell.progressActionView();
        QCOMPARE(progressView->cancelButton()->isVisibleTo(progressView), cancelShown);
        QProgressBar* bar = progressView->progressIndicator();
        // A QProgressBar shows its busy pattern when minimum and maximum are both 0, so this range
        // is how an unmeasured state is recognised.
        QCOMPARE(bar->minimum() == 0 && bar->maximum() == 0, indeterminate);
        QCOMPARE(progressView->primaryTextField()->text(), primary);
        QCOMPARE(progressView->secondaryTextField()->text(), secondary);
        // Adding 0.5 before the cut to int rounds to the nearest step, as the bar is expected to
        // do. A busy bar is left out because its maximum of 0 gives no position to compare.
        if (!indeterminate)
            QCOMPARE(bar->value(), int(std::clamp(progress, 0.0, 1.0) * bar->maximum() + 0.5));
    }

    void updateProgressChangesOnlyTheBarAndThePercentage()
    {
        VQActionCell cell;
        VQFile file = MainPageTest::rowFor(m_file, VQFileActionStatus::compressing);
        file.progress = 0.1;
        cell.configure(file);
        // The row was configured with 0.1, so a text or bar that was not refreshed would still
        // stand at a tenth. The value 500 for 0.5 also fixes the bar's range at 1000 steps.
        cell.updateProgress(0.5);
        QCOMPARE(cell.progressActionView()->primaryTextField()->text(), QStringLiteral("50.0%"));
        QCOMPARE(cell.progressActionView()->progressIndicator()->value(), 500);
        QCOMPARE(shownView(cell), QStringLiteral("progress"));
    }

    void clicksOnPaintedButtonsReachTheListWithTheirRow()
    {
        VQFileListModel model;
        QList<VQFile> rows;
        // The order of the states sets the row numbers expected below: preview is row 0, the
        // running extraction row 1, the two finished states rows 2 and 3, and the error row 4.
        for (VQFileActionStatus status :
             {VQFileActionStatus::readyToPreview, VQFileActionStatus::extracting,
              VQFileActionStatus::extractingDone, VQFileActionStatus::compressingDone,
              VQFileActionStatus::error}) {
            VQFile row = MainPageTest::rowFor(m_file, status);
            row.progress = 0.3;
            rows.append(row);
        }
        model.setFiles(rows);
        CountingDelegate list;
        VQActionCellItemDelegate itemDelegate(&model, &list);
        const QSize size(170, 44);
        // Asks the item delegate for the button under a point of a 170 by 44 cell, without any
        // table view. The centre (85, 22) is tried first, then (158, 22), 12 pixels from the right
        // edge; the first button found is clicked. Returns false when neither point has one.
        auto clickCentre = [&](int row) {
            QAbstractButton* button = nullptr;
            // The progress view's cancel button sits at its right edge.
            for (const QPoint& at : {QPoint(85, 22), QPoint(158, 22)}) {
                // The single = is intended: it stores the button found and ends the search if it
                // is not null.
                if ((button = itemDelegate.buttonAt(row, size, at)))
                    break;
            }
            if (button)
                button->click();
            return button != nullptr;
        };
        QVERIFY(clickCentre(0));
        QVERIFY(clickCentre(1));
        QVERIFY(clickCentre(2));
        QVERIFY(clickCentre(3));
        // The result is not checked, because a button may or may not be found here. What counts is
        // that the comparison below finds no fifth call.
        clickCentre(4); // the error marker has no action
        QCOMPARE(list.calls,
                 QStringList({"preview@0", "cancel@1", "revealExtracted@2", "revealCompressed@3"}));
    }

    void aClickAfterTheListWentAwayDoesNothing()
    {
        VQActionCell cell;
        {
            // The inner block ends the list's life while the cell lives on with its button
            // configured. The cell is expected to drop its delegate pointer by itself, so that the
            // click finds null and not a destroyed object.
            CountingDelegate list;
            cell.setDelegate(&list);
            cell.configure(MainPageTest::rowFor(m_file, VQFileActionStatus::readyToPreview));
        }
        QVERIFY(cell.delegate() == nullptr);
        cell.previewArchiveButton()->click(); // no crash, nothing to call
    }

    void busyBarsMoveFromOnePaintToTheNext()
    {
        VQFileListViewController list;
        list.resize(900, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setFiles({MainPageTest::rowFor(m_file, VQFileActionStatus::extractionParsing)});
        // visualRect() gives viewport coordinates, so the pictures must be grabbed from the
        // viewport and not from the table, whose frame and header would shift the area.
        const QRect cellRect =
            list.tableView()->visualRect(list.model()->index(0, VQFileListModel::ActionsColumn));
        QTest::qWait(100);
        const QImage first = list.tableView()->viewport()->grab(cellRect).toImage();
        // The style's busy pattern repeats, so a single later picture can match the first
        // by chance on a slow machine: some picture within a few seconds must differ.
        QVERIFY(VQTest::waitUntil(
            [&] { return list.tableView()->viewport()->grab(cellRect).toImage() != first; }, 5000));
    }

    void theTableTurnsAMouseClickIntoTheCellsAction()
    {
        VQFileListViewController list;
        list.resize(900, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setFiles({MainPageTest::rowFor(m_file, VQFileActionStatus::readyToPreview)});
        // The spy must be connected before the click, since it records only signals emitted after
        // its creation.
        QSignalSpy preview(&list, &VQFileListViewController::showArchivePreviewWindow);
        VQFileTableView* table = list.tableView();
        const QRect cellRect =
            table->visualRect(list.model()->index(0, VQFileListModel::ActionsColumn));
        // The click goes to the viewport because that is the widget which receives an item view's
        // mouse events. QTest delivers it before returning, so the count can be checked at once
        // without waiting.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellRect.center());
        QCOMPARE(preview.count(), 1);
        // The signal's first argument is kept as a QVariant and turned back into a VQFile. Its
        // path is compared in absolute form, the form in which rowOf() also looks rows up.
        QCOMPARE(preview.at(0).at(0).value<VQFile>().fileObject.path(),
                 QFileInfo(m_file).absoluteFilePath());
    }
};

// Since the Q_OBJECT class is defined in this .cpp file, the moc output has to be included after
// it; without that the meta-object and the test slots would not be there.
VQ_QTEST_MAIN(VQActionCellTest)
#include "VQActionCellTest.moc"
