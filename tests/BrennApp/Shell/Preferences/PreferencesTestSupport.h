// Stand-ins for the preferences' tests: a downloads watcher and a folder chooser that
// record what they were asked, a catcher of opened folders, and small helpers to type
// into a number field, wait for a folder menu and find the alert a pane shows.
#pragma once

#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQFileChooser.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class PreferenceFolderPopup;
class PreferenceNumberField;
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

/// Removes every setting the panes read, so that the next pane starts from the defaults.
void clearSettings();
/// Replaces the whole text of a number field in one edit, as a paste would.
void replaceText(PreferenceNumberField* field, const QString& text);
/// Waits until the folder menu shows the outcome of its last refresh.
bool waitRefreshed(PreferenceFolderPopup* popup);
/// The alert open on window, or null.
QMessageBox* openAlert(QWidget* window);

} // namespace PreferencesTest
