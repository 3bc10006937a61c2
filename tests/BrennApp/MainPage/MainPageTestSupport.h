// What the main window's tests stand on: stand-ins for the desktop (a chooser that answers
// by itself, a revealer, a Trash, an analytics client and a notification poster that record
// what they were asked), the fixture that installs them, and archives made with the real
// tools.
#pragma once

#include "BrennApp/Common/NotificationsManager.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQTrash.h"
#include "BrennApp/MainPage/VQFile.h"
#include "BrennApp/MainPage/VQViewController.h"

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>

class AppDelegate;

class FakeFileChooser : public VQFileChooser
{
public:
    struct Request
    {
        QWidget* window = nullptr;
        VQFileChooserOptions options;
    };
    /// What the next sheets answer; an empty list is a cancel.
    QList<QUrl> answer;
    /// Answer with the folder proposed (options.directoryURL) instead of answer.
    bool confirmProposedFolder = false;
    QList<Request> requests;

    void beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                         std::function<void(const QList<QUrl>&)> done) override;
};

class FakeRevealer : public VQFileRevealer
{
public:
    QList<QList<QUrl>> reveals;
    void activateFileViewerSelectingURLs(const QList<QUrl>& fileURLs) override
    {
        reveals.append(fileURLs);
    }
};

class FakeTrash : public VQTrash
{
public:
    bool refuse = false;
    QStringList trashed;
    bool moveToTrash(const QString& path, QString* error) override;
};

class RecordingAnalytics : public VQAnalyticsClient
{
public:
    void trackEvent(const QString& name, const QMap<QString, QString>&) override;
    QStringList events() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_events;
};

class RecordingNotifications : public NotificationsManager
{
public:
    QStringList succeeded;
    QStringList failed;
    QStringList archived;
    QStringList archiveFailed;
    void showExtractSuccessNotification(const QString& path) override { succeeded.append(path); }
    void showExtractFailedNotification(const QString& path) override { failed.append(path); }
    void showArchiveSuccessNotification(const QString& path) override { archived.append(path); }
    void showArchiveFailedNotification(const QString& path) override { archiveFailed.append(path); }
    void clear();
};

/// A main view controller whose engine callback can hold an extraction after its first
/// entry, so that a test can act while the extraction is surely running.
class HoldingViewController : public VQViewController
{
    Q_OBJECT
public:
    using VQViewController::VQViewController;

    /// Hold every extraction once it has extracted holdAtEntry entries (folders count).
    std::atomic<bool> holdAfterFirstEntry{false};
    std::atomic<int> holdAtEntry{1};
    /// Released once for each extraction that reached the hold.
    QSemaphore reachedHold;
    /// Released by the test, once per held extraction, to let it go on.
    QSemaphore proceed;
    std::atomic<int> held{0};

    void unpackerDidExtracted(VQLAWrapper* wrapper, qint32 extracted, qint32 parsed) override;
    QString unpackerNeedPassword(VQLAWrapper* wrapper) override;
    std::atomic<int> passwordQuestions{0};

private:
    QMutex m_mutex;
    QList<VQLAWrapper*> m_seen;
};

/// The base of a main-window test class: the application delegate (it opens the password
/// book), the interface texts, every stand-in above installed in place of the real one, and
/// a fresh folder per test function. Call setUpFixture() from initTestCase() and
/// resetFixture() from init(); a test that wants a real service installs it afterwards.
class MainPageFixture : public QObject
{
    Q_OBJECT
public:
    MainPageFixture();
    ~MainPageFixture() override;

protected:
    void setUpFixture();
    /// A new folder, stand-ins that remember nothing, the chooser answering a cancel.
    void resetFixture();
    /// A path in this test function's folder.
    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    std::unique_ptr<AppDelegate> m_delegate;
    FakeFileChooser m_chooser;
    FakeRevealer m_revealer;
    FakeTrash m_trash;
    RecordingAnalytics m_analytics;
    RecordingNotifications m_notifications;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace MainPageTest {

/// Writes files (relative path -> bytes) under root.
void writeTree(const QString& root, const QMap<QString, QByteArray>& files);
/// Zips the items (relative to folder) into archive with the zip tool; extra options
/// go before the archive ("-P", "secret", "-0"). Returns success.
bool zip(const QString& folder, const QStringList& items, const QString& archive,
         const QStringList& options = {});
/// An archive "<name>.zip" in folder holding a folder <name>/ with the given files.
QString makeFolderArchive(const QString& folder, const QString& name,
                          const QMap<QString, QByteArray>& files, const QStringList& options = {});

/// The row of the list with that path, or -1.
int rowOf(const VQViewController& controller, const QString& path);
/// The status of that row (the row must exist).
VQFileActionStatus statusOf(const VQViewController& controller, const QString& path);
/// A row for a file on disk in a given state.
VQFile rowFor(const QString& path, VQFileActionStatus status);

/// The texts of the message overlays on host.
QStringList hudTexts(QWidget* host);
/// The visible message boxes of a window.
QStringList alertTexts(QWidget* window);

/// Processes events for a moment so that queued steps run.
void settle(int ms = 50);
/// Waits until the controller's queue holds no task, then lets queued steps run.
void waitForTasks(VQViewController& controller);
/// Removes these settings, so that the next test sees their defaults.
void forgetSettings(std::initializer_list<const char*> keys);
/// Withdraws every folder grant.
void forgetGrants();

/// The test's main view controller, made and shown on first use and kept in slot.
template<class Controller>
Controller& shownController(std::unique_ptr<Controller>& slot)
{
    if (!slot) {
        slot = std::make_unique<Controller>();
        slot->resize(900, 400);
        slot->show();
        if (!QTest::qWaitForWindowExposed(slot.get()))
            qWarning("the controller was not shown");
    }
    return *slot;
}

} // namespace MainPageTest
