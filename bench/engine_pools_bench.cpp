// Benchmark of the record engine's allocator (keyreg/engine/pools.cpp): the same sequence of
// allocations and frees, of the sizes the engine asks for (lists of 16-32 bytes, key and record
// buffers up to 512, definition bodies up to 2 KiB, a few larger blocks that go to the runtime
// heap), through EngineAlloc/EngineFree of a started engine and through calloc/free. Up to 64
// blocks are live at once, freed in an order that differs from the order of allocation.
// Prints nanoseconds per allocation and free for each. Built natively with -DPOOLS_BENCH_HEAP_ONLY
// (bench/engine_pools_bench.sh) it runs only the calloc/free loop, the native peer.
//
// Run: <tree>/wine-run <tree>/bin/engine_pools_bench.exe [operations]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef POOLS_BENCH_HEAP_ONLY
#include "engine/kr_instance.h"
#endif

namespace {

const size_t kSizes[] = {16, 24, 32, 48, 64, 100, 128, 200, 256, 300, 512, 36, 1000, 2048, 16, 32, 2310};
const size_t kLive = 64;

template <typename Alloc, typename Free>
double Run(long operations, Alloc alloc, Free free_, unsigned* checksum)
{
    void* live[kLive] = {};
    unsigned sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < operations; ++i) {
        // A slot picked by a fixed stride: blocks are freed out of their allocation order.
        size_t slot = static_cast<size_t>(i * 37) % kLive;
        if (live[slot])
            free_(live[slot]);
        size_t size = kSizes[static_cast<size_t>(i) % (sizeof kSizes / sizeof kSizes[0])];
        unsigned char* block = static_cast<unsigned char*>(alloc(size));
        if (!block) {
            std::fprintf(stderr, "allocation of %zu bytes failed\n", size);
            std::exit(1);
        }
        sum += block[size - 1];   // zeroed: stays 0, but the block is touched
        block[0] = 1;
        live[slot] = block;
    }
    for (void*& block : live)
        if (block)
            free_(block);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *checksum = sum;
    return seconds * 1e9 / static_cast<double>(operations);
}

}  // namespace

int main(int argc, char** argv)
{
    long operations = argc > 1 ? std::atol(argv[1]) : 5000000;
    unsigned checksum = 0;
    double heap = Run(operations, [](size_t n) { return std::calloc(1, n); }, [](void* p) { std::free(p); }, &checksum);
#ifdef POOLS_BENCH_HEAP_ONLY
    std::printf("native calloc/free   %7.1f ns per allocation and free\n", heap);
#else
    if (int rc = kr::StartEngine(12, 9, 16)) {
        std::fprintf(stderr, "engine start failed: %d\n", rc);
        return 1;
    }
    double pools = Run(operations, [](size_t n) { return kr::EngineAlloc(n); }, [](void* p) { kr::EngineFree(p); },
                       &checksum);
    kr::StopEngine();
    std::printf("engine pools         %7.1f ns per allocation and free\n", pools);
    std::printf("wine calloc/free     %7.1f ns per allocation and free\n", heap);
#endif
    return checksum == 0 ? 0 : 1;
}
