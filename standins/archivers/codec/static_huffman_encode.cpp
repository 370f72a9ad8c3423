/* The static Huffman method written: -lh5- (8 KB window, distance code of 14 symbols in 4-bit
 * counts) and ARJ's method 1 (26 KB window, 17 symbols in 5-bit counts). The block layout is the
 * one static_huffman.cpp reads.
 *
 * Matches are found greedily through hash chains of three-byte prefixes over a sliding buffer
 * of the source; each block holds up to kBlockSymbols symbols; its code lengths are Huffman
 * lengths limited to 16 bits, given to symbols of equal frequency in symbol order, so the
 * canonical codes are the ones the reader builds. */
#include <algorithm>

#include "codec_stream.h"

namespace {

// Packs a source entry in one pass: encode_static finds matches and passes literals and matches to
// static_encoder, which holds them until a block is full, then writes its code tables and symbols
// through bit_output to the sink. Symbols are held back because the tables precede them and depend
// on their frequencies. The source is read through encoder_input, whose ensure must be called for
// a position before the bytes there are used. At the end static_encoder::finish must run before
// bit_output::finish, or the last block would be missing.
const int kNC = 510, kNT = 19, kTBits = 5, kCBits = 9;
// A match of length n becomes symbol n + 253: 3 gives 256, the first after the byte values, and
// 256 gives 509, the last index kNC allows.
const int kMinMatch = 3, kMaxMatch = 256;
// Must fit the block's 16-bit symbol count.
const size_t kBlockSymbols = 32768;
const int kHashBits = 15;
// Candidates tried per position; this bounds the time spent on repetitive data, at the price of
// sometimes missing a longer match.
const int kMaxChain = 96;

struct encode_params {
    size_t window;   /* the largest distance */
    // np must exceed the highest distance symbol the window can give: 8192 gives distance - 1 up
    // to 8191, which has 13 bits and so symbol 13, within np = 14.
    int np, pbits;
};

/* Bits, most significant first, into a sink through a buffer. */
class bit_output {
public:
    explicit bit_output(byte_sink &out) : m_out(out) {}
    void put(int n, unsigned value)
    {
        // With n = 0 nothing is written, which send_block relies on when the t code has a single
        // symbol of length 0.
        for (int i = n - 1; i >= 0; i--) {
            m_byte = (unsigned char)(m_byte << 1 | (value >> i & 1));
            if (++m_count == 8) {
                m_buffer.push_back(m_byte);
                m_count = 0;
                m_byte = 0;
                if (m_buffer.size() >= 65536)
                    flush();
            }
        }
    }
    bool finish()
    {
        // Zero bits fill up the last byte, since only whole bytes reach the buffer.
        if (m_count)
            put(8 - m_count, 0);
        flush();
        return !m_failed;
    }
    // Bits still waiting in m_byte are not counted, so the total is exact only after finish.
    uint64_t written() const { return m_written + m_buffer.size(); }

private:
    void flush()
    {
        // A failed write is remembered and stops further writes; callers learn of it only from
        // finish.
        if (!m_buffer.empty() && !m_failed && !m_out.put(m_buffer.data(), m_buffer.size()))
            m_failed = true;
        m_written += m_buffer.size();
        m_buffer.clear();
    }
    byte_sink &m_out;
    std::vector<unsigned char> m_buffer;
    unsigned char m_byte = 0;
    int m_count = 0;
    uint64_t m_written = 0;
    bool m_failed = false;
};

/* Huffman code lengths of at most 16 bits for the symbols with a frequency; 0 for the others.
 * Returns the number of symbols used. */
int make_lengths(const uint32_t *freq, int n, unsigned char *len)
{
    std::vector<int> used;
    for (int i = 0; i < n; i++) {
        len[i] = 0;
        if (freq[i])
            used.push_back(i);
    }
    // No tree can be built from fewer than two symbols; the lengths stay 0 and the callers write a
    // one-symbol table instead.
    if (used.size() < 2)
        return int(used.size());
    /* build the tree by repeatedly joining the two rarest nodes; depth of each leaf */
    struct node {
        uint64_t weight;
        int left, right;
    };
    std::vector<node> nodes;
    std::vector<int> heap;
    // The reversed comparison makes the standard heap yield the lightest node first. Nodes are
    // named by index because the vector may move as it grows.
    auto greater = [&nodes](int a, int b) { return nodes[size_t(a)].weight > nodes[size_t(b)].weight; };
    for (int s : used) {
        nodes.push_back({freq[s], -1, s});
        heap.push_back(int(nodes.size()) - 1);
    }
    std::make_heap(heap.begin(), heap.end(), greater);
    while (heap.size() > 1) {
        std::pop_heap(heap.begin(), heap.end(), greater);
        int a = heap.back();
        heap.pop_back();
        std::pop_heap(heap.begin(), heap.end(), greater);
        int b = heap.back();
        heap.pop_back();
        nodes.push_back({nodes[size_t(a)].weight + nodes[size_t(b)].weight, a, b});
        heap.push_back(int(nodes.size()) - 1);
        std::push_heap(heap.begin(), heap.end(), greater);
    }
    int count[40] = {0};
    // Only the number of leaves at each depth is kept. Frequencies 5, 2, 1, 1 give one leaf at
    // depth 1, one at 2 and two at 3.
    std::vector<std::pair<int, int>> stack = {{heap[0], 0}};
    while (!stack.empty()) {
        auto [at, depth] = stack.back();
        stack.pop_back();
        const node &nd = nodes[size_t(at)];
        if (nd.left < 0)
            count[std::min(depth, 16)]++;
        else {
            stack.push_back({nd.left, depth + 1});
            stack.push_back({nd.right, depth + 1});
        }
    }
    /* lengths beyond 16 were clamped: lengthen shorter codes until the code is complete */
    uint32_t space = 0;
    for (int l = 1; l <= 16; l++)
        space += uint32_t(count[l]) << (16 - l);
    // Each round removes one code of length 16 and splits the longest shorter code into two that
    // are one bit longer. The number of symbols stays the same, the split leaves the space
    // unchanged, and the removal lowers it by exactly 1, so the loop ends at 0x10000, the only sum
    // prefix_code::build accepts.
    while (space > 0x10000) {
        count[16]--;
        for (int l = 15; l >= 1; l--)
            if (count[l]) {
                count[l]--;
                count[l + 1] += 2;
                break;
            }
        space--;
    }
    /* the most frequent symbols get the shortest lengths */
    std::stable_sort(used.begin(), used.end(), [freq](int a, int b) { return freq[a] > freq[b]; });
    size_t k = 0;
    for (int l = 1; l <= 16; l++)
        for (int c = 0; c < count[l]; c++)
            len[used[k++]] = (unsigned char)l;
    return int(used.size());
}

/* Canonical codes of the lengths, as prefix_code::build assigns them. */
void make_codes(const unsigned char *len, int n, uint16_t *code)
{
    int count[17] = {0};
    for (int i = 0; i < n; i++)
        count[len[i]]++;
    count[0] = 0;
    unsigned next[18];
    unsigned c = 0;
    for (int l = 1; l <= 16; l++) {
        // Lengths 1, 2, 3, 3 give first codes 0, 2 and 6, so the symbols get 0, 10, 110 and 111 in
        // binary.
        next[l] = c;
        c = (c + unsigned(count[l])) << 1;
    }
    for (int i = 0; i < n; i++)
        code[i] = len[i] ? uint16_t(next[len[i]]++) : 0;
}

/* The sliding view of the source the matcher reads. */
class encoder_input {
public:
    encoder_input(byte_source &src, uint64_t offset, uint64_t size, size_t window)
        : m_src(src), m_offset(offset), m_size(size), m_keep(window), m_buffer(window + (4u << 20))
    {
    }
    /* Makes [pos, pos + kMaxMatch) available (or up to the end); false on a read failure. */
    bool ensure(uint64_t pos)
    {
        uint64_t want = std::min(m_size, pos + kMaxMatch + 1);
        if (want <= m_base + m_fill)
            return true;
        // Keeps one full window before pos, because match candidates may lie that far back, and
        // moves the rest to the front to make room.
        if (pos - m_base > m_keep) {
            uint64_t drop = pos - m_keep - m_base;
            std::copy(m_buffer.begin() + long(drop), m_buffer.begin() + long(m_fill), m_buffer.begin());
            m_base += drop;
            m_fill -= size_t(drop);
        }
        size_t room = m_buffer.size() - m_fill;
        size_t n = size_t(std::min<uint64_t>(room, m_size - (m_base + m_fill)));
        if (n && !read_exact(m_src, m_offset + m_base + m_fill, m_buffer.data() + m_fill, n))
            return false;
        m_fill += n;
        return true;
    }
    unsigned char at(uint64_t pos) const { return m_buffer[size_t(pos - m_base)]; }
    // The pointer holds only until the next ensure, which may shift the buffer's contents.
    const unsigned char *ptr(uint64_t pos) const { return m_buffer.data() + (pos - m_base); }
    uint64_t size() const { return m_size; }

private:
    byte_source &m_src;
    uint64_t m_offset, m_size;
    size_t m_keep;
    std::vector<unsigned char> m_buffer;
    uint64_t m_base = 0;
    size_t m_fill = 0;
};

class static_encoder {
public:
    static_encoder(const encode_params &p, bit_output &bits) : m_p(p), m_bits(bits) {}

    void literal(unsigned char c) { add(c, 0); }
    void match(size_t length, size_t distance) { add(unsigned(length + 253), unsigned(distance - 1)); }
    void finish()
    {
        // An empty block would carry count 0, which the reader treats as damage.
        if (!m_symbols.empty())
            send_block();
    }

private:
    void add(unsigned c, unsigned p)
    {
        // Only matches add to m_positions, so send_block steps through it separately, once per
        // symbol of 256 or more.
        m_symbols.push_back(uint16_t(c));
        if (c >= 256)
            m_positions.push_back(uint16_t(p));
        if (m_symbols.size() == kBlockSymbols)
            send_block();
    }

    static int p_symbol(unsigned p)
    {
        // The symbol is the number of significant bits: 0 gives 0, 1 gives 1, 5 gives 3.
        int s = 0;
        while (p) {
            s++;
            p >>= 1;
        }
        return s;
    }

    void write_pt_len(const unsigned char *len, int nn, int nbits, int special)
    {
        int n = nn;
        while (n > 0 && len[n - 1] == 0)
            n--;
        // Trailing zero lengths are left out. At least two lengths are nonzero here, so n is never
        // 0, the mark of a one-symbol table.
        m_bits.put(nbits, unsigned(n));
        int i = 0;
        while (i < n) {
            int k = len[i++];
            // Lengths from 7 up are written as ones ended by a zero: 7 is 1110 and 8 is 11110.
            if (k <= 6)
                m_bits.put(3, unsigned(k));
            else
                m_bits.put(k - 3, (1u << (k - 3)) - 2);
            if (i == special) {
                // After the third length, up to three zero lengths are replaced by their number in
                // 2 bits.
                while (i < 6 && len[i] == 0)
                    i++;
                m_bits.put(2, unsigned(i - 3) & 3);
            }
        }
    }

    /* The runs of the c lengths as t symbols; with write set they are also written. */
    void c_len_runs(uint32_t *t_freq, bool write, const uint16_t *t_code, const unsigned char *t_len)
    {
        // The counting pass and the writing pass share this walk, so the t code covers exactly the
        // symbols that are written.
        auto put_t = [&](int s) {
            if (write)
                m_bits.put(t_len[s], t_code[s]);
            else
                t_freq[s]++;
        };
        int n = kNC;
        while (n > 0 && m_c_len[n - 1] == 0)
            n--;
        if (write)
            m_bits.put(kCBits, unsigned(n));
        int i = 0;
        while (i < n) {
            int k = m_c_len[i++];
            if (k != 0) {
                put_t(k + 2);
                continue;
            }
            int count = 1;
            while (i < n && m_c_len[i] == 0) {
                i++;
                count++;
            }
            if (count <= 2) {
                for (int j = 0; j < count; j++)
                    put_t(0);
            } else if (count <= 18) {
                put_t(1);
                if (write)
                    m_bits.put(4, unsigned(count - 3));
            } else if (count == 19) {
                // A run of 19 falls between the two run symbols, which reach 18 and start at 20,
                // so it is split into 1 and 18.
                put_t(0);
                put_t(1);
                if (write)
                    m_bits.put(4, 15);
            } else {
                put_t(2);
                if (write)
                    m_bits.put(kCBits, unsigned(count - 20));
            }
        }
    }

    /* A table whose code has one symbol or none: count 0, then the symbol. */
    void write_single(int nbits, int symbol)
    {
        m_bits.put(nbits, 0);
        m_bits.put(nbits, unsigned(symbol));
    }

    void send_block()
    {
        uint32_t c_freq[kNC] = {0}, p_freq[20] = {0}, t_freq[kNT] = {0};
        for (uint16_t c : m_symbols)
            c_freq[c]++;
        for (uint16_t p : m_positions)
            p_freq[p_symbol(p)]++;
        m_bits.put(16, unsigned(m_symbols.size()));
        uint16_t c_code[kNC], t_code[kNT], p_code[20];
        unsigned char t_len[kNT], p_len[20];
        int c_used = make_lengths(c_freq, kNC, m_c_len);
        if (c_used >= 2) {
            c_len_runs(t_freq, false, nullptr, nullptr);
            int t_used = make_lengths(t_freq, kNT, t_len);
            make_codes(t_len, kNT, t_code);
            if (t_used >= 2)
                write_pt_len(t_len, kNT, kTBits, 3);
            else
                write_single(kTBits, int(std::max_element(t_freq, t_freq + kNT) - t_freq));
            c_len_runs(t_freq, true, t_code, t_len);
        } else {
            // All symbols of the block are equal: the c table names that one, and the symbols
            // themselves take no bits.
            write_single(kTBits, 0);
            write_single(kCBits, m_symbols[0]);
        }
        make_codes(m_c_len, kNC, c_code);
        int p_used = make_lengths(p_freq, m_p.np, p_len);
        make_codes(p_len, m_p.np, p_code);
        int p_only = int(std::max_element(p_freq, p_freq + m_p.np) - p_freq);
        if (p_used >= 2)
            write_pt_len(p_len, m_p.np, m_p.pbits, -1);
        else
            write_single(m_p.pbits, p_used ? p_only : 0);
        size_t next_position = 0;
        for (uint16_t c : m_symbols) {
            if (c_used >= 2)
                m_bits.put(m_c_len[c], c_code[c]);
            if (c < 256)
                continue;
            unsigned p = m_positions[next_position++];
            int s = p_symbol(p);
            if (p_used >= 2)
                m_bits.put(p_len[s], p_code[s]);
            // The top bit is implied by s. For p = 5, s is 3 and the two bits 01 follow; the
            // reader forms 4 + 1.
            if (s > 1)
                m_bits.put(s - 1, p & ((1u << (s - 1)) - 1));
        }
        m_symbols.clear();
        m_positions.clear();
    }

    encode_params m_p;
    bit_output &m_bits;
    std::vector<uint16_t> m_symbols, m_positions;
    unsigned char m_c_len[kNC];
};

codec_status encode_static(const encode_params &p, byte_source &src, uint64_t offset, uint64_t original,
                           byte_sink &out, uint64_t *packed)
{
    bit_output bits(out);
    static_encoder enc(p, bits);
    encoder_input in(src, offset, original, p.window);
    const size_t hash_size = size_t(1) << kHashBits;
    size_t chain_size = 1;
    // A power of two no smaller than the window lets a mask index prev, and no entry within reach
    // is overwritten yet.
    while (chain_size < p.window)
        chain_size <<= 1;
    std::vector<int64_t> head(hash_size, -1), prev(chain_size, -1);
    auto hash_at = [&in](uint64_t pos) {
        const unsigned char *b = in.ptr(pos);
        return (unsigned(b[0]) << 10 ^ unsigned(b[1]) << 5 ^ b[2]) & ((1u << kHashBits) - 1);
    };
    auto insert = [&](uint64_t pos) {
        // The last two positions have no three bytes left to hash.
        if (pos + kMinMatch > original)
            return;
        unsigned h = hash_at(pos);
        prev[pos & (chain_size - 1)] = head[h];
        head[h] = int64_t(pos);
    };
    uint64_t pos = 0;
    while (pos < original) {
        if (!in.ensure(pos))
            return codec_damaged;
        size_t best = 0, best_distance = 0;
        size_t limit = size_t(std::min<uint64_t>(kMaxMatch, original - pos));
        if (limit >= size_t(kMinMatch)) {
            int64_t cand = head[hash_at(pos)];
            const unsigned char *here = in.ptr(pos);
            for (int chain = 0; cand >= 0 && chain < kMaxChain; chain++) {
                size_t distance = size_t(pos - uint64_t(cand));
                if (distance > p.window)
                    break;
                const unsigned char *there = in.ptr(uint64_t(cand));
                // A candidate can only beat the best match if it agrees at index best, so most are
                // dismissed with one comparison.
                if (there[best] == here[best]) {
                    size_t n = 0;
                    while (n < limit && there[n] == here[n])
                        n++;
                    // The chain runs from near to far, so on equal lengths the smaller distance
                    // stays.
                    if (n > best) {
                        best = n;
                        best_distance = distance;
                        if (n == limit)
                            break;
                    }
                }
                int64_t next = prev[size_t(cand) & (chain_size - 1)];
                // Positions must keep falling along the chain, or the walk could go round.
                if (next >= cand)
                    break;
                cand = next;
            }
        }
        if (best >= size_t(kMinMatch)) {
            enc.match(best, best_distance);
            // Positions inside the match are entered too, so later matches can start there.
            for (size_t i = 0; i < best; i++)
                insert(pos + i);
            pos += best;
        } else {
            enc.literal(in.at(pos));
            insert(pos);
            pos++;
        }
    }
    enc.finish();
    if (!bits.finish())
        return codec_write_failed;
    *packed = bits.written();
    return codec_ok;
}

}  // namespace

codec_status encode_entry(codec_method method, byte_source &src, uint64_t offset, uint64_t original, byte_sink &out,
                          uint64_t *packed)
{
    switch (method) {
    // Window, np and pbits must agree with what decode_static_huffman uses for the same method.
    case method_lh5: return encode_static({8192, 14, 4}, src, offset, original, out, packed);
    case method_arj: return encode_static({26624, 17, 5}, src, offset, original, out, packed);
    default: return codec_unknown_method;
    }
}
