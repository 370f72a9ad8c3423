// Fuzz target: coffer32's LZH: the header search and levels 0, 1 and 2 with their extended headers.
// The input is the archive; invariants in readers_check.h.
#include "readers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readers_fuzz::run(list_lzh, data, size);
    return 0;
}
