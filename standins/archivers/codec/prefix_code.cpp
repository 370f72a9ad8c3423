/* Canonical prefix codes as LZH and ARJ build them: codes given in order of length, symbols of
 * one length in increasing order. A first-level table of kFast bits answers short codes; longer
 * ones are found by counting codes of each length. */
#include <algorithm>

#include "codec_stream.h"

bool prefix_code::build(const unsigned char *lengths, int n)
{
    m_single = -1;
    for (int i = 0; i <= 16; i++)
        m_count[i] = 0;
    for (int i = 0; i < n; i++) {
        if (lengths[i] > 16)
            return false;
        m_count[lengths[i]]++;
    }
    m_count[0] = 0;
    /* the code must fill the whole space: the sum of 2^(16 - length) is 2^16 */
    uint32_t space = 0;
    for (int len = 1; len <= 16; len++)
        space += uint32_t(m_count[len]) << (16 - len);
    if (space != 0x10000)
        return false;
    int code = 0, index = 0;
    for (int len = 1; len <= 16; len++) {
        m_first[len] = code;
        m_offset[len] = index;
        code = (code + m_count[len]) << 1;
        index += m_count[len];
    }
    m_sorted.assign(size_t(index), 0);
    int next[17];
    for (int len = 1; len <= 16; len++)
        next[len] = m_offset[len];
    for (int i = 0; i < n; i++)
        if (lengths[i])
            m_sorted[size_t(next[lengths[i]]++)] = int16_t(i);
    /* canonical codes in order fill the first-level table from its start; what is left are
     * the first bits of the longer codes */
    int16_t *fast = m_fast;
    size_t at = 0;
    for (int len = 1; len <= kFast; len++) {
        size_t span = size_t(1) << (kFast - len);
        for (int k = 0; k < m_count[len]; k++, at += span)
            std::fill_n(fast + at, span, int16_t(m_sorted[size_t(m_offset[len] + k)] << 5 | len));
    }
    std::fill_n(fast + at, (size_t(1) << kFast) - at, int16_t(-1));
    return true;
}

/* A code longer than the first-level table: its entry, from the 16 bits at the top (or -1,
 * which a complete code never gives). */
int prefix_code::long_entry(unsigned top) const
{
    for (int len = kFast + 1; len <= 16; len++) {
        int code = int(top >> (16 - len));
        int k = code - m_first[len];
        if (k >= 0 && k < m_count[len])
            return m_sorted[size_t(m_offset[len] + k)] << 5 | len;
    }
    return -1;
}

int prefix_code::decode_long(bit_input &bits) const
{
    int e = long_entry(bits.peek(16));
    if (e < 0)
        return -1;
    bits.skip(e & 31);
    return e >> 5;
}
