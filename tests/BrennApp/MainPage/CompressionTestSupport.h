// Helpers of the compression tests: a secret store that answers from memory (at once or
// when the test says so), the sheets of a main view controller, and readers that check a
// written zip with our own extraction and with 7-Zip.
#pragma once

#include "BrennApp/Common/VQSecretStore.h"
#include "BrennApp/MainPage/ConfirmCompressionViewController.h"
#include "BrennApp/MainPage/VQViewController.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>

class FakeSecretStore : public VQSecretStore
{
public:
    /// false: every call answers unavailable, as without a keyring.
    bool available = true;
    /// false: answers wait until answerPending().
    bool answerAtOnce = true;
    /// Items by "service/account".
    QMap<QString, QString> items;
    int reads = 0;
    int writes = 0;

    void readSecret(const QString& service, const QString& account,
                    std::function<void(const Result&)> done) override;
    void writeSecret(const QString& service, const QString& account, const QString& secret,
                     std::function<void(const Result&)> done) override;
    void answerPending();
    void reset();

    static QString keyOf(const QString& service, const QString& account)
    {
        return service + QLatin1Char('/') + account;
    }

private:
    void later(std::function<void()> answer);
    QList<std::function<void()>> m_pending;
};

namespace CompressionTest {

/// The sheet of controller that is open now, waiting for it a little; null when none is.
ConfirmCompressionViewController* openSheet(VQViewController& controller);
/// The sheets of controller, open or waiting for their turn (finished ones are gone).
QList<ConfirmCompressionViewController*> sheets(VQViewController& controller);
/// Waits until a row stands for the written archive at path.
bool waitForArchiveRow(VQViewController& controller, const QString& path);
/// The row whose placeholder is for path, or -1.
int placeholderRow(VQViewController& controller, const QString& path);

/// The entry names of a zip as bsdtar lists them, sorted.
QStringList entriesOf(const QString& zip);
/// 7-Zip's test of the zip: its exit code. password absent: none is given.
int sevenZipTest(const QString& zip, const QString* password);
/// Extracts with the library's own extraction into target; true on success.
bool engineExtracts(const QString& zip, const QString& password, const QString& target);

} // namespace CompressionTest
