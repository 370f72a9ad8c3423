/* ARC's methods.
 *
 *   3 packed      run-length: 0x90 n repeats the last byte n - 1 more times (0x90 0 is 0x90)
 *   4 squeezed    16-bit node count, nodes of two 16-bit children (negative: leaf -(c + 1),
 *                 256 ends), bits least significant first; then run-length
 *   5 crunched    12-bit LZW, most significant bits first, the table filled through the old
 *                 hash (squares of (prefix + byte) | 0x800), no run-length
 *   6             the same after run-length
 *   7             the new hash ((prefix + byte) * 15073)
 *   8             a byte giving the largest code width (12), then LZW of growing width (9 bits
 *                 up) with clear code 256, least significant bits first, codes in groups of
 *                 `width` bytes (a width change or clear skips the rest of the group);
 *                 then run-length
 *   9 squashed    the same without the width byte, up to 13 bits, no run-length */
#include "codec_stream.h"

codec_status decode_arc(codec_method method, packed_input &in, uint64_t original, byte_sink &out);

namespace {

/* Run-length expansion into the window. */
class rle_output {
public:
    explicit rle_output(lz_window &w, bool active) : m_w(w), m_active(active) {}
    // Takes one byte of the run-length stream. The marker and its count may arrive in separate
    // calls, even from two different LZW strings, so m_repeat carries the state between them.
    void put(unsigned char c)
    {
        if (!m_active) {
            m_w.literal(c);
            return;
        }
        if (m_repeat) {
            m_repeat = false;
            if (c == 0) {
                // An escaped 0x90 leaves m_last alone, so a run right after it repeats the byte
                // before the escape.
                m_w.literal(0x90);
            } else {
                // The byte itself was written when it arrived, so the count includes it: 'A' 0x90
                // 4 gives three more, "AAAA" in all, and a count of 1 adds nothing.
                for (unsigned i = 1; i < c && !m_w.full(); i++)
                    m_w.literal(m_last);
            }
        } else if (c == 0x90) {
            m_repeat = true;
        } else {
            m_w.literal(m_last = c);
        }
    }

private:
    lz_window &m_w;
    bool m_active;
    bool m_repeat = false;
    // A stream that opens with a run repeats this zero.
    unsigned char m_last = 0;
};

codec_status decode_packed(packed_input &in, lz_window &w)
{
    rle_output rle(w, true);
    while (!w.full()) {
        int b = in.byte();
        if (b < 0)
            break;
        rle.put((unsigned char)b);
    }
    return decode_result(w, nullptr, in);
}

codec_status decode_squeezed(packed_input &in, lz_window &w)
{
    int lo = in.byte(), hi = in.byte();
    if (hi < 0)
        return codec_damaged;
    int count = lo | hi << 8;
    // The limit is checked before the node table is allocated from it.
    if (count > 256)
        return codec_damaged;
    std::vector<int16_t> nodes(size_t(count) * 2);
    for (int16_t &n : nodes) {
        int a = in.byte(), b = in.byte();
        if (b < 0)
            return codec_damaged;
        n = int16_t(a | b << 8);
        // These bounds keep the walk below inside the table: a child is either a node index under
        // count or a leaf down to -257, which is symbol 256, the end.
        if (n >= count || n < -257)
            return codec_damaged;
    }
    rle_output rle(w, true);
    int bits = 0, have = 0;
    // An empty tree writes nothing; without the count test the walk would read nodes[0] of an
    // empty vector.
    while (!w.full() && count > 0) {
        int node = 0;
        // Each step uses one bit to pick the left or right child, so even a tree whose nodes point
        // back at each other stops when the input runs out. A child of -66 ends the walk with
        // symbol 65, 'A'.
        do {
            if (have == 0) {
                bits = in.byte();
                if (bits < 0)
                    return decode_result(w, nullptr, in);
                have = 8;
            }
            node = nodes[size_t(node) * 2 + (bits & 1)];
            bits >>= 1;
            have--;
        } while (node >= 0);
        int symbol = -(node + 1);
        if (symbol == 256)
            break;
        rle.put((unsigned char)symbol);
    }
    return decode_result(w, nullptr, in);
}

/* The 12-bit LZW of methods 5 to 7: the table's slots chosen by a hash. */
class hashed_lzw {
public:
    explicit hashed_lzw(bool new_hash) : m_new(new_hash)
    {
        // The 256 single bytes go through the same hash as later strings, so a code is a slot
        // number and not the byte's value. With either hash byte 1 lands in slot 0. The order of
        // adding matters, because collisions depend on which slots are already taken.
        for (int c = 0; c < 256; c++)
            add(kNone, c);
    }
    bool used(unsigned code) const { return m_slot[code].used; }
    unsigned prefix(unsigned code) const { return m_slot[code].prefix; }
    unsigned char byte(unsigned code) const { return m_slot[code].byte; }
    void add(unsigned prefix, unsigned char c)
    {
        // A full table stays as it is. This also guarantees that slot_for, called only from here,
        // finds a free slot and its search ends.
        if (m_count >= kSize)
            return;
        unsigned at = slot_for(prefix, c);
        m_slot[at] = {true, 0, prefix, c};
        m_count++;
    }
    static const unsigned kNone = 0xFFFF;

private:
    static const unsigned kSize = 4096;
    struct slot {
        bool used;
        unsigned next, prefix;
        unsigned char byte;
    };
    unsigned hash(unsigned prefix, unsigned c) const
    {
        // The sum wraps at 16 bits, which matters for the roots, whose prefix is 0xFFFF: byte 2
        // gives 1, and 1 * 15073 = 0x3AE1, slot 0xAE1.
        if (m_new)
            return (((prefix + c) & 0xFFFF) * 15073u) & 0xFFF;
        uint32_t local = ((prefix + c) | 0x800) & 0xFFFF;
        local *= local;
        return (local >> 6) & 0xFFF;
    }
    // Finds the slot for a new string and links it into the collision chain, so it must be called
    // once for each string added. A next of 0 ends a chain; the search for a free slot starts 101
    // past that end and wraps at 4096.
    unsigned slot_for(unsigned prefix, unsigned c)
    {
        unsigned at = hash(prefix, c);
        if (!m_slot[at].used)
            return at;
        while (m_slot[at].next)
            at = m_slot[at].next;
        unsigned free = (at + 101) & 0xFFF;
        while (m_slot[free].used)
            free = (free + 1) & 0xFFF;
        m_slot[at].next = free;
        return free;
    }
    bool m_new;
    unsigned m_count = 0;
    slot m_slot[kSize] = {};
};

codec_status decode_crunched_hashed(packed_input &in, lz_window &w, bool rle_on, bool new_hash)
{
    bit_input bits(in);
    rle_output rle(w, rle_on);
    hashed_lzw table(new_hash);
    std::vector<unsigned char> stack;
    unsigned old = bits.get(12);
    // The first code has no string before it to extend, so it has to be a single byte, an entry
    // without a prefix.
    if (!table.used(old) || table.prefix(old) != hashed_lzw::kNone)
        return decode_result(w, &bits, in);
    unsigned char last = table.byte(old);
    rle.put(last);
    while (!w.full() && !bits.overrun()) {
        unsigned code = bits.get(12);
        // Kept apart from code, which may be replaced by old and is then walked down to its root;
        // the next entry extends the code as it was read.
        unsigned incoming = code;
        bool unknown = !table.used(code);
        if (unknown)
            code = old;
        stack.clear();
        // Prefixes lead from the last byte back to the first, hence the stack. The limit, the
        // table's size, stops a chain that never reaches a root.
        while (table.prefix(code) != hashed_lzw::kNone && stack.size() < 4096) {
            stack.push_back(table.byte(code));
            code = table.prefix(code);
        }
        if (stack.size() >= 4096)
            break;
        /* a code not yet in the table is the last string and its own first byte again */
        unsigned char first = table.byte(code);
        rle.put(first);
        for (size_t i = stack.size(); i-- > 0;)
            rle.put(stack[i]);
        if (unknown)
            rle.put(last);
        else
            last = first;
        // The new entry is the previous string plus the first byte of this one, so it can be added
        // only after this string has been expanded.
        table.add(old, last);
        old = incoming;
    }
    return decode_result(w, &bits, in);
}

/* Methods 8 and 9: LZW of growing width, least significant bits first, in groups. */
class group_reader {
public:
    explicit group_reader(packed_input &in) : m_in(in) {}
    /* The next code of `width` bits; -1 at the end. */
    int get(int width)
    {
        // The lowest bits are the oldest: new bytes go in above those still held. With widths up
        // to 13 at most 20 bits are held, which fits m_bits.
        while (m_have < width) {
            int b = m_in.byte();
            if (b < 0)
                return -1;
            m_bits |= uint32_t(b) << m_have;
            m_have += 8;
        }
        int code = int(m_bits & ((1u << width) - 1));
        m_bits >>= width;
        m_have -= width;
        m_used += unsigned(width);
        return code;
    }
    /* Skips to the end of the current group of `width` bytes. */
    void end_group(int width)
    {
        // Eight codes of `width` bits fill exactly `width` bytes. After three 9-bit codes 27 of 72
        // bits are used and 45 remain; 5 of them are still held, so five whole bytes are skipped
        // and then those 5 bits dropped. A group that is just complete skips nothing.
        unsigned group = unsigned(width) * 8;
        unsigned rest = (group - m_used % group) % group;
        m_used = 0;
        while (rest >= 8 && m_have >= 8) {
            m_bits >>= 8;
            m_have -= 8;
            rest -= 8;
        }
        while (rest >= 8) {
            m_in.byte();
            rest -= 8;
        }
        m_bits >>= rest;
        m_have -= int(rest);
    }

private:
    packed_input &m_in;
    uint32_t m_bits = 0;
    int m_have = 0;
    unsigned m_used = 0;
};

codec_status decode_dynamic_lzw(packed_input &in, lz_window &w, int max_bits, bool rle_on)
{
    // max_bits also tells the two methods apart: only the 12-bit one starts with a width byte, and
    // any value but 12 is refused before output begins.
    if (max_bits == 12) {
        int stated = in.byte();
        if (stated != 12)
            return codec_damaged;
    }
    const unsigned kClear = 256, kFirst = 257, kMax = 1u << max_bits;
    std::vector<uint16_t> prefix(kMax, 0);
    std::vector<unsigned char> suffix(kMax, 0), stack;
    for (unsigned c = 0; c < 256; c++)
        suffix[c] = (unsigned char)c;
    rle_output rle(w, rle_on);
    group_reader codes(in);
    int width = 9;
    unsigned max_code = (1u << width) - 1, free_entry = kFirst;
    bool clear_pending = false;
    auto next_code = [&]() {
        // The group is closed with the old width, the one its codes were read with, before the
        // width changes. At 9 bits max_code is 511, so the width grows to 10 once free_entry is
        // 512.
        if (clear_pending || free_entry > max_code) {
            codes.end_group(width);
            if (free_entry > max_code) {
                width++;
                // At the largest width the limit is kMax, which free_entry cannot exceed, so the
                // width stops growing there.
                max_code = width == max_bits ? kMax : (1u << width) - 1;
            }
            if (clear_pending) {
                width = 9;
                max_code = (1u << width) - 1;
                clear_pending = false;
            }
        }
        return codes.get(width);
    };
    int code = next_code();
    if (code < 0 || code > 255)
        return decode_result(w, nullptr, in);
    unsigned old = unsigned(code);
    unsigned char last = (unsigned char)code;
    rle.put(last);
    while (!w.full()) {
        code = next_code();
        if (code < 0)
            break;
        if (unsigned(code) == kClear) {
            clear_pending = true;
            // One below kFirst, because the code read right after a clear also adds an entry. That
            // one lands in slot 256, the clear code's own, and useful entries start again at 257.
            free_entry = kFirst - 1;
            code = next_code();
            if (code < 0)
                break;
        }
        unsigned incoming = unsigned(code);
        stack.clear();
        // A code equal to free_entry names the string about to be added: the previous string
        // followed by its own first byte, which is still in last. A higher code cannot occur in a
        // sound stream.
        if (unsigned(code) >= free_entry) {
            if (unsigned(code) > free_entry)
                return w.finish() ? codec_damaged : codec_write_failed;
            stack.push_back(last);
            code = int(old);
        }
        while (unsigned(code) >= 256) {
            stack.push_back(suffix[size_t(code)]);
            code = prefix[size_t(code)];
        }
        last = (unsigned char)code;
        rle.put(last);
        for (size_t i = stack.size(); i-- > 0;)
            rle.put(stack[i]);
        // A full table is frozen and decoding goes on with its strings until a clear code comes.
        if (free_entry < kMax) {
            prefix[free_entry] = uint16_t(old);
            suffix[free_entry] = last;
            free_entry++;
        }
        old = incoming;
    }
    return decode_result(w, nullptr, in);
}

}  // namespace

// Each method expands into the same window, which also tells the loops when to stop. Unknown
// methods are refused without reading any input.
codec_status decode_arc(codec_method method, packed_input &in, uint64_t original, byte_sink &out)
{
    lz_window w(16, original, out);
    switch (method) {
    case method_arc_packed: return decode_packed(in, w);
    case method_arc_squeezed: return decode_squeezed(in, w);
    case method_arc_crunched_old: return decode_crunched_hashed(in, w, false, false);
    case method_arc_crunched_rle: return decode_crunched_hashed(in, w, true, false);
    // Method 7 differs from 6 only in the hash; its output passes through run-length too.
    case method_arc_crunched: return decode_crunched_hashed(in, w, true, true);
    case method_arc_crunched_dyn: return decode_dynamic_lzw(in, w, 12, true);
    case method_arc_squashed: return decode_dynamic_lzw(in, w, 13, false);
    default: return codec_unknown_method;
    }
}
