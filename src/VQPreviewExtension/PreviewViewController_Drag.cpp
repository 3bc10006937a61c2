// Dragging entries out of the outline, and delivering entries into a folder. Neither X11
// nor Wayland has file promises that Qt speaks, so the drag carries files that exist:
// export copies (hard links) of the entries this process extracted whole, made when the
// drag starts in a "drag-XXXXXX" folder of the process's folder, which stays after the
// window closed (a drop target may still be copying). Entries not extracted yet are
// extracted first, in one run; a target that asks before they are ready gets nothing, and
// the window says to drag again. A file manager that speaks the drag-extract protocol
// calls the drag's object instead, and the entries are written into its folder under
// free names (writeItems).
#include "PreviewViewController.h"

#include "PreviewOutput.h"

#include "BrennApp/Common/StringLocalized.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/drag/VQEntryDragMimeData.h"
#include "VQArchiveKit/drag/VQEntryDragSession.h"

#include <QDrag>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

// How long the window says to drag again.
constexpr int kDragNoticeMs = 5000;

// The cached copy of an entry: its cache path, else the alternative place; a null text
// when neither holds it. Worker threads only: it looks at the disk.
QString cachedSource(const QString& archivePath, const VQLAArchiveFileItem& item)
{
    const VQFileControl& files = VQFileControl::sharedInstance();
    const QString cachePath = VQLAPreviewWrapper::itemPath(archivePath, item);
    if (!cachePath.isNull() && files.checkFilePathExist(cachePath))
        return cachePath;
    const QString altPath = VQLAPreviewWrapper::itemPathAlt(archivePath, item);
    if (!altPath.isNull() && files.checkFilePathExist(altPath))
        return altPath;
    return QString();
}

// Whether extracting one of the two cache paths writes into the other: the same entry, or
// a folder and an entry below it.
bool overlaps(const QString& a, const QString& b)
{
    return a == b || a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
}

PreviewViewController::DragRunner& runner()
{
    static PreviewViewController::DragRunner run;
    return run;
}

} // namespace

void PreviewViewController::setDragRunner(DragRunner dragRunner)
{
    runner() = std::move(dragRunner);
}

QList<VQLAArchiveFileItemPtr> PreviewViewController::selectedItems() const
{
    QModelIndexList rows = m_archiveOutlineView->selectionModel()->selectedRows();
    // The outline's order: by position on screen, top first.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return m_archiveOutlineView->visualRect(a).top() <
            m_archiveOutlineView->visualRect(b).top();
    });
    QList<VQLAArchiveFileItemPtr> items;
    for (const QModelIndex& row : std::as_const(rows)) {
        if (VQLAArchiveFileItemPtr item = m_entryModel->itemForIndex(row))
            items.append(item);
    }
    return items;
}

void PreviewViewController::startEntryDrag()
{
    QDrag* drag = makeEntryDrag(selectedItems());
    if (!drag)
        return;
    const QIcon icon = m_archiveOutlineView->currentIndex().data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    auto* data = qobject_cast<VQEntryDragMimeData*>(drag->mimeData());
    const std::shared_ptr<VQEntryDragSession> session = data ? data->session() : nullptr;
    // A copy, never a move or a link: the entries stay in the archive, and a link would
    // lead into a folder that goes away.
    if (runner())
        runner()(drag, Qt::CopyAction, Qt::CopyAction);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (session)
        session->dragEnded();
}

QDrag* PreviewViewController::makeEntryDrag(const QList<VQLAArchiveFileItemPtr>& items)
{
    if (m_closing || m_previewFile.isEmpty() || items.isEmpty())
        return nullptr;
    QStringList names;
    for (const VQLAArchiveFileItemPtr& item : items)
        names.append(item->relativePath());
    const std::shared_ptr<VQEntryDragSession> session = VQEntryDragSession::create(names);
    QPointer<PreviewViewController> self(this);
    // The file manager calls after the drop, when the drag and its data may be gone: the
    // object keeps the session for as long as it can be called.
    session->offerDndExtract([self, session, items](const QString& folder) {
        return self && self->deliverDroppedEntries(session, items, folder);
    });
    connect(session.get(), &VQEntryDragSession::askedTooEarly, this, [self] {
        if (self && !self->m_closing)
            self->showDragNotice(localized(dragNotReadyKey));
    });

    session->startExports([&](int i) { return isCachedHere(*items.at(i), false); }, this,
                          [self, session, items](const QList<int>& cached, auto missing) {
                              self->exportDragEntries(session, items, cached, std::move(missing));
                          },
                          [self, session, items](const QList<int>& indexes) {
                              self->extractForDrag(session, items, indexes);
                          });
    auto* drag = new QDrag(this);
    drag->setMimeData(session->makeMimeData());
    return drag;
}

void PreviewViewController::exportDragEntries(const std::shared_ptr<VQEntryDragSession>& session,
                                              const QList<VQLAArchiveFileItemPtr>& items,
                                              const QList<int>& indexes,
                                              std::function<void(const QList<int>&)> missing)
{
    QList<std::pair<int, VQEntryDragSession::CacheSource>> sources;
    const QString archive = m_previewFile;
    for (int index : indexes) {
        sources.append(
            {index, [archive, item = items.at(index)] { return cachedSource(archive, *item); }});
    }
    QPointer<PreviewViewController> self(this);
    // The cache is not removed while copies are made from it.
    runStarted();
    session->exportFromCache(sources, std::move(missing), [self] {
        if (self)
            self->runEnded();
    });
}

void PreviewViewController::extractForDrag(const std::shared_ptr<VQEntryDragSession>& session,
                                           const QList<VQLAArchiveFileItemPtr>& items,
                                           const QList<int>& indexes)
{
    if (indexes.isEmpty())
        return;
    // An entry an earlier drag or the viewing run is still extracting (itself or a folder
    // around it or an entry below it) is not extracted again into the same place: this
    // drag takes it from the cache once that run has ended.
    QList<int> fresh;
    QList<int> waiting;
    QStringList waitingPaths;
    for (int index : indexes) {
        const QString path = VQLAPreviewWrapper::itemPath(m_previewFile, *items.at(index));
        if (!path.isNull() && isBeingExtracted(path)) {
            waiting.append(index);
            waitingPaths.append(path);
        } else {
            fresh.append(index);
        }
    }
    QPointer<PreviewViewController> self(this);
    if (!waiting.isEmpty()) {
        m_extractionWaiters.append({waitingPaths, [self, session, items, waiting] {
                                        QList<int> cached;
                                        for (int index : waiting) {
                                            if (self && self->isCachedHere(*items.at(index), false))
                                                cached.append(index);
                                            else
                                                session->setExported(index, QString());
                                        }
                                        if (self && !cached.isEmpty())
                                            self->exportDragEntries(session, items, cached,
                                                                    nullptr);
                                    }});
    }
    if (fresh.isEmpty())
        return;
    QList<VQLAArchiveFileItemPtr> chosen;
    QStringList paths;
    for (int index : fresh) {
        chosen.append(items.at(index));
        paths.append(VQLAPreviewWrapper::itemPath(m_previewFile, *items.at(index)));
    }
    const auto ended = [self, paths] {
        if (self)
            self->extractionEnded(paths);
    };
    const auto fail = [session, fresh] {
        for (int index : fresh)
            session->setExported(index, QString());
    };
    for (const QString& path : std::as_const(paths)) {
        if (!path.isNull()) // an unsafe name: its extraction fails and writes nothing
            m_extracting.insert(path);
    }
    const quint64 extraction = extractEntriesForPreview(
        m_previewFile, chosen, nullptr, nullptr,
        [self, session, items, fresh, ended](const QString&) {
            if (self)
                self->exportDragEntries(session, items, fresh, nullptr);
            ended();
        },
        [fail, ended](bool, bool) {
            fail();
            ended();
        });
    if (extraction == 0) {
        fail();
        ended();
    }
}

bool PreviewViewController::isBeingExtracted(const QString& path) const
{
    return std::any_of(m_extracting.cbegin(), m_extracting.cend(),
                       [&path](const QString& other) { return overlaps(path, other); });
}

void PreviewViewController::extractionEnded(const QStringList& paths)
{
    for (const QString& path : paths)
        m_extracting.remove(path);
    // Drags and selections that waited for these entries take them now (or fail with
    // them).
    QList<std::function<void()>> ready;
    for (auto it = m_extractionWaiters.begin(); it != m_extractionWaiters.end();) {
        const bool waits =
            std::any_of(it->paths.cbegin(), it->paths.cend(),
                        [this](const QString& path) { return isBeingExtracted(path); });
        if (waits) {
            ++it;
        } else {
            ready.append(it->resume);
            it = m_extractionWaiters.erase(it);
        }
    }
    for (const std::function<void()>& resume : std::as_const(ready))
        resume();
}

bool PreviewViewController::deliverDroppedEntries(
    const std::shared_ptr<VQEntryDragSession>& session, const QList<VQLAArchiveFileItemPtr>& items,
    const QString& folder)
{
    if (m_closing || m_previewFile.isEmpty())
        return false;
    QPointer<PreviewViewController> self(this);
    // Failures are shown in the window by the delivery itself.
    auto deliver = [self, items, folder] {
        if (self && !self->m_closing)
            self->writeItems(items, folder, nullptr);
    };
    if (session->isReady()) {
        deliver();
    } else {
        // The drag's own extraction is still running: it fills the cache for this too.
        auto* once = new QObject(this);
        connect(session.get(), &VQEntryDragSession::ready, once, [deliver, once] {
            once->deleteLater();
            deliver();
        });
    }
    return true;
}

void PreviewViewController::writeItems(const QList<VQLAArchiveFileItemPtr>& entries,
                                       const QString& folder, WriteCompletion completion)
{
    if (m_previewFile.isEmpty() || m_closing) {
        if (completion)
            completion(nullptr, QUrl(), VQError::extractError);
        return;
    }
    QList<VQLAArchiveFileItemPtr> cached;
    QList<VQLAArchiveFileItemPtr> toExtract;
    for (const VQLAArchiveFileItemPtr& entry : entries) {
        if (!entry)
            continue;
        previewDebugLine(QStringLiteral("try copy temp file ==> ") + entry->fullPath());
        (isCachedHere(*entry, false) ? cached : toExtract).append(entry);
    }
    auto failure = std::make_shared<bool>(false); // one message per delivery
    QPointer<PreviewViewController> self(this);
    const auto extract = [self, folder, completion,
                          failure](const QList<VQLAArchiveFileItemPtr>& list) {
        if (!self || list.isEmpty())
            return;
        QStringList paths;
        for (const VQLAArchiveFileItemPtr& entry : list)
            paths.append(entry->fullPath());
        previewDebugLine(QStringLiteral("try extract file ==> (") +
                         paths.join(QLatin1String(", ")) + QLatin1Char(')'));
        const auto failed = [list, completion] {
            // Nothing of these reaches the folder; the caller hears of each.
            for (const VQLAArchiveFileItemPtr& entry : list) {
                if (completion)
                    completion(entry, QUrl(), VQError::extractError);
            }
        };
        const quint64 extraction = self->extractEntriesForPreview(
            self->m_previewFile, list, nullptr, nullptr,
            [self, list, folder, completion, failure](const QString&) {
                if (self)
                    self->copyExtractedItems(list, folder, completion, failure, nullptr);
            },
            [failed](bool, bool) { failed(); });
        if (extraction == 0)
            failed();
    };
    if (cached.isEmpty()) {
        extract(toExtract);
        return;
    }
    // Copies removed behind our back are extracted again, with the others.
    copyExtractedItems(cached, folder, completion, failure,
                       [extract, toExtract](const QList<VQLAArchiveFileItemPtr>& lost) {
                           extract(toExtract + lost);
                       });
}

void PreviewViewController::copyExtractedItems(
    const QList<VQLAArchiveFileItemPtr>& entries, const QString& folder, WriteCompletion completion,
    const std::shared_ptr<bool>& failureShown,
    std::function<void(const QList<VQLAArchiveFileItemPtr>&)> missing)
{
    const QString archive = m_previewFile;
    QPointer<PreviewViewController> self(this);
    runStarted();
    VQArchiveKit::dispatchGlobal([self, entries, folder, completion, failureShown, missing,
                                  archive] {
        QList<std::pair<VQLAArchiveFileItemPtr, QString>> found;
        QList<VQLAArchiveFileItemPtr> lost;
        for (const VQLAArchiveFileItemPtr& entry : entries) {
            if (const QString source = cachedSource(archive, *entry); !source.isNull())
                found.append({entry, source});
            else
                lost.append(entry);
        }
        if (missing || !lost.isEmpty()) {
            safe_dispatch_async_main([lost, missing, completion] {
                if (missing) {
                    missing(lost);
                    return;
                }
                for (const VQLAArchiveFileItemPtr& entry : lost) {
                    if (completion)
                        completion(entry, QUrl(), VQError::copyFileError);
                }
            });
        }
        for (const auto& [entry, source] : std::as_const(found)) {
            QString reason;
            const QString target = copyFile(source, folder, entry->relativePath(), &reason);
            const VQLAArchiveFileItemPtr delivered = entry;
            safe_dispatch_async_main([self, delivered, target, reason, completion, failureShown] {
                if (target.isNull()) {
                    // Once per delivery, with the system's reason: a full disk, a folder
                    // that went away.
                    if (self && !self->m_closing && !*failureShown) {
                        *failureShown = true;
                        self->presentCopyError(reason);
                    }
                    if (completion)
                        completion(delivered, QUrl(), VQError::copyFileError);
                } else if (completion) {
                    completion(delivered, QUrl::fromLocalFile(target), std::nullopt);
                }
            });
        }
        safe_dispatch_async_main([self] {
            if (self)
                self->runEnded();
        });
    });
}

QString PreviewViewController::copyFile(const QString& source, const QString& folder,
                                        const QString& name, QString* reason)
{
    previewDebugLine(QStringLiteral("copy ") + QUrl::fromLocalFile(source).toString() +
                     QStringLiteral(" to ") +
                     QUrl::fromLocalFile(folder + QLatin1Char('/') + name).toString());
    // Staged in a hidden folder inside folder and renamed to the first free name without
    // replacing anything: nothing another program puts there is overwritten or followed.
    const QString target = VQFileControl::sharedInstance().copyItemToFreeName(
        source, folder, name, VQFileControl::CopyKind::copy, reason);
    if (target.isNull())
        previewDebugLine(reason ? *reason : QString());
    return target;
}

void PreviewViewController::presentCopyError(const QString& reason)
{
    auto* box =
        new QMessageBox(QMessageBox::Critical, windowTitle(), QString(), QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setText(reason.isEmpty() ? localized(copyFailedKey)
                                  : localized(copyFailedKey) + QLatin1Char(' ') + reason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void PreviewViewController::showDragNotice(const QString& text)
{
    m_dragNotice->setText(text);
    m_dragNotice->adjustSize();
    placeDragNotice();
    m_dragNotice->show();
    m_dragNotice->raise();
    m_dragNoticeTimer->start(kDragNoticeMs);
}

void PreviewViewController::placeDragNotice()
{
    const QSize room = m_archiveOutlineView->size();
    const int width = qMin(m_dragNotice->sizeHint().width(), room.width() - 16);
    m_dragNotice->resize(width, m_dragNotice->heightForWidth(width));
    m_dragNotice->move((room.width() - m_dragNotice->width()) / 2,
                       room.height() - m_dragNotice->height() - 12);
}
