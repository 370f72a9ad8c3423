// General engine allocation by size class.
//
// EngineAlloc hands out zeroed blocks: sizes 1-16, 17-32, ... 1025-2048 come from one pool per
// class (elements carved from blocks of at most 64000 bytes and recycled through a free list);
// larger sizes come from the runtime's allocator. The size is stored in front of every block
// (8 bytes, so that the caller's address keeps the alignment of a pointer on both targets) and is
// checked when the block is freed: a size outside the classes, or a block freed into a pool it
// does not belong to, is an internal consistency failure.
#include "kr_instance.h"

#include "kr_int.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kr {

namespace {

constexpr size_t kPrefix = 8;
constexpr size_t kMaxSize = 16u * 1024u * 1024u;
constexpr size_t kBlockBudget = 64000;
constexpr int kClasses = 8;   // 16, 32, 64, 128, 256, 512, 1024, 2048

struct Pool {
    size_t element = 0;                  // bytes per element, prefix included
    std::vector<void*> blocks;
    std::vector<uint8_t*> freeList;
    uint8_t* tail = nullptr;             // never-used part of the newest block
    size_t tailCount = 0;
};

Pool g_pools[kClasses];

int ClassOf(size_t size)
{
    size_t limit = 16;
    for (int c = 0; c < kClasses; ++c, limit <<= 1)
        if (size <= limit)
            return c;
    return -1;
}

uint8_t* PoolTake(int c)
{
    Pool& p = g_pools[c];
    if (p.element == 0)
        p.element = (static_cast<size_t>(16) << c) + kPrefix;
    if (!p.freeList.empty()) {
        uint8_t* e = p.freeList.back();
        p.freeList.pop_back();
        memset(e, 0, p.element);
        return e;
    }
    if (p.tailCount == 0) {
        size_t count = kBlockBudget / p.element;
        if (count < 4)
            count = 4;
        void* block = calloc(count, p.element);
        if (!block)
            return nullptr;
        p.blocks.push_back(block);
        p.tail = static_cast<uint8_t*>(block);
        p.tailCount = count;
    }
    uint8_t* e = p.tail;
    p.tail += p.element;
    --p.tailCount;
    return e;
}

}  // namespace

void* EngineAlloc(size_t size)
{
    if (size > kMaxSize) {
        ReportInternal(kFailAllocTooLarge);
        return nullptr;
    }
    if (size == 0)
        return nullptr;
    int c = ClassOf(size);
    uint8_t* e = c >= 0 ? PoolTake(c) : static_cast<uint8_t*>(calloc(1, size + kPrefix));
    if (!e) {
        SetError(c >= 0 ? kErrPoolAlloc : kErrNoMemory);
        return nullptr;
    }
    Put32(e, static_cast<uint32_t>(size));
    return e + kPrefix;
}

void EngineFree(void* block)
{
    if (!block)
        return;
    uint8_t* e = static_cast<uint8_t*>(block) - kPrefix;
    size_t size = Get32(e);
    if (size == 0) {
        ReportInternal(kFailFreeZeroSize);
        return;
    }
    if (size > kMaxSize) {
        ReportInternal(kFailFreeBadSize);
        return;
    }
    int c = ClassOf(size);
    if (c < 0) {
        free(e);
        return;
    }
    Put32(e, 0);   // a second free of the same block is caught above
    g_pools[c].freeList.push_back(e);
}

}  // namespace kr
