// readers_bench <archive> <type>...: lists each archive with coffer32's own header reader alone
// (file-backed byte source, a row callback that only counts) and prints the entries, the median
// milliseconds of five runs and the entries per second. Types: 2 lzh, 3 arj, 5 tar.
// Each run is followed by the plain Wine loop over the same file (read whole in 1 MB blocks: the
// least any reader of it costs here), whose median is printed beside it.
// Driven by bench/readers_bench.sh, which times the native listers in the same run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archiver/ops/readers/readers.h"

static double now_ms()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* The plain loop: the whole file read in 1 MB blocks; its milliseconds, -1 when it cannot be read. */
static double plain_read_ms(const char *path)
{
    static std::vector<char> buffer(1 << 20);
    double t = now_ms();
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    DWORD got = 0;
    while (ReadFile(h, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got)
        ;
    CloseHandle(h);
    return now_ms() - t;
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
        std::vector<double> times, plain;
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
            times.push_back(ms);
            plain.push_back(plain_read_ms(argv[a]));
        }
        double mid = median(times), ceiling = median(plain);
        std::printf("readers type %d: %ld entries in %.1f ms = %.0f entries/s (%s)\n", type, rows, mid,
                    rows / (mid / 1000.0), argv[a]);
        std::printf("plain Wine read of the file (ceiling): %.1f ms; reader / plain read %.2f\n", ceiling,
                    ceiling > 0 ? mid / ceiling : 0.0);
    }
    return 0;
}
