// A keyring of the tests' own. Answers come from the event loop, at once or, while
// holdAnswers is set, when the test releases them.
#pragma once

#include "BrennApp/Common/VQSecretStore.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <optional>

class FakeSecretStore : public VQSecretStore
{
public:
    /// false: reads and writes answer unavailable, as with no keyring running.
    bool available = true;
    /// true: writes answer unavailable (a keyring that refuses), reads still work.
    bool refuseWrites = false;
    bool holdAnswers = false;
    /// Items by "service/account".
    QMap<QString, QString> items;
    int reads = 0;
    /// The secrets written, in order (an empty one deletes the item).
    QStringList written;

    void readSecret(const QString& service, const QString& account,
                    std::function<void(const Result&)> done) override;
    void writeSecret(const QString& service, const QString& account, const QString& secret,
                     std::function<void(const Result&)> done) override;
    /// Answers every held call, in order.
    void releaseAnswers();
    int heldAnswers() const { return int(m_held.size()); }
    void reset();
    /// The default compression password's item, if there is one.
    std::optional<QString> defaultPassword() const;
    void setDefaultPassword(const QString& password);
    /// The key of an item in items.
    static QString keyOf(const QString& service, const QString& account)
    {
        return service + QLatin1Char('/') + account;
    }

private:
    void answer(std::function<void()> answer);
    QList<std::function<void()>> m_held;
};
