/* Inside the codecs: the packed bytes of one entry read through a buffer, read as bits (most
 * significant first, as LZH, ARJ and ARC's squeezed and crunched streams are) or as bytes, and
 * the output window that LZ decoders copy from. */
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "codec.h"

/* The packed bytes [offset, offset + size) of a source. Reading past them gives zeros and
 * counts the bytes so made up: a decoder that needed them had damaged input. */
class packed_input {
public:
    packed_input(byte_source &src, uint64_t offset, uint64_t size)
        : m_src(src), m_next(offset), m_left(size), m_buffer(size < 65536 ? size_t(size) + 1 : 65536)
    {
    }
    int byte()
    {
        if (m_pos == m_fill && !refill()) {
            m_missing++;
            return -1;
        }
        return m_buffer[m_pos++];
    }
    /* The next four bytes, most significant first, when the buffer holds them (no refill). */
    bool take4(uint32_t *v)
    {
        if (m_fill - m_pos < 4)
            return false;
        const unsigned char *p = m_buffer.data() + m_pos;
        *v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        m_pos += 4;
        return true;
    }
    /* Bytes made up past the end (or lost to a read error). */
    uint64_t missing() const { return m_missing; }
    bool failed() const { return m_failed; }

    /* The buffered bytes from the next one on (*n of them): at least 8 unless the packed data
     * ends sooner. A decoder's inner loop reads them directly and then says how many it used. */
    const unsigned char *window(size_t *n)
    {
        if (m_fill - m_pos < 8)
            refill();
        *n = m_fill - m_pos;
        return m_buffer.data() + m_pos;
    }
    void advance(size_t n) { m_pos += n; }

private:
    /* Reads more after the bytes not yet taken (moved to the buffer's front). */
    bool refill()
    {
        if (m_left == 0 || m_failed)
            return false;
        size_t keep = m_fill - m_pos;
        memmove(m_buffer.data(), m_buffer.data() + m_pos, keep);
        m_pos = 0;
        m_fill = keep;
        size_t room = m_buffer.size() - keep;
        size_t n = m_left < room ? size_t(m_left) : room;
        int64_t got = m_src.read_at(m_next, m_buffer.data() + keep, n);
        if (got <= 0) {
            m_failed = true;
            return false;
        }
        m_next += uint64_t(got);
        m_left -= uint64_t(got);
        m_fill += size_t(got);
        return true;
    }
    byte_source &m_src;
    uint64_t m_next, m_left;
    std::vector<unsigned char> m_buffer;
    size_t m_pos = 0, m_fill = 0;
    uint64_t m_missing = 0;
    bool m_failed = false;
};

/* Bits, most significant first, up to 24 at a time. */
class bit_input {
public:
    explicit bit_input(packed_input &in) : m_in(in) { fill(); }
    unsigned peek(int n) const { return unsigned(m_bits >> (64 - n)); }   /* 1 <= n <= 24 */
    void skip(int n)
    {
        m_bits <<= n;
        m_count -= n;
        if (m_count <= 24)
            fill();
    }
    unsigned get(int n)
    {
        if (n == 0)
            return 0;
        unsigned v = peek(n);
        skip(n);
        return v;
    }
    /* More bits used than the packed data held: a byte or more of the zeros made up past its
     * end was taken (the bits still held are the last ones read). */
    bool overrun() const { return int64_t(m_in.missing()) * 8 - m_count >= 8; }

    /* A decoder's inner loop takes the held bits (count of them at the top of bits), reads on
     * from input().window() itself, and hands back what it holds after advancing the input past
     * the bytes it took. Bits below the count are dropped. */
    uint64_t held_bits() const { return m_bits; }
    int held_count() const { return m_count; }
    packed_input &input() { return m_in; }
    void resume(uint64_t bits, int count)
    {
        m_bits = count ? bits & ~uint64_t(0) << (64 - count) : 0;
        m_count = count;
        if (m_count <= 24)
            fill();
    }

private:
    /* Tops the held bits up to more than 24: four bytes at once while the buffer has them. */
    void fill()
    {
        uint32_t four;
        if (m_count <= 24 && m_in.take4(&four)) {
            m_bits |= uint64_t(four) << (32 - m_count);
            m_count += 32;
            return;
        }
        while (m_count <= 24) {
            int b = m_in.byte();
            m_bits |= uint64_t(b < 0 ? 0 : b) << (56 - m_count);
            m_count += 8;
        }
    }
    packed_input &m_in;
    uint64_t m_bits = 0;
    int m_count = 0;   /* valid bits at the top of m_bits */
};

/* The decoded bytes: a ring of 2^bits bytes that LZ copies read from, passed to the sink as it
 * fills, never more than `limit` bytes in all. */
class lz_window {
public:
    lz_window(int bits, uint64_t limit, byte_sink &out, unsigned char initial = 0)
        : m_ring(size_t(1) << bits, initial), m_mask((size_t(1) << bits) - 1), m_limit(limit), m_out(out)
    {
    }
    bool full() const { return m_total >= m_limit; }
    uint64_t total() const { return m_total; }
    void literal(unsigned char c)
    {
        if (full())
            return;
        m_ring[m_pos++ & m_mask] = c;
        m_total++;
        if ((m_pos & m_mask) == 0)
            flush();
    }
    /* Copies len bytes from `distance` back (1 = the last byte). */
    void copy(size_t distance, size_t len)
    {
        size_t from = m_pos - distance;
        size_t at = m_pos & m_mask;
        if (len <= m_limit - m_total && at + len <= m_ring.size()) {
            /* within the limit and up to the ring's end: no checks byte by byte (a source that
             * overlaps the copy reads the bytes it has just written, as it must) */
            unsigned char *ring = m_ring.data();
            for (size_t i = 0; i < len; i++)
                ring[at + i] = ring[(from + i) & m_mask];
            m_pos += len;
            m_total += len;
            if ((m_pos & m_mask) == 0)
                flush();
            return;
        }
        for (size_t i = 0; i < len && !full(); i++)
            literal(m_ring[(from + i) & m_mask]);
    }
    /* Copies len bytes from ring position `at` (LArc's absolute positions). */
    void copy_from(size_t at, size_t len)
    {
        for (size_t i = 0; i < len && !full(); i++)
            literal(m_ring[(at + i) & m_mask]);
    }
    void set_position(size_t pos) { m_pos = m_flushed = pos; }
    unsigned char *ring() { return m_ring.data(); }
    /* Hands what is left to the sink; false when it refused some. */
    bool finish()
    {
        flush();
        return !m_write_failed;
    }

private:
    void flush()
    {
        while (m_flushed != m_pos && !m_write_failed) {
            size_t start = m_flushed & m_mask;
            size_t end = m_pos & m_mask;
            size_t n = end > start ? end - start : m_ring.size() - start;
            if (!m_out.put(m_ring.data() + start, n))
                m_write_failed = true;
            m_flushed += n;
        }
    }
    std::vector<unsigned char> m_ring;
    size_t m_mask;
    size_t m_pos = 0, m_flushed = 0;
    uint64_t m_total = 0, m_limit;
    byte_sink &m_out;
    bool m_write_failed = false;
};

/* The decoded bytes of the methods whose distances reach back at most 64 KB, in one flat buffer:
 * the last 64 KB (at first all `initial`, as a fresh ring would be) before a run of up to
 * 256 KB of new bytes (less for a smaller output), so no copy wraps. Each full run goes to the sink whole and its last 64 KB
 * move to the front. Never more than `limit` bytes in all. */
class flat_window {
public:
    static const size_t kHistory = 65536, kRun = 256 * 1024;
    static const size_t kLongest = 256;   /* the longest match the fast paths copy at once */

    flat_window(uint64_t limit, byte_sink &out, unsigned char initial)
        : m_buffer(kHistory + run_for(limit) + kSlack, initial), m_limit(limit), m_out(out)
    {
        m_start = m_op = m_buffer.data() + kHistory;
        m_end = m_start + run_for(limit);
    }
    uint64_t total() const { return m_done + uint64_t(m_op - m_start); }
    bool full() const { return total() >= m_limit; }
    void literal(unsigned char c)
    {
        if (full())
            return;
        if (m_op == m_end)
            next_run();
        *m_op++ = c;
    }
    /* Copies len bytes from `distance` back (1 = the last byte; at most kHistory). */
    void copy(size_t distance, size_t len)
    {
        if (m_op <= fast_end(len)) {
            copy_match(m_op, distance, len);
            m_op += len;
            return;
        }
        uint64_t left = m_limit - total();
        if (len > left)
            len = size_t(left);
        for (; len; len--) {
            if (m_op == m_end)
                next_run();
            *m_op = m_op[-ptrdiff_t(distance)];
            m_op++;
        }
    }
    /* For a decoder's inner loop: where the next byte goes, and the furthest such place from
     * which `longest` more bytes stay within the run and the limit. */
    unsigned char *position() { return m_op; }
    void set_position(unsigned char *p) { m_op = p; }
    unsigned char *fast_end(size_t longest) const
    {
        uint64_t left = m_limit - total();
        const unsigned char *end = uint64_t(m_end - m_op) > left ? m_op + left : m_end;
        return const_cast<unsigned char *>(end) - longest;
    }
    /* Copies a match whose bytes stay within fast_end's bounds (it may write up to 7 bytes past
     * them, into the buffer's slack). */
    static void copy_match(unsigned char *to, size_t distance, size_t len)
    {
        const unsigned char *from = to - distance;
        if (distance >= 8) {
            for (size_t i = 0; i < len; i += 8)
                memcpy(to + i, from + i, 8);
        } else if (distance == 1) {
            memset(to, *from, len);
        } else {
            for (size_t i = 0; i < len; i++)
                to[i] = from[i];
        }
    }
    /* Hands what is left to the sink; false when it refused some. */
    bool finish()
    {
        next_run();
        return !m_write_failed;
    }

private:
    static const size_t kSlack = 16;
    /* a run no longer than the whole output needs (at least a byte) */
    static size_t run_for(uint64_t limit) { return limit < kRun ? size_t(limit) + 1 : kRun; }
    void next_run()
    {
        size_t n = size_t(m_op - m_start);
        if (n && !m_write_failed && !m_out.put(m_start, n))
            m_write_failed = true;
        m_done += n;
        memmove(m_buffer.data(), m_op - kHistory, kHistory);
        m_op = m_start;
    }
    std::vector<unsigned char> m_buffer;
    unsigned char *m_start, *m_end, *m_op;
    uint64_t m_done = 0, m_limit;
    byte_sink &m_out;
    bool m_write_failed = false;
};

/* The bits of a decoder's inner loop (where the bit reader's checks per call cost too much),
 * kept in this object's locals: the bit reader's held bits, then the packed bytes its input
 * buffers after them, read eight at a time while at least eight are buffered. What is left is
 * handed back to the bit reader when this ends. */
class fast_bits {
public:
    explicit fast_bits(bit_input &bits) : m_bits(bits), m_in(bits.input()), m_held(bits.held_bits()),
                                          m_count(bits.held_count())
    {
        size_t avail;
        m_ip = m_first = m_in.window(&avail);
        m_any = avail >= 8;
        m_last = m_any ? m_first + avail - 8 : m_first;
    }
    ~fast_bits()
    {
        m_in.advance(size_t(m_ip - m_first));
        m_bits.resume(m_held, m_count);
    }
    /* Whether refill() has eight buffered bytes to read from. */
    bool more() const { return m_any && m_ip <= m_last; }
    /* Tops the held bits up to 56-63 (bits below the count are the next bytes' own, ORed again
     * alike by the next refill). */
    void refill()
    {
        uint64_t next;
        memcpy(&next, m_ip, 8);
        next = __builtin_bswap64(next);
        m_held |= next >> m_count;
        m_ip += (63 - m_count) >> 3;
        m_count |= 56;
    }
    uint64_t held() const { return m_held; }
    unsigned top(int n) const { return unsigned(m_held >> (64 - n)); }   /* 1 <= n <= 32 */
    void drop(int n)
    {
        m_held <<= n;
        m_count -= n;
    }

private:
    bit_input &m_bits;
    packed_input &m_in;
    uint64_t m_held;
    int m_count;
    const unsigned char *m_first, *m_ip, *m_last;
    bool m_any;
};

/* The end of a decode: damaged when the window is short of the original size or the input ran
 * out, write failure when the sink refused. */
template <class window_type>
inline codec_status decode_result(window_type &w, const bit_input *bits, const packed_input &in)
{
    if (!w.finish())
        return codec_write_failed;
    if (!w.full() || in.failed() || (bits && bits->overrun()))
        return codec_damaged;
    return codec_ok;
}

/* Canonical prefix code of up to 16-bit lengths (the LZH and ARJ tables): decode by a first-level
 * table, then by length. build() is false for a code that is not complete (and not a single
 * symbol of length 0). */
class prefix_code {
public:
    bool build(const unsigned char *lengths, int n);
    /* Single-symbol code: every decode gives `symbol` without using bits. */
    void single(int symbol)
    {
        m_single = symbol;
        std::fill_n(m_fast, size_t(1) << kFast, int16_t(symbol << 5));
    }
    int decode(bit_input &bits) const
    {
        if (m_single >= 0)
            return m_single;
        int entry = m_fast[bits.peek(kFast)];
        if (entry >= 0) {
            bits.skip(entry & 31);
            return entry >> 5;
        }
        return decode_long(bits);
    }

    /* For a decoder's inner loop: the entry (symbol << 5 | length) of the code at the top of
     * `top` (64 bits, at least 16 of them held); -1 for none, which a complete code never gives. */
    int entry(uint64_t top) const
    {
        int e = m_fast[size_t(top >> (64 - kFast))];
        return e >= 0 ? e : long_entry(unsigned(top >> 48));
    }

private:
    int decode_long(bit_input &bits) const;
    int long_entry(unsigned top16) const;
    static const int kFast = 12;
    int m_single = -1;
    int16_t m_fast[1 << kFast];      /* symbol << 5 | length, or -1 */
    int m_count[17] = {0};
    int m_first[17] = {0};           /* first code of each length */
    int m_offset[17] = {0};          /* index into m_sorted of each length's first symbol */
    std::vector<int16_t> m_sorted;
};
