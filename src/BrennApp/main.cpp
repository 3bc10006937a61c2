// BrennApp's entry point: the application object, the one-instance check (a later launch
// hands its files to the running BrennApp and ends), the application delegate, the removal
// of working folders left behind, and the main window; the delegate's start-up sequence then
// runs from the event loop, and the files and links given on the command line are opened
// after it.
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQEncodingPresenter.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/RequestExtractionPassword.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindows.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/VQApplicationInstance.h"
#include "BrennApp/Shell/VQOpenedDocuments.h"
#include "BrennApp/Shell/VQQuitSignals.h"
#include "BrennApp/Shell/VQStartupTiming.h"
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQWorkingFolderJournal.h"
#include "VQArchiveKit/ui/VQTextFieldShortcuts.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char* argv[])
{
    VQStartupTiming::begin();
    VQArchiveKit::ensureLocalTimeZone();
    VQQuitSignals::install();
    QApplication app(argc, argv);
    VQQuitSignals::listen();
    VQArchiveKit::ensureUtf8Ctype();
    QApplication::setApplicationName(QStringLiteral("BrennApp"));
    QApplication::setDesktopFileName(QStringLiteral("org.brennapp.BrennApp"));

    const QList<QUrl> launchUrls =
        VQOpenedDocuments::fromArguments(QApplication::arguments().mid(1), QDir::currentPath());
    VQApplicationInstance instance;
    if (instance.claim(launchUrls) != VQApplicationInstance::Claim::primary)
        return instance.exitCode();
    VQArchiveKit::prestartEngine();

    AppDelegate delegate;
    delegate.setApplicationInstance(&instance);
    QObject::connect(&instance, &VQApplicationInstance::openRequested, &delegate,
                     [&delegate](const QList<QUrl>& urls) { delegate.openURLs(urls); });
    QObject::connect(&instance, &VQApplicationInstance::activateRequested, &delegate,
                     &AppDelegate::applicationShouldHandleReopen);
    installLocalizer();
    installEncodingPresenter();
    VQTextFieldShortcuts::install();
    // Working folders that an earlier run left behind (a crash, a quit in the middle of
    // an extraction) go, off the GUI thread.
    VQArchiveKit::dispatchGlobal([] { VQWorkingFolderJournal::removeAbandonedWorkingFolders(); });

    auto* window = new MainWindowController;
    delegate.setMainWindowController(window);
    installArchivePreviewWindows(window->vqViewController()->fileListViewController());
    // Extract all in a preview window asks with the main window's password sheet.
    ArchivePreviewViewController::setExtractionPasswordRequester(
        [](const ArchivePreviewFile& file, VQLAWrapper* wrapper, QWidget* presenter,
           const VQQuestionScopePtr& scope) {
            const std::optional<VQLocalFileItem> item = VQLocalFileItem::fromPath(file.path());
            if (!item)
                return QString(); // the archive went away: nothing to ask about
            return requestExtractionPassword(VQFile(VQFileActionStatus::extracting, *item), wrapper,
                                             presenter, scope);
        });
    VQStartupTiming::watch(window);
    window->show();
    QTimer::singleShot(0, &delegate, [&delegate, launchUrls] {
        delegate.applicationDidFinishLaunching(launchUrls);
    });
    return app.exec();
}
