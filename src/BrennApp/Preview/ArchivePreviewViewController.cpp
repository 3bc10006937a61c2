// Set-up of the preview window's content, the listing, the outline's search and type
// filter, the window's extraction commands, and the clean-up when the window closes.
#include "ArchivePreviewViewController.h"

#include "ArchiveEntryFilterModel.h"
#include "ProgressCircleView.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"

#include "BrennApp/Common/FileTypeClassifier.h"
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "SharedWidgets/VQQuickLookView.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/engine/VQEngineError.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The setter and the getter both go through this one object by reference. As a function-local
// static it is built on first use, so a factory can be installed at any point of start-up.
ArchivePreviewViewController::VideoPromoteViewFactory& promoteViewFactory()
{
    static ArchivePreviewViewController::VideoPromoteViewFactory factory;
    return factory;
}

} // namespace

void ArchivePreviewViewController::setVideoPromoteViewFactory(VideoPromoteViewFactory factory)
{
    promoteViewFactory() = std::move(factory);
}

const ArchivePreviewViewController::VideoPromoteViewFactory&
ArchivePreviewViewController::videoPromoteViewFactory()
{
    return promoteViewFactory();
}

// The order matters: the filter model gets its source first, setupUI() then creates the widgets,
// and setupOutlineView() configures and connects what setupUI() made.
ArchivePreviewViewController::ArchivePreviewViewController(QWidget* parent)
    : QWidget(parent)
    , m_entryModel(new ArchiveEntryModel(this))
    , m_filterModel(new ArchiveEntryFilterModel(this))
    , m_previewWrapper(std::make_shared<VQLAPreviewWrapper>())
    , m_filterOptions(defaultFilterOptions())
    , m_questions(std::make_shared<VQQuestionScope>())
{
    m_filterModel->setEntryModel(m_entryModel);
    setupUI();
    setupOutlineView();
}

ArchivePreviewViewController::~ArchivePreviewViewController()
{
    // Whatever still waits for the user through this window is answered now.
    m_questions->close();
    // The wrapper is held by shared pointer and may outlive this object, so it must not keep
    // pointing here.
    m_previewWrapper->setDelegate(nullptr);
}

QTreeView* ArchivePreviewViewController::archiveContentListView() const
{
    return m_archiveContentListView;
}

void ArchivePreviewViewController::setupUI()
{
    m_spliteView = new QSplitter(Qt::Horizontal, this);
    m_spliteView->setChildrenCollapsible(false);

    auto* outlineSide = new QWidget(m_spliteView);
    auto* outlineLayout = new QVBoxLayout(outlineSide);
    outlineLayout->setContentsMargins(0, 0, 0, 0);
    outlineLayout->setSpacing(4);
    m_searchView = new QFrame(outlineSide);
    m_searchView->setObjectName(QStringLiteral("searchView"));
    m_searchView->setFrameShape(QFrame::StyledPanel);
    auto* searchLayout = new QHBoxLayout(m_searchView);
    searchLayout->setContentsMargins(6, 4, 6, 4);
    m_searchField = new QLineEdit(m_searchView);
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setPlaceholderText(
        localized("ArchivePreviewViewController.searchField.placeholder"));
    searchLayout->addWidget(m_searchField);
    m_searchView->hide();
    m_archiveContentListView = new ArchiveOutlineView(outlineSide);
    outlineLayout->addWidget(m_searchView);
    outlineLayout->addWidget(m_archiveContentListView, 1);

    m_previewContainerView = new QWidget(m_spliteView);
    m_previewContainerView->setObjectName(QStringLiteral("previewContainerView"));
    auto* pane = new QGridLayout(m_previewContainerView);
    pane->setContentsMargins(0, 0, 0, 0);
    m_previewLabel = new QLabel(m_previewContainerView);
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setAlignment(Qt::AlignCenter);
    m_previewLabel->setText(QString());
    m_progressCircle = new ProgressCircleView(m_previewContainerView);
    m_progressCircle->setFixedSize(36, 36);
    m_progressCircle->setIndeterminate(false);
    m_progressCircle->hide();
    // setupPreviewView() casts the container's layout to a grid, so the grid has to be installed
    // by now. Preview, label and progress circle all go into cell 0,0 and lie over each other.
    setupPreviewView();
    pane->addWidget(m_previewLabel, 0, 0, Qt::AlignCenter);
    pane->addWidget(m_progressCircle, 0, 0, Qt::AlignCenter);

    m_spliteView->addWidget(outlineSide);
    m_spliteView->addWidget(m_previewContainerView);
    m_spliteView->setStretchFactor(0, 3);
    m_spliteView->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_spliteView);

    // A child of the outline outside any layout: it floats over the rows, and
    // placeListingSpinner() has to position it by hand.
    m_listingSpinner = new ProgressCircleView(m_archiveContentListView);
    m_listingSpinner->setFixedSize(30, 30);
    m_listingSpinner->hide();

    // A search runs when Return sends the whole text; emptying the field ends it.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        if (m_searchField->text().isEmpty())
            searchFieldDidEndSearching();
        else
            searchFieldDidStartSearching();
    });
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // This runs on every keystroke but acts only when the field becomes empty while the filter
        // model still holds a search. Typing "a" and deleting it without Return normally finds no
        // applied text and so triggers no filter pass.
        if (text.isEmpty() && !m_filterModel->searchText().isEmpty())
            searchFieldDidEndSearching();
    });
}

void ArchivePreviewViewController::setupPreviewView()
{
    // Makes repeated calls harmless: the first view stays, and no second one is stacked into the
    // same cell.
    if (m_preview)
        return;
    m_preview = new VQQuickLookView(m_previewContainerView);
    static_cast<QGridLayout*>(m_previewContainerView->layout())->addWidget(m_preview, 0, 0);
    m_previewFileUrl = m_previewFile ? m_previewFile->url() : QUrl();
    showPreviewFile();
}

void ArchivePreviewViewController::setupOutlineView()
{
    QTreeView* outline = m_archiveContentListView;
    // setModel() gives the view a new selection model, so the selection connections below must
    // come after it. Setting another model later would leave them attached to the old one.
    outline->setModel(m_filterModel);
    // Lets the view take one row's height for all of them, which keeps large listings quick; it
    // holds only while every row really is equally high.
    outline->setUniformRowHeights(true);
    outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outline->setAllColumnsShowFocus(true);
    outline->setSortingEnabled(false);
    outline->header()->setStretchLastSection(true);
    outline->header()->resizeSection(ArchiveEntryModel::NameColumn, 260);
    outline->header()->resizeSection(ArchiveEntryModel::SizeColumn, 90);
    outline->setContextMenuPolicy(Qt::CustomContextMenu);
    outline->setDragEnabled(true);
    outline->setDragDropMode(QAbstractItemView::DragOnly);
    outline->setDefaultDropAction(Qt::CopyAction);
    connect(m_archiveContentListView, &ArchiveOutlineView::dragStarted, this,
            &ArchivePreviewViewController::startEntryDrag);
    connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchivePreviewViewController::outlineSelectionChanged);
    // Moving the current row can happen without a change of selection, for instance by keyboard
    // with Ctrl held, so both signals are needed. A plain click may send both and run the slot
    // twice.
    connect(outline->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ArchivePreviewViewController::outlineSelectionChanged);
    connect(outline, &QTreeView::doubleClicked, this, &ArchivePreviewViewController::doubleClick);
    connect(outline, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_archiveContentListView->indexAt(at).isValid())
            return;
        QMenu menu(this);
        menu.addAction(localized("ArchivePreviewViewController.contextMenu.extractSelected"), this,
                       &ArchivePreviewViewController::extractSelectedEntriesAction);
        menu.exec(m_archiveContentListView->viewport()->mapToGlobal(at));
    });
    m_previewWrapper->setDelegate(this);
}

// Keeps three copies in step: the file itself, the wrapper's caller object and the address the
// preview pane shows. No file gives the wrapper an empty object. Call this before
// loadArchivePreview(): the listing flags are not reset here, so a file set after a successful
// listing does not start another.
void ArchivePreviewViewController::setPreviewFile(const std::optional<ArchivePreviewFile>& file)
{
    m_previewFile = file;
    m_previewWrapper->setArchiveObject(file ? std::any(*file) : std::any());
    m_previewFileUrl = file ? file->url() : QUrl();
    showPreviewFile();
}

namespace {

// "[*]" in a window title marks unsaved changes; an archive's name shows it as it is.
QString titleText(const QString& name)
{
    // Qt shows a doubled marker as literal text, so "a[*].zip" is set as "a[*][*].zip" and reads
    // "a[*].zip" in the title bar.
    QString title = name;
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

} // namespace

void ArchivePreviewViewController::loadArchivePreview()
{
    // One listing at a time, and none after a success or once closing has begun. A failed listing
    // leaves m_listed false, so a later call may try again.
    if (!m_previewFile || m_listing || m_listed || m_closing)
        return;
    // window() returns this widget itself when it is not embedded in another; then no title is
    // set.
    if (QWidget* host = window(); host && host != this)
        host->setWindowTitle(titleText(m_previewFile->url().fileName()));
    m_previewWrapper->setArchiveObject(std::any(*m_previewFile));
    m_listing = true;
    placeListingSpinner();
    m_listingSpinner->setIndeterminate(true);
    m_listingSpinner->show();
    m_listingSpinner->raise();
    m_listingSpinner->startAnimation();

    // Counted until runEnded() in the callback, so that closing the window waits for the listing
    // before the caches are deleted.
    runStarted();
    QPointer<ArchivePreviewViewController> self(this);
    const QString path = m_previewFile->path();
    m_previewWrapper->loadPreviewArchiveItems(
        path,
        [self, path](const QList<VQLAArchiveFileItemPtr>& items, bool ok,
                     VQLABaseWrapper* wrapper) {
            if (!self)
                return;
            // The flag and the spinner are reset even while closing; only the result is dropped
            // then. m_rootItems stays empty in that case, and archiveListed is not sent.
            self->m_listing = false;
            self->m_listingSpinner->stopAnimation();
            self->m_listingSpinner->hide();
            if (!self->m_closing) {
                if (ok) {
                    self->m_listed = true;
                    self->m_rootItems = items;
                    self->m_entryModel->setRootItems(items);
                    self->reloadOutline();
                } else {
                    // Has to precede showLoadError(), which reads this flag to choose between the
                    // missing-volumes message and the general one.
                    if (wrapper && FileTypeClassifier::isVolumeName(path))
                        wrapper->setIsVolumes(true);
                    self->showLoadError(wrapper);
                }
                emit self->archiveListed(ok);
            }
            // Reached on success, failure and closing alike. Skipping it on one path would leave
            // the count above zero, and cleanedUp would never be sent.
            self->runEnded();
        });
}

void ArchivePreviewViewController::placeListingSpinner()
{
    // Centres the spinner over the whole view: in a view of 430 by 330 the 30-pixel spinner goes
    // to 200, 150.
    const QSize room = m_archiveContentListView->size();
    m_listingSpinner->move((room.width() - m_listingSpinner->width()) / 2,
                           (room.height() - m_listingSpinner->height()) / 2);
}

void ArchivePreviewViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeListingSpinner();
}

void ArchivePreviewViewController::showLoadError(VQLABaseWrapper* wrapper)
{
    if (!wrapper)
        return;
    const VQLibArchivePasswordPtr record = wrapper->inputPwdStruct();
    const char* key = "Error.Extract.Support";
    // A failed password takes precedence over a missing volume. The volume message needs both the
    // volume flag and an input error from parsing; everything else gets the general message.
    if (record && record->pwdFailedBreak())
        key = "Error.Password";
    else if (wrapper->isVolumes() && wrapper->parseError() == VQEngineError::Input)
        key = "Error.MissingOtherVolumes";
    showMessageHUD(this, localized(key), HudType::Error, true);
}

void ArchivePreviewViewController::setFilterOptions(const FilterStateList& options)
{
    m_filterOptions = options;
    reloadOutline();
}

void ArchivePreviewViewController::reloadOutline()
{
    applyFilters(false);
}

void ArchivePreviewViewController::searchFieldDidStartSearching()
{
    // Opens all folders that still have rows, so that matches deep in the tree are seen without
    // opening each folder by hand.
    applyFilters(true);
}

void ArchivePreviewViewController::searchFieldDidEndSearching()
{
    reloadOutline();
}

void ArchivePreviewViewController::expandAllFolders()
{
    applyFilters(true);
}

namespace {

// The folder rows of model from the top down; a folder is looked into when enter says so.
void walkFolders(const QAbstractItemModel& model,
                 const std::function<bool(const QModelIndex& folder)>& enter)
{
    // The invalid index stands for the top level. An explicit stack replaces recursion, so deep
    // archives cannot exhaust the call stack. A folder is always reported before the folders
    // inside it, though the last sibling's subtree is walked first.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        const int rows = model.rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = model.index(row, 0, parent);
            // When enter refuses a folder, its whole subtree is skipped. The entry model makes
            // rows only when a folder is looked into, so refused folders also cost no row building
            // here.
            if (model.hasChildren(child) && enter(child))
                pending.append(child);
        }
    }
}

} // namespace

// Applies the type filter and search text together, then rebuilds the open state: with openAll
// every folder that has rows left, otherwise only those open before. The steps depend on their
// order: remember, close, filter, reopen.
void ArchivePreviewViewController::applyFilters(bool openAll)
{
    QTreeView* outline = m_archiveContentListView;
    // The open folders, as rows of the unfiltered model, which filtering leaves alone.
    QSet<QModelIndex> wasOpen;
    if (!openAll) {
        walkFolders(*m_filterModel, [&](const QModelIndex& folder) {
            // The walk stops at a closed folder, so a folder left open inside it is not remembered
            // and comes back closed.
            if (!outline->isExpanded(folder))
                return false;
            // Filter indexes do not survive the coming pass. Source indexes do, because nothing
            // changes the entry model between here and the lookup below.
            wasOpen.insert(m_filterModel->mapToSource(folder));
            return true;
        });
    }
    // The view keeps a persistent index per open row; rows removed by the filter would be
    // checked against every one of them. Closed first, the folders are opened again below.
    outline->collapseAll();
    // The field is read here, whoever calls: changing the type filter also applies text that was
    // typed but not yet sent with Return.
    m_filterModel->reload(m_filterOptions, m_searchField->text());

    // Filtering first leaves fewer rows to open. A folder whose children are all filtered
    // out stays closed: open, it would lose its expander; closed, it opens to nothing.
    QModelIndexList open;
    walkFolders(*m_filterModel, [&](const QModelIndex& folder) {
        if (!openAll && !wasOpen.contains(m_filterModel->mapToSource(folder)))
            return false;
        // With only images admitted, a folder holding a single text file has no rows left and
        // stays closed. The next pass then no longer counts it as open, even if the filter is
        // widened. Folders always pass the filter below the top level, so a folder holding just an
        // empty subfolder still opens.
        if (m_filterModel->rowCount(folder) == 0)
            return false;
        open.append(folder);
        return true;
    });
    m_archiveContentListView->expandFolders(open);
    // Closing the folders scrolled to the top; the row the user is on comes back in view.
    // (Only when it is shown: scrolling to a row inside a closed folder would open it.)
    const QModelIndex current = outline->currentIndex();
    if (current.isValid() && outline->visualRect(current).isValid())
        outline->scrollTo(current);
}

VQLAArchiveFileItemPtr ArchivePreviewViewController::itemForIndex(const QModelIndex& index) const
{
    // Takes indexes of either model: those of the filter are mapped, others are passed on as they
    // are. An index of the filter must not reach the entry model unmapped.
    const QModelIndex source =
        index.model() == m_filterModel ? m_filterModel->mapToSource(index) : index;
    return m_entryModel->itemForIndex(source);
}

QList<VQLAArchiveFileItemPtr> ArchivePreviewViewController::selectedItems() const
{
    // selectedRows() gives one index per fully selected row, so an entry appears once despite its
    // three columns.
    QModelIndexList rows = m_archiveContentListView->selectionModel()->selectedRows();
    // The outline's order: by position on screen, top first.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        // Rows scrolled out above the viewport have negative tops and still sort first: -40 comes
        // before 20.
        return m_archiveContentListView->visualRect(a).top() <
            m_archiveContentListView->visualRect(b).top();
    });
    QList<VQLAArchiveFileItemPtr> items;
    for (const QModelIndex& row : std::as_const(rows)) {
        if (VQLAArchiveFileItemPtr item = itemForIndex(row))
            items.append(item);
    }
    return items;
}

void ArchivePreviewViewController::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (QWidget* host = window())
            host->close();
        return;
    }
    // Left unaccepted so that the parent widgets get the key.
    event->ignore();
}

void ArchivePreviewViewController::runStarted()
{
    ++m_runsInFlight;
}

void ArchivePreviewViewController::runEnded()
{
    // Each runStarted() needs exactly one runEnded(). With two runs in flight at closing, the
    // first ending leaves 1 and does nothing more; the second reaches 0 and triggers the clean-up.
    m_runsInFlight = qMax(0, m_runsInFlight - 1);
    if (m_closing && m_runsInFlight == 0) {
        deleteRootCaches();
        emit cleanedUp();
    }
}

void ArchivePreviewViewController::cleanUpTempFiles()
{
    if (m_closing)
        return;
    // Set before anything is stopped, so that a listing ending from now on drops its result
    // instead of filling the models. It also makes a second call return at once.
    m_closing = true;
    // Waiting questions answer cancel, so that the runs can end.
    m_questions->close();
    m_previewWrapper->stopLoadPreviewArchiveItems();
    m_previewWrapper->stopExtractSelectedEntries();
    for (const std::shared_ptr<ExtractAllRun>& run : std::as_const(m_extractAllRuns))
        stopExtractAll(*run);
    ++m_viewingRun;
    m_viewingItem.reset();
    // With no run in flight nobody would call runEnded(), so the clean-up happens here; otherwise
    // the last run to end does it.
    if (m_runsInFlight == 0) {
        deleteRootCaches();
        emit cleanedUp();
    }
}

// Called only with no run in flight, since a running extraction could still write into the folders
// being removed.
void ArchivePreviewViewController::deleteRootCaches()
{
    m_cachedEntries.clear();
    // Without a successful listing there are no root entries to derive cache paths from.
    if (!m_previewFile || m_rootItems.isEmpty())
        return;
    QStringList paths;
    for (const VQLAArchiveFileItemPtr& root : std::as_const(m_rootItems)) {
        // A path that could lead out of the cache is none.
        const QString path =
            root ? VQLAPreviewWrapper::itemPath(m_previewFile->path(), *root) : QString();
        if (!path.isEmpty())
            paths.append(path);
    }
    // A root folder takes its whole cached tree with it: too much work for the GUI thread.
    VQArchiveKit::dispatchGlobal([paths] {
        // The task holds only its own copy of the paths, not this object, so the window may be
        // gone before it runs. For the same reason cleanedUp can be sent before the files have
        // actually been deleted.
        for (const QString& path : paths)
            VQFileControl::sharedInstance().deleteFile(path);
    });
}
