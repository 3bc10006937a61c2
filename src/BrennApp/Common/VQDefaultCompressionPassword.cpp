/*
 * Reads and writes one item of the shared secret store and logs when the keyring is unavailable. A
 * read first looks for a text left in the settings; if there is one, it is written to the keyring,
 * cleared from the settings and then read back from the keyring. Each step starts in the callback
 * of the one before, so a failed write ends the chain with the setting untouched.
 */
#include "VQDefaultCompressionPassword.h"

#include "VQAppLog.h"
#include "VQSettingsKeys.h"
#include "VQUtil.h"

#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"

namespace {

void logUnavailable(const char* what, const VQSecretStore::Result& result)
{
    // A missing item is an ordinary outcome and is not logged. The message carries the reason,
    // never the password, and both arguments are filled in together so that a percent sign in the
    // reason is not taken for a placeholder.
    if (result.status == VQSecretStore::Status::unavailable)
        VQ_LOG(QStringLiteral("The keyring could not %1 the default compression password: %2")
                   .arg(QLatin1String(what), result.reason));
}

void readItem(std::function<void(const VQSecretStore::Result&)> done)
{
    VQSecretStore::shared().readSecret(VQDefaultCompressionPassword::service(),
                                       QString::fromLatin1(VQDefaultCompressionPassword::account),
                                       [done](const VQSecretStore::Result& result) {
                                           logUnavailable("read", result);
                                           if (done)
                                               done(result);
                                       });
}

} // namespace

QString VQDefaultCompressionPassword::service()
{
    return QString::fromLatin1(VQShared::kMainAppIdentifier);
}

void VQDefaultCompressionPassword::read(std::function<void(const VQSecretStore::Result&)> done)
{
    const QString legacyKey = QString::fromLatin1(VQSettingsKeys::CompressionPassword);
    const QVariant legacy = VQUtil::standardDefaults().storedValue(legacyKey);
    // An absent setting is an invalid variant, so it takes this direct path, as does a value of
    // another type.
    if (legacy.typeId() != QMetaType::QString) {
        readItem(std::move(done));
        return;
    }
    write(legacy.toString(), [done, legacyKey](const VQSecretStore::Result& written) {
        // A successful write is reported as found, so every other status means that the keyring
        // does not hold the text.
        if (written.status != VQSecretStore::Status::found) {
            // The text stays where it was (nothing is lost) but is not used from there.
            if (done)
                done(written);
            return;
        }
        // Must come after the confirmed write: cleared earlier, the password would be lost if the
        // keyring failed. Kept on failure, it is tried again at the next read.
        VQUtil::set(QVariant(), legacyKey);
        readItem(done);
    });
}

void VQDefaultCompressionPassword::write(const QString& password,
                                         std::function<void(const VQSecretStore::Result&)> done)
{
    VQSecretStore::shared().writeSecret(service(), QString::fromLatin1(account), password,
                                        [done](const VQSecretStore::Result& result) {
                                            logUnavailable("store", result);
                                            if (done)
                                                done(result);
                                        });
}
