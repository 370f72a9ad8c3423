/* Line decoders: uuencode and xxencode (count character, groups of four), Base64 and BinHex
 * (groups of four carried across lines, "=" or ":" ends the data), the BinHex run-length
 * expansion, and quoted-printable. */
#include "mc_int.h"

#include <cctype>
#include <cstring>

void mc_line_decoder_reset(mc_line_decoder *d)
{
    d->ncarry = 0;
    d->ended = false;
    d->begun = false;
    d->rle_last = -1;
    d->rle_marker = false;
}

/* uuencode and xxencode: the count character gives the bytes of the line. */
static int decode_counted(const signed char *table, const char *line, unsigned char *out)
{
    size_t len = mc_content_len(line);
    if (len == 0)
        return 0;
    int count = table[static_cast<unsigned char>(line[0])];
    if (count <= 0)
        return 0;
    int n = 0;
    size_t i = 1;
    while (n < count) {
        int v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k, ++i) {
            int c = i < len ? table[static_cast<unsigned char>(line[i])] : 0;
            v[k] = c < 0 ? 0 : c;
        }
        unsigned char b[3] = {static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4)),
                              static_cast<unsigned char>((v[1] << 4) | (v[2] >> 2)),
                              static_cast<unsigned char>((v[2] << 6) | v[3])};
        for (int k = 0; k < 3 && n < count; ++k)
            out[n++] = b[k];
    }
    return n;
}

/* Base64 and BinHex: four characters give three bytes; leftovers wait for the next line. */
static int decode_groups(mc_line_decoder *d, const signed char *table, char end_char, const char *line,
                         unsigned char *out)
{
    if (d->ended)
        return 0;
    size_t len = mc_content_len(line);
    size_t i = 0;
    /* The opening ":" of BinHex data; once data was taken, a ":" first on a line closes it. */
    if (end_char == ':' && len && line[0] == ':' && !d->begun)
        i = 1;
    if (len)
        d->begun = true;
    int n = 0;
    for (; i < len; ++i) {
        char c = line[i];
        if (c == end_char) {
            /* The data ends: what is carried gives one or two bytes. */
            if (d->ncarry >= 2)
                out[n++] = static_cast<unsigned char>((d->carry[0] << 2) | (d->carry[1] >> 4));
            if (d->ncarry >= 3)
                out[n++] = static_cast<unsigned char>((d->carry[1] << 4) | (d->carry[2] >> 2));
            d->ncarry = 0;
            d->ended = true;
            return n;
        }
        int v = table[static_cast<unsigned char>(c)];
        if (v < 0)
            continue;   /* blanks and noise inside a line are skipped */
        d->carry[d->ncarry++] = v;
        if (d->ncarry == 4) {
            out[n++] = static_cast<unsigned char>((d->carry[0] << 2) | (d->carry[1] >> 4));
            out[n++] = static_cast<unsigned char>((d->carry[1] << 4) | (d->carry[2] >> 2));
            out[n++] = static_cast<unsigned char>((d->carry[2] << 6) | d->carry[3]);
            d->ncarry = 0;
        }
    }
    return n;
}

/* mc_binhex_closing_line: see mc_int.h. */
bool mc_binhex_closing_line(const char *line)
{
    return line[0] && (std::strchr(line + 1, ':') || (line[0] == ':' && mc_content_len(line) == 1));
}

/* mc_decode_line: see mc_int.h. */
int mc_decode_line(mc_line_decoder *d, int encoding, const char *line, unsigned char *out)
{
    switch (encoding) {
    case UU_ENCODED: return decode_counted(g_uudec, line, out);
    case XX_ENCODED: return decode_counted(g_xxdec, line, out);
    case B64ENCODED: return decode_groups(d, g_b64dec, '=', line, out);
    case BH_ENCODED: return decode_groups(d, g_bhdec, ':', line, out);
    default: return 0;
    }
}

/* mc_binhex_expand: 0x90 n repeats the previous byte until it occurs n times in all; 0x90 0 is
 * a literal 0x90. The marker may fall at the end of one line and its count on the next. */
void mc_binhex_expand(mc_line_decoder *d, const unsigned char *in, int n, std::string &out)
{
    for (int i = 0; i < n; ++i) {
        unsigned char c = in[i];
        if (d->rle_marker) {
            d->rle_marker = false;
            if (c == 0) {
                out += static_cast<char>(0x90);
                d->rle_last = 0x90;
            } else if (d->rle_last >= 0) {
                out.append(static_cast<size_t>(c - 1), static_cast<char>(d->rle_last));
            }
            continue;
        }
        if (c == 0x90) {
            d->rle_marker = true;
            continue;
        }
        out += static_cast<char>(c);
        d->rle_last = c;
    }
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* mc_decode_qp_line: "=XX" gives a byte, "=" at the end of the line is a soft break (the line
 * joins the next), any other "=" stays; blanks at the end of a line are dropped. */
bool mc_decode_qp_line(const char *line, std::string &out)
{
    size_t len = mc_content_len(line);
    while (len && (line[len - 1] == ' ' || line[len - 1] == '\t'))
        --len;
    for (size_t i = 0; i < len; ++i) {
        if (line[i] != '=') {
            out += line[i];
            continue;
        }
        if (i + 1 == len)
            return true;
        int hi = i + 1 < len ? hex_value(line[i + 1]) : -1;
        int lo = i + 2 < len ? hex_value(line[i + 2]) : -1;
        if (hi >= 0 && lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += '=';
        }
    }
    return false;
}
