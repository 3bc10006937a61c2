// Helpers of the preview tests: a recording delegate, listing and extraction calls that
// wait for their completion on the main thread, and walks over a listed tree.
#pragma once

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQLAPreviewWrapper.h"

#include "support/VQTestSupport.h"

#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

namespace VQPreviewTest {

// The callbacks lock the mutex before they touch the lists, so they may arrive on a worker thread
// while a test reads from the main thread. The two atomics can be read without the lock.
class Delegate : public VQLAPreviewWrapperDelegate
{
public:
    QString loadPreviewNeedPassword(VQLAPreviewWrapper*) override
    {
        ++asked;
        // Latches: one question asked on the main thread keeps this true for the rest of the
        // delegate's life.
        onMainThread = onMainThread || VQArchiveKit::isMainThread();
        QMutexLocker lock(&mutex);
        // Each question uses up one queued answer. With a single answer queued, the second
        // question gets a null QString while asked still rises to 2.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void passwordErrorOnPreviewExtraction(const QString& path) override
    {
        QMutexLocker lock(&mutex);
        wrongPasswordPaths.append(path);
    }
    // Returns a copy made under the lock, so the caller can walk it while later callbacks append
    // to the original.
    QStringList wrongPasswords() const
    {
        QMutexLocker lock(&mutex);
        return wrongPasswordPaths;
    }

    mutable QMutex mutex;
    QStringList answers;
    QStringList wrongPasswordPaths;
    std::atomic<int> asked{0};
    std::atomic<bool> onMainThread{false};
};

struct Listed
{
    bool done = false;
    bool ok = false;
    bool onMainThread = false;
    QList<VQLAArchiveFileItemPtr> roots;
};

struct Extracted
{
    bool done = false;
    QString path;
    bool success = false;
    bool stopped = false;
    bool onMainThread = false;
    QList<double> progress;
    quint64 extraction = 0;
};

/// Starts a listing; the result fills in when its completion runs.
inline std::shared_ptr<Listed> startList(const VQLAPreviewWrapperPtr& wrapper,
                                         const QString& archive)
{
    // The completion shares ownership of the result, so a completion that runs after the caller
    // has given up waiting still writes to live memory.
    auto result = std::make_shared<Listed>();
    wrapper->loadPreviewArchiveItems(
        archive, [result](const QList<VQLAArchiveFileItemPtr>& items, bool ok, VQLABaseWrapper*) {
            result->roots = items;
            result->ok = ok;
            result->onMainThread = VQArchiveKit::isMainThread();
            // Set last, so that whoever polls done finds the other fields already filled in.
            result->done = true;
        });
    return result;
}

inline Listed list(const VQLAPreviewWrapperPtr& wrapper, const QString& archive)
{
    auto result = startList(wrapper, archive);
    // A timeout is recorded as a non-fatal failure and the default result goes back: ok false and
    // no roots.
    if (!VQTest::waitUntil([&] { return result->done; }))
        ADD_FAILURE() << "the listing never completed";
    return *result;
}

inline std::shared_ptr<Extracted> startExtract(const VQLAPreviewWrapperPtr& wrapper,
                                               const QString& archive,
                                               const QList<VQLAArchiveFileItemPtr>& items)
{
    auto result = std::make_shared<Extracted>();
    // The id is stored only once the call has returned, so a callback that ran before then would
    // still read 0 here.
    result->extraction = wrapper->extractSelectedEntries(
        archive, items,
        [result](double fraction, VQLAPreviewWrapper*) { result->progress.append(fraction); },
        [result](const QString& path, bool success, bool stopped) {
            result->path = path;
            result->success = success;
            result->stopped = stopped;
            result->onMainThread = VQArchiveKit::isMainThread();
            result->done = true;
        });
    return result;
}

inline Extracted extract(const VQLAPreviewWrapperPtr& wrapper, const QString& archive,
                         const QList<VQLAArchiveFileItemPtr>& items)
{
    auto result = startExtract(wrapper, archive, items);
    if (!VQTest::waitUntil([&] { return result->done; }))
        ADD_FAILURE() << "the extraction never completed";
    // Progress reports queued before the completion have run by now.
    return *result;
}

/// Every item of the trees, folders opened, in pre-order.
inline QList<VQLAArchiveFileItemPtr> allItems(const QList<VQLAArchiveFileItemPtr>& roots)
{
    QList<VQLAArchiveFileItemPtr> items;
    // Held in a std::function because the lambda has to call itself by name. An item whose
    // children() is null counts as a leaf. A root A holding B (which holds C) and D yields A, B,
    // C, D.
    std::function<void(const VQLAArchiveFileItemPtr&)> visit = [&](const auto& item) {
        items.append(item);
        if (const auto children = item->children()) {
            for (const VQLAArchiveFileItemPtr& child : *children)
                visit(child);
        }
    };
    for (const VQLAArchiveFileItemPtr& root : roots)
        visit(root);
    return items;
}

// Does not descend: pass the result of allItems() to get the paths of a whole tree. Order and
// duplicates are kept.
inline QStringList fullPaths(const QList<VQLAArchiveFileItemPtr>& items)
{
    QStringList paths;
    for (const VQLAArchiveFileItemPtr& item : items)
        paths.append(item->fullPath());
    return paths;
}

// Compares the exact full path and returns the first match in pre-order, or null when no item has
// that path.
inline VQLAArchiveFileItemPtr find(const QList<VQLAArchiveFileItemPtr>& roots, const QString& path)
{
    for (const VQLAArchiveFileItemPtr& item : allItems(roots)) {
        if (item->fullPath() == path)
            return item;
    }
    return nullptr;
}

} // namespace VQPreviewTest
