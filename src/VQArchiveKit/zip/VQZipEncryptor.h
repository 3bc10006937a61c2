// One entry's encryption as the writer sees it: a header that goes before the data, the
// data encrypted in place piece after piece, and a trailer after it. Made per entry (by a
// compression worker when keys are slow to derive) and then used from one thread at a time.
#pragma once

#include <QByteArray>

#include <cstddef>

class VQZipEncryptor
{
public:
    virtual ~VQZipEncryptor() = default;

    /// False when the keys could not be made; the entry then fails.
    virtual bool isValid() const = 0;
    /// The bytes before the data; call once, first.
    virtual QByteArray header() = 0;
    virtual void encrypt(char* data, std::size_t size) = 0;
    /// The bytes after the data; call once, last.
    virtual QByteArray trailer() = 0;
    /// header().size() + trailer().size()
    virtual int overhead() const = 0;
};
