// The main window's content: the task list and the footer, the operation queue of the
// archive tasks, the intake of files and the extraction road from rows to results. Its
// implementation is split by concern: VQViewController.cpp (set-up and intake),
// VQViewController_Extract.cpp (the extraction driver and its outcomes),
// VQViewController_Password.cpp (the engine's questions), VQViewController_PostExtract.cpp
// (reveal and suspicious-file scan), VQViewController_Compress.cpp (the compression sheet
// and driver) and VQViewController_Finder.cpp (commands from the file manager).
#pragma once

#include "VQFile.h"
#include "VQFooterViewControllerDelegate.h"

#include "BrennApp/Common/VQError.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "Shared/VQPendingFinderTask.h"
#include "Shared/WormMessage.h"

#include "VQArchiveKit/VQLAWrapperDelegate.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class ConfirmCompressionViewController;
class QThreadPool;
class VQFileChooser;
class VQFileListViewController;
class VQFooterViewController;
class VQLAWrapper;
class VQOperationQueueManager;
class VQQuestionScope;
enum class HudType : int;

class VQViewController : public QWidget,
                         public VQFooterViewControllerDelegate,
                         public VQLAWrapperDelegate
{
    Q_OBJECT
public:
    static constexpr const char* serverConfigLoadedNotification = "ServerConfigLoaded";
    static constexpr const char* savedNewPasswordToNoteNotification =
        VQPasswordManager::savedNewPasswordToNoteNotification;
    /// Column of the status cell, the one the drivers redraw.
    static constexpr int statusColumn = 4;

    explicit VQViewController(QWidget* parent = nullptr);
    ~VQViewController() override;

    /// The application's open panel, for the folder sheets.
    VQFileChooser& openPanel() const;
    VQOperationQueueManager* operationQueueManager();
    VQFileListViewController* fileListViewController() const { return m_fileListViewController; }
    VQFooterViewController* footerViewController() const { return m_footerViewController; }
    /// Outcome of the last finished extraction; false after the user cancelled a task.
    bool extractSuccess() const { return m_extractSuccess; }
    void setExtractSuccess(bool success) { m_extractSuccess = success; }

    // The task list's rows.
    QList<VQFile> files() const;
    void setFiles(const QList<VQFile>& files);
    /// The row whose file item has that hash, found by identity.
    std::optional<int> indexOfFile(size_t hash) const;
    /// The rows at those indexes, ascending, up to the first index outside the list.
    QList<VQFile> filesAtIndexes(QList<int> indexes) const;
    /// Changes the row through change and redraws its status cell.
    void updateRow(int row, const std::function<void(VQFile&)>& change);

    // Intake.
    void addFilesToList(const QList<QUrl>& urls);
    /// The documents the application was asked to open (kept in the shared settings).
    void openFiles();
    /// "files" of the user information: the first path is added and extracted.
    void openFilesAndExtract(const QVariantMap& userInfo);
    /// Copies the remote configuration (the fields of the service's document, by name)
    /// into the settings.
    void handleServerConfigLoaded(const QVariantMap& serverData);

    // The extraction road.
    void extractTargetFiles(const QList<VQFile>& files) override;
    void batchExtract(const QList<VQFile>& files, const QUrl& desFolderUrl);
    QStringList fetchAllSavedPasswords() const;
    /// destination: the folder the task extracted into, when known.
    void handleExtractionCompletion(bool success, bool cancelled, const QString& resultPath,
                                    int row, VQLAWrapper* wrapper,
                                    const QString& destination = QString());
    /// A failure in a destination that cannot be written says so, instead of blaming the
    /// archive.
    void handleExtractError(VQLAWrapper* wrapper, const VQFile& fileItem,
                            const QString& destination = QString());
    /// The message for a folder the program cannot write into.
    void showDestinationNotWritable(const QString& folder);
    void handleExtractedFolder(const QString& resultPath, const VQFile& file);
    /// Removes hidden or temporary items from the result on a worker thread, then runs
    /// then on the GUI thread.
    void cleanUpExtractedFolder(const QString& resultPath, std::function<void()> then);
    /// One folder for a batch: the first candidate, replaced by each later one that
    /// holds the current one.
    static QUrl resolveDestination(const QList<QUrl>& candidates);

    /// Minimises the application's windows, unless one of them shows a sheet.
    void hideApplication();

    // The engine's questions, on the extraction's thread (VQViewController_Password.cpp).
    QString unpackerNeedPassword(VQLAWrapper* wrapper) override;
    bool unpackerContinueWithError(VQLAWrapper* wrapper) override;
    void unpackerDidExtracted(VQLAWrapper* wrapper, qint32 numberOfItemsExtracted,
                              qint32 numberOfParsedItems) override;

    // The compression road (VQViewController_Compress.cpp).
    /// Opens a settings sheet for these rows; that sheet's ending decides for them alone.
    void compressFiles(const QList<VQFile>& files) override;
    /// Adds the placeholder row of the archive and queues its writing. savePath is the
    /// name chosen; the archive gets the first free one from there.
    void startCompression(const QList<VQFile>& files, const QString& savePath,
                          const QString& password);
    void showArchiveFailure();
    /// The row of the archive being written to outputPath.
    std::optional<int> indexOfPlaceholder(const QString& outputPath) const;

    // Commands from the file manager (VQViewController_Finder.cpp).
    /// Picks up, 0.5 s later, the command the companion left in the shared suite. Only
    /// within a minute after the request link was opened (finderRequestLinkOpened()), and
    /// only a command written within the last minute: one left by an application that
    /// ended before taking it never runs on a later start.
    void processPendingFinderRequest();
    /// The request link "brennveloq://rightMenu" was opened: the next pending command may
    /// be taken up within a minute.
    void finderRequestLinkOpened();
    /// A file manager's selection: keeps the items that may be taken, asks for the folder
    /// of unreadable ones, then performFinderAction(). The checks run on a worker thread.
    void handleFinderRequest(const QList<QUrl>& urls, WormMessageAction action);
    using FinderResult = std::variant<QList<QUrl>, VQError>;
    /// Adds the URLs to the list and runs the command on their rows, or shows the error;
    /// then brings the window forward.
    void performFinderAction(const FinderResult& result, WormMessageAction action);
    /// Whether a path may be read; called on a worker thread. Tests give their own.
    using ReadabilityCheck = std::function<bool(const QString& path)>;
    void setReadabilityCheck(ReadabilityCheck check);
    /// The items of another process's request that may be taken: absolute local file URLs
    /// of regular files or folders (a link counts by what it points to; FIFOs, devices
    /// and sockets never), names that survive the trip to the file system and back, each
    /// once, at most maxFinderItems. Reads the disk.
    static QList<QUrl> acceptableFinderItems(const QList<QUrl>& urls);
    static constexpr int maxFinderItems = 10000;

    // Steps that other parts of the application take over.
    void revealExtractionResult(const QString& resultPath);
    std::optional<QStringList> scanForSuspiciousFiles(const QString& resultPath);
    void presentSecureExtractSheet(const QStringList& suspiciousPaths, const QString& folderPath,
                                   std::function<void()> onCancel);

signals:
    /// A step that a later part of the application takes over was asked for; until it
    /// exists the request ends here.
    void laterStepRequested(const QString& step, const QVariantList& arguments);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addNotificationObservers();
    void extractionCompleted(const VQFile& file, const QString& destination, bool success,
                             bool cancelled, const QString& resultPath, VQLAWrapper* wrapper);
    void storeWorkingPassword(VQLAWrapper* wrapper);
    void compressionSheetFinished(ConfirmCompressionViewController* sheet,
                                  const QList<VQFile>& files, int result);
    void compressionProgressed(const QString& outputPath, double value, bool& started);
    void compressionCompleted(const QString& outputPath, bool success, bool cancelled,
                              const QStringList& resultPaths);
    void showHUD(const QString& text, HudType type);

    struct FinderRequest
    {
        QList<QUrl> urls;
        WormMessageAction action = WormMessageAction::extract;
        /// The pending task it was taken from, removed once the request is done.
        std::optional<VQPendingFinderTask> taken;
    };
    bool receiveFinderMessage(const QByteArray& document);
    void handleFinderRequest(const FinderRequest& request);
    void finderItemsChecked(const FinderRequest& request, const QList<QUrl>& accepted,
                            const QList<QUrl>& unreadable);
    void finderFolderChosen(const FinderRequest& request, const QList<QUrl>& accepted);
    void performFinderAction(const FinderResult& result, const FinderRequest& request);
    void finishFinderRequest(const FinderRequest& request);
    /// Runs check on the worker and then on the GUI thread with the items it accepted.
    void checkFinderItems(const QList<QUrl>& urls, bool acceptFirst,
                          std::function<void(QList<QUrl> accepted, QList<QUrl> unreadable)> then);

    /// The questions the engines put to the user through this window; closed (and what
    /// still waits cancelled) before the tasks are stopped.
    std::shared_ptr<VQQuestionScope> m_questions;
    QPointer<VQOperationQueueManager> m_operationQueueManager;
    VQFileListViewController* m_fileListViewController = nullptr;
    VQFooterViewController* m_footerViewController = nullptr;
    bool m_extractSuccess = true;
    /// Until when a pending file-manager command may be taken (expired: not at all).
    QDeadlineTimer m_finderLinkDeadline;
    /// The stored form of the pending command being taken up, until it is done.
    std::optional<QVariantMap> m_finderTaskInFlight;
    std::shared_ptr<const ReadabilityCheck> m_readabilityCheck;
    /// The checks of file-manager requests, one at a time so they end in order; last, so
    /// that it is waited for before anything else of this controller goes.
    std::unique_ptr<QThreadPool> m_finderChecks;
};
