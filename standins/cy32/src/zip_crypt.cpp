// Traditional zip decryption (see zip_crypt.h).
#include "zip_crypt.h"

#include <zlib.h>

namespace cy32 {

namespace {

// Turns a password into three running keys and uses the byte stream they yield to decrypt or
// encrypt data in place. Each plain byte feeds back into the keys through update(), so data must
// pass in order and exactly once. For reading, check_header() comes first and leaves the keys
// ready for the entry's data.
const z_crc_t *crc_table()
{
    static const z_crc_t *table = get_crc_table();
    return table;
}

inline uint32_t crc_step(uint32_t crc, uint8_t b)
{
    return crc_table()[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

ZipDecrypter::ZipDecrypter(const std::string &password)
{
    m_keys[0] = 0x12345678u;
    m_keys[1] = 0x23456789u;
    m_keys[2] = 0x34567890u;
    for (unsigned char c : password)
        update(c);
}

void ZipDecrypter::update(uint8_t plain)
{
    m_keys[0] = crc_step(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = crc_step(m_keys[2], static_cast<uint8_t>(m_keys[1] >> 24));
}

uint8_t ZipDecrypter::stream_byte() const
{
    // The product fits in 32 bits, at most 65535 * 65534.
    uint32_t temp = (m_keys[2] & 0xFFFF) | 2;
    return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void ZipDecrypter::decrypt(uint8_t *data, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uint8_t plain = data[i] ^ stream_byte();
        update(plain);
        data[i] = plain;
    }
}

bool ZipDecrypter::check_header(const uint8_t *header, uint8_t check_byte)
{
    uint8_t copy[kHeaderSize];
    for (size_t i = 0; i < kHeaderSize; ++i)
        copy[i] = header[i];
    // Works on a copy, so the caller's header stays encrypted, but the keys do advance; another
    // try needs a new object.
    decrypt(copy, kHeaderSize);
    return copy[kHeaderSize - 1] == check_byte;
}

void ZipDecrypter::encrypt(uint8_t *data, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uint8_t plain = data[i];
        data[i] = static_cast<uint8_t>(plain ^ stream_byte());
        update(plain);
    }
}

}  // namespace cy32
