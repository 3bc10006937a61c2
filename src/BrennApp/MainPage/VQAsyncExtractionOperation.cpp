/*
 * Runs one extraction in the library and relays its reports to the blocks. main() fills in the
 * wrapper, queues the start notice and then makes the library call, whose callbacks advance the
 * status, thin out the progress and deliver the outcome. A cancel assigns finished at once, but
 * the library's later report still reaches the completion block, so finished can be assigned
 * twice.
 */
#include "VQAsyncExtractionOperation.h"

#include "VQArchiveKit/VQDispatch.h"

#include <cstdio>

VQAsyncExtractionOperation::VQAsyncExtractionOperation(VQFile vqFile, QString desDir,
                                                       std::optional<QString> matchedPassword,
                                                       QStringList allSavedPasswords,
                                                       bool unlinkOnSuccess, bool isPartOfVolume,
                                                       VQLAWrapperDelegate* delegate)
    : m_vqFile(std::move(vqFile))
    , m_wrapper(std::make_shared<VQLAWrapper>())
    , m_desDir(std::move(desDir))
    , m_allSavedPasswords(std::move(allSavedPasswords))
    , m_unlinkOnSuccess(unlinkOnSuccess)
    , m_matchedPassword(std::move(matchedPassword))
    , m_delegate(delegate)
    , m_isPartOfVolume(isPartOfVolume)
{ }

VQAsyncExtractionOperation::~VQAsyncExtractionOperation()
{
    // If main() ran, this comes only after completionReported() has dropped m_selfUntilReported.
    std::fprintf(stdout, "Operation Deinited\n");
}

void VQAsyncExtractionOperation::cancel()
{
    // Set before the stop request: should a beginning run clear that request, the parse callback
    // still finds this flag and repeats it.
    m_cancelRequested = true;
    // For an operation still waiting, this state change is what keeps start() from calling main().
    VQAsyncOperation::cancel();
    m_wrapper->setIsStop(true);
}

void VQAsyncExtractionOperation::main()
{
    // Set before the row is handed over below, so that the library's copy carries this status too.
    m_vqFile.actionStatus = VQFileActionStatus::extractionParsing;
    m_wrapper->setDelegate(m_delegate);
    m_wrapper->setArchiveTag(qint64(m_vqFile.fileObject.hash()));
    m_wrapper->setArchiveObject(m_vqFile);
    m_wrapper->setIsVolumes(m_isPartOfVolume);
    // Must come before the library call: a completion reported during the call resets it, and
    // setting it afterwards would keep the operation alive for good.
    m_selfUntilReported = shared_from_this();

    // Queued on the GUI thread before the library can queue any report of its own.
    if (startedParsingBlock) {
        std::weak_ptr<VQAsyncOperation> weak = weak_from_this();
        safe_dispatch_async_main([weak] {
            // The block was tested on the worker but is called later, so it must not be cleared
            // once the operation is queued.
            if (auto self = std::static_pointer_cast<VQAsyncExtractionOperation>(weak.lock()))
                self->startedParsingBlock();
        });
    }

    std::weak_ptr<VQAsyncOperation> weak = weak_from_this();
    // Called from here (a worker thread), the library runs the whole extraction on this
    // thread before it returns.
    m_wrapper->unarchiveFile(
        m_vqFile.fileObject.path(), m_desDir, m_allSavedPasswords,
        m_matchedPassword.value_or(QString()), m_unlinkOnSuccess,
        [weak](qint32 parseResult, VQLAWrapper* wrapper) {
            std::fprintf(stdout, "parsed with: %d\n", int(parseResult));
            auto self = std::static_pointer_cast<VQAsyncExtractionOperation>(weak.lock());
            if (!self)
                return;
            self->m_vqFile.actionStatus = VQFileActionStatus::extracting;
            // The library clears a stop request when a run begins; a cancel that came
            // before the parse must still stop the extraction.
            if (self->m_cancelRequested)
                wrapper->setIsStop(true);
        },
        [weak](double fraction, VQLAWrapper*) {
            // Not dispatched here, so m_lastProgress depends on the library reporting on the GUI
            // thread.
            if (auto self = std::static_pointer_cast<VQAsyncExtractionOperation>(weak.lock()))
                self->progressReported(fraction);
        },
        [weak](bool success, bool cancelled, const QString& path, VQLABaseWrapper* wrapper) {
            if (auto self = std::static_pointer_cast<VQAsyncExtractionOperation>(weak.lock()))
                self->completionReported(success, cancelled, path, wrapper);
        });
}

void VQAsyncExtractionOperation::progressReported(double value)
{
    // From 0.0, a value of 0.0005 is dropped and 0.25 passes; a following 0.2 or second 0.25 is
    // dropped, so the block sees rising values only.
    if (!exceedsLastProgress(m_lastProgress, value))
        return;
    m_lastProgress = value;
    if (extractionProgressBlock)
        extractionProgressBlock(value);
}

void VQAsyncExtractionOperation::completionReported(bool success, bool cancelled,
                                                    const QString& path, VQLABaseWrapper* wrapper)
{
    // The caller holds the operation for this call; from now on the queue alone does.
    m_selfUntilReported.reset();
    // The cast gives null when the reporting task is not a VQLAWrapper.
    if (extractionCompletionBlock)
        extractionCompletionBlock(success, cancelled, path, dynamic_cast<VQLAWrapper*>(wrapper));
    setState(State::finished);
}
