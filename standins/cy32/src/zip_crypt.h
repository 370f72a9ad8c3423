// Traditional PKWARE encryption (the application note's "traditional" scheme): three 32-bit
// keys driven by CRC-32 steps. Every encrypted entry starts with a 12-byte header whose last
// byte, once decrypted, equals the high byte of the entry's CRC (or of its DOS time when the
// entry has a data descriptor), which is how a wrong password is told apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cy32 {

class ZipDecrypter {
public:
    static const size_t kHeaderSize = 12;

    explicit ZipDecrypter(const std::string &password);
    // Decrypts the 12-byte header; true when its check byte matches.
    bool check_header(const uint8_t *header, uint8_t check_byte);
    void decrypt(uint8_t *data, size_t n);
    // The same key stream run forwards: encrypts in place (the keys follow the plain bytes).
    void encrypt(uint8_t *data, size_t n);

private:
    void update(uint8_t plain);
    uint8_t stream_byte() const;

    uint32_t m_keys[3];
};

}  // namespace cy32
