// cy32_bench.exe <cy32.dll> <archive.zip> <work-folder>: extracts the archive through the
// library (overwrite on, recording callbacks installed as the program would), tests it, then
// copies the extracted tree file by file with a plain 1 MB ReadFile/WriteFile loop: the
// throughput the platform allows for the same writes. Prints MB/s of plain data for each.
//
// cy32_bench.exe <cy32.dll> write <new.zip> <tree> [read-first]: zips every file below the tree
// through the "zip" entry at the default level (recurse on, the program's callbacks recording),
// then (or first, with read-first) reads every file of the tree once (open, read to the end,
// close: the least a writer of that archive does per file), and copies the tree with the same
// plain loop; prints all three, with the time per file.
//
// cy32_bench.exe read <tree>: the plain read loop alone, as the first work of its process.
//
// cy32_bench.exe <cy32.dll> extract <archive.zip> <target>: the extraction alone (as above),
// with its time per entry: the library's figure beside coffer32's own extract of the same
// archive (coffer_extract_bench.sh).
//
// Driven by cy32_bench.sh, which also times Debian's zip and unzip on the same data. Timing
// happens inside this process, so Wine's start-up is not counted.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace {

double now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

// Copies every file below `from` into `to`; returns the bytes copied.
uint64_t copy_tree(const std::string &from, const std::string &to, std::vector<char> &buffer)
{
    CreateDirectoryA(to.c_str(), nullptr);
    uint64_t total = 0;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            total += copy_tree(from + "\\" + name, to + "\\" + name, buffer);
            continue;
        }
        HANDLE in = CreateFileA((from + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        HANDLE out = CreateFileA((to + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD got = 0, wrote = 0;
        while (in != INVALID_HANDLE_VALUE && ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got > 0) {
            WriteFile(out, buffer.data(), got, &wrote, nullptr);
            total += got;
        }
        CloseHandle(in);
        CloseHandle(out);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return total;
}

// Reads every file below `from` once; returns the files read (their bytes added to `bytes`).
uint64_t read_tree(const std::string &from, std::vector<char> &buffer, uint64_t &bytes)
{
    uint64_t files = 0;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files += read_tree(from + "\\" + name, buffer, bytes);
            continue;
        }
        HANDLE in = CreateFileA((from + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        DWORD got = 0;
        while (in != INVALID_HANDLE_VALUE && ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got > 0)
            bytes += got;
        CloseHandle(in);
        ++files;
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return files;
}

// Reads the tree once with the plain loop and prints the time; returns the files read.
uint64_t time_read_loop(const std::string &tree)
{
    std::vector<char> buffer(256 * 1024);
    uint64_t bytes = 0;
    double r0 = now();
    uint64_t files = read_tree(tree, buffer, bytes);
    double r = now() - r0;
    std::printf("plain read loop   %8.1f MB/s  (%.2f s, %llu files, %.3f ms a file)\n", bytes / r / 1e6, r,
                static_cast<unsigned long long>(files), r * 1000 / double(files ? files : 1));
    return files;
}

// Zips `tree` into `archive` as the program's add command would, then copies the tree. The
// plain read loop runs after the zip, or before it with `read_first` (the driver alternates, so
// that neither always finds the files just touched by the other).
int bench_write(cyh::Library &library, const std::string &archive, const std::string &tree, bool read_first)
{
    std::string pattern = tree + "\\*.*";
    std::vector<char> node(sizeof(CyNameNode) + pattern.size() + 1, 0);
    auto *names = reinterpret_cast<CyNameNode *>(node.data());
    std::memcpy(names->text, pattern.c_str(), pattern.size() + 1);
    DeleteFileA(archive.c_str());
    uint64_t plain = 0;
    {
        cyh::Recorder rec;
        ZipRequest request;
        std::memset(&request, 0, sizeof request);
        request.archive = archive.c_str();
        request.method = -1;
        request.level = 6;
        request.action = CY_ZIP_ADD;
        request.recurse = 1;
        request.names = names;
        uint64_t files = read_first ? time_read_loop(tree) : 0;
        double t0 = now();
        int rc = library.zip(&request);
        double t = now() - t0;
        plain = rec.progress.empty() ? 0 : rec.progress.back();
        std::printf("cy32 zip          %8.1f MB/s  (%.2f s, %.1f MB, result %d)\n", plain / t / 1e6, t, plain / 1e6, rc);
        if (!read_first)
            files = time_read_loop(tree);
        std::printf("cy32 zip per file %.3f ms (%llu files)\n", t * 1000 / double(files ? files : 1),
                    static_cast<unsigned long long>(files));
    }
    {
        std::vector<char> buffer(1 << 20);
        std::string copied = archive + ".copy";
        double t0 = now();
        uint64_t bytes = copy_tree(tree, copied, buffer);
        double t = now() - t0;
        std::printf("plain file copy   %8.1f MB/s  (%.2f s, %.1f MB)\n", bytes / t / 1e6, t, bytes / 1e6);
    }
    return 0;
}

// Extracts the whole archive into `target` (overwrite on) and prints the time.
int bench_extract(cyh::Library &library, const char *archive, const char *target)
{
    cyh::Recorder rec;
    cyh::NameArray all;
    UnzipRequest request = cyh::extract_request(archive, target, all);
    request.overwrite = 1;
    double t0 = now();
    FILETIME created, ended, k0, u0, k1, u1;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &k0, &u0);
    int rc = library.unzip(&request);
    double t = now() - t0;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &k1, &u1);
    auto ms = [](const FILETIME &f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0; };
    std::printf("library processor time: %.0f ms\n", ms(k1) + ms(u1) - ms(k0) - ms(u0));
    uint64_t plain = rec.progress.empty() ? 0 : rec.progress.back();
    std::printf("cy32 extract      %8.1f MB/s  (%.2f s, %.1f MB, %zu files, %.3f ms a file, result %d)\n",
                plain / t / 1e6, t, plain / 1e6, rec.started.size(), t * 1000 / double(rec.started.empty() ? 1 : rec.started.size()), rc);
    return rc;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::string(argv[2]) == "extract") {
        cyh::Library library;
        std::string error;
        if (!library.load(argv[1], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 3;
        }
        cyh::Recorder::install(library);
        return bench_extract(library, argv[3], argv[4]);
    }
    if (argc == 3 && std::string(argv[1]) == "read") {
        time_read_loop(argv[2]);
        return 0;
    }
    if ((argc == 5 || (argc == 6 && std::string(argv[5]) == "read-first")) && std::string(argv[2]) == "write") {
        cyh::Library library;
        std::string error;
        if (!library.load(argv[1], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 3;
        }
        cyh::Recorder::install(library);
        return bench_write(library, argv[3], argv[4], argc == 6);
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: cy32_bench <cy32.dll> <archive.zip> <work-folder>\n"
                             "       cy32_bench <cy32.dll> write <new.zip> <tree> [read-first]\n"
                             "       cy32_bench read <tree>\n");
        return 2;
    }
    cyh::Library library;
    std::string error;
    if (!library.load(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    cyh::Recorder::install(library);
    std::string work = argv[3];
    std::string extracted = work + "\\cy32-out";
    std::string copied = work + "\\copy-out";
    cyh::NameArray all;

    // Extract.
    uint64_t plain = 0;
    {
        cyh::Recorder rec;
        UnzipRequest request = cyh::extract_request(argv[2], extracted.c_str(), all);
        request.overwrite = 1;
        double t0 = now();
        int rc = library.unzip(&request);
        double t = now() - t0;
        plain = rec.progress.empty() ? 0 : rec.progress.back();
        std::printf("cy32 extract      %8.1f MB/s  (%.2f s, %.1f MB, result %d)\n", plain / t / 1e6, t, plain / 1e6, rc);
    }
    // Test.
    {
        cyh::Recorder rec;
        UnzipRequest request = cyh::test_request(argv[2], all);
        double t0 = now();
        int rc = library.unzip(&request);
        double t = now() - t0;
        std::printf("cy32 test         %8.1f MB/s  (%.2f s, result %d)\n", plain / t / 1e6, t, rc);
    }
    // The platform's own ceiling for writing the same files.
    {
        std::vector<char> buffer(1 << 20);
        double t0 = now();
        uint64_t bytes = copy_tree(extracted, copied, buffer);
        double t = now() - t0;
        std::printf("plain file copy   %8.1f MB/s  (%.2f s, %.1f MB)\n", bytes / t / 1e6, t, bytes / 1e6);
    }
    return 0;
}
