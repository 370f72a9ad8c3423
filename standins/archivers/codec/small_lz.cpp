/* The small LZ methods without Huffman tables: LArc's -lzs- and -lz5- and ARJ's method 4.
 *
 * -lzs-: 2 KB ring starting at 2031, filled with blanks; per item one flag bit: 1 a byte
 *        (8 bits), 0 a ring position (11 bits) and a length - 2 (4 bits).
 * -lz5-: 4 KB ring starting at 4078, preset with LArc's pattern; a flag byte (least significant
 *        bit first) before each eight items: 1 a byte, 0 two bytes giving position
 *        (low 8 bits, high 4 bits in the top of the second) and length - 3 (its low 4 bits).
 * ARJ 4: lengths and distances in a unary-prefixed code: n one bits (up to a limit) then a zero
 *        select the width start + n; the value is the widths skipped plus that many bits.
 *        Length 0 means a byte (8 bits); else length + 2 bytes from distance + 1 back. */
#include "codec_stream.h"

codec_status decode_small_lz(codec_method method, packed_input &in, uint64_t original, byte_sink &out);

namespace {

codec_status decode_lzs(packed_input &in, uint64_t original, byte_sink &out)
{
    bit_input bits(in);
    lz_window window(11, original, out, ' ');
    window.set_position(2048 - 17);
    while (!window.full() && !bits.overrun()) {
        if (bits.get(1)) {
            window.literal((unsigned char)bits.get(8));
        } else {
            size_t at = bits.get(11);
            size_t len = bits.get(4) + 2;
            window.copy_from(at, len);
        }
    }
    return decode_result(window, &bits, in);
}

/* LArc's initial ring: thirteen of each byte, the bytes rising and falling, zeros, blanks. */
void lz5_preset(unsigned char *ring)
{
    unsigned char *p = ring;
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 13; j++)
            *p++ = (unsigned char)i;
    for (int i = 0; i < 256; i++)
        *p++ = (unsigned char)i;
    for (int i = 0; i < 256; i++)
        *p++ = (unsigned char)(255 - i);
    for (int i = 0; i < 128; i++)
        *p++ = 0;
    while (p < ring + 4096)
        *p++ = ' ';
}

codec_status decode_lz5(packed_input &in, uint64_t original, byte_sink &out)
{
    lz_window window(12, original, out, ' ');
    lz5_preset(window.ring());
    window.set_position(4096 - 18);
    while (!window.full()) {
        int flags = in.byte();
        if (flags < 0)
            break;
        for (int bit = 0; bit < 8 && !window.full(); bit++) {
            int a = in.byte();
            if (a < 0)
                break;
            if (flags >> bit & 1) {
                window.literal((unsigned char)a);
                continue;
            }
            int b = in.byte();
            if (b < 0)
                break;
            window.copy_from(size_t(a | (b & 0xF0) << 4), size_t((b & 0x0F) + 3));
        }
        if (in.missing())
            break;
    }
    return decode_result(window, nullptr, in);
}

/* ARJ 4's numbers: up to stop - start one bits ended by a zero (not when all are ones), then
 * start + (the ones) bits of value; each one adds its power of two from 2^start on. */
unsigned unary_value(bit_input &bits, int start, int stop)
{
    int most = stop - start;
    unsigned zeros = ~bits.peek(most) & ((1u << most) - 1);
    int ones = zeros ? most - 32 + __builtin_clz(zeros) : most;
    bits.skip(ones < most ? ones + 1 : most);
    return (((1u << ones) - 1) << start) + bits.get(start + ones);
}

/* The ones at the top of `top` (at most `most`) and the bits they and their ending zero take. */
inline int leading_ones(unsigned top, int most, int *used)
{
    unsigned zeros = ~top & ((1u << most) - 1);
    int ones = zeros ? most - 32 + __builtin_clz(zeros) : most;
    *used = ones < most ? ones + 1 : most;
    return ones;
}

/* ARJ 4's symbols while the buffered input holds the longest one (31 bits) and the window has
 * room for the longest match: one refill of the bits per symbol, the held bits in locals. */
void arj_fast_symbols(bit_input &bits, flat_window &window)
{
    fast_bits in(bits);
    unsigned char *op = window.position();
    unsigned char *const op_last = window.fast_end(flat_window::kLongest);
    while (in.more() && op <= op_last) {
        in.refill();
        int used;
        int ones = leading_ones(in.top(7), 7, &used);
        in.drop(used);
        if (ones == 0) {
            *op++ = (unsigned char)in.top(8);
            in.drop(8);
            continue;
        }
        size_t len = ((size_t(1) << ones) - 1) + in.top(ones) + 2;
        in.drop(ones);
        int far_bits = leading_ones(in.top(4), 4, &used);
        in.drop(used);
        int width = 9 + far_bits;
        size_t distance = (((size_t(1) << far_bits) - 1) << 9) + in.top(width) + 1;
        in.drop(width);
        flat_window::copy_match(op, distance, len);
        op += len;
    }
    window.set_position(op);
}

codec_status decode_arj_fast(packed_input &in, uint64_t original, byte_sink &out)
{
    bit_input bits(in);
    /* distances reach back less than 16 KB: the flat window's history holds them all */
    flat_window window(original, out, 0);
    while (!window.full() && !bits.overrun()) {
        arj_fast_symbols(bits, window);
        if (window.full())
            break;
        /* one symbol the careful way: near the end of the input, the window's run or the limit */
        unsigned len = unary_value(bits, 0, 7);
        if (len == 0) {
            window.literal((unsigned char)bits.get(8));
            continue;
        }
        unsigned pos = unary_value(bits, 9, 13);
        window.copy(size_t(pos) + 1, size_t(len) + 2);
    }
    return decode_result(window, &bits, in);
}

}  // namespace

codec_status decode_small_lz(codec_method method, packed_input &in, uint64_t original, byte_sink &out)
{
    switch (method) {
    case method_lzs: return decode_lzs(in, original, out);
    case method_lz5: return decode_lz5(in, original, out);
    case method_arj_fast: return decode_arj_fast(in, original, out);
    default: return codec_unknown_method;
    }
}
