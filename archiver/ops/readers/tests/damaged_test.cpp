// Damaged archives: every corpus sample of the formats these readers take, cut at several
// offsets and with bytes flipped at fixed places, through every lister. Each must end with a
// result (a message or the rows so far): no crash, no hang, and no allocation beyond the
// input's size (the global allocator below watches the largest request while a lister runs).
// A case that breaks a rule is saved under artifacts/readers-damaged/ for replay.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <new>

#include "reader_test_support.h"
#include "testing/fixtures.h"

using namespace readers_test;

namespace {

bool g_watching;
size_t g_largest;

}  // namespace

void *operator new(size_t n)
{
    if (g_watching && n > g_largest)
        g_largest = n;
    void *p = malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void operator delete(void *p) noexcept
{
    free(p);
}

void operator delete(void *p, size_t) noexcept
{
    free(p);
}

namespace {

// Collects the corpus files of one folder (recursively: lzh-lhasa keeps them in tool folders).
void collect_files(const std::string &folder, std::vector<std::string> &out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == ".." || name == "expected")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collect_files(folder + "\\" + name, out);
        else if (name.size() < 4 || name.substr(name.size() - 4) != ".txt")
            out.push_back(folder + "\\" + name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// Room a lister may take beside the input: its fixed buffers (ARJ header 2600, search chunks of
// 64 KB, tar's pax limit) and the strings of one row.
const size_t fixed_allowance = 70 * 1024;

struct damage_report {
    int runs = 0;
    int failures = 0;
};

void check_all_listers(const std::string &bytes, const std::string &what, damage_report &rep)
{
    static const int types[] = {2, 3, 4, 5, 6, 7};
    for (int type : types) {
        g_largest = 0;
        g_watching = true;
        listing got = list_bytes(type, bytes, "damaged.gz");
        g_watching = false;
        rep.runs++;
        bool ok = true;
        if (g_largest > bytes.size() + fixed_allowance) {
            ADD_FAILURE() << what << " type " << type << ": allocated " << g_largest << " for " << bytes.size()
                          << " bytes";
            ok = false;
        }
        if (got.result.status == list_failed && got.result.message == 0 && got.result.text.empty()) {
            ADD_FAILURE() << what << " type " << type << ": a failure without a message";
            ok = false;
        }
        if (got.rows.size() > bytes.size() + 1) {
            ADD_FAILURE() << what << " type " << type << ": " << got.rows.size() << " rows";
            ok = false;
        }
        if (!ok) {
            rep.failures++;
            std::ofstream(testenv::artifact_path("readers-damaged/case-" + std::to_string(rep.failures) + ".bin"),
                          std::ios::binary)
                << bytes;
        }
    }
}

TEST(Damaged, EveryCorpusSampleCutAndFlipped)
{
    std::vector<std::string> files;
    for (const char *folder : {"arc", "arj", "lzh", "lzh-lhasa", "tar", "gzip", "compress", "kwaj", "tiny"})
        collect_files(testenv::corpus_path(std::string("archives/") + folder), files);
    ASSERT_GT(files.size(), 250u);
    damage_report rep;
    for (const std::string &path : files) {
        std::string bytes = read_bytes(path);
        if (bytes.empty())
            continue;
        check_all_listers(bytes, path, rep);
        size_t n = bytes.size();
        for (size_t cut : {size_t(1), size_t(2), size_t(5), size_t(21), size_t(30), n / 4, n / 2, n - 1}) {
            if (cut < n)
                check_all_listers(bytes.substr(0, cut), path + " cut at " + std::to_string(cut), rep);
        }
        // Flips where headers live (the start) and spread over the file.
        for (size_t at : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(11), size_t(20), size_t(21),
                          size_t(24), n / 3, n / 2, 2 * n / 3}) {
            if (at >= n)
                continue;
            for (unsigned char mask : {0xFF, 0x80}) {
                std::string flipped = bytes;
                flipped[at] = static_cast<char>(flipped[at] ^ mask);
                check_all_listers(flipped, path + " flip at " + std::to_string(at), rep);
            }
        }
    }
    std::printf("%zu files, %d lister runs, %d broke a rule\n", files.size(), rep.runs, rep.failures);
    EXPECT_EQ(rep.failures, 0);
}

// The file-backed source agrees with the memory one at every buffer size, including reads that
// straddle the buffer's edge and reads larger than it.
TEST(Damaged, FileSourceReadsAsMemory)
{
    std::string path = testenv::corpus_path("archives/arj/Arj.store.arj");
    std::string bytes = read_bytes(path);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    for (size_t buffer : {size_t(1), size_t(7), size_t(512), size_t(4096), size_t(1) << 20}) {
        file_source src(h, buffer);
        ASSERT_EQ(src.size(), bytes.size());
        for (uint64_t at : {uint64_t(0), uint64_t(5), uint64_t(4090), uint64_t(bytes.size() - 3), uint64_t(bytes.size()),
                            uint64_t(bytes.size() + 10)}) {
            for (size_t len : {size_t(1), size_t(10), size_t(5000)}) {
                std::string got(len, '\0');
                int64_t n = src.read_at(at, &got[0], len);
                size_t want = at >= bytes.size() ? 0 : std::min(len, static_cast<size_t>(bytes.size() - at));
                ASSERT_EQ(n, static_cast<int64_t>(want)) << buffer << " " << at << " " << len;
                EXPECT_EQ(got.substr(0, want), bytes.substr(at < bytes.size() ? at : 0, want))
                    << buffer << " " << at << " " << len;
            }
        }
    }
    CloseHandle(h);
}

}  // namespace
