/* The codecs' entry points: the method of a header field, the dispatch to each decoder, the
 * stored method and the two CRCs. */
#include <cstring>

#include "codec_stream.h"

// Header fields are first mapped to a codec_method, with method_none for unrecognised ones;
// decode_entry then wraps the entry's packed range in a packed_input and hands it to the decoder
// for that method, which writes into the caller's sink. Placing a checking_sink there computes the
// CRCs as the bytes pass, and a garbled_source as the source removes the garble before any decoder
// sees the data. The CRC functions share one table set, built at start-up and only read
// afterwards.
codec_status decode_static_huffman(codec_method method, packed_input &in, uint64_t original, byte_sink &out);
codec_status decode_small_lz(codec_method method, packed_input &in, uint64_t original, byte_sink &out);
codec_status decode_lh1(packed_input &in, uint64_t original, byte_sink &out);
codec_status decode_arc(codec_method method, packed_input &in, uint64_t original, byte_sink &out);
codec_status decode_deflate(packed_input &in, uint64_t original, byte_sink &out);

namespace {

/* Slicing by eight: [k][i] is the CRC of byte i followed by k zero bytes. */
struct crc_tables {
    uint16_t crc16[8][256];
    uint32_t crc32[8][256];
    crc_tables()
    {
        for (unsigned i = 0; i < 256; i++) {
            unsigned c16 = i;
            uint32_t c32 = i;
            for (int k = 0; k < 8; k++) {
                c16 = (c16 & 1) ? 0xA001u ^ (c16 >> 1) : c16 >> 1;
                c32 = (c32 & 1) ? 0xEDB88320u ^ (c32 >> 1) : c32 >> 1;
            }
            // Eight shifts have now run the byte through the CRC: for i = 1, c16 ends as 0xC0C1.
            crc16[0][i] = uint16_t(c16);
            crc32[0][i] = c32;
        }
        // Needs a second pass, since row 0 must be complete: the low byte of the previous row's
        // value can index any of its entries.
        for (unsigned i = 0; i < 256; i++)
            for (int k = 1; k < 8; k++) {
                crc16[k][i] = uint16_t(crc16[0][crc16[k - 1][i] & 0xFF] ^ (crc16[k - 1][i] >> 8));
                crc32[k][i] = crc32[0][crc32[k - 1][i] & 0xFF] ^ (crc32[k - 1][i] >> 8);
            }
    }
};

// Filled during static initialisation, so the CRC functions must not be called from another file's
// static constructors, whose order against this one is unspecified.
const crc_tables g_tables;

/* Stored data: exactly `original` bytes copied (a packed size that differs is damage). */
codec_status copy_stored(packed_input &in, uint64_t packed, uint64_t original, byte_sink &out)
{
    // Checked before the first put, so a size mismatch writes nothing.
    if (packed != original)
        return codec_damaged;
    unsigned char buf[32768];
    uint64_t left = original;
    while (left) {
        size_t n = 0;
        // The last block may be short: 70000 bytes go out as 32768, 32768 and 4464.
        while (n < sizeof buf && n < left) {
            int b = in.byte();
            // The end of the packed bytes and a read error both give -1. The block being filled is
            // dropped, but earlier blocks have already reached the sink.
            if (b < 0)
                return codec_damaged;
            buf[n++] = (unsigned char)b;
        }
        if (!out.put(buf, n))
            return codec_write_failed;
        left -= n;
    }
    return codec_ok;
}

}  // namespace

uint16_t crc16_update(uint16_t crc, const unsigned char *p, size_t n)
{
    const auto &t = g_tables.crc16;
    for (; n >= 8; p += 8, n -= 8) {
        // The 16-bit CRC overlaps only the first two bytes. p[0] has seven bytes after it and so
        // uses t[7], down to t[0] for p[7].
        unsigned c = crc ^ (p[0] | unsigned(p[1]) << 8);
        crc = uint16_t(t[7][c & 0xFF] ^ t[6][c >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                       t[1][p[6]] ^ t[0][p[7]]);
    }
    // The tail goes byte by byte with the same result, so data may be split between calls
    // anywhere.
    for (; n; p++, n--)
        crc = uint16_t(t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8));
    return crc;
}

uint32_t crc32_update(uint32_t crc, const unsigned char *p, size_t n)
{
    const auto &t = g_tables.crc32;
    for (; n >= 8; p += 8, n -= 8) {
        // Built from single bytes, so neither alignment nor host byte order matters.
        uint32_t c = crc ^ (p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = t[7][c & 0xFF] ^ t[6][c >> 8 & 0xFF] ^ t[5][c >> 16 & 0xFF] ^ t[4][c >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n; p++, n--)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

bool checking_sink::put(const unsigned char *data, size_t n)
{
    if (m_kept != crc32_only)
        m_crc16 = crc16_update(m_crc16, data, n);
    if (m_kept != crc16_only)
        m_crc32 = crc32_update(m_crc32, data, n);
    m_count += n;
    // The CRCs and count already include these bytes even if the next sink refuses them. With no
    // next sink this only checks.
    return !m_next || m_next->put(data, n);
}

int64_t garbled_source::read_at(uint64_t offset, void *buf, size_t n)
{
    int64_t got = m_src.read_at(offset, buf, n);
    // Also keeps the modulo below from dividing by zero.
    if (got <= 0 || m_password.empty())
        return got;
    unsigned char *p = static_cast<unsigned char *>(buf);
    for (int64_t i = 0; i < got; i++) {
        // The key position comes from the absolute offset, so reads may start anywhere: with start
        // 100 and a three-byte password, offset 104 uses index 1. The sum with the modifier wraps
        // to a byte, 0x61 + 0xB0 giving 0x11.
        uint64_t at = offset + uint64_t(i);
        if (at >= m_start)
            p[i] ^= (unsigned char)(m_password[size_t((at - m_start) % m_password.size())] + m_modifier);
    }
    return got;
}

codec_method lzh_method_of(const char *field)
{
    static const struct {
        const char *name;
        codec_method method;
    } kMethods[] = {{"-lh0-", method_stored}, {"-lz4-", method_stored}, {"-lh1-", method_lh1},
                    {"-lh4-", method_lh4},    {"-lh5-", method_lh5},    {"-lh6-", method_lh6},
                    {"-lh7-", method_lh7},    {"-lzs-", method_lzs},    {"-lz5-", method_lz5}};
    // Compares five characters at most, so the field needs no terminator.
    for (const auto &m : kMethods)
        if (strncmp(field, m.name, 5) == 0)
            return m.method;
    return method_none;
}

codec_method arj_method_of(unsigned method)
{
    return method == 0 ? method_stored : method <= 3 ? method_arj : method == 4 ? method_arj_fast : method_none;
}

codec_method arc_method_of(unsigned type)
{
    // Indexed by header type, so the order matters; type 0 and types from 10 up give method_none.
    static const codec_method kTypes[] = {method_none, method_stored, method_stored, method_arc_packed,
                                          method_arc_squeezed, method_arc_crunched_old, method_arc_crunched_rle,
                                          method_arc_crunched, method_arc_crunched_dyn, method_arc_squashed};
    return type < sizeof kTypes / sizeof kTypes[0] ? kTypes[type] : method_none;
}

codec_method zip_method_of(unsigned method)
{
    return method == 0 ? method_stored : method == 8 ? method_deflate : method_none;
}

codec_status decode_entry(codec_method method, byte_source &src, uint64_t offset, uint64_t packed, uint64_t original,
                          byte_sink &out)
{
    // Reads nothing until a decoder asks, so an unknown method touches neither source nor sink.
    packed_input in(src, offset, packed);
    // Without a default label, compilers can warn when a new codec_method has no case here.
    switch (method) {
    case method_stored: return copy_stored(in, packed, original, out);
    case method_lh1: return decode_lh1(in, original, out);
    case method_lh4:
    case method_lh5:
    case method_lh6:
    case method_lh7:
    case method_arj: return decode_static_huffman(method, in, original, out);
    case method_lzs:
    case method_lz5:
    case method_arj_fast: return decode_small_lz(method, in, original, out);
    case method_arc_packed:
    case method_arc_squeezed:
    case method_arc_crunched_old:
    case method_arc_crunched_rle:
    case method_arc_crunched:
    case method_arc_crunched_dyn:
    case method_arc_squashed: return decode_arc(method, in, original, out);
    case method_deflate: return decode_deflate(in, original, out);
    case method_none: break;
    }
    return codec_unknown_method;
}
