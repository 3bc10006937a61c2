// The previewer companion's window: the entry outline of one archive (name, size, kind)
// beside a pane that shows the selected entry. A file entry is extracted into this
// process's private cache when it is first selected (up to viewingCap() bytes) and shown
// from there afterwards; a folder shows the label. The previewer never asks for a
// password: protected entries say so. Its implementation is split by concern:
// PreviewViewController.cpp (set-up, listing, closing) and PreviewViewController_Entry.cpp
// (selection, extraction and showing).
#pragma once

#include "VQCappedPreviewWrapper.h"

#include "VQArchiveKit/VQLAArchiveFileItem.h"
#include "VQArchiveKit/VQLAPreviewWrapperDelegate.h"

#include <QMutex>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class ArchiveEntryModel;
class DarkAwareView;
class PreviewProgressIndicator;
class QLabel;
class QSplitter;
class QTreeView;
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

    explicit PreviewViewController(QWidget* parent = nullptr);
    /// Writes "PreviewViewController deinited".
    ~PreviewViewController() override;

    // Outlets.
    QSplitter* spliteView() const { return m_spliteView; }
    QTreeView* archiveOutlineView() const { return m_archiveOutlineView; }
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
    void runStarted() { ++m_runsInFlight; }
    void runEnded() { --m_runsInFlight; }

    QSplitter* m_spliteView = nullptr;
    QTreeView* m_archiveOutlineView = nullptr;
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
