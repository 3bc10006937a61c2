// The previewer's preview wrapper: the library's, plus a cap on what an extraction for
// viewing may write. While an entry is watched, the engine's progress (the entry's bytes
// so far) and every stop query (at least every few megabytes of data: how large its file
// has grown on disk) are checked, and the extraction stops once either passes the cap,
// whatever the archive's headers claim.
#pragma once

#include "VQArchiveKit/VQLAPreviewWrapper.h"

#include <QMutex>
#include <QStringList>

#include <atomic>

class VQCappedPreviewWrapper : public VQLAPreviewWrapper
{
public:
    using VQLAPreviewWrapper::engine;

    /// Watches the entry at entryPath (its path in the archive) and its files in the
    /// cache (its cache path and the alternative) while extraction runs; only that
    /// extraction is stopped at the cap. GUI thread.
    void watchEntry(quint64 extraction, const QString& entryPath, const QStringList& files,
                    qint64 cap);
    /// Stops watching and forgets that the cap was reached.
    void stopWatching();
    /// Whether the watched extraction was stopped because the entry passed the cap.
    bool capReached() const { return m_capReached; }

    bool engineShouldStopExtraction(VQEngineUnpacker* engine) override;
    void engine(VQEngineUnpacker* engine, const VQEngineEntry& progressForEntry,
                qint64 fileProgress, qint64 of, qint64 totalProgress, qint64 totalOf) override;

private:
    /// Stops the extraction when the watch is on; under m_watchMutex.
    void capReachedLocked();

    mutable QMutex m_watchMutex;
    quint64 m_watchedExtraction = 0;
    QString m_watchedEntry;
    QStringList m_watchedFiles;
    qint64 m_cap = 0;
    std::atomic<bool> m_capReached{false};
};
