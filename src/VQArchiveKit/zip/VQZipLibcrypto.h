// Readies libcrypto for the zip writer: done as the library is loaded, and again (at no
// cost) by the encryptors before their first call into it.
#pragma once

class VQZipLibcrypto
{
public:
    /// Initialises libcrypto once per process, keeping its state to the end of the
    /// process. Any thread.
    static void prepare();
};
