// Pools of fixed-size elements (PoolAlloc / PoolFree): elements carved from blocks of at most
// 64000 bytes, each element preceded by a pointer back to its block, so that a free can check that
// the element belongs to the pool. A block that becomes wholly free is given back to the runtime's
// allocator as long as another block of the pool still has free elements.
#include "kr_instance.h"

#include <cstdlib>
#include <new>
#include <cstring>
#include <vector>

#include "kr_int.h"

namespace kr {

namespace {

constexpr size_t kBlockLimit = 64000;
constexpr size_t kBack = 8;   // the back pointer, 8 bytes on both targets: elements stay aligned

struct Block {
    EnginePool* pool;
    size_t used;                     // elements handed out
    size_t carved;                   // elements ever handed out (never-used ones follow them)
    std::vector<uint8_t*> freeList;  // elements given back
    uint8_t* elements;
};

Block* BlockOf(uint8_t* element)
{
    Block* b = nullptr;
    memcpy(&b, element - kBack, sizeof b);
    return b;
}

void SetBlockOf(uint8_t* element, Block* b) { memcpy(element - kBack, &b, sizeof b); }

}  // namespace

struct EnginePool {
    size_t elementSize = 0;
    size_t perBlock = 0;
    std::vector<Block*> blocks;
};

EnginePool* CreatePool(size_t elementSize)
{
    if (elementSize == 0 || elementSize + kBack > kBlockLimit) {
        SetError(kErrBadStart);
        return nullptr;
    }
    auto* pool = new (std::nothrow) EnginePool;
    if (!pool) {
        SetError(kErrPoolAlloc);
        return nullptr;
    }
    pool->elementSize = (elementSize + 7) / 8 * 8;
    pool->perBlock = kBlockLimit / (pool->elementSize + kBack);
    return pool;
}

void* PoolAlloc(EnginePool* pool)
{
    if (!pool)
        return nullptr;
    const size_t stride = pool->elementSize + kBack;
    Block* b = nullptr;
    for (Block* candidate : pool->blocks)
        if (candidate->used < pool->perBlock) {
            b = candidate;
            break;
        }
    if (!b) {
        b = new (std::nothrow) Block{pool, 0, 0, {}, nullptr};
        void* memory = b ? calloc(pool->perBlock, stride) : nullptr;
        if (!memory) {
            delete b;
            SetError(kErrPoolAlloc);
            return nullptr;
        }
        b->elements = static_cast<uint8_t*>(memory);
        pool->blocks.push_back(b);
    }
    uint8_t* e;
    if (!b->freeList.empty()) {
        e = b->freeList.back();
        b->freeList.pop_back();
        memset(e, 0, pool->elementSize);
    } else {
        e = b->elements + b->carved * stride + kBack;
        ++b->carved;
    }
    SetBlockOf(e, b);
    ++b->used;
    return e;
}

void PoolFree(EnginePool* pool, void* element)
{
    if (!pool || !element)
        return;
    auto* e = static_cast<uint8_t*>(element);
    Block* b = BlockOf(e);
    bool ours = false;
    for (Block* candidate : pool->blocks)
        ours = ours || candidate == b;
    if (!ours || b->used == 0) {
        ReportInternal(kFailPoolElement);   // another pool's element, or one freed already
        return;
    }
    SetBlockOf(e, nullptr);   // a second free of it is caught above
    b->freeList.push_back(e);
    --b->used;
    if (b->used == 0) {
        size_t withFree = 0;
        for (Block* candidate : pool->blocks)
            withFree += candidate->used < pool->perBlock ? 1 : 0;
        if (withFree > 1) {
            for (size_t i = 0; i < pool->blocks.size(); ++i)
                if (pool->blocks[i] == b) {
                    pool->blocks.erase(pool->blocks.begin() + static_cast<long>(i));
                    break;
                }
            free(b->elements);
            delete b;
        }
    }
}

size_t PoolBlockCount(const EnginePool* pool) { return pool ? pool->blocks.size() : 0; }

void DestroyPool(EnginePool* pool)
{
    if (!pool)
        return;
    for (Block* b : pool->blocks) {
        free(b->elements);
        delete b;
    }
    delete pool;
}

}  // namespace kr
