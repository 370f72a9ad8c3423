// Fuzz target: the zip self-extractors' reading: the input is a zip (perhaps behind a program
// stub); every entry the central directory names is decoded by its method (stored, deflate).
#include "archivers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    archivers_fuzz::run_archive(1, data, size);
    return 0;
}
