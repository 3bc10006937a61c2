#include "VQZipLibcrypto.h"

#include <openssl/crypto.h>

namespace {

// The first initialisation of libcrypto decides, and Qt's network layer initialises it
// too (the application fetches over TLS), so this happens as the library is loaded,
// while one thread runs and before anything else can.
const bool preparedAtLoad = [] {
    VQZipLibcrypto::prepare();
    return true;
}();

} // namespace

void VQZipLibcrypto::prepare()
{
    // By default libcrypto frees its global state from an exit handler of its own, and
    // it does so without a lock against threads that end meanwhile. Our threads that
    // drew random bytes or derived keys free their share of that state when they end,
    // which can be after the application object went (Qt reports a pool's thread done
    // before the thread's last cleanup runs) and so while the handler runs: both free
    // the same records and the process aborts at exit. A writer that the end of the
    // application could not stop would still be encrypting then, too. The state is left
    // for the end of the process to reclaim.
    static const bool ready = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    (void)ready;
}
