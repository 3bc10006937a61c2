// Revealing results in the file manager over the session bus: the task list's reveal
// button and menu command reach a stand-in org.freedesktop.FileManager1 (on a connection
// of its own) with the items' URIs; without one, the folder is opened instead.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/VQDBusFileRevealer.h"
#include "BrennApp/MainPage/VQActionCellItemDelegate.h"
#include "BrennApp/MainPage/VQFileListViewController.h"

#include "support/VQTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>

namespace {

// One process plays both ends of a D-Bus exchange: an object exported on a second, named
// connection takes the calls that the revealer makes and records them for comparison. The first
// test drives a task list through its cell button and then its context menu; the second takes the
// service name off the bus and catches the folder through a URL handler. The recorder is shared by
// both tests and is not cleared between them, so counts carry over.
constexpr char kConnectionName[] = "fake-file-manager";

// The class info sets the interface name under which the slots are exported; without it Qt derives
// one from the class name, and calls to the expected interface would find nothing.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    // D-Bus matches a call by the slot's name and argument types, here a string list and a string,
    // so both are part of the contract.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class VQRevealTest : public QObject
{
    Q_OBJECT

private:
    FakeFileManager m_fileManager;
    QTemporaryDir m_dir;

    // Looks up the connection opened in initTestCase by its name and opens none itself, so it is
    // of use only until cleanupTestCase.
    static QDBusConnection fakeBus()
    {
        return QDBusConnection(QString::fromLatin1(kConnectionName));
    }

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (the suite runs under dbus-run-session)");
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
        QVERIFY(bus.isConnected());
        // The object is registered before the service name, so whoever sees the name finds the
        // object already there.
        QVERIFY(bus.registerObject(VQDBusFileRevealer::path, &m_fileManager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(VQDBusFileRevealer::service));
        VQFileRevealer::setShared(nullptr); // the real one
    }

    void cleanupTestCase() { QDBusConnection::disconnectFromBus(kConnectionName); }

    void theRevealButtonAndTheMenuReachTheFileManager()
    {
        // The spaces and the dash need escaping: in the encoded URI compared below they become %20
        // and %E2%80%93.
        const QString archive = m_dir.filePath("Fotos 2024 – Sommer.zip");
        const QString result = m_dir.filePath("Fotos 2024 – Sommer");
        QVERIFY(VQTest::writeFile(archive, "a"));
        QVERIFY(QDir().mkpath(result));
        VQFileListViewController list;
        // Archive and result have different paths, so the recorded URI tells which was sent: the
        // button sends the result, the menu the archive.
        VQFile done = MainPageTest::rowFor(archive, VQFileActionStatus::extractingDone);
        done.resultPath = result;
        list.setFiles({done});

        VQActionCell* cell = list.actionCellDelegate()->cellFor(0, {170, 44});
        cell->revealExtractedActionWithSender();
        QVERIFY(VQTest::waitUntil([&] { return m_fileManager.shown.size() == 1; }, 10000));
        QCOMPARE(m_fileManager.shown.first(),
                 QStringList{QUrl::fromLocalFile(result).toString(QUrl::FullyEncoded)});
        QCOMPARE(QUrl(m_fileManager.shown.first().first()).toLocalFile(), result);

        list.setClickedRow(0);
        list.validateMenuItems();
        QVERIFY(list.contextualMenuShowInFinder()->isEnabled());
        list.contextualMenuShowInFinder()->trigger();
        QVERIFY(VQTest::waitUntil([&] { return m_fileManager.shown.size() == 2; }, 10000));
        QCOMPARE(QUrl(m_fileManager.shown.last().first()).toLocalFile(), archive);
    }

    void withoutAFileManagerTheFolderIsOpened()
    {
        QVERIFY(fakeBus().unregisterService(VQDBusFileRevealer::service));
        QVERIFY(VQTest::waitUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                VQDBusFileRevealer::service);
        }));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const QString file = m_dir.filePath("sub/result.txt");
        QVERIFY(VQTest::writeFile(file, "r"));
        // The recorder still holds earlier calls, so the check is that the count stays the same,
        // not that it is zero.
        const int before = int(m_fileManager.shown.size());
        VQFileRevealer::shared().activateFileViewerSelectingURLs({QUrl::fromLocalFile(file)});
        QVERIFY(VQTest::waitUntil([&] { return !catcher.opened.isEmpty(); }, 10000));
        QCOMPARE(catcher.opened.first(), QUrl::fromLocalFile(m_dir.filePath("sub")));
        QCOMPARE(m_fileManager.shown.size(), before);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(fakeBus().registerService(VQDBusFileRevealer::service));
    }
};

VQ_QTEST_MAIN(VQRevealTest)
#include "VQRevealTest.moc"
