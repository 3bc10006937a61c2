// Stand-ins for the preferences' tests: a downloads watcher and a folder chooser that
// record what they were asked, a secret store and file-manager menus that answer as a
// test tells them, a catcher of opened folders, and small helpers to type into a number
// field, wait for a folder menu and find the alert a pane shows.
#pragma once

#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQFileManagerMenus.h"

#include "support/FakeSecretStore.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class PreferenceFolderPopup;
class PreferenceNumberField;
class PreferenceWindowController;
class QCheckBox;
class QMessageBox;
class QWidget;

class FakeMonitorControl : public VQDownloadMonitorControl
{
public:
    int enables = 0;
    int starts = 0;
    void startDownloadMonitor() override { ++starts; }
    void enableDownloadMonitor() override { ++enables; }
};

/// Keeps each request open until the test answers it.
class FakeFolderChooser : public VQFileChooser
{
public:
    struct Request
    {
        QWidget* window = nullptr;
        VQFileChooserOptions options;
        std::function<void(const QList<QUrl>&)> done;
    };
    QList<Request> requests;

    void beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                         std::function<void(const QList<QUrl>&)> done) override;
    /// Answers the oldest open request: a folder, or a cancel when folder is empty.
    void answer(const QString& folder = QString());
};

/// File-manager menus that live in memory: installed for the file managers named.
class FakeFileManagerMenus : public VQFileManagerMenus
{
public:
    /// Where install puts the menus.
    QStringList fileManagersFound = {QStringLiteral("Dolphin"), QStringLiteral("Nautilus")};
    /// Where they are now.
    QStringList installedIn;
    /// false: every call fails, as where the companion cannot run.
    bool available = true;
    /// The next install or removal fails (and changes nothing).
    bool failNextChange = false;
    int installs = 0;
    int removals = 0;
    int refreshes = 0;
    int queries = 0;

    void install(Done done) override;
    void remove(Done done) override;
    void queryStatus(Done done) override;
    void refresh(Done done) override;
    void reset();

private:
    void answer(Done done, bool ok, const QString& error = QString());
};

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    /// Catches file URLs opened through QDesktopServices while it lives.
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace PreferencesTest {

/// The preferences window held in window, made on first use (a desktop with a tray).
PreferenceWindowController& windowIn(std::unique_ptr<PreferenceWindowController>& window);
/// Removes every setting the panes read, so that the next pane starts from the defaults.
void clearSettings();
/// Clicks a check box on its indicator, as a person would.
void clickCheckBox(QCheckBox* box);
/// Withdraws every folder grant of the application's cacher.
void clearGrants();
/// Replaces the whole text of a number field in one edit, as a paste would.
void replaceText(PreferenceNumberField* field, const QString& text);
/// Waits until the folder menu shows the outcome of its last refresh.
bool waitRefreshed(PreferenceFolderPopup* popup);
/// The alert open on window, or null.
QMessageBox* openAlert(QWidget* window);
/// The three switches of the shared settings as a second process reads them:
/// "hideActionExtract=true" and so on, "absent" for a missing one; empty when the reader
/// failed.
QStringList switchesSeenByAnotherProcess();

} // namespace PreferencesTest
