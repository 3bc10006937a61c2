/*
 * Reads, writes and deletes secrets with asynchronous QtKeychain jobs. Each call gets a job from
 * makeJob, connects a handler and then starts it. The handler turns the job's error into a Result
 * with resultOf and passes it to answerLater, which calls done from the event loop of the
 * application's thread.
 */
#include "VQKeychainSecretStore.h"

#include <QCoreApplication>

#include <qt6keychain/keychain.h>

namespace {

VQSecretStore::Result resultOf(const QKeychain::Job& job, const QString& secret)
{
    VQSecretStore::Result result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.status = VQSecretStore::Status::found;
        result.secret = secret;
        break;
    case QKeychain::EntryNotFound:
        result.status = VQSecretStore::Status::notFound;
        break;
    default:
        // The job's text names the keyring's failure; it never carries the secret.
        result.status = VQSecretStore::Status::unavailable;
        result.reason = job.errorString();
        break;
    }
    return result;
}

// Some keyring failures finish the job inside start(): the answer always comes later.
void answerLater(std::function<void(const VQSecretStore::Result&)> done,
                 const VQSecretStore::Result& result)
{
    if (!done)
        return;
    QMetaObject::invokeMethod(
        qApp, [done, result] { done(result); }, Qt::QueuedConnection);
}

template<typename JobType>
JobType* makeJob(const QString& service, const QString& account)
{
    // The application object is the parent, and auto-delete removes the job after it has finished,
    // so callers must not keep or delete the pointer.
    auto* job = new JobType(service, qApp);
    job->setKey(account);
    job->setAutoDelete(true);
    // A keyring that is missing must not send the secret to a file of QtKeychain's own.
    job->setInsecureFallback(false);
    return job;
}

} // namespace

void VQKeychainSecretStore::readSecret(const QString& service, const QString& account,
                                       std::function<void(const Result&)> done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    QObject::connect(job, &QKeychain::Job::finished, qApp, [done](QKeychain::Job* finished) {
        // The secret is copied into the Result now, since the job may be gone by the time the
        // queued answer runs.
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
        answerLater(done, resultOf(*read, read->textData()));
    });
    job->start();
}

void VQKeychainSecretStore::writeSecret(const QString& service, const QString& account,
                                        const QString& secret,
                                        std::function<void(const Result&)> done)
{
    QKeychain::Job* job = nullptr;
    // An empty secret means removal: the entry is deleted instead of being stored as empty text.
    if (secret.isEmpty()) {
        job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    } else {
        auto* write = makeJob<QKeychain::WritePasswordJob>(service, account);
        write->setTextData(secret);
        job = write;
    }
    // Only this flag goes into the handler, so the handler does not hold the secret until the job
    // ends.
    const bool deleting = secret.isEmpty();
    QObject::connect(job, &QKeychain::Job::finished, qApp,
                     [done, deleting](QKeychain::Job* finished) {
                         // A successful write or delete reports found with an empty secret.
                         Result result = resultOf(*finished, QString());
                         // Deleting what is not there leaves the keyring as asked.
                         if (deleting && result.status == Status::notFound)
                             result.status = Status::found;
                         answerLater(done, result);
                     });
    job->start();
}
