// The file manager's command left in the shared suite for an application that was not
// running: written whole in one step with the time it was written, read whole, and
// removed only while it is still the one that was taken, so that a newer command written
// in the meantime survives. The companion stores it; the main window takes it up.
#pragma once

#include "WormMessage.h"

#include <QDateTime>
#include <QList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

struct VQPendingFinderTask
{
    WormMessageAction action = WormMessageAction::extract;
    QList<QUrl> selectedUrls;
    /// When the companion wrote it; invalid for a task without a time.
    QDateTime writtenAt;
    /// The selection and time as stored, what removal compares against.
    QVariantMap stored;

    /// A task is taken only this long after it was written: an older one was left by an
    /// application that ended before taking it.
    static constexpr qint64 maxAgeMs = 60 * 1000;

    /// Whether the task was written within maxAgeMs before now (a time more than a few
    /// seconds ahead of now does not count).
    bool isFresh(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    /// Writes action, selection and time in one step. False without the shared suite or
    /// when the write failed.
    static bool store(WormMessageAction action, const QList<QUrl>& urls,
                      const QDateTime& now = QDateTime::currentDateTimeUtc());
    /// The task in the shared suite; none without the suite or without a selection (the
    /// selection's reading rule is that of RightMouseSelectedUrls()).
    static std::optional<VQPendingFinderTask> read();
    /// Removes the selection and time of this task when the suite still holds exactly
    /// them; the command stays. True when removed.
    bool removeIfUnchanged() const;
};
