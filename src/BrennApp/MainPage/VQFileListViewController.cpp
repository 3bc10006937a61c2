/*
 * Keeps the rows of a table model in step with what the user adds and removes, and keeps the
 * table, the drop area and the busy animation in step with those rows. Both ways of adding go
 * through addURLs(), which turns URLs into records, matches them against the rows already listed,
 * and then appends, scrolls and selects. Removal finds rows by record and cancels their extraction
 * tasks before the rows go. The model holds the only row list; its signals decide when the drop
 * area shows and when the repaint timer runs. Selecting rows and redrawing replaced ones are
 * queued, so they happen after the adding call has returned.
 */
#include "VQFileListViewController.h"

#include "VQActionCell.h"
#include "VQActionCellItemDelegate.h"
#include "VQAsyncExtractionOperation.h"
#include "VQFileListModel.h"
#include "VQFileTableView.h"
#include "VQOperationQueueManager.h"
#include "VQViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Kit/VQDropTargeButton.h"
#include "BrennApp/Kit/VQMessageHUD.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

VQFileListViewController::VQFileListViewController(QWidget* parent)
    : QWidget(parent)
    , m_tableView(new VQFileTableView(this))
    , m_model(new VQFileListModel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);

    // The model has to be set before the header calls below: resize modes and widths are given per
    // section, and the sections exist only once the model supplies its columns.
    m_tableView->setModel(m_model);
    m_actionCellDelegate = new VQActionCellItemDelegate(m_model, this, this);
    m_tableView->setItemDelegateForColumn(VQFileListModel::ActionsColumn, m_actionCellDelegate);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are the unit here, not cells: Tab goes on to the footer and the toolbar.
    m_tableView->setTabKeyNavigation(false);
    m_tableView->setShowGrid(false);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setWordWrap(false);
    m_tableView->setTextElideMode(Qt::ElideMiddle);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(46);
    m_tableView->setIconSize(QSize(24, 24));
    QHeaderView* header = m_tableView->horizontalHeader();
    header->setSectionResizeMode(VQFileListModel::NameColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(VQFileListModel::PathColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(VQFileListModel::ActionsColumn, QHeaderView::Fixed);
    header->resizeSection(VQFileListModel::NameColumn, 220);
    header->resizeSection(VQFileListModel::SizeColumn, 80);
    header->resizeSection(VQFileListModel::TypeColumn, 130);
    // The status column fits its longest text, the second line of a big extraction.
    header->resizeSection(VQFileListModel::ActionsColumn,
                          std::max(170, VQActionCell::preferredWidth()));
    header->setHighlightSections(false);

    setUpContextMenu();
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // The status cell's own buttons take their clicks.
        if (index.column() != VQFileListModel::ActionsColumn)
            tableViewDoubleClick(index.row());
    });
    connect(m_tableView, &VQFileTableView::spacePressed, this,
            &VQFileListViewController::spaceKeyDown);
    connect(m_tableView, &VQFileTableView::deletePressed, this,
            &VQFileListViewController::deleteKeyDown);
    // Dropped files go to the main view controller through handOn() rather than straight into
    // addFiles(), the same way as the notification below.
    connect(m_tableView, &VQFileTableView::filesDropped, this, &VQFileListViewController::handOn);

    VQNotificationCenter::defaultCenter().observe(
        QString::fromLatin1(fileDroppedNotification), this, [this](const QVariantMap& userInfo) {
            // The URLs travel as a list under "object". A missing or differently typed value
            // yields an empty list, and then nothing is handed on.
            QList<QUrl> urls;
            for (const QVariant& value : userInfo.value(QStringLiteral("object")).toList())
                urls.append(value.toUrl());
            if (!urls.isEmpty())
                handOn(urls);
        });

    // A child of the viewport, so it lies over the empty row area. It has to exist before the
    // event filter is installed, because a resize leads to updateDropTarget(), which uses it.
    m_dropTarget = new VQDropTargeButton(m_tableView->viewport());
    // The viewport gets its size after this list's own resize, and its final one only
    // when the window is first laid out: the drop area follows the viewport itself.
    m_tableView->viewport()->installEventFilter(this);
    connect(m_dropTarget, &QAbstractButton::clicked, this,
            &VQFileListViewController::addFilesClicked);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            &VQFileListViewController::updateDropTarget);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            &VQFileListViewController::updateDropTarget);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &VQFileListViewController::updateDropTarget);
    // The connections above report later changes only, so the first state is set by hand.
    updateDropTarget();

    m_busyTimer = new QTimer(this);
    m_busyTimer->setInterval(50);
    connect(m_busyTimer, &QTimer::timeout, this, &VQFileListViewController::repaintBusyRows);
    // These two signals share one signature and can share a loop; modelReset and dataChanged have
    // signatures of their own and are connected separately.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, &VQFileListViewController::updateBusyTimer);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &VQFileListViewController::updateBusyTimer);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            &VQFileListViewController::updateBusyTimer);
}

// The table, the model, the menu and the timer are children of this widget, so Qt deletes them
// with it.
VQFileListViewController::~VQFileListViewController() = default;

// Looks at the direct parent only: with another widget in between, this gives null. Callers have
// to check for null.
VQViewController* VQFileListViewController::mainViewController() const
{
    return qobject_cast<VQViewController*>(parentWidget());
}

const QList<VQFile>& VQFileListViewController::files() const
{
    return m_model->files();
}

void VQFileListViewController::setFiles(const QList<VQFile>& files)
{
    m_model->setFiles(files);
}

void VQFileListViewController::setFile(int row, const VQFile& file)
{
    m_model->setFile(row, file);
}

void VQFileListViewController::reloadRow(int row, const QList<int>& columns)
{
    m_model->reloadRow(row, columns);
}

// Finds the remembered record by equality and returns the first match, so the answer follows the
// record when rows above it go. With the record at row 4 and row 1 removed, this gives 3.
int VQFileListViewController::previewItemIndex() const
{
    if (!m_previewItem)
        return notFound;
    // indexOf() gives -1 for a record no longer listed, which is the value of notFound.
    const int row = int(files().indexOf(*m_previewItem));
    return row;
}

// Keeps a copy of the record instead of the number. A row outside the list clears the preview
// item, so previewItemIndex() then gives notFound.
void VQFileListViewController::setPreviewItemIndex(int row)
{
    if (row >= 0 && row < files().size())
        m_previewItem = files().at(row);
    else
        m_previewItem.reset();
}

QList<int> VQFileListViewController::selectedFileIndexes() const
{
    QList<int> rows;
    if (QItemSelectionModel* selection = m_tableView->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            rows.append(index.row());
    }
    // The selection model reports rows in no promised order, while callers rely on ascending rows,
    // for example to take the first as the topmost.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> VQFileListViewController::addFiles(const QList<QUrl>& urls)
{
    return addURLs(urls, false);
}

QList<int> VQFileListViewController::addFilesForFinderRequest(const QList<QUrl>& urls)
{
    return addURLs(urls, true);
}

// Works in two passes: the first turns URLs into records and drops what cannot be a row, the
// second compares each record with the listed rows. A known path replaces its row, a known hash
// adds nothing, and the rest is appended together. Rows already listed are part of the result only
// for a file manager request.
QList<int> VQFileListViewController::addURLs(const QList<QUrl>& urls, bool forFinderRequest)
{
    // Taken before anything changes. Replacing a record keeps the count, so this is also the
    // number of the first appended row.
    const int oldCount = int(files().size());
    QList<VQFile> made;
    QStringList refused;
    for (const QUrl& url : urls) {
        // Tested before an item is made from the URL, so that a special file is named to the user
        // below instead of being skipped without a word.
        if (url.isLocalFile() && VQLocalFileItem::isSpecialFile(url.toLocalFile())) {
            refused.append(QDir::toNativeSeparators(url.toLocalFile()));
            continue;
        }
        const std::optional<VQLocalFileItem> item = VQLocalFileItem::fromURL(url);
        if (!item)
            continue;
        // The same file twice in one call is one row: rows must stay unique.
        if (std::any_of(made.cbegin(), made.cend(),
                        [&](const VQFile& file) { return file.fileObject.path() == item->path(); }))
            continue;
        // The name decides what counts as an archive. In a file manager request a folder with an
        // archive-like name is still treated as a plain folder and starts as new_.
        const bool archive = VQFileControl::checkNameTypeForArchive(item->path()) &&
            !(forFinderRequest && item->isDirectory());
        made.append(
            VQFile(archive ? VQFileActionStatus::readyToPreview : VQFileActionStatus::new_, *item));
    }

    QList<int> result;
    QList<VQFile> appended;
    for (const VQFile& file : std::as_const(made)) {
        const QList<VQFile>& rows = files();
        const size_t hash = file.fileObject.hash();
        const auto sameHash = std::find_if(rows.cbegin(), rows.cend(), [hash](const VQFile& row) {
            return row.fileObject.hash() == hash;
        });
        const auto samePath = std::find_if(rows.cbegin(), rows.cend(), [&](const VQFile& row) {
            return row.fileObject.path() == file.fileObject.path();
        });
        // The path is tested before the hash: a record that matches one row by path and another by
        // hash replaces the row with its own path.
        if (samePath != rows.cend()) {
            // The row starts again from scratch, whatever it was doing.
            const int row = int(samePath - rows.cbegin());
            m_model->setFile(row, file);
            // The redraw waits for the event loop, whereas the record itself is replaced at once.
            // With this widget as context, the call is dropped if the widget is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this, row] {
                    m_model->reloadRow(
                        row, {VQFileListModel::SizeColumn, VQFileListModel::ActionsColumn});
                },
                Qt::QueuedConnection);
            if (forFinderRequest)
                result.append(row);
            continue;
        }
        // Another listed row has the same hash under a different path. No second row is made; for
        // a file manager request the existing row stands in for the URL.
        if (sameHash != rows.cend()) {
            if (forFinderRequest)
                result.append(int(sameHash - rows.cbegin()));
            continue;
        }
        appended.append(file);
    }

    m_model->appendFiles(appended);
    // With 4 rows before and 2 appended, this adds rows 4 and 5. Replaced rows are not among them.
    for (int row = oldCount; row < oldCount + appended.size(); ++row)
        result.append(row);
    if (!files().isEmpty())
        m_tableView->scrollToLastRow();
    // Two URLs can lead to the same row, one by path and one by hash, so the result is sorted and
    // stripped of repeats.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    QMetaObject::invokeMethod(
        this, [this, result] { selectRows(result); }, Qt::QueuedConnection);
    // A pipe would hang a reader, a device would be read for ever: such things never
    // become rows, and the user is told why nothing came of them.
    if (!refused.isEmpty()) {
        showMessageHUD(
            this, localized("HUD.message.NotAFileOrFolder").arg(refused.join(QStringLiteral(", "))),
            HudType::Warning, true);
    }
    return result;
}

// Adds to the current selection without clearing it. The call arrives queued, when the list may
// have become shorter, so each row is checked again. The Rows flag selects the full width, which
// selectedRows() needs in order to report a row.
void VQFileListViewController::selectRows(const QList<int>& rows)
{
    QItemSelectionModel* selection = m_tableView->selectionModel();
    if (!selection)
        return;
    for (int row : rows) {
        if (row >= 0 && row < m_model->rowCount())
            selection->select(m_model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Walks the queue for an extraction whose record equals the given one and cancels the first it
// finds. The queue holds other kinds of operation too, which the cast filters out. Without a main
// view controller there is no queue to search, and the answer is false.
bool VQFileListViewController::cancelOperationsOfRow(const VQFile& row)
{
    VQViewController* main = mainViewController();
    if (!main)
        return false;
    for (const VQAsyncOperationPtr& operation :
         main->operationQueueManager()->actionQueue()->operations()) {
        auto extraction = std::dynamic_pointer_cast<VQAsyncExtractionOperation>(operation);
        if (extraction && extraction->vqFile() == row) {
            extraction->cancel();
            return true;
        }
    }
    return false;
}

// Looks up all row numbers first, ignoring records not listed and repeats, and only then removes
// anything.
void VQFileListViewController::removeFiles(const QList<VQFile>& toRemove)
{
    QList<int> rows;
    for (const VQFile& file : toRemove) {
        const qsizetype row = files().indexOf(file);
        if (row >= 0 && !rows.contains(int(row)))
            rows.append(int(row));
    }
    // Removing from the bottom up keeps the remaining numbers valid: with rows 2 and 5, taking out
    // 5 first leaves row 2 where it was.
    std::sort(rows.begin(), rows.end(), std::greater<int>());

    bool metCompressing = false;
    for (int row : std::as_const(rows)) {
        // A copy, since the record is still needed while the list it came from changes.
        const VQFile file = files().at(row);
        if (file.actionStatus == VQFileActionStatus::compressing) {
            // Only noted here, so that several compressing rows lead to a single message after the
            // loop.
            metCompressing = true;
            continue;
        }
        const bool found = cancelOperationsOfRow(file);
        // An extracting row whose task is not found any more (cancelled, its report on
        // the way) ends the removal: it and the rows not handled yet stay.
        if (file.actionStatus == VQFileActionStatus::extracting && !found)
            break;
        // Waiting and starting tasks go with their rows too: nothing may ask about, or
        // trash, an archive the user no longer sees.
        m_model->removeFileAt(row);
    }
    if (metCompressing) {
        showMessageHUD(this, localized("HUD.message.CompressingCanNotRemove"), HudType::Warning,
                       true);
    }
}

// Shows the drop area only for an empty list, centred in the viewport and never larger than it.
// While hidden it keeps its old geometry, which is worked out again when the list becomes empty.
void VQFileListViewController::updateDropTarget()
{
    const bool empty = m_model->rowCount() == 0;
    m_dropTarget->setVisible(empty);
    if (empty) {
        const QSize size = m_dropTarget->sizeHint().boundedTo(m_tableView->viewport()->size());
        QRect frame(QPoint(), size);
        frame.moveCenter(m_tableView->viewport()->rect().center());
        m_dropTarget->setGeometry(frame);
    }
}

namespace {
// True for rows whose bar has to move without new figures: archives being parsed, and compressions
// with a negative progress. A compression at 0 or above does not count.
bool isBusy(const VQFile& file)
{
    return file.actionStatus == VQFileActionStatus::extractionParsing ||
        (file.actionStatus == VQFileActionStatus::compressing && file.progress < 0);
}
} // namespace

void VQFileListViewController::updateBusyTimer()
{
    const bool busy = std::any_of(files().cbegin(), files().cend(), isBusy);
    // start() on a running timer begins its interval anew, so data changes arriving faster than
    // every 50 ms would keep it from ever firing. Hence the check for an active timer.
    if (busy && !m_busyTimer->isActive())
        m_busyTimer->start();
    else if (!busy)
        m_busyTimer->stop();
}

// Repaints through the view and not through the model: a dataChanged signal would run
// updateBusyTimer() again on every tick.
void VQFileListViewController::repaintBusyRows()
{
    for (qsizetype row = 0; row < files().size(); ++row) {
        if (isBusy(files().at(row)))
            m_tableView->update(m_model->index(int(row), VQFileListModel::ActionsColumn));
    }
}

bool VQFileListViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tableView->viewport() && event->type() == QEvent::Resize)
        updateDropTarget();
    // The resize is only observed; passing it on to the base class lets the viewport still handle
    // it.
    return QWidget::eventFilter(watched, event);
}
