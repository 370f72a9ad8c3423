// Throughput of the mail codec: encodes an input file as Base64 and as uuencode, then scans and
// decodes each result, and prints MB/s for the four runs. Usage: mailcodec_bench <input> <workdir>
// (bench/mailcodec_bench.sh runs it beside coreutils base64 and sharutils on the same data).
// The decode is split into its phases: the scan (UULoadFile), the decode into the temporary
// file, and the copy to the target (told apart by the busy callback's action).
#include "archiver/mailcodec/mailcodec.h"

#include <windows.h>

#include <cstdio>
#include <string>

static double seconds_now(void)
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

static long long file_size(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a))
        return -1;
    return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

/* Time of the first busy call of the copy phase (action 3). */
static double g_copy_start;

static int busy(void *, UUProgress *p)
{
    if (p->action == UUACT_COPYING && g_copy_start == 0)
        g_copy_start = seconds_now();
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mailcodec_bench <input> <workdir>\n");
        return 2;
    }
    std::string input = argv[1], dir = argv[2];
    double mb = static_cast<double>(file_size(input)) / (1024.0 * 1024.0);
    struct { int encoding; const char *name; } runs[] = {{B64ENCODED, "base64"}, {UU_ENCODED, "uuencode"}};
    for (auto &run : runs) {
        std::string encoded = dir + "\\bench-" + run.name + ".txt";
        std::string decoded = dir + "\\bench-" + run.name + ".out";
        DeleteFileA((dir + "\\bench-" + std::string(run.name) + ".001").c_str());
        DeleteFileA(decoded.c_str());
        UUInitialize();
        UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
        UUSetBusyCallback(nullptr, busy, 0);
        g_copy_start = 0;
        double t0 = seconds_now();
        int rc = UUEncodeToFile(nullptr, input.c_str(), run.encoding, "bench.bin", encoded.c_str(), 0);
        double t1 = seconds_now();
        std::printf("ours   %-8s encode %8.1f MB/s (rc %d)\n", run.name, mb / (t1 - t0), rc);
        std::string file = dir + "\\bench-" + run.name + ".001";
        t0 = seconds_now();
        rc = UULoadFile(file.c_str(), nullptr, 0);
        double t_scan = seconds_now();
        UUFileItem *item = UUGetFileListItem(0);
        int drc = item ? UUDecodeFile(item, decoded.c_str()) : -1;
        t1 = seconds_now();
        double t_copy = g_copy_start > 0 ? g_copy_start : t1;
        std::printf("ours   %-8s decode %8.1f MB/s (rc %d/%d, %lld bytes; scan %.2f s, decode %.2f s, copy %.2f s)\n",
                    run.name, mb / (t1 - t0), rc, drc, file_size(decoded), t_scan - t0, t_copy - t_scan, t1 - t_copy);
        UUCleanUp();
    }
    return 0;
}
