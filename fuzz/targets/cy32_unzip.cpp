// Fuzz target: the compression library's zip reader, through its "unzip" operation as the
// program drives it: list (checking each row handed to the entry callback), test, then extract
// everything into a fresh folder. Invariants: every row lies within the archive and counts up
// to its total; nothing is written outside the target folder; the files written hold no more
// than the input can give (deflate expands at most 1032 times; overlapping entries would give
// more).
#include <cstdint>
#include <cstring>
#include <string>

#include "callback_tables.h"
#include "cy32_api.h"
#include "sandbox.h"
#include "unzip_op.h"

namespace {

size_t g_size = 0;
int g_lastIndex = -1;

int CALLBACK on_entry(const unsigned char *header, const char *name, int index, int total, const unsigned char *end)
{
    if (!header || !name || !end || index < 0 || index >= total || index != g_lastIndex + 1)
        fuzz_sandbox::fail("entry row out of order or without its records");
    g_lastIndex = index;
    // The name a row gives came from the archive: it cannot be longer than the input.
    if (std::strlen(name) > 4 * g_size + 16)
        fuzz_sandbox::fail("entry name longer than the archive could hold");
    // Name, extra and comment lengths of the header copy must lie within the input.
    size_t variable = size_t(header[24] | header[25] << 8) + size_t(header[26] | header[27] << 8) +
                      size_t(header[28] | header[29] << 8);
    if (variable > g_size)
        fuzz_sandbox::fail("entry header fields beyond the archive");
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_size = size;
    cy32::tables().unzip = UnzipCallbacks{};
    cy32::tables().unzip.entry = on_entry;
    std::string archive = fuzz_sandbox::write_input("input.zip", data, size);

    UnzipRequest request{};
    request.archive_type = CY_TYPE_ZIP;
    request.archive = archive.c_str();
    request.all_entries = 1;
    request.always_1_36 = 1;
    request.always_1_124 = 1;

    const uint64_t budget = 1032 * uint64_t(size) + 65536;
    fuzz_sandbox::begin_run(budget);
    request.list_only = 1;
    g_lastIndex = -1;
    cy32::run_unzip(request);

    request.list_only = 0;
    request.test_mode = 1;
    cy32::run_unzip(request);

    std::string target = fuzz_sandbox::begin_run(budget);
    request.test_mode = 0;
    request.target_dir = target.c_str();
    cy32::run_unzip(request);
    fuzz_sandbox::end_run();
    return 0;
}
