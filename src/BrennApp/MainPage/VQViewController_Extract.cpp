// The extraction road of the main window: from selected rows to one destination, one
// operation per archive on the queue, and each outcome back into its row, the password
// book, the messages and the clean-up of the result.
#include "VQViewController.h"

#include "IsURLInside.h"
#include "VQAsyncExtractionOperation.h"
#include "VQExtractedFolderCleaner.h"
#include "VQFileListViewController.h"
#include "VQOperationQueueManager.h"

#include "BrennApp/Common/NotificationsManager.h"
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQErrorAlert.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "Shared/VQUserDefaults.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/engine/VQEngineError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <cstdio>

void VQViewController::showHUD(const QString& text, HudType type)
{
    // Earlier messages are taken down first, so the newest one replaces them. In
    // extractTargetFiles(), for example, the "no valid archives" warning takes the place of an EXE
    // message shown a moment before.
    hideMessageHUDs(this);
    showMessageHUD(this, text, type, true);
}

QUrl VQViewController::resolveDestination(const QList<QUrl>& candidates)
{
    // The result depends on the order. For /a/b, /a, /c it starts with /a/b, moves up to /a, which
    // holds it, and ignores /c. For /c, /a/b, /a it stays at /c. An empty list gives an empty URL.
    QUrl destination;
    for (const QUrl& candidate : candidates) {
        if (destination.isEmpty() || isURL(destination, candidate))
            destination = candidate;
    }
    return destination;
}

void VQViewController::extractTargetFiles(const QList<VQFile>& files)
{
    if (files.isEmpty()) {
        showHUD(localized("Error.EmptySelection"), HudType::Warning);
        return;
    }
    // When this setting holds a folder, every archive yields the same candidate and the list below
    // ends with one entry. When it is empty, each archive proposes the folder it lies in.
    const QString fixedFolder = VQUtil::standardDefaults()
                                    .value(QString::fromLatin1(VQSettingsKeys::FilesExtractFolder))
                                    .toString();
    QList<QUrl> candidates; // a set, visited in the order first met
    QList<VQFile> archives;
    for (const VQFile& file : files) {
        const QString name = file.fileObject.name();
        // This shows a message but does not skip the file; the archive check that follows decides
        // that on its own. Both tests look at the name, not at the content.
        if (VQFileControl::checkNameTypeForEXE(name))
            showHUD(localized("Error.Invalid.EXE.Files"), HudType::Error);
        if (!VQFileControl::checkNameTypeForArchive(name)) {
            VQ_LOG(QStringLiteral("File %1 does not have a archive extension, extraction on it "
                                  "was skipped.")
                       .arg(name));
            continue;
        }
        archives.append(file);
        const QUrl candidate = fixedFolder.isEmpty()
            ? QUrl::fromLocalFile(QFileInfo(file.fileObject.path()).path())
            : QUrl::fromLocalFile(fixedFolder);
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    }
    // Past this point there is at least one archive and therefore at least one candidate, so the
    // destination is not empty.
    if (archives.isEmpty()) {
        showHUD(localized("Error.NoValidArchiveFiles"), HudType::Warning);
        return;
    }
    // The whole selection goes to one folder. Archives in /d/x and /d give /d for both, so the one
    // from /d/x is not extracted beside itself.
    const QUrl destination = resolveDestination(candidates);
    VQ_LOG(QStringLiteral("Extraction Destination resolved to:%1").arg(destination.toString()));

    // Nothing confines the program here: a folder it may write into needs no grant, and
    // the folder sheet is only for one it cannot use.
    constexpr auto write = VQBookMarkCacher::Access::write;
    if (VQBookMarkCacher::shared().isAccessible(destination, write)) {
        VQ_LOG(QStringLiteral("actionUnarchive check bookmark is valid:%1")
                   .arg(destination.toLocalFile()));
        batchExtract(archives, destination);
        return;
    }
    VQ_LOG(QStringLiteral("actionUnarchive askForOpenFilePath:%1").arg(destination.toLocalFile()));
    QPointer<VQViewController> self(this);
    // The function returns while the sheet is open, so the lambda keeps its own copy of the
    // archives and checks that the window still exists. No chosen folder means the request ends
    // without a message.
    chooseFolderSheet(window(), localized("OpenPanel.SelectExtractLocation.Message"),
                      localized("OpenPanel.ExtractHere"), destination,
                      [self, archives](std::optional<QUrl> chosen) {
                          if (!self || !chosen)
                              return;
                          VQBookMarkCacher::shared().store({*chosen});
                          // Picking a folder does not prove that it can be written, so the choice
                          // gets the same test as the first destination. A refusal ends the
                          // request with a message; the sheet is not opened again.
                          if (!VQBookMarkCacher::shared().isAccessible(*chosen, write)) {
                              self->showDestinationNotWritable(chosen->toLocalFile());
                              return;
                          }
                          self->batchExtract(archives, *chosen);
                      });
}

void VQViewController::showDestinationNotWritable(const QString& folder)
{
    showHUD(localized("HUD.message.DestinationNotWritable").arg(folder), HudType::Error);
}

QStringList VQViewController::fetchAllSavedPasswords() const
{
    return VQPasswordManager::shared().retrievePasswordNotes();
}

void VQViewController::batchExtract(const QList<VQFile>& files, const QUrl& desFolderUrl)
{
    // The saved passwords and the delete setting are read once for the batch. A change made while
    // the queue is working takes effect with the next batch.
    const QStringList allSavedPasswords = fetchAllSavedPasswords();
    const bool unlinkOnSuccess = VQUtil::boolForKey(VQSettingsKeys::DeleteArchiveFile);
    VQOperationQueue* queue = operationQueueManager()->actionQueue();
    QPointer<VQViewController> weakSelf(this);
    for (const VQFile& file : files) {
        // The look-up goes by name and size, the same pair under which storeWorkingPassword()
        // remembers a password, so an archive opened before can get its password without a
        // question.
        const std::optional<QString> matched = VQPasswordManager::shared().retrievePasswordMatching(
            file.fileObject.name(), file.fileObject.size());
        auto operation = std::make_shared<VQAsyncExtractionOperation>(
            file, desFolderUrl.toLocalFile(), matched, allSavedPasswords, unlinkOnSuccess,
            file.isPartOfVolume, this);

        // The callbacks keep the hash instead of a row index, because rows can move or be removed
        // while the queue works. Each report finds its row again and is dropped if the row is
        // gone.
        const size_t hash = file.fileObject.hash();
        const QString fileName = file.fileObject.name();
        std::weak_ptr<VQAsyncOperation> weakOperation = operation;
        operation->setCompletionBlock([weakSelf, fileName] {
            if (!weakSelf)
                return;
            // Compressions run on this same queue, so one that is still waiting or running also
            // holds back the step below.
            const int remaining =
                weakSelf->operationQueueManager()->actionQueue()->operationCount();
            std::fprintf(stdout, ":::VQAsyncExtractionOperation for %s completed, %d to go.\n",
                         qPrintable(fileName), remaining);
            if (remaining > 0)
                return;
            // extractSuccess() tells of the last finished extraction, not of the batch: if the
            // first archive fails and the last succeeds, the windows are still minimised. Despite
            // the name of the setting, the program is not ended. The call is posted because it
            // touches windows and belongs on the GUI thread.
            if (weakSelf->extractSuccess() &&
                VQUtil::boolForKey(VQSettingsKeys::autoExitOnTaskCompletion)) {
                VQ_LOG(QStringLiteral("No more peding tasks app will minimize"));
                QMetaObject::invokeMethod(
                    weakSelf.data(),
                    [weakSelf] {
                        if (weakSelf)
                            weakSelf->hideApplication();
                    },
                    Qt::QueuedConnection);
            }
        });
        operation->startedParsingBlock = [weakSelf, hash] {
            if (!weakSelf)
                return;
            if (const auto row = weakSelf->indexOfFile(hash)) {
                weakSelf->updateRow(*row, [](VQFile& f) {
                    f.progress = 0;
                    f.actionStatus = VQFileActionStatus::extractionParsing;
                });
            }
        };
        operation->extractionProgressBlock = [weakSelf, hash](double value) {
            if (!weakSelf)
                return;
            if (const auto row = weakSelf->indexOfFile(hash)) {
                weakSelf->updateRow(*row, [value](VQFile& f) {
                    f.progress = value;
                    f.actionStatus = VQFileActionStatus::extracting;
                });
            }
        };
        // Kept for the completion, so that handleExtractError() can test whether the folder itself
        // was the reason for a failure.
        const QString destination = desFolderUrl.toLocalFile();
        operation->extractionCompletionBlock =
            [weakSelf, file, destination](bool success, bool cancelled, const QString& resultPath,
                                          VQLAWrapper* wrapper) {
                if (weakSelf)
                    weakSelf->extractionCompleted(file, destination, success, cancelled, resultPath,
                                                  wrapper);
            };
        operation->setQueuePriority(VQAsyncOperation::veryLow);
        queue->addOperation(operation);

        if (const auto row = indexOfFile(hash))
            updateRow(*row, [](VQFile& f) { f.actionStatus = VQFileActionStatus::pending; });
    }
}

void VQViewController::extractionCompleted(const VQFile& file, const QString& destination,
                                           bool success, bool cancelled, const QString& resultPath,
                                           VQLAWrapper* wrapper)
{
    // Set before the row is looked up, so the outcome counts even if the row has been removed. A
    // cancelled run without success leaves it false.
    m_extractSuccess = success;
    QPointer<VQViewController> self(this);
    if (!resultPath.isEmpty()) {
        if (success) {
            NotificationsManager::shared().showExtractSuccessNotification(resultPath);
        } else {
            NotificationsManager::shared().showExtractFailedNotification(resultPath);
        }
    }
    // After the clean-up, so that the scan and the reveal see the final result.
    auto finishingStep = [self, resultPath, file] {
        if (!self)
            return;
        self->handleExtractedFolder(resultPath, file);
        // The count is read when this step runs, after the clean-up, not when the extraction
        // ended. With several archives queued, the results finished while others remain are
        // scanned but not revealed here.
        if (self->operationQueueManager()->actionQueue()->operationCount() == 0)
            self->revealExtractionResult(resultPath);
    };
    const std::optional<int> row = indexOfFile(file.fileObject.hash());
    // Without a row there is no status to set, and the password, error and clean-up steps are left
    // out as well. A successful result still gets its scan and reveal, posted so that they run
    // after this call has returned.
    if (!row) {
        if (success && !resultPath.isEmpty())
            QMetaObject::invokeMethod(this, finishingStep, Qt::QueuedConnection);
        return;
    }
    handleExtractionCompletion(success, cancelled, resultPath, *row, wrapper, destination);
    // A failed or cancelled run is cleaned too, since it may have left files behind, but it passes
    // an empty function, so no scan or reveal follows.
    cleanUpExtractedFolder(resultPath,
                           success && !resultPath.isEmpty() ? std::function<void()>(finishingStep)
                                                            : std::function<void()>());
}

void VQViewController::handleExtractionCompletion(bool success, bool cancelled,
                                                  const QString& resultPath, int row,
                                                  VQLAWrapper* wrapper, const QString& destination)
{
    if (success) {
        VQAnalytics::trackEvent(wrapper && wrapper->isTry()
                                    ? QStringLiteral("Extract_TryPasswordBook_Success")
                                    : QStringLiteral("Extract_Success"));
        // The result path is stored in the row together with the done status, so the row can lead
        // to its result later.
        updateRow(row, [resultPath](VQFile& f) {
            f.progress = 100.0;
            f.actionStatus = VQFileActionStatus::extractingDone;
            f.resultPath = resultPath;
        });
        storeWorkingPassword(wrapper);
        return;
    }
    // The user's own stop is a cancel, however the library ended the run. A run in
    // saved-password mode reports "cancelled" whatever happened: without success it
    // failed.
    const bool stoppedByUser = wrapper && wrapper->isStopRequested();
    const bool triedSavedPasswords = wrapper && wrapper->isTry();
    // Two examples: a saved-password run with cancelled set and no stop request goes on to the
    // error branch, while an ordinary run with cancelled set ends here. Without a wrapper both
    // flags are false and cancelled alone decides.
    if (stoppedByUser || (cancelled && !triedSavedPasswords)) {
        updateRow(row, [](VQFile& f) {
            f.progress = 0;
            f.actionStatus = VQFileActionStatus::cancelled;
        });
        return;
    }
    updateRow(row, [](VQFile& f) {
        f.progress = 0;
        f.actionStatus = VQFileActionStatus::error;
        f.secondaryProgressText.reset();
    });
    // The row is read again so that the handler gets its updated state. updateRow() changes a row
    // in place, so the index still fits.
    handleExtractError(wrapper, files().at(row), destination);
}

void VQViewController::storeWorkingPassword(VQLAWrapper* wrapper)
{
    // Nothing is remembered unless the user has turned this on.
    if (!VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword) || !wrapper)
        return;
    // The pointer form of any_cast gives null when the wrapper holds something else, where the
    // reference form would throw. The null is caught below together with a missing password
    // record.
    const VQFile* archive = std::any_cast<VQFile>(&wrapper->archiveObject());
    const VQLibArchivePasswordPtr record = wrapper->inputPwdStruct();
    if (!archive || !record)
        return;
    VQPasswordManager::shared().rememberWorkingPassword(
        archive->fileObject.url(), archive->fileObject.name(), archive->fileObject.size(),
        record->password());
}

void VQViewController::handleExtractError(VQLAWrapper* wrapper, const VQFile& fileItem,
                                          const QString& destination)
{
    // Without a wrapper there is nothing to tell the causes apart, so the row keeps its error
    // status and no message appears. The checks below run from the specific cause to the general
    // one, and each returns, so one failure gives one explanation.
    if (!wrapper)
        return;
    VQ_LOG(QStringLiteral("actionUnarchive handleExtractError file:%1")
               .arg(fileItem.fileObject.path()));
    const VQLibArchivePasswordPtr record = wrapper->inputPwdStruct();
    if (record && record->pwdFailedBreak()) {
        // A run through the saved passwords leaves the password book as it is. Otherwise the entry
        // stored for this name and size is removed, so that batchExtract() does not hand the same
        // failing password to the next attempt.
        if (wrapper->isTry()) {
            VQAnalytics::trackEvent(QStringLiteral("Extract_TryPasswordBook_Failed"));
        } else {
            VQAnalytics::trackEvent(QStringLiteral("Extract_Password_Failed"));
            if (VQCoreDataStack* stack = VQPasswordManager::shared().stack()) {
                const auto context = stack->backgroundContext();
                // performAndWait() returns after the block has run, which is what allows the block
                // to capture local variables by reference.
                context->performAndWait([&] {
                    if (const auto item = stack->fetchPasswordItem(fileItem.fileObject.name(),
                                                                   fileItem.fileObject.size())) {
                        context->deleteObject(item);
                        stack->saveContext();
                    }
                });
            }
        }
        showHUD(localized("Error.Password"), HudType::Error);
        return;
    }
    // An input error while parsing a volume set is taken as a sign that other volumes are missing.
    // This case and the password case return before Extract_Failed is counted, so that event
    // covers only the remaining failures.
    if (wrapper->isVolumes() && wrapper->parseError() == VQEngineError::Input) {
        showHUD(localized("Error.MissingOtherVolumes"), HudType::Error);
        return;
    }
    VQAnalytics::trackEvent(QStringLiteral("Extract_Failed"));
    // A folder that cannot be written makes every archive fail; the archive is not to blame.
    if (!destination.isEmpty() &&
        !VQBookMarkCacher::shared().isAccessible(QUrl::fromLocalFile(destination),
                                                 VQBookMarkCacher::Access::write)) {
        showDestinationNotWritable(destination);
        return;
    }
    // The name is looked at only after the extraction has failed, so a file of this kind that does
    // extract gives no message.
    if (VQFileControl::checkNameTypeForDMS(fileItem.fileObject.url().fileName())) {
        showHUD(localized("Error.Invalid.DMS.Files"), HudType::Error);
        return;
    }
    showErrorAlert(VQError::extractError, window(), fileItem.fileObject.url());
}

void VQViewController::handleExtractedFolder(const QString& resultPath, const VQFile&)
{
    if (!VQUtil::boolForKey(VQSettingsKeys::CheckSuspiciousFile) || resultPath.isEmpty())
        return;
    // No scan result and an empty one are treated alike: both go on to the reveal at the end.
    const std::optional<QStringList> suspicious = scanForSuspiciousFiles(resultPath);
    if (suspicious && !suspicious->isEmpty()) {
        QPointer<VQViewController> self(this);
        // With suspicious files the reveal is put off and handed to the sheet as its cancel
        // callback, so the file manager does not open before the user has answered. The setting is
        // read when the callback runs, so a change made meanwhile counts.
        presentSecureExtractSheet(*suspicious, resultPath, [self, resultPath] {
            if (self && VQUtil::boolForKey(VQSettingsKeys::OpenTargetExtractFolder))
                VQFileRevealer::shared().activateFileViewerSelectingURLs(
                    {QUrl::fromLocalFile(resultPath)});
        });
        return;
    }
    if (VQUtil::boolForKey(VQSettingsKeys::OpenTargetExtractFolder))
        VQFileRevealer::shared().activateFileViewerSelectingURLs({QUrl::fromLocalFile(resultPath)});
}

void VQViewController::cleanUpExtractedFolder(const QString& resultPath, std::function<void()> then)
{
    // Both settings are read here, before the job is handed over, so the worker uses the values
    // that held when the extraction ended.
    const bool allHidden = VQUtil::boolForKey(VQSettingsKeys::IgnoreAllHiddenFile);
    const bool tempFiles = VQUtil::boolForKey(VQSettingsKeys::IgnoreTempFile);
    QPointer<VQViewController> self(this);
    // The walk can be long on a big result; it must not hold up the window.
    operationQueueManager()->actionQueue()->threadPool()->start(
        [self, resultPath, allHidden, tempFiles, then] {
            VQExtractedFolderCleaner::clean(resultPath, allHidden, tempFiles);
            if (!then)
                return;
            // Posted to the application object, which lives on the GUI thread and outlasts this
            // window. The pointer is then checked on the thread that destroys widgets, so the
            // window cannot disappear between the check and the call. Posting to the window would
            // mean using it from the worker, where it could go at any moment.
            QMetaObject::invokeMethod(
                qApp,
                [self, then] {
                    if (self)
                        then();
                },
                Qt::QueuedConnection);
        });
}
