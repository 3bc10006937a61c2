/*
 * Looks up the replacement on each call, so setShared() takes effect from the next shared().
 */
#include "VQSecretStore.h"

#include "VQKeychainSecretStore.h"

namespace {
VQSecretStore* replacement = nullptr;
}

VQSecretStore& VQSecretStore::shared()
{
    static VQKeychainSecretStore real;
    return replacement ? *replacement : real;
}

void VQSecretStore::setShared(VQSecretStore* store)
{
    replacement = store;
}
