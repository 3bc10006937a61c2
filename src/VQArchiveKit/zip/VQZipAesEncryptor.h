// WinZip AES-256 for one entry: a fresh random salt, keys from PBKDF2-HMAC-SHA1, the
// two-byte password verifier, AES in counter mode with WinZip's little-endian counter
// (built over AES-ECB, since OpenSSL's counter mode counts big-endian) and a 10-byte
// HMAC-SHA1 tag over the encrypted data.
#pragma once

#include "VQZipEncryptor.h"

#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

class VQZipAesEncryptor : public VQZipEncryptor
{
public:
    static constexpr int kSaltSize = 16;
    static constexpr int kVerifierSize = 2;
    static constexpr int kTagSize = 10;

    explicit VQZipAesEncryptor(const QByteArray& password);
    /// With a given salt, for checks against known values.
    VQZipAesEncryptor(const QByteArray& password, const QByteArray& salt);
    ~VQZipAesEncryptor() override;
    VQZipAesEncryptor(const VQZipAesEncryptor&) = delete;
    VQZipAesEncryptor& operator=(const VQZipAesEncryptor&) = delete;

    bool isValid() const override { return m_valid; }
    QByteArray header() override;
    void encrypt(char* data, std::size_t size) override;
    QByteArray trailer() override;
    int overhead() const override { return kSaltSize + kVerifierSize + kTagSize; }

private:
    void setUp(const QByteArray& password, const QByteArray& salt);
    bool setUpKeys(const unsigned char* derived);
    void refillKeystream();

    static constexpr int kKeystreamBlocks = 256;

    bool m_valid = false;
    QByteArray m_salt;
    QByteArray m_verifier;
    EVP_CIPHER_CTX* m_cipher = nullptr;
    EVP_MAC_CTX* m_mac = nullptr;
    std::uint64_t m_counter = 0;
    unsigned char m_keystream[kKeystreamBlocks * 16];
    int m_keystreamUsed = kKeystreamBlocks * 16;
};
