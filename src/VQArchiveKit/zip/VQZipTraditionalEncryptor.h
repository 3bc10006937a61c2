// Traditional PKWARE encryption for one entry: the three-key stream cipher and its
// 12-byte random header whose last byte lets readers check the password.
#pragma once

#include "VQZipEncryptor.h"

#include <cstdint>

class VQZipTraditionalEncryptor : public VQZipEncryptor
{
public:
    static constexpr int kHeaderSize = 12;

    /// checkByte: the high byte of the entry's CRC, by which readers check the password.
    VQZipTraditionalEncryptor(const QByteArray& password, std::uint8_t checkByte);

    bool isValid() const override { return m_valid; }
    QByteArray header() override;
    void encrypt(char* data, std::size_t size) override;
    QByteArray trailer() override { return QByteArray(); }
    int overhead() const override { return kHeaderSize; }

private:
    void updateKeys(std::uint8_t byte);
    std::uint8_t streamByte() const;

    bool m_valid = true;
    std::uint8_t m_checkByte;
    std::uint32_t m_keys[3];
};
