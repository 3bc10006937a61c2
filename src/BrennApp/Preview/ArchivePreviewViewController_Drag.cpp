// Dragging entries out of the outline. Neither X11 nor Wayland has file promises that Qt
// speaks, so the drag carries files that exist: export copies (hard links) of the cached
// entries, named after the entries, made when the drag starts; entries this window has
// not extracted whole are extracted first, in one run. A target that asks before they are
// ready gets nothing, and the window says to drag again. The drop location is the user's
// choice: no folder sheet. A file manager that speaks the drag-extract protocol calls the
// drag's object instead, and the entries are delivered straight into its folder.
#include "ArchivePreviewViewController.h"

#include "SharedWidgets/ArchiveOutlineView.h"
#include "UnarchiveProgressViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Kit/VQMessageHUD.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/drag/VQEntryDragMimeData.h"
#include "VQArchiveKit/drag/VQEntryDragSession.h"

#include <QDrag>
#include <QIcon>
#include <QTreeView>

namespace {

ArchivePreviewViewController::DragRunner& runner()
{
    static ArchivePreviewViewController::DragRunner run = [](QDrag* drag, Qt::DropActions supported,
                                                             Qt::DropAction preferred) {
        return drag->exec(supported, preferred);
    };
    return run;
}

} // namespace

void ArchivePreviewViewController::setDragRunner(DragRunner dragRunner)
{
    if (!dragRunner) {
        dragRunner = [](QDrag* drag, Qt::DropActions supported, Qt::DropAction preferred) {
            return drag->exec(supported, preferred);
        };
    }
    runner() = std::move(dragRunner);
}

void ArchivePreviewViewController::startEntryDrag()
{
    if (m_closing || !m_previewFile)
        return;
    QDrag* drag = makeEntryDrag(selectedItems());
    if (!drag)
        return;
    const QIcon icon =
        m_archiveContentListView->currentIndex().data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    auto* data = qobject_cast<VQEntryDragMimeData*>(drag->mimeData());
    const std::shared_ptr<VQEntryDragSession> session = data ? data->session() : nullptr;
    // A copy, never a move or a link: the entries stay in the archive, and a link would
    // lead into a folder that goes away.
    QPointer<ArchivePreviewViewController> self(this);
    m_dragging = true;
    runner()(drag, Qt::CopyAction, Qt::CopyAction);
    if (session)
        session->dragEnded();
    if (!self)
        return;
    m_dragging = false;
    // The progress of runs that went on meanwhile is shown now.
    const QList<QPointer<UnarchiveProgressViewController>> waiting =
        std::exchange(m_sheetsAfterDrag, {});
    for (const QPointer<UnarchiveProgressViewController>& sheet : waiting) {
        if (sheet && !m_closing)
            sheet->presentAsSheet(this);
    }
}

QDrag* ArchivePreviewViewController::makeEntryDrag(const QList<VQLAArchiveFileItemPtr>& items)
{
    if (m_closing || !m_previewFile || items.isEmpty())
        return nullptr;
    QStringList names;
    for (const VQLAArchiveFileItemPtr& item : items)
        names.append(item->relativePath());
    const std::shared_ptr<VQEntryDragSession> session = VQEntryDragSession::create(names);
    QPointer<ArchivePreviewViewController> self(this);
    // The file manager calls after the drop, when the drag and its data may be gone: the
    // object keeps the session for as long as it can be called.
    session->offerDndExtract([self, session, items](const QString& folder) {
        return self && self->deliverDroppedEntries(session, items, folder);
    });
    connect(session.get(), &VQEntryDragSession::askedTooEarly, this, [self] {
        if (self && !self->m_closing)
            showMessageHUD(self, localized("ArchivePreviewViewController.drag.notReady"),
                           HudType::Warning, true);
    });

    session->startExports([&](int i) { return extractedWholeHere(*items.at(i)); }, this,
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

void ArchivePreviewViewController::exportDragEntries(
    const std::shared_ptr<VQEntryDragSession>& session, const QList<VQLAArchiveFileItemPtr>& items,
    const QList<int>& indexes, std::function<void(const QList<int>&)> missing)
{
    QList<std::pair<int, VQEntryDragSession::CacheSource>> sources;
    const QList<CacheCopy> all = cacheCopies(items);
    for (int index : indexes)
        sources.append({index, [copy = all.at(index)] { return copy.source(); }});
    QPointer<ArchivePreviewViewController> self(this);
    // The cache is not deleted while copies are made from it.
    runStarted();
    session->exportFromCache(sources, std::move(missing), [self] {
        if (self)
            self->runEnded();
    });
}

void ArchivePreviewViewController::extractForDrag(
    const std::shared_ptr<VQEntryDragSession>& session, const QList<VQLAArchiveFileItemPtr>& items,
    const QList<int>& indexes)
{
    if (indexes.isEmpty())
        return;
    QList<VQLAArchiveFileItemPtr> chosen;
    for (int index : indexes)
        chosen.append(items.at(index));
    QPointer<ArchivePreviewViewController> self(this);
    auto fail = [session, indexes] {
        for (int index : indexes)
            session->setExported(index, QString());
    };
    // No sheet: it would come up under the pointer while the user drags.
    const quint64 extraction = runEntryExtraction(
        m_previewFile->path(), chosen, nullptr, nullptr, nullptr,
        [self, session, items, indexes, fail](const QString&, bool success, bool) {
            if (success && self && !self->m_closing)
                self->exportDragEntries(session, items, indexes, nullptr);
            else
                fail();
        },
        false);
    if (extraction == 0)
        fail();
}

bool ArchivePreviewViewController::deliverDroppedEntries(
    const std::shared_ptr<VQEntryDragSession>& session, const QList<VQLAArchiveFileItemPtr>& items,
    const QString& folder)
{
    if (m_closing || !m_previewFile)
        return false;
    QPointer<ArchivePreviewViewController> self(this);
    // Failures are shown in the window by the delivery itself.
    auto deliver = [self, items, folder] {
        if (self && !self->m_closing)
            self->copyOrExtractEntries(items, QUrl::fromLocalFile(folder), nullptr);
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
