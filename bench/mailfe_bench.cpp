// mailfe_bench <batch> <folder>: coffer32 opens a news batch (uuencoded posts) as an archive on
// its real list and extracts every file into the folder through the encoded-file front end;
// prints the milliseconds of each step, the throughput over the batch's size and the peak
// working set before and after (memory should stay flat: the batch is streamed).
// mailfe_bench --ceiling <batch> <folder>: the plain file loop under Wine that no decoder can
// beat: the batch read once in 64 KiB blocks, and three quarters of its size (about what
// uudecode gives) written in 256 KiB blocks to a file that is then deleted.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/list/list_view.h"
#include "archiver/mailcodec/mc_frontend.h"
#include "archiver/ops/ops.h"

static int quiet(const char *text, const char *, UINT)
{
    std::printf("box: %s\n", text);
    return IDNO;
}

static double now_ms()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

static double peak_mb()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return double(pmc.PeakWorkingSetSize) / 1048576.0;
}

static int ceiling(const char *batch, const char *folder)
{
    std::vector<char> in(64 * 1024), out(256 * 1024, 'x');
    double t0 = now_ms();
    FILE *f = std::fopen(batch, "rb");
    if (!f)
        return 1;
    long long total = 0;
    for (size_t n; (n = std::fread(in.data(), 1, in.size(), f)) > 0;)
        total += (long long)n;
    std::fclose(f);
    double t1 = now_ms();
    std::string target = std::string(folder) + "\\ceiling.out";
    FILE *o = std::fopen(target.c_str(), "wb");
    if (!o)
        return 1;
    for (long long left = total * 3 / 4; left > 0; left -= (long long)out.size())
        std::fwrite(out.data(), 1, left < (long long)out.size() ? size_t(left) : out.size(), o);
    std::fclose(o);
    double t2 = now_ms();
    DeleteFileA(target.c_str());
    double mb = double(total) / 1048576.0;
    std::printf("plain file loop: read %.0f ms, write %.0f ms, together %.0f ms, %.1f MB/s of batch\n", t1 - t0,
                t2 - t1, t2 - t0, mb * 1000.0 / (t2 - t0));
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--ceiling") == 0)
        return ceiling(argv[2], argv[3]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mailfe_bench <batch> <folder>\n");
        return 2;
    }
    g_coffer.instance = GetModuleHandleA(nullptr);
    set_prompt_hook(quiet);
    HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                  nullptr, g_coffer.instance, nullptr);
    g_coffer.main_window = parent;
    g_list.create(parent);
    ops_install();
    mailcodec_frontend_install();
    /* The program's window is up and drawn before the user opens a file: its first paint is
     * not part of an open. */
    UpdateWindow(parent);
    benchutil::Pump();
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExA(argv[1], GetFileExInfoStandard, &fa))
        return 1;
    double mb = double((uint64_t(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow) / 1048576.0;
    double before = peak_mb();
    double t0 = now_ms();
    std::string quoted = std::string("\"") + argv[1] + "\"";
    if (!open_archive_file(quoted.c_str(), false)) {
        std::printf("open failed\n");
        return 1;
    }
    double t1 = now_ms();
    bool failed = true;
    extract_entries(false, nullptr, argv[2], true, true, &failed);
    double t2 = now_ms();
    std::printf("batch %.1f MB, rows %d%s\n", mb, g_list.entry_count(), failed ? ", extract FAILED" : "");
    std::printf("coffer32 open and list: %.0f ms\n", t1 - t0);
    std::printf("coffer32 extract all: %.0f ms\n", t2 - t1);
    std::printf("coffer32 open + extract: %.0f ms, %.1f MB/s of batch\n", t2 - t0, mb * 1000.0 / (t2 - t0));
    std::printf("peak working set: %.1f MB before, %.1f MB after\n", before, peak_mb());
    close_archive();
    return failed ? 1 : 0;
}
