/* Inside the codecs: the packed bytes of one entry read through a buffer, read as bits (most
 * significant first, as LZH, ARJ and ARC's squeezed and crunched streams are) or as bytes, and
 * the output window that LZ decoders copy from. */
#pragma once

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

private:
    bool refill()
    {
        if (m_left == 0 || m_failed)
            return false;
        size_t n = m_left < m_buffer.size() ? size_t(m_left) : m_buffer.size();
        int64_t got = m_src.read_at(m_next, m_buffer.data(), n);
        if (got <= 0) {
            m_failed = true;
            return false;
        }
        m_next += uint64_t(got);
        m_left -= uint64_t(got);
        m_pos = 0;
        m_fill = size_t(got);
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

/* The end of a decode: damaged when the window is short of the original size or the input ran
 * out, write failure when the sink refused. */
inline codec_status decode_result(lz_window &w, const bit_input *bits, const packed_input &in)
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

private:
    int decode_long(bit_input &bits) const;
    static const int kFast = 12;
    int m_single = -1;
    std::vector<int16_t> m_fast;     /* symbol << 5 | length, or -1 */
    int m_count[17] = {0};
    int m_first[17] = {0};           /* first code of each length */
    int m_offset[17] = {0};          /* index into m_sorted of each length's first symbol */
    std::vector<int16_t> m_sorted;
};
