// Fuzz target: the archiver stand-ins' ARJ decoding: the input is an archive; every entry the
// header reader finds is decoded by its method (0 to 4).
#include "archivers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    archivers_fuzz::run_archive(3, data, size);
    return 0;
}
