// Secrets of the application (the default compression password) kept in the desktop's
// keyring. Callers go through the shared store; tests put one of their own in its place.
// Secrets never reach the log, and no store keeps them in a plain file.
#pragma once

#include <QString>

#include <functional>

class VQSecretStore
{
public:
    enum class Status {
        found, // the secret was read (or written, or deleted)
        notFound, // the keyring runs but holds no such item
        unavailable, // no keyring answers, or it refused: nothing was read or written
    };
    struct Result
    {
        Status status = Status::unavailable;
        QString secret; // only with found
        QString reason; // why it is unavailable, for the log; never holds a secret
    };

    virtual ~VQSecretStore() = default;

    /// Reads the item (service, account). done runs once on the GUI thread, never inside
    /// the call.
    virtual void readSecret(const QString& service, const QString& account,
                            std::function<void(const Result&)> done) = 0;
    /// Replaces the item's secret, adding the item when it is missing; an empty secret
    /// deletes the item. done runs once on the GUI thread with found on success (also for
    /// deleting a missing item), never inside the call.
    virtual void writeSecret(const QString& service, const QString& account, const QString& secret,
                             std::function<void(const Result&)> done) = 0;

    /// The store the application uses (the desktop's keyring).
    static VQSecretStore& shared();
    /// Replaces the shared store; the caller keeps ownership. Null restores the real one.
    static void setShared(VQSecretStore* store);
};
