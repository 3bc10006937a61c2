// The secret store over the desktop's keyring (the Secret Service, or the desktop's own
// wallet where that is the keyring), reached through QtKeychain. Without a keyring it
// reports the secret unavailable; it never falls back to a file of its own.
#pragma once

#include "VQSecretStore.h"

class VQKeychainSecretStore : public VQSecretStore
{
public:
    void readSecret(const QString& service, const QString& account,
                    std::function<void(const Result&)> done) override;
    void writeSecret(const QString& service, const QString& account, const QString& secret,
                     std::function<void(const Result&)> done) override;
};
