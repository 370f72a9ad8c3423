/* Binary settings kept as checksummed hexadecimal text: two upper-case digits per byte, then
 * two digits of the sum of the bytes modulo 256, then the end of the text. */
#include "settings.h"

#include <cstring>

static int hex_digit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

/**********************************************************************
 * encode_binary_value / decode_binary_value
 *
 * The text form of length bytes (2 * length + 2 characters and a NUL), and back: true only
 * for exactly length bytes whose sum matches and nothing after the sum.
 */
void encode_binary_value(const void *bytes, int length, char *text)
{
    static const char digits[] = "0123456789ABCDEF";
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    unsigned sum = 0;
    for (int i = 0; i < length; i++) {
        text[2 * i] = digits[p[i] >> 4];
        text[2 * i + 1] = digits[p[i] & 15];
        sum += p[i];
    }
    text[2 * length] = digits[(sum >> 4) & 15];
    text[2 * length + 1] = digits[sum & 15];
    text[2 * length + 2] = '\0';
}

bool decode_binary_value(const char *text, void *bytes, int length)
{
    if (!text || int(strlen(text)) != 2 * length + 2)
        return false;
    unsigned char *out = static_cast<unsigned char *>(bytes);
    unsigned sum = 0;
    for (int i = 0; i <= length; i++) {
        int high = hex_digit(text[2 * i]);
        int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        unsigned value = unsigned(high * 16 + low);
        if (i == length)
            return value == (sum & 0xFF);
        sum += value;
        out[i] = (unsigned char)value;
    }
    return false;
}

bool settings_get_binary(const char *section, const char *key, void *buffer, int length, const char *file)
{
    if (length < 0 || length > kMaxBinaryValue)
        return false;
    char text[2 * kMaxBinaryValue + 4];
    settings_get_string(section, key, "", text, sizeof text, file);
    unsigned char decoded[kMaxBinaryValue];
    if (!decode_binary_value(text, decoded, length))
        return false;
    memcpy(buffer, decoded, size_t(length));
    return true;
}

int settings_write_binary(const char *section, const char *key, const void *bytes, int length, const char *file)
{
    if (length < 0 || length > kMaxBinaryValue)
        return 0;
    char text[2 * kMaxBinaryValue + 4];
    encode_binary_value(bytes, length, text);
    return settings_write_string(section, key, text, file);
}
