// Files and links the application is asked to open: real zips opened together are stored
// once, announced once and extracted as one batch; only existing local files and folders
// are taken; the file-manager request link is handed to the main window even when it is
// on screen.
#include "BrennApp/MainPage/MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/VQLoginItem.h"
#include "BrennApp/Shell/VQOpenedDocuments.h"
#include "Shared/VQPendingFinderTask.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

using namespace MainPageTest;
using S = VQFileActionStatus;

// One delegate with one main window serves all the tests, so rows added by one test are still
// listed in the next. Links go in through AppDelegate::openURLs, and the outcome is read from the
// window's file list, the stored list of links and the posts of the notification center. Fakes
// take the place of the file chooser, revealer and notifications. The last tests need no window
// and check the VQOpenedDocuments functions alone.
class OpenedDocumentsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppDelegate> m_delegate;
    FakeFileChooser m_chooser;
    FakeRevealer m_revealer;
    RecordingNotifications m_notifications;
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    MainWindowController* window() const { return m_delegate->mainWindowController(); }
    VQViewController& controller() const { return *window()->vqViewController(); }

    // The spy records posts of every name, so those announcing opened files are counted out of
    // them.
    int opens(const QSignalSpy& spy) const
    {
        int count = 0;
        for (const QList<QVariant>& post : spy)
            count += post.constFirst().toString() == QLatin1String(kNotificationGlobalOpen);
        return count;
    }

private slots:
    void initTestCase()
    {
        installLocalizer();
        QVERIFY(VQTest::toolAvailable(QStringLiteral("zip")));
        m_delegate = std::make_unique<AppDelegate>();
        // The login item gets paths inside the temporary folder, and gets them before launching
        // finishes, so the user's own autostart folder stays out of the test.
        m_delegate->setLoginItem(std::make_unique<VQLoginItem>(path("bin/quillboxhelper"),
                                                               path("autostart"), QStringList()));
        m_delegate->setMainWindowController(new MainWindowController);
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        m_delegate->applicationDidFinishLaunching();
        VQFileChooser::setShared(&m_chooser);
        VQFileRevealer::setShared(&m_revealer);
        NotificationsManager::setShared(&m_notifications);
        m_chooser.confirmProposedFolder = true;
        VQUtil::set(false, QStringLiteral("autoExitOnTaskCompletion"));
    }

    void cleanupTestCase()
    {
        // Operations may still be queued after the last test; the delegate and its window are
        // taken down once the queue is empty.
        VQTest::waitUntil([&] {
            return controller().operationQueueManager()->actionQueue()->operationCount() == 0;
        });
        settle(100);
        NotificationsManager::setShared(nullptr);
        m_delegate.reset();
    }

    void twoArchivesAreStoredOnceAnnouncedOnceAndExtractedAsOneBatch()
    {
        // The archive holds a folder named like itself, which is why the extracted file is looked
        // for in in/a/one.txt.
        const QString a = makeFolderArchive(path("in"), "a", {{"one.txt", "1"}});
        const QString b = makeFolderArchive(path("in"), "b", {{"two.txt", "22"}});
        QSignalSpy posted(&VQNotificationCenter::defaultCenter(), &VQNotificationCenter::posted);
        std::optional<QList<QUrl>> storedWhenAnnounced;
        // The stored list is read inside the signal, because it is used up soon after. This shows
        // that it was already stored when the announcement went out; a look at it afterwards could
        // not.
        QMetaObject::Connection seen =
            connect(&VQNotificationCenter::defaultCenter(), &VQNotificationCenter::posted, this,
                    [&](const QString& name) {
                        if (name == QLatin1String(kNotificationGlobalOpen))
                            storedWhenAnnounced = VQUtil::applicationOpenFromFileUrls();
                    });
        // Starting minimized lets the last check show that opening files brings the window back.
        window()->showMinimized();

        m_delegate->openURLs({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});

        QVERIFY(VQTest::waitUntil([&] {
            return rowOf(controller(), a) >= 0 && statusOf(controller(), a) == S::extractingDone &&
                rowOf(controller(), b) >= 0 && statusOf(controller(), b) == S::extractingDone;
        }));
        // The lambda writes to a local of this function, so it must not stay connected after the
        // function ends.
        disconnect(seen);
        // One announcement for two links is what makes them one batch.
        QCOMPARE(opens(posted), 1);
        QCOMPARE(storedWhenAnnounced,
                 (std::optional<QList<QUrl>>{{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}}));
        // One batch into a folder we may write: nothing asked, both extracted there; the
        // list is used up.
        QCOMPARE(m_chooser.requests.size(), 0);
        QVERIFY(QFileInfo::exists(path("in/a/one.txt")));
        QVERIFY(QFileInfo::exists(path("in/b/two.txt")));
        QVERIFY(!VQUtil::applicationOpenFromFileUrls().has_value());
        QVERIFY(VQTest::waitUntil([&] { return !window()->isMinimized(); }, 5000));
    }

    void aListWhoseFirstLinkIsNoFileDoesNothing()
    {
        // This file exists and would be taken on its own; here it stands behind a web link and is
        // ignored with it.
        VQTest::writeFile(path("c.txt"), "c");
        // Earlier tests have left rows behind, so the count is compared and not expected to be
        // zero.
        const qsizetype rows = controller().files().size();
        QSignalSpy posted(&VQNotificationCenter::defaultCenter(), &VQNotificationCenter::posted);
        m_delegate->openURLs(
            {QUrl("https://example.org/c.zip"), QUrl::fromLocalFile(path("c.txt"))});
        m_delegate->openURLs({QUrl::fromLocalFile(path("missing.zip")), QUrl("relative.zip")});
        // There is no event to wait for when nothing should happen, so the test leaves some time
        // for an unwanted one.
        settle(300);
        QCOMPARE(opens(posted), 0);
        QCOMPARE(controller().files().size(), rows);
        QVERIFY(!VQUtil::applicationOpenFromFileUrls().has_value());
    }

    void theRequestLinkReachesTheWindowOnScreen()
    {
        window()->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        settle();
        QVERIFY(VQTest::writeFile(path("asked.zip"), "z"));
        // The link itself names no file. The action and the files are stored beforehand, and the
        // link just tells the application to fetch them.
        QVERIFY(VQPendingFinderTask::store(WormMessageAction::preview,
                                           {QUrl::fromLocalFile(path("asked.zip"))}));
        // The signal is enough for this test: the file holds a single letter and is not a real
        // archive.
        QSignalSpy previews(controller().fileListViewController(),
                            &VQFileListViewController::showArchivePreviewWindow);
        // Capitals in the link do no harm, because QUrl turns scheme and host into lower case.
        m_delegate->openURLs({QUrl("BrennVeloq://rightMenu")});
        QVERIFY(VQTest::waitUntil([&] { return previews.size() == 1; }, 10000));
        QCOMPARE(previews.constFirst().constFirst().value<VQFile>().fileObject.path(),
                 path("asked.zip"));
        // The request is removed once it is handed over, so another link would not repeat it.
        QVERIFY(!VQPendingFinderTask::read().has_value());
    }

    void onlyExistingLocalFilesAndFoldersAreTaken()
    {
        QVERIFY(VQTest::writeFile(path("kinds/file.zip"), "z"));
        QVERIFY(QDir().mkpath(path("kinds/folder")));
        // A link to an existing file is taken and keeps its own path, so it counts as a different
        // file from its target.
        QVERIFY(QFile::link(path("kinds/file.zip"), path("kinds/link.zip")));
        // The target is missing on purpose; a symbolic link can be made without it.
        QVERIFY(QFile::link(path("kinds/gone.zip"), path("kinds/dangling.zip")));
        // Opening a pipe for reading can block until somebody writes to it, so it has to be turned
        // down by its type.
        QVERIFY(::mkfifo(QFile::encodeName(path("kinds/fifo.zip")).constData(), 0600) == 0);
        QLocalServer socket;
        // Given an absolute path, the server puts its socket there as an entry in the file system.
        QVERIFY(socket.listen(path("kinds/socket.zip")));

        const QList<QUrl> given{
            QUrl::fromLocalFile(path("kinds/file.zip")),
            QUrl::fromLocalFile(path("kinds/folder")),
            QUrl::fromLocalFile(path("kinds/link.zip")),
            QUrl::fromLocalFile(path("kinds/dangling.zip")),
            QUrl::fromLocalFile(path("kinds/fifo.zip")),
            QUrl::fromLocalFile(path("kinds/socket.zip")),
            QUrl::fromLocalFile(QStringLiteral("/dev/null")),
            QUrl::fromLocalFile(path("kinds/missing.zip")),
            QUrl::fromLocalFile(QStringLiteral("file.zip")),
            QUrl(QStringLiteral("file://otherhost") + path("kinds/file.zip")),
            QUrl::fromLocalFile(path("kinds/file.zip")), // twice
            QUrl(QStringLiteral("https://example.org/file.zip")),
        };
        // Of the twelve links three remain, in the order given, and the repeated one is kept once
        // at its first place. The others exist but are neither file nor folder, do not exist, have
        // a relative path, or are not local.
        QCOMPARE(VQOpenedDocuments::existingLocalFiles(given),
                 (QList<QUrl>{QUrl::fromLocalFile(path("kinds/file.zip")),
                              QUrl::fromLocalFile(path("kinds/folder")),
                              QUrl::fromLocalFile(path("kinds/link.zip"))}));
    }

    void aThousandFilesAtMost()
    {
        QList<QUrl> many;
        // Five files more than the limit, all of them existing, so nothing but the limit can
        // shorten the list. With a limit of 1000, files 0 to 999 are kept and 1000 to 1004 dropped
        // from the end.
        for (int i = 0; i < VQOpenedDocuments::kMaxFiles + 5; ++i) {
            const QString file = path(QStringLiteral("many/%1.zip").arg(i));
            QVERIFY(VQTest::writeFile(file, "z"));
            many.append(QUrl::fromLocalFile(file));
        }
        const QList<QUrl> taken = VQOpenedDocuments::existingLocalFiles(many);
        QCOMPARE(taken.size(), VQOpenedDocuments::kMaxFiles);
        QCOMPARE(taken.constFirst(), many.constFirst());
        QCOMPARE(taken.constLast(), many.at(VQOpenedDocuments::kMaxFiles - 1));
    }

    // None of these rows creates a file: turning arguments into links does not look at the disk,
    // which is left to existingLocalFiles().
    void argumentsBecomeLinks_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("link"); // empty: dropped
        QTest::addColumn<bool>("request");
        // The working directory /work/here is put in front and the space becomes %20.
        QTest::newRow("relative path") << "sub/a b.zip"
                                       << "file:///work/here/sub/a%20b.zip" << false;
        // The path is cleaned on the way, so /x/.. disappears.
        QTest::newRow("absolute path") << "/x/../y/c.zip"
                                       << "file:///y/c.zip" << false;
        // In a plain path percent and hash are ordinary characters and have to be encoded as %25
        // and %23; otherwise the hash would begin a fragment and cut the name short.
        QTest::newRow("percent and hash in a name") << "/y/100%#1.zip"
                                                    << "file:///y/100%25%231.zip" << false;
        // A link is already encoded: its %20 must not turn into %2520.
        QTest::newRow("file link") << "file:///y/a%20b.zip"
                                   << "file:///y/a%20b.zip" << false;
        // The two characters after the percent sign are no hexadecimal digits, so the argument is
        // dropped instead of being taken for some other name.
        QTest::newRow("bad percent-encoding") << "file:///y/a%zz.zip"
                                              << "" << false;
        QTest::newRow("request link") << "brennveloq://rightMenu"
                                      << "brennveloq://rightmenu" << true;
        QTest::newRow("request link in capitals") << "BRENNVELOQ://RightMenu/"
                                                  << "brennveloq://rightmenu/" << true;
        // Still passed on as a link, but the query keeps it from counting as a request; a trailing
        // slash, as in the row above, does not.
        QTest::newRow("request link with a query") << "brennveloq://rightMenu?x=1"
                                                   << "brennveloq://rightmenu?x=1" << false;
        QTest::newRow("another host") << "brennveloq://other"
                                      << "brennveloq://other" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }

    void argumentsBecomeLinks()
    {
        QFETCH(QString, argument);
        QFETCH(QString, link);
        QFETCH(bool, request);
        // The working directory is passed in and not read from the process, so a relative argument
        // can be resolved against any folder the caller names.
        const QList<QUrl> links =
            VQOpenedDocuments::fromArguments({argument}, QStringLiteral("/work/here"));
        // For a dropped argument there is no link to examine, so the request column has no say in
        // these rows.
        if (link.isEmpty()) {
            QVERIFY(links.isEmpty());
            return;
        }
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.constFirst().toString(QUrl::FullyEncoded), link);
        QCOMPARE(VQOpenedDocuments::isFinderRequestURL(links.constFirst()), request);
    }
};

VQ_QTEST_MAIN(OpenedDocumentsTest)
#include "OpenedDocumentsTest.moc"
