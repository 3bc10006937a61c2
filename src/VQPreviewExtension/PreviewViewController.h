// The previewer companion's window: the entry outline of one archive (name, size, kind)
// beside a pane that shows the selected entry. A file entry is extracted into this
// process's private cache when it is first selected (up to viewingCap() bytes) and shown
// from there afterwards; a folder shows the label. The previewer never asks for a
// password: protected entries say so. Its implementation is split by concern:
// PreviewViewController.cpp (set-up, listing, closing) and PreviewViewController_Entry.cpp
// (selection, extraction and showing) and PreviewViewController_Drag.cpp (dragging entries
// out and delivering them into a folder).
#pragma once

#include "VQCappedPreviewWrapper.h"

#include "BrennApp/Common/VQError.h"
#include "VQArchiveKit/VQLAArchiveFileItem.h"
#include "VQArchiveKit/VQLAPreviewWrapperDelegate.h"

#include <QMutex>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ArchiveEntryModel;
class ArchiveOutlineView;
class DarkAwareView;
class PreviewProgressIndicator;
class QLabel;
class QDrag;
class QSplitter;
class QTimer;
class VQEntryDragSession;
class VQQuickLookView;

class PreviewViewController : public QWidget, public VQLAPreviewWrapperDelegate
{
    Q_OBJECT
public:
    /// An extraction for viewing stops once the entry's file passes this many bytes;
    /// an entry whose header says more is not extracted for viewing at all.
    static constexpr qint64 defaultViewingCap = qint64(256) * 1024 * 1024;
    qint64 viewingCap() const { return m_viewingCap; }
    void setViewingCap(qint64 bytes) { m_viewingCap = bytes; }

    // Texts.
    static constexpr const char* selectFileKey = "PreviewViewController.previewLabel.selectFile";
    static constexpr const char* listingFailedKey =
        "PreviewViewController.previewLabel.listingFailed";
    static constexpr const char* listingPasswordKey =
        "PreviewViewController.previewLabel.listingNeedsPassword";
    static constexpr const char* missingVolumesKey = "Error.MissingOtherVolumes";
    static constexpr const char* encryptionUnsupportedKey = "VQEngineError.encryptionUnsupported";
    static constexpr const char* entryFailedKey = "PreviewViewController.previewLabel.entryFailed";
    static constexpr const char* entryPasswordKey =
        "PreviewViewController.previewLabel.entryNeedsPassword";
    static constexpr const char* entryTooLargeKey = "PreviewViewController.facts.tooLarge";
    static constexpr const char* dragNotReadyKey = "PreviewViewController.drag.notReady";
    static constexpr const char* copyFailedKey = "Error.CopyFile";

    explicit PreviewViewController(QWidget* parent = nullptr);
    /// Writes "PreviewViewController deinited".
    ~PreviewViewController() override;

    // Outlets.
    QSplitter* spliteView() const { return m_spliteView; }
    ArchiveOutlineView* archiveOutlineView() const { return m_archiveOutlineView; }
    DarkAwareView* previewContainerView() const { return m_previewContainerView; }
    QLabel* previewLabel() const { return m_previewLabel; }
    PreviewProgressIndicator* progressCircle() const { return m_progressCircle; }
    /// The spinner over the outline while the archive is listed.
    PreviewProgressIndicator* listingSpinner() const { return m_listingSpinner; }
    VQQuickLookView* preview() const { return m_preview; }
    ArchiveEntryModel* entryModel() const { return m_entryModel; }
    const std::shared_ptr<VQCappedPreviewWrapper>& previewWrapper() const
    {
        return m_previewWrapper;
    }

    const QList<VQLAArchiveFileItemPtr>& rootItems() const { return m_rootItems; }
    QUrl previewFileUrl() const { return m_previewFileUrl; }
    /// The archive's path; empty before preparePreviewOfFileAtURL.
    QString previewFile() const { return m_previewFile; }

    /// Takes the archive and lists it once the event loop runs; returns at once.
    void preparePreviewOfFileAtURL(const QUrl& url);
    /// Lists previewFile() into the outline.
    void loadArchiveItems();
    /// Shows the entry of an outline row, extracting it first when this process has not.
    void previewSelectedItem(const QModelIndex& index);
    /// Shows previewFileUrl() in the pane.
    void showPreviewFile();
    /// Extracts entries into the cache. completion gets the cache folder after a
    /// successful extraction; failed (when given) is told of every other ending, with
    /// whether the extraction was stopped on request and whether a password was wrong.
    /// Returns the extraction's number for the wrapper's stopExtraction(), 0 when none
    /// started (the window is closing).
    quint64 extractEntriesForPreview(
        const QString& archivePath, const QList<VQLAArchiveFileItemPtr>& entries,
        std::function<void()> start, std::function<void(double fraction)> progress,
        std::function<void(const QString& folder)> completion,
        std::function<void(bool stopped, bool passwordError)> failed = {});
    /// Whether this process extracted the entry whole and its copy is still there; with
    /// requireContent a file must not be empty.
    bool isCachedHere(const VQLAArchiveFileItem& item, bool requireContent) const;

    // Dragging entries out.
    /// The entries of the selected rows, in the outline's order.
    QList<VQLAArchiveFileItemPtr> selectedItems() const;
    /// A drag of the entries: copy only, with the URLs of export copies of the entries
    /// (none until all are in place) and the drag-extract formats; entries not extracted
    /// whole here are extracted when the drag starts. The caller runs it.
    QDrag* makeEntryDrag(const QList<VQLAArchiveFileItemPtr>& items);
    /// Drags the selected entries out, through the drag runner; the outline starts it.
    void startEntryDrag();
    /// Runs a drag the way the platform does; tests put their own in its place.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag, Qt::DropActions supported,
                                                    Qt::DropAction preferred)>;
    static void setDragRunner(DragRunner runner);
    /// Told once per entry: the entry, and the URL it was written to or why it was not.
    using WriteCompletion = std::function<void(const VQLAArchiveFileItemPtr& entry, const QUrl& url,
                                               std::optional<VQError> error)>;
    /// Writes the entries into folder under free names ("a 2.txt" when "a.txt" is taken):
    /// copies of those extracted here, the others extracted first in one run. A copy that
    /// fails is shown in the window once per call. completion runs on the GUI thread.
    void writeItems(const QList<VQLAArchiveFileItemPtr>& entries, const QString& folder,
                    WriteCompletion completion);
    /// The notice that asks to drag again, while it is shown.
    QLabel* dragNotice() const { return m_dragNotice; }

    // The preview wrapper's questions, on its engine thread: the previewer has no one to
    // ask, so every password is the empty one.
    QString loadPreviewNeedPassword(VQLAPreviewWrapper* wrapper) override;
    void passwordErrorOnPreviewExtraction(const QString& path) override;

    /// Whether a listing or an extraction is still running.
    bool hasRunsInFlight() const { return m_runsInFlight > 0; }
    /// Stops the listing and every extraction, then lets events run until they ended or
    /// timeoutMs passed. Returns whether they ended.
    bool stopWork(int timeoutMs);

signals:
    /// The listing ended (with the root items in the outline on success).
    void archiveListed(bool ok);
    /// The pane now shows url.
    void previewFileShown(const QUrl& url);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void placeListingSpinner();
    void applyPalette();
    void showLabel(const QString& text);
    void showTooLarge(const VQLAArchiveFileItem& item);
    void selectionChanged();
    void stopViewing();
    /// Whether an entry of the list (or one below a folder of it) had a wrong password;
    /// forgets those reports.
    bool takePasswordErrors(const QString& archivePath,
                            const QList<VQLAArchiveFileItemPtr>& entries);
    void exportDragEntries(const std::shared_ptr<VQEntryDragSession>& session,
                           const QList<VQLAArchiveFileItemPtr>& items, const QList<int>& indexes,
                           std::function<void(const QList<int>& lost)> missing);
    void extractForDrag(const std::shared_ptr<VQEntryDragSession>& session,
                        const QList<VQLAArchiveFileItemPtr>& items, const QList<int>& indexes);
    /// Whether a drag or the viewing run is extracting the entry at path, a folder around
    /// it or one below it.
    bool isBeingExtracted(const QString& path) const;
    /// An extraction of the entries at paths (a drag's or the viewing run's) has ended:
    /// what waited for them goes on.
    void extractionEnded(const QStringList& paths);
    bool deliverDroppedEntries(const std::shared_ptr<VQEntryDragSession>& session,
                               const QList<VQLAArchiveFileItemPtr>& items, const QString& folder);
    /// Copies the cached entries into folder on a worker; missing (when given) gets those
    /// whose copy is gone from the cache, else they fail.
    void copyExtractedItems(const QList<VQLAArchiveFileItemPtr>& entries, const QString& folder,
                            WriteCompletion completion, const std::shared_ptr<bool>& failureShown,
                            std::function<void(const QList<VQLAArchiveFileItemPtr>&)> missing);
    /// Copies source into folder as name or the first free numbered name; the path used,
    /// or a null text with the reason. Worker threads.
    static QString copyFile(const QString& source, const QString& folder, const QString& name,
                            QString* reason);
    void presentCopyError(const QString& reason);
    void showDragNotice(const QString& text);
    void placeDragNotice();
    void runStarted() { ++m_runsInFlight; }
    void runEnded() { --m_runsInFlight; }

    QSplitter* m_spliteView = nullptr;
    ArchiveOutlineView* m_archiveOutlineView = nullptr;
    QLabel* m_dragNotice = nullptr;
    QTimer* m_dragNoticeTimer = nullptr;
    /// Cache paths of the entries a drag or the viewing run is extracting now: nothing
    /// extracts them again meanwhile, as that would write the file the drags' export
    /// copies are links of.
    QSet<QString> m_extracting;
    /// Drags and selections that wait for entries another run is extracting.
    struct ExtractionWaiter
    {
        QStringList paths;
        std::function<void()> resume;
    };
    QList<ExtractionWaiter> m_extractionWaiters;
    DarkAwareView* m_previewContainerView = nullptr;
    QLabel* m_previewLabel = nullptr;
    PreviewProgressIndicator* m_progressCircle = nullptr;
    PreviewProgressIndicator* m_listingSpinner = nullptr;
    VQQuickLookView* m_preview = nullptr;
    ArchiveEntryModel* m_entryModel = nullptr;

    std::shared_ptr<VQCappedPreviewWrapper> m_previewWrapper;
    QList<VQLAArchiveFileItemPtr> m_rootItems;
    QUrl m_previewFileUrl;
    QString m_previewFile;

    // The entry on its way for viewing: one at a time; an older one's ending is known by
    // its number and ignored.
    quint64 m_viewingRun = 0;
    VQLAArchiveFileItemPtr m_viewingItem;
    quint64 m_viewingExtraction = 0;
    /// Cache paths of the entries this process extracted whole.
    QSet<QString> m_cachedEntries;
    /// Cache paths of entries whose password was wrong, noted on the engine thread and
    /// taken by the ending of the extraction they belong to.
    QMutex m_passwordMutex;
    QSet<QString> m_passwordErrorPaths;
    qint64 m_viewingCap = defaultViewingCap;
    int m_runsInFlight = 0;
    bool m_closing = false;
    bool m_selectionChangePending = false;
};
