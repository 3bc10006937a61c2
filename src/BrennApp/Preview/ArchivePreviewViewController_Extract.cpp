// Extraction from the preview window: the whole archive through the library's extraction
// (the main window's road, without its queue), or the selected entries delivered into a
// folder: those this window extracted whole are copied from the preview cache, the others
// are extracted into the cache first, all in one run, then copied. Copies are made on a
// worker and never replace anything in the folder; results come back to the GUI thread.
#include "ArchivePreviewViewController.h"

#include "UnarchiveProgressViewController.h"

#include "BrennApp/Common/NotificationsManager.h"
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQMessageHUD.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <cstdio>

// State of one extraction of the whole archive, shared by the sheet's Cancel handler, the worker
// and the completion. The window also lists it in m_extractAllRuns until the completion takes it
// out.
struct ArchivePreviewViewController::ExtractAllRun
{
    VQLAWrapperPtr wrapper;
    // Atomic because Cancel sets it while the worker's parse callback may be reading it. It also
    // outlives the wrapper's own stop request, which a run clears when it begins.
    std::atomic<bool> cancelRequested{false};
};

// Bookkeeping for one request to deliver entries into a folder. The callbacks still on their way
// share it, so it can outlast the window: completion and ended are called even when owner has
// become null.
struct ArchivePreviewViewController::DeliveryBatch
{
    QPointer<ArchivePreviewViewController> owner;
    QString folder;
    DeliveryCompletion completion;
    DeliveriesEnded ended;
    // Entries not yet accounted for. A result and a skipped entry both lower it, and the batch
    // ends when it reaches zero.
    qsizetype pending = 0;
    bool finished = false;
    bool toldCopyFailure = false;
    // In order of arrival, not of selection: entries copied from the cache usually come before
    // those that had to be extracted. Skipped entries leave no result here.
    QList<EntryDelivery> results;
};

void ArchivePreviewViewController::extractAllAction()
{
    if (!m_previewFile || m_closing)
        return;
    // Copied now because the sheet answers later, when the window may show another archive or
    // none. The folder chosen then still belongs to the archive it was asked for.
    const ArchivePreviewFile file = *m_previewFile;
    QPointer<ArchivePreviewViewController> self(this);
    chooseFolderSheet(window(), localized("OpenPanel.SelectExtractLocation.Message"),
                      localized("OpenPanel.ExtractHere"),
                      QUrl::fromLocalFile(QFileInfo(file.path()).absolutePath()),
                      [self, file](std::optional<QUrl> folder) {
                          if (self)
                              self->extractAll(folder, file);
                      });
}

// Runs the whole extraction on a worker and ends in the completion block, which emits
// extractAllEnded once with one of four outcomes: stopped, extracted, nothing to extract, or
// failed. An empty folder value means that none was chosen, and nothing starts.
void ArchivePreviewViewController::extractAll(const std::optional<QUrl>& folder,
                                              const ArchivePreviewFile& file)
{
    if (!folder || m_closing)
        return;
    auto run = std::make_shared<ExtractAllRun>();
    run->wrapper = std::make_shared<VQLAWrapper>();
    // The worker captures this pointer rather than reading run->wrapper, which the completion
    // resets.
    const VQLAWrapperPtr wrapper = run->wrapper;
    wrapper->setDelegate(this);
    wrapper->setArchiveTag(0);
    wrapper->setArchiveObject(file);
    QPointer<UnarchiveProgressViewController> sheet =
        makeProgressController([run] { stopExtractAll(*run); });
    m_extractAllRuns.append(run);
    // Paired with the runEnded() that closes the completion. Every outcome there must reach that
    // call while the window lives, or the window goes on counting a run in flight.
    runStarted();

    const bool unlinkOnSuccess = VQUtil::boolForKey(VQSettingsKeys::DeleteArchiveFile);
    const QString destination = folder->toLocalFile();
    QPointer<ArchivePreviewViewController> self(this);
    VQLAProgressBlock progress = [self, sheet](double fraction, VQLAWrapper*) {
        // Written as a negated comparison so that NaN is turned away along with zero and negative
        // values. The sheet is not even scheduled before the first real progress.
        if (!self || !sheet || self->m_closing || !(fraction > 0))
            return;
        // Harmless to repeat for each report: the first call marks the sheet as scheduled, and
        // later ones return at once.
        self->scheduleProgressSheet(sheet);
        sheet->updateProgress(fraction);
    };
    VQLACompleteBlock completion = [self, sheet, run, file](bool success, bool cancelled,
                                                            const QString& path,
                                                            VQLABaseWrapper* ended) {
        if (sheet)
            sheet->dismiss();
        // Either sign is enough. The flag covers a Cancel whose stop request was cleared when the
        // run began; the wrapper covers a stop that did not come through the sheet.
        const bool stoppedByUser = run->cancelRequested || (ended && ended->isStopRequested());
        // In saved-password mode the library reports every failure as cancelled.
        const bool triedSavedPasswords = ended && ended->isTry();
        run->wrapper.reset();
        if (!self)
            return;
        self->m_extractAllRuns.removeOne(run);
        // Success is tested first, so a Cancel pressed too late to stop anything still reports the
        // extracted files. With success false and cancelled true, a run that tried saved passwords
        // goes on to the failure branch unless the user stopped it; without saved passwords it
        // counts as cancelled.
        if (!success && (stoppedByUser || (cancelled && !triedSavedPasswords))) {
            emit self->extractAllEnded(false, true, QString());
        } else if (success && !path.isEmpty()) {
            NotificationsManager::shared().showExtractSuccessNotification(path);
            const VQLibArchivePasswordPtr record = ended ? ended->inputPwdStruct() : nullptr;
            const QString password = record ? record->password() : QString();
            if (!password.isEmpty() &&
                VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword)) {
                // Written to the password book on a worker, as the book is read on one too. The
                // lambda holds copies of the file and password, so it does not depend on the
                // window.
                VQArchiveKit::dispatchGlobal([file, password] {
                    VQPasswordManager::shared().rememberWorkingPassword(file.url(), file.name(),
                                                                        file.size(), password);
                });
            }
            if (VQUtil::boolForKey(VQSettingsKeys::OpenTargetExtractFolder))
                VQFileRevealer::shared().activateFileViewerSelectingURLs(
                    {QUrl::fromLocalFile(path)});
            emit self->extractAllEnded(true, false, path);
        } else if (success) {
            // The archive held nothing to extract: done, with nothing to show or reveal.
            emit self->extractAllEnded(true, false, QString());
        } else {
            NotificationsManager::shared().showExtractFailedNotification(file.path());
            const VQLibArchivePasswordPtr record = ended ? ended->inputPwdStruct() : nullptr;
            // The window's working password is dropped when the record reports this, so it is not
            // offered again as one that works. The mutex is the one the entry extraction takes
            // when it stores that password.
            if (record && record->pwdFailedBreak()) {
                QMutexLocker lock(&self->m_passwordMutex);
                self->m_workingPassword.reset();
            }
            // The notification and the signal go out even while the window closes; only the error
            // shown in the window is held back.
            if (!self->m_closing)
                self->showLoadError(ended);
            emit self->extractAllEnded(false, false, QString());
        }
        self->runEnded();
    };

    VQArchiveKit::dispatchGlobal(
        [run, wrapper, file, destination, unlinkOnSuccess, progress, completion] {
            // The password book is read here, not on the GUI thread.
            VQPasswordManager& book = VQPasswordManager::shared();
            const QString saved =
                book.retrievePasswordMatching(file.name(), file.size()).value_or(QString());
            const QStringList notes = book.retrievePasswordNotes();
            // Called on this worker, the library runs the whole extraction here.
            wrapper->unarchiveFile(
                file.path(), destination, notes, saved, unlinkOnSuccess,
                [run](qint32 parseResult, VQLAWrapper* parsed) {
                    std::fprintf(stdout, "parsed with: %d\n", int(parseResult));
                    // A run clears the stop request when it begins: a Cancel pressed before
                    // the parse must still stop it.
                    if (run->cancelRequested)
                        parsed->setIsStop(true);
                },
                progress, completion);
        });
}

void ArchivePreviewViewController::stopExtractAll(ExtractAllRun& run)
{
    // The flag goes first. If the run clears the stop request between these two steps, the parse
    // callback finds the flag and asks again. In the other order, the callback could look before
    // the flag was set and the Cancel would be lost.
    run.cancelRequested = true;
    // Null once the run has ended; a late Cancel then changes nothing but the flag.
    if (const VQLAWrapperPtr running = run.wrapper)
        running->setIsStop(true);
}

void ArchivePreviewViewController::extractSelectedEntriesAction()
{
    // Checked here only to avoid a pointless sheet. The selection is read again in
    // extractSelected(), so what is delivered is what is selected when the folder is chosen.
    if (selectedItems().isEmpty() || m_closing)
        return;
    QPointer<ArchivePreviewViewController> self(this);
    chooseFolderSheet(window(), QString(), QString(), QUrl(), [self](std::optional<QUrl> folder) {
        if (self)
            self->extractSelected(folder);
    });
}

void ArchivePreviewViewController::extractSelected(const std::optional<QUrl>& folder)
{
    if (!folder || m_closing)
        return;
    const QList<VQLAArchiveFileItemPtr> items = selectedItems();
    if (items.isEmpty())
        return;
    const QString folderPath = folder->toLocalFile();
    const bool reveal = VQUtil::boolForKey(VQSettingsKeys::OpenTargetExtractFolder);
    // Filled by the callback for each entry and read by the one for the end of the batch. It stays
    // empty when revealing is switched off or every copy failed, and then nothing is revealed.
    auto revealed = std::make_shared<QList<QUrl>>();
    copyOrExtractEntries(
        items, *folder,
        [folderPath, reveal, revealed](const EntryDelivery& delivery) {
            if (delivery.error) {
                // Names the folder, since a failed delivery has no path of its own.
                NotificationsManager::shared().showExtractFailedNotification(folderPath);
                return;
            }
            if (reveal)
                revealed->append(QUrl::fromLocalFile(delivery.path));
            NotificationsManager::shared().showExtractSuccessNotification(delivery.path);
        },
        [revealed](const QList<EntryDelivery>&) {
            // One request for all of them: the file manager opens a window per request.
            if (!revealed->isEmpty())
                VQFileRevealer::shared().activateFileViewerSelectingURLs(*revealed);
        });
    // The folder is shown while the entries still on their way arrive, whatever
    // "OpenTargetExtractFolder" says.
    QDesktopServices::openUrl(*folder);
}

// Asks what this window remembers, not what is on disk; copyCachedEntries() finds out whether the
// files are still there. An entry with no place in the cache has an empty path, skips the loop and
// counts as not extracted.
bool ArchivePreviewViewController::extractedWholeHere(const VQLAArchiveFileItem& item) const
{
    if (!m_previewFile)
        return false;
    const QString cache = VQLAPreviewWrapper::cacheFolderPath(m_previewFile->path());
    QString path = VQLAPreviewWrapper::itemPath(m_previewFile->path(), item);
    // The entry, or a folder above it that came out whole with everything below it. A
    // folder that only holds the entries that were looked at does not count.
    while (path.size() > cache.size() && path.startsWith(cache)) {
        // With the cache at /c and only /c/a recorded, the entry a/b/f.txt is looked up as
        // /c/a/b/f.txt, /c/a/b and then /c/a, which matches. Without a match the next step leaves
        // /c, no longer than the cache folder, and the loop ends.
        if (m_cachedEntries.contains(path))
            return true;
        path.truncate(path.lastIndexOf(QLatin1Char('/')));
    }
    return false;
}

// Looks at the disk on each call, so it is asked just before the copy is made. A null result means
// that neither place holds the entry and it has to be extracted again.
QString ArchivePreviewViewController::CacheCopy::source() const
{
    // The place the library uses, else the one inside a folder named after the archive,
    // where some engines put entries.
    const VQFileControl& files = VQFileControl::sharedInstance();
    if (files.checkFilePathExist(cachePath))
        return cachePath;
    if (files.checkFilePathExist(altPath))
        return altPath;
    return QString();
}

// Gives one copy for each item, in the same order: exportDragEntries() picks from the result by
// the item's index, so nothing may be left out here. The items must not be null.
QList<ArchivePreviewViewController::CacheCopy>
ArchivePreviewViewController::cacheCopies(const QList<VQLAArchiveFileItemPtr>& items) const
{
    QList<CacheCopy> copies;
    const QString archive = m_previewFile ? m_previewFile->path() : QString();
    for (const VQLAArchiveFileItemPtr& item : items) {
        // Only the entry's own name: the folders above it in the archive are not made.
        copies.append({item, VQLAPreviewWrapper::itemPath(archive, *item),
                       VQLAPreviewWrapper::itemPathAlt(archive, *item), item->relativePath()});
    }
    return copies;
}

// Splits the entries into those to copy now and those to extract first, and counts both in one
// batch. The completion is called for each result and ended once, after the last; either may be
// called before this returns.
void ArchivePreviewViewController::copyOrExtractEntries(const QList<VQLAArchiveFileItemPtr>& items,
                                                        const QUrl& folder,
                                                        DeliveryCompletion completion,
                                                        DeliveriesEnded ended)
{
    auto batch = std::make_shared<DeliveryBatch>();
    batch->owner = this;
    batch->folder = folder.toLocalFile();
    batch->completion = std::move(completion);
    batch->ended = std::move(ended);
    if (!m_previewFile || m_closing) {
        // Counts as one failed delivery without an entry, so the caller still gets its completion
        // and its end.
        batch->pending = 1;
        deliveryEnded(batch, {nullptr, QString(), VQError::extractError, QString()});
        return;
    }
    QList<VQLAArchiveFileItemPtr> cached;
    QList<VQLAArchiveFileItemPtr> uncached;
    for (const VQLAArchiveFileItemPtr& item : items) {
        // Null items are dropped before counting; otherwise the batch would wait for results that
        // never come.
        if (!item)
            continue;
        std::fprintf(stdout, "try copy temp file ==> %s\n", qPrintable(item->fullPath()));
        (extractedWholeHere(*item) ? cached : uncached).append(item);
    }
    // Set before any work starts, because an extraction that is refused counts its entries off at
    // once.
    batch->pending = cached.size() + uncached.size();
    if (batch->pending == 0) {
        // Nothing to deliver: the batch ends with an empty list, and the completion is not called.
        batch->pending = 1;
        deliveriesSkipped(batch, 1);
        return;
    }
    if (cached.isEmpty()) {
        extractThenCopy(batch, uncached);
        return;
    }
    // Copies removed behind our back are extracted again, with the others, in one run.
    QPointer<ArchivePreviewViewController> self(this);
    // The callback comes even when no copy is missing, as it also starts the uncached entries.
    // With 3 cached and 2 uncached entries, and one cached file gone, 2 files are copied while 2 +
    // 1 = 3 are extracted; pending starts at 5 and covers them all.
    copyCachedEntries(batch, cached,
                      [self, batch, uncached](const QList<VQLAArchiveFileItemPtr>& missing) {
                          if (self)
                              self->extractThenCopy(batch, uncached + missing);
                          else
                              deliveriesSkipped(batch, uncached.size() + missing.size());
                      });
}

// The copies that follow get no handler for missing entries. One that is still not in the cache
// after its extraction is reported as a copy failure instead of being extracted again without end.
void ArchivePreviewViewController::extractThenCopy(const std::shared_ptr<DeliveryBatch>& batch,
                                                   const QList<VQLAArchiveFileItemPtr>& items)
{
    // Every cached copy was found and nothing else was asked for. The batch is left alone, since
    // the copies under way count themselves off.
    if (items.isEmpty())
        return;
    QStringList paths;
    for (const VQLAArchiveFileItemPtr& item : items)
        paths.append(item->fullPath());
    std::fprintf(stdout, "try extract file ==> (%s)\n",
                 qPrintable(paths.join(QLatin1String(", "))));
    QPointer<ArchivePreviewViewController> self(this);
    const quint64 extraction =
        runEntryExtraction(m_previewFile->path(), items, nullptr, nullptr, nullptr,
                           [self, batch, items](const QString&, bool success, bool) {
                               // A failed or stopped extraction has told the user (or was the
                               // user's stop).
                               if (success && self && !self->m_closing)
                                   self->copyCachedEntries(batch, items, nullptr);
                               else
                                   deliveriesSkipped(batch, items.size());
                           });
    // A closing window refuses the run with 0 and never calls the callback above, so the entries
    // are counted off here.
    if (extraction == 0)
        deliveriesSkipped(batch, items.size());
}

// Finds and copies the files on a worker. A missing handler is called once with the entries that
// have no file, possibly none; without a handler each of them becomes a failed delivery.
void ArchivePreviewViewController::copyCachedEntries(
    const std::shared_ptr<DeliveryBatch>& batch, const QList<VQLAArchiveFileItemPtr>& items,
    std::function<void(const QList<VQLAArchiveFileItemPtr>&)> missing)
{
    // Worked out before the worker starts, as it reads the window's current archive. The worker
    // then needs only these paths and names.
    const QList<CacheCopy> copies = cacheCopies(items);
    QPointer<ArchivePreviewViewController> self(this);
    // The cache is not deleted while copies are read from it.
    runStarted();
    VQArchiveKit::dispatchGlobal([self, batch, copies, missing] {
        const VQFileControl& files = VQFileControl::sharedInstance();
        QList<std::pair<CacheCopy, QString>> found;
        QList<VQLAArchiveFileItemPtr> lost;
        for (const CacheCopy& copy : copies) {
            if (const QString source = copy.source(); !source.isNull())
                found.append({copy, source});
            else
                lost.append(copy.item);
        }
        // Before the copies: whatever has to be extracted starts at once.
        if (missing || !lost.isEmpty()) {
            // Posted ahead of the final runEnded() below, so a new extraction is counted before
            // this run is counted off and the cache stays in between.
            safe_dispatch_async_main([batch, lost, missing] {
                if (missing) {
                    missing(lost);
                    return;
                }
                for (const VQLAArchiveFileItemPtr& item : lost)
                    deliveryEnded(batch, {item, QString(), VQError::copyFileError, QString()});
            });
        }
        for (const auto& [copy, source] : std::as_const(found)) {
            std::fprintf(stdout, "copy %s to %s\n", qPrintable(source),
                         qPrintable(batch->folder + QLatin1Char('/') + copy.name));
            QString reason;
            // The returned path is the one to report, since the copy may not have kept the entry's
            // name. Null means failure, with the system's words in reason.
            const QString target = files.copyItemToFreeName(source, batch->folder, copy.name,
                                                            VQFileControl::CopyKind::copy, &reason);
            if (target.isNull())
                std::fprintf(stdout, "%s\n", qPrintable(reason));
            EntryDelivery delivery{copy.item, target, std::nullopt, reason};
            if (target.isNull())
                delivery.error = VQError::copyFileError;
            // Posting each result keeps the batch's count and list on the GUI thread, so they need
            // no lock. The worker itself only reads the folder.
            safe_dispatch_async_main([batch, delivery] { deliveryEnded(batch, delivery); });
        }
        safe_dispatch_async_main([self] {
            if (self)
                self->runEnded();
        });
    });
}

void ArchivePreviewViewController::deliveryEnded(const std::shared_ptr<DeliveryBatch>& batch,
                                                 const EntryDelivery& delivery)
{
    // A batch reports its end once; a result that comes after it is dropped.
    if (batch->finished)
        return;
    // Stored before the entry is counted off below, because that step may end the batch and hand
    // the list over.
    batch->results.append(delivery);
    // Only copy errors are told here: a failed extraction has its own alert. Ten failed copies
    // onto a full disk still give one message.
    if (delivery.error == VQError::copyFileError && !batch->toldCopyFailure && batch->owner &&
        !batch->owner->m_closing) {
        batch->toldCopyFailure = true;
        // Once per delivery, with the system's reason: a full disk, a folder that went away.
        QString text = localized("Error.CopyFile");
        if (!delivery.reason.isEmpty())
            text += QLatin1Char(' ') + delivery.reason;
        showMessageHUD(batch->owner, text, HudType::Error, true);
    }
    if (batch->completion)
        batch->completion(delivery);
    deliveriesSkipped(batch, 1);
}

// Counts entries off without a result, and ends the batch when none are left. deliveryEnded()
// comes through here too, so this is the one place where a batch finishes.
void ArchivePreviewViewController::deliveriesSkipped(const std::shared_ptr<DeliveryBatch>& batch,
                                                     qsizetype count)
{
    batch->pending -= count;
    if (batch->finished || batch->pending > 0)
        return;
    // Set before the callback, so that anything it triggers finds the batch closed and cannot end
    // it twice.
    batch->finished = true;
    if (batch->ended)
        batch->ended(batch->results);
    // Read after the callback, which may have led to the window's deletion; the pointer is null
    // then and no signal is sent.
    if (ArchivePreviewViewController* owner = batch->owner) {
        QStringList paths;
        int failures = 0;
        // Skipped entries appear in neither figure. Of 5 entries with 2 skipped and 1 failed copy,
        // the signal carries 2 paths and 1 failure.
        for (const EntryDelivery& delivery : std::as_const(batch->results)) {
            if (delivery.error)
                ++failures;
            else
                paths.append(delivery.path);
        }
        emit owner->entriesDelivered(paths, failures);
    }
}
