// cy32_bench.exe <cy32.dll> <archive.zip> <work-folder>: extracts the archive through the
// library (overwrite on, recording callbacks installed as the program would), tests it, then
// copies the extracted tree file by file with a plain 1 MB ReadFile/WriteFile loop: the
// throughput the platform allows for the same writes. Prints MB/s of plain data for each.
// Driven by cy32_bench.sh, which also times Debian's unzip on the same archive.
#include <windows.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: cy32_bench <cy32.dll> <archive.zip> <work-folder>\n");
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
