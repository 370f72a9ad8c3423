// The node cache: a fixed set of node buffers shared by every index of every open file, found
// through a hash of the node position and replaced least-recently-used first.
//
// Node buffer states: empty (no file) -> clean (loaded) -> dirty (PutNode, NewNode, FreeNode)
// -> clean (written when chosen for replacement, at once under write-through, or by FlushNodes)
// -> empty again when its file is flushed without keeping or closed. A buffer an operation holds
// through a NodeRef is pinned and never chosen for replacement.
//
// Loading checks the node against the index that asks for it: the position must lie inside the
// file (519), the node's member number must be the index's (three reads, then 69), and its key
// area must decode (234). A freed node is accepted by every index of its file, so the free-node
// list can be shared by the members.
#include "kr_nodes.h"

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_pages.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace kr {

namespace {

size_t BucketOf(EngineState* st, uint32_t position)
{
    return static_cast<size_t>((position / st->nodeSize) % st->nodeBuckets.size());
}

void Invalidate(EngineState* st, NodeBuffer* nb)
{
    if (nb->host)
        BucketUnlink(&st->nodeBuckets[BucketOf(st, nb->pos)], nb);
    nb->host = nullptr;
    nb->ix = nullptr;
    nb->pos = 0;
    nb->dirty = false;
    nb->count = 0;
    nb->keys.clear();
    nb->ptr.clear();
    RingUnlink(nb);
    RingInsertOldest(&st->nodeRing, nb);
}

int WriteNode(EngineState* st, NodeBuffer* nb)
{
    if (nb->used > nb->AreaLimit() || nb->count > nb->EntryLimit())
        return ReportInternal(kFailOverfullWrite);   // an over-full node must have been split before it is written
    EncodeNode(nb, st->nodeImage);
    int rc = DirectWrite(nb->host, nb->pos, st->nodeImage, nb->ix->lay.nodeSize);
    if (rc)
        return rc;
    nb->dirty = false;
    return 0;
}

// The least recently used buffer nobody holds, written out first when dirty; null on failure.
NodeBuffer* TakeVictim(EngineState* st)
{
    NodeBuffer* nb = st->nodeRing.lruNext;
    while (nb != &st->nodeRing && nb->pins > 0)
        nb = nb->lruNext;
    if (nb == &st->nodeRing) {
        ReportInternal(kFailAllNodesPinned);   // every buffer is held: more than an operation ever needs
        return nullptr;
    }
    if (nb->dirty && nb->host) {
        int rc = WriteNode(st, nb);
        if (rc) {
            SetError(rc);
            return nullptr;
        }
    }
    Invalidate(st, nb);
    return nb;
}

void Label(EngineState* st, NodeBuffer* nb, Index* ix, uint32_t position)
{
    nb->host = ix->host;
    nb->ix = ix;
    nb->pos = position;
    size_t b = BucketOf(st, position);
    nb->bucketNext = st->nodeBuckets[b];
    st->nodeBuckets[b] = nb;
    RingUnlink(nb);
    RingInsertNewest(&st->nodeRing, nb);
}

// Reads the node at position into nb for ix, checking its member number and decoding it.
int LoadNode(EngineState* st, NodeBuffer* nb, Index* ix, uint32_t position)
{
    uint8_t* image = st->nodeImage;
    const uint32_t n = ix->lay.nodeSize;
    for (int attempt = 1;; ++attempt) {
        size_t got = 0;
        int rc = DirectRead(ix->host, position, image, n, &got);
        if (rc)
            return rc;
        if (got < n)
            return SetError(kErrRead);
        uint32_t right = Get32(image + node::kRight);
        uint32_t left = Get32(image + node::kLeft);
        bool freed = left >= 0xFFFFFFFEu && right != 0xFFFFFFFFu;
        if (image[node::kMember] == ix->memberByte || freed)
            break;
        if (attempt == 3) {
            char text[400];
            snprintf(text, sizeof text, "%s f#=%d km=%d bm=%d node=%lxx numrec=%lxx", ix->host->name,
                     ix->fc->fileNo, ix->memberByte, image[node::kMember], static_cast<unsigned long>(position),
                     static_cast<unsigned long>(ix->host->LogicalEnd()));
            StatusLog(text, kErrNodeMember);
            return SetError(kErrNodeMember);
        }
    }
    nb->ix = ix;
    nb->pos = position;
    int rc = DecodeNode(nb, image);
    if (rc)
        return ReportInternal(rc);
    nb->dirty = false;
    return 0;
}

}  // namespace

int SetupNodes(EngineState* st, int count)
{
    st->nodeRing.lruNext = st->nodeRing.lruPrev = &st->nodeRing;
    st->nodeBuckets.assign((static_cast<size_t>(count) + 3) / 4, nullptr);
    // Room for one entry beyond a node's limits.
    st->nodeImage = static_cast<uint8_t*>(PoolAlloc(st->pools[kPoolNodeImages]));
    if (!st->nodeImage)
        return kErrNoMemory;
    // Every buffer made is in the list, so that a failed allocation leaves nothing the teardown
    // cannot free.
    st->nodes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        NodeBuffer* nb = MakeInPool<NodeBuffer>(st->pools[kPoolNodeRecords]);
        if (!nb)
            return kErrNoMemory;
        RingInsertOldest(&st->nodeRing, nb);
        st->nodes.push_back(nb);
    }
    return 0;
}

void TeardownNodes(EngineState* st)
{
    for (NodeBuffer* nb : st->nodes)
        DestroyInPool(st->pools[kPoolNodeRecords], nb);
    st->nodes.clear();
    st->nodeBuckets.clear();
    PoolFree(st->pools[kPoolNodeImages], st->nodeImage);
    st->nodeImage = nullptr;
    st->nodeRing.lruNext = st->nodeRing.lruPrev = &st->nodeRing;
}

bool NodePositionValid(const Index* ix, uint32_t position)
{
    const FileControl* host = ix->host;
    uint64_t n = ix->lay.nodeSize;
    uint64_t end = host->LogicalEnd();
    if (static_cast<uint64_t>(position) + n > end)
        return false;
    if (ix->InDataFile())
        return position >= static_cast<uint32_t>(hdr::kSize + host->PieceHeader());
    uint32_t first = FirstNodePosition(host);
    return position >= first && (position - first) % n == 0;
}

NodeBuffer* GetNode(int mode, uint32_t position, Index* ix)
{
    EngineState* st = Current();
    if (position == 0) {
        ReportInternal(kFailZeroNode);
        return nullptr;
    }
    if (mode != kGetProbe)
        ++st->counters.nodeReads;
    if (!NodePositionValid(ix, position)) {
        // A file opened read-only with its mark ignored may be read past its recorded end (its
        // header may be stale); a short read then still fails cleanly.
        int m = ix->host->mode;
        if (!((m & kFileReadOnly) && (m & kFileIgnoreMark))) {
            char text[320];
            snprintf(text, sizeof text, "node exceeds logical index EOF: %s", ix->host->name);
            StatusLog(text, kErrNodeBeyondEnd);
            SetError(kErrNodeBeyondEnd);
            return nullptr;
        }
    }
    for (NodeBuffer* nb = st->nodeBuckets[BucketOf(st, position)]; nb; nb = nb->bucketNext) {
        if (nb->pos != position || nb->host != ix->host)
            continue;
        if (mode == kGetProbe)
            return nb;
        ++st->counters.nodeHits;
        if (nb->ix != ix) {
            if (!nb->Freed()) {
                char text[400];
                snprintf(text, sizeof text, "%s f#=%d km=%d bm=%d node=%lxx numrec=%lxx", ix->host->name,
                         ix->fc->fileNo, ix->memberByte, nb->member, static_cast<unsigned long>(position),
                         static_cast<unsigned long>(ix->host->LogicalEnd()));
                StatusLog(text, kErrNodeMember);
                SetError(kErrNodeMember);
                return nullptr;
            }
            nb->ix = ix;   // a freed node may be taken by any index of the file
        }
        RingUnlink(nb);
        RingInsertNewest(&st->nodeRing, nb);
        return nb;
    }
    if (mode == kGetProbe)
        return nullptr;
    NodeBuffer* nb = TakeVictim(st);
    if (!nb)
        return nullptr;
    int rc = LoadNode(st, nb, ix, position);
    if (rc) {
        SetError(rc);
        nb->keys.clear();
        nb->ptr.clear();
        nb->count = 0;
        return nullptr;
    }
    Label(st, nb, ix, position);
    return nb;
}

NodeBuffer* NewNode(Index* ix, bool leaf)
{
    EngineState* st = Current();
    uint32_t position = 0;
    uint32_t head = ix->FreeHead();
    if (head != 0) {
        NodeBuffer* nb = GetNode(kGetRead, head, ix);
        if (!nb)
            return nullptr;
        if (nb->left != node::kFreedLeft) {
            char text[400];
            snprintf(text, sizeof text, "KLNK_ERR: pos=%lxx predsr=%lxx %s", static_cast<unsigned long>(head),
                     static_cast<unsigned long>(nb->left), ix->host->name);
            StatusLog(text, -199);
            SetError(kErrFreeList);
            return nullptr;
        }
        ix->SetFreeHead(nb->right);
        nb->ix = ix;
        nb->right = nb->left = 0;
        nb->count = 0;
        nb->used = 0;
        nb->keys.clear();
        nb->ptr.clear();
        nb->member = ix->memberByte;
        SetNodeLayout(nb, ix, leaf);
        nb->dirty = true;
        RingUnlink(nb);
        RingInsertNewest(&st->nodeRing, nb);
        return nb;
    }
    // The buffer first: a buffer that cannot be had (its old node's write failing) must not
    // leave new space behind that no tree and no free list reaches. Pinned while the space is
    // taken, which may itself use the node cache (a host's alignment piece, its free-space index).
    NodeBuffer* nb = TakeVictim(st);
    if (!nb)
        return nullptr;
    NodeRef hold(nb);
    const uint32_t n = ix->lay.nodeSize;
    if (ix->InDataFile()) {
        // New space at the end of the data file, behind a node record header written through
        // the page cache like every other record header. In a superfile host the header is the
        // 18-byte one (owner 0: the host's own) with the in-use mark, and the piece keeps the
        // host's 8-byte grid.
        FileControl* host = ix->host;
        const uint32_t h = static_cast<uint32_t>(host->PieceHeader());
        const bool superfile = host->SuperfileHost();
        uint32_t total = n + h;
        if (superfile)
            total = (total + vrec::kHostAlign - 1) & ~(vrec::kHostAlign - 1);
        uint32_t piece = ExtendFile(host, total);
        if (!piece)
            return nullptr;
        uint8_t header[vrec::kHostHeader] = {};
        Put16(header + vrec::kMark, superfile ? vrec::kInUse : vrec::kNode);
        Put32(header + vrec::kTotal, total);
        Put32(header + vrec::kUsed, n);
        if (superfile) {
            Put32(header + vrec::kOwner, ix->fc->headerRecord);
            Put32(header + vrec::kStamp, ix->fc->H32(hdr::kSerial));
        }
        if (ReadWriteBlock(kWrite, host, piece, header, h)) {
            // Nothing was written: the logical end goes back, so no piece without a header is left.
            if (host->LogicalEnd() == piece + total)
                host->host->SetH32(hdr::kLogicalEnd, piece);
            return nullptr;
        }
        position = piece + h;
    } else {
        position = ExtendFile(ix->host, n);
        if (!position)
            return nullptr;
    }
    Label(st, nb, ix, position);
    nb->right = nb->left = 0;
    nb->count = 0;
    nb->used = 0;
    nb->keys.clear();
    nb->ptr.clear();
    nb->member = ix->memberByte;
    SetNodeLayout(nb, ix, leaf);
    nb->dirty = true;
    return nb;
}

int FreeNode(NodeBuffer* nb, uint32_t position)
{
    if (nb->pos != position)
        return ReportInternal(kFailFreeOtherNode);
    Index* ix = nb->ix;
    nb->right = ix->FreeHead();
    ix->SetFreeHead(position);
    nb->left = node::kFreedLeft;
    nb->count = 0;
    nb->used = 0;
    nb->keys.clear();
    nb->ptr.clear();
    return PutNode(nb, 0);
}

int PutNode(NodeBuffer* nb, int listMode)
{
    EngineState* st = Current();
    if (nb->count < 0)
        return ReportInternal(kFailNegativeCount);
    if (listMode > 0) {
        RingUnlink(nb);
        RingInsertNewest(&st->nodeRing, nb);
    }
    nb->dirty = true;
    if (nb->host->mode & kFileWriteThrough)
        return WriteNode(st, nb);
    return 0;
}

int FlushNodes(FileControl* fc, bool keep)
{
    EngineState* st = Current();
    FileControl* host = fc->host;
    int first = 0;
    for (NodeBuffer* nb : st->nodes) {
        // A superfile member's nodes are labelled with the member; they belong to its host.
        if (!nb->host || nb->host->host != host)
            continue;
        if (nb->dirty) {
            int rc = WriteNode(st, nb);
            if (rc && !first)
                first = rc;
        }
        if (!keep)
            Invalidate(st, nb);
    }
    return first;
}

int FlushIndexNodes(const Index* ix, bool keep)
{
    EngineState* st = Current();
    int first = 0;
    for (NodeBuffer* nb : st->nodes) {
        if (!nb->host || nb->ix != ix)
            continue;
        if (nb->dirty) {
            int rc = WriteNode(st, nb);
            if (rc) {
                if (!first)
                    first = rc;
                continue;
            }
        }
        if (!keep)
            Invalidate(st, nb);
    }
    return first;
}

void DropNodes(const FileControl* host)
{
    EngineState* st = Current();
    if (!st)
        return;
    for (NodeBuffer* nb : st->nodes)
        if (nb->host && nb->host->host == host)
            Invalidate(st, nb);
}

}  // namespace kr
