/* -lh1-, the method of LHarc 1: a 4 KB window, bytes and match lengths (3 to 60) in one
 * adaptive Huffman code of 314 symbols (the tree rebuilt at half the counts when the root's
 * count reaches 0x8000), distances with a fixed code for their top six bits and six plain
 * bits below. */
#include "codec_stream.h"

codec_status decode_lh1(packed_input &in, uint64_t original, byte_sink &out);

namespace {

const int kChars = 314;              /* 256 bytes + lengths 3..60 */
const int kT = kChars * 2 - 1;       /* nodes */
const int kRoot = kT - 1;
const unsigned kMaxFreq = 0x8000;

struct adaptive_tree {
    unsigned freq[kT + 1];
    int parent[kT + kChars];
    int son[kT];

    adaptive_tree()
    {
        for (int i = 0; i < kChars; i++) {
            freq[i] = 1;
            son[i] = i + kT;
            parent[i + kT] = i;
        }
        for (int i = 0, j = kChars; j <= kRoot; i += 2, j++) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            parent[i] = parent[i + 1] = j;
        }
        freq[kT] = 0xFFFF;   /* stops the search for a larger count */
        parent[kRoot] = 0;
    }

    /* Halves the counts of the leaves and builds the inner nodes again. */
    void rebuild()
    {
        int j = 0;
        for (int i = 0; i < kT; i++)
            if (son[i] >= kT) {
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                j++;
            }
        for (int i = 0, n = kChars; n < kT; i += 2, n++) {
            unsigned f = freq[i] + freq[i + 1];
            int k = n - 1;
            while (f < freq[k])
                k--;
            k++;
            for (int m = n; m > k; m--) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[k] = f;
            son[k] = i;
        }
        for (int i = 0; i < kT; i++) {
            int k = son[i];
            if (k >= kT)
                parent[k] = i;
            else
                parent[k] = parent[k + 1] = i;
        }
    }

    void update(int c)
    {
        if (freq[kRoot] == kMaxFreq)
            rebuild();
        c = parent[c + kT];
        do {
            unsigned k = ++freq[c];
            int l = c + 1;
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                l--;
                freq[c] = freq[l];
                freq[l] = k;
                int i = son[c];
                parent[i] = l;
                if (i < kT)
                    parent[i + 1] = l;
                int j = son[l];
                son[l] = i;
                parent[j] = c;
                if (j < kT)
                    parent[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = parent[c]) != 0);
    }

    int decode(bit_input &bits)
    {
        int c = son[kRoot];
        while (c < kT)
            c = son[c + int(bits.get(1))];
        c -= kT;
        update(c);
        return c;
    }
};

/* The fixed code of the distances' top six bits: one of 3 bits, three of 4, eight of 5,
 * twelve of 6, twenty-four of 7, sixteen of 8. */
bool build_position_code(prefix_code &code)
{
    unsigned char len[64];
    for (int i = 0; i < 64; i++)
        len[i] = (unsigned char)(i < 1 ? 3 : i < 4 ? 4 : i < 12 ? 5 : i < 24 ? 6 : i < 48 ? 7 : 8);
    return code.build(len, 64);
}

}  // namespace

codec_status decode_lh1(packed_input &in, uint64_t original, byte_sink &out)
{
    bit_input bits(in);
    lz_window window(12, original, out, ' ');
    adaptive_tree tree;
    prefix_code positions;
    build_position_code(positions);
    while (!window.full() && !bits.overrun()) {
        int c = tree.decode(bits);
        if (c < 256) {
            window.literal((unsigned char)c);
            continue;
        }
        int top = positions.decode(bits);
        size_t distance = (size_t(top) << 6 | bits.get(6)) + 1;
        window.copy(distance, size_t(c - 253));
    }
    return decode_result(window, &bits, in);
}
