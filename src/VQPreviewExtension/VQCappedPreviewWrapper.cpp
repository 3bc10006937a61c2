/*
 * Holds one extraction to a byte limit through two checks, file size on disk and the engine's
 * reported progress, each made before the call goes on to the base class. Both end in
 * capReachedLocked, which records the hit and requests the stop. The watch state is shared under
 * one mutex.
 */
#include "VQCappedPreviewWrapper.h"

#include "VQArchiveKit/engine/VQEngineEntry.h"

#include <QFile>

#include <sys/stat.h>

void VQCappedPreviewWrapper::watchEntry(quint64 extraction, const QString& entryPath,
                                        const QStringList& files, qint64 cap)
{
    QMutexLocker lock(&m_watchMutex);
    m_watchedExtraction = extraction;
    m_watchedEntry = entryPath;
    m_watchedFiles = files;
    m_cap = cap;
    m_capReached = false;
}

// Callers must read capReached first, since the flag is reset here.
void VQCappedPreviewWrapper::stopWatching()
{
    QMutexLocker lock(&m_watchMutex);
    m_watchedEntry.clear();
    m_watchedFiles.clear();
    m_capReached = false;
}

void VQCappedPreviewWrapper::capReachedLocked()
{
    m_capReached = true;
    // With the watch emptied, later calls find nothing to check, so the stop is requested once.
    m_watchedEntry.clear();
    m_watchedFiles.clear();
    stopExtraction(m_watchedExtraction);
}

bool VQCappedPreviewWrapper::engineShouldStopExtraction(VQEngineUnpacker* engine)
{
    {
        QMutexLocker lock(&m_watchMutex);
        for (const QString& path : std::as_const(m_watchedFiles)) {
            // The size on disk counts what was written; a header may say anything.
            struct stat st;
            // A file not yet created fails lstat and is skipped.
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_size > m_cap) {
                capReachedLocked();
                // The call above cleared the list being iterated, so the loop cannot go on.
                break;
            }
        }
    }
    return VQLAPreviewWrapper::engineShouldStopExtraction(engine);
}

void VQCappedPreviewWrapper::engine(VQEngineUnpacker* engine, const VQEngineEntry& progressForEntry,
                                    qint64 fileProgress, qint64 of, qint64 totalProgress,
                                    qint64 totalOf)
{
    {
        // The bytes the engine produced for the entry: zeros it leaves as holes in the
        // file count here too.
        QMutexLocker lock(&m_watchMutex);
        // With m_cap 100, progress of 100 passes and 101 stops.
        if (!m_watchedEntry.isEmpty() && fileProgress > m_cap &&
            progressForEntry.path == m_watchedEntry)
            capReachedLocked();
    }
    VQLAPreviewWrapper::engine(engine, progressForEntry, fileProgress, of, totalProgress, totalOf);
}
