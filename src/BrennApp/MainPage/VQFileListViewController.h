// The task list in the middle of the main window: one row per file, folder or archive
// the user brought in, with its status cell. Takes URLs in (added, dropped), removes
// rows (cancelling their tasks), answers the row commands and opens previews.
#pragma once

#include "VQActionCellDelegate.h"
#include "VQFile.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;
class QTimer;
class VQActionCellItemDelegate;
class VQDropTargeButton;
class VQFileListModel;
class VQFileTableView;
class VQViewController;

class VQFileListViewController : public QWidget, public VQActionCellDelegate
{
    Q_OBJECT
public:
    static constexpr const char* archivePreviewSegue = "showArchivePreviewWindow";
    static constexpr const char* fileDroppedNotification = "VQ.Notification.FileDropped";
    static constexpr int notFound = -1;

    explicit VQFileListViewController(QWidget* parent = nullptr);
    ~VQFileListViewController() override;

    VQFileTableView* tableView() const { return m_tableView; }
    VQFileListModel* model() const { return m_model; }
    VQActionCellItemDelegate* actionCellDelegate() const { return m_actionCellDelegate; }

    /// The rows, in the order they were added.
    const QList<VQFile>& files() const;
    void setFiles(const QList<VQFile>& files);
    /// Changes one row's record; reloadRow() redraws it.
    void setFile(int row, const VQFile& file);
    /// Redraws columns of a row; none given: the whole row.
    void reloadRow(int row, const QList<int>& columns = {});

    /// The row the next preview is about, found again by its record: rows removed or
    /// added before it since it was set do not make it name another row.
    int previewItemIndex() const;
    void setPreviewItemIndex(int row);

    /// The selected rows, ascending.
    QList<int> selectedFileIndexes() const;

    /// Adds the URLs the user brought in; returns the rows appended.
    QList<int> addFiles(const QList<QUrl>& urls);
    /// Adds a file manager's selection; returns every row that stands for one of the
    /// URLs, appended or already listed.
    QList<int> addFilesForFinderRequest(const QList<QUrl>& urls);
    /// Removes those rows, cancelling their tasks; compressing rows stay.
    void removeFiles(const QList<VQFile>& files);

    /// Storyboard segue: "showArchivePreviewWindow" opens the preview of the row at
    /// previewItemIndex() (showArchivePreviewWindow()).
    void performSegue(const QString& identifier);
    /// The preview of a row: the archive preview window for archives, else Quick Look.
    void openPreviewForRow(int row);
    /// The file that Quick Look shows.
    QUrl previewPanelItemURL() const;

    // Row commands on the clicked row (the row under the context menu).
    int clickedRow() const { return m_clickedRow; }
    void setClickedRow(int row) { m_clickedRow = row; }
    QAction* contextualMenuPreview() const { return m_contextualMenuPreview; }
    QAction* contextualMenuShowInFinder() const { return m_contextualMenuShowInFinder; }
    QAction* contextualMenuRemoveFromList() const { return m_contextualMenuRemoveFromList; }
    QAction* contextualMenuDeleteOrignalFile() const { return m_contextualMenuDeleteOrignalFile; }
    QMenu* contextMenu() const { return m_contextMenu; }
    /// Enables the four commands exactly when a row was clicked.
    void validateMenuItems();
    void clickPreviewMenu();
    void clickShowInFinderMenu();
    void clickRemoveMenu();
    void clickDeleteOriginalFile();
    void tableViewDoubleClick(int row);
    void spaceKeyDown();
    void deleteKeyDown();

    // VQActionCellDelegate
    void previewArchive(VQActionCell* cell) override;
    void revealCompressedFile(VQActionCell* cell) override;
    void revealExtractedFile(VQActionCell* cell) override;
    void cancelExtraction(VQActionCell* cell) override;

    /// The main view controller this list belongs to, or null.
    VQViewController* mainViewController() const;

    /// The large drop area shown while the list is empty.
    VQDropTargeButton* dropTarget() const { return m_dropTarget; }

signals:
    /// The segue to the archive preview window, with the row to preview.
    void showArchivePreviewWindow(const VQFile& file);
    /// The drop area was clicked: the user wants to add files.
    void addFilesClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> addURLs(const QList<QUrl>& urls, bool forFinderRequest);
    void handOn(const QList<QUrl>& urls);
    void selectRows(const QList<int>& rows);
    /// Cancels the extraction of the row, if one is queued or running; true when found.
    bool cancelOperationsOfRow(const VQFile& row);
    void showQuickLook();
    void setUpContextMenu();
    void updateDropTarget();
    /// Keeps the busy bars of reading and unmeasured rows moving.
    void updateBusyTimer();
    void repaintBusyRows();

    VQFileTableView* m_tableView = nullptr;
    VQFileListModel* m_model = nullptr;
    VQActionCellItemDelegate* m_actionCellDelegate = nullptr;
    QMenu* m_contextMenu = nullptr;
    QAction* m_contextualMenuPreview = nullptr;
    QAction* m_contextualMenuShowInFinder = nullptr;
    QAction* m_contextualMenuRemoveFromList = nullptr;
    QAction* m_contextualMenuDeleteOrignalFile = nullptr;
    VQDropTargeButton* m_dropTarget = nullptr;
    QTimer* m_busyTimer = nullptr;
    std::optional<VQFile> m_previewItem;
    int m_clickedRow = notFound;
};
