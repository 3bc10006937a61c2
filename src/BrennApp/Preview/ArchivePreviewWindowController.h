// The archive preview window: a toolbar with the extract-all and extract-selected buttons
// and the search and type-filter toggles, over an ArchivePreviewViewController. One window
// per archive: asking again for an archive that has a window brings that window forward.
// Closing the window (not hiding or minimising it) cleans the archive's cache once its
// runs have ended, and the window goes.
#pragma once

#include "FilterViewController.h"

#include <QMainWindow>
#include <QPointer>

class ArchivePreviewViewController;
class ExtractAllButton;
class ExtractSelectedButton;
class QToolBar;
class QToolButton;

class ArchivePreviewWindowController : public QMainWindow, public FilterViewControllerDelegate
{
    Q_OBJECT
public:
    /// Property of the two toggles naming the image they show, for tests.
    static constexpr const char* imageNameProperty = "imageName";

    explicit ArchivePreviewWindowController(QWidget* parent = nullptr);
    ~ArchivePreviewWindowController() override;

    /// The window of the archive at path, made, listed and shown on the first request
    /// and raised on later ones; none when no file is there.
    static ArchivePreviewWindowController* showPreviewWindow(const QString& archivePath);
    /// The open window of that archive, if any.
    static ArchivePreviewWindowController* windowForArchive(const QString& archivePath);

    ExtractAllButton* extractAllButton() const { return m_extractAllButton; }
    ExtractSelectedButton* extractSelectedButton() const { return m_extractSelectedButton; }
    QToolButton* filterToolbarItem() const { return m_filterToolbarItem; }
    QToolButton* searchToolbarItem() const { return m_searchToolbarItem; }
    QToolBar* toolbar() const { return m_toolbar; }
    ArchivePreviewViewController* archiverPreviewViewController() const { return m_content; }
    /// The filter popover while it is shown.
    FilterViewController* filterViewController() const { return m_filterViewController; }

    bool isSearchSelected() const;
    void setIsSearchSelected(bool selected);

    void setupToolbarButtons();
    void extractAll();
    void extractSelected();
    void toggleSearch();
    void toggleFilter(QWidget* sender);

    void filterOptionsDidChange(const FilterStateList& states) override;
    void filterDidClose() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setToggleImage(QToolButton* toggle, const char* imageName);
    static QString registryKey(const QString& archivePath);

    QToolBar* m_toolbar;
    ArchivePreviewViewController* m_content;
    ExtractAllButton* m_extractAllButton;
    ExtractSelectedButton* m_extractSelectedButton;
    QToolButton* m_filterToolbarItem;
    QToolButton* m_searchToolbarItem;
    QPointer<FilterViewController> m_filterViewController;
    QString m_registryKey;
};
