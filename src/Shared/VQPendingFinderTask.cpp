/*
 * A pending task lives in the shared suite under three keys: action, selection and time. store()
 * writes them together, read() builds a task and keeps the raw values it saw, and
 * removeIfUnchanged() hands those values back for comparison. read() does not judge age, so a
 * caller has to ask isFresh() itself.
 */
#include "VQPendingFinderTask.h"

#include "VQSharedIdentifiers.h"
#include "VQUserDefaults.h"

namespace {
// Clocks of one machine agree; a little room covers a clock set back meanwhile.
constexpr qint64 kFutureToleranceMs = 5 * 1000;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}
} // namespace

bool VQPendingFinderTask::isFresh(const QDateTime& now) const
{
    if (!writtenAt.isValid())
        return false;
    const qint64 age = writtenAt.msecsTo(now);
    // Both limits are inclusive: a task written at 12:00:00 is fresh until 12:01:00, and one dated
    // 5000 ms ahead still counts while 5001 ms does not.
    return age <= maxAgeMs && age >= -kFutureToleranceMs;
}

bool VQPendingFinderTask::store(WormMessageAction action, const QList<QUrl>& urls,
                                const QDateTime& now)
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    if (!suite)
        return false;
    // Action and time are stored as 64-bit integers because read() accepts no other type for them.
    return suite->setValues({
        {key(VQShared::kRightMouseActionKey), qint64(action)},
        {key(VQShared::kRightMouseSelectedUrlsKey), VQUserDefaults::storedSelectionFromUrls(urls)},
        {key(VQShared::kRightMouseRequestTimeKey), now.toMSecsSinceEpoch()},
    });
}

std::optional<VQPendingFinderTask> VQPendingFinderTask::read()
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    if (!suite)
        return std::nullopt;
    const QString actionKey = key(VQShared::kRightMouseActionKey);
    const QString selectionKey = key(VQShared::kRightMouseSelectedUrlsKey);
    const QString timeKey = key(VQShared::kRightMouseRequestTimeKey);
    const QVariantMap values = suite->values({actionKey, selectionKey, timeKey});
    const std::optional<QList<QUrl>> urls =
        VQUserDefaults::urlsFromStoredSelection(values.value(selectionKey));
    // The selection alone decides whether there is a task; a missing action or time does not
    // prevent one.
    if (!urls)
        return std::nullopt;

    VQPendingFinderTask task;
    const QVariant action = values.value(actionKey);
    // A missing action, or one of another type, is passed on as 0.
    task.action = wormMessageActionOrExtract(
        action.typeId() == QMetaType::LongLong ? action.toLongLong() : 0);
    task.selectedUrls = *urls;
    // The raw value is kept rather than the parsed links, so the later comparison does not depend
    // on converting them back.
    task.stored.insert(selectionKey, values.value(selectionKey));
    const QVariant time = values.value(timeKey);
    // Without a usable time writtenAt stays invalid, so isFresh() answers false.
    if (time.typeId() == QMetaType::LongLong) {
        task.writtenAt = QDateTime::fromMSecsSinceEpoch(time.toLongLong(), Qt::UTC);
        task.stored.insert(timeKey, time);
    }
    return task;
}

bool VQPendingFinderTask::removeIfUnchanged() const
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    // A task that did not come from read() has nothing stored and removes nothing.
    if (!suite || stored.isEmpty())
        return false;
    QVariantMap expected = stored;
    const QString timeKey = key(VQShared::kRightMouseRequestTimeKey);
    if (!expected.contains(timeKey)) {
        // A task without a time is removed only while the suite has no time either; the
        // selection alone is compared.
        if (suite->value(timeKey).isValid())
            return false;
    }
    // Comparing and removing are left to one call, with no separate check here that a newer
    // command could slip behind.
    return suite->removeIfEqual(expected);
}
