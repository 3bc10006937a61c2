/*
 * Builds one top-level window for an archive path and keeps the open ones in a function-level
 * table keyed by absolute path. A request first looks in that table; only when nothing is found is
 * a window made, listed, given its file, shown and told to load. The toolbar holds little state of
 * its own: the on/off state of search and filter lives in the content controller, and the handlers
 * here change it and then swap the icons to match. Closing takes the window out of the table at
 * once, but the object lives on until the content controller signals that it has cleaned up.
 */
#include "ArchivePreviewWindowController.h"

#include "ArchivePreviewFile.h"
#include "ArchivePreviewViewController.h"
#include "PreviewImages.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Kit/ExtractAllButton.h"
#include "BrennApp/Kit/ExtractSelectedButton.h"
#include "BrennApp/Kit/VQToolbarTitleAttributes.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// The table does not own its windows. An entry whose window has been destroyed reads as null
// through the QPointer, so callers must expect null even for a listed key. There is no lock, so it
// is for the GUI thread, like the widgets it points to.
QHash<QString, QPointer<ArchivePreviewWindowController>>& openWindows()
{
    static QHash<QString, QPointer<ArchivePreviewWindowController>> windows;
    return windows;
}

} // namespace

// The toolbar is initialised before the buttons because they take it as their parent.
ArchivePreviewWindowController::ArchivePreviewWindowController(QWidget* parent)
    : QMainWindow(parent)
    , m_toolbar(new QToolBar(this))
    , m_content(new ArchivePreviewViewController(this))
    , m_extractAllButton(new ExtractAllButton(m_toolbar))
    , m_extractSelectedButton(new ExtractSelectedButton(m_toolbar))
    , m_filterToolbarItem(new QToolButton(m_toolbar))
    , m_searchToolbarItem(new QToolButton(m_toolbar))
{
    setCentralWidget(m_content);
    resize(960, 600);
    setMinimumSize(640, 400);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // Without this, a right click would open the main window's own menu, from which the toolbar
    // can be hidden.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_toolbar->addWidget(m_extractAllButton);
    m_toolbar->addWidget(m_extractSelectedButton);
    // The spacer takes all the spare width and so pushes the two toggles to the far end of the
    // toolbar.
    auto* spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    for (QToolButton* toggle : {m_searchToolbarItem, m_filterToolbarItem}) {
        toggle->setAutoRaise(true);
        toggle->setIconSize(QSize(22, 22));
        toggle->setFocusPolicy(Qt::TabFocus);
        m_toolbar->addWidget(toggle);
    }
    m_searchToolbarItem->setToolTip(localized("ArchivePreviewWindowController.toolbar.search"));
    m_filterToolbarItem->setToolTip(localized("ArchivePreviewWindowController.toolbar.filter"));
    setToggleImage(m_searchToolbarItem, PreviewImages::searchNormal);
    setToggleImage(m_filterToolbarItem, PreviewImages::filterListNormal);

    connect(m_extractAllButton, &QPushButton::clicked, this,
            &ArchivePreviewWindowController::extractAll);
    connect(m_extractSelectedButton, &QPushButton::clicked, this,
            &ArchivePreviewWindowController::extractSelected);
    connect(m_searchToolbarItem, &QToolButton::clicked, this,
            &ArchivePreviewWindowController::toggleSearch);
    connect(m_filterToolbarItem, &QToolButton::clicked, this,
            [this] { toggleFilter(m_filterToolbarItem); });
    // The window goes once its runs have ended after it was closed.
    connect(m_content, &ArchivePreviewViewController::cleanedUp, this, &QObject::deleteLater);
    setupToolbarButtons();
}

ArchivePreviewWindowController::~ArchivePreviewWindowController()
{
    // The entry is removed only if it still points here; after a close, the same path may already
    // belong to a newer window.
    if (!m_registryKey.isEmpty() && openWindows().value(m_registryKey) == this)
        openWindows().remove(m_registryKey);
}

QString ArchivePreviewWindowController::registryKey(const QString& archivePath)
{
    // With /home/u as the current directory, "a.zip" and "/home/u/a.zip" give the same key.
    // Symbolic links are not resolved, so a link and its target count as two archives.
    return QFileInfo(archivePath).absoluteFilePath();
}

ArchivePreviewWindowController*
ArchivePreviewWindowController::windowForArchive(const QString& archivePath)
{
    return openWindows().value(registryKey(archivePath)).data();
}

ArchivePreviewWindowController*
ArchivePreviewWindowController::showPreviewWindow(const QString& archivePath)
{
    if (ArchivePreviewWindowController* open = windowForArchive(archivePath)) {
        // show() alone would leave a minimised window minimised.
        if (open->isMinimized())
            open->showNormal();
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    const std::optional<ArchivePreviewFile> file = ArchivePreviewFile::fromPath(archivePath);
    if (!file)
        return nullptr;
    // The window has no parent, so nothing else deletes it: it ends through the cleanedUp
    // connection made in the constructor.
    auto* window = new ArchivePreviewWindowController;
    window->m_registryKey = registryKey(archivePath);
    openWindows().insert(window->m_registryKey, window);
    // The file must be set before loadArchivePreview(), which takes no argument.
    window->m_content->setPreviewFile(file);
    window->show();
    window->m_content->loadArchivePreview();
    return window;
}

// Creates no widgets, so calling it again merely applies the titles and sizes anew. The width is
// fixed from the localized title, so a changed title needs a new size too.
void ArchivePreviewWindowController::setupToolbarButtons()
{
    const std::pair<MouseHoverSensitiveButton*, const char*> buttons[] = {
        {m_extractAllButton, "ArchivePreviewWindowController.toolbar.extractAll"},
        {m_extractSelectedButton, "ArchivePreviewWindowController.toolbar.extractSelected"},
    };
    for (const auto& [button, key] : buttons) {
        const QString title = localized(key);
        button->setButtonTitle(title);
        button->setFixedSize(toolbarButtonSize(title));
        button->setToolTip(title);
    }
}

void ArchivePreviewWindowController::setToggleImage(QToolButton* toggle, const char* imageName)
{
    // A QIcon cannot tell which image it was made from, so the name is kept beside it. Change
    // toggle icons only through here, or the two will disagree.
    toggle->setProperty(imageNameProperty, QString::fromLatin1(imageName));
    toggle->setIcon(PreviewImages::image(QString::fromLatin1(imageName), 22));
}

bool ArchivePreviewWindowController::isSearchSelected() const
{
    return m_content->isSearchSelected();
}

void ArchivePreviewWindowController::setIsSearchSelected(bool selected)
{
    m_content->setIsSearchSelected(selected);
    if (selected) {
        setToggleImage(m_searchToolbarItem, PreviewImages::searchSelected);
    } else {
        // Switching search off also drops the typed text, so the next search starts with an empty
        // field.
        m_content->searchField()->clear();
        m_content->searchFieldDidEndSearching();
        setToggleImage(m_searchToolbarItem, PreviewImages::searchNormal);
    }
    m_content->searchView()->setVisible(selected);
    if (selected)
        m_content->searchField()->setFocus(Qt::OtherFocusReason);
}

void ArchivePreviewWindowController::toggleSearch()
{
    setIsSearchSelected(!isSearchSelected());
    // Every click on the search toggle leaves the filter toggle off.
    m_content->setIsFilterSelected(false);
    setToggleImage(m_filterToolbarItem, PreviewImages::filterListNormal);
}

void ArchivePreviewWindowController::toggleFilter(QWidget* sender)
{
    // The old state is read first because it decides both the new icon and whether a popover is
    // closed or opened.
    const bool wasOn = m_content->isFilterSelected();
    m_content->setIsFilterSelected(!wasOn);
    setToggleImage(m_filterToolbarItem,
                   wasOn ? PreviewImages::filterListNormal : PreviewImages::filterListSelected);
    if (wasOn) {
        if (m_filterViewController && m_filterViewController->popover())
            m_filterViewController->popover()->close();
        return;
    }
    auto* filter = new FilterViewController;
    // The current choices and the delegate are set before the popover is shown, so it opens with
    // the filter already in force.
    filter->setFilterOptionsStates(m_content->filterOptions());
    filter->setDelegate(this);
    m_filterViewController = filter;
    filter->showPopover(sender);
    if (!filter->popover())
        delete filter;
}

void ArchivePreviewWindowController::filterOptionsDidChange(const FilterStateList& states)
{
    m_content->setFilterOptions(states);
}

void ArchivePreviewWindowController::filterDidClose()
{
    // Sets the off state outright instead of toggling, so it does no harm when toggleFilter() has
    // already switched the filter off.
    m_content->setIsFilterSelected(false);
    setToggleImage(m_filterToolbarItem, PreviewImages::filterListNormal);
}

void ArchivePreviewWindowController::extractAll()
{
    m_content->extractAllAction();
}

void ArchivePreviewWindowController::extractSelected()
{
    m_content->extractSelectedEntriesAction();
}

void ArchivePreviewWindowController::closeEvent(QCloseEvent* event)
{
    // A second request for the archive opens a new window from now on.
    if (!m_registryKey.isEmpty() && openWindows().value(m_registryKey) == this)
        openWindows().remove(m_registryKey);
    // With an empty key the destructor leaves the table alone.
    m_registryKey.clear();
    if (m_filterViewController && m_filterViewController->popover())
        m_filterViewController->popover()->close();
    event->accept();
    // Even if cleanedUp were emitted during this call, deleteLater() destroys the window only once
    // control is back in the event loop, not in the middle of this handler.
    m_content->cleanUpTempFiles();
}
