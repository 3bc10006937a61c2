#include "PreferencesTestSupport.h"

#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Preferences/PreferenceFolderPopup.h"
#include "BrennApp/Shell/Preferences/PreferenceNumberField.h"

#include "support/VQTestSupport.h"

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
    const Request request = requests.takeFirst();
    const QList<QUrl> urls =
        folder.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(folder)};
    // A sheet answers later, never inside the call that opened it.
    QTimer::singleShot(0, [request, urls] { request.done(urls); });
}

UrlCatcher::UrlCatcher()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

namespace PreferencesTest {

void clearSettings()
{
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
                            "VQBookMarks"})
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

QMessageBox* openAlert(QWidget* window)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace PreferencesTest
