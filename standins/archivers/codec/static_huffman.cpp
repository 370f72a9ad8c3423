/* The static Huffman method of LHA (-lh4- to -lh7-) and ARJ (methods 1 to 3).
 *
 * The stream is a series of blocks:
 *   16 bits  number of symbols in the block
 *   the "t" code lengths (19 symbols, 5-bit count): 3 bits each, 7 followed by one bit per
 *            extra 1 for longer lengths; after the third, 2 bits of zero lengths to skip
 *   the "c" code lengths (510 symbols, 9-bit count), coded with the t code: 0 one zero,
 *            1 3-18 zeros (4 bits), 2 20-530 zeros (9 bits), n > 2 length n - 2
 *   the "p" code lengths (np symbols, pbit-bit count), as the t lengths without the skip
 * A count of 0 means one symbol for every position, given in the next field of the same width.
 * Symbols: c < 256 a byte; else a match of c - 253 bytes whose distance - 1 is coded by p:
 * p = 0 gives 0, else 2^(p-1) plus p-1 more bits. */
#include "codec_stream.h"

namespace {

const int kNC = 510, kNT = 19, kTBits = 5, kCBits = 9;

struct static_params {
    int np, pbits;
};

struct static_decoder {
    bit_input &bits;
    static_params params;
    prefix_code c_code, t_code, p_code;
    unsigned char c_len[kNC], t_len[kNT], p_len[20];

    /* The t or p lengths; false when the counts do not fit. */
    bool read_pt(unsigned char *len, prefix_code &code, int nn, int nbits, int special)
    {
        int n = int(bits.get(nbits));
        if (n == 0) {
            int c = int(bits.get(nbits));
            if (c >= nn)
                return false;
            code.single(c);
            return true;
        }
        if (n > nn)
            return false;
        int i = 0;
        while (i < n) {
            int c = int(bits.peek(3));
            if (c == 7) {
                unsigned rest = bits.peek(16) << 3 & 0xFFFF;   /* the bits after the first three */
                while (rest & 0x8000) {
                    c++;
                    rest = rest << 1 & 0xFFFF;
                    if (c > 16)
                        return false;
                }
                bits.skip(c - 3);
            } else {
                bits.skip(3);
            }
            len[i++] = (unsigned char)c;
            if (i == special) {
                int zeros = int(bits.get(2));
                if (i + zeros > nn)
                    return false;
                while (zeros-- > 0)
                    len[i++] = 0;
            }
        }
        while (i < nn)
            len[i++] = 0;
        return code.build(len, nn);
    }

    bool read_c()
    {
        int n = int(bits.get(kCBits));
        if (n == 0) {
            int c = int(bits.get(kCBits));
            if (c >= kNC)
                return false;
            c_code.single(c);
            return true;
        }
        if (n > kNC)
            return false;
        int i = 0;
        while (i < n) {
            int c = t_code.decode(bits);
            if (c < 0)
                return false;
            if (c <= 2) {
                int zeros = c == 0 ? 1 : c == 1 ? int(bits.get(4)) + 3 : int(bits.get(kCBits)) + 20;
                if (i + zeros > kNC)
                    return false;
                while (zeros-- > 0)
                    c_len[i++] = 0;
            } else {
                c_len[i++] = (unsigned char)(c - 2);
            }
        }
        while (i < kNC)
            c_len[i++] = 0;
        return c_code.build(c_len, kNC);
    }

    bool read_block_tables()
    {
        return read_pt(t_len, t_code, kNT, kTBits, 3) && read_c() && read_pt(p_len, p_code, params.np, params.pbits, -1);
    }

    /* Decodes symbols of the block (`left` of them) while the buffered input holds the longest
     * symbol's bits and the window has room for the longest match: one refill of the bits per
     * symbol (a c code, a p code and its extra bits are at most 47 bits), no checks byte by byte.
     * Returns the symbols left; stops early (for the careful road) at the edges. */
    unsigned fast_symbols(flat_window &window, unsigned left)
    {
        fast_bits in(bits);
        unsigned char *op = window.position();
        unsigned char *const op_last = window.fast_end(flat_window::kLongest);
        while (left && in.more() && op <= op_last) {
            in.refill();
            int e = c_code.entry(in.held());
            if (e < 0)
                break;
            in.drop(e & 31);
            left--;
            int c = e >> 5;
            if (c < 256) {
                *op++ = (unsigned char)c;
                continue;
            }
            e = p_code.entry(in.held());
            if (e < 0) {
                broken = true;
                break;
            }
            in.drop(e & 31);
            int p = e >> 5;
            size_t distance = size_t(p);
            if (p > 1) {
                distance = (size_t(1) << (p - 1)) + in.top(p - 1);
                in.drop(p - 1);
            }
            size_t len = size_t(c - 253);
            flat_window::copy_match(op, distance + 1, len);
            op += len;
        }
        window.set_position(op);
        return left;
    }

    bool broken = false;   /* a code gave no symbol in the inner loop */
};

codec_status decode_static(const static_params &params, packed_input &in, uint64_t original, byte_sink &out)
{
    bit_input bits(in);
    /* a 64 KB window whatever the method: no distance the p code can give reaches outside it */
    flat_window window(original, out, ' ');
    static_decoder d{bits, params, {}, {}, {}, {}, {}, {}};
    unsigned block_left = 0;
    while (!window.full()) {
        if (block_left == 0) {
            block_left = bits.get(16);
            if (block_left == 0 || !d.read_block_tables() || bits.overrun())
                return window.finish() ? codec_damaged : codec_write_failed;
        }
        block_left = d.fast_symbols(window, block_left);
        if (d.broken)
            break;
        if (block_left == 0 || window.full())
            continue;
        /* one symbol the careful way: near the end of the input, the window's run or the limit */
        block_left--;
        int c = d.c_code.decode(bits);
        if (c < 0)
            break;
        if (c < 256) {
            window.literal((unsigned char)c);
            continue;
        }
        int p = d.p_code.decode(bits);
        if (p < 0)
            break;
        size_t distance = p == 0 ? 0 : (size_t(1) << (p - 1)) + bits.get(p - 1);
        distance += 1;
        window.copy(distance, size_t(c - 253));
        if (bits.overrun())
            break;
    }
    return decode_result(window, &bits, in);
}

}  // namespace

codec_status decode_static_huffman(codec_method method, packed_input &in, uint64_t original, byte_sink &out)
{
    static_params p;
    switch (method) {
    case method_lh4: p = {14, 4}; break;
    case method_lh5: p = {14, 4}; break;
    case method_lh6: p = {16, 5}; break;
    case method_lh7: p = {17, 5}; break;
    case method_arj: p = {17, 5}; break;
    default: return codec_unknown_method;
    }
    return decode_static(p, in, original, out);
}
