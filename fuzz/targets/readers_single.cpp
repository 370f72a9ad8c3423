// Fuzz target: coffer32's one-entry listers: gzip and Unix compress, Microsoft compress (SZDD and
// KWAJ), with the names made from the archive's name. The input is the file; both listers read
// it. Invariants in readers_check.h; besides, a gzip row without a stored name is named from
// the archive's name ("input.gz" gives a question).
#include "readers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readers_fuzz::run(list_gzip, data, size, "input.gz");
    readers_fuzz::run(list_gzip, data, size, "dir\\input.tgz");
    readers_fuzz::run(list_mscompress, data, size, "input.tx_");
    return 0;
}
