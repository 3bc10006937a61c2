// Showing the selected entry in the pane and opening entries by double click: entries are
// extracted into the preview cache once per window (one at a time; a new selection stops
// the one before) and shown from there; the progress sheet and the pane's progress circle
// follow the extraction.
#include "ArchivePreviewViewController.h"

#include "ProgressCircleView.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "UnarchiveProgressViewController.h"

#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQErrorAlert.h"
#include "BrennApp/Common/VQSafeOpen.h"
#include "BrennApp/Common/VQUtil.h"
#include "SharedWidgets/VQQuickLookView.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {
// Runs shorter than this show no progress sheet.
constexpr int kProgressSheetDelayMs = 300;
constexpr char kSheetScheduled[] = "sheetScheduled";

// Whether extracting one of paths writes where extracting one of running does: the same
// entry, or a folder and an entry below it.
bool writesWhatIsBeingWritten(const QStringList& paths, const QStringList& running)
{
    const auto overlap = [](const QString& a, const QString& b) {
        return a == b || a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
    };
    return std::any_of(paths.cbegin(), paths.cend(), [&](const QString& path) {
        return std::any_of(running.cbegin(), running.cend(),
                           [&](const QString& other) { return overlap(path, other); });
    });
}
} // namespace

void ArchivePreviewViewController::showPreviewFile()
{
    if (!m_preview)
        return;
    m_preview->setPreviewItemURL(m_previewFileUrl);
    m_previewLabel->hide();
    m_progressCircle->hide();
    if (!m_previewFileUrl.isEmpty() &&
        VQUtil::url(m_previewFileUrl, VQUtil::kUTTypeAudiovisualContent))
        showVideoPromoteView(m_previewFileUrl);
    else
        removeVideoPromoteViews();
    if (!m_previewFileUrl.isEmpty())
        emit previewFileShown(m_previewFileUrl);
}

void ArchivePreviewViewController::showVideoPromoteView(const QUrl& url)
{
    removeVideoPromoteViews();
    emit videoPromoteViewRequested(url);
    const VideoPromoteViewFactory& factory = videoPromoteViewFactory();
    QWidget* view = factory ? factory(url) : nullptr;
    if (!view)
        return;
    view->setObjectName(QString::fromLatin1(videoPromoteViewName));
    view->setParent(m_previewContainerView);
    static_cast<QGridLayout*>(m_previewContainerView->layout())->addWidget(view, 0, 0);
    view->raise();
    view->show();
    // Counted only when a view is really there to be seen.
    VQAnalytics::trackEvent(QStringLiteral("VideoPromoteView_ShownFromExtracter"));
}

void ArchivePreviewViewController::removeVideoPromoteViews()
{
    const QString name = QString::fromLatin1(videoPromoteViewName);
    for (QWidget* view :
         m_previewContainerView->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly))
        view->deleteLater();
}

bool ArchivePreviewViewController::isCachedInThisWindow(const VQLAArchiveFileItem& item,
                                                        bool requireContent) const
{
    if (!m_previewFile)
        return false;
    const QString path = VQLAPreviewWrapper::itemPath(m_previewFile->path(), item);
    // Only what this window extracted counts: a file of the same name may be half
    // written by another run, or left by one that ended with its window.
    if (path.isEmpty() || !m_cachedEntries.contains(path))
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    return !requireContent || info.isDir() || info.size() > 0;
}

void ArchivePreviewViewController::outlineSelectionChanged()
{
    // A click changes the selection and the current row: both are handled at once, later.
    if (m_selectionChangePending)
        return;
    m_selectionChangePending = true;
    QMetaObject::invokeMethod(this, &ArchivePreviewViewController::handleSelectionChange,
                              Qt::QueuedConnection);
}

void ArchivePreviewViewController::handleSelectionChange()
{
    m_selectionChangePending = false;
    QItemSelectionModel* selection = m_archiveContentListView->selectionModel();
    QModelIndex row = selection->currentIndex();
    if (!row.isValid() || !selection->isSelected(row)) {
        const QModelIndexList rows = selection->selectedRows();
        row = rows.isEmpty() ? QModelIndex() : rows.last();
    }
    if (row.isValid())
        previewSelectedItem(row);
}

void ArchivePreviewViewController::previewSelectedItem(const QModelIndex& index)
{
    if (m_rootItems.isEmpty() || !m_previewFile || m_closing)
        return;
    const VQLAArchiveFileItemPtr item = itemForIndex(index);
    if (!item)
        return;
    if (m_viewingItem && m_viewingItem != item) {
        // A new selection: the entry on its way is not wanted any more (what is being
        // delivered into a folder meanwhile still is).
        stopEntryExtraction(m_viewingExtraction);
        m_viewingItem.reset();
        ++m_viewingRun;
    }
    if (isCachedInThisWindow(*item, true)) {
        m_previewFileUrl =
            QUrl::fromLocalFile(VQLAPreviewWrapper::itemPath(m_previewFile->path(), *item));
        showPreviewFile();
        return;
    }
    if (ArchiveEntryModel::isDirectoryItem(*item) || m_viewingItem == item)
        return;
    extractForViewing(item, false);
}

void ArchivePreviewViewController::doubleClick(const QModelIndex& index)
{
    if (m_rootItems.isEmpty() || !m_previewFile || m_closing)
        return;
    const VQLAArchiveFileItemPtr item = itemForIndex(index);
    if (!item || ArchiveEntryModel::isDirectoryItem(*item))
        return;
    if (isCachedInThisWindow(*item, false)) {
        openCachedEntry(VQLAPreviewWrapper::itemPath(m_previewFile->path(), *item));
        return;
    }
    if (m_viewingItem == item) {
        // The click before the double click already asked for it.
        m_openWhenExtracted = true;
        return;
    }
    if (m_viewingItem) {
        stopEntryExtraction(m_viewingExtraction);
        m_viewingItem.reset();
        ++m_viewingRun;
    }
    extractForViewing(item, true);
}

void ArchivePreviewViewController::openCachedEntry(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (VQSafeOpen::openWithDefaultApplication(url))
        return;
    // A file that would run as a program is only shown.
    m_previewFileUrl = url;
    showPreviewFile();
}

void ArchivePreviewViewController::extractForViewing(const VQLAArchiveFileItemPtr& item, bool open)
{
    {
        QMutexLocker lock(&m_passwordMutex);
        m_isPreviewNeedPassword = false;
        m_isPreviewPasswordError = false;
        m_passwordReadFromPreviewLoad.reset();
        m_passwordQuestionCancelled = false;
    }
    const quint64 run = ++m_viewingRun;
    m_viewingItem = item;
    m_openWhenExtracted = open;
    // Opening by double click keeps no password-book record; a selection does.
    const bool bookkeeping = !open;
    QPointer<ArchivePreviewViewController> self(this);
    m_viewingExtraction = runEntryExtraction(
        m_previewFile->path(), {item},
        [self] {
            self->m_progressCircle->setValue(0);
            self->m_progressCircle->show();
            self->m_progressCircle->raise();
        },
        [self, run](double fraction) {
            if (self->m_viewingRun == run)
                self->m_progressCircle->setValue(fraction);
        },
        nullptr,
        [self, run, item, bookkeeping](const QString& folder, bool success, bool) {
            if (self->m_viewingRun != run)
                return; // a newer selection took over
            self->m_viewingItem.reset();
            const bool open = std::exchange(self->m_openWhenExtracted, false);
            if (!success || folder.isEmpty())
                return;
            self->m_progressCircle->hide();
            if (bookkeeping)
                self->updatePasswordBook();
            const QString path = VQLAPreviewWrapper::itemPath(self->m_previewFile->path(), *item);
            const QModelIndex current = self->m_archiveContentListView->currentIndex();
            if (self->itemForIndex(current) == item) {
                self->m_previewFileUrl = QUrl::fromLocalFile(path);
                self->showPreviewFile();
            }
            if (open)
                self->openCachedEntry(path);
        });
}

void ArchivePreviewViewController::scheduleProgressSheet(UnarchiveProgressViewController* sheet)
{
    if (!sheet || sheet->isPresented() || sheet->property(kSheetScheduled).toBool())
        return;
    sheet->setProperty(kSheetScheduled, true);
    // A short run ends before its sheet would show: a sheet that only flashes, and takes
    // the pointer from a press that was about to become a drag, helps nobody.
    QPointer<ArchivePreviewViewController> self(this);
    QPointer<UnarchiveProgressViewController> guard(sheet);
    QTimer::singleShot(kProgressSheetDelayMs, this, [self, guard] {
        if (!self || !guard || self->m_closing)
            return;
        // Not while entries are dragged: it would come up under the pointer.
        if (self->m_dragging)
            self->m_sheetsAfterDrag.append(guard);
        else
            guard->presentAsSheet(self);
    });
}

UnarchiveProgressViewController*
ArchivePreviewViewController::makeProgressController(std::function<void()> cancelHandler)
{
    auto* controller = new UnarchiveProgressViewController(this);
    controller->setButtonActionHandler(std::move(cancelHandler));
    return controller;
}

void ArchivePreviewViewController::extractEntriesForPreview(
    const QString& archivePath, const QList<VQLAArchiveFileItemPtr>& items,
    std::function<void()> onStart, std::function<void(double)> onProgress,
    std::function<void()> cancel, std::function<void(const QString& folder, bool ok)> completion)
{
    QPointer<ArchivePreviewViewController> self(this);
    runEntryExtraction(archivePath, items, std::move(onStart), std::move(onProgress),
                       std::move(cancel),
                       [self, completion](const QString& folder, bool success, bool) {
                           if (success && !folder.isEmpty() && completion && !self->m_closing)
                               completion(folder, true);
                       });
}

quint64 ArchivePreviewViewController::runEntryExtraction(const QString& archivePath,
                                                         const QList<VQLAArchiveFileItemPtr>& items,
                                                         std::function<void()> onStart,
                                                         std::function<void(double)> onProgress,
                                                         std::function<void()> cancel,
                                                         EntryExtractionEnded ended, bool showSheet)
{
    if (m_closing)
        return 0;
    QStringList paths;
    for (const VQLAArchiveFileItemPtr& item : items) {
        // An unsafe name has no place in the cache: its extraction writes nothing.
        if (const QString path =
                item ? VQLAPreviewWrapper::itemPath(archivePath, *item) : QString();
            !path.isNull())
            paths.append(path);
    }
    if (writesWhatIsBeingWritten(paths, m_extractingPaths)) {
        QPointer<ArchivePreviewViewController> self(this);
        const quint64 number = m_lastWaitingNumber--;
        m_waitingExtractions.append(
            {number, paths,
             [self, archivePath, items, onStart, onProgress, cancel, ended, showSheet] {
                 QList<VQLAArchiveFileItemPtr> rest;
                 for (const VQLAArchiveFileItemPtr& item : items) {
                     if (!item || !self->extractedWholeHere(*item))
                         rest.append(item);
                 }
                 if (rest.isEmpty()) {
                     if (ended)
                         ended(VQLAPreviewWrapper::cacheFolderPath(archivePath), true, false);
                 } else if (self->runEntryExtraction(archivePath, rest, onStart, onProgress, cancel,
                                                     ended, showSheet) == 0 &&
                            ended) {
                     ended(QString(), false, false);
                 }
             },
             ended});
        return number;
    }
    m_extractingPaths += paths;
    ++m_entryExtractionsStarted;
    // The sheet stops this extraction only: another may be delivering entries meanwhile.
    auto extraction = std::make_shared<quint64>(0);
    const VQLAPreviewWrapperPtr wrapper = m_previewWrapper;
    QPointer<UnarchiveProgressViewController> sheet;
    if (showSheet) {
        sheet = makeProgressController([wrapper, extraction, cancel] {
            wrapper->stopExtraction(*extraction);
            if (cancel)
                cancel();
        });
    }
    if (onStart)
        onStart();
    const int wrongPasswordsBefore = m_wrongPasswordReports;
    QPointer<ArchivePreviewViewController> self(this);
    runStarted();
    *extraction = m_previewWrapper->extractSelectedEntries(
        archivePath, items,
        [self, sheet, onProgress](double fraction, VQLAPreviewWrapper*) {
            if (!self || self->m_closing || !(fraction > 0))
                return;
            if (sheet) {
                self->scheduleProgressSheet(sheet);
                sheet->updateProgress(fraction);
            }
            if (onProgress)
                onProgress(fraction);
        },
        [self, sheet, items, paths, archivePath, ended,
         wrongPasswordsBefore](const QString& folder, bool success, bool stopped) {
            if (sheet)
                sheet->dismiss();
            if (!self)
                return;
            const bool noWrongPassword = self->m_wrongPasswordReports == wrongPasswordsBefore;
            if (success && !folder.isEmpty()) {
                for (const VQLAArchiveFileItemPtr& item : items) {
                    const QString path =
                        item ? VQLAPreviewWrapper::itemPath(archivePath, *item) : QString();
                    if (!path.isEmpty())
                        self->m_cachedEntries.insert(path);
                }
                // The password the wrapper holds has now proved itself.
                QMutexLocker lock(&self->m_passwordMutex);
                if (noWrongPassword && self->m_lastPasswordGiven &&
                    !self->m_lastPasswordGiven->isEmpty())
                    self->m_workingPassword = self->m_lastPasswordGiven;
            }
            if (!self->m_closing) {
                if (stopped) {
                    // The stop is withdrawn once no other extraction of this window needs it.
                    if (self->m_runsInFlight <= 1)
                        self->m_previewWrapper->setIsStopExtract(false);
                } else if (!success || folder.isEmpty()) {
                    // A wrong password has its own alert; one message is enough.
                    if (noWrongPassword && self->m_previewFile)
                        showErrorAlert(VQError::extractError, self->window(),
                                       self->m_previewFile->url());
                }
            }
            for (const QString& path : paths)
                self->m_extractingPaths.removeOne(path);
            if (ended)
                ended(folder, success && !folder.isEmpty(), stopped);
            // Before this run counts as ended: the window's cache stays while they run.
            self->resumeWaitingExtractions();
            self->runEnded();
        });
    return *extraction;
}

void ArchivePreviewViewController::stopEntryExtraction(quint64 extraction)
{
    for (auto it = m_waitingExtractions.begin(); it != m_waitingExtractions.end(); ++it) {
        if (it->number == extraction) {
            const EntryExtractionEnded ended = it->ended;
            m_waitingExtractions.erase(it);
            if (ended)
                ended(QString(), false, true);
            return;
        }
    }
    m_previewWrapper->stopExtraction(extraction);
}

void ArchivePreviewViewController::resumeWaitingExtractions()
{
    // In the order they came; one that starts now holds up the later ones it overlaps.
    for (qsizetype i = 0; i < m_waitingExtractions.size();) {
        if (!m_closing &&
            writesWhatIsBeingWritten(m_waitingExtractions.at(i).paths, m_extractingPaths)) {
            ++i;
            continue;
        }
        const WaitingExtraction waiting = m_waitingExtractions.takeAt(i);
        if (m_closing) {
            if (waiting.ended)
                waiting.ended(QString(), false, true);
        } else {
            waiting.start();
        }
    }
}
