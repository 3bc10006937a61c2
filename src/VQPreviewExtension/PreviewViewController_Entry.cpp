// Showing the selected entry: a file entry is extracted into the cache once (one at a
// time; a new selection stops the one before) and shown from there; a folder shows the
// label; an entry too large to extract for viewing shows its facts.
#include "PreviewViewController.h"

#include "PreviewOutput.h"
#include "PreviewProgressIndicator.h"

#include "BrennApp/Common/StringLocalized.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "SharedWidgets/VQQuickLookView.h"
#include "VQArchiveKit/VQFileControl.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTreeView>

void PreviewViewController::selectionChanged()
{
    // A click changes the selection and the current row: both are handled at once, later.
    if (m_selectionChangePending)
        return;
    m_selectionChangePending = true;
    QPointer<PreviewViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_selectionChangePending = false;
            QItemSelectionModel* selection = self->m_archiveOutlineView->selectionModel();
            QModelIndex row = selection->currentIndex();
            if (!row.isValid() || !selection->isSelected(row)) {
                const QModelIndexList rows = selection->selectedRows();
                row = rows.isEmpty() ? QModelIndex() : rows.last();
            }
            if (row.isValid())
                self->previewSelectedItem(row);
        },
        Qt::QueuedConnection);
}

bool PreviewViewController::isCachedHere(const VQLAArchiveFileItem& item, bool requireContent) const
{
    if (m_previewFile.isEmpty())
        return false;
    const QString path = VQLAPreviewWrapper::itemPath(m_previewFile, item);
    if (path.isEmpty())
        return false;
    // Only what this process extracted whole counts, the entry itself or a folder above
    // it: a run that was stopped may have left part of a file behind, and a folder one of
    // whose files was shown holds only that file.
    bool whole = m_cachedEntries.contains(path);
    for (VQLAArchiveFileItemPtr above = item.parent(); !whole && above; above = above->parent())
        whole = m_cachedEntries.contains(VQLAPreviewWrapper::itemPath(m_previewFile, *above));
    if (!whole)
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    return !requireContent || info.isDir() || info.size() > 0;
}

void PreviewViewController::previewSelectedItem(const QModelIndex& index)
{
    if (m_rootItems.isEmpty() || m_previewFile.isEmpty() || m_closing)
        return;
    const VQLAArchiveFileItemPtr item = m_entryModel->itemForIndex(index);
    if (!item)
        return;
    if (m_viewingItem && m_viewingItem != item)
        stopViewing();
    if (ArchiveEntryModel::isDirectoryItem(*item)) {
        m_preview->setPreviewItemURL(QUrl());
        showLabel(localized(selectFileKey));
        return;
    }
    const QString cachePath = VQLAPreviewWrapper::itemPath(m_previewFile, *item);
    if (cachePath.isEmpty()) {
        showLabel(localized(entryFailedKey));
        return;
    }
    if (isCachedHere(*item, true)) {
        previewDebugLine(QStringLiteral("file exist:") + cachePath);
        m_previewFileUrl = QUrl::fromLocalFile(cachePath);
        showPreviewFile();
        return;
    }
    if (m_viewingItem == item)
        return; // on its way already
    if (isBeingExtracted(cachePath)) {
        // A drag's run is writing this entry, and its copies are links of that file:
        // writing it again could change what a drop target is reading. It is shown from
        // the cache once that run has ended, if it is still the current row.
        m_preview->setPreviewItemURL(QUrl());
        m_progressCircle->setValue(0);
        m_progressCircle->show();
        m_progressCircle->raise();
        QPointer<PreviewViewController> self(this);
        const QPersistentModelIndex row(index);
        m_extractionWaiters.append({{cachePath}, [self, row, item] {
                                        if (self && !self->m_closing && row.isValid() &&
                                            self->m_entryModel->itemForIndex(
                                                self->m_archiveOutlineView->currentIndex()) == item)
                                            self->previewSelectedItem(row);
                                    }});
        return;
    }
    // The header's size is enough to leave an entry out; what is written is watched too,
    // as a header may claim less than the entry holds.
    if (item->fileSize() > m_viewingCap) {
        showTooLarge(*item);
        return;
    }
    const quint64 run = ++m_viewingRun;
    m_viewingItem = item;
    // A drag of the entry meanwhile waits for this run instead of writing it again.
    m_extracting.insert(cachePath);
    const auto stillCurrent = [this, item] {
        return m_entryModel->itemForIndex(m_archiveOutlineView->currentIndex()) == item;
    };
    m_viewingExtraction = extractEntriesForPreview(
        m_previewFile, {item},
        [this] {
            m_progressCircle->setValue(0);
            m_progressCircle->show();
            m_progressCircle->raise();
        },
        [this, run](double fraction) {
            previewDebugLine(QString::number(fraction));
            if (m_viewingRun == run)
                m_progressCircle->setValue(fraction);
        },
        [this, run, item, cachePath, stillCurrent](const QString&) {
            // Drags that wait for the entry take it once this has judged it.
            const auto ended = qScopeGuard([this, cachePath] { extractionEnded({cachePath}); });
            if (m_viewingRun != run)
                return; // a newer selection took over
            m_viewingItem.reset();
            m_previewWrapper->stopWatching();
            m_progressCircle->hide();
            // An entry may end between two checks of its size.
            if (QFileInfo(cachePath).size() > m_viewingCap) {
                m_cachedEntries.remove(cachePath);
                VQFileControl::sharedInstance().deleteFile(cachePath);
                if (stillCurrent())
                    showTooLarge(*item);
                return;
            }
            if (!stillCurrent())
                return;
            m_previewFileUrl = QUrl::fromLocalFile(cachePath);
            showPreviewFile();
        },
        [this, run, item, cachePath, stillCurrent](bool stopped, bool passwordError) {
            const auto ended = qScopeGuard([this, cachePath] { extractionEnded({cachePath}); });
            if (m_viewingRun != run)
                return;
            m_viewingItem.reset();
            const bool tooLarge = m_previewWrapper->capReached();
            m_previewWrapper->stopWatching();
            m_progressCircle->hide();
            if (!stillCurrent())
                return;
            m_preview->setPreviewItemURL(QUrl());
            if (tooLarge)
                showTooLarge(*item);
            else if (!stopped)
                showLabel(localized(passwordError ? entryPasswordKey : entryFailedKey));
        });
    if (m_viewingExtraction == 0)
        m_extracting.remove(cachePath);
    if (m_viewingExtraction != 0) {
        m_previewWrapper->watchEntry(
            m_viewingExtraction, item->fullPath(),
            {cachePath, VQLAPreviewWrapper::itemPathAlt(m_previewFile, *item)}, m_viewingCap);
    }
}

void PreviewViewController::stopViewing()
{
    m_progressCircle->hide();
    if (!m_viewingItem)
        return;
    // Only the viewing run: a drag's extraction goes on.
    m_previewWrapper->stopExtraction(m_viewingExtraction);
    m_previewWrapper->stopWatching();
    m_viewingItem.reset();
    ++m_viewingRun;
}

void PreviewViewController::showPreviewFile()
{
    if (m_previewFileUrl.isEmpty())
        return;
    m_preview->setPreviewItemURL(m_previewFileUrl);
    m_previewLabel->hide();
    m_progressCircle->hide();
    emit previewFileShown(m_previewFileUrl);
}

void PreviewViewController::showLabel(const QString& text)
{
    m_previewLabel->setText(text);
    m_previewLabel->show();
    m_previewLabel->raise();
    m_progressCircle->hide();
}

void PreviewViewController::showTooLarge(const VQLAArchiveFileItem& item)
{
    const QString name = item.relativePath();
    QString kind = VQFileControl::humanReadableFileTypeForFileName(name);
    if (kind.isEmpty())
        kind = VQFileControl::typeDescriptionFor(QStringLiteral("application/octet-stream"));
    m_preview->showFacts(
        name, VQFileControl::iconForFilePath(name),
        {kind, ArchiveEntryModel::sizeText(item.fileSize()), localized(entryTooLargeKey)});
    m_previewLabel->hide();
    m_progressCircle->hide();
}

quint64 PreviewViewController::extractEntriesForPreview(
    const QString& archivePath, const QList<VQLAArchiveFileItemPtr>& entries,
    std::function<void()> start, std::function<void(double)> progress,
    std::function<void(const QString&)> completion, std::function<void(bool, bool)> failed)
{
    if (m_closing)
        return 0;
    if (start)
        start();
    runStarted();
    QPointer<PreviewViewController> self(this);
    return m_previewWrapper->extractSelectedEntries(
        archivePath, entries,
        [self, progress](double fraction, VQLAPreviewWrapper*) {
            if (!self || self->m_closing || !(fraction > 0))
                return;
            if (progress)
                progress(fraction);
        },
        [self, archivePath, entries, completion, failed](const QString& folder, bool success,
                                                         bool stopped) {
            if (!self)
                return;
            self->runEnded();
            const bool passwordError = self->takePasswordErrors(archivePath, entries);
            const bool ok = success && !folder.isEmpty();
            for (const VQLAArchiveFileItemPtr& entry : entries) {
                const QString path =
                    entry ? VQLAPreviewWrapper::itemPath(archivePath, *entry) : QString();
                if (path.isEmpty())
                    continue;
                if (ok) {
                    self->m_cachedEntries.insert(path);
                } else if (!self->m_cachedEntries.contains(path)) {
                    // Nothing half written stays to be taken for a whole copy later.
                    VQFileControl::sharedInstance().deleteFile(path);
                }
            }
            if (self->m_closing)
                return;
            if (ok) {
                if (completion)
                    completion(folder);
                return;
            }
            if (!stopped)
                previewDebugLine(QStringLiteral("failed to extract file: ") + archivePath);
            if (failed)
                failed(stopped, passwordError);
        });
}

bool PreviewViewController::takePasswordErrors(const QString& archivePath,
                                               const QList<VQLAArchiveFileItemPtr>& entries)
{
    QMutexLocker lock(&m_passwordMutex);
    bool found = false;
    for (const VQLAArchiveFileItemPtr& entry : entries) {
        if (!entry)
            continue;
        for (const QString& base : {VQLAPreviewWrapper::itemPath(archivePath, *entry),
                                    VQLAPreviewWrapper::itemPathAlt(archivePath, *entry)}) {
            if (base.isEmpty())
                continue;
            for (auto it = m_passwordErrorPaths.begin(); it != m_passwordErrorPaths.end();) {
                if (*it == base || it->startsWith(base + QLatin1Char('/'))) {
                    found = true;
                    it = m_passwordErrorPaths.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    return found;
}
