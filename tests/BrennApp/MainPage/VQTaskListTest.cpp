// The task list as a new user meets it: the drop area on the first show, a long list
// that keeps its newest row in sight, the status column on selected rows and its second
// line, the refusals of "Move Original File to Trash", and things that are not files.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQCancellableProgressView.h"
#include "BrennApp/Kit/VQDropTargeButton.h"
#include "BrennApp/Kit/VQNamedColors.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQActionCell.h"
#include "BrennApp/MainPage/VQActionCellItemDelegate.h"
#include "BrennApp/MainPage/VQFileListModel.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFileTableView.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>

#include <sys/stat.h>

using namespace MainPageTest;
using S = VQFileActionStatus;

class VQTaskListTest : public MainPageFixture
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowController> m_window;

    MainWindowController& window() { return shownController(m_window); }
    VQViewController& main() { return *window().vqViewController(); }
    VQFileListViewController& list() { return *main().fileListViewController(); }
    VQFileTableView& table() { return *list().tableView(); }

    QString file(const QString& name, const QByteArray& bytes = "data")
    {
        VQTest::writeFile(path(name), bytes);
        return path(name);
    }

    /// Whether the row lies wholly in the visible part of the table.
    bool rowInSight(int row)
    {
        const QRect cell = table().visualRect(list().model()->index(row, 0));
        return cell.isValid() && table().viewport()->rect().contains(cell);
    }

    QRect statusCell(int row)
    {
        return table().visualRect(list().model()->index(row, VQFileListModel::ActionsColumn));
    }

    /// The pixels of the row's status cell within a small distance of a colour.
    int pixelsNear(int row, const QColor& color)
    {
        const QImage cell = table().viewport()->grab(statusCell(row)).toImage();
        int count = 0;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                const QColor at = cell.pixelColor(x, y);
                const int distance = std::abs(at.red() - color.red()) +
                    std::abs(at.green() - color.green()) + std::abs(at.blue() - color.blue());
                count += distance < 40 ? 1 : 0;
            }
        }
        return count;
    }

private slots:
    void initTestCase() { setUpFixture(); }
    void init() { resetFixture(); }
    void cleanup()
    {
        if (m_window)
            waitForTasks(main());
        m_window.reset();
    }

    void theDropAreaFillsItsPlaceOnTheFirstShow()
    {
        // The first show, before any resize of the window.
        VQDropTargeButton* drop = list().dropTarget();
        QWidget* viewport = table().viewport();
        QVERIFY(drop->isVisible());
        QCOMPARE(drop->size(), drop->sizeHint().boundedTo(viewport->size()));
        QVERIFY2(drop->width() >= 300 && drop->height() >= 200,
                 qPrintable(QStringLiteral("%1x%2").arg(drop->width()).arg(drop->height())));
        QVERIFY((drop->geometry().center() - viewport->rect().center()).manhattanLength() <= 2);
    }

    void theNewestRowIsScrolledIntoView()
    {
        QList<QUrl> urls;
        for (int i = 0; i < 200; ++i)
            urls.append(
                QUrl::fromLocalFile(file(QStringLiteral("file %1.txt").arg(i, 3, 10, QChar('0')))));
        QCOMPARE(list().addFiles(urls).size(), 200);
        QVERIFY(VQTest::waitUntil([&] { return rowInSight(199); }, 5000));
        QVERIFY(!rowInSight(0));

        // The row of an archive being written comes at the end too.
        table().scrollToTop();
        settle();
        main().startCompression({list().files().first()}, path("Archive.zip"), QString());
        QCOMPARE(list().files().size(), 201);
        QVERIFY(VQTest::waitUntil([&] { return rowInSight(200); }, 5000));
    }

    void theStatusColumnFitsTheSecondLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("known total") << localized(VQActionCell::extractedOfKnownTotalKey)
                                            .replace("%CUR%", "7848")
                                            .replace("%TOT%", "40001");
        QTest::newRow("unknown total")
            << localized("VQViewController.extracting.extractedOfUnknownTotalNum").arg(178848);
    }
    void theStatusColumnFitsTheSecondLine()
    {
        QFETCH(QString, text);
        VQFile extracting = rowFor(file("big.zip"), S::extracting);
        extracting.progress = 0.196;
        extracting.secondaryProgressText = text;
        list().setFiles({extracting});
        VQActionCell* cell = list().actionCellDelegate()->cellFor(0, statusCell(0).size());
        QLabel* line = cell->progressActionView()->secondaryTextField();
        QCOMPARE(line->text(), text);
        QVERIFY2(
            line->width() >= line->sizeHint().width(),
            qPrintable(QStringLiteral("%1 < %2").arg(line->width()).arg(line->sizeHint().width())));
    }

    void statusIconsOfSelectedRowsTakeTheSelectedTextColour()
    {
        list().setFiles(
            {rowFor(file("a.zip"), S::readyToPreview), rowFor(file("b.zip"), S::readyToPreview)});
        table().selectRow(0);
        table().setFocus();
        settle();
        const QColor tint = VQNamedColors::color(VQNamedColors::actionButtonTint);
        const QColor selectedText = table().palette().color(QPalette::HighlightedText);
        // The magnifier of the row left alone keeps its tint ...
        QVERIFY(pixelsNear(1, tint) > 10);
        // ... and turns to the selected text colour on the selected row (the tint is
        // close to the selection's own colour).
        QVERIFY(pixelsNear(0, selectedText) > 10);
    }

    void whatIsNeitherAFileNorAFolderIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe named like an archive") << "pipe";
        QTest::newRow("a link to a pipe") << "link";
        QTest::newRow("a device") << "device";
    }
    void whatIsNeitherAFileNorAFolderIsRefused()
    {
        QFETCH(QString, kind);
        QString special =
            kind == QLatin1String("device") ? QStringLiteral("/dev/null") : path("pipe.zip");
        if (kind != QLatin1String("device"))
            QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(special, path("looks-fine.zip")));
            special = path("looks-fine.zip");
        }
        const QString plain = file("notes.txt");

        // Dropped from the file manager together with a plain file.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(special), QUrl::fromLocalFile(plain)});
        QWidget* viewport = table().viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(list().files().size(), 1);
        QCOMPARE(list().files().first().fileObject.path(), plain);
        const QString message = localized("HUD.message.NotAFileOrFolder").arg(special);
        QVERIFY(VQTest::waitUntil([&] { return hudTexts(&list()).contains(message); }));

        // Opened with the application: no row either.
        main().addFilesToList({QUrl::fromLocalFile(special)});
        QCOMPARE(list().files().size(), 1);
    }
};

VQ_QTEST_MAIN(VQTaskListTest)
#include "VQTaskListTest.moc"
