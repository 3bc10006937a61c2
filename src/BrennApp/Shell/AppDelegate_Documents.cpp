// Files and links the application is asked to open: at launch, from later launches
// (handed over by VQApplicationInstance) and from the desktop.
#include "AppDelegate.h"

#include "VQOpenedDocuments.h"

#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQViewController.h"

#include <QTimer>

namespace {
// The main window comes forward a little after the files were announced, once the list
// has taken them.
constexpr int kOpenMainWindowDelayMs = 250;
} // namespace

bool AppDelegate::isDefaultLaunch(const QList<QUrl>& launchUrls)
{
    // The file manager's request link only says "a request waits": that launch must keep
    // the request it announces.
    return launchUrls.isEmpty() || VQOpenedDocuments::isFinderRequestURL(launchUrls.first());
}

void AppDelegate::applicationShouldHandleReopen()
{
    openMainWindow();
}

void AppDelegate::openURLs(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || m_terminated)
        return;
    if (!m_finishedLaunching) {
        m_pendingOpens.append(urls);
        return;
    }
    // Only the first link decides, as the desktop hands them over together.
    const QUrl& first = urls.first();
    if (first.isLocalFile()) {
        // Checking the files reads the disk; the answer comes back to the GUI thread.
        QList<QUrl> given = urls;
        m_workers.start([this, given] {
            const QList<QUrl> files = VQOpenedDocuments::existingLocalFiles(given);
            QMetaObject::invokeMethod(
                this, [this, files] { openFileURLs(files); }, Qt::QueuedConnection);
        });
        return;
    }
    if (VQOpenedDocuments::isFinderRequestURL(first))
        openFinderRequestURL();
}

void AppDelegate::openFileURLs(const QList<QUrl>& files)
{
    if (files.isEmpty() || m_terminated) {
        if (!m_terminated)
            VQ_LOG(QStringLiteral("None of the files to open exists"));
        return;
    }
    VQ_LOG(QStringLiteral("Opening %1 file(s)").arg(files.size()));
    VQUtil::setApplicationOpenFromFileUrls(files);
    VQNotificationCenter::defaultCenter().post(QString::fromLatin1(kNotificationGlobalOpen));
    QTimer::singleShot(kOpenMainWindowDelayMs, this, &AppDelegate::openMainWindow);
}

void AppDelegate::openFinderRequestURL()
{
    // A window that appears picks the request up itself; one already on screen does not
    // appear again and is asked here.
    MainWindowController* window = m_mainWindowController;
    if (window)
        window->vqViewController()->finderRequestLinkOpened();
    const bool onScreen = window && window->isVisible() && !window->isMinimized();
    openMainWindow();
    if (onScreen)
        window->vqViewController()->processPendingFinderRequest();
}
