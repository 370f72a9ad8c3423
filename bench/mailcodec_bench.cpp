// Throughput of the mail codec: encodes an input file as Base64 and as uuencode, then scans and
// decodes each result, and prints MB/s for the four runs. Usage: mailcodec_bench <input> <workdir>
// (bench/mailcodec_bench.sh runs it beside coreutils base64 and sharutils on the same data).
// The decode is split into its phases: the scan (UULoadFile), the decode into the temporary
// file, and the copy to the target (told apart by the busy callback's action).
//
// mailcodec_bench --items <workdir> <count>...: many small files in one input. For each count,
// an input of that many one-line uuencoded files (bare, and once more in one message with a
// subject, so that every file has the same identity) is loaded and every item decoded; prints
// the load and decode times per item, which stay flat as the count grows when both are linear,
// and the plain Wine loop creating as many files of that size in the same folders (the ceiling).
// Then one file posted in that many numbered articles, loaded. --items-load loads only.
#include "archiver/mailcodec/mailcodec.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

/* An input of `count` one-line uuencoded files of 40 bytes each. */
static void write_items_input(const std::string &path, int count, bool one_message)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (one_message)
        std::fprintf(f, "From: poster@example.invalid\nSubject: many small files\n\n");
    for (int i = 0; i < count; ++i)
        std::fprintf(f, "begin 644 f%05d.bin\nH86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C\n`\nend\n", i);
    std::fclose(f);
}

/* Loads the input; the load time in seconds, and the load's result in rc. */
static double timed_load(const std::string &input, int *rc)
{
    double t0 = seconds_now();
    *rc = UULoadFile(input.c_str(), nullptr, 0);
    return seconds_now() - t0;
}

/* Decodes every item of the list into out_dir, in folders of `per_folder` targets (0: all in
 * out_dir itself); the time in seconds. The targets are removed afterwards, untimed. */
static double timed_decode_all(const std::string &out_dir, int per_folder, int *items, int *decoded)
{
    std::vector<std::string> targets;
    double t0 = seconds_now();
    int n = 0;
    *decoded = 0;
    for (UUFileItem *item; (item = UUGetFileListItem(n)) != nullptr; ++n) {
        std::string folder = out_dir;
        if (per_folder > 0) {
            folder += "\\" + std::to_string(n / per_folder);
            if (n % per_folder == 0)
                CreateDirectoryA(folder.c_str(), nullptr);
        }
        targets.push_back(folder + "\\" + std::to_string(n) + ".bin");
        *decoded += UUDecodeFile(item, targets.back().c_str()) == UURET_OK;
    }
    double t = seconds_now() - t0;
    *items = n;
    for (const std::string &target : targets)
        DeleteFileA(target.c_str());
    if (per_folder > 0)
        for (int k = 0; k * per_folder < n; ++k)
            RemoveDirectoryA((out_dir + "\\" + std::to_string(k)).c_str());
    return t;
}

/* The plain Wine loop for the same targets: `n` files of 40 bytes created, written once and
 * closed, in the same folders as timed_decode_all's: the least a decode of them costs here. */
static double timed_plain_creates(const std::string &out_dir, int per_folder, int n)
{
    static const char data[40] = {'a', 'b', 'c'};
    std::vector<std::string> targets;
    double t0 = seconds_now();
    for (int i = 0; i < n; ++i) {
        std::string folder = out_dir;
        if (per_folder > 0) {
            folder += "\\" + std::to_string(i / per_folder);
            if (i % per_folder == 0)
                CreateDirectoryA(folder.c_str(), nullptr);
        }
        targets.push_back(folder + "\\" + std::to_string(i) + ".bin");
        HANDLE h = CreateFileA(targets.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        DWORD wrote = 0;
        if (h != INVALID_HANDLE_VALUE) {
            WriteFile(h, data, sizeof data, &wrote, nullptr);
            CloseHandle(h);
        }
    }
    double t = seconds_now() - t0;
    for (const std::string &target : targets)
        DeleteFileA(target.c_str());
    if (per_folder > 0)
        for (int k = 0; k * per_folder < n; ++k)
            RemoveDirectoryA((out_dir + "\\" + std::to_string(k)).c_str());
    return t;
}

/* One file posted in `count` articles of four uuencoded lines each, numbered in their subjects. */
static void write_parts_input(const std::string &path, int count)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    for (int i = 1; i <= count; ++i) {
        std::fprintf(f, "From: poster@example.invalid\nSubject: big.bin (%d/%d)\nMessage-ID: <%d@example.invalid>\n\n",
                     i, count, i);
        if (i == 1)
            std::fprintf(f, "begin 644 big.bin\n");
        for (int k = 0; k < 4; ++k)
            std::fprintf(f, "M%s\n", std::string(60, 'A' + (i + k) % 26).c_str());
        std::fprintf(f, i == count ? "`\nend\n\n" : "\n");
    }
    std::fclose(f);
}

static int run_items(const std::string &dir, bool load_only, int argc, char **argv)
{
    std::string out_dir = dir + "\\items";
    std::string input = dir + "\\items-input.txt";
    CreateDirectoryA(out_dir.c_str(), nullptr);
    for (int a = 0; a < argc; ++a) {
        const int count = std::atoi(argv[a]);
        if (count <= 0)
            continue;
        for (bool one_message : {false, true}) {
            write_items_input(input, count, one_message);
            UUInitialize();
            UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
            int rc = 0, n = 0, decoded = 0;
            double load = timed_load(input, &rc);
            std::printf("items %6d %-11s load   %7.2f s %8.1f us/item (rc %d)\n", count,
                        one_message ? "one message" : "bare", load, load * 1e6 / count, rc);
            if (!load_only) {
                /* Under Wine, creating a file reads its whole folder (names are matched without
                 * regard to case), so the n-th target of one folder costs more than the first:
                 * the bare run decodes into one folder, the other into folders of 1,000. */
                int per_folder = one_message ? 1000 : 0;
                double t = timed_decode_all(out_dir, per_folder, &n, &decoded);
                std::printf("items %6d %-11s decode %7.2f s %8.1f us/item (%d of %d items decoded, %s)\n", count,
                            one_message ? "one message" : "bare", t, n ? t * 1e6 / n : 0.0, decoded, n,
                            per_folder ? "folders of 1,000" : "one folder");
                double plain = timed_plain_creates(out_dir, per_folder, n);
                std::printf("items %6d %-11s plain  %7.2f s %8.1f us/item (the plain Wine create loop; decode / plain "
                            "%.2f)\n", count, one_message ? "one message" : "bare", plain, n ? plain * 1e6 / n : 0.0,
                            plain > 0 ? t / plain : 0.0);
            }
            std::fflush(stdout);
            UUCleanUp();
            DeleteFileA(input.c_str());
        }
        write_parts_input(input, count);
        UUInitialize();
        UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
        int rc = 0;
        double load = timed_load(input, &rc);
        UUFileItem *item = UUGetFileListItem(0);
        std::printf("parts %6d of one file load   %7.2f s %8.1f us/part (rc %d, %zu parts, state 0x%02x)\n", count,
                    load, load * 1e6 / count, rc, item ? item->parts.size() : 0u, item ? item->state : 0);
        std::fflush(stdout);
        UUCleanUp();
        DeleteFileA(input.c_str());
    }
    RemoveDirectoryA(out_dir.c_str());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--items")
        return run_items(argv[2], false, argc - 3, argv + 3);
    if (argc >= 3 && std::string(argv[1]) == "--items-load")
        return run_items(argv[2], true, argc - 3, argv + 3);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mailcodec_bench <input> <workdir> | --items[-load] <workdir> <count>...\n");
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
