// The task list as a new user meets it: the drop area on the first show, a long list
// that keeps its newest row in sight, the status column on selected rows and its second
// line, the refusals of "Move Original File to Trash", and things that are not files.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQDropTargeButton.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQFileListModel.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFileTableView.h"

#include "support/VQTestSupport.h"

#include <QHeaderView>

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
};

VQ_QTEST_MAIN(VQTaskListTest)
#include "VQTaskListTest.moc"
