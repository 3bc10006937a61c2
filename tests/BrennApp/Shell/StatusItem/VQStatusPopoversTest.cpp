// The two popovers of the downloads monitor: the set-up one choosing, granting, storing
// and watching a folder (and doing nothing when it cannot), the offer showing outside
// names literally, and its Extract handing exactly one archive to the main window.
// Pictures of both go to test-output/statusitem/.
#include "StatusItemTestSupport.h"

#include "../../MainPage/MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/StatusItem/VQAutoExtractViewController.h"
#include "BrennApp/Shell/StatusItem/VQMiddleElidedLabel.h"
#include "BrennApp/Shell/StatusItem/VQMonitorSetupViewController.h"
#include "BrennApp/Shell/StatusItem/VQStatusPopover.h"

#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

using namespace MainPageTest;

namespace {

// A chooser that keeps its sheet open until the test answers.
class HoldingChooser : public VQFileChooser
{
public:
    // What one call of beginSheetModal was given. The window is only pointed to, not owned.
    struct Request
    {
        QWidget* window = nullptr;
        VQFileChooserOptions options;
        std::function<void(const QList<QUrl>&)> done;
    };
    // Kept in the order of the calls, so its size tells how often a chooser was asked for.
    // Answered requests stay in it until init clears the list.
    QList<Request> requests;

    // Returns without calling done, which leaves the caller in the state of an open sheet until
    // answer is called.
    void beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                         std::function<void(const QList<QUrl>&)> done) override
    {
        requests.append({window, options, std::move(done)});
    }
    // Answers the newest request, so there must be at least one. An empty list of URLs means the
    // user cancelled.
    void answer(const QList<QUrl>& urls)
    {
        // Copied out first: the callback may ask for another chooser, and the growing list could
        // move the stored function while it runs.
        auto done = requests.last().done;
        done(urls);
    }
};

// Read back from the stored defaults, not from the popover. A missing value comes out as an empty
// string.
QString downloadFolderSetting()
{
    return VQUtil::standardDefaults()
        .value(QString::fromLatin1(VQSettingsKeys::DownloadFolder))
        .toString();
}

// The pictures are for looking at and are compared with nothing. The results of mkpath and save
// are ignored, so a folder that cannot be written fails no test.
void savePicture(QWidget* window, const QString& name)
{
    const QString folder = VQTest::outputDirectory() + QStringLiteral("/statusitem");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name);
}

} // namespace

class VQStatusPopoversTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    // Installed by plain pointer, like m_chooser, so both are members that last for the whole run
    // and are only emptied between tests.
    RecordingAnalytics m_analytics;
    HoldingChooser m_chooser;
    std::unique_ptr<StatusItemHarness> m_harness;
    // Counts posts of kMonitorFolderChangedNotification through the one observer registered in
    // initTestCase.
    int m_folderChanges = 0;

    StatusItemHarness& harness() { return *m_harness; }
    VQStatusPopover* popover() { return harness().controller->popover(); }

    // Goes past the click that would normally bring the set-up up. Calling it again puts new
    // content in the same popover, so use the newest pointer.
    VQMonitorSetupViewController* showSetup()
    {
        auto* setup =
            VQMonitorSetupViewController::instantiate(harness().controller->popoverActions());
        popover()->setContentViewController(setup);
        harness().controller->showPopover();
        return setup;
    }

    // Shows an offer for any path, whether or not a file exists there, without the watcher having
    // found it.
    VQAutoExtractViewController* showOffer(const QString& path)
    {
        auto* offer =
            VQAutoExtractViewController::instantiate(path, harness().controller->popoverActions());
        popover()->setContentViewController(offer);
        harness().controller->showPopover();
        return offer;
    }

private slots:
    void initTestCase()
    {
        m_delegate = std::make_unique<AppDelegate>();
        installLocalizer();
        VQAnalytics::setClient(&m_analytics);
        // Has to come before any press of okButton; from here on a request for a folder lands in
        // m_chooser and opens nothing on screen.
        VQFileChooser::setShared(&m_chooser);
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(kMonitorFolderChangedNotification), this,
            [this](const QVariantMap&) { ++m_folderChanges; });
    }

    void init()
    {
        m_harness = std::make_unique<StatusItemHarness>();
        // The common start is no folder chosen and monitoring on. Tests that need something else
        // overwrite these after init.
        VQUtil::set(QString(), QString::fromLatin1(VQSettingsKeys::DownloadFolder));
        VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
        m_chooser.requests.clear();
        m_analytics.clear();
        m_folderChanges = 0;
    }

    void cleanup() { m_harness.reset(); }

    void theSetupChoosesGrantsStoresAndWatchesTheFolder()
    {
        const QString chosen = harness().downloads + QStringLiteral("/Chosen");
        // Written before the folder is chosen, so that it belongs to the watcher's first listing.
        QVERIFY(VQTest::writeFile(chosen + QStringLiteral("/old.zip"), "PK"));
        VQMonitorSetupViewController* setup = showSetup();
        QCOMPARE(setup->permissionTitle()->text(),
                 localized("VQMonitorSetupViewController.permissionTitle"));
        QCOMPARE(setup->permissionTitle()->textFormat(), Qt::PlainText);
        QCOMPARE(setup->okButton()->text(), localized("VQMonitorSetupViewController.okButton"));
        savePicture(popover(), QStringLiteral("monitor-setup.png"));
        // Checked before the button is pressed, so that the later check proves the press itself
        // brought the main window up.
        QVERIFY(!harness().mainWindow->isVisible());

        // Return presses the popover's button.
        QTest::keyClick(popover(), Qt::Key_Return);
        // The popover is gone while the chooser is still unanswered: closing does not wait for a
        // choice.
        QVERIFY(!popover()->isShown());
        QCOMPARE(harness().openMainWindowCalls, 1);
        QVERIFY(harness().mainWindow->isVisible());
        QCOMPARE(m_chooser.requests.size(), 1);
        // A reference into the list of requests, valid only as long as no further request is
        // added.
        const VQFileChooserOptions& options = m_chooser.requests.first().options;
        QCOMPARE(m_chooser.requests.first().window, harness().mainWindow.get());
        // Exactly one folder can be picked, and no file.
        QVERIFY(!options.canChooseFiles && options.canChooseDirectories);
        QVERIFY(!options.allowsMultipleSelection && !options.showsHiddenFiles);
        QCOMPARE(options.prompt, localized("VQMonitorSetupViewController.okButton"));
        // No folder set yet: the chooser starts in the user's Downloads folder.
        QCOMPARE(options.directoryURL, QUrl::fromLocalFile(*VQUtil::downloadsFolderPath()));

        m_chooser.answer({QUrl::fromLocalFile(chosen)});
        // The setting, the bookmark and the single notification are checked right after the
        // answer, so all three must be done before the callback returns.
        QCOMPARE(downloadFolderSetting(), chosen);
        QVERIFY(VQBookMarkCacher::shared().currentBookMarks().contains(chosen));
        QCOMPARE(m_folderChanges, 1);
        // The watcher starts on the chosen folder; what is there already is never offered.
        QVERIFY(VQTest::waitUntil([&] { return harness().monitor->lastSettledListing() >= 1; }));
        // Written only after the first listing has settled; earlier it could pass for a file that
        // was already there, like old.zip.
        QVERIFY(VQTest::writeFile(chosen + QStringLiteral("/new.zip"), "PK"));
        QVERIFY(harness().settleMonitor());
        QCOMPARE(VQAutoExtractViewController::detectedFilePath(),
                 chosen + QStringLiteral("/new.zip"));
        // Together with the path above, a count of one shows that old.zip was not offered before
        // new.zip.
        QCOMPARE(m_analytics.events().count(QStringLiteral("VQAutoExtractViewController popup")),
                 1);
    }

    void theSetupChangesNothingWithoutAFolder_data()
    {
        // A file name inside the downloads folder, or empty for a chooser that was cancelled.
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancelled") << QString();
        // The options rule files out, but the callback is handed one all the same and has to turn
        // it down.
        QTest::newRow("a file") << QStringLiteral("file.zip");
    }
    void theSetupChangesNothingWithoutAFolder()
    {
        QFETCH(QString, answer);
        QVERIFY(VQTest::writeFile(harness().downloads + QStringLiteral("/file.zip"), "PK"));
        // A known folder is stored first, so that a change or a loss of the setting would be seen.
        VQUtil::set(harness().downloads, QString::fromLatin1(VQSettingsKeys::DownloadFolder));
        showSetup()->okButton()->click();
        QCOMPARE(m_chooser.requests.size(), 1);
        // A folder already set is where the chooser starts.
        QCOMPARE(m_chooser.requests.first().options.directoryURL,
                 QUrl::fromLocalFile(harness().downloads));
        // An empty answer becomes an empty list; "file.zip" becomes the URL of the file written
        // above.
        m_chooser.answer(answer.isEmpty() ? QList<QUrl>()
                                          : QList<QUrl>{QUrl::fromLocalFile(harness().downloads +
                                                                            "/" + answer)});
        QCOMPARE(downloadFolderSetting(), harness().downloads);
        QCOMPARE(m_folderChanges, 0);
        harness().drainMonitor();
        // The stored folder is usable and monitoring is on, yet the watcher has not started:
        // without a new choice the set-up starts nothing.
        QCOMPARE(harness().monitor->mode(), VQMonitorDownloads::Mode::stopped);
    }

    void theSetupOnlyClosesWhenItCannotAsk_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("a chooser is open already") << QStringLiteral("busy");
        QTest::newRow("monitoring is off") << QStringLiteral("off");
        QTest::newRow("no main window") << QStringLiteral("no window");
    }
    void theSetupOnlyClosesWhenItCannotAsk()
    {
        QFETCH(QString, why);
        // The number of requests at the end. Only the busy case has one, made by the first click;
        // the second click must not add another.
        int expectedRequests = 0;
        if (why == QLatin1String("busy")) {
            showSetup()->okButton()->click();
            expectedRequests = 1;
        } else if (why == QLatin1String("off")) {
            VQUtil::set(false, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
        } else {
            // The harness owns the window, so resetting it leaves the chooser without a window to
            // attach to.
            harness().mainWindow.reset();
        }
        showSetup()->okButton()->click();
        // The popover closes in all three cases, even though no new chooser appears.
        QVERIFY(!popover()->isShown());
        QCOMPARE(m_chooser.requests.size(), expectedRequests);
        // Cancels the chooser left open by the busy case, so that nothing is still waiting when
        // the test ends.
        if (expectedRequests)
            m_chooser.answer({});
    }

    void theOfferShowsTheNameAsItIs()
    {
        // The name reads as markup: a label that guessed its format would show a bold letter and
        // swallow the tags. No such file exists, as only the label is tested.
        const QString path = harness().downloads + QStringLiteral("/<b>a</b>.zip");
        VQAutoExtractViewController* offer = showOffer(path);
        VQMiddleElidedLabel* label = offer->detectedFileNameLabel();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->fullText(), path);
        QCOMPARE(label->toolTip(), path);
        // The shown text may have lost its middle to fit, so only its end is compared; fullText
        // and toolTip hold the whole path.
        QVERIFY(label->text().endsWith(QStringLiteral("<b>a</b>.zip")));
        QCOMPARE(offer->detectedTitleLabel()->text(),
                 localized("VQAutoExtractViewController.Popover.DetectedTitle"));
        QCOMPARE(offer->cancelButton()->text(),
                 localized("VQAutoExtractViewController.Input.Pwd.Cancel"));
        QCOMPARE(offer->extractButton()->text(),
                 localized("VQAutoExtractViewController.Input.Extract"));

        // A long path keeps its start and its name; the middle gives way.
        const QString longPath = QStringLiteral("/home/user/") +
            QStringLiteral("a very long folder name/").repeated(8) + QStringLiteral("archive.zip");
        offer = showOffer(longPath);
        const QString shown = offer->detectedFileNameLabel()->text();
        // The path has 214 characters: 11 at the start, 8 times 24 for the folders and 11 for the
        // name. The shown text must keep both ends and contain the ellipsis, U+2026.
        QVERIFY2(shown.startsWith(QStringLiteral("/home/")) &&
                     shown.endsWith(QStringLiteral(".zip")) && shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        savePicture(popover(), QStringLiteral("auto-extract.png"));

        QTest::keyClick(popover(), Qt::Key_Escape);
        QVERIFY(!popover()->isShown());
    }

    void extractAddsExactlyOneRow()
    {
        // A real main view, so the press of Extract runs through to an extraction on disk.
        VQViewController main;
        main.resize(900, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Puts the folder among the bookmarks, as choosing it in the set-up popover would have
        // done.
        VQBookMarkCacher::shared().store({QUrl::fromLocalFile(harness().downloads)});
        const QString archive =
            makeFolderArchive(harness().downloads, QStringLiteral("pack"), {{"a.txt", "alpha"}});
        // An empty path means the archive could not be made, and the rest would then test nothing.
        QVERIFY(!archive.isEmpty());

        VQAutoExtractViewController* offer = showOffer(archive);
        offer->extractButton()->click();
        QVERIFY(!popover()->isShown());
        QCOMPARE(harness().openMainWindowCalls, 1);
        QVERIFY(m_analytics.events().contains(QStringLiteral("Auto Extract Monitorred Folder")));
        // The extraction runs after click has returned, so the row's status is polled until it is
        // done.
        QVERIFY(VQTest::waitUntil(
            [&] { return statusOf(main, archive) == VQFileActionStatus::extractingDone; }));
        // One press gives one row; a second would mean that the archive was handed over twice.
        QCOMPARE(main.files().size(), 1);
        QCOMPARE(VQTest::readFile(harness().downloads + QStringLiteral("/pack/a.txt")),
                 QByteArray("alpha"));
        // The queue has to run empty before main goes out of scope. The result is not checked,
        // since this is only tidying up.
        VQTest::waitUntil(
            [&] { return main.operationQueueManager()->actionQueue()->operationCount() == 0; });
    }
};

VQ_QTEST_MAIN(VQStatusPopoversTest)
#include "VQStatusPopoversTest.moc"
