// The content of the archive preview window: the outline of one archive's entries (with
// its search bar), and a pane that shows the selected entry. Entries are extracted into
// the library's preview cache when first shown and shown from there afterwards; a
// double click opens an entry with its application; the window extracts the whole
// archive or the selected entries into a folder, and entries are dragged out of it. Its
// implementation is split by concern: ArchivePreviewViewController.cpp (set-up, listing,
// closing), ArchivePreviewViewController_Entry.cpp (showing and opening entries),
// ArchivePreviewViewController_Password.cpp (the wrappers' password questions and the
// password book), ArchivePreviewViewController_Extract.cpp (extract all, extract
// selected and the delivery of entries into a folder) and
// ArchivePreviewViewController_Drag.cpp (dragging entries out).
#pragma once

#include "ArchivePreviewFile.h"
#include "SharedWidgets/FileFilterOptions.h"

#include "VQArchiveKit/VQLAArchiveFileItem.h"
#include "VQArchiveKit/VQLAPreviewWrapper.h"
#include "VQArchiveKit/VQLAPreviewWrapperDelegate.h"
#include "VQArchiveKit/VQLAWrapperDelegate.h"
#include "VQArchiveKit/VQQuestionScope.h"

#include "BrennApp/Common/VQError.h"

#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <limits>
#include <optional>

class ArchiveEntryFilterModel;
class ArchiveEntryModel;
class ArchiveOutlineView;
class ProgressCircleView;
class QFrame;
class QLabel;
class QLineEdit;
class QSplitter;
class QDrag;
class QTreeView;
class UnarchiveProgressViewController;
class VQEntryDragSession;
class VQLABaseWrapper;
class VQLAWrapper;
class VQPasswordAlert;
class VQPendingQuestion;
class VQQuickLookView;

enum class VQPasswordAlertPurpose : int;

class ArchivePreviewViewController : public QWidget,
                                     public VQLAPreviewWrapperDelegate,
                                     public VQLAWrapperDelegate
{
    Q_OBJECT
public:
    /// Shown over the pane for audio and video entries, when the promotions provide one:
    /// a new view for the file (the pane takes it), or none.
    using VideoPromoteViewFactory = std::function<QWidget*(const QUrl& mediaFileURL)>;
    static void setVideoPromoteViewFactory(VideoPromoteViewFactory factory);
    static const VideoPromoteViewFactory& videoPromoteViewFactory();
    /// Object name of the promotion views the pane holds.
    static constexpr const char* videoPromoteViewName = "VideoPromoteView";

    explicit ArchivePreviewViewController(QWidget* parent = nullptr);
    ~ArchivePreviewViewController() override;

    // Outlets.
    QFrame* searchView() const { return m_searchView; }
    QLineEdit* searchField() const { return m_searchField; }
    QSplitter* spliteView() const { return m_spliteView; }
    QTreeView* archiveContentListView() const;
    QWidget* previewContainerView() const { return m_previewContainerView; }
    QLabel* previewLabel() const { return m_previewLabel; }
    ProgressCircleView* progressCircle() const { return m_progressCircle; }
    VQQuickLookView* preview() const { return m_preview; }
    ArchiveEntryModel* entryModel() const { return m_entryModel; }
    ArchiveEntryFilterModel* filterModel() const { return m_filterModel; }
    /// The spinner over the outline while the archive is listed.
    ProgressCircleView* listingSpinner() const { return m_listingSpinner; }

    const VQLAPreviewWrapperPtr& previewWrapper() const { return m_previewWrapper; }
    std::optional<ArchivePreviewFile> previewFile() const { return m_previewFile; }
    void setPreviewFile(const std::optional<ArchivePreviewFile>& file);
    /// Lists previewFile() and fills the outline; once per window.
    void loadArchivePreview();
    const QList<VQLAArchiveFileItemPtr>& rootItems() const { return m_rootItems; }
    bool isListing() const { return m_listing; }

    // The toolbar's toggles and the type filter.
    bool isSearchSelected() const { return m_isSearchSelected; }
    void setIsSearchSelected(bool selected) { m_isSearchSelected = selected; }
    bool isFilterSelected() const { return m_isFilterSelected; }
    void setIsFilterSelected(bool selected) { m_isFilterSelected = selected; }
    FilterStateList filterOptions() const { return m_filterOptions; }
    /// Takes the popover's states and filters the outline anew.
    void setFilterOptions(const FilterStateList& options);
    /// Narrows the outline again by the type filter and the search field's text.
    void reloadOutline();
    void searchFieldDidStartSearching();
    void searchFieldDidEndSearching();
    /// Opens every folder that shows rows.
    void expandAllFolders();

    // Showing entries.
    QUrl previewFileUrl() const { return m_previewFileUrl; }
    /// The entry of a row of the outline (an index of filterModel()); none for no entry.
    VQLAArchiveFileItemPtr itemForIndex(const QModelIndex& index) const;
    /// Shows the entry at that row, extracting it first when this window has not.
    void previewSelectedItem(const QModelIndex& index);
    /// The outline's double action: opens the entry with its application.
    void doubleClick(const QModelIndex& index);
    /// Whether this window extracted the entry and its copy is in the cache; with
    /// requireContent a file must not be empty.
    bool isCachedInThisWindow(const VQLAArchiveFileItem& item, bool requireContent) const;
    /// Extracts entries into the preview cache with the progress sheet. completion gets
    /// the cache folder, only after a successful extraction; failures are shown here.
    void extractEntriesForPreview(const QString& archivePath,
                                  const QList<VQLAArchiveFileItemPtr>& items,
                                  std::function<void()> onStart,
                                  std::function<void(double)> onProgress,
                                  std::function<void()> cancel,
                                  std::function<void(const QString& folder, bool ok)> completion);
    UnarchiveProgressViewController* makeProgressController(std::function<void()> cancelHandler);
    /// Presents a run's progress sheet once the run has gone on for a moment (and not
    /// while entries are being dragged); called with each progress above 0.
    void scheduleProgressSheet(UnarchiveProgressViewController* sheet);
    void showLoadError(VQLABaseWrapper* wrapper);

    // Extraction from the window.
    /// The toolbar's extract all: asks for a folder, then extractAll().
    void extractAllAction();
    /// Extracts the whole archive into folder (none: the folder sheet was cancelled), with
    /// the progress sheet, whose Cancel stops the run; the outcome is posted as a
    /// notification and the result revealed ("OpenTargetExtractFolder").
    void extractAll(const std::optional<QUrl>& folder, const ArchivePreviewFile& file);
    /// The toolbar's and the context menu's extract selected: asks for a folder, then
    /// extractSelected(); nothing without a selected row.
    void extractSelectedEntriesAction();
    /// Delivers the selected entries into folder, opens the folder, posts a notification per
    /// entry and reveals the delivered copies together ("OpenTargetExtractFolder").
    void extractSelected(const std::optional<QUrl>& folder);
    /// The entries of the selected rows, in the outline's order.
    QList<VQLAArchiveFileItemPtr> selectedItems() const;

    /// What became of one entry delivered into a folder: the copy's path, or an error.
    struct EntryDelivery
    {
        VQLAArchiveFileItemPtr item;
        QString path;
        std::optional<VQError> error;
        /// Why the copy failed, as the system says it; empty otherwise.
        QString reason;
    };
    using DeliveryCompletion = std::function<void(const EntryDelivery& delivery)>;
    using DeliveriesEnded = std::function<void(const QList<EntryDelivery>& deliveries)>;
    /// Delivers entries into folder under their own names (the first free "name N.ext"
    /// when taken): entries this window extracted whole are copied from the cache, the
    /// others are extracted first, all in one run with the progress sheet, then copied.
    /// Copies are made on a worker; completion runs on the GUI thread per entry delivered
    /// or failed, ended once after the last (entries of a failed or stopped extraction get
    /// no completion: the extraction tells its own failure).
    void copyOrExtractEntries(const QList<VQLAArchiveFileItemPtr>& items, const QUrl& folder,
                              DeliveryCompletion completion, DeliveriesEnded ended = nullptr);
    /// Whether this window extracted the entry whole, itself or with a folder above it.
    /// Looks at no disk.
    bool extractedWholeHere(const VQLAArchiveFileItem& item) const;

    /// The extract-all wrapper's password question, on its engine thread: a password an
    /// entry extraction of this window succeeded with, else the extraction password sheet.
    QString unpackerNeedPassword(VQLAWrapper* wrapper) override;
    /// How extract all asks for a password nobody gave in this window (the application
    /// puts in the main window's password sheet); without one the window's password alert
    /// asks. Called on the engine thread, which it blocks until the question ends.
    using ExtractionPasswordRequester =
        std::function<QString(const ArchivePreviewFile& file, VQLAWrapper* wrapper,
                              QWidget* presenter, const VQQuestionScopePtr& scope)>;
    static void setExtractionPasswordRequester(ExtractionPasswordRequester requester);

    // Dragging entries out.
    /// A drag of the entries: copy only, with the URLs of export copies of the entries and
    /// the drag-extract protocol's formats; entries not extracted whole yet are extracted
    /// when the drag starts. The outline starts it; the caller runs it.
    QDrag* makeEntryDrag(const QList<VQLAArchiveFileItemPtr>& items);
    /// Drags the selected entries out, through the drag runner.
    void startEntryDrag();
    /// Runs a drag the way the platform does; tests put their own in its place.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag, Qt::DropActions supported,
                                                    Qt::DropAction preferred)>;
    static void setDragRunner(DragRunner runner);

    // The preview wrapper's questions, on its engine thread.
    QString loadPreviewNeedPassword(VQLAPreviewWrapper* wrapper) override;
    void passwordErrorOnPreviewExtraction(const QString& path) override;
    /// Asks for the archive's password while the calling thread (never the GUI thread)
    /// waits: the saved password when it has not failed in this window, else the password
    /// alert. Every ending of the alert answers; a cancel answers empty.
    QString askPasswordBlocking(const ArchivePreviewFile& file, VQLABaseWrapper* wrapper,
                                VQPasswordAlertPurpose purpose);
    /// Whether the password was found wrong for this archive in this window.
    bool passwordFailedHere(const QString& password) const;

    /// Stops what runs, answers waiting questions, and deletes the cached copies of the
    /// root entries once the runs have ended. The window's closing calls it.
    void cleanUpTempFiles();
    /// Whether a listing or an extraction of this window is still running.
    bool hasRunsInFlight() const { return m_runsInFlight > 0; }
    /// How many entry extractions this window has handed to its preview wrapper.
    int entryExtractionsStarted() const { return m_entryExtractionsStarted; }

signals:
    /// The pane was asked for the media promotion over a media file.
    void videoPromoteViewRequested(const QUrl& mediaFileURL);
    /// The listing ended (with its root items on success).
    void archiveListed(bool ok);
    /// The pane now shows url.
    void previewFileShown(const QUrl& url);
    /// Every run of the window has ended after its closing, and the cache was cleaned.
    void cleanedUp();
    /// Extract all ended: delivered (with the result's path), failed or cancelled.
    void extractAllEnded(bool success, bool cancelled, const QString& path);
    /// Every entry of a delivery into a folder has been delivered or has failed.
    void entriesDelivered(const QStringList& paths, int failures);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct AlertAnswer
    {
        QString password;
        bool confirmed = false;
    };
    using EntryExtractionEnded =
        std::function<void(const QString& folder, bool success, bool stopped)>;
    /// extractEntriesForPreview(), telling every ending (not only success, and also after
    /// the window closed) to ended. The sheet's Cancel stops this extraction (then runs
    /// cancel). Returns the extraction's number, for stopEntryExtraction (0: none started).
    /// An entry that a running extraction writes (itself, a folder around it or an entry
    /// below it) is not written again while that run's copies may be read through a drag's
    /// export links: the run waits for that one and leaves out what it brought out.
    quint64 runEntryExtraction(const QString& archivePath,
                               const QList<VQLAArchiveFileItemPtr>& items,
                               std::function<void()> onStart,
                               std::function<void(double)> onProgress, std::function<void()> cancel,
                               EntryExtractionEnded ended, bool showSheet = true);
    /// Stops an extraction runEntryExtraction started, or one still waiting for another.
    void stopEntryExtraction(quint64 extraction);
    /// Starts the waiting extractions that no running one holds up any more.
    void resumeWaitingExtractions();
    void setupUI();
    void setupOutlineView();
    void setupPreviewView();
    void showPreviewFile();
    void showVideoPromoteView(const QUrl& url);
    void removeVideoPromoteViews();
    void placeListingSpinner();
    void applyFilters(bool openAll);
    void outlineSelectionChanged();
    void handleSelectionChange();
    /// Extracts one entry for viewing (and opening, when open), stopping the one before.
    void extractForViewing(const VQLAArchiveFileItemPtr& item, bool open);
    void openCachedEntry(const QString& path);
    void updatePasswordBook();
    static void handlePasswordAlertResponse(int response, AlertAnswer* answer,
                                            VQPasswordAlert* alert, VQPendingQuestion& question);
    void runStarted();
    void runEnded();
    void deleteRootCaches();

    struct ExtractAllRun;
    static void stopExtractAll(ExtractAllRun& run);
    struct DeliveryBatch;
    /// Where an entry lies in the cache, and the name it is delivered under.
    struct CacheCopy
    {
        VQLAArchiveFileItemPtr item;
        QString cachePath;
        QString altPath;
        QString name;
        /// The entry's file or folder in the cache; a null text when it is not there.
        /// Looks at the disk: on a worker only.
        QString source() const;
    };
    /// The entries' places in the cache and the names they are delivered under.
    QList<CacheCopy> cacheCopies(const QList<VQLAArchiveFileItemPtr>& items) const;
    /// Copies cached entries into the batch's folder on a worker. Entries missing from
    /// the cache go to missing when given, else fail with copyFileError.
    void copyCachedEntries(const std::shared_ptr<DeliveryBatch>& batch,
                           const QList<VQLAArchiveFileItemPtr>& items,
                           std::function<void(const QList<VQLAArchiveFileItemPtr>&)> missing);
    void extractThenCopy(const std::shared_ptr<DeliveryBatch>& batch,
                         const QList<VQLAArchiveFileItemPtr>& items);
    static void deliveryEnded(const std::shared_ptr<DeliveryBatch>& batch,
                              const EntryDelivery& delivery);
    static void deliveriesSkipped(const std::shared_ptr<DeliveryBatch>& batch, qsizetype count);
    /// Asks with the window's password alert; none when it was cancelled.
    std::optional<QString> askPasswordAlert(const ArchivePreviewFile& file,
                                            VQPasswordAlertPurpose purpose,
                                            const VQPendingQuestionPtr& question);
    /// Exports the drag's entries at indexes from the cache into its folder, on a worker.
    /// Entries missing from the cache go to missing when given, else fail.
    void exportDragEntries(const std::shared_ptr<VQEntryDragSession>& session,
                           const QList<VQLAArchiveFileItemPtr>& items, const QList<int>& indexes,
                           std::function<void(const QList<int>&)> missing);
    /// Extracts the drag's entries at indexes in one run, without a sheet, then exports them.
    void extractForDrag(const std::shared_ptr<VQEntryDragSession>& session,
                        const QList<VQLAArchiveFileItemPtr>& items, const QList<int>& indexes);
    bool deliverDroppedEntries(const std::shared_ptr<VQEntryDragSession>& session,
                               const QList<VQLAArchiveFileItemPtr>& items, const QString& folder);

    QFrame* m_searchView = nullptr;
    QLineEdit* m_searchField = nullptr;
    QSplitter* m_spliteView = nullptr;
    ArchiveOutlineView* m_archiveContentListView = nullptr;
    QWidget* m_previewContainerView = nullptr;
    QLabel* m_previewLabel = nullptr;
    ProgressCircleView* m_progressCircle = nullptr;
    ProgressCircleView* m_listingSpinner = nullptr;
    VQQuickLookView* m_preview = nullptr;
    ArchiveEntryModel* m_entryModel = nullptr;
    ArchiveEntryFilterModel* m_filterModel = nullptr;

    VQLAPreviewWrapperPtr m_previewWrapper;
    std::optional<ArchivePreviewFile> m_previewFile;
    QList<VQLAArchiveFileItemPtr> m_rootItems;
    QUrl m_previewFileUrl;
    bool m_isFilterSelected = false;
    bool m_isSearchSelected = false;
    FilterStateList m_filterOptions;
    bool m_listing = false;
    bool m_selectionChangePending = false;
    bool m_listed = false;

    // The entry being extracted for viewing: one at a time; an older one's completion is
    // known by its number and ignored.
    quint64 m_viewingRun = 0;
    VQLAArchiveFileItemPtr m_viewingItem;
    bool m_openWhenExtracted = false;
    /// Cache paths of the entries this window extracted, whole.
    QSet<QString> m_cachedEntries;
    /// The viewing extraction's number, to stop it alone.
    quint64 m_viewingExtraction = 0;
    /// Cache paths the running entry extractions write.
    QStringList m_extractingPaths;
    /// Entry extractions waiting for running ones that write the same places. Their numbers
    /// count down from the top, apart from the wrapper's.
    struct WaitingExtraction
    {
        quint64 number = 0;
        QStringList paths;
        std::function<void()> start;
        EntryExtractionEnded ended;
    };
    QList<WaitingExtraction> m_waitingExtractions;
    quint64 m_lastWaitingNumber = std::numeric_limits<quint64>::max();
    int m_entryExtractionsStarted = 0;
    QList<std::shared_ptr<ExtractAllRun>> m_extractAllRuns;
    bool m_dragging = false;
    QList<QPointer<UnarchiveProgressViewController>> m_sheetsAfterDrag;

    // The run's password facts, written on the engine thread and read by the GUI thread
    // once the run's completion arrives.
    mutable QMutex m_passwordMutex;
    bool m_isPreviewNeedPassword = false;
    bool m_isPreviewPasswordError = false;
    std::optional<QString> m_passwordReadFromPreviewLoad;
    /// The question of the current run was cancelled: its wrong-password report is none.
    bool m_passwordQuestionCancelled = false;
    /// The last password handed to the wrapper, whoever gave it; forgotten when a wrong
    /// password is reported (the wrapper then asks again before it uses any).
    std::optional<QString> m_lastPasswordGiven;
    /// A password an entry extraction of this window succeeded with: extract all gives it
    /// without asking. Forgotten when a wrong password is reported.
    std::optional<QString> m_workingPassword;
    /// Passwords found wrong for this archive in this window.
    QSet<QString> m_failedPasswords;
    /// Wrong-password reports that were shown, counted.
    std::atomic<int> m_wrongPasswordReports{0};

    const VQQuestionScopePtr m_questions;
    int m_runsInFlight = 0;
    bool m_closing = false;
};
