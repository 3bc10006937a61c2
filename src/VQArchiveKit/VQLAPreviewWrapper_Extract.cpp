// Extraction of chosen entries into the archive's cache folder.
#include "VQLAPreviewWrapper.h"

#include "VQDispatch.h"
#include "VQFileControl.h"
#include "VQLAArchivePath.h"
#include "engine/VQEngineError.h"
#include "engine/VQEngineUnpacker.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtDebug>

// Queues an extraction, runs it when its turn comes and reports the outcome on the main thread.
// The ticket handed to the caller follows the call all the way: stop requests are matched against
// it before the run starts, during the engine's stop queries and once more after the engine
// returns. A run needs the unpacker left by an earlier listing, from which it makes a second one
// on the same archive. It fills m_pass before starting the engine, because the engine's answers
// read their choices from there, and clears it afterwards.
quint64 VQLAPreviewWrapper::extractSelectedEntries(const QString& path,
                                                   const QList<VQLAArchiveFileItemPtr>& fileItems,
                                                   VQLAPreviewProgressBlock progressBlock,
                                                   VQLAPreviewExtractBlock compeletion)
{
    auto self = sharedPreviewWrapper();
    const quint64 ticket = ++m_extractCalls;
    m_isStopExtract = false;
    enqueueRun([self, path, fileItems, progressBlock, compeletion, ticket] {
        return self->runExtraction(path, fileItems, progressBlock, compeletion, ticket);
    });
    return ticket;
}

void VQLAPreviewWrapper::stopExtraction(quint64 extraction)
{
    // Only the number is noted here. A waiting run sees it before it reads anything, a running one
    // at the engine's next stop query, and the run removes it when it ends.
    QMutexLocker lock(&m_stateMutex);
    m_stoppedExtractions.insert(extraction);
}

bool VQLAPreviewWrapper::isExtractionStopped(quint64 ticket) const
{
    if (ticket <= m_extractStoppedUpTo)
        return true;
    QMutexLocker lock(&m_stateMutex);
    return m_stoppedExtractions.contains(ticket);
}

std::function<void()> VQLAPreviewWrapper::runExtraction(const QString& path,
                                                        const QList<VQLAArchiveFileItemPtr>& items,
                                                        VQLAPreviewProgressBlock progressBlock,
                                                        VQLAPreviewExtractBlock compeletion,
                                                        quint64 ticket)
{
    // Builds the completion without calling it; runQueued() does that after this method has
    // returned and its cleanup is done. The plain this is enough because that loop holds the
    // wrapper.
    auto finish = [this, compeletion](const QString& cache, bool success, bool stopped) {
        return [this, compeletion, cache, success, stopped] {
            deliverExtract(compeletion, cache, success, stopped);
        };
    };
    // This run's progress goes to this call's callback only, and no further than the run.
    setCurrentProgressBlock(std::move(progressBlock));
    // Runs on every way out, including the early returns below.
    const auto forgetProgress = qScopeGuard([this, ticket] {
        // Takes and releases m_stateMutex itself, so it has to come before the lock on the next
        // line; the mutex is not recursive.
        setCurrentProgressBlock(nullptr);
        QMutexLocker lock(&m_stateMutex);
        m_stoppedExtractions.remove(ticket);
    });
    // Stopped while it waited for its turn: nothing to read.
    if (isExtractionStopped(ticket))
        return finish(QString(), false, true);
    const std::shared_ptr<VQEngineUnpacker> listed = previewUnpacker();
    // Exactly 0 entries ends the call. A negative count goes on, and if the new unpacker's count
    // is not above 0 either, everything is selected.
    if (!listed || listed->numberOfParsedEntries() == 0) {
        qInfo() << "[previewUnpacker == nil or it's not properly parsed] Please call "
                   "loadPreviewArchiveItems first and parse";
        return finish(QString(), false, false);
    }
    setSelectedFileItems(items);

    const QString cache = cacheFolderPath(path);
    const QString temporary = VQFileControl::sharedInstance().tempFilePath();
    if (temporary.isEmpty() || !QDir::isAbsolutePath(temporary)) {
        // Without the private temporary folder there is no safe place to extract to.
        return finish(QString(), false, false);
    }
    if (!VQFileControl::sharedInstance().checkFilePathExist(cache))
        QDir().mkpath(cache);
    // Set before the engine starts, because the answer to a wrong password empties the folder
    // named here.
    setTempPath(cache);

    std::shared_ptr<VQEngineUnpacker> engine = listed->unpackerOnSameArchive();
    setSelectedExtractUnpacker(engine);
    // The result is only logged; what extract() returns decides about success.
    const qint32 parsed = engine->parse();
    qInfo().noquote() << QStringLiteral("Parse Error: %1").arg(parsed);
    configureEngine(*engine, cache);

    // A fresh pass drops the errors and the stop answer of the previous one. The engine pointer
    // must be set before extract(), since the answers compare it to recognise this pass.
    m_pass = Pass();
    m_pass.engine = engine.get();
    m_pass.selecting = true;
    m_pass.ticket = ticket;
    // A compressed stream is not walked by the parse; the listing has counted its
    // entries, so the selection by path holds for it too.
    m_pass.selectEverything =
        qMax(engine->numberOfParsedEntries(), listed->numberOfParsedEntries()) <= 0;
    m_pass.chosen = items;
    for (const VQLAArchiveFileItemPtr& item : items) {
        if (!item)
            continue;
        const QString chosen = item->fullPath();
        // A path that could lead out of the cache chooses nothing.
        if (VQLAArchivePath::isContained(chosen))
            m_pass.chosenTexts.append(chosen);
    }
    // The set holds views into these strings, so chosenTexts must stay unchanged for as long as
    // the set is used.
    for (const QString& chosen : std::as_const(m_pass.chosenTexts))
        m_pass.chosenPaths.insert(chosen);

    // passResult() reads what the answers noted in m_pass, so it has to come before the reset
    // below.
    const qint32 result = passResult(engine->extract());
    // Asked again, so a stop that came after the engine's last query still counts as stopped.
    const bool stopped = isExtractionStopped(ticket);
    m_pass = Pass();
    if (stopped)
        return finish(QString(), false, true);
    // A pass ended because the program is closing down lands here: its result is Stopped, but no
    // caller asked for it, so it is reported as a plain failure.
    if (result != VQEngineError::None)
        return finish(QString(), false, false);
    return finish(cache, true, false);
}

bool VQLAPreviewWrapper::isChosen(const QString& path) const
{
    if (m_pass.selectEverything)
        return true;
    QStringView candidate = path;
    // Tries the path and then each folder above it. With "docs" chosen, "docs/a/b.txt" is tried as
    // itself, as "docs/a" and as "docs", which matches; "docs2/x" never does.
    while (!candidate.isEmpty()) {
        if (m_pass.chosenPaths.contains(candidate))
            return true;
        candidate = VQLAArchivePath::parentPath(candidate);
    }
    return false;
}

void VQLAPreviewWrapper::deliverExtract(VQLAPreviewExtractBlock compeletion, const QString& path,
                                        bool success, bool stopped)
{
    // Keeps the wrapper alive until the main thread has run the callback.
    auto self = sharedPreviewWrapper();
    safe_dispatch_async_main([self, compeletion, path, success, stopped] {
        if (compeletion)
            compeletion(path, success, stopped);
    });
}
