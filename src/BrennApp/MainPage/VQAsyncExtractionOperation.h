// The extraction of one archive of the task list: runs the archive library's entry point
// on the queue's worker thread and passes the start, the filtered progress and the
// outcome on to the main window on the GUI thread.
#pragma once

#include "VQAsyncOperation.h"
#include "VQFile.h"

#include "VQArchiveKit/VQLAWrapper.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class VQAsyncExtractionOperation : public VQAsyncOperation
{
public:
    using StartedParsingBlock = std::function<void()>;
    using ProgressBlock = std::function<void(double fraction)>;
    /// (success, cancelled, result path or a null text, the library task)
    using CompletionBlock = std::function<void(bool success, bool cancelled,
                                               const QString& resultPath, VQLAWrapper* wrapper)>;

    VQAsyncExtractionOperation(VQFile vqFile, QString desDir,
                               std::optional<QString> matchedPassword,
                               QStringList allSavedPasswords, bool unlinkOnSuccess,
                               bool isPartOfVolume, VQLAWrapperDelegate* delegate);
    ~VQAsyncExtractionOperation() override;

    /// The operation's own copy of the row; only its status changes, on the worker.
    const VQFile& vqFile() const { return m_vqFile; }
    const VQLAWrapperPtr& wrapper() const { return m_wrapper; }
    QString desDir() const { return m_desDir; }
    QStringList allSavedPasswords() const { return m_allSavedPasswords; }
    bool unlinkOnSuccess() const { return m_unlinkOnSuccess; }
    std::optional<QString> matchedPassword() const { return m_matchedPassword; }
    bool isPartOfVolume() const { return m_isPartOfVolume; }
    /// GUI thread only.
    double lastProgress() const { return m_lastProgress; }

    // Set before the operation is added to the queue; all run on the GUI thread.
    StartedParsingBlock startedParsingBlock;
    ProgressBlock extractionProgressBlock;
    CompletionBlock extractionCompletionBlock;

    /// Finishes at once and asks the library to stop; its report still comes later.
    void cancel() override;

protected:
    void main() override;

private:
    void progressReported(double value);
    void completionReported(bool success, bool cancelled, const QString& path,
                            VQLABaseWrapper* wrapper);

    VQFile m_vqFile;
    const VQLAWrapperPtr m_wrapper;
    const QString m_desDir;
    const QStringList m_allSavedPasswords;
    const bool m_unlinkOnSuccess;
    const std::optional<QString> m_matchedPassword;
    VQLAWrapperDelegate* const m_delegate;
    const bool m_isPartOfVolume;
    double m_lastProgress = 0.0;
    std::atomic<bool> m_cancelRequested{false};
    /// Keeps the operation until the library has reported, also after a cancel let the
    /// queue drop it.
    std::shared_ptr<VQAsyncOperation> m_selfUntilReported;
};
