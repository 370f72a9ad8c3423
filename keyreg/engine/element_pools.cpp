// Pools of fixed-size elements (PoolAlloc / PoolFree): elements carved from blocks of at most
// 64000 bytes. A block is one allocation: its header (the ring links to the pool's other blocks,
// the owning pool, the list of returned elements, the never-used tail and the counts), then the
// elements, each preceded by a pointer back to its block, so that a free can check that the
// element belongs to the pool. A returned element holds the link to the next returned one. A
// block that becomes wholly free is given back to the runtime's allocator as long as another block
// of the pool still has free elements.
//
// Every step is independent of the number of blocks: the blocks with a free element form a ring
// of their own (an allocation takes the current block or the first of that ring), and the pool
// keeps its blocks' addresses in a set (a free checks its element's block there before following
// the back pointer). An engine started with thousands of buffers would otherwise take time
// growing with the square of their number to start and to stop.
#include "kr_instance.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "kr_int.h"

namespace kr {

namespace {

constexpr size_t kBlockLimit = 64000;
constexpr size_t kBack = 8;   // the back pointer, 8 bytes on both targets: elements stay aligned

struct Block {
    Block* prev;
    Block* next;
    Block* freePrev;      // the ring of blocks with a free element (both null: not in it)
    Block* freeNext;
    EnginePool* pool;
    uint8_t* returned;    // elements given back, linked through their first bytes
    uint8_t* tail;        // the first never-used element
    size_t neverUsed;
    size_t freeCount;     // never-used and returned elements
    size_t capacity;
};

constexpr size_t kBlockHeader = (sizeof(Block) + kBack - 1) / kBack * kBack;

Block* BlockOf(uint8_t* element)
{
    Block* b = nullptr;
    memcpy(&b, element - kBack, sizeof b);
    return b;
}

void SetBlockOf(uint8_t* element, Block* b) { memcpy(element - kBack, &b, sizeof b); }

void LinkFree(Block* head, Block* b)
{
    b->freeNext = head->freeNext;
    b->freePrev = head;
    head->freeNext->freePrev = b;
    head->freeNext = b;
}

void UnlinkFree(Block* b)
{
    b->freePrev->freeNext = b->freeNext;
    b->freeNext->freePrev = b->freePrev;
    b->freePrev = b->freeNext = nullptr;
}

}  // namespace

struct EnginePool {
    size_t elementSize = 0;
    size_t perBlock = 0;
    Block ring = {};           // head of the ring of blocks
    Block withFree = {};       // head of the ring of blocks with a free element
    Block* current = nullptr;  // the block the last element came from
    size_t blocks = 0;
    size_t blocksWithFree = 0;
    size_t freeElements = 0;
    std::unordered_set<const Block*> members;   // every block of the pool
};

EnginePool* CreatePool(size_t elementSize, size_t perBlock)
{
    if (elementSize == 0 || kBlockHeader + elementSize + kBack > kBlockLimit) {
        SetError(kErrBadStart);
        return nullptr;
    }
    auto* pool = new (std::nothrow) EnginePool;
    if (!pool) {
        SetError(kErrPoolAlloc);
        return nullptr;
    }
    pool->elementSize = (elementSize + 7) / 8 * 8;
    const size_t stride = pool->elementSize + kBack;
    const size_t fit = (kBlockLimit - kBlockHeader) / stride;
    pool->perBlock = perBlock == 0 || perBlock > fit ? fit : perBlock;
    pool->ring.prev = pool->ring.next = &pool->ring;
    pool->withFree.freePrev = pool->withFree.freeNext = &pool->withFree;
    return pool;
}

void* PoolAlloc(EnginePool* pool)
{
    if (!pool)
        return nullptr;
    const size_t stride = pool->elementSize + kBack;
    Block* b = pool->current && pool->current->freeCount ? pool->current : nullptr;
    if (!b && pool->withFree.freeNext != &pool->withFree)
        b = pool->withFree.freeNext;
    if (!b && pool->freeElements) {
        ReportInternal(kFailPoolCounts);   // the pool counts free elements no block has
        return nullptr;
    }
    if (!b) {
        const size_t bytes = kBlockHeader + pool->perBlock * stride;
        b = static_cast<Block*>(::operator new(bytes, std::nothrow));
        if (!b) {
            SetError(kErrPoolAlloc);
            return nullptr;
        }
        memset(b, 0, bytes);
        try {
            pool->members.insert(b);
        } catch (const std::bad_alloc&) {
            ::operator delete(b);
            SetError(kErrPoolAlloc);
            return nullptr;
        }
        b->pool = pool;
        b->tail = reinterpret_cast<uint8_t*>(b) + kBlockHeader + kBack;
        b->neverUsed = b->freeCount = b->capacity = pool->perBlock;
        b->next = pool->ring.next;
        b->prev = &pool->ring;
        pool->ring.next->prev = b;
        pool->ring.next = b;
        ++pool->blocks;
        ++pool->blocksWithFree;
        LinkFree(&pool->withFree, b);
        pool->freeElements += b->capacity;
    }
    uint8_t* e;
    if (b->neverUsed) {
        e = b->tail;
        b->tail += stride;
        --b->neverUsed;
    } else {
        e = b->returned;
        memcpy(&b->returned, e, sizeof b->returned);
        memset(e, 0, pool->elementSize);
    }
    SetBlockOf(e, b);
    pool->current = b;
    if (--b->freeCount == 0) {
        --pool->blocksWithFree;
        UnlinkFree(b);
    }
    --pool->freeElements;
    return e;
}

void PoolFree(EnginePool* pool, void* element)
{
    if (!pool || !element)
        return;
    auto* e = static_cast<uint8_t*>(element);
    // The back pointer is followed only once it names one of the pool's blocks.
    Block* b = BlockOf(e);
    const bool ours = b && pool->members.count(b) != 0;
    if (!ours || b->freeCount >= b->capacity) {
        ReportInternal(kFailPoolElement);   // another pool's element, or one freed already
        return;
    }
    SetBlockOf(e, nullptr);   // a second free of it is caught above
    memcpy(e, &b->returned, sizeof b->returned);
    b->returned = e;
    if (b->freeCount++ == 0) {
        ++pool->blocksWithFree;
        LinkFree(&pool->withFree, b);
    }
    ++pool->freeElements;
    if (b->freeCount == b->capacity && pool->blocksWithFree > 1) {
        b->prev->next = b->next;
        b->next->prev = b->prev;
        UnlinkFree(b);
        pool->members.erase(b);
        if (pool->current == b)
            pool->current = nullptr;
        --pool->blocks;
        --pool->blocksWithFree;
        pool->freeElements -= b->capacity;
        ::operator delete(b);
    }
}

size_t PoolBlockCount(const EnginePool* pool) { return pool ? pool->blocks : 0; }
size_t PoolElementsPerBlock(const EnginePool* pool) { return pool ? pool->perBlock : 0; }
size_t PoolElementSize(const EnginePool* pool) { return pool ? pool->elementSize : 0; }

void DestroyPool(EnginePool* pool)
{
    if (!pool)
        return;
    for (Block* b = pool->ring.next; b != &pool->ring;) {
        Block* next = b->next;
        ::operator delete(b);
        b = next;
    }
    delete pool;
}

}  // namespace kr
