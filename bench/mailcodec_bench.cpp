// Throughput of the mail codec. mailcodec_bench <input> <workdir> [ceiling-first] runs one round
// (bench/mailcodec_bench.sh runs rounds of it in turns with coreutils base64 and sharutils on the
// same data): for Base64 and uuencode, our encoder on the input and the decode of its result,
// each beside the plain Wine loop for the same bytes (the ceiling: the input read and as many
// bytes as the encoding makes written with ReadFile/WriteFile, no encoding work, at the call size
// of 64 KiB, 1 MiB or 8 MiB that is quickest in that run). With ceiling-first 1 the loop runs
// before ours, else after. Prints one line a figure, in seconds:
//     <ours|ceiling> <base64|uuencode> <encode|decode> <seconds> [details]
// The decode is split into its phases: the scan (UULoadFile), the decode into the temporary
// file, and the copy to the target (told apart by the busy callback's action). The encoded
// files stay in the workdir as bench-<encoding>.001, the decoded ones as bench-<encoding>.out.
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

/* The plain Wine loop for one pass of a codec: `in_path` read whole in calls of `call_size`
 * bytes and, for each call, its share of `out_bytes` written to `out_path` (the bytes read, no
 * encoding work); the time in seconds, or -1 when a file could not be opened. */
static double timed_copy_loop(const std::string &in_path, const std::string &out_path, long long out_bytes,
                              size_t call_size)
{
    const long long in_bytes = file_size(in_path);
    if (in_bytes <= 0)
        return -1;
    /* Output bytes per input byte, in 1/4096ths: each call writes its share, the last the rest. */
    const long long ratio = (out_bytes * 4096 + in_bytes - 1) / in_bytes;
    std::vector<char> buffer(static_cast<size_t>(call_size * ratio / 4096 + call_size + 1));
    double t0 = seconds_now();
    HANDLE in = CreateFileA(in_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    HANDLE out = CreateFileA(out_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
        if (in != INVALID_HANDLE_VALUE)
            CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        return -1;
    }
    long long written = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(call_size), &got, nullptr) || got == 0)
            break;
        long long share = static_cast<long long>(got) * ratio / 4096;
        if (share > out_bytes - written)
            share = out_bytes - written;
        DWORD put = 0;
        if (share > 0)
            WriteFile(out, buffer.data(), static_cast<DWORD>(share), &put, nullptr);
        written += put;
    }
    if (written < out_bytes) {
        DWORD put = 0;
        WriteFile(out, buffer.data(), static_cast<DWORD>(out_bytes - written), &put, nullptr);
    }
    CloseHandle(in);
    CloseHandle(out);
    double t = seconds_now() - t0;
    DeleteFileA(out_path.c_str());
    return t;
}

/* The ceiling of one pass: the quickest of the copy loop at three call sizes. */
static void print_ceiling(const char *name, const char *pass, const std::string &in_path, long long out_bytes,
                          const std::string &dir)
{
    double best = -1;
    size_t best_size = 0;
    for (size_t call_size : {size_t(64) << 10, size_t(1) << 20, size_t(8) << 20}) {
        double t = timed_copy_loop(in_path, dir + "\\bench-ceiling.out", out_bytes, call_size);
        if (t > 0 && (best < 0 || t < best)) {
            best = t;
            best_size = call_size;
        }
    }
    std::printf("ceiling %-8s %s %.6f (calls of %zu KiB, %lld bytes written)\n", name, pass, best, best_size >> 10,
                out_bytes);
    std::fflush(stdout);
}

/* The size of the encoded text of `n` bytes: full lines of `per_line` bytes, each with its
 * length character (uuencode) and CR LF. */
static long long encoded_size(long long n, int per_line, bool length_char)
{
    long long lines = (n + per_line - 1) / per_line;
    return (n + 2) / 3 * 4 + lines * (2 + (length_char ? 1 : 0));
}

/* One round: see the head of this file. */
static int run_round(const std::string &input, const std::string &dir, bool ceiling_first)
{
    const long long in_bytes = file_size(input);
    if (in_bytes <= 0) {
        std::fprintf(stderr, "mailcodec_bench: cannot read %s\n", input.c_str());
        return 1;
    }
    struct { int encoding; const char *name; int per_line; } runs[] = {{B64ENCODED, "base64", 57},
                                                                         {UU_ENCODED, "uuencode", 45}};
    for (auto &run : runs) {
        std::string encoded = dir + "\\bench-" + run.name + ".txt";
        std::string file = dir + "\\bench-" + run.name + ".001";
        std::string decoded = dir + "\\bench-" + run.name + ".out";
        const long long text_bytes = encoded_size(in_bytes, run.per_line, run.encoding != B64ENCODED);
        DeleteFileA(file.c_str());
        DeleteFileA(decoded.c_str());
        if (ceiling_first)
            print_ceiling(run.name, "encode", input, text_bytes, dir);
        UUInitialize();
        UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
        UUSetBusyCallback(nullptr, busy, 0);
        g_copy_start = 0;
        double t0 = seconds_now();
        int rc = UUEncodeToFile(nullptr, input.c_str(), run.encoding, "bench.bin", encoded.c_str(), 0);
        double t1 = seconds_now();
        std::printf("ours    %-8s encode %.6f (rc %d, %lld bytes)\n", run.name, t1 - t0, rc, file_size(file));
        std::fflush(stdout);
        if (!ceiling_first)
            print_ceiling(run.name, "encode", input, text_bytes, dir);
        if (ceiling_first)
            print_ceiling(run.name, "decode", file, in_bytes, dir);
        t0 = seconds_now();
        rc = UULoadFile(file.c_str(), nullptr, 0);
        double t_scan = seconds_now();
        UUFileItem *item = UUGetFileListItem(0);
        int drc = item ? UUDecodeFile(item, decoded.c_str()) : -1;
        t1 = seconds_now();
        double t_copy = g_copy_start > 0 ? g_copy_start : t1;
        std::printf("ours    %-8s decode %.6f (rc %d/%d, %lld bytes; scan %.3f s, decode %.3f s, copy %.3f s)\n",
                    run.name, t1 - t0, rc, drc, file_size(decoded), t_scan - t0, t_copy - t_scan, t1 - t_copy);
        std::fflush(stdout);
        UUCleanUp();
        if (!ceiling_first)
            print_ceiling(run.name, "decode", file, in_bytes, dir);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--items")
        return run_items(argv[2], false, argc - 3, argv + 3);
    if (argc >= 3 && std::string(argv[1]) == "--items-load")
        return run_items(argv[2], true, argc - 3, argv + 3);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mailcodec_bench <input> <workdir> [ceiling-first] | --items[-load] <workdir> "
                             "<count>...\n");
        return 2;
    }
    return run_round(argv[1], argv[2], argc >= 4 && std::atoi(argv[3]) != 0);
}
