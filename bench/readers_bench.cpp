// readers_bench <archive> <type>...: lists each archive with coffer32's own header reader alone
// (file-backed byte source, a row callback that only counts) and prints the entries, the best
// milliseconds of five runs and the entries per second. Types: 2 lzh, 3 arj, 5 tar.
// Driven by bench/readers_bench.sh, which times the native listers in the same run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "archiver/ops/readers/readers.h"

static double now_ms()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

static bool count_row(void *ctx, const archive_row &)
{
    ++*static_cast<long *>(ctx);
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: readers_bench <archive> <type> ...\n");
        return 2;
    }
    for (int a = 1; a + 1 < argc; a += 2) {
        int type = std::atoi(argv[a + 1]);
        double best = 1e30;
        long rows = 0;
        for (int run = 0; run < 5; run++) {
            HANDLE h = CreateFileA(argv[a], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                std::fprintf(stderr, "cannot open %s\n", argv[a]);
                return 1;
            }
            double t = now_ms();
            file_source src(h);
            rows = 0;
            lister_io io;
            io.row = count_row;
            io.ctx = &rows;
            io.archive_name = argv[a];
            lister_result r = list_archive_of_type(type, src, io);
            double ms = now_ms() - t;
            CloseHandle(h);
            if (r.status != list_ok) {
                std::fprintf(stderr, "%s: listing failed (%d %s)\n", argv[a], r.message, r.text.c_str());
                return 1;
            }
            if (ms < best)
                best = ms;
        }
        std::printf("readers type %d: %ld entries in %.1f ms = %.0f entries/s (%s)\n", type, rows, best,
                    rows / (best / 1000.0), argv[a]);
    }
    return 0;
}
