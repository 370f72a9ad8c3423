/* The alphabets of the encodings and their decoding tables, built once. */
#include "mc_int.h"

#include <cstring>

/* uuencode: the grave accent for 0, then "!" (0x21) to "_" (0x5F) for 1 to 63. */
const char kUUAlphabet[] =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
const char kXXAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char kB64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
/* The published BinHex 4.0 alphabet (no "7", "O", "W", "g", "n", "o"). */
const char kBHAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

signed char g_uudec[256], g_xxdec[256], g_b64dec[256], g_bhdec[256];

static void build_inverse(signed char *table, const char *alphabet)
{
    std::memset(table, -1, 256);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
}

/* mc_build_tables: the uuencode table takes 0x20-0x5F as 0-63 and 0x60-0x7F as 0-31 (the grave
 * accent is the blank), except "~", which some encoders wrote for "^". */
void mc_build_tables(void)
{
    std::memset(g_uudec, -1, sizeof g_uudec);
    for (int c = 0x20; c <= 0x5F; ++c)
        g_uudec[c] = static_cast<signed char>(c - 0x20);
    for (int c = 0x60; c <= 0x7F; ++c)
        g_uudec[c] = static_cast<signed char>(c - 0x60);
    g_uudec[static_cast<unsigned char>('~')] = '^' - 0x20;
    build_inverse(g_xxdec, kXXAlphabet);
    build_inverse(g_b64dec, kB64Alphabet);
    build_inverse(g_bhdec, kBHAlphabet);
}

int mc_expected_line_len(int count)
{
    return 4 * ((count + 2) / 3) + 1;
}
