// The main window's side of file-manager commands, with the readability check and the
// folder sheet replaced: readable items become rows and the command runs at once;
// unreadable ones make the window propose their common folder, and only what is readable
// after the choice runs; a pending command runs once, only on the request link's route,
// and a newer one written meanwhile survives; items that are no local file or folder are
// dropped without hanging; a message over the channel runs like a request.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQError.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "Shared/VQPendingFinderTask.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQWormholeListener.h"
#include "Shared/WormMessage.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMutex>
#include <QSet>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

using namespace MainPageTest;

namespace {

// What the engine would be asked to do, instead of doing it.
class RecordingController : public VQViewController
{
    Q_OBJECT
public:
    // One entry for each call, holding the paths that call was given. So the tests can tell one
    // command over two files from two commands over one file each.
    QList<QStringList> extracted;
    QList<QStringList> compressed;

    // Neither override calls the base class, so no archive is opened or written and a command ends
    // as soon as it is recorded.
    void extractTargetFiles(const QList<VQFile>& files) override { extracted.append(paths(files)); }
    void compressFiles(const QList<VQFile>& files) override { compressed.append(paths(files)); }

    // Static so that the rows in files() can be turned into the same form as a recorded command.
    // The order is kept, and the comparisons below depend on it.
    static QStringList paths(const QList<VQFile>& files)
    {
        QStringList list;
        for (const VQFile& file : files)
            list.append(file.fileObject.path());
        return list;
    }
};

// The paths that cannot be read; the folder sheet can make them readable, as a grant
// would on a system that has them.
struct Readability
{
    // Guards the set below. The check handed to the window reads it while the test and the folder
    // sheet change it, and each takes the lock for its own access only.
    QMutex mutex;
    // Full paths, matched as exact strings: the same file spelled another way counts as readable.
    QSet<QString> unreadable;
    // A path that was never locked is readable, even if nothing exists there.
    bool readable(const QString& path)
    {
        QMutexLocker lock(&mutex);
        return !unreadable.contains(path);
    }
};

class GrantingChooser : public FakeFileChooser
{
public:
    // Has to be set before the first sheet, since beginSheetModal uses it without a check;
    // initTestCase does that.
    std::shared_ptr<Readability> readability;
    /// Paths that become readable when the sheet is answered.
    QStringList grants;
    // The grants take effect before the base class gets the callback, so whatever rechecks the
    // files after the answer already sees them as readable. They apply whatever the answer is,
    // even to a cancelled sheet.
    void beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                         std::function<void(const QList<QUrl>&)> done) override
    {
        {
            // The block ends the lock before the base class is called. If the callback ran inside
            // that call, the readability check would wait for this same mutex, which is not
            // recursive, and never get it.
            QMutexLocker lock(&readability->mutex);
            for (const QString& path : std::as_const(grants))
                readability->unreadable.remove(path);
        }
        FakeFileChooser::beginSheetModal(window, options, std::move(done));
    }
};

} // namespace

// One window serves all the tests here, and init() empties it between them. A stored pending
// command is not cleared by init(), so each test that stores one has to end with it consumed or
// removed.
class VQFinderRequestTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the chooser, so left to the destructor it would be destroyed after it.
    // cleanupTestCase resets it earlier, while the chooser still exists.
    std::unique_ptr<RecordingController> m_controller;
    GrantingChooser m_chooser;
    // Shared by this object, the chooser and the check held by the window, so it lives as long as
    // the last of them.
    std::shared_ptr<Readability> m_readability = std::make_shared<Readability>();
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    RecordingController& controller() { return shownController(m_controller); }

    QList<QUrl> urls(const QStringList& names) const
    {
        QList<QUrl> list;
        for (const QString& name : names)
            list.append(name.contains(u':') ? QUrl(name) : QUrl::fromLocalFile(path(name)));
        return list;
    }

    QStringList paths(const QStringList& names) const
    {
        QStringList list;
        for (const QString& name : names)
            list.append(path(name));
        return list;
    }

    // Waits until the request has come to an end the test can see.
    bool settled(const std::function<bool()>& done)
    {
        const bool reached = VQTest::waitUntil(done, 10000);
        // The extra time is spent after the condition has held, so that a second run or a late
        // message which should not come can still show up before the caller counts. It does not
        // change the result.
        settle(100);
        return reached;
    }

    QString noReadPermission() const { return VQErrorMessage(VQError::noreadpermission); }

private slots:
    void initTestCase()
    {
        installLocalizer();
        // Set before the first call of controller() below, which creates the window. Only the
        // pointer is handed over; the chooser remains a member of this class.
        VQFileChooser::setShared(&m_chooser);
        m_chooser.readability = m_readability;
        // The archives hold a single letter: commands are recorded, never carried out, so only
        // paths and readability matter.
        for (const char* name :
             {"A/B/u.zip", "A/v.zip", "A/C/w.zip", "A/B/x.zip", "y.zip", "z.zip", "readable.zip"})
            QVERIFY(VQTest::writeFile(path(QString::fromLatin1(name)), "z"));
        QVERIFY(QDir().mkpath(path("folder")));
        // The lambda captures its own shared pointer and not this, so it does not depend on the
        // test object being alive.
        controller().setReadabilityCheck(
            [readability = m_readability](const QString& p) { return readability->readable(p); });
    }

    void cleanupTestCase()
    {
        m_controller.reset();
        VQFileChooser::setShared(nullptr);
    }

    // The set of unreadable paths is not emptied here. The data-driven test replaces it for each
    // row, and the other tests use items such as y.zip that no row locks; a new test that needs a
    // locked path has to set it itself.
    void init()
    {
        controller().setFiles({});
        controller().extracted.clear();
        controller().compressed.clear();
        m_chooser.requests.clear();
        // An empty answer is what the chooser gives for a cancelled sheet, so a test has to fill
        // it to choose a folder.
        m_chooser.answer.clear();
        m_chooser.grants.clear();
        m_chooser.confirmProposedFolder = false;
        // The tests wait for the text of a message. One left over from the row before would end
        // that wait at once.
        hideMessageHUDs(&controller());
        settle();
    }

    void unreadableItemsAskForTheirFolder_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<QString>("proposed"); // empty: no sheet
        QTest::addColumn<QString>("chosen"); // empty: cancelled
        // Independent of the chosen folder. Rows that grant everything and still run nothing show
        // that the choice itself is checked, not just what can be read afterwards.
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<QStringList>("runs"); // empty: no command
        QTest::addColumn<bool>("refused");

        QTest::newRow("readable: at once")
            << QStringList{"readable.zip", "y.zip"} << QStringList{} << ""
            << "" << QStringList{} << QStringList{"readable.zip", "y.zip"} << false;
        // The items lie in A/B and in A. A contains both, so A is proposed although the first item
        // lies deeper.
        QTest::newRow("A/B and A propose A; A chosen")
            << QStringList{"A/B/u.zip", "A/v.zip"} << QStringList{"A/B/u.zip", "A/v.zip"} << "A"
            << "A" << QStringList{"A/B/u.zip", "A/v.zip"} << QStringList{"A/B/u.zip", "A/v.zip"}
            << false;
        // Everything has become readable, but A/v.zip lies outside A/B. The whole command is
        // refused, including A/B/u.zip, which lies inside the chosen folder.
        QTest::newRow("A/B and A propose A; A/B chosen")
            << QStringList{"A/B/u.zip", "A/v.zip"} << QStringList{"A/B/u.zip", "A/v.zip"} << "A"
            << "A/B" << QStringList{"A/B/u.zip", "A/v.zip"} << QStringList{} << true;
        // Neither folder contains the other. The proposal is then the first item's folder, A/B,
        // and not the parent A. Choosing it runs both items, also the one in A/C.
        QTest::newRow("A/B and A/C propose A/B; A/B chosen")
            << QStringList{"A/B/u.zip", "A/C/w.zip"} << QStringList{"A/B/u.zip", "A/C/w.zip"}
            << "A/B"
            << "A/B" << QStringList{"A/B/u.zip", "A/C/w.zip"}
            << QStringList{"A/B/u.zip", "A/C/w.zip"} << false;
        // The same proposal, answered with the other item's folder: nothing runs, although both
        // files can be read by then.
        QTest::newRow("A/B and A/C propose A/B; A/C chosen")
            << QStringList{"A/B/u.zip", "A/C/w.zip"} << QStringList{"A/B/u.zip", "A/C/w.zip"}
            << "A/B"
            << "A/C" << QStringList{"A/B/u.zip", "A/C/w.zip"} << QStringList{} << true;
        QTest::newRow("cancelled") << QStringList{"A/v.zip"} << QStringList{"A/v.zip"} << "A"
                                   << "" << QStringList{"A/v.zip"} << QStringList{} << true;
        // The choice grants nothing by itself: what is still unreadable is reported.
        QTest::newRow("still unreadable after the choice")
            << QStringList{"A/v.zip"} << QStringList{"A/v.zip"} << "A"
            << "A" << QStringList{} << QStringList{} << true;
        // y.zip was readable all along but waits for the answer with the others. Then x.zip and
        // y.zip run together and u.zip, still locked, causes the message: one row with both a
        // command and a refusal.
        QTest::newRow("partly readable after the choice")
            << QStringList{"A/B/u.zip", "A/B/x.zip", "y.zip"}
            << QStringList{"A/B/u.zip", "A/B/x.zip"} << "A/B"
            << "A/B" << QStringList{"A/B/x.zip"} << QStringList{"A/B/x.zip", "y.zip"} << true;
    }

    void unreadableItemsAskForTheirFolder()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, unreadable);
        QFETCH(QString, proposed);
        QFETCH(QString, chosen);
        QFETCH(QStringList, granted);
        QFETCH(QStringList, runs);
        QFETCH(bool, refused);
        {
            const QStringList locked = paths(unreadable);
            // Released at the end of the block, before the request is made, because the
            // readability check takes the same lock.
            QMutexLocker lock(&m_readability->mutex);
            m_readability->unreadable = QSet<QString>(locked.cbegin(), locked.cend());
        }
        m_chooser.grants = paths(granted);
        if (!chosen.isEmpty())
            m_chooser.answer = {QUrl::fromLocalFile(path(chosen))};

        controller().handleFinderRequest(urls(items), WormMessageAction::extract);
        // Either outcome ends the wait. In the row that has both, the settling time inside
        // settled() lets the second one arrive.
        QVERIFY(settled([&] {
            return !controller().extracted.isEmpty() || !hudTexts(&controller()).isEmpty();
        }));

        if (proposed.isEmpty()) {
            QVERIFY(m_chooser.requests.isEmpty());
        } else {
            // One sheet for the whole request, even when the items lie in two folders.
            QCOMPARE(m_chooser.requests.size(), 1);
            const VQFileChooserOptions& options = m_chooser.requests.first().options;
            // cleanPath takes off a trailing slash, which a folder URL may carry and path() does
            // not add.
            QCOMPARE(QDir::cleanPath(options.directoryURL.toLocalFile()), path(proposed));
            QCOMPARE(options.message, localized("OpenPanel.SelectFolderForRead.Message"));
            QCOMPARE(options.prompt, localized("OpenPanel.GrantAccess"));
            QVERIFY(options.canChooseDirectories && !options.canChooseFiles);
        }
        if (runs.isEmpty()) {
            QVERIFY(controller().extracted.isEmpty());
            // A refused request must not leave rows behind either.
            QVERIFY(controller().files().isEmpty());
        } else {
            // The outer list has one entry: all items run in a single command, not one command for
            // each file.
            QCOMPARE(controller().extracted, QList<QStringList>{paths(runs)});
            QCOMPARE(RecordingController::paths(controller().files()), paths(runs));
        }
        // Compared with the column rather than just verified, so the message must also be absent
        // where nothing was refused.
        QCOMPARE(hudTexts(&controller()).contains(noReadPermission()), refused);
    }

    void listedRowsAreFoundAgain()
    {
        controller().addFilesToList(urls({"y.zip", "z.zip", "folder"}));
        settle();
        // Created after the rows were added, so it counts only previews that follow from the
        // request.
        QSignalSpy previews(controller().fileListViewController(),
                            &VQFileListViewController::showArchivePreviewWindow);
        controller().handleFinderRequest(urls({"z.zip"}), WormMessageAction::preview);
        QVERIFY(settled([&] { return previews.size() == 1; }));
        QCOMPARE(previews.first().first().value<VQFile>().fileObject.path(), path("z.zip"));

        controller().handleFinderRequest(urls({"folder", "y.zip"}), WormMessageAction::archive);
        QVERIFY(settled([&] { return controller().compressed.size() == 1; }));
        // The request named folder first, but the command follows the order of the list: y.zip,
        // folder. z.zip is listed between them and stays out.
        QCOMPARE(controller().compressed.first(), paths({"y.zip", "folder"}));
        // Still three rows: items that are already listed are not added a second time.
        QCOMPARE(controller().files().size(), 3);
        QVERIFY(m_chooser.requests.isEmpty());
    }

    void onlyLocalFilesAndFoldersAreTaken()
    {
        // Opening a pipe that has no writer blocks, so it must be turned away without being
        // opened. The .zip name makes sure the extension is not what decides.
        const QString fifo = path("fifo.zip");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(QFile::link(path("y.zip"), path("link.zip")));
        QVERIFY(QFile::link(path("gone.zip"), path("dangling.zip")));
        // The first seven items are the unusable ones, and mid(0, 7) below relies on that. Add a
        // new unusable item among them and raise the count.
        const QList<QUrl> items = {
            QUrl::fromLocalFile(fifo),
            QUrl::fromLocalFile(QStringLiteral("/dev/null")),
            QUrl(QStringLiteral("smb://server/share/a.zip")),
            QUrl(QStringLiteral("file:relative.zip")),
            QUrl(QStringLiteral("file://otherhost/tmp/a.zip")),
            QUrl::fromLocalFile(path("missing.zip")),
            QUrl::fromLocalFile(path("dangling.zip")),
            QUrl::fromLocalFile(path("folder")),
            QUrl::fromLocalFile(path("link.zip")),
            QUrl::fromLocalFile(path("folder/../y.zip")),
            QUrl::fromLocalFile(path("y.zip")),
        };
        // A link is kept under its own name beside its target, so link.zip and y.zip are two
        // items. folder/../y.zip and y.zip are the same path once cleaned and give one.
        QCOMPARE(VQViewController::acceptableFinderItems(items),
                 urls({"folder", "link.zip", "y.zip"}));

        controller().handleFinderRequest(items, WormMessageAction::archive);
        QVERIFY(settled([&] { return controller().compressed.size() == 1; }));
        QCOMPARE(controller().compressed.first(), paths({"folder", "link.zip", "y.zip"}));

        // Nothing usable: nothing runs and nothing waits.
        controller().handleFinderRequest(items.mid(0, 7), WormMessageAction::extract);
        // There is nothing to wait for when nothing should happen, so a fixed time has to pass
        // before the checks mean anything.
        settle(500);
        QVERIFY(controller().extracted.isEmpty());
        QVERIFY(m_chooser.requests.isEmpty());
    }

    void aPendingCommandRunsOnceOnTheRequestLinksRoute()
    {
        QVERIFY(VQPendingFinderTask::store(WormMessageAction::extract, urls({"y.zip"})));
        // A plain start: the window appears, the command waits for its link.
        controller().processPendingFinderRequest();
        // Longer than the half second a command is delayed, so by now it would have run if an
        // appearance alone were enough.
        settle(800);
        QVERIFY(controller().extracted.isEmpty());
        // Reading does not consume the command: it is still there to run below.
        QVERIFY(VQPendingFinderTask::read().has_value());

        // The link, and two appearances within the half second.
        controller().finderRequestLinkOpened();
        controller().processPendingFinderRequest();
        controller().processPendingFinderRequest();
        // Still within the half second, so nothing may have run yet.
        settle(200);
        QVERIFY(controller().extracted.isEmpty());
        QVERIFY(settled([&] { return !controller().extracted.isEmpty(); }));
        // Long enough for a second delayed run, from the other appearance, to show up in the
        // count.
        settle(700);
        QCOMPARE(controller().extracted, QList<QStringList>{paths({"y.zip"})});
        QVERIFY(!VQPendingFinderTask::read().has_value());

        // Shown again later: nothing left to run.
        controller().finderRequestLinkOpened();
        controller().processPendingFinderRequest();
        settle(800);
        // The recorder was not cleared, so one is still the run from before.
        QCOMPARE(controller().extracted.size(), 1);
    }

    void aNewerCommandWrittenMeanwhileSurvives()
    {
        QVERIFY(VQPendingFinderTask::store(WormMessageAction::extract, urls({"y.zip"})));
        controller().finderRequestLinkOpened();
        controller().processPendingFinderRequest();
        // The companion leaves the next command before the first one has run.
        QVERIFY(VQPendingFinderTask::store(WormMessageAction::archive, urls({"z.zip"})));
        QVERIFY(settled([&] { return !controller().extracted.isEmpty(); }));
        // What runs is the command found when the window appeared, not the one stored since.
        // Clearing it afterwards must spare the newer one, which the next lines check.
        QCOMPARE(controller().extracted, QList<QStringList>{paths({"y.zip"})});
        const std::optional<VQPendingFinderTask> left = VQPendingFinderTask::read();
        QVERIFY(left);
        QCOMPARE(left->action, WormMessageAction::archive);

        controller().finderRequestLinkOpened();
        controller().processPendingFinderRequest();
        QVERIFY(settled([&] { return !controller().compressed.isEmpty(); }));
        QCOMPARE(controller().compressed, QList<QStringList>{paths({"z.zip"})});
        QVERIFY(!VQPendingFinderTask::read().has_value());
    }

    void aCommandLeftByAnEarlierRunIsDropped()
    {
        // The third argument backdates the command by 120 seconds. It is then too old to run, but
        // it is removed all the same, so it cannot come up again at a later start.
        QVERIFY(VQPendingFinderTask::store(WormMessageAction::extract, urls({"y.zip"}),
                                           QDateTime::currentDateTimeUtc().addSecs(-120)));
        controller().finderRequestLinkOpened();
        controller().processPendingFinderRequest();
        settle(800);
        QVERIFY(controller().extracted.isEmpty());
        QVERIFY(!VQPendingFinderTask::read().has_value());
    }

    void aMessageRunsLikeARequestAndLeavesThePendingCommand()
    {
        // A bystander: it must neither run nor disappear while the message is handled.
        QVERIFY(VQPendingFinderTask::store(WormMessageAction::extract, urls({"z.zip"})));
        VQWormholeListener& channel = VQWormholeListener::shared();
        channel.setAcceptingMessages(true);
        const QString identifier = QString::fromLatin1(VQShared::kRightMouseIdentifier);
        const QByteArray message =
            WormMessage(WormMessageAction::archive, urls({"y.zip", "folder"})).archivedData();
        // The answer comes back from the call itself, while the command may run later, hence the
        // wait below.
        QCOMPARE(channel.receive(identifier, message, ::getuid()).text, QStringLiteral("taken"));
        // Bytes that are no message get an empty answer and add no command: one entry is recorded
        // below.
        QCOMPARE(channel.receive(identifier, "not a message", ::getuid()).text, QString());
        QVERIFY(settled([&] { return !controller().compressed.isEmpty(); }));
        QCOMPARE(controller().compressed, QList<QStringList>{paths({"y.zip", "folder"})});
        QVERIFY(VQPendingFinderTask::read().has_value());
        // init() leaves pending commands alone, so this one is removed by hand. The check above
        // matters, as an empty result must not be dereferenced.
        VQPendingFinderTask::read()->removeIfUnchanged();
    }
};

VQ_QTEST_MAIN(VQFinderRequestTest)
#include "VQFinderRequestTest.moc"
