// B-tree key operations that change an index: AddKey and DeleteIndexKey with their full forms,
// and the descent they share with the finds (index_scan.cpp).
//
// The tree: every leaf carries a high key, the highest key it may hold (all 0xFF for the
// rightmost); a non-leaf entry's key is the high key of the child it points to, and the last entry
// of the rightmost node of a level is all 0xFF. Nodes of a level are chained through right links
// (leaves also through left links), so a key above a node's range is found by moving right.
//
// Adding: descend to the leaf, insert, and while a node is over its limits split it: the upper
// entries move to a new right neighbour, the left node's high key becomes the last key it keeps
// (the separator), and the parent's entry for the old node is repointed to the new node with
// (separator, old node) inserted before it. A split root gets a new root above it. When no node
// can be had, the insertion is undone (at the leaf) or the split stays reachable through the
// right link (above it), so the index remains searchable.
//
// Deleting: remove the entry from its leaf. An emptied leaf with neighbours on both sides is
// unlinked and freed, and its entry removed from the parents; a parent that loses its last entry
// passes its new high key up, and a parent left empty is freed in turn. With compressed keys a
// leaf is kept (empty) when a separator would have to grow in a node that has no room for it.
#include "kr_keys.h"

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_nodes.h"

#include <algorithm>
#include <cstring>

namespace kr {

namespace {

// Entry size bound of a node kind (used for room checks).
int MaxEntry(const KeyLayout& lay, bool leaf)
{
    bool ptr = !leaf || LeafHasPointer(lay);
    return (ptr ? 4 : 0) + lay.c + lay.keyLen;
}

bool Over(const NodeBuffer* nb)
{
    return nb->used > nb->AreaLimit() || nb->count > nb->EntryLimit();
}

// Number of entries to keep in the left node of a split of n entries by rule, corrected so that
// both halves fit their node's limits whatever the entry sizes.
int SplitCount(const NodeBuffer* nb, int rule)
{
    const int n = nb->count;
    int s = rule == 0 ? (n + 1) / 2 : (rule == 1 ? n * 6 / 7 : n / 7 + 1);
    s = std::clamp(s, 1, n - 1);
    const KeyLayout& lay = nb->ix->lay;
    bool hasPtr = !nb->leaf || LeafHasPointer(lay);
    std::vector<int> size(static_cast<size_t>(n) + 1, 0), sum(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        size[static_cast<size_t>(i)] = EntrySize(lay, hasPtr, i > 1 ? nb->Key(i - 1) : nullptr, nb->Key(i));
        sum[static_cast<size_t>(i)] = sum[static_cast<size_t>(i - 1)] + size[static_cast<size_t>(i)];
    }
    auto left = [&](int k) { return sum[static_cast<size_t>(k)]; };
    auto right = [&](int k) {
        return EntrySize(lay, hasPtr, nullptr, nb->Key(k + 1)) + sum[static_cast<size_t>(n)] -
               sum[static_cast<size_t>(k + 1)];
    };
    const int limit = nb->AreaLimit();
    const int entries = nb->EntryLimit();
    while (s > 1 && (left(s) > limit || s > entries))
        --s;
    while (s < n - 1 && (right(s) > limit || n - s > entries))
        ++s;
    return s;
}

// Moves entries s+1..count of nb into fresh (its new right neighbour) and links them.
void SplitInto(NodeBuffer* nb, NodeBuffer* fresh, int s)
{
    const size_t K = static_cast<size_t>(nb->ix->lay.keyLen);
    const int n = nb->count;
    fresh->keys.assign(nb->keys.begin() + static_cast<long>(static_cast<size_t>(s) * K),
                       nb->keys.begin() + static_cast<long>(static_cast<size_t>(n) * K));
    fresh->ptr.assign(nb->ptr.begin() + s, nb->ptr.begin() + n);
    fresh->count = n - s;
    nb->keys.resize(static_cast<size_t>(s) * K);
    nb->ptr.resize(static_cast<size_t>(s));
    nb->count = s;
    if (nb->leaf) {
        fresh->high = nb->high;
        memcpy(nb->high.data(), nb->Key(s), K);
        fresh->left = nb->pos;
    } else {
        fresh->left = 0;
    }
    fresh->right = nb->right;
    nb->right = fresh->pos;
    nb->used = NodeBytes(nb);
    fresh->used = NodeBytes(fresh);
}

// Entry of parent that points to child, 0 when none.
int FindChildEntry(const NodeBuffer* parent, uint32_t child)
{
    for (int j = 1; j <= parent->count; ++j)
        if (parent->ptr[static_cast<size_t>(j - 1)] == child)
            return j;
    return 0;
}

// Splits node (already holding the new entry at insertedAt) and its ancestors as needed.
// *takenBack: the leaf could not be split and the new entry was removed again; after any other
// failure (a node write) the entry stands in the cache.
int SplitUpwards(Index* ix, NodeRef& nodeRef, Path& path, int rule, int insertedAt, bool* takenBack)
{
    *takenBack = false;
    const size_t K = static_cast<size_t>(ix->lay.keyLen);
    std::vector<uint8_t> sep(K);
    bool atLeaf = true;
    NodeRef cur;
    cur.Reset(nodeRef.get());
    while (Over(cur.get())) {
        NodeBuffer* nb = cur.get();
        // Every node this level needs is had before it changes: the new right node, the leaf's
        // right neighbour (its left link), and the parent or a new root. When one cannot be had
        // (no space, a failed read or write), the insertion is undone (at the leaf) or the split
        // below stays reachable through its right link (above it), and a node taken is freed.
        NodeRef fresh(NewNode(ix, nb->leaf));
        NodeRef right, parent, root;
        int rc = 0;
        if (!fresh)
            rc = EngineError() ? EngineError() : kErrNoMemory;
        if (!rc && nb->leaf && nb->right) {
            right.Reset(GetNode(kGetRead, nb->right, ix));
            if (!right)
                rc = EngineError() ? EngineError() : kErrRead;
        }
        if (!rc && path.depth == 0) {
            root.Reset(NewNode(ix, false));
            if (!root)
                rc = EngineError() ? EngineError() : kErrNoMemory;
        } else if (!rc) {
            parent.Reset(GetNode(kGetRead, path.lv[path.depth - 1].pos, ix));
            if (!parent)
                rc = EngineError() ? EngineError() : kErrRead;
        }
        if (rc) {
            if (fresh)
                FreeNode(fresh.get(), fresh->pos);
            if (atLeaf) {
                RemoveEntry(nb, insertedAt);
                *takenBack = true;
            } else {
                uint32_t child = nb->ptr[static_cast<size_t>(insertedAt - 1)];
                RemoveEntry(nb, insertedAt);
                nb->ptr[static_cast<size_t>(insertedAt - 1)] = child;
            }
            PutNode(nb, 0);
            return SetError(rc);
        }
        // Keys added at the far end of an index (increasing ids, the newest session's values)
        // would leave every left node half empty under the even split: the rightmost node keeps
        // six sevenths instead.
        int effectiveRule = rule;
        if (rule == 0 && nb->right == 0 && insertedAt * 4 >= nb->count * 3)
            effectiveRule = 1;
        int s = SplitCount(nb, effectiveRule);
        SplitInto(nb, fresh.get(), s);
        memcpy(sep.data(), nb->Key(s), K);
        if (right) {
            right->left = fresh->pos;
            PutNode(right.get(), 0);
        }
        PutNode(nb, 1);
        PutNode(fresh.get(), 1);
        if (root) {
            std::vector<uint8_t> top(K, 0xFF);
            InsertEntry(root.get(), 1, sep.data(), nb->pos);
            InsertEntry(root.get(), 2, top.data(), fresh->pos);
            ix->SetRoot(root->pos);
            return PutNode(root.get(), 1);
        }
        --path.depth;
        if (parent->leaf || parent->Freed())
            return ReportInternal(kFailAddDescent);
        int j = FindChildEntry(parent.get(), nb->pos);
        if (j == 0)
            return ReportInternal(kFailAddDescent);
        parent->ptr[static_cast<size_t>(j - 1)] = fresh->pos;
        InsertEntry(parent.get(), j, sep.data(), nb->pos);
        insertedAt = j;
        atLeaf = false;
        cur.Reset(parent.get());
    }
    return PutNode(cur.get(), 1);
}

// True when freeing the emptied leaf below path would never make a separator grow in a node
// without room for it (only compression can make a replacement key longer).
bool CanFreeLeaf(Index* ix, const Path& path)
{
    const KeyLayout& lay = ix->lay;
    if (lay.c == 0)
        return true;
    int room = MaxEntry(lay, false) * ((lay.keyType & kKeyLeadCompress) ? 2 : 1);
    int level = path.depth - 1;
    while (level >= 0) {
        NodeBuffer* p = GetNode(kGetRead, path.lv[level].pos, ix);
        if (!p || p->leaf)
            return false;
        int j = path.lv[level].entry;
        if (p->count == 1) {   // emptied in turn: its own entry goes one level up
            if (level == 0)
                return false;
            --level;
            continue;
        }
        if (j != p->count)
            return true;
        for (int lv = level - 1; lv >= 0; --lv) {   // the new last key travels up
            NodeBuffer* g = GetNode(kGetRead, path.lv[lv].pos, ix);
            if (!g || g->leaf)
                return false;
            if (g->used + room > g->AreaLimit())
                return false;
            if (path.lv[lv].entry != g->count)
                return true;
        }
        return true;
    }
    return false;
}

// The node left of the one at depth `level` of the path (the rightmost node of the subtree to its
// left), or null when it is the first of its level.
NodeBuffer* LeftNeighbour(Index* ix, const Path& path, int level)
{
    int lv = level - 1;
    while (lv >= 0 && path.lv[lv].entry <= 1)
        --lv;
    if (lv < 0)
        return nullptr;
    NodeBuffer* nb = GetNode(kGetRead, path.lv[lv].pos, ix);
    if (!nb || nb->leaf || path.lv[lv].entry - 1 > nb->count)
        return nullptr;
    uint32_t pos = nb->ptr[static_cast<size_t>(path.lv[lv].entry - 2)];
    for (int d = lv + 1; d < level; ++d) {
        nb = GetNode(kGetRead, pos, ix);
        if (!nb || nb->leaf || nb->count == 0)
            return nullptr;
        pos = nb->ptr[static_cast<size_t>(nb->count - 1)];
    }
    return GetNode(kGetRead, pos, ix);
}

// Removes the entry for child (freed, whose right neighbour was childRight) from the node at depth
// level of the path, and repairs the levels above.
int RemoveChildEntry(Index* ix, Path& path, int level, uint32_t child, uint32_t childRight)
{
    NodeRef p(GetNode(kGetRead, path.lv[level].pos, ix));
    if (!p)
        return EngineError();
    if (p->leaf || p->Freed())
        return ReportInternal(kFailDeleteDescent);
    int j = FindChildEntry(p.get(), child);
    if (j == 0)
        return ReportInternal(kFailDeleteDescent);
    if (p->pos == ix->Root() && p->count < 3) {
        // The root would keep one entry: the freed child's right neighbour becomes the root.
        if (j != 1)
            return ReportInternal(kFailRootCollapse);
        if (childRight == 0)
            return ReportInternal(kFailEmptyLevel);
        ix->SetRoot(childRight);
        return FreeNode(p.get(), p->pos);
    }
    bool wasLast = j == p->count;
    RemoveEntry(p.get(), j);
    if (p->count == 0) {
        if (level == 0)
            return ReportInternal(kFailEmptyLevel);
        NodeRef left(LeftNeighbour(ix, path, level));
        if (left && left->right == p->pos) {
            left->right = p->right;
            PutNode(left.get(), 0);
        }
        uint32_t pos = p->pos, right = p->right;
        int rc = FreeNode(p.get(), pos);
        if (rc)
            return rc;
        return RemoveChildEntry(ix, path, level - 1, pos, right);
    }
    int rc = PutNode(p.get(), 1);
    if (rc || !wasLast)
        return rc;
    // The node's high key is now its new last key: the separators above follow it.
    const size_t K = static_cast<size_t>(ix->lay.keyLen);
    std::vector<uint8_t> newHigh(p->Key(p->count), p->Key(p->count) + K);
    uint32_t below = p->pos;
    for (int lv = level - 1; lv >= 0; --lv) {
        NodeRef g(GetNode(kGetRead, path.lv[lv].pos, ix));
        if (!g)
            return EngineError();
        int e = FindChildEntry(g.get(), below);
        if (e == 0)
            return ReportInternal(kFailDeleteDescent);
        uint32_t ptr = g->ptr[static_cast<size_t>(e - 1)];
        RemoveEntry(g.get(), e);
        InsertEntry(g.get(), e, newHigh.data(), ptr);
        if ((rc = PutNode(g.get(), 1)) != 0)
            return rc;
        if (e != g->count)
            break;
        below = g->pos;
    }
    return 0;
}

}  // namespace

NodeBuffer* DescendToLeaf(Index* ix, const uint8_t* key, Path& path, DescentSite site, bool* movedRight)
{
    for (int restarts = 0;; ++restarts) {
        if (restarts > node::kMaxRestarts) {
            ReportFatal(kErrFatalDescent, site.noRoute, ix->fc->fileNo, ix->Root());
            return nullptr;
        }
        path.depth = 0;
        *movedRight = false;
        uint32_t pos = ix->Root();
        long walk = 0;
        bool restart = false;
        while (!restart) {
            NodeBuffer* nb = GetNode(kGetRead, pos, ix);
            if (!nb)
                return nullptr;
            if (nb->Freed()) {
                restart = true;
                break;
            }
            if (nb->leaf) {
                // Move right while the key lies above this leaf's range.
                while (CompareKeys(key, nb->high.data(), ix->lay) > 0) {
                    if (nb->right == 0) {
                        ReportInternal(site.noRoute);
                        return nullptr;
                    }
                    if (++walk > WalkBound(ix)) {
                        ReportInternal(kFailRightWalk);
                        return nullptr;
                    }
                    nb = GetNode(kGetRead, nb->right, ix);
                    if (!nb)
                        return nullptr;
                    if (nb->Freed() || !nb->leaf) {
                        restart = true;
                        break;
                    }
                    *movedRight = true;
                }
                if (restart)
                    break;
                return nb;
            }
            if (nb->count == 0) {
                ReportInternal(site.noRoute);
                return nullptr;
            }
            int i = LowerBound(nb, key);
            if (i > nb->count) {
                // Above the node's last key: the range moved right.
                if (nb->right == 0) {
                    ReportInternal(site.noRoute);
                    return nullptr;
                }
                if (++walk > WalkBound(ix)) {
                    ReportInternal(kFailRightWalk);
                    return nullptr;
                }
                pos = nb->right;
                continue;
            }
            if (path.depth >= node::kMaxDepth) {
                ReportInternal(kFailTooDeep);
                return nullptr;
            }
            path.lv[path.depth++] = {pos, i};
            pos = nb->ptr[static_cast<size_t>(i - 1)];
            if (pos == 0) {
                ReportInternal(site.nullChild);
                return nullptr;
            }
        }
    }
}

Index* IndexOf(int file, bool /*mustBeIndex*/)
{
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return nullptr;
    if (fc->Type() != kIndexFile) {
        SetError(kErrFileType);
        return nullptr;
    }
    return &fc->index;
}

void BuildFullKey(const Index* ix, const void* key, uint32_t position, uint8_t* out)
{
    const int K = ix->lay.keyLen;
    if (ix->lay.dups) {
        memcpy(out, key, static_cast<size_t>(K - 4));
        PutBE32(out + K - 4, position);
    } else {
        memcpy(out, key, static_cast<size_t>(K));
    }
}

int IdxAdd(Index* ix, const uint8_t* key, uint32_t position, int modeBits)
{
    if (position == 0)
        return SetError(kErrZeroPosition);
    if (ix->Root() == 0) {
        NodeRef leaf(NewNode(ix, true));
        if (!leaf)
            return EngineError();
        InsertEntry(leaf.get(), 1, key, position);
        ix->SetRoot(leaf->pos);
        ix->SetFirstLeaf(leaf->pos);
        ix->SetKeyCounter(ix->KeyCounter() + 1);
        return PutNode(leaf.get(), 1);
    }
    Path path;
    bool moved = false;
    NodeRef leaf(DescendToLeaf(ix, key, path, DescentSite{kFailAddDescent, kFailAddNullChild}, &moved));
    if (!leaf)
        return EngineError();
    int i = LowerBound(leaf.get(), key);
    if (i <= leaf->count && memcmp(leaf->Key(i), key, static_cast<size_t>(ix->lay.keyLen)) == 0) {
        if (!(modeBits & kKeyReplace))
            return SetError(kErrDuplicateKey);
        leaf->ptr[static_cast<size_t>(i - 1)] = position;
        return PutNode(leaf.get(), 1);
    }
    InsertEntry(leaf.get(), i, key, position);
    bool takenBack = false;
    int rc = SplitUpwards(ix, leaf, path, modeBits & 15, i, &takenBack);
    // The counter follows the keys the cache holds: a key whose node write failed is there all
    // the same, and the undo that deletes it again counts it down.
    if (!takenBack)
        ix->SetKeyCounter(ix->KeyCounter() + 1);
    return rc ? SetError(rc) : 0;
}

int IdxDelete(Index* ix, const uint8_t* key, uint32_t position, int modeBits)
{
    if (ix->Root() == 0)
        return SetError(kErrKeyNotFound);
    Path path;
    bool moved = false;
    NodeRef leaf(DescendToLeaf(ix, key, path, DescentSite{kFailDeleteDescent, kFailDeleteNullChild}, &moved));
    if (!leaf)
        return EngineError();
    int i = LowerBound(leaf.get(), key);
    if (i > leaf->count || memcmp(leaf->Key(i), key, static_cast<size_t>(ix->lay.keyLen)) != 0)
        return SetError(kErrKeyNotFound);
    bool anyPosition = (modeBits & 3) == kKeyDeleteAnyPosition;
    if (!anyPosition && leaf->ptr[static_cast<size_t>(i - 1)] != position)
        return SetError(kErrKeyOtherRecord);
    RemoveEntry(leaf.get(), i);
    int rc = 0;
    if (leaf->count == 0 && leaf->left != 0 && leaf->right != 0 && !moved && path.depth > 0 &&
        CanFreeLeaf(ix, path)) {
        NodeRef a(GetNode(kGetRead, leaf->left, ix));
        NodeRef b(a ? GetNode(kGetRead, leaf->right, ix) : nullptr);
        if (a && b && a->leaf && b->leaf && a->right == leaf->pos && b->left == leaf->pos) {
            a->right = b->pos;
            b->left = a->pos;
            PutNode(a.get(), 0);
            PutNode(b.get(), 0);
            uint32_t pos = leaf->pos, right = leaf->right;
            rc = FreeNode(leaf.get(), pos);
            if (!rc)
                rc = RemoveChildEntry(ix, path, path.depth - 1, pos, right);
        } else {
            rc = PutNode(leaf.get(), 1);   // neighbours disagree: keep the empty leaf
        }
    } else {
        rc = PutNode(leaf.get(), 1);
    }
    // The entry is gone from the cached leaf even when a write failed (see IdxAdd).
    if (!anyPosition && ix->KeyCounter() > 0)
        ix->SetKeyCounter(ix->KeyCounter() - 1);
    return rc ? SetError(rc) : 0;
}

namespace {

// What adding and deleting a key begin with: the index, its file marked as being updated (unless
// the caller did that already) and the full key with the position. Null with the error in rc.
Index* BeginKeyChange(int file, const void* key, uint32_t position, int modeBits, std::vector<uint8_t>& full,
                      int& rc, bool add)
{
    SetError(0);
    Index* ix = IndexOf(file, true);
    if (!ix) {
        rc = EngineError();
        return nullptr;
    }
    // Keys of a member directory name members: only the member layer adds them, with bit 16.
    if (add && ix->directory && !(modeBits & kKeyMemberDirectory)) {
        rc = SetError(kErrDirectoryFlag);
        return nullptr;
    }
    if (!(modeBits & kKeyNoFileChecks)) {
        rc = MarkUpdated(ix->fc);
        if (rc)
            return nullptr;
    }
    full.assign(static_cast<size_t>(ix->lay.keyLen), 0);
    BuildFullKey(ix, key, position, full.data());
    return ix;
}

}  // namespace

int AddKeyEx(int file, const void* key, uint32_t position, int modeBits)
{
    std::vector<uint8_t> full;
    int rc = 0;
    Index* ix = BeginKeyChange(file, key, position, modeBits, full, rc, true);
    return ix ? IdxAdd(ix, full.data(), position, modeBits) : rc;
}

int AddKey(int file, const void* key, uint32_t position, int splitMode)
{
    return AddKeyEx(file, key, position, (splitMode & 15) | kKeyMustBeIndex);
}

int DeleteKeyEx(int file, const void* key, uint32_t position, int modeBits)
{
    std::vector<uint8_t> full;
    int rc = 0;
    Index* ix = BeginKeyChange(file, key, position, modeBits, full, rc, false);
    return ix ? IdxDelete(ix, full.data(), position, modeBits) : rc;
}

int DeleteIndexKey(int file, const void* key, uint32_t position)
{
    return DeleteKeyEx(file, key, position, 1 | kKeyMustBeIndex);
}

uint32_t DeleteUniqueKey(int file, const void* key)
{
    SetError(0);
    Index* ix = IndexOf(file, true);
    if (!ix)
        return 0;
    if (ix->directory) {
        SetError(kErrDirectoryUnique);
        return 0;
    }
    if (ix->lay.dups) {
        SetError(kErrDeleteUniqueDup);
        return 0;
    }
    uint32_t pos = FindKey(file, key);
    if (!pos) {
        if (!EngineError())
            SetError(kErrKeyNotFound);
        return 0;
    }
    return DeleteIndexKey(file, key, pos) ? 0 : pos;
}

int LockRecord(int /*file*/, uint32_t /*position*/, int /*mode*/)
{
    // Single-user engine: records are never locked.
    return ClearError();
}

long KeyCount(int file)
{
    SetError(0);
    Index* ix = IndexOf(file, true);
    if (!ix)
        return -1;
    return static_cast<long>(ix->KeyCounter());
}

}  // namespace kr
