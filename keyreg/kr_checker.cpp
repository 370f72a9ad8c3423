// Read-only consistency checker of a session database file pair (see kr_checker.h). It reads both
// files into memory and decodes them from the documented byte layout; it never calls the engine.
#include "kr_checker.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

namespace krcheck {

namespace {

using Bytes = std::vector<uint8_t>;
using Key = std::vector<uint8_t>;

// Stored in the left link of a released node. DecodeNode stops decoding when it sees this value,
// and WalkFreeList expects it in each node of a free chain.
constexpr uint32_t kFreedLeft = 0xFFFFFFFFu;
// Bounds the recursion of WalkTree: the root is at depth 0, so depths 0 to 9 are accepted and a
// node at depth 10 ends the walk.
constexpr int kMaxDepth = 10;

// Numbers in both files are little-endian: bytes 81 00 read as 129. Neither this function nor G32
// checks the offset, so the caller must know that the bytes lie inside the buffer.
uint16_t G16(const Bytes& b, size_t o) { return static_cast<uint16_t>(b[o] | (b[o + 1] << 8)); }
uint32_t G32(const Bytes& b, size_t o)
{
    // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
    // 24 as a plain int would run into the sign bit.
    return static_cast<uint32_t>(b[o]) | (static_cast<uint32_t>(b[o + 1]) << 8) |
           (static_cast<uint32_t>(b[o + 2]) << 16) | (static_cast<uint32_t>(b[o + 3]) << 24);
}
// Big-endian, for numbers that are part of a key. Keys are compared byte by byte, and only with
// the high byte first does that order agree with the numeric one: 256 is 00 00 01 00 and sorts
// above 255, 00 00 00 FF.
uint32_t BE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Returns false only when the file cannot be opened. An empty or short file still gives true, so
// callers compare the size with the headers they are about to read.
bool ReadAll(const std::string& path, Bytes& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

// Geometry of the nodes of one index. K is the full key length, c the number of count bytes in
// front of each compressed key, and dups tells that the last four key bytes are the record
// position. leafArea is both the byte limit for leaf entries and the offset of the leaf's high
// key.
struct Layout {
    int K = 0, keyType = 0, dups = 0, c = 0;
    uint32_t N = 0;
    int nodeArea = 0, leafArea = 0, nodeEntries = 0, leafEntries = 0;
    uint8_t member = 0;
};

Layout MakeLayout(int K, int keyType, int dups, uint32_t N, uint8_t member)
{
    Layout L;
    L.K = K;
    L.keyType = keyType;
    L.dups = dups;
    L.N = N;
    L.member = member;
    // Bit 4 of the key type adds a count of leading bytes shared with the previous key, bit 8 a
    // count of trailing blanks. Key type 8 therefore gives one count byte per entry.
    L.c = ((keyType & 4) ? 1 : 0) + ((keyType & 8) ? 1 : 0);
    // A node starts with an 18-byte header: right and left link, count, bytes used, and at offsets
    // 16 and 17 the member number and the leaf flag. The entries share what remains.
    int area = static_cast<int>(N) - 18;
    int kc = K + L.c;
    L.nodeArea = area;
    // A loose upper bound: each non-leaf entry holds at least a four-byte pointer. The exact limit
    // comes from the bytes used.
    L.nodeEntries = static_cast<int>(N / 4);
    // Rounds down to whole entries and keeps room for one key behind them, the high key. With N
    // 512, K 8, no compression and no duplicates: area 494, 41 entries of 12 bytes make 492, less
    // 8 gives 484, so the high key occupies 484 to 491. With duplicates the entries are 8 bytes
    // long and the result is 480.
    L.leafArea = dups ? (area / kc - 1) * kc : (area / (kc + 4)) * (kc + 4) - kc;
    // Uncompressed leaf entries have a fixed size, so their number follows from the area: 484 / 12
    // is 40. Compressed entries vary in size and get the loose bound of N / 4.
    L.leafEntries = L.c == 0 ? L.leafArea / (K + (dups ? 0 : 4)) : static_cast<int>(N / 4);
    return L;
}

// A node in decoded form. keys[i] is expanded to its full length and ptr[i] belongs to it: a child
// node in a non-leaf, a record position in a leaf. high is filled for leaves only, and a freed
// node has nothing beyond its header fields.
struct Node {
    uint32_t pos = 0, right = 0, left = 0;
    int count = 0, used = 0;
    uint8_t member = 0;
    bool leaf = false, freed = false;
    std::vector<uint32_t> ptr;
    std::vector<Key> keys;
    Key high;
};

// Decodes the node at pos; false with why on any inconsistency of its image.
bool DecodeNode(const Bytes& file, uint32_t pos, const Layout& L, Node& n, std::string& why)
{
    // The sum is formed in 64 bits, since a damaged position near the top of the 32-bit range
    // would wrap round and pass the test.
    if (static_cast<uint64_t>(pos) + L.N > file.size()) {
        why = "node beyond the end of the file";
        return false;
    }
    n = Node{};
    n.pos = pos;
    n.right = G32(file, pos);
    n.left = G32(file, pos + 4);
    n.count = G16(file, pos + 8);
    n.used = G16(file, pos + 10);
    n.member = file[pos + 16];
    uint8_t leafFlag = file[pos + 17];
    n.freed = n.left == kFreedLeft;
    // A freed node counts as decoded although its entries are not looked at and leaf stays false.
    // The caller has to test freed before it uses the keys.
    if (n.freed)
        return true;
    if (leafFlag > 1) {
        why = "leaf flag " + std::to_string(leafFlag);
        return false;
    }
    n.leaf = leafFlag == 1;
    int areaLimit = n.leaf ? L.leafArea : L.nodeArea;
    int entryLimit = n.leaf ? L.leafEntries : L.nodeEntries;
    if (n.count > entryLimit || n.used > areaLimit) {
        why = "count " + std::to_string(n.count) + " / bytes " + std::to_string(n.used) + " beyond the limits";
        return false;
    }
    // V is the part of the key that takes part in compression. With duplicates the last four
    // bytes, the record position, are always stored in full: a key of 8 bytes then has V = 4.
    const int V = L.K - (L.dups ? 4 : 0);
    // A leaf with duplicates stores no separate pointer, because the position is already the tail
    // of its key. It is taken from there further down.
    bool hasPtr = !n.leaf || !L.dups;
    const uint8_t* area = file.data() + pos + 18;
    int off = 0;
    Key prev;
    int prevTrail = 0;
    for (int i = 0; i < n.count; ++i) {
        Key key(static_cast<size_t>(L.K), 0);
        uint32_t p = 0;
        if (hasPtr) {
            if (off + 4 > n.used) {
                why = "entry beyond bytes used";
                return false;
            }
            p = G32(file, pos + 18 + static_cast<uint32_t>(off));
            off += 4;
        }
        int trail = 0;
        if (L.c == 0) {
            if (off + L.K > n.used) {
                why = "entry beyond bytes used";
                return false;
            }
            memcpy(key.data(), area + off, static_cast<size_t>(L.K));
            off += L.K;
        } else {
            int lead = (L.keyType & 4) ? area[off++] : 0;
            trail = (L.keyType & 8) ? area[off++] : 0;
            // The first key has no predecessor to share bytes with, and a shared lead must not
            // reach into the predecessor's suppressed blanks. With V = 8 and a previous key that
            // had 4 trailing blanks, a lead of 5 is refused and 4 is accepted.
            if (lead + trail > V || (i == 0 && lead) || (lead && lead > V - prevTrail)) {
                why = "compression counts out of range";
                return false;
            }
            // Only the middle part is stored. With V = 8, previous key "abcd" plus 4 blanks, lead
            // 3, trail 4 and the single stored byte x, the key becomes "abcx" plus 4 blanks.
            int middle = V - lead - trail;
            if (off + middle + (L.dups ? 4 : 0) > n.used) {
                why = "entry beyond bytes used";
                return false;
            }
            if (lead)
                memcpy(key.data(), prev.data(), static_cast<size_t>(lead));
            memcpy(key.data() + lead, area + off, static_cast<size_t>(middle));
            off += middle;
            // The blanks are put back so that each key has its full length, which the comparisons
            // with high keys and parent entries rely on.
            memset(key.data() + lead + middle, ' ', static_cast<size_t>(trail));
            if (L.dups) {
                memcpy(key.data() + V, area + off, 4);
                off += 4;
            }
        }
        if (!hasPtr)
            p = BE32(key.data() + V);
        n.ptr.push_back(p);
        n.keys.push_back(key);
        // The next entry may borrow leading bytes from this key, so the expanded form is kept
        // together with its blank count, which limits the borrowing.
        prev = key;
        prevTrail = trail;
    }
    // The entries must consume exactly the bytes the header declares. A smaller sum would mean
    // leftover data that the count does not cover.
    if (off != n.used) {
        why = "entries use " + std::to_string(off) + " bytes, header says " + std::to_string(n.used);
        return false;
    }
    // The high key lies uncompressed directly behind the leaf area. Non-leaf nodes have none:
    // their last key plays that part.
    if (n.leaf)
        n.high.assign(area + L.leafArea, area + L.leafArea + L.K);
    return true;
}

// Gathers findings while walking trees and free chains. It writes straight into the list passed
// in, normally that of the report being built, so that list must outlive the checker.
class Checker {
public:
    explicit Checker(std::vector<std::string>& problems) : m_problems(problems) {}

    // The format attribute counts the implicit object as argument 1, hence 2 and 3. A message is
    // cut to 511 characters, and after 200 messages further ones are dropped without stopping the
    // checks, so a badly damaged file cannot swell the report.
    void Problem(const char* fmt, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))
    {
        char text[512];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(text, sizeof text, fmt, ap);
        va_end(ap);
        if (m_problems.size() < 200)
            m_problems.push_back(text);
    }

    // What a walk hands back: the leaf entries in key order with their record positions, and the
    // set of nodes reached, which callers use to account for the space. After a walk that broke
    // off, both hold just the part seen so far.
    struct TreeResult {
        std::vector<std::pair<Key, uint32_t>> entries;
        std::set<uint32_t> nodes;
    };

    // Walks one B-tree: structure, order, high keys, chains, counter.
    void WalkTree(const Bytes& file, const Layout& L, uint32_t root, uint32_t firstLeaf, uint32_t counter,
                  const char* name, const std::function<bool(uint32_t)>& posValid, TreeResult& out)
    {
        // A root of 0 stands for an index without nodes, so its first leaf and key counter must be
        // 0 as well.
        if (root == 0) {
            if (firstLeaf != 0)
                Problem("%s: empty index with first leaf %u", name, firstLeaf);
            if (counter != 0)
                Problem("%s: empty index with key counter %u", name, counter);
            return;
        }
        // The rightmost path of the tree is bounded by a key of all FF bytes, above which no key
        // can sort. The root is checked against it as if a parent entry held it.
        Key top(static_cast<size_t>(L.K), 0xFF);
        std::vector<std::vector<Node>> levels;
        int leafDepth = -1;
        bool failed = false;
        // Visits a subtree in key order and returns its high key. low is the exclusive lower bound
        // (null on the left edge) and expectHigh the key the parent holds for this node. Once
        // failed is set, calls return expectHigh at once, so the levels above add no follow-up
        // messages.
        std::function<Key(uint32_t, int, const Key*, const Key&)> visit =
            [&](uint32_t pos, int depth, const Key* low, const Key& expectHigh) -> Key {
            if (failed)
                return expectHigh;
            if (!posValid(pos)) {
                Problem("%s: node %u is not a node position", name, pos);
                failed = true;
                return expectHigh;
            }
            // Catches a child shared by two parents as well as a pointer back to an ancestor,
            // which would otherwise send the recursion round in circles.
            if (!out.nodes.insert(pos).second) {
                Problem("%s: node %u reached twice", name, pos);
                failed = true;
                return expectHigh;
            }
            if (depth >= kMaxDepth) {
                Problem("%s: deeper than %d levels", name, kMaxDepth);
                failed = true;
                return expectHigh;
            }
            Node n;
            std::string why;
            if (!DecodeNode(file, pos, L, n, why)) {
                Problem("%s: node %u: %s", name, pos, why.c_str());
                failed = true;
                return expectHigh;
            }
            if (n.freed) {
                Problem("%s: freed node %u inside the tree", name, pos);
                failed = true;
                return expectHigh;
            }
            if (n.member != L.member)
                Problem("%s: node %u carries member %u", name, pos, n.member);
            // Nodes are visited left to right, so each level's list ends up in key order. The link
            // checks after the walk depend on that.
            if (static_cast<int>(levels.size()) <= depth)
                levels.resize(static_cast<size_t>(depth) + 1);
            deepest = std::max(deepest, depth + 1);
            levels[static_cast<size_t>(depth)].push_back(n);
            // Equal neighbours are an error too. In an index with duplicates the position at the
            // end of the key keeps equal values apart.
            for (int i = 1; i < n.count; ++i)
                if (n.keys[static_cast<size_t>(i - 1)] >= n.keys[static_cast<size_t>(i)])
                    Problem("%s: node %u keys %d and %d out of order", name, pos, i, i + 1);
            if (n.count > 0 && low && n.keys[0] <= *low)
                Problem("%s: node %u first key not above its left neighbour's range", name, pos);
            if (n.leaf) {
                if (leafDepth < 0)
                    leafDepth = depth;
                else if (leafDepth != depth)
                    Problem("%s: leaves at depths %d and %d", name, leafDepth, depth);
                // The leaf's high key is a copy of the parent's entry for it, and the two must
                // agree byte for byte. In a tree of a single leaf it must be the all-FF key.
                if (n.high != expectHigh)
                    Problem("%s: leaf %u high key differs from its parent's entry", name, pos);
                for (int i = 0; i < n.count; ++i) {
                    if (n.keys[static_cast<size_t>(i)] > n.high)
                        Problem("%s: leaf %u key %d above its high key", name, pos, i + 1);
                    out.entries.emplace_back(n.keys[static_cast<size_t>(i)], n.ptr[static_cast<size_t>(i)]);
                }
                return n.high;
            }
            // An empty leaf is accepted, but a non-leaf without entries has no child to descend
            // to, and taking its last key below would be undefined on an empty vector.
            if (n.count == 0) {
                Problem("%s: empty non-leaf node %u", name, pos);
                return expectHigh;
            }
            if (n.keys.back() != expectHigh)
                Problem("%s: node %u last key differs from its parent's entry", name, pos);
            // Each child is bounded below by the entry before its own. For entries 10, 20 and FF,
            // the first child inherits this node's bound, the second must start above 10 and the
            // third above 20. The pointer refers to the local node, not to its copy in levels, so
            // a resize of levels during the recursion does not disturb it.
            const Key* childLow = low;
            for (int i = 0; i < n.count; ++i) {
                Key got = visit(n.ptr[static_cast<size_t>(i)], depth + 1, childLow, n.keys[static_cast<size_t>(i)]);
                if (!failed && got != n.keys[static_cast<size_t>(i)])
                    Problem("%s: node %u entry %d is not its child's high key", name, pos, i + 1);
                childLow = &n.keys[static_cast<size_t>(i)];
            }
            return n.keys.back();
        };
        visit(root, 0, nullptr, top);
        // After an aborted walk the levels are incomplete, and the link and counter checks would
        // report nodes that are merely unvisited.
        if (failed)
            return;
        // Level chains: left to right through right links; leaves also through left links.
        for (size_t d = 0; d < levels.size(); ++d) {
            const auto& lv = levels[d];
            for (size_t i = 0; i < lv.size(); ++i) {
                // The right neighbour may hang under a different parent, so it is taken from the
                // level list and not from the parent's entries. The last node of a level must have
                // right link 0.
                uint32_t wantRight = i + 1 < lv.size() ? lv[i + 1].pos : 0;
                if (lv[i].right != wantRight)
                    Problem("%s: node %u right link %u, expected %u", name, lv[i].pos, lv[i].right, wantRight);
                if (lv[i].leaf) {
                    uint32_t wantLeft = i > 0 ? lv[i - 1].pos : 0;
                    if (lv[i].left != wantLeft)
                        Problem("%s: leaf %u left link %u, expected %u", name, lv[i].pos, lv[i].left, wantLeft);
                }
            }
            if (!lv.empty() && lv.front().leaf && lv.front().pos != firstLeaf)
                Problem("%s: first leaf %u, header says %u", name, lv.front().pos, firstLeaf);
        }
        if (out.entries.size() != counter)
            Problem("%s: %zu keys, key counter %u", name, out.entries.size(), counter);
    }

    // Follows a free-node chain; every node must be freed and valid.
    std::set<uint32_t> WalkFreeList(const Bytes& file, uint32_t head, const char* name,
                                    const std::function<bool(uint32_t)>& posValid)
    {
        // Returns the nodes seen even when the chain turns out broken, so that the caller can
        // still account for them. The chain runs through the first four bytes of each node, and 0
        // ends it.
        std::set<uint32_t> seen;
        for (uint32_t pos = head; pos != 0;) {
            // Both links are read below, so eight bytes must be present besides the position being
            // acceptable to the caller's test.
            if (!posValid(pos) || static_cast<uint64_t>(pos) + 8 > file.size()) {
                Problem("%s: free list reaches %u, not a node position", name, pos);
                break;
            }
            if (!seen.insert(pos).second) {
                Problem("%s: free list cycles at %u", name, pos);
                break;
            }
            // A missing mark is reported but the chain is followed further, since the set of seen
            // nodes already guarantees that the loop ends.
            if (G32(file, pos + 4) != kFreedLeft)
                Problem("%s: node %u on the free list is not marked freed", name, pos);
            pos = G32(file, pos);
        }
        return seen;
    }

    // Number of levels of the deepest tree walked with this checker: 1 for a lone leaf. It is kept
    // across calls of WalkTree, so it is a maximum over several indexes.
    int deepest = 0;
    std::vector<std::string>& m_problems;
};

// Builds the 248-byte key of the member index: 8 hex digits of the parent id, the kind, and the
// name cut or blank-padded to 239 bytes. Parent 26, kind K and name abc give "0000001AKabc" and
// 236 blanks. Names that agree in their first 239 bytes yield the same key.
std::string MemberKeyOf(uint32_t parent, char kind, const std::string& name)
{
    char digits[9];
    snprintf(digits, sizeof digits, "%08X", parent);
    std::string key(digits);
    key += kind;
    std::string n = name.substr(0, 239);
    n.resize(239, ' ');
    return key + n;
}

}  // namespace

// One problem per line; an empty text means that nothing was recorded.
std::string IndexReport::Text() const
{
    std::string text;
    for (const auto& p : problems)
        text += p + "\n";
    return text;
}

// Checks an index file with any number of members, taking the key layout of each from its header.
// The trees, the free list and the resources are walked separately, and at the end each node
// between the headers and the logical end must have been met exactly once.
IndexReport CheckIndexFile(const std::string& path)
{
    IndexReport r;
    Checker ck(r.problems);
    Bytes idx;
    if (!ReadAll(path, idx) || idx.size() < 128) {
        ck.Problem("cannot read %s", path.c_str());
        return r;
    }
    // Counts the further indexes beside the file's own. Each index has a 128-byte header, so one
    // further member means 256 bytes of headers.
    int members = idx[9];
    if (G16(idx, 0) != 129 || idx[2] != 1 || idx.size() < 128u * (members + 1)) {
        ck.Problem("not an index file");
        return r;
    }
    uint32_t N = G32(idx, 12);
    uint32_t headers = 128u * static_cast<uint32_t>(members + 1);
    // Nodes start at the first multiple of N behind the headers: with N 512, 256 bytes of headers
    // lead to 512 and 640 bytes to 1024.
    uint32_t first = (headers + N - 1) / N * N;
    uint32_t end = G32(idx, 36);
    if (end < first || end > idx.size() || (end - first) % N != 0)
        ck.Problem("logical end %u (size %u, first node %u)", end, static_cast<unsigned>(idx.size()), first);
    // A logical end beyond the file has been reported already; cutting it here keeps the node test
    // from accepting positions outside the buffer.
    end = std::min<uint32_t>(end, static_cast<uint32_t>(idx.size()));
    auto nodePos = [&](uint32_t pos) { return pos >= first && (pos - first) % N == 0 && static_cast<uint64_t>(pos) + N <= end; };
    std::map<uint32_t, int> use;
    for (int m = 0; m <= members; ++m) {
        size_t h = 128u * static_cast<size_t>(m);
        Layout L = MakeLayout(G16(idx, h + 4), idx[h + 6], idx[h + 7], N, static_cast<uint8_t>(m));
        Checker::TreeResult tree;
        std::string name = "member " + std::to_string(m);
        ck.WalkTree(idx, L, G32(idx, h + 40), G32(idx, h + 44), G32(idx, h + 52), name.c_str(), nodePos, tree);
        for (uint32_t n : tree.nodes)
            ++use[n];
        r.keys.emplace_back(tree.entries.begin(), tree.entries.end());
    }
    r.depth = ck.deepest;
    // All indexes of the file share one free list, whose head is in the first header.
    std::set<uint32_t> freed = ck.WalkFreeList(idx, G32(idx, 48), "index file", nodePos);
    r.freeNodes = freed.size();
    for (uint32_t n : freed)
        ++use[n];
    // Resources form a ring that starts and ends at the anchor, with the total length at offset 2
    // and the next position at offset 14. The step limit ends a walk that enters a loop not
    // containing the anchor.
    uint32_t anchor = G32(idx, 56), pos = anchor;
    for (size_t walk = 0; anchor != 0 && walk < 100000; ++walk) {
        if (!nodePos(pos) || G16(idx, pos) != 0xFEFE) {
            ck.Problem("resource %u is not a resource", pos);
            break;
        }
        // A resource can span several nodes, and each one it covers counts as used: a length of
        // 1024 with N 512 accounts for two.
        for (uint32_t q = pos; q < pos + G32(idx, pos + 2); q += N)
            ++use[q];
        pos = G32(idx, pos + 14);
        if (pos == anchor)
            break;
    }
    // Looking up an unseen position yields 0, so a node that nothing refers to is reported just
    // like one claimed twice.
    for (uint32_t p = first; p < end; p += N)
        if (use[p] != 1)
            ck.Problem("node %u used %d times", p, use[p]);
    return r;
}

std::string HostReport::Text() const
{
    std::string text;
    for (const auto& p : problems)
        text += p + "\n";
    return text;
}

namespace {

// Header of one piece of the host file. total includes the header and used does not. owner is the
// position of the owning member's header record, or 0 for the host's own pieces.
struct HostPiece {
    uint16_t mark;
    uint32_t total, used, owner;
};

// A fixed-length member: every piece it owns besides its header record is one record (used
// length R, in use); its deleted-record chain leads through records it owns that start with
// 0xFF, each once; the active count is the number of its records off the chain; it has no
// free-space index and no free pieces.
void CheckFixedMember(Checker& ck, const Bytes& f, const std::map<uint32_t, HostPiece>& pieces, uint32_t pos,
                      const std::string& name)
{
    constexpr uint32_t H = 18;
    const uint32_t h = pos + H;
    const uint32_t R = G16(f, h + 4);
    // A released record must hold the 0xFF byte and a four-byte link, so a record length below 5
    // cannot work.
    if (R < 5 || G32(f, h + 64) != 0 || G32(f, h + 76) != 0)
        ck.Problem("member %s: fixed length %u, free-space root %u, free list %u", name.c_str(), R, G32(f, h + 64),
                   G32(f, h + 76));
    std::set<uint32_t> records;
    for (const auto& [p, pc] : pieces) {
        // The header record names itself as owner, so it has to be left out before the remaining
        // pieces are judged as data records.
        if (pc.owner != pos || p == pos)
            continue;
        if (pc.mark != 0xFAFA || pc.used != R)
            ck.Problem("member %s: piece %u has mark %04X used %u, not a record", name.c_str(), p, pc.mark, pc.used);
        else
            records.insert(p + H);
    }
    std::set<uint32_t> chained;
    // Links name the start of the record's contents, 18 bytes behind the piece position, and the
    // next link follows the 0xFF byte. Membership in records is tested before the image is read,
    // so a stray link is not used as an offset.
    for (uint32_t link = G32(f, h + 100); link != 0; link = G32(f, link + 1)) {
        if (!records.count(link) || f[link] != 0xFF) {
            ck.Problem("member %s: deleted-record chain reaches %u, not a released record", name.c_str(), link);
            break;
        }
        if (!chained.insert(link).second) {
            ck.Problem("member %s: deleted-record chain cycles at %u", name.c_str(), link);
            break;
        }
    }
    size_t active = 0;
    for (uint32_t rec : records)
        if (!chained.count(rec))
            ++active;
    if (G32(f, h + 32) != active)
        ck.Problem("member %s: active count %u, %zu records off the chain", name.c_str(), G32(f, h + 32), active);
}

}  // namespace

// The steps build on one another: the piece map first, then the host's two indexes, whose nodes
// are looked up in it, then the resource chain, which must avoid those nodes, then each member
// found in the directory. Pieces whose owner is no accepted member are reported last.
HostReport CheckSuperfileHost(const std::string& path)
{
    constexpr uint32_t H = 18, kGrid = 8;
    HostReport r;
    Checker ck(r.problems);
    Bytes f;
    if (!ReadAll(path, f) || f.size() < 128) {
        ck.Problem("cannot read %s", path.c_str());
        return r;
    }
    if (G16(f, 0) != 129 || f[2] != 2 || !(f[11] & 2)) {
        ck.Problem("not a superfile host: format %u type %u flags %u", G16(f, 0), f[2], f[11]);
        return r;
    }
    const uint32_t N = G32(f, 12);
    uint32_t end = G32(f, 36);
    if (end < 128 || end % kGrid != 0 || end > 0x7FFFFFFFu) {
        ck.Problem("logical end %u (size %zu) off the grid", end, f.size());
        end = std::min<uint32_t>(end, static_cast<uint32_t>(f.size()));
    }
    // A data file may end before its logical end (space handed out, not written): those bytes
    // read as zeros, as the engine's reads see them.
    if (end > f.size() && end - f.size() < (1u << 26))
        f.resize(end, 0);
    // A gap of 64 MB or more behind the real end of the file was not filled with zeros above. The
    // end is then pulled back to the bytes present.
    end = std::min<uint32_t>(end, static_cast<uint32_t>(f.size()));
    using Piece = HostPiece;
    std::map<uint32_t, Piece> pieces;
    // Pieces adjoin without gaps, so each total leads to the next header. The walk stops at the
    // first bad total because the next position is then unknown; a total of at least H also
    // guarantees progress.
    for (uint32_t p = 128; p < end;) {
        if (p + H > end) {
            ck.Problem("piece header at %u crosses the logical end", p);
            break;
        }
        Piece pc{G16(f, p), G32(f, p + 2), G32(f, p + 6), G32(f, p + 10)};
        // The tests run in this order for a reason: total is known to be at least H before H is
        // subtracted from it, so the unsigned difference cannot wrap.
        if (pc.total < H || pc.total % kGrid != 0 || static_cast<uint64_t>(p) + pc.total > end ||
            pc.used > pc.total - H) {
            ck.Problem("piece at %u has total %u used %u", p, pc.total, pc.used);
            break;
        }
        if (pc.mark != 0xFAFA && pc.mark != 0xFDFD && !(pc.mark == 0xFCFC && pc.owner != 0))
            ck.Problem("piece at %u has mark %04X", p, pc.mark);
        if (pc.mark == 0xFDFD && (pc.used != 0 || pc.owner != 0))
            ck.Problem("free piece at %u has used %u owner %u", p, pc.used, pc.owner);
        pieces[p] = pc;
        p += pc.total;
    }
    // Nodes of both indexes are in-use host pieces of used length N.
    auto nodePos = [&](uint32_t pos) {
        // Trees refer to a node by the position of its contents, while the map is keyed by the
        // piece header 18 bytes before it.
        auto it = pieces.find(pos - H);
        return pos >= 128 + H && it != pieces.end() && it->second.mark == 0xFAFA && it->second.used == N &&
               it->second.owner == 0;
    };
    std::map<uint32_t, int> nodeUse;
    Checker::TreeResult space, directory;
    ck.WalkTree(f, MakeLayout(8, 0, 1, N, 0xFF), G32(f, 64), G32(f, 68), G32(f, 72), "free-space index", nodePos,
                space);
    ck.WalkTree(f, MakeLayout(255, 8, 0, N, 0xFE), G32(f, 104), G32(f, 108), G32(f, 112), "member directory",
                nodePos, directory);
    std::set<uint32_t> spaceFree = ck.WalkFreeList(f, G32(f, 76), "free-space index", nodePos);
    std::set<uint32_t> dirFree = ck.WalkFreeList(f, G32(f, 116), "member directory", nodePos);
    for (const auto* set : {&space.nodes, &spaceFree})
        for (uint32_t n : *set)
            ++nodeUse[n];
    // Must be taken before the directory's nodes are added: the count of directory nodes is found
    // further down by subtracting this one from the total.
    r.spaceNodes = nodeUse.size();
    for (const auto* set : {&directory.nodes, &dirFree})
        for (uint32_t n : *set)
            ++nodeUse[n];
    r.directoryNodes = nodeUse.size() - r.spaceNodes;
    // A count of 2 means that a node sits in both indexes, or in a tree and on a free list at
    // once.
    for (const auto& [n, count] : nodeUse)
        if (count != 1)
            ck.Problem("node %u reached %d times", n, count);
    std::set<uint32_t> indexedFree;
    // The key is the piece length followed by its position, both big-endian. This loop checks that
    // each entry names a real free piece, and the next one that each of the host's free pieces has
    // an entry.
    for (const auto& [key, pos] : space.entries) {
        auto it = pieces.find(pos);
        if (it == pieces.end() || it->second.mark != 0xFDFD || it->second.total != BE32(key.data()))
            ck.Problem("free-space index: (%u, %u) is not a free piece of that length", BE32(key.data()), pos);
        else if (!indexedFree.insert(pos).second)
            ck.Problem("free-space index: piece %u entered twice", pos);
    }
    for (const auto& [pos, pc] : pieces)
        if (pc.mark == 0xFDFD) {
            ++r.freePieces;
            if (!indexedFree.count(pos))
                ck.Problem("free piece %u missing from the free-space index", pos);
        }
    // The resource chain: records of the host, closed and linked both ways.
    std::set<uint32_t> resources;
    for (uint32_t anchor = G32(f, 56), pos = anchor; anchor != 0;) {
        auto it = pieces.find(pos);
        // The resource fields end at offset 22, hence the minimum length. An index node has the
        // same piece mark as a record and must be ruled out through nodeUse.
        if (it == pieces.end() || it->second.mark != 0xFAFA || it->second.used < 22 || nodeUse.count(pos + H)) {
            ck.Problem("resource %u is not a record", pos);
            break;
        }
        if (G16(f, pos + H) != 0xFEFE)
            ck.Problem("resource %u has no resource mark", pos);
        if (!resources.insert(pos).second) {
            ck.Problem("resource chain cycles at %u", pos);
            break;
        }
        uint32_t next = G32(f, pos + H + 14);
        // The back link is read only when the successor is a known piece. An unknown successor is
        // reported on the next turn of the loop.
        if (pieces.count(next) && G32(f, next + H + 18) != pos)
            ck.Problem("resource %u's successor does not point back", pos);
        pos = next;
        if (pos == anchor)
            break;
    }
    std::set<uint32_t> memberRecords;
    for (const auto& [key, pos] : directory.entries) {
        std::string name(key.begin(), key.end());
        // For a name of blanks alone the search returns npos, and npos + 1 is 0, so the whole
        // string is erased and the name becomes empty.
        name.erase(name.find_last_not_of(' ') + 1);
        r.members.emplace_back(name, pos);
        auto it = pieces.find(pos);
        if (it == pieces.end() || it->second.mark != 0xFAFA || it->second.owner != pos || it->second.used < 128 ||
            nodeUse.count(pos + H) || resources.count(pos)) {
            ck.Problem("member directory: %s leads to %u, not a member's header record", name.c_str(), pos);
            continue;
        }
        // Reached only by members whose header record passed. Pieces owned by a rejected member
        // are therefore reported again at the end as having no member.
        memberRecords.insert(pos);
        // The member's header and its own free-space index, whose nodes and free pieces it owns.
        const uint32_t h = pos + H;
        if (G16(f, h) != 129 || f[h + 2] > 2 || G32(f, h + 36) != 0)
            ck.Problem("member %s: header format %u type %u logical end %u", name.c_str(), G16(f, h), f[h + 2],
                       G32(f, h + 36));
        // Type 0 is a member of fixed-length records, type 1 an index, and type 2 falls through to
        // the variable-length checks below.
        if (f[h + 2] == 0) {
            CheckFixedMember(ck, f, pieces, pos, name);
            continue;
        }
        const uint32_t owner = pos;   // clang 14 (the native fuzz build) cannot capture a structured binding
        auto memberNode = [&, owner](uint32_t n) {
            auto pc = pieces.find(n - H);
            return n >= 128 + H && pc != pieces.end() && pc->second.mark == 0xFAFA && pc->second.used == N &&
                   pc->second.owner == owner;
        };
        if (f[h + 2] == 1) {
            // An index-file member: the B-tree and free-node list of each of its indexes (the
            // member's own and its further ones, headers at 128-byte steps in its header
            // record), whose nodes are all it owns.
            const uint32_t further = f[h + 9];
            // The record must have room for all headers before they are read: with 2 further
            // indexes, 384 bytes.
            if (further > 31 || f[h + 10] != 0 || it->second.used < 128 * (1 + further)) {
                ck.Problem("member %s: %u further indexes, member number %u, header record of %u bytes",
                           name.c_str(), further, f[h + 10], it->second.used);
                continue;
            }
            std::set<uint32_t> nodes;
            for (uint32_t k = 0; k <= further; ++k) {
                const uint32_t hk = h + 128 * k;
                std::string what = "member " + name + " index " + std::to_string(k);
                if (k > 0 && (G16(f, hk) != 129 || f[hk + 2] != 1 || f[hk + 9] != 0 || f[hk + 10] != k)) {
                    ck.Problem("%s: header format %u type %u members %u number %u", what.c_str(), G16(f, hk),
                               f[hk + 2], f[hk + 9], f[hk + 10]);
                    continue;
                }
                Checker::TreeResult tree;
                ck.WalkTree(f, MakeLayout(G16(f, hk + 4), f[hk + 6], f[hk + 7], N, static_cast<uint8_t>(k)),
                            G32(f, hk + 40), G32(f, hk + 44), G32(f, hk + 52), what.c_str(), memberNode, tree);
                std::set<uint32_t> freed = ck.WalkFreeList(f, G32(f, hk + 48), what.c_str(), memberNode);
                // The insertion fails when an index walked earlier has already claimed the node;
                // the second test finds a node that is in this tree and on this index's own free
                // list.
                for (uint32_t n : tree.nodes)
                    if (!nodeUse.emplace(n, 1).second || freed.count(n))
                        ck.Problem("%s: node %u reached twice", what.c_str(), n);
                for (uint32_t n : freed)
                    if (!nodeUse.emplace(n, 1).second)
                        ck.Problem("%s: node %u reached twice", what.c_str(), n);
                nodes.insert(tree.nodes.begin(), tree.nodes.end());
                nodes.insert(freed.begin(), freed.end());
            }
            // Runs after all indexes of the member, since a piece belongs legitimately to it if
            // any one of them uses it as a node.
            for (const auto& [p, pc] : pieces)
                if (pc.owner == pos && p != pos && !nodes.count(p + H))
                    ck.Problem("member %s: piece %u is none of its nodes", name.c_str(), p);
            continue;
        }
        std::string what = "member " + name + " free-space index";
        Checker::TreeResult mspace;
        ck.WalkTree(f, MakeLayout(8, 0, 1, N, 0xFF), G32(f, h + 64), G32(f, h + 68), G32(f, h + 72), what.c_str(),
                    memberNode, mspace);
        std::set<uint32_t> mfree = ck.WalkFreeList(f, G32(f, h + 76), what.c_str(), memberNode);
        for (uint32_t n : mspace.nodes)
            if (!nodeUse.emplace(n, 1).second || mfree.count(n))
                ck.Problem("%s: node %u reached twice", what.c_str(), n);
        // Entered without a message: a free node that is also in this member's tree was reported
        // by the loop before.
        for (uint32_t n : mfree)
            nodeUse.emplace(n, 1);
        std::set<uint32_t> entered;
        for (const auto& [k, at] : mspace.entries) {
            auto pc = pieces.find(at);
            // Free space inside a member carries its own mark and still names the member as owner,
            // unlike the host's free pieces, which have owner 0. The insertion comes last, so that
            // only an otherwise correct entry is recorded.
            if (pc == pieces.end() || pc->second.mark != 0xFCFC || pc->second.owner != pos ||
                pc->second.total != BE32(k.data()) || !entered.insert(at).second)
                ck.Problem("%s: (%u, %u) is not a free piece of the member", what.c_str(), BE32(k.data()), at);
        }
        for (const auto& [p, pc] : pieces)
            if (pc.mark == 0xFCFC && pc.owner == pos && !entered.count(p))
                ck.Problem("%s: free piece %u missing", what.c_str(), p);
        // Its resource chain: records it owns, closed and linked both ways.
        std::set<uint32_t> memberResources;
        for (uint32_t anchor = G32(f, h + 56), at = anchor; anchor != 0;) {
            auto rc = pieces.find(at);
            if (rc == pieces.end() || rc->second.mark != 0xFAFA || rc->second.owner != pos || at == pos ||
                rc->second.used < 22 || G16(f, at + H) != 0xFEFE) {
                ck.Problem("member %s: resource %u is not a resource record of the member", name.c_str(), at);
                break;
            }
            if (!memberResources.insert(at).second) {
                ck.Problem("member %s: resource chain cycles at %u", name.c_str(), at);
                break;
            }
            uint32_t next = G32(f, at + H + 14);
            if (pieces.count(next) && G32(f, next + H + 18) != at)
                ck.Problem("member %s: resource %u's successor does not point back", name.c_str(), at);
            at = next;
            if (at == anchor)
                break;
        }
    }
    // Catches pieces left behind by a member that the directory no longer lists, which no
    // per-member check would visit.
    for (const auto& [p, pc] : pieces)
        if (pc.owner != 0 && !memberRecords.count(pc.owner))
            ck.Problem("piece at %u owned by %u, no member of the directory", p, pc.owner);
    return r;
}

std::string Report::Text() const
{
    std::string text;
    for (const auto& p : problems)
        text += p + "\n";
    return text;
}

// Checks the data file by itself, then the index file by itself, then the records against both
// indexes. It gives up early only when a file cannot be read or is shorter than its headers;
// otherwise it goes on after a finding, so one run shows independent problems together.
Report CheckDatabase(const std::string& base)
{
    Report r;
    Checker ck(r.problems);
    Bytes dat, idx;
    if (!ReadAll(base + ".dat", dat) || !ReadAll(base + ".idx", idx)) {
        ck.Problem("cannot read the files of %s", base.c_str());
        return r;
    }
    r.dataSize = static_cast<int64_t>(dat.size());
    r.indexSize = static_cast<int64_t>(idx.size());
    if (dat.size() < 128 || idx.size() < 256) {
        ck.Problem("files shorter than their headers");
        return r;
    }

    // ---- data file ----
    if (G16(dat, 0) != 129 || dat[2] != 2)
        ck.Problem("data file header: format %u type %u", G16(dat, 0), dat[2]);
    uint32_t N = G32(dat, 12);
    uint32_t dataEnd = G32(dat, 36);
    if (dataEnd < 128 || dataEnd > dat.size())
        ck.Problem("data file logical end %u outside 128..%zu", dataEnd, dat.size());
    dataEnd = std::min<uint32_t>(dataEnd, static_cast<uint32_t>(dat.size()));
    struct Piece {
        uint16_t mark;
        uint32_t total, used;
    };
    std::map<uint32_t, Piece> pieces;
    // Pieces begin behind the 128-byte file header. Their own header here is 10 bytes (mark,
    // total, used) and has no owner, unlike the 18 bytes in a superfile host.
    uint32_t p = 128;
    while (p < dataEnd) {
        if (p + 10 > dataEnd) {
            ck.Problem("data file: piece header at %u crosses the logical end", p);
            break;
        }
        Piece pc{G16(dat, p), G32(dat, p + 2), G32(dat, p + 6)};
        if (pc.total < 10 || static_cast<uint64_t>(p) + pc.total > dataEnd || pc.used > pc.total - 10) {
            ck.Problem("data file: piece at %u has total %u used %u", p, pc.total, pc.used);
            break;
        }
        if (pc.mark != 0xFAFA && pc.mark != 0xFDFD && pc.mark != 0xFBBF)
            ck.Problem("data file: piece at %u has mark %04X", p, pc.mark);
        if (pc.mark == 0xFDFD && pc.used != 0)
            ck.Problem("data file: free piece at %u has used length %u", p, pc.used);
        // A piece with the node mark holds exactly one node of the free-space index, so its size
        // is fixed by N.
        if (pc.mark == 0xFBBF && (pc.total != N + 10 || pc.used != N))
            ck.Problem("data file: node piece at %u has total %u used %u", p, pc.total, pc.used);
        pieces[p] = pc;
        p += pc.total;
    }

    // Free-space index of the data file.
    Layout spaceLayout = MakeLayout(8, 0, 1, N, 0xFF);
    // The first possible node is at 138: 128 bytes of file header and 10 of piece header.
    auto spacePos = [&](uint32_t pos) {
        auto it = pieces.find(pos - 10);
        return pos >= 138 && it != pieces.end() && it->second.mark == 0xFBBF;
    };
    Checker::TreeResult space;
    ck.WalkTree(dat, spaceLayout, G32(dat, 64), G32(dat, 68), G32(dat, 72), "free-space index", spacePos, space);
    std::set<uint32_t> spaceFree = ck.WalkFreeList(dat, G32(dat, 76), "free-space index", spacePos);
    std::set<uint32_t> indexedFree;
    for (const auto& [key, pos] : space.entries) {
        uint32_t len = BE32(key.data());
        auto it = pieces.find(pos);
        if (it == pieces.end() || it->second.mark != 0xFDFD || it->second.total != len)
            ck.Problem("free-space index: (%u, %u) is not a free piece of that length", len, pos);
        else if (!indexedFree.insert(pos).second)
            ck.Problem("free-space index: piece %u entered twice", pos);
    }
    for (const auto& [pos, pc] : pieces) {
        if (pc.mark == 0xFDFD) {
            ++r.freePieces;
            r.freeBytes += pc.total;
            if (!indexedFree.count(pos))
                ck.Problem("data file: free piece %u (%u bytes) missing from the free-space index", pos, pc.total);
        }
        if (pc.mark == 0xFBBF) {
            ++r.spaceNodes;
            uint32_t node = pos + 10;
            // The sum is 0 for a node nobody refers to and 2 for one that is in the tree and on
            // the free list; both are wrong.
            if (space.nodes.count(node) + spaceFree.count(node) != 1)
                ck.Problem("data file: node piece %u is neither in the free-space index nor on its free list", pos);
        }
    }

    // Resources of the data file.
    std::set<uint32_t> dataResources;
    {
        uint32_t anchor = G32(dat, 56);
        uint32_t pos = anchor;
        for (size_t walk = 0; anchor != 0; ++walk) {
            auto it = pieces.find(pos);
            if (it == pieces.end() || it->second.mark != 0xFAFA || it->second.used < 22) {
                ck.Problem("data file: resource %u is not a record", pos);
                break;
            }
            if (G16(dat, pos + 10) != 0xFEFE)
                ck.Problem("data file: resource %u has no resource mark", pos);
            if (!dataResources.insert(pos).second || walk > pieces.size()) {
                ck.Problem("data file: resource chain cycles at %u", pos);
                break;
            }
            uint32_t next = G32(dat, pos + 10 + 14);
            if (next != anchor && pieces.count(next) && G32(dat, next + 10 + 18) != pos)
                ck.Problem("data file: resource %u's successor does not point back", pos);
            pos = next;
            if (pos == anchor)
                break;
        }
    }

    // ---- index file ----
    if (G16(idx, 0) != 129 || idx[2] != 1 || idx[9] != 1 || G16(idx, 4) != 8 || idx[6] != 0 || idx[7] != 0)
        ck.Problem("index file header: format %u type %u members %u key length %u", G16(idx, 0), idx[2], idx[9],
                   G16(idx, 4));
    // The second header, at offset 128, describes the member index. Its key length of 248 is what
    // MemberKeyOf produces, and key type 8 means that trailing blanks are suppressed.
    if (G16(idx, 128) != 129 || idx[128 + 10] != 1 || G16(idx, 128 + 4) != 248 || idx[128 + 6] != 8)
        ck.Problem("member index header: format %u member %u key length %u key type %u", G16(idx, 128),
                   idx[128 + 10], G16(idx, 132), idx[134]);
    uint32_t nodeSize = G32(idx, 12);
    // A damaged header may give a node size of 0, so the division is guarded here. Below, nodePos
    // rejects any position and the loops over nodes do not run in that case.
    uint32_t first = nodeSize ? (256 + nodeSize - 1) / nodeSize * nodeSize : 256;
    uint32_t indexEnd = G32(idx, 36);
    if (indexEnd < first || indexEnd > idx.size() || (nodeSize && (indexEnd - first) % nodeSize != 0))
        ck.Problem("index file logical end %u (size %zu, first node %u)", indexEnd, idx.size(), first);
    indexEnd = std::min<uint32_t>(indexEnd, static_cast<uint32_t>(idx.size()));
    auto nodePos = [&](uint32_t pos) {
        return nodeSize && pos >= first && (pos - first) % nodeSize == 0 && static_cast<uint64_t>(pos) + nodeSize <= indexEnd;
    };
    Checker::TreeResult ids, members;
    Layout idLayout = MakeLayout(8, 0, 0, nodeSize, 0);
    Layout memberLayout = MakeLayout(248, 8, 0, nodeSize, 1);
    ck.WalkTree(idx, idLayout, G32(idx, 40), G32(idx, 44), G32(idx, 52), "id index", nodePos, ids);
    ck.WalkTree(idx, memberLayout, G32(idx, 128 + 40), G32(idx, 128 + 44), G32(idx, 128 + 52), "member index",
                nodePos, members);
    // Both indexes return their nodes to one list, headed in the first header, so it is walked
    // once and counted together with the two trees.
    std::set<uint32_t> indexFree = ck.WalkFreeList(idx, G32(idx, 48), "index file", nodePos);
    std::map<uint32_t, int> use;
    for (uint32_t n : ids.nodes) ++use[n];
    for (uint32_t n : members.nodes) ++use[n];
    for (uint32_t n : indexFree) ++use[n];
    {
        uint32_t anchor = G32(idx, 56), pos = anchor;
        for (size_t walk = 0; anchor != 0 && walk < 100000; ++walk) {
            if (!nodePos(pos) || G16(idx, pos) != 0xFEFE) {
                ck.Problem("index file: resource %u is not a resource", pos);
                break;
            }
            uint32_t space = G32(idx, pos + 2);
            for (uint32_t q = pos; q < pos + space && nodeSize; q += nodeSize)
                ++use[q];
            pos = G32(idx, pos + 14);
            if (pos == anchor)
                break;
        }
    }
    for (uint32_t pos = first; nodeSize && pos < indexEnd; pos += nodeSize) {
        int u = use.count(pos) ? use[pos] : 0;
        if (u != 1)
            ck.Problem("index file: node %u used %d times", pos, u);
    }

    // ---- tree records ----
    std::map<uint32_t, uint32_t> keyById;   // id -> record position
    // An in-use piece that is not a resource must be a tree record: kind byte, four-byte parent
    // id, name ending in a zero byte, then a number or a text.
    for (const auto& [pos, pc] : pieces) {
        if (pc.mark != 0xFAFA || dataResources.count(pos))
            continue;
        const uint8_t* d = dat.data() + pos + 10;
        uint32_t len = pc.used;
        TreeRecord rec;
        rec.position = pos;
        // The search starts at offset 5 because the parent id before it may contain zero bytes.
        // The length is tested first, so that len - 5 cannot wrap.
        const void* nul = len >= 6 ? memchr(d + 5, 0, len - 5) : nullptr;
        if (len < 6 || (d[0] != 'K' && d[0] != 'S' && d[0] != 'I') || !nul) {
            ck.Problem("record %u is not a tree record", pos);
            continue;
        }
        rec.kind = static_cast<char>(d[0]);
        rec.parent = G32(dat, pos + 11);
        size_t nameEnd = static_cast<size_t>(static_cast<const uint8_t*>(nul) - d);
        rec.name.assign(reinterpret_cast<const char*>(d) + 5, nameEnd - 5);
        if (rec.kind == 'S') {
            // The first zero byte behind the name must be the last byte of the record. For name
            // "ab" and text "xyz", nameEnd is 7, the text takes 8 to 10, the closing zero is at 11
            // and len is 12, which gives a text length of 12 - 7 - 2 = 3.
            if (nameEnd + 1 >= len || d[len - 1] != 0 || memchr(d + nameEnd + 1, 0, len - nameEnd - 1) != d + len - 1) {
                ck.Problem("string record %u has a broken text", pos);
                continue;
            }
            rec.text.assign(reinterpret_cast<const char*>(d) + nameEnd + 1, len - nameEnd - 2);
            ++r.values;
        } else {
            if (nameEnd + 5 != len) {
                ck.Problem("record %u has length %u for its kind", pos, len);
                continue;
            }
            rec.number = G32(dat, pos + 10 + static_cast<uint32_t>(nameEnd) + 1);
            if (rec.kind == 'K') {
                ++r.keys;
                // On a repeated id the map keeps the record found first, while both records stay
                // in the report.
                if (!keyById.emplace(rec.number, pos).second)
                    ck.Problem("two key records with id %u", rec.number);
            } else {
                ++r.values;
            }
        }
        // Malformed records have been skipped before this point, so an index entry that leads to
        // one of them is reported below as well.
        r.records[pos] = rec;
    }
    r.idKeys = ids.entries.size();
    r.memberKeys = members.entries.size();
    std::map<uint32_t, int> idRefs, memberRefs;
    for (const auto& [key, pos] : ids.entries) {
        char digits[9] = {};
        // The id index stores ids as 8 hex digits of text without a terminator; the ninth, zeroed
        // byte of the array supplies it for sscanf.
        memcpy(digits, key.data(), 8);
        unsigned id = 0;
        auto it = r.records.find(pos);
        if (sscanf(digits, "%8X", &id) != 1 || it == r.records.end() || it->second.kind != 'K' ||
            it->second.number != id)
            ck.Problem("id key %s does not point to its key record (%u)", digits, pos);
        // Counted even when the entry was wrong, because the later check is about how many entries
        // lead to a record, not whether their keys fit.
        ++idRefs[pos];
    }
    for (const auto& [key, pos] : members.entries) {
        auto it = r.records.find(pos);
        std::string k(key.begin(), key.end());
        // The expected key is rebuilt from the record and compared in full, so a changed parent,
        // kind or name without a matching index entry shows up here.
        if (it == r.records.end() || MemberKeyOf(it->second.parent, it->second.kind, it->second.name) != k)
            ck.Problem("member key %.20s... does not point to its record (%u)", k.c_str(), pos);
        ++memberRefs[pos];
    }
    uint32_t maxId = 0;
    bool haveRoot = false, haveCounter = false;
    uint32_t counter = 0;
    for (const auto& [pos, rec] : r.records) {
        // Each record, key or value, needs exactly one member key. A record that no entry leads to
        // yields 0 from the map and is reported.
        if (memberRefs[pos] != 1)
            ck.Problem("record %u (%c '%s') has %d member keys", pos, rec.kind, rec.name.c_str(), memberRefs[pos]);
        if (rec.kind == 'K') {
            if (idRefs[pos] != 1)
                ck.Problem("key record %u ('%s') has %d id keys", pos, rec.name.c_str(), idRefs[pos]);
            maxId = std::max(maxId, rec.number);
        } else if (idRefs[pos] != 0) {
            ck.Problem("value record %u has an id key", pos);
        }
        // The root is the one record whose parent is FFFFFFFF; it must be a key with id 0 and an
        // empty name. haveRoot makes a second such record an error.
        if (rec.parent == 0xFFFFFFFFu) {
            if (rec.kind != 'K' || rec.number != 0 || !rec.name.empty() || haveRoot)
                ck.Problem("record %u claims to be the root", pos);
            haveRoot = true;
        } else if (!keyById.count(rec.parent)) {
            ck.Problem("record %u ('%s') has no parent %u", pos, rec.name.c_str(), rec.parent);
        }
        // The id counter is an ordinary integer value stored directly under the root, whose id is
        // 0.
        if (rec.parent == 0 && rec.kind == 'I' && rec.name == "_.Next Id Value") {
            haveCounter = true;
            counter = rec.number;
        }
    }
    if (!haveRoot)
        ck.Problem("no root record");
    // The counter must lie strictly above the highest id present: with a highest id of 26, a
    // counter of 26 is reported and 27 is accepted.
    if (!haveCounter)
        ck.Problem("no id counter");
    else if (counter <= maxId)
        ck.Problem("id counter %u not above the highest id %u", counter, maxId);
    return r;
}

}  // namespace krcheck
