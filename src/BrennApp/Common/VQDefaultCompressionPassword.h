// The default compression password: one keyring item (service: the application's
// identifier, account "CompressionPassword"). Read by the compression sheet and, later,
// written by the password preferences; a text that earlier versions left in the plain
// settings is moved into the keyring on the first read and removed from the settings.
#pragma once

#include "VQSecretStore.h"

#include <QString>

#include <functional>

class VQDefaultCompressionPassword
{
public:
    static constexpr const char* account = "CompressionPassword";

    /// The keyring service the item lives under.
    static QString service();

    /// done (GUI thread, never inside the call): found with the password, notFound when
    /// none is stored, unavailable when the keyring cannot be read. A text still in the
    /// plain settings is written to the keyring first; it leaves the settings only once
    /// the keyring holds it, and it is never used while it is only there.
    static void read(std::function<void(const VQSecretStore::Result&)> done);
    /// Stores password; an empty one deletes the item. done as for read (found on success).
    static void write(const QString& password,
                      std::function<void(const VQSecretStore::Result&)> done);
};
