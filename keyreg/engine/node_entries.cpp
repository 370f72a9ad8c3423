// Index node entries: decoding a node image into its entries, encoding it back, key comparison,
// entry sizes under compression, and inserting and removing entries in a cached node.
//
// A cached node keeps its entries decoded (pointer and full K-byte key side by side), so searches
// are binary searches over plain keys for every key type, and an entry's encoded size is computed
// from its key and its predecessor's: with leading-byte compression (key type 4) an entry stores
// only the bytes after the prefix it shares with the previous entry's value, with trailing-pad
// compression (key type 8) it drops its trailing blanks. The image format is in kr_format.h.
//
// Decoding checks everything the image claims (key count and bytes used against the node's
// limits, each entry's counts against the key length, that the entries fill exactly the bytes
// used); a node that does not decode is an internal consistency failure (234), never a read past
// the image. Its keys must also be in order (250).
#include "kr_nodes.h"

#include <algorithm>
#include <cstring>

namespace kr {

namespace {

int ValueLength(const KeyLayout& lay) { return lay.keyLen - (lay.dups ? 4 : 0); }

int TrailingPads(const KeyLayout& lay, const uint8_t* key)
{
    if (!(lay.keyType & kKeyPadCompress))
        return 0;
    int v = ValueLength(lay);
    int n = 0;
    while (n < v && n < 255 && key[v - 1 - n] == lay.pad)
        ++n;
    return n;
}

int LeadingShared(const KeyLayout& lay, const uint8_t* prev, const uint8_t* key, int trail)
{
    if (!(lay.keyType & kKeyLeadCompress) || !prev)
        return 0;
    int v = ValueLength(lay);
    int limit = std::min(v - TrailingPads(lay, prev), v - trail);
    limit = std::min(limit, 255);
    int n = 0;
    while (n < limit && prev[n] == key[n])
        ++n;
    return n;
}

bool EntryHasPointer(const NodeBuffer* nb) { return !nb->leaf || LeafHasPointer(nb->ix->lay); }

}  // namespace

int CompareKeys(const uint8_t* target, const uint8_t* stored, const KeyLayout& lay)
{
    for (int i = 0; i < lay.keyLen; ++i)
        if (target[i] != stored[i])
            return target[i] > stored[i] ? i + 1 : -(i + 1);
    return 0;
}

int EntrySize(const KeyLayout& lay, bool hasPtr, const uint8_t* prevKey, const uint8_t* key)
{
    int size = hasPtr ? 4 : 0;
    if (lay.c == 0)
        return size + lay.keyLen;
    int trail = TrailingPads(lay, key);
    int lead = LeadingShared(lay, prevKey, key, trail);
    return size + lay.c + (ValueLength(lay) - lead - trail) + (lay.dups ? 4 : 0);
}

int NodeBytes(const NodeBuffer* nb)
{
    int total = 0;
    bool hasPtr = EntryHasPointer(nb);
    for (int i = 1; i <= nb->count; ++i)
        total += EntrySize(nb->ix->lay, hasPtr, i > 1 ? nb->Key(i - 1) : nullptr, nb->Key(i));
    return total;
}

void SetNodeLayout(NodeBuffer* nb, Index* ix, bool leaf)
{
    nb->ix = ix;
    nb->leaf = leaf;
    if (leaf)
        nb->high.assign(static_cast<size_t>(ix->lay.keyLen), 0xFF);
    else
        nb->high.clear();
}

int DecodeNode(NodeBuffer* nb, const uint8_t* image)
{
    const KeyLayout& lay = nb->ix->lay;
    nb->right = Get32(image + node::kRight);
    nb->left = Get32(image + node::kLeft);
    nb->member = image[node::kMember];
    SetNodeLayout(nb, nb->ix, image[node::kLeaf] == 1);
    int count = Get16(image + node::kCount);
    int used = Get16(image + node::kUsed);
    nb->ptr.clear();
    nb->keys.clear();
    nb->count = 0;
    nb->used = 0;
    if (nb->Freed())
        return 0;   // a freed node's key area means nothing
    if (image[node::kLeaf] > 1 || count > nb->EntryLimit() || used > nb->AreaLimit())
        return kFailNodeDecode;
    const size_t K = static_cast<size_t>(lay.keyLen);
    const int V = ValueLength(lay);
    bool hasPtr = EntryHasPointer(nb);
    nb->ptr.resize(static_cast<size_t>(count));
    nb->keys.resize(static_cast<size_t>(count) * K);
    const uint8_t* area = image + node::kHeader;
    int off = 0;
    for (int i = 1; i <= count; ++i) {
        uint8_t* key = nb->keys.data() + static_cast<size_t>(i - 1) * K;
        uint32_t p = 0;
        if (hasPtr) {
            if (off + 4 > used)
                return kFailNodeDecode;
            p = Get32(area + off);
            off += 4;
        }
        if (lay.c == 0) {
            if (off + static_cast<int>(K) > used)
                return kFailNodeDecode;
            memcpy(key, area + off, K);
            off += static_cast<int>(K);
        } else {
            if (off + lay.c > used)
                return kFailNodeDecode;
            int lead = (lay.keyType & kKeyLeadCompress) ? area[off++] : 0;
            int trail = (lay.keyType & kKeyPadCompress) ? area[off++] : 0;
            if (lead + trail > V || (i == 1 && lead != 0))
                return kFailNodeDecode;
            if (lead > 0 && lead > V - TrailingPads(lay, key - K))
                return kFailNodeDecode;   // the shared prefix may not reach into the previous pad
            int middle = V - lead - trail;
            if (off + middle + (lay.dups ? 4 : 0) > used)
                return kFailNodeDecode;
            if (lead)
                memcpy(key, key - K, static_cast<size_t>(lead));
            memcpy(key + lead, area + off, static_cast<size_t>(middle));
            off += middle;
            memset(key + lead + middle, lay.pad, static_cast<size_t>(trail));
            if (lay.dups) {
                memcpy(key + V, area + off, 4);
                off += 4;
            }
        }
        if (!hasPtr)
            p = GetBE32(key + V);   // leaf of a duplicates index: the suffix is the position
        if (p == 0)
            return kFailNodeDecode;   // no record or node lies at 0: a caller would take it for "none"
        nb->ptr[static_cast<size_t>(i - 1)] = p;
    }
    if (off != used)
        return kFailNodeDecode;
    // Keys strictly increase in a leaf (a duplicate's suffix makes it unique) and never pass its
    // high key; a non-leaf's never decrease. A node that breaks this would send a search or a
    // stepping cursor backwards, so it is refused like any other undecodable node.
    const uint8_t* keys = nb->keys.data();
    for (int i = 1; i < count; ++i) {
        int cmp = memcmp(keys + static_cast<size_t>(i - 1) * K, keys + static_cast<size_t>(i) * K, K);
        if (cmp > 0 || (cmp == 0 && nb->leaf))
            return kFailNodeOrder;
    }
    nb->count = count;
    nb->used = used;
    if (nb->leaf) {
        memcpy(nb->high.data(), area + lay.leafArea, K);
        if (count > 0 && memcmp(nb->Key(count), nb->high.data(), K) > 0)
            return kFailNodeOrder;
    }
    // Only the rightmost node of a level ends its chain, and it alone reaches the top key (a leaf's
    // high key, a non-leaf's last key): a chain that ends before it lost the nodes after its break,
    // and a walk along it would end there quietly.
    if (nb->right == 0) {
        const uint8_t* last = nb->leaf ? nb->high.data() : count > 0 ? nb->Key(count) : nullptr;
        if (last && !std::all_of(last, last + K, [](uint8_t b) { return b == 0xFF; }))
            return kFailNodeDecode;
    }
    return 0;
}

void EncodeNode(const NodeBuffer* nb, uint8_t* image)
{
    const KeyLayout& lay = nb->ix->lay;
    memset(image, 0, lay.nodeSize);
    Put32(image + node::kRight, nb->right);
    Put32(image + node::kLeft, nb->left);
    Put16(image + node::kCount, static_cast<uint32_t>(nb->count));
    Put16(image + node::kUsed, static_cast<uint32_t>(nb->used));
    image[node::kMember] = nb->member;
    image[node::kLeaf] = nb->leaf ? 1 : 0;
    if (nb->Freed())
        return;
    const int K = lay.keyLen;
    const int V = ValueLength(lay);
    bool hasPtr = EntryHasPointer(nb);
    uint8_t* area = image + node::kHeader;
    int off = 0;
    for (int i = 1; i <= nb->count; ++i) {
        const uint8_t* key = nb->Key(i);
        if (hasPtr) {
            Put32(area + off, nb->ptr[static_cast<size_t>(i - 1)]);
            off += 4;
        }
        if (lay.c == 0) {
            memcpy(area + off, key, static_cast<size_t>(K));
            off += K;
            continue;
        }
        int trail = TrailingPads(lay, key);
        int lead = LeadingShared(lay, i > 1 ? nb->Key(i - 1) : nullptr, key, trail);
        if (lay.keyType & kKeyLeadCompress)
            area[off++] = static_cast<uint8_t>(lead);
        if (lay.keyType & kKeyPadCompress)
            area[off++] = static_cast<uint8_t>(trail);
        int middle = V - lead - trail;
        memcpy(area + off, key + lead, static_cast<size_t>(middle));
        off += middle;
        if (lay.dups) {
            memcpy(area + off, key + V, 4);
            off += 4;
        }
    }
    if (nb->leaf)
        memcpy(area + lay.leafArea, nb->high.data(), static_cast<size_t>(K));
}

int LowerBound(const NodeBuffer* nb, const uint8_t* key)
{
    const size_t K = static_cast<size_t>(nb->ix->lay.keyLen);
    int lo = 1, hi = nb->count + 1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (memcmp(nb->keys.data() + static_cast<size_t>(mid - 1) * K, key, K) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void InsertEntry(NodeBuffer* nb, int at, const uint8_t* key, uint32_t pointer)
{
    const KeyLayout& lay = nb->ix->lay;
    const size_t K = static_cast<size_t>(lay.keyLen);
    bool hasPtr = EntryHasPointer(nb);
    const uint8_t* prev = at > 1 ? nb->Key(at - 1) : nullptr;
    int delta = EntrySize(lay, hasPtr, prev, key);
    if (at <= nb->count) {
        const uint8_t* next = nb->Key(at);
        delta += EntrySize(lay, hasPtr, key, next) - EntrySize(lay, hasPtr, prev, next);
    }
    nb->keys.insert(nb->keys.begin() + static_cast<long>(static_cast<size_t>(at - 1) * K), key, key + K);
    nb->ptr.insert(nb->ptr.begin() + (at - 1), pointer);
    ++nb->count;
    nb->used += delta;
}

void RemoveEntry(NodeBuffer* nb, int at)
{
    const KeyLayout& lay = nb->ix->lay;
    const size_t K = static_cast<size_t>(lay.keyLen);
    bool hasPtr = EntryHasPointer(nb);
    const uint8_t* prev = at > 1 ? nb->Key(at - 1) : nullptr;
    const uint8_t* key = nb->Key(at);
    int delta = EntrySize(lay, hasPtr, prev, key);
    if (at < nb->count) {
        const uint8_t* next = nb->Key(at + 1);
        delta += EntrySize(lay, hasPtr, key, next) - EntrySize(lay, hasPtr, prev, next);
    }
    auto first = nb->keys.begin() + static_cast<long>(static_cast<size_t>(at - 1) * K);
    nb->keys.erase(first, first + static_cast<long>(K));
    nb->ptr.erase(nb->ptr.begin() + (at - 1));
    --nb->count;
    nb->used -= delta;
}

uint32_t EntryRecord(const NodeBuffer* nb, int i)
{
    return nb->ptr[static_cast<size_t>(i - 1)];
}

}  // namespace kr
