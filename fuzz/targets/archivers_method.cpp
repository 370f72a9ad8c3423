// Fuzz target: each decoder of the archiver stand-ins on a raw stream. The first byte picks the
// method (its value modulo the number of methods), the next three give the original size (at
// most 16 MiB), the rest is the packed data.
#include "archivers_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    codec_method method = codec_method(data[0] % unsigned(method_none));
    uint64_t original = data[1] | unsigned(data[2]) << 8 | unsigned(data[3]) << 16;
    memory_source src(data, size);
    archivers_fuzz::decode_checked(method, src, 4, size - 4, original);
    return 0;
}
