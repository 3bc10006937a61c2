/*
 * Encrypts data in place with AES-256 in counter mode and authenticates the result with HMAC-SHA1,
 * with keys derived from a password and a salt. Construction derives the keys, header() gives the
 * salt and verifier, encrypt() takes the data in consecutive pieces, and trailer() closes the MAC
 * once after the last piece. A failure on the way clears m_valid, after which encrypt() leaves
 * data as it is and trailer() returns zeros.
 */
#include "VQZipAesEncryptor.h"

#include "VQZipLibcrypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kKeySize = 32;
constexpr int kIterations = 1000;

// Fetching an algorithm is a lookup in OpenSSL's provider tables; do it once.
EVP_MAC* hmacAlgorithm()
{
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

const EVP_CIPHER* aesEcb()
{
    // ECB serves to encrypt counter blocks built here: OpenSSL's own CTR mode counts big-endian,
    // while these counters are little-endian.
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return cipher;
}

} // namespace

VQZipAesEncryptor::VQZipAesEncryptor(const QByteArray& password)
{
    VQZipLibcrypto::prepare();
    QByteArray salt(kSaltSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
        return;
    setUp(password, salt);
}

// The same password and salt give the same keystream, so a pair must not serve for two different
// pieces of data.
VQZipAesEncryptor::VQZipAesEncryptor(const QByteArray& password, const QByteArray& salt)
{
    VQZipLibcrypto::prepare();
    if (salt.size() == kSaltSize)
        setUp(password, salt);
}

VQZipAesEncryptor::~VQZipAesEncryptor()
{
    EVP_CIPHER_CTX_free(m_cipher);
    EVP_MAC_CTX_free(m_mac);
}

void VQZipAesEncryptor::setUp(const QByteArray& password, const QByteArray& salt)
{
    m_salt = salt;
    // Bytes 0 to 31 are the cipher key, 32 to 63 the MAC key, and the verifier starts at 64.
    unsigned char derived[2 * kKeySize + kVerifierSize];
    m_valid = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                reinterpret_cast<const unsigned char*>(salt.constData()), kSaltSize,
                                kIterations, EVP_sha1(), sizeof derived, derived) == 1 &&
        setUpKeys(derived);
    // The keys live on in the cipher and MAC contexts only.
    OPENSSL_cleanse(derived, sizeof derived);
}

bool VQZipAesEncryptor::setUpKeys(const unsigned char* derived)
{
    m_verifier = QByteArray(reinterpret_cast<const char*>(derived + 2 * kKeySize), kVerifierSize);
    m_cipher = EVP_CIPHER_CTX_new();
    if (!m_cipher || !aesEcb() ||
        EVP_EncryptInit_ex2(m_cipher, aesEcb(), derived, nullptr, nullptr) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(m_cipher, 0);
    if (!hmacAlgorithm())
        return false;
    m_mac = EVP_MAC_CTX_new(hmacAlgorithm());
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    return m_mac && EVP_MAC_init(m_mac, derived + kKeySize, kKeySize, params) == 1;
}

QByteArray VQZipAesEncryptor::header()
{
    return m_salt + m_verifier;
}

void VQZipAesEncryptor::refillKeystream()
{
    // Counter blocks 1, 2, 3... with the count in the first eight bytes, little-endian.
    unsigned char counters[sizeof m_keystream];
    std::memset(counters, 0, sizeof counters);
    for (int block = 0; block < kKeystreamBlocks; ++block) {
        // The count runs on across refills, so no keystream block repeats. A value of 258 gives
        // the bytes 2, 1 and then six zeros; the block's other eight bytes stay zero.
        std::uint64_t value = ++m_counter;
        for (int i = 0; i < 8; ++i) {
            counters[block * 16 + i] = static_cast<unsigned char>(value & 0xff);
            value >>= 8;
        }
    }
    int produced = 0;
    if (EVP_EncryptUpdate(m_cipher, m_keystream, &produced, counters, sizeof counters) != 1 ||
        produced != static_cast<int>(sizeof m_keystream))
        m_valid = false;
    m_keystreamUsed = 0;
}

void VQZipAesEncryptor::encrypt(char* data, std::size_t size)
{
    if (!m_valid)
        return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // Unused keystream is kept between calls, so 10 bytes and then 20 encrypt just as 30 at
        // once.
        if (m_keystreamUsed == static_cast<int>(sizeof m_keystream))
            refillKeystream();
        const std::size_t n =
            std::min<std::size_t>(size - done, sizeof m_keystream - m_keystreamUsed);
        for (std::size_t i = 0; i < n; ++i)
            bytes[done + i] ^= m_keystream[m_keystreamUsed + i];
        m_keystreamUsed += static_cast<int>(n);
        done += n;
    }
    // The MAC covers the encrypted bytes, so this must follow the loop.
    if (EVP_MAC_update(m_mac, bytes, size) != 1)
        m_valid = false;
}

QByteArray VQZipAesEncryptor::trailer()
{
    unsigned char tag[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (!m_valid || EVP_MAC_final(m_mac, tag, &length, sizeof tag) != 1 || length < kTagSize) {
        m_valid = false;
        return QByteArray(kTagSize, '\0');
    }
    // SHA-1 yields 20 bytes, of which only the first kTagSize are kept.
    return QByteArray(reinterpret_cast<const char*>(tag), kTagSize);
}
