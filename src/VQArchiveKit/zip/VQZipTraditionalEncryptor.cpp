/*
 * Encrypts one entry in place with three key words that advance with each plaintext byte. The
 * constructor runs the password through them, header() comes next, once, and the encrypt() calls
 * follow in stream order, since all share that state. A failed random fill shows in isValid(), not
 * in what header() returns.
 */
#include "VQZipTraditionalEncryptor.h"

#include "VQZipLibcrypto.h"

#include <openssl/rand.h>
#include <zlib.h>

namespace {

std::uint32_t crcByte(std::uint32_t crc, std::uint8_t byte)
{
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ byte) & 0xff] ^ (crc >> 8);
}

} // namespace

VQZipTraditionalEncryptor::VQZipTraditionalEncryptor(const QByteArray& password,
                                                     std::uint8_t checkByte)
    : m_checkByte(checkByte)
    , m_keys{305419896u, 591751049u, 878082192u}
{
    VQZipLibcrypto::prepare();
    for (char c : password)
        updateKeys(static_cast<std::uint8_t>(c));
}

void VQZipTraditionalEncryptor::updateKeys(std::uint8_t byte)
{
    // Each key takes in the one just updated before it, so the order matters.
    m_keys[0] = crcByte(m_keys[0], byte);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
    m_keys[2] = crcByte(m_keys[2], static_cast<std::uint8_t>(m_keys[1] >> 24));
}

std::uint8_t VQZipTraditionalEncryptor::streamByte() const
{
    // For example, m_keys[2] = 0x100 gives 258 * 259 = 66822, shifted to 261 and cut to 5.
    const std::uint32_t temp = (m_keys[2] | 2) & 0xffff;
    return static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8);
}

QByteArray VQZipTraditionalEncryptor::header()
{
    QByteArray header(kHeaderSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(header.data()), kHeaderSize - 1) != 1)
        m_valid = false;
    header[kHeaderSize - 1] = static_cast<char>(m_checkByte);
    encrypt(header.data(), header.size());
    return header;
}

void VQZipTraditionalEncryptor::encrypt(char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t plain = static_cast<std::uint8_t>(data[i]);
        const std::uint8_t key = streamByte();
        // The keys advance on the plain byte, after its key byte was taken.
        updateKeys(plain);
        data[i] = static_cast<char>(plain ^ key);
    }
}
