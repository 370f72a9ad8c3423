// Fuzz target: the archiver stand-ins' LZH decoding: the input is an archive; every entry the
// header reader finds is decoded by its method (-lh0-, -lh1-, -lh4- to -lh7-, -lzs-, -lz5-).
#include "archivers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    archivers_fuzz::run_archive(2, data, size);
    return 0;
}
