/*
 * Reads and writes are noted at the moment of the call, but the items are looked at or changed
 * only when the answer runs, from a zero timer or from releaseAnswers(). What an answer reports
 * therefore follows the switches and items in force at that later moment. Pending answers point
 * back to the store, so it has to outlive them.
 */
#include "FakeSecretStore.h"

#include "BrennApp/Common/VQDefaultCompressionPassword.h"

#include <QTimer>

#include <utility>

void FakeSecretStore::answer(std::function<void()> answer)
{
    if (holdAnswers)
        m_held.append(std::move(answer));
    else
        QTimer::singleShot(0, std::move(answer));
}

void FakeSecretStore::readSecret(const QString& service, const QString& account,
                                 std::function<void(const Result&)> done)
{
    ++reads;
    answer([this, key = keyOf(service, account), done] {
        Result result;
        if (!available) {
            result.reason = QStringLiteral("no keyring in this test");
        } else if (items.contains(key)) {
            result.status = Status::found;
            result.secret = items.value(key);
        } else {
            result.status = Status::notFound;
        }
        done(result);
    });
}

void FakeSecretStore::writeSecret(const QString& service, const QString& account,
                                  const QString& secret, std::function<void(const Result&)> done)
{
    // Noted before the outcome is known, so refused writes appear in the list too.
    written.append(secret);
    answer([this, key = keyOf(service, account), secret, done] {
        Result result;
        if (!available || refuseWrites) {
            result.reason = QStringLiteral("the keyring refused in this test");
        } else {
            // Deleting answers found as well, even when there was no such item.
            if (secret.isEmpty())
                items.remove(key);
            else
                items.insert(key, secret);
            result.status = Status::found;
        }
        done(result);
    });
}

void FakeSecretStore::releaseAnswers()
{
    // The list is emptied first, so a call held from within one of these answers waits for the
    // next release.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto& answer : held)
        answer();
}

void FakeSecretStore::reset()
{
    available = true;
    refuseWrites = false;
    holdAnswers = false;
    items.clear();
    reads = 0;
    written.clear();
    // Drops held answers uncalled; those already queued on a timer still run.
    m_held.clear();
}

namespace {
QString defaultPasswordKey()
{
    return FakeSecretStore::keyOf(VQDefaultCompressionPassword::service(),
                                  QLatin1String(VQDefaultCompressionPassword::account));
}
} // namespace

std::optional<QString> FakeSecretStore::defaultPassword() const
{
    // Tells a stored empty password from no item at all.
    if (!items.contains(defaultPasswordKey()))
        return std::nullopt;
    return items.value(defaultPasswordKey());
}

void FakeSecretStore::setDefaultPassword(const QString& password)
{
    items.insert(defaultPasswordKey(), password);
}
