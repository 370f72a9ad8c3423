// Fuzz target: the cabinet helper's probes (standins/cycab2/src/probes.cpp) over the input as a
// file: where the first valid cabinet header lies (scanned in overlapping 64 KiB windows) and the
// installer kind of the program stub. Invariants: the offset found is the first one at which a
// header check over the whole input accepts ("MSCF", reserved 0, version 1.3, known flags,
// offsets inside the cabinet, the cabinet within the file unless it starts the file); the file
// probe of the installer kind answers as the byte probe over the first MiB.
#include <cstdint>
#include <cstring>
#include <string>

#include "cycab2_api.h"
#include "probes.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path = fuzz_sandbox::write_input("input.cab", data, size);
    long long found = cab_find_header(path.c_str());

    long long expected = -1;
    for (size_t i = 0; size >= cfheader::size && i + cfheader::size <= size; ++i) {
        if (std::memcmp(data + i, "MSCF", 4) != 0)
            continue;
        if (cab_header_valid(data + i, size - i, i == 0 ? 0 : uint64_t(size - i))) {
            expected = (long long)i;
            break;
        }
    }
    if (found != expected)
        fuzz_sandbox::fail("cab_find_header gave " + std::to_string(found) + ", the first valid header is at " +
                           std::to_string(expected));

    const size_t probe = size < (1u << 20) ? size : (1u << 20);
    int kind = cab_install_kind_of(data, probe);
    if (kind < CAB_INSTALL_NONE || kind > CAB_INSTALL_WISE)
        fuzz_sandbox::fail("installer kind out of range: " + std::to_string(kind));
    int file_kind = cab_install_kind_of_file(path.c_str());
    if (file_kind != kind)
        fuzz_sandbox::fail("installer kind of the file " + std::to_string(file_kind) + ", of its bytes " +
                           std::to_string(kind));
    return 0;
}
