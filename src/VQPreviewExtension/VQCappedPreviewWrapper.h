// The previewer's preview wrapper: the library's, plus a cap on what an extraction for
// viewing may write. While a file is watched, every stop query of the engine (at least
// every few megabytes of data) looks at how large the file has grown on disk and stops
// the extraction once it passes the cap, whatever the archive's headers claim.
#pragma once

#include "VQArchiveKit/VQLAPreviewWrapper.h"

#include <QMutex>
#include <QStringList>

#include <atomic>

class VQCappedPreviewWrapper : public VQLAPreviewWrapper
{
public:
    /// Watches the files at paths (an entry's cache path and its alternative) from now
    /// on; an extraction that grows one of them past cap bytes is stopped. GUI thread.
    void watchFiles(const QStringList& paths, qint64 cap);
    /// Stops watching and forgets that the cap was reached.
    void stopWatching();
    /// Whether the watched extraction was stopped because a file passed the cap.
    bool capReached() const { return m_capReached; }

    /// The number of extractions asked of the wrapper so far.
    int extractionsStarted() const { return m_extractions; }
    void extractSelectedEntries(const QString& path, const QList<VQLAArchiveFileItemPtr>& fileItems,
                                VQLAPreviewProgressBlock progressBlock,
                                VQLAPreviewExtractBlock compeletion);

    bool engineShouldStopExtraction(VQEngineUnpacker* engine) override;

private:
    mutable QMutex m_watchMutex;
    QStringList m_watched;
    qint64 m_cap = 0;
    std::atomic<bool> m_capReached{false};
    std::atomic<int> m_extractions{0};
};
