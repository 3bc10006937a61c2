/*
 * Stands in for the desktop services that the main window calls, and gives tests ways to build
 * archives, read rows and messages, and wait for work to end. MainPageFixture installs its own
 * member objects as the shared services, clears them between test functions and uninstalls them in
 * its destructor. HoldingViewController stops an extraction inside the engine's callback by means
 * of two semaphores, one telling the test that the hold is reached and one letting the extraction
 * go on.
 */
#include "MainPageTestSupport.h"

#include "support/VQTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/HUDNSView.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"
#include "BrennApp/Shell/AppDelegate.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

void FakeFileChooser::beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                                      std::function<void(const QList<QUrl>&)> done)
{
    requests.append(Request{window, options});
    // The answer is fixed at the moment of the request and captured by value. A test that changes
    // answer or confirmProposedFolder before the timer fires therefore affects only later sheets.
    const QList<QUrl> urls = confirmProposedFolder ? QList<QUrl>{options.directoryURL} : answer;
    // A sheet answers later, never inside the call that opened it.
    QTimer::singleShot(0, [done, urls] { done(urls); });
}

bool FakeTrash::moveToTrash(const QString& path, QString* error)
{
    if (refuse) {
        if (error)
            *error = QStringLiteral("refused");
        return false;
    }
    // The path is only recorded: the file stays on disk, so a test checks trashed and not the
    // file's absence.
    trashed.append(path);
    return true;
}

void RecordingAnalytics::trackEvent(const QString& name, const QMap<QString, QString>&)
{
    QMutexLocker lock(&m_mutex);
    m_events.append(name);
}

QStringList RecordingAnalytics::events() const
{
    QMutexLocker lock(&m_mutex);
    // The copy to return is made while the lock is still held, so the caller's list is not touched
    // by events tracked later.
    return m_events;
}

void RecordingAnalytics::clear()
{
    QMutexLocker lock(&m_mutex);
    m_events.clear();
}

void RecordingNotifications::clear()
{
    succeeded.clear();
    failed.clear();
    archived.clear();
    archiveFailed.clear();
}

MainPageFixture::MainPageFixture() = default;

MainPageFixture::~MainPageFixture()
{
    // The stand-ins go with the fixture: nothing may reach them afterwards.
    VQFileChooser::setShared(nullptr);
    VQFileRevealer::setShared(nullptr);
    VQTrash::setShared(nullptr);
    VQAnalytics::setClient(nullptr);
    NotificationsManager::setShared(nullptr);
}

void MainPageFixture::setUpFixture()
{
    m_delegate = std::make_unique<AppDelegate>();
    installLocalizer();
    // The shared services are pointers to this fixture's members. resetFixture() changes those
    // same objects in place, so they stay installed and this setup need not be repeated for each
    // test function.
    VQFileChooser::setShared(&m_chooser);
    VQFileRevealer::setShared(&m_revealer);
    VQTrash::setShared(&m_trash);
    VQAnalytics::setClient(&m_analytics);
    NotificationsManager::setShared(&m_notifications);
}

void MainPageFixture::resetFixture()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder and
    // contents. Paths from an earlier test function are no longer valid after this.
    m_dir = std::make_unique<QTemporaryDir>();
    m_chooser = FakeFileChooser();
    m_revealer.reveals.clear();
    m_trash = FakeTrash();
    m_analytics.clear();
    m_notifications.clear();
}

void HoldingViewController::unpackerDidExtracted(VQLAWrapper* wrapper, qint32 extracted, qint32)
{
    // The count is a threshold: with holdAtEntry at 3, calls reporting 1 and 2 return at once and
    // the first one reporting 3 or more goes on to the hold.
    if (!holdAfterFirstEntry || extracted < holdAtEntry)
        return;
    {
        QMutexLocker lock(&m_mutex);
        // Each wrapper is held once, so its later callbacks pass straight through. The lock ends
        // with this block, before the wait below; otherwise one held extraction would block the
        // others at the mutex.
        if (m_seen.contains(wrapper))
            return;
        m_seen.append(wrapper);
    }
    // The counter is raised before reachedHold is released, so a test woken by that semaphore
    // already finds this extraction counted. The calling thread then sleeps until the test
    // releases proceed.
    ++held;
    reachedHold.release();
    proceed.acquire();
}

QString HoldingViewController::unpackerNeedPassword(VQLAWrapper*)
{
    ++passwordQuestions;
    return QString(); // the prompt is not there: the same answer as a cancel
}

namespace MainPageTest {

void writeTree(const QString& root, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY2(VQTest::writeFile(root + QLatin1Char('/') + it.key(), it.value()),
                 qPrintable(it.key()));
}

bool zip(const QString& folder, const QStringList& items, const QString& archive,
         const QStringList& options)
{
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-r")};
    arguments << options << archive << items;
    QByteArray output;
    const int code = VQTest::runTool(QStringLiteral("zip"), arguments, folder, &output);
    if (code != 0)
        qWarning() << "zip failed:" << output;
    return code == 0;
}

QString makeFolderArchive(const QString& folder, const QString& name,
                          const QMap<QString, QByteArray>& files, const QStringList& options)
{
    QTemporaryDir source;
    QMap<QString, QByteArray> tree;
    // Each key is placed below name: for name "a" and key "b/c.txt" the file is a/b/c.txt. Zipping
    // the single item "a" then stores the folder itself with its contents. The source tree is
    // temporary and goes away on return.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        tree.insert(name + QLatin1Char('/') + it.key(), it.value());
    writeTree(source.path(), tree);
    QDir().mkpath(folder);
    const QString archive = folder + QLatin1Char('/') + name + QStringLiteral(".zip");
    if (!zip(source.path(), {name}, archive, options))
        return QString();
    return archive;
}

int rowOf(const VQViewController& controller, const QString& path)
{
    const QList<VQFile> rows = controller.files();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).fileObject.path() == absolute)
            return int(i);
    }
    return -1;
}

VQFileActionStatus statusOf(const VQViewController& controller, const QString& path)
{
    const int row = rowOf(controller, path);
    Q_ASSERT(row >= 0);
    return controller.files().at(row).actionStatus;
}

VQFile rowFor(const QString& path, VQFileActionStatus status)
{
    const std::optional<VQLocalFileItem> item = VQLocalFileItem::fromPath(path);
    Q_ASSERT(item);
    return VQFile(status, *item);
}

QStringList hudTexts(QWidget* host)
{
    QStringList texts;
    // Only banners placed directly on host count, but their labels are searched at any depth.
    for (HUDNSView* banner : host->findChildren<HUDNSView*>(Qt::FindDirectChildrenOnly)) {
        for (QLabel* label : banner->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
    }
    return texts;
}

QStringList alertTexts(QWidget* window)
{
    QStringList texts;
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            texts.append(box->text());
    }
    return texts;
}

void settle(int ms)
{
    QTest::qWait(ms);
}

void waitForTasks(VQViewController& controller)
{
    VQTest::waitUntil(
        [&] { return controller.operationQueueManager()->actionQueue()->operationCount() == 0; });
    settle(50);
}

void forgetSettings(std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        VQUtil::set(QVariant(), QString::fromLatin1(key));
}

void forgetGrants()
{
    // keys() returns a list of its own, so removing grants inside the loop does not disturb the
    // iteration.
    for (const QString& granted : VQBookMarkCacher::shared().currentBookMarks().keys())
        VQBookMarkCacher::shared().removeBookMark(granted);
}

} // namespace MainPageTest
