// Fuzz target: coffer32's tar: octal fields, GNU long names, POSIX extended headers, the ustar prefix.
// The input is the archive; invariants in readers_check.h.
#include "readers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readers_fuzz::run(list_tar, data, size);
    return 0;
}
