// Fuzz target: coffer32's ARJ: the main-header search and the header chain with its CRCs and extended headers.
// The input is the archive; invariants in readers_check.h.
#include "readers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readers_fuzz::run(list_arj, data, size);
    return 0;
}
