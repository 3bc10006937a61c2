// What the downloads monitor remembers between two looks at the folder: the archives it
// knows (there when watching started, already offered, or written by a compression) and
// the new ones on their way to looking fully downloaded. Only the monitor's thread uses it.
#pragma once

#include "VQFolderListing.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class VQDownloadArrivals
{
public:
    /// settleMs: how long size and modification time must hold still.
    explicit VQDownloadArrivals(int settleMs);

    /// Everything in the listing becomes known; nothing of it will be offered.
    void reset(const VQFolderListing& listing);
    /// Forgets everything; the next reset() starts again.
    void clear();
    bool hasBaseline() const { return m_hasBaseline; }

    /// A name that must never be offered while it stays (a compression's output).
    void markKnown(const QString& name);

    struct Outcome
    {
        /// New archives that look fully downloaded, now known.
        QStringList ready;
        /// Something may become ready by waiting alone.
        bool settling = false;
        /// When to look again even if the folder reports no change (ms from now).
        std::optional<qint64> lookAgainInMs;
    };
    /// Compares a listing with what is known. While holding, nothing becomes ready: new
    /// archives wait until the hold ends.
    Outcome update(const VQFolderListing& listing, qint64 nowMs, bool holding);

private:
    struct Candidate
    {
        VQFolderListing::Observation seen;
        qint64 sinceMs = 0; // when seen was first observed unchanged
    };

    int m_settleMs;
    bool m_hasBaseline = false;
    QSet<QString> m_known;
    QHash<QString, Candidate> m_candidates;
};
