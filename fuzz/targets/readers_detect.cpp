// Fuzz target: coffer32's type detection by content (disk image, zip end record, gzip family,
// Microsoft compress, ARJ and LZH probes, mail encodings) and the Windows-program check. The
// input is the file. Invariants: the type is one the detection can give (0-3, 6-10); a type of
// 7 only when the Microsoft-compress probe accepts.
#include <cstring>
#include <memory>

#include "readers.h"
#include "sandbox.h"

namespace {

bool cabinet(void *ctx)
{
    return *static_cast<const uint8_t *>(ctx) == 'C';
}

int installer(void *ctx)
{
    return *static_cast<const uint8_t *>(ctx) % 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        memcpy(copy.get(), data, size);
    memory_source src(copy.get(), size);
    uint8_t first = size ? data[0] : 0;
    type_probes probes;
    probes.is_cabinet = cabinet;
    probes.install_exe_kind = installer;
    probes.ctx = &first;
    int type = archive_type_from_content(src, "input.exe", probes);
    if (type < 0 || type == 4 || type == 5 || type > 10)
        fuzz_sandbox::fail("a type content detection cannot give");
    if (type == 7 && mscompress_probe(src) == mscompress_none)
        fuzz_sandbox::fail("type 7 without the Microsoft-compress probe");
    is_windows_program(src);
    return 0;
}
