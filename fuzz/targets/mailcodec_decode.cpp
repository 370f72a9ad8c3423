// Fuzz target: the mail codec's scanner and decoder. The input is loaded as one mail or news
// file (the last byte picks the scanner options, so that one corpus covers them), every file
// found is decoded into a fresh save folder, and the library is cleaned up. Invariants: nothing
// is written outside the save folder and the temporary folder; the decoded files hold no more
// than the input can give (BinHex's run-length coding expands at most 85 times: three bytes
// for a run of 255).
#include <cstdint>
#include <string>

#include "mailcodec.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input = fuzz_sandbox::write_input("input.txt", data, size);
    std::string target = fuzz_sandbox::begin_run(86 * uint64_t(size) + 65536);
    unsigned choice = size ? data[size - 1] : 0;

    UUInitialize();
    UUSetOption(UUOPT_SAVEPATH, 0, (target + "/").c_str());
    UUSetOption(UUOPT_FAST, (choice & 1) != 0, nullptr);
    UUSetOption(UUOPT_DESPERATE, (choice & 2) != 0, nullptr);
    UUSetOption(UUOPT_USETEXT, (choice & 4) != 0, nullptr);
    UUSetOption(UUOPT_PREAMB, (choice & 8) != 0, nullptr);
    UUSetOption(UUOPT_TINYB64, (choice & 16) != 0, nullptr);
    UUSetOption(UUOPT_DUMBNESS, (choice >> 5) & 3, nullptr);
    if (UULoadFile(input.c_str(), nullptr, 0) == UURET_OK) {
        // A bounded walk: the list cannot hold more files than the input has lines.
        for (int i = 0; i <= int(size); ++i) {
            UUFileItem *item = UUGetFileListItem(i);
            if (!item)
                break;
            if (i == int(size))
                fuzz_sandbox::fail("file list longer than the input has bytes");
            UUDecodeFile(item, nullptr);
        }
    }
    UUCleanUp();
    fuzz_sandbox::end_run();
    return 0;
}
