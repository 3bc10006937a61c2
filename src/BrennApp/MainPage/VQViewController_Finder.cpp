// Commands from the file manager: messages the companion posts while the application runs,
// and the pending command it leaves in the shared suite when the application had to be
// started. The items come from another process, so only existing local files and folders
// are taken; items the application cannot read are offered to the user as their folder.
#include "VQViewController.h"

#include "IsURLInside.h"
#include "VQFileListViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "Shared/VQLocalItems.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// The window has appeared and settled before a pending command runs.
constexpr int kPendingRequestDelayMs = 500;

void noPendingTask()
{
    std::fprintf(stdout, "No Pending Tasks from extension\n");
}

bool readableOnDisk(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

QString folderPath(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

void bringWindowForward(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void VQViewController::setReadabilityCheck(ReadabilityCheck check)
{
    m_readabilityCheck = check ? std::make_shared<const ReadabilityCheck>(std::move(check))
                               : std::make_shared<const ReadabilityCheck>(readableOnDisk);
}

QList<QUrl> VQViewController::acceptableFinderItems(const QList<QUrl>& urls)
{
    QList<QUrl> accepted;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        if (accepted.size() >= maxFinderItems)
            break;
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || url.hasQuery() ||
            url.hasFragment())
            continue;
        const QString given = url.toLocalFile();
        if (!QDir::isAbsolutePath(given) || given.contains(QChar(0)))
            continue;
        const QString path = QDir::cleanPath(given);
        // A name that does not come back the same from the file system's bytes would be
        // shown as one file and opened as another.
        const QByteArray native = QFile::encodeName(path);
        if (QFile::decodeName(native) != path)
            continue;
        if (!VQLocalItems::isRegularFileOrFolder(path) || seen.contains(path))
            continue;
        seen.insert(path);
        accepted.append(QUrl::fromLocalFile(path));
    }
    return accepted;
}

bool VQViewController::receiveFinderMessage(const QByteArray& document)
{
    const std::optional<WormMessage> message = WormMessage::unarchive(document);
    if (!message)
        return false;
    // Answered first; the request is handled from the event loop, in the order received.
    QMetaObject::invokeMethod(
        this,
        [this, urls = message->selectedUrls(), action = message->action()] {
            handleFinderRequest(urls, action);
        },
        Qt::QueuedConnection);
    return true;
}

void VQViewController::finderRequestLinkOpened()
{
    m_finderLinkDeadline = QDeadlineTimer(VQPendingFinderTask::maxAgeMs);
}

void VQViewController::processPendingFinderRequest()
{
    if (!VQUserDefaults::sharedSuite() || m_finderLinkDeadline.hasExpired()) {
        noPendingTask();
        return;
    }
    const std::optional<VQPendingFinderTask> task = VQPendingFinderTask::read();
    if (!task) {
        noPendingTask();
        return;
    }
    if (!task->isFresh()) {
        VQ_LOG(QStringLiteral("A pending file-manager command older than a minute was dropped"));
        task->removeIfUnchanged();
        noPendingTask();
        return;
    }
    // A second appearance within the delay finds the same command already on its way.
    if (m_finderTaskInFlight == task->stored)
        return;
    m_finderTaskInFlight = task->stored;
    m_finderLinkDeadline = QDeadlineTimer();
    QTimer::singleShot(kPendingRequestDelayMs, this, [this, task = *task] {
        handleFinderRequest(FinderRequest{task.selectedUrls, task.action, task});
    });
}

void VQViewController::handleFinderRequest(const QList<QUrl>& urls, WormMessageAction action)
{
    handleFinderRequest(FinderRequest{urls, action, std::nullopt});
}

void VQViewController::checkFinderItems(
    const QList<QUrl>& urls, bool acceptFirst,
    std::function<void(QList<QUrl> accepted, QList<QUrl> unreadable)> then)
{
    if (!m_readabilityCheck)
        setReadabilityCheck({});
    QPointer<VQViewController> self(this);
    m_finderChecks->start([self, urls, acceptFirst, check = m_readabilityCheck, then] {
        const QList<QUrl> accepted = acceptFirst ? acceptableFinderItems(urls) : urls;
        QList<QUrl> unreadable;
        for (const QUrl& url : accepted) {
            if (!(*check)(url.toLocalFile()))
                unreadable.append(url);
        }
        // The controller waits for this pool before it goes, so it is still whole here.
        QMetaObject::invokeMethod(
            self.data(),
            [self, accepted, unreadable, then] {
                if (self)
                    then(accepted, unreadable);
            },
            Qt::QueuedConnection);
    });
}

void VQViewController::handleFinderRequest(const FinderRequest& request)
{
    checkFinderItems(request.urls, true,
                     [this, request](const QList<QUrl>& accepted, const QList<QUrl>& unreadable) {
                         finderItemsChecked(request, accepted, unreadable);
                     });
}

void VQViewController::finderItemsChecked(const FinderRequest& request, const QList<QUrl>& accepted,
                                          const QList<QUrl>& unreadable)
{
    if (accepted.isEmpty()) {
        VQ_LOG(QStringLiteral("A file-manager request held no local file or folder"));
        finishFinderRequest(request);
        return;
    }
    if (unreadable.isEmpty()) {
        performFinderAction(FinderResult(accepted), request);
        return;
    }

    // The folder to ask for: that of the first unreadable item, widened to the folder of a
    // later one whenever the current one lies inside it.
    QList<QUrl> folders;
    for (const QUrl& url : unreadable)
        folders.append(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).path()));
    QUrl proposed = folders.first();
    for (const QUrl& folder : std::as_const(folders)) {
        if (isURL(proposed, folder))
            proposed = folder;
    }

    QWidget* host = window();
    if (!host) {
        m_finderTaskInFlight.reset();
        return;
    }
    bringWindowForward(host);
    QPointer<VQViewController> self(this);
    chooseFolderSheet(host, localized("OpenPanel.SelectFolderForRead.Message"),
                      localized("OpenPanel.GrantAccess"), proposed,
                      [self, request, accepted, proposed](std::optional<QUrl> chosen) {
                          if (!self)
                              return;
                          if (!chosen || folderPath(*chosen) != folderPath(proposed)) {
                              self->performFinderAction(FinderResult(VQError::noreadpermission),
                                                        request);
                              return;
                          }
                          self->finderFolderChosen(request, accepted);
                      });
}

void VQViewController::finderFolderChosen(const FinderRequest& request, const QList<QUrl>& items)
{
    // Choosing the folder grants nothing here: what is readable now runs, the rest is
    // reported.
    checkFinderItems(items, false,
                     [this, request](const QList<QUrl>& items, const QList<QUrl>& unreadable) {
                         QList<QUrl> readable;
                         for (const QUrl& url : items) {
                             if (!unreadable.contains(url))
                                 readable.append(url);
                         }
                         if (readable.isEmpty()) {
                             performFinderAction(FinderResult(VQError::noreadpermission), request);
                             return;
                         }
                         performFinderAction(FinderResult(readable), request);
                         if (!unreadable.isEmpty())
                             showHUD(VQErrorMessage(VQError::noreadpermission), HudType::Error);
                     });
}

void VQViewController::performFinderAction(const FinderResult& result, WormMessageAction action)
{
    performFinderAction(result, FinderRequest{{}, action, std::nullopt});
}

void VQViewController::performFinderAction(const FinderResult& result, const FinderRequest& request)
{
    // Forward first: a sheet the command opens must not end up behind its window.
    if (QWidget* host = window())
        bringWindowForward(host);
    if (const VQError* error = std::get_if<VQError>(&result)) {
        showHUD(VQErrorMessage(*error), HudType::Error);
    } else {
        const QList<int> indexes =
            m_fileListViewController->addFilesForFinderRequest(std::get<QList<QUrl>>(result));
        switch (request.action) {
        case WormMessageAction::extract:
            extractTargetFiles(filesAtIndexes(indexes));
            break;
        case WormMessageAction::archive:
            compressFiles(filesAtIndexes(indexes));
            break;
        case WormMessageAction::preview:
            if (!indexes.isEmpty()) {
                m_fileListViewController->setPreviewItemIndex(indexes.first());
                m_fileListViewController->performSegue(
                    QString::fromLatin1(VQFileListViewController::archivePreviewSegue));
            }
            break;
        }
    }
    finishFinderRequest(request);
}

void VQViewController::finishFinderRequest(const FinderRequest& request)
{
    if (!request.taken)
        return;
    // Only the command that was taken goes: one the companion wrote since stays for the
    // next appearance.
    request.taken->removeIfUnchanged();
    if (m_finderTaskInFlight == request.taken->stored)
        m_finderTaskInFlight.reset();
}
