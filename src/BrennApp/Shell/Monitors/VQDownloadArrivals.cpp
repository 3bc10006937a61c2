#include "VQDownloadArrivals.h"

#include <algorithm>

namespace {

// An empty file may be a download that has not received its first bytes; its growth
// shows no change of the folder, so it is looked at for a while, then only again when
// the folder changes.
constexpr qint64 kEmptyFileLooks = 15;

using Kind = VQFolderListing::Observation::Kind;

} // namespace

VQDownloadArrivals::VQDownloadArrivals(int settleMs)
    : m_settleMs(std::max(1, settleMs))
{ }

void VQDownloadArrivals::reset(const VQFolderListing& listing)
{
    const QStringList& names = listing.archiveNames();
    m_known = QSet<QString>(names.cbegin(), names.cend());
    m_candidates.clear();
    m_hasBaseline = true;
}

void VQDownloadArrivals::clear()
{
    m_known.clear();
    m_candidates.clear();
    m_hasBaseline = false;
}

void VQDownloadArrivals::markKnown(const QString& name)
{
    m_known.insert(name);
    m_candidates.remove(name);
}

VQDownloadArrivals::Outcome VQDownloadArrivals::update(const VQFolderListing& listing, qint64 nowMs,
                                                       bool holding)
{
    Outcome outcome;
    const QStringList& names = listing.archiveNames();
    const QSet<QString> present(names.cbegin(), names.cend());
    // A known archive that went away is forgotten: when it comes back it is new again.
    m_known.intersect(present);
    m_candidates.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });

    // Timer wake-ups may come a little early; a look within the slack counts as on time.
    const qint64 slack = std::max<qint64>(10, m_settleMs / 20);
    const auto lookAgainIn = [&](qint64 ms) {
        ms = std::max<qint64>(ms, 1);
        outcome.lookAgainInMs = outcome.lookAgainInMs ? std::min(*outcome.lookAgainInMs, ms) : ms;
    };

    for (const QString& name : names) {
        if (m_known.contains(name))
            continue;
        const VQFolderListing::Observation seen = listing.observe(name);
        auto found = m_candidates.find(name);
        if (found == m_candidates.end())
            found = m_candidates.insert(name, {seen, nowMs});
        else if (!(found->seen == seen))
            *found = {seen, nowMs};

        // Links, FIFOs, sockets and devices are never offered; a replacement shows up as
        // a change of the folder and is looked at then.
        if (seen.kind == Kind::missing || seen.kind == Kind::other)
            continue;
        // The tool's final rename or the removal of its file is a change of the folder.
        if (listing.hasPartialSibling(name))
            continue;
        const qint64 held = nowMs - found->sinceMs;
        if (seen.kind == Kind::regular && seen.size == 0) {
            if (held < kEmptyFileLooks * m_settleMs)
                lookAgainIn(m_settleMs);
            continue;
        }
        if (held + slack < m_settleMs) {
            outcome.settling = true;
            lookAgainIn(m_settleMs - held);
            continue;
        }
        if (holding)
            continue;
        outcome.ready.append(name);
    }
    for (const QString& name : std::as_const(outcome.ready))
        markKnown(name);
    return outcome;
}
