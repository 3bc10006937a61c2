// Readies libcrypto for the zip writer's encryptors, which call prepare() before their
// first use of it, on whatever thread makes them.
#pragma once

class VQZipLibcrypto
{
public:
    /// Initialises libcrypto once per process, keeping its state to the end of the
    /// process. Any thread.
    static void prepare();
};
