// B-tree key operations that read an index: the exact and nearest-key finds, first and last key,
// and stepping from the current key.
//
// Each find descends to the leaf whose range holds the target, then looks in the leaf and, for
// the nearest-key finds, continues into the right (or left) neighbours along the leaf chain.
// Every walk along a chain is bounded, so a cycle in a damaged file ends in an internal failure
// instead of a hang. The key found becomes the index's current key (leaf position, entry number
// and a copy of the key), from which NextKey and PreviousKey step; when the current leaf has
// changed since, they repeat the search from the copied key.
#include "kr_keys.h"

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_nodes.h"

#include <cstring>

namespace kr {

namespace {

uint32_t Found(Index* ix, NodeBuffer* leaf, int i, uint8_t* outKey)
{
    const size_t K = static_cast<size_t>(ix->lay.keyLen);
    memcpy(ix->curKey.data(), leaf->Key(i), K);
    if (outKey)
        memcpy(outKey, leaf->Key(i), K);
    ix->curLeaf = leaf->pos;
    ix->curEntry = i;
    ix->curValid = true;
    return EntryRecord(leaf, i);
}

uint32_t NotFound(Index* ix)
{
    ix->curValid = false;
    return 0;
}

// First entry at or after the start of the leaf right of nb (skipping empty leaves). Sets
// *restart when a freed node is met.
uint32_t FirstToTheRight(Index* ix, NodeBuffer* nb, uint8_t* outKey, bool* restart)
{
    for (long walk = 0; nb->right != 0; ++walk) {
        if (walk > WalkBound(ix)) {
            ReportInternal(kFailRightWalk);
            return 0;
        }
        nb = GetNode(kGetRead, nb->right, ix);
        if (!nb)
            return 0;
        if (nb->Freed() || !nb->leaf) {
            *restart = true;
            return 0;
        }
        if (nb->count > 0)
            return Found(ix, nb, 1, outKey);
    }
    return NotFound(ix);
}

uint32_t LastToTheLeft(Index* ix, NodeBuffer* nb, uint8_t* outKey, bool* restart)
{
    for (long walk = 0; nb->left != 0; ++walk) {
        if (walk > WalkBound(ix)) {
            ReportInternal(kFailLeftWalk);
            return 0;
        }
        uint32_t here = nb->pos;
        nb = GetNode(kGetRead, nb->left, ix);
        if (!nb)
            return 0;
        if (nb->Freed() || !nb->leaf) {
            *restart = true;
            return 0;
        }
        if (nb->right != here) {
            SetError(kErrPreviousChain);
            return 0;
        }
        if (nb->count > 0)
            return Found(ix, nb, nb->count, outKey);
    }
    // Only the first leaf ends the chain on the left: a walk that stops before it would hide the
    // keys beyond the break.
    if (nb->pos != ix->FirstLeaf()) {
        ReportInternal(kFailLeftWalk);
        return 0;
    }
    return NotFound(ix);
}

// A nearest-key find or a step must land on the side of its starting key that its mode names
// (strictly for G-after-equal, H, N and the steps). Keys within a node are checked when it is
// loaded; across nodes only the result shows that a damaged key sent the walk back, which would
// let a caller stepping key by key return the same keys for ever. Such a result is an internal
// failure: the key found is not handed out and the cursor is dropped.
uint32_t InOrder(Index* ix, const uint8_t* from, uint32_t pos, int wantSign, bool orEqual)
{
    if (!pos || !ix->curValid)
        return pos;
    int cmp = memcmp(ix->curKey.data(), from, static_cast<size_t>(ix->lay.keyLen));
    if ((cmp == 0 && orEqual) || (cmp > 0 && wantSign > 0) || (cmp < 0 && wantSign < 0))
        return pos;
    ix->curValid = false;
    ReportInternal(kFailSearchOrder);
    return 0;
}

uint32_t FindUnchecked(Index* ix, FindMode mode, const uint8_t* target, uint8_t* outKey)
{
    if (ix->Root() == 0)
        return NotFound(ix);
    const size_t K = static_cast<size_t>(ix->lay.keyLen);
    for (int restarts = 0; restarts <= node::kMaxRestarts; ++restarts) {
        Path path;
        bool moved = false;
        NodeRef leaf(DescendToLeaf(ix, target, path, DescentSite{kFailFindDescent, kFailFindNullChild}, &moved));
        if (!leaf)
            return 0;
        int i = LowerBound(leaf.get(), target);
        bool equal = i <= leaf->count && memcmp(leaf->Key(i), target, K) == 0;
        bool restart = false;
        uint32_t pos = 0;
        switch (mode) {
        case kFindE:
            return equal ? Found(ix, leaf.get(), i, outKey) : NotFound(ix);
        case kFindG:
        case kFindH:
            if (equal && mode == kFindH)
                ++i;
            if (i <= leaf->count)
                return Found(ix, leaf.get(), i, outKey);
            pos = FirstToTheRight(ix, leaf.get(), outKey, &restart);
            break;
        case kFindM:
        case kFindN:
            if (equal && mode == kFindM)
                return Found(ix, leaf.get(), i, outKey);
            if (i > 1)
                return Found(ix, leaf.get(), i - 1, outKey);
            pos = LastToTheLeft(ix, leaf.get(), outKey, &restart);
            break;
        }
        if (!restart)
            return pos;
    }
    ReportFatal(kErrFatalDescent, kFailFindDescent, ix->fc->fileNo, ix->Root());
    return 0;
}

uint32_t Find(Index* ix, FindMode mode, const uint8_t* target, uint8_t* outKey)
{
    if (mode == kFindE)
        return FindUnchecked(ix, mode, target, outKey);   // an exact find cannot land on the wrong side
    // The target may be the index's own current key (a step repeated by search): compare against
    // a copy.
    uint8_t from[256];   // key lengths are below 256
    memcpy(from, target, static_cast<size_t>(ix->lay.keyLen));
    uint32_t pos = FindUnchecked(ix, mode, target, outKey);
    switch (mode) {
    case kFindE:
        return pos;
    case kFindG:
        return InOrder(ix, from, pos, 1, true);
    case kFindH:
        return InOrder(ix, from, pos, 1, false);
    case kFindM:
        return InOrder(ix, from, pos, -1, true);
    case kFindN:
        return InOrder(ix, from, pos, -1, false);
    }
    return pos;
}

// Descends along the first (last) child of every level to the first (last) leaf.
NodeBuffer* EdgeLeaf(Index* ix, bool last)
{
    uint32_t pos = ix->Root();
    for (int depth = 0; depth <= node::kMaxDepth; ++depth) {
        NodeBuffer* nb = GetNode(kGetRead, pos, ix);
        if (!nb)
            return nullptr;
        if (nb->Freed()) {
            ReportInternal(kFailFindNullChild);
            return nullptr;
        }
        if (last) {
            for (long walk = 0; nb->right != 0; ++walk) {
                if (walk > WalkBound(ix)) {
                    ReportInternal(kFailRightWalk);
                    return nullptr;
                }
                nb = GetNode(kGetRead, nb->right, ix);
                if (!nb)
                    return nullptr;
                if (nb->Freed()) {
                    ReportInternal(kFailFindNullChild);
                    return nullptr;
                }
            }
        }
        if (nb->leaf)
            return nb;
        if (nb->count == 0) {
            ReportInternal(kFailFindNullChild);
            return nullptr;
        }
        pos = nb->ptr[static_cast<size_t>(last ? nb->count - 1 : 0)];
    }
    ReportInternal(kFailTooDeep);
    return nullptr;
}

Index* ReadIndex(int file)
{
    SetError(0);
    return IndexOf(file, true);
}

}  // namespace

uint32_t IdxFind(Index* ix, FindMode mode, const uint8_t* target, uint8_t* outKey)
{
    return Find(ix, mode, target, outKey);
}

uint32_t FindKey(int file, const void* key)
{
    Index* ix = ReadIndex(file);
    return ix ? Find(ix, kFindE, static_cast<const uint8_t*>(key), nullptr) : 0;
}

uint32_t FindGreaterOrEqualKey(int file, const void* target, void* outKey)
{
    Index* ix = ReadIndex(file);
    return ix ? Find(ix, kFindG, static_cast<const uint8_t*>(target), static_cast<uint8_t*>(outKey)) : 0;
}

uint32_t FindGreaterKey(int file, const void* target, void* outKey)
{
    Index* ix = ReadIndex(file);
    return ix ? Find(ix, kFindH, static_cast<const uint8_t*>(target), static_cast<uint8_t*>(outKey)) : 0;
}

uint32_t FindLessOrEqualKey(int file, const void* target, void* outKey)
{
    Index* ix = ReadIndex(file);
    return ix ? Find(ix, kFindM, static_cast<const uint8_t*>(target), static_cast<uint8_t*>(outKey)) : 0;
}

uint32_t FindLessKey(int file, const void* target, void* outKey)
{
    Index* ix = ReadIndex(file);
    return ix ? Find(ix, kFindN, static_cast<const uint8_t*>(target), static_cast<uint8_t*>(outKey)) : 0;
}

uint32_t FirstKey(int file, void* outKey)
{
    Index* ix = ReadIndex(file);
    if (!ix)
        return 0;
    if (ix->Root() == 0)
        return NotFound(ix);
    NodeBuffer* nb = EdgeLeaf(ix, false);
    if (!nb)
        return 0;
    if (nb->count > 0)
        return Found(ix, nb, 1, static_cast<uint8_t*>(outKey));
    bool restart = false;
    return FirstToTheRight(ix, nb, static_cast<uint8_t*>(outKey), &restart);
}

uint32_t LastKey(int file, void* outKey)
{
    Index* ix = ReadIndex(file);
    if (!ix)
        return 0;
    if (ix->Root() == 0)
        return NotFound(ix);
    NodeBuffer* nb = EdgeLeaf(ix, true);
    if (!nb)
        return 0;
    if (nb->count > 0)
        return Found(ix, nb, nb->count, static_cast<uint8_t*>(outKey));
    bool restart = false;
    return LastToTheLeft(ix, nb, static_cast<uint8_t*>(outKey), &restart);
}

namespace {

// One step from the current key: within the current leaf when it still holds the key there,
// else across to the neighbouring leaf; when the tree changed under the cursor, by a fresh search
// for the neighbour of the remembered key. At either end the cursor stays on the last valid key.
uint32_t StepKey(int file, void* outKey, bool forward)
{
    Index* ix = ReadIndex(file);
    if (!ix || !ix->curValid)
        return 0;
    const size_t K = static_cast<size_t>(ix->lay.keyLen);
    uint8_t* out = static_cast<uint8_t*>(outKey);
    uint8_t from[256];   // key lengths are below 256
    memcpy(from, ix->curKey.data(), K);
    const int sign = forward ? 1 : -1;
    NodeBuffer* nb = NodePositionValid(ix, ix->curLeaf) ? GetNode(kGetRead, ix->curLeaf, ix) : nullptr;
    if (nb && !nb->Freed() && nb->leaf && ix->curEntry <= nb->count &&
        memcmp(nb->Key(ix->curEntry), ix->curKey.data(), K) == 0) {
        if (forward && ix->curEntry < nb->count)
            return Found(ix, nb, ix->curEntry + 1, out);
        if (!forward && ix->curEntry > 1)
            return Found(ix, nb, ix->curEntry - 1, out);
        bool restart = false;
        std::vector<uint8_t> saved(ix->curKey);
        uint32_t pos = forward ? FirstToTheRight(ix, nb, out, &restart) : LastToTheLeft(ix, nb, out, &restart);
        if (pos || !restart) {
            if (!pos && !EngineError()) {
                ix->curKey = saved;
                ix->curValid = true;
            }
            return InOrder(ix, from, pos, sign, false);
        }
    }
    SetError(0);
    std::vector<uint8_t> key(ix->curKey);
    uint32_t pos = Find(ix, forward ? kFindH : kFindN, key.data(), out);
    if (!pos && !EngineError()) {
        ix->curKey = key;
        ix->curValid = true;
    }
    return pos;
}

}  // namespace

uint32_t NextKey(int file, void* outKey)
{
    return StepKey(file, outKey, true);
}

uint32_t PreviousKey(int file, void* outKey)
{
    return StepKey(file, outKey, false);
}

int CurrentKey(int file, void* buffer)
{
    Index* ix = ReadIndex(file);
    if (!ix)
        return EngineError();
    const size_t K = static_cast<size_t>(ix->lay.keyLen);
    if (ix->curValid)
        memcpy(buffer, ix->curKey.data(), K);
    else
        memset(buffer, 0, K);
    return 0;
}

}  // namespace kr
