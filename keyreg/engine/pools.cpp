// The engine's memory: its 22 pools of fixed-size elements, made when the engine starts and torn
// down when it stops, and general allocation by size class on top of them.
//
// EngineAlloc hands out zeroed blocks: sizes 1-16, 17-32, ... 1025-2048 come from pools 2-9 of
// the running engine; larger sizes, and every size while no engine runs, come from the runtime's
// allocator. Eight bytes in front of every block (so that the caller's address keeps the
// alignment of a pointer on both targets) hold its size and where it came from; both are checked
// when the block is freed: a size outside the classes, or a block that is not a live element of
// its pool (freed twice), is an internal consistency failure. Blocks from the pools are freed
// while their engine runs: stopping the engine gives its pools back whole.
#include "kr_instance.h"

#include "kr_int.h"

#include <cstdlib>
#include <cstring>

namespace kr {

namespace {

constexpr size_t kPrefix = 8;
constexpr size_t kMaxSize = 16u * 1024u * 1024u;
constexpr int kClasses = 8;       // 16, 32, 64, 128, 256, 512, 1024, 2048
constexpr int kFirstClassPool = 2;
constexpr uint32_t kFromPool = 0x4C4F4F50;   // "POOL"
constexpr uint32_t kFromHeap = 0x50414548;   // "HEAP"
constexpr size_t kBlockBudget = 2048;
constexpr size_t kBlockLimit = 64000;

int ClassOf(size_t size)
{
    size_t limit = 16;
    for (int c = 0; c < kClasses; ++c, limit <<= 1)
        if (size <= limit)
            return c;
    return -1;
}

size_t AtLeast(size_t size, size_t wanted) { return size > wanted ? size : wanted; }

// Element size of pool n: the sizes of the records the pool is for (no less than this engine's
// own records need), the size classes with their size field.
size_t ElementSize(int n, const EngineState* st)
{
    switch (n) {
    case 10: return 8;
    case 11: return 12;
    case 15: return AtLeast(364, sizeof(NodeBuffer));
    case 16: return AtLeast(44, sizeof(PageBuffer));
    case 17: return AtLeast(504, sizeof(FileControl));
    case 18: return 24;
    case 20: return (st->nodeSize + 262) & ~3u;
    case 21: return st->pageSize;
    default:
        if (n >= kFirstClassPool && n < kFirstClassPool + kClasses)
            return (static_cast<size_t>(16) << (n - kFirstClassPool)) + kPrefix;
        return 32;
    }
}

// Elements per block: the block budget's worth (at least 4) for the small pools; for the node and
// page pools three times a factor that grows with the buffer memory; never a block over 64000 bytes.
size_t PerBlock(int n, size_t size, int nodeBuffers, int pages, const EngineState* st)
{
    size_t count;
    if (n < 20) {
        count = AtLeast(kBlockBudget / size, 4);
    } else {
        const long long memory = static_cast<long long>(nodeBuffers) * ElementSize(20, st) +
                                 static_cast<long long>(pages) * st->pageSize;
        const long long q = memory / 65536;
        count = 3 * static_cast<size_t>(q >= -1 && q <= 3 ? 1 + q : 4);
    }
    if (count * (size + 4) + 28 > kBlockLimit)
        count = kBlockLimit / size;
    return count;
}

EnginePool* ClassPool(int c)
{
    return EnginePoolNumber(kFirstClassPool + c);
}

}  // namespace

int SetupPools(EngineState* st, int nodeBuffers, int pages)
{
    for (int n = 0; n < kEnginePools; ++n) {
        const size_t size = ElementSize(n, st);
        st->pools[n] = CreatePool(size, PerBlock(n, size, nodeBuffers, pages, st));
        if (!st->pools[n])
            return kErrNoMemory;
    }
    return 0;
}

void TeardownPools(EngineState* st)
{
    for (EnginePool*& pool : st->pools) {
        DestroyPool(pool);
        pool = nullptr;
    }
}

EnginePool* EnginePoolNumber(int n)
{
    const EngineState* st = Current();
    if (!st || n < 0 || n >= kEnginePools)
        return nullptr;
    return st->pools[n];
}

void* EngineAlloc(size_t size)
{
    if (size > kMaxSize) {
        ReportInternal(kFailAllocTooLarge);
        return nullptr;
    }
    if (size == 0)
        return nullptr;
    const int c = ClassOf(size);
    EnginePool* pool = c >= 0 ? ClassPool(c) : nullptr;
    auto* e = static_cast<uint8_t*>(pool ? PoolAlloc(pool) : calloc(1, size + kPrefix));
    if (!e) {
        SetError(pool ? kErrPoolAlloc : kErrNoMemory);
        return nullptr;
    }
    Put32(e, static_cast<uint32_t>(size));
    Put32(e + 4, pool ? kFromPool : kFromHeap);
    return e + kPrefix;
}

void EngineFree(void* block)
{
    if (!block)
        return;
    uint8_t* e = static_cast<uint8_t*>(block) - kPrefix;
    const size_t size = Get32(e);
    const uint32_t from = Get32(e + 4);
    if (size == 0) {
        ReportInternal(kFailFreeZeroSize);
        return;
    }
    if (size > kMaxSize || (from != kFromPool && from != kFromHeap) ||
        (from == kFromPool && ClassOf(size) < 0)) {
        ReportInternal(kFailFreeBadSize);
        return;
    }
    if (from == kFromHeap) {
        Put32(e, 0);
        free(e);
        return;
    }
    EnginePool* pool = ClassPool(ClassOf(size));
    if (!pool) {
        ReportInternal(kFailPoolElement);   // no engine runs: no pool can hold it
        return;
    }
    Put32(e, 0);   // a second free of the same block is caught above
    PoolFree(pool, e);
}

}  // namespace kr
