// Fuzz target: coffer32's ARC headers (29 bytes; type 1 of 25).
// The input is the archive; invariants in readers_check.h.
#include "readers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readers_fuzz::run(list_arc, data, size);
    return 0;
}
