// Scrambling of stored secrets: see scrambler.h.
#include "scrambler.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// ScrambleString puts this many key bytes in front and UnscrambleString takes them off again;
// another count would make texts already stored unreadable.
const int kKeyBytes = 4;
const char kHexDigits[] = "0123456789abcdef";

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

void AppendHexByte(std::string& out, unsigned char byte)
{
    // High digit first, the order UnscrambleString expects: 0x3A becomes "3a".
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

}  // namespace

CString ScrambleString(LPCSTR text)
{
    if (text == nullptr || *text == '\0')
        return CString();
    // Seeding on each call would repeat the same key for calls within one second.
    static bool seeded = false;
    if (!seeded) {
        srand(static_cast<unsigned>(time(nullptr)));
        seeded = true;
    }
    unsigned char key[kKeyBytes];
    for (unsigned char& k : key)
        k = static_cast<unsigned char>(rand() & 0xFF);

    std::string out;
    const size_t length = strlen(text);
    out.reserve(2 * (kKeyBytes + length));
    for (unsigned char k : key)
        AppendHexByte(out, k);
    // Key byte 0x5C and "A" (0x41) give 0x1D, written "1d"; the same XOR on reading restores 0x41.
    for (size_t i = 0; i < length; ++i)
        AppendHexByte(out, static_cast<unsigned char>(text[i]) ^ key[i % kKeyBytes]);
    return CString(out);
}

CString UnscrambleString(LPCSTR text)
{
    if (text == nullptr)
        return CString();
    const size_t length = strlen(text);
    // Ensures that all four key bytes are filled before the loop uses them.
    if (length < 2 * kKeyBytes)
        return CString();

    unsigned char key[kKeyBytes];
    std::string out;
    size_t byteIndex = 0;
    for (size_t pos = 0; pos < length; pos += 2, ++byteIndex) {
        const int high = DigitValue(text[pos]);
        const int low = pos + 1 < length ? DigitValue(text[pos + 1]) : 0;
        const unsigned char byte = static_cast<unsigned char>(high * 16 + low);
        if (byteIndex < kKeyBytes) {
            key[byteIndex] = byte;
            continue;
        }
        // Counts from the first value byte, so each byte meets the key byte it was scrambled with:
        // byte 4 of the text uses key byte 0.
        const size_t i = byteIndex - kKeyBytes;
        const unsigned char plain = byte ^ key[i % kKeyBytes];
        if (plain == 0)
            break;
        out += static_cast<char>(plain);
    }
    return CString(out);
}
