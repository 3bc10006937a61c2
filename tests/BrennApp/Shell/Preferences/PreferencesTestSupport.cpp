/*
 * Backs the preference tests with in-memory doubles that answer through a zero timer, so a test
 * must let the event loop run before it sees an outcome. The folder chooser queues its requests
 * until answer() takes the oldest one. The menus double sends its four operations through one
 * private answer(), which builds the result from the double's current state. The remaining helpers
 * put shared settings and folder grants back to a known start, or drive and read widgets the way a
 * user would.
 */
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Preferences/PreferenceFolderPopup.h"
#include "BrennApp/Shell/Preferences/PreferenceNumberField.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"

#include "support/VQTestSupport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

void FakeFolderChooser::beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                                        std::function<void(const QList<QUrl>&)> done)
{
    requests.append({window, options, std::move(done)});
}

void FakeFolderChooser::answer(const QString& folder)
{
    if (requests.isEmpty())
        return;
    // The request leaves the queue before its callback runs, so a callback that opens another
    // sheet simply appends to the list, and the lambda keeps its own copy.
    const Request request = requests.takeFirst();
    const QList<QUrl> urls =
        folder.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(folder)};
    // A sheet answers later, never inside the call that opened it.
    QTimer::singleShot(0, [request, urls] { request.done(urls); });
}

void FakeFileManagerMenus::answer(Done done, bool ok, const QString& error)
{
    // A snapshot: changing installedIn before the timer fires no longer affects this callback. The
    // list is filled in on failure too, and an unavailable double reports its own fixed error
    // whatever the caller passed.
    VQFileManagerMenusResult result;
    result.ok = ok && available;
    result.fileManagers = installedIn;
    if (!available)
        result.error = QStringLiteral("The file-manager commands are not available.");
    else if (!ok)
        result.error = error;
    QTimer::singleShot(0, [done, result] {
        if (done)
            done(result);
    });
}

void FakeFileManagerMenus::install(Done done)
{
    ++installs;
    // The exchange disarms the flag as it reads it, so a single change fails. While the double is
    // unavailable the flag isn't read and stays armed for a later call.
    if (available && std::exchange(failNextChange, false))
        return answer(std::move(done), false, QStringLiteral("install failed in this test"));
    // When unavailable, the list keeps its earlier value and answer() turns the true passed below
    // into a failure.
    if (available)
        installedIn = fileManagersFound;
    answer(std::move(done), true);
}

void FakeFileManagerMenus::remove(Done done)
{
    ++removals;
    if (available && std::exchange(failNextChange, false))
        return answer(std::move(done), false, QStringLiteral("removal failed in this test"));
    if (available)
        installedIn.clear();
    answer(std::move(done), true);
}

void FakeFileManagerMenus::queryStatus(Done done)
{
    ++queries;
    answer(std::move(done), true);
}

void FakeFileManagerMenus::refresh(Done done)
{
    ++refreshes;
    answer(std::move(done), true);
}

void FakeFileManagerMenus::reset()
{
    fileManagersFound = {QStringLiteral("Dolphin"), QStringLiteral("Nautilus")};
    installedIn.clear();
    available = true;
    failNextChange = false;
    installs = removals = refreshes = queries = 0;
}

UrlCatcher::UrlCatcher()
{
    // Qt finds the slot by its name, so a renamed open() would still compile but catch nothing.
    // The handler is global to the process, hence the unset in the destructor.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

namespace PreferencesTest {

PreferenceWindowController& windowIn(std::unique_ptr<PreferenceWindowController>& window)
{
    // Later calls return the same window until the owner resets the pointer.
    if (!window)
        window = std::make_unique<PreferenceWindowController>(
            PreferenceServices{.trayAvailable = [] { return true; }});
    return *window;
}

void clearSettings()
{
    // A setting that a pane starts to read belongs in this list too, or its value carries over
    // into the next test.
    for (const char* key : {"EnableAutoLaunch",
                            "enableHideDockerIcon",
                            "SendNotification",
                            "AddFileBehavior",
                            "MonitorDownloadFolder",
                            "DownloadFolder",
                            "MaximumTasks",
                            "VQLanguage",
                            "FilesExtractFolder",
                            "OpenTargetExtractFolder",
                            "DeleteArchiveFile",
                            "IgnoreTempFile",
                            "IgnoreAllHiddenFile",
                            "CheckSuspiciousFile",
                            "autoExitOnTaskCompletion",
                            "SplitToVolumes",
                            "EachVolumeSize",
                            "CompressionLevel",
                            "OpenTargetCompressFolder",
                            "FilesCompressFolder",
                            "VQBookMarks",
                            "EnablePassword",
                            "CompressionPassword"})
        VQUtil::set(QVariant(), QString::fromLatin1(key));
}

void replaceText(PreferenceNumberField* field, const QString& text)
{
    QLineEdit* input = field->input();
    input->setFocus();
    input->selectAll();
    // insert() goes through the field's validation like typing and pasting do (setText
    // would not).
    if (text.isEmpty())
        input->del();
    else
        input->insert(text);
}

bool waitRefreshed(PreferenceFolderPopup* popup)
{
    return VQTest::waitUntil([popup] { return !popup->isRefreshing(); }, 10000);
}

void clickCheckBox(QCheckBox* box)
{
    // The middle of a wide box is past its text, where a click does nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

void clearGrants()
{
    VQBookMarkCacher& cacher = VQBookMarkCacher::shared();
    // keys() gives a separate list, so removing grants inside the loop doesn't disturb the
    // iteration.
    for (const QString& path : cacher.currentBookMarks().keys())
        cacher.removeBookMark(path);
}

QStringList switchesSeenByAnotherProcess()
{
    QByteArray output;
    if (VQTest::runTool(QStringLiteral(PREFERENCES_SUITE_READER), {}, QString(), &output, 30000) !=
        0)
        return {};
    // Dropping empty parts keeps the final newline from adding an empty entry.
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QMessageBox* openAlert(QWidget* window)
{
    // A closed box can remain a child of the window until it is deleted, so being found isn't
    // enough: it must be visible.
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace PreferencesTest
