// The task list's row commands: the context menu, double click, keys, drops, the
// preview of a row and the buttons of the status cells.
#include "VQFileListViewController.h"

#include "VQActionCell.h"
#include "VQAsyncExtractionOperation.h"
#include "VQFileListModel.h"
#include "VQFileTableView.h"
#include "VQOperationQueueManager.h"
#include "VQViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQTrash.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "BrennApp/Kit/VQQuickLookPanel.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QAction>
#include <QMenu>

#include <cstdio>

// Needs the table to exist already, as it connects to it. The four actions are kept as members and
// act on m_clickedRow, not on the selection.
void VQFileListViewController::setUpContextMenu()
{
    m_contextMenu = new QMenu(this);
    m_contextualMenuPreview = m_contextMenu->addAction(
        localized("VQFileListViewController.contextualMenu.contextualMenuPreview"), this,
        &VQFileListViewController::clickPreviewMenu);
    m_contextualMenuShowInFinder = m_contextMenu->addAction(
        localized("VQFileListViewController.contextualMenu.contextualMenuShowInFinder"), this,
        &VQFileListViewController::clickShowInFinderMenu);
    m_contextualMenuRemoveFromList = m_contextMenu->addAction(
        localized("VQFileListViewController.contextualMenu.contextualMenuRemoveFromList"), this,
        &VQFileListViewController::clickRemoveMenu);
    m_contextualMenuDeleteOrignalFile = m_contextMenu->addAction(
        localized("VQFileListViewController.contextualMenu.PrevcontextualMenuDeleteOrignalFileiew"),
        this, &VQFileListViewController::clickDeleteOriginalFile);

    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in viewport coordinates, which is what indexAt() expects and why the
        // menu is mapped from the viewport. A click below the last row gives notFound; the menu
        // still opens, with its commands disabled.
        m_clickedRow =
            m_tableView->indexAt(at).isValid() ? m_tableView->indexAt(at).row() : notFound;
        // Has to come after the clicked row is set and before the menu opens, or the commands
        // would show the state of the previous click.
        validateMenuItems();
        // popup() returns at once, so the list can change while the menu is open. The commands
        // therefore check the row again when they are chosen.
        m_contextMenu->popup(m_tableView->viewport()->mapToGlobal(at));
    });
}

// The clicked row may also be left over from an earlier menu, so it is compared with the current
// number of rows: row 3 is no longer valid in a list of 3.
void VQFileListViewController::validateMenuItems()
{
    const bool clicked = m_clickedRow >= 0 && m_clickedRow < files().size();
    for (QAction* action : m_contextMenu->actions())
        action->setEnabled(clicked);
}

void VQFileListViewController::clickPreviewMenu()
{
    if (m_clickedRow >= 0 && m_clickedRow < files().size())
        openPreviewForRow(m_clickedRow);
}

void VQFileListViewController::clickShowInFinderMenu()
{
    if (m_clickedRow >= 0 && m_clickedRow < files().size())
        VQFileRevealer::shared().activateFileViewerSelectingURLs(
            {files().at(m_clickedRow).fileObject.url()});
}

// Hands over the record, which removeFiles() looks up again; compressing rows and running
// extractions follow the rules there.
void VQFileListViewController::clickRemoveMenu()
{
    if (m_clickedRow >= 0 && m_clickedRow < files().size())
        removeFiles({files().at(m_clickedRow)});
}

// Moves the file to the Trash first and takes the row out only afterwards, so a failed move leaves
// the row in the list.
void VQFileListViewController::clickDeleteOriginalFile()
{
    if (m_clickedRow < 0 || m_clickedRow >= files().size())
        return;
    // A copy, because the record is still used for the message, the preview panel and the removal.
    const VQFile file = files().at(m_clickedRow);
    // A placeholder stands for an archive still being written, and its file item is the
    // first input of that compression; an archive waiting for its extraction or being
    // extracted is about to be read or being read. Neither goes to the Trash nor leaves
    // the list, and each says why.
    const VQFileActionStatus status = file.actionStatus;
    if (file.tmpArchiveObject) {
        showMessageHUD(this, localized("HUD.message.CompressingCanNotRemove"), HudType::Warning,
                       true);
        return;
    }
    if (status == VQFileActionStatus::pending || status == VQFileActionStatus::extractionParsing ||
        status == VQFileActionStatus::extracting) {
        showMessageHUD(this, localized("HUD.message.ExtractingCanNotTrash"), HudType::Warning,
                       true);
        return;
    }
    // A compressing row that gets this far keeps its file: the Trash is skipped, and removeFiles()
    // leaves the row in place and shows the message about it.
    if (status != VQFileActionStatus::compressing) {
        QString reason;
        if (!VQTrash::shared().moveToTrash(file.fileObject.path(), &reason)) {
            std::fprintf(stdout, "remove Original File failed %s\n", qPrintable(reason));
            showMessageHUD(this, localized("HUD.message.deleteFailed"), HudType::Error, true);
            // Leaving here keeps the row, as its file is still on disk.
            return;
        }
        showMessageHUD(this, localized("HUD.message.deleteSuccessfully"), HudType::Info, true);
        // A look at the file must not outlast the file.
        if (VQQuickLookPanel::sharedPreviewPanelExists())
            VQQuickLookPanel::sharedPreviewPanel()->closeIfShowing(file.fileObject.url());
    }
    removeFiles({file});
}

void VQFileListViewController::tableViewDoubleClick(int row)
{
    if (row >= 0 && row < files().size())
        openPreviewForRow(row);
}

// Prefers the current row if it is part of the selection, else takes the topmost selected one.
// With rows 2, 5 and 7 selected, a current row 5 opens 5, and a current row 9 opens 2.
void VQFileListViewController::spaceKeyDown()
{
    const QModelIndex current = m_tableView->currentIndex();
    const QList<int> selected = selectedFileIndexes();
    if (selected.isEmpty())
        return;
    openPreviewForRow(current.isValid() && selected.contains(current.row()) ? current.row()
                                                                            : selected.first());
}

// Collects the records before anything is removed, because the row numbers of the selection hold
// only for the unchanged list.
void VQFileListViewController::deleteKeyDown()
{
    QList<VQFile> selected;
    for (int row : selectedFileIndexes())
        selected.append(files().at(row));
    if (!selected.isEmpty())
        removeFiles(selected);
}

// Drops and notifications end here. Without a main view controller as parent the URLs are ignored.
void VQFileListViewController::handOn(const QList<QUrl>& urls)
{
    if (VQViewController* main = mainViewController())
        main->addFilesToList(urls);
}

// Takes its row from the preview item, so setPreviewItemIndex() has to be called first. An unknown
// identifier, or a preview item no longer listed, emits nothing.
void VQFileListViewController::performSegue(const QString& identifier)
{
    if (identifier != QLatin1String(archivePreviewSegue))
        return;
    const int row = previewItemIndex();
    if (row >= 0 && row < files().size())
        emit showArchivePreviewWindow(files().at(row));
}

// The row must be valid, as it is used here without a check; callers pass a checked or a selected
// row. The file's name, not the row's status, decides between the archive window and Quick Look.
void VQFileListViewController::openPreviewForRow(int row)
{
    // Set before either branch: both the segue and Quick Look read the row back through
    // previewItemIndex().
    setPreviewItemIndex(row);
    if (VQFileControl::checkNameTypeForArchive(files().at(row).fileObject.path())) {
        performSegue(QString::fromLatin1(archivePreviewSegue));
        return;
    }
    showQuickLook();
}

// With the previewed record gone, a list that still has rows gives the URL of row 0, and an empty
// list gives an empty URL.
QUrl VQFileListViewController::previewPanelItemURL() const
{
    const int row = previewItemIndex();
    if (row >= 0 && row < files().size())
        return files().at(row).fileObject.url();
    // The row went away while the panel stayed open: the first row, else nothing.
    return files().isEmpty() ? QUrl() : files().first().fileObject.url();
}

void VQFileListViewController::showQuickLook()
{
    VQQuickLookPanel* panel = VQQuickLookPanel::sharedPreviewPanel();
    // The panel gets its file before it is brought to the front, so it does not open on the item
    // shown last.
    panel->setPreviewItemURL(previewPanelItemURL());
    panel->makeKeyAndOrderFront();
}

// Goes to the archive window without looking at the file's name, unlike openPreviewForRow(). A
// cell whose row is out of range clears the preview item, and the segue then does nothing.
void VQFileListViewController::previewArchive(VQActionCell* cell)
{
    setPreviewItemIndex(cell->row());
    performSegue(QString::fromLatin1(archivePreviewSegue));
}

// Reveals the path of the row's own file item, whereas revealExtractedFile() uses the separate
// result path.
void VQFileListViewController::revealCompressedFile(VQActionCell* cell)
{
    const int row = cell->row();
    if (row >= 0 && row < files().size())
        VQFileRevealer::shared().activateFileViewerSelectingURLs(
            {QUrl::fromLocalFile(files().at(row).fileObject.path())});
}

void VQFileListViewController::revealExtractedFile(VQActionCell* cell)
{
    const int row = cell->row();
    // resultPath is optional, so a row without a result ends here, before the value is read below.
    if (row < 0 || row >= files().size() || !files().at(row).resultPath)
        return;
    VQFileRevealer::shared().activateFileViewerSelectingURLs(
        {QUrl::fromLocalFile(*files().at(row).resultPath)});
}

// Only asks the task to stop; the row's record is not changed here.
void VQFileListViewController::cancelExtraction(VQActionCell* cell)
{
    const int row = cell->row();
    VQViewController* main = mainViewController();
    if (!main || row < 0 || row >= files().size())
        return;
    // Set before the cancel call, and also when no matching task is found, since the result of the
    // search is not used.
    main->setExtractSuccess(false);
    cancelOperationsOfRow(files().at(row));
}
