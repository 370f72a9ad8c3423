// Fuzz target: the compression library's "uncompress" operation: tar, gzip and Unix compress
// (LZW), Microsoft compress (SZDD, KWAJ). The input's magic picks the type the program would
// have detected; the file is tested, then extracted into a fresh folder. Invariants: nothing is
// written outside the target folder; the output stays within what the format can make of the
// input (tar copies, deflate expands at most 1032 times, LZW at most quadratically in its
// codes, the Microsoft LZ variants at most 1032 times counting KWAJ's deflate method).
#include <cstdint>
#include <cstring>
#include <string>

#include "callback_tables.h"
#include "cy32_api.h"
#include "sandbox.h"
#include "uncompress_op.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cy32::tables().uncompress = UncompressCallbacks{};

    int type = CY_TYPE_TAR;
    const char *leaf = "input.tar";
    uint64_t budget = uint64_t(size);
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        type = CY_TYPE_GZIP;
        leaf = "input.gz";
        budget = 1032 * uint64_t(size);
    } else if (size >= 2 && data[0] == 0x1F && data[1] == 0x9D) {
        type = CY_TYPE_GZIP;
        leaf = "input.Z";
        uint64_t codes = uint64_t(size) * 8 / 9 + 1;
        budget = codes * (codes + 1) / 2;
    } else if (size >= 4 && (std::memcmp(data, "SZDD", 4) == 0 || std::memcmp(data, "KWAJ", 4) == 0)) {
        type = CY_TYPE_MSCOMPRESS;
        leaf = "input.ex_";
        budget = 1032 * uint64_t(size);
    }
    budget += 65536;
    std::string archive = fuzz_sandbox::write_input(leaf, data, size);

    UnzipRequest request{};
    request.archive_type = type;
    request.archive = archive.c_str();
    request.all_entries = 1;
    request.always_1_36 = 1;
    request.always_1_124 = 1;

    fuzz_sandbox::begin_run(budget);
    request.test_mode = 1;
    cy32::run_uncompress(request);

    std::string target = fuzz_sandbox::begin_run(budget);
    request.test_mode = 0;
    request.target_dir = target.c_str();
    cy32::run_uncompress(request);
    fuzz_sandbox::end_run();
    return 0;
}
