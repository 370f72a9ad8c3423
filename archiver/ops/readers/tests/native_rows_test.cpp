// Rows of the readers against the native listers' output, field by field: the archives and the
// expected rows are made by make_fixtures.py with Debian's archivers (arj v, nomarch -lv, tar tvf,
// gzip/uncompress/msexpand, lhasa v), and lhasa's own header dumps of the LZH corpus archives
// made by 23 LHA programs.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "reader_test_support.h"
#include "testing/fixtures.h"

using namespace readers_test;

namespace {

// Every case of cases.tsv: the result, and each row as the native lister showed it.
TEST(NativeRows, EveryFixtureArchiveListsAsTheNativeListerShowsIt)
{
    std::string folder = fixture_folder();
    std::vector<std::string> cases = read_lines(folder + "\\cases.tsv");
    ASSERT_GT(cases.size(), 30u) << "make_fixtures.py did not run";
    for (const std::string &line : cases) {
        std::vector<std::string> c = split_tabs(line);
        ASSERT_EQ(c.size(), 4u) << line;
        std::string path = folder + "\\" + c[2];
        for (char &ch : path)
            if (ch == '/')
                ch = '\\';
        listing got = list_file(std::stoi(c[1]), path);
        EXPECT_EQ(result_text(got.result), c[3]) << c[2];
        if (c[3] != "ok")
            continue;
        std::vector<std::string> expected = read_lines(path + ".rows");
        ASSERT_EQ(got.rows.size(), expected.size()) << c[2];
        for (size_t i = 0; i < expected.size(); i++)
            EXPECT_EQ(row_as_expected(got.rows[i], split_tabs(expected[i])), expected[i]) << c[2] << " row " << i;
    }
}

// Type detection over the fixture folder and the KWAJ corpus: by content, and by name (the
// extension first).
TEST(NativeRows, TypeOfEveryFixtureFile)
{
    std::string folder = fixture_folder();
    std::vector<std::string> lines = read_lines(folder + "\\types.tsv");
    ASSERT_GT(lines.size(), 10u);
    for (const std::string &line : lines) {
        std::vector<std::string> t = split_tabs(line);
        ASSERT_EQ(t.size(), 3u) << line;
        std::string path = t[0].rfind("corpus:", 0) == 0 ? testenv::corpus_path("archives/" + t[0].substr(7))
                                                          : folder + "\\" + t[0];
        for (char &ch : path)
            if (ch == '/')
                ch = '\\';
        std::string bytes = read_bytes(path);
        memory_source src(bytes.data(), bytes.size());
        int by_content = archive_type_from_content(src, path.c_str(), type_probes());
        EXPECT_EQ(by_content, std::stoi(t[1])) << t[0];
        const char *dot = strrchr(path.c_str(), '.');
        int by_ext = dot ? archive_type_from_extension(dot + 1) : 0;
        EXPECT_EQ(by_ext ? by_ext : by_content, std::stoi(t[2])) << t[0];
    }
}

// lhasa's header dumps (-hdr) of the LZH corpus: name (path + file name), method, sizes, level,
// OS id, CRC, and the time where it is the header's own (level 2; levels 0 and 1 of MS-DOS
// archives, whose DOS time lhasa shows as UTC).
struct hdr_entry {
    std::map<std::string, std::string> f;
};

std::vector<hdr_entry> read_hdr(const std::string &path)
{
    std::vector<hdr_entry> out(1);
    for (const std::string &line : read_lines(path)) {
        if (line == "--") {
            out.emplace_back();
            continue;
        }
        size_t colon = line.find(": ");
        if (colon != std::string::npos)
            out.back().f[line.substr(0, colon)] = line.substr(colon + 2);
    }
    if (out.back().f.empty())
        out.pop_back();
    return out;
}

// lhasa's dumps were made in a zone of UTC in winter and UTC+1 in summer (British time): its
// timestamps of DOS times are those local times. Summer time runs from the last Sunday of March,
// 01:00 UTC, to the last Sunday of October, 01:00 UTC.
int64_t last_sunday_utc(int year, int month);

int64_t dos_as_british(uint16_t date, uint16_t time);

int64_t dos_as_utc(uint16_t date, uint16_t time)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(1980 + (date >> 9));
    st.wMonth = (date >> 5) & 15;
    st.wDay = date & 31;
    st.wHour = time >> 11;
    st.wMinute = (time >> 5) & 63;
    st.wSecond = (time & 31) * 2;
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return -1;
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return static_cast<int64_t>(u.QuadPart / 10000000ULL) - 11644473600LL;
}

int64_t last_sunday_utc(int year, int month)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = 31;
    st.wHour = 1;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    FileTimeToSystemTime(&ft, &st);   // fills the day of the week
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return static_cast<int64_t>(u.QuadPart / 10000000ULL) - 11644473600LL - st.wDayOfWeek * 86400LL;
}

int64_t dos_as_british(uint16_t date, uint16_t time)
{
    int64_t t = dos_as_utc(date, time);
    int year = 1980 + (date >> 9);
    if (t - 3600 >= last_sunday_utc(year, 3) && t - 3600 < last_sunday_utc(year, 10))
        t -= 3600;
    return t;
}

// Where lhasa shows more than the header holds, or reads what the reader refuses by design.
struct lhasa_difference {
    const char *archive;   // tool folder and archive name
    const char *what;      // "refused" (410), "method" or "name" (not compared), "skip" (nothing compared)
};
const lhasa_difference lhasa_differences[] = {
    // Level 2 without the common extended header, level 3: no header for the reader.
    {"lharc_atari_313a\\h2_", "refused"},
    {"lha_osk_201\\h2_", "refused"},
    {"lha_os2_208\\h3_", "refused"},
    // lhasa shows control characters of names in its own escaped form; the row keeps them.
    {"regression\\badterm", "name"},
    // PMarc's self-extractor holds -pm?- entries only.
    {"pmarc2\\sfx.com", "refused"},
    // LHARK's own method, stored as -lh7-: lhasa names it -lk7-.
    {"lhark04d\\lh7", "method"},
    // Folders stored as -lh0- entries: lhasa shows them as -lhd-.
    {"lha_amiga_122\\lh0_dirs_bug", "method"},
    // The Amiga self-extractor holds a small LZH archive of its own (its usage text) before the
    // real one; the first header that parses is that one.
    {"lha_amiga_122\\sfx.run", "skip"},
};

const char *lhasa_difference_of(const std::string &tool, const std::string &name)
{
    std::string key = tool + "\\" + name;
    for (const lhasa_difference &d : lhasa_differences)
        if (key.rfind(d.archive, 0) == 0)
            return d.what;
    return "";
}

TEST(NativeRows, LzhCorpusOfTwentyThreeProgramsAgainstLhasaHeaderDumps)
{
    std::string root = testenv::corpus_path("archives/lzh-lhasa");
    WIN32_FIND_DATAA tool;
    HANDLE ht = FindFirstFileA((root + "\\*").c_str(), &tool);
    ASSERT_NE(ht, INVALID_HANDLE_VALUE);
    int archives = 0, rows = 0, refused = 0;
    do {
        if (!(tool.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || tool.cFileName[0] == '.')
            continue;
        std::string dir = root + "\\" + tool.cFileName;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "\\archives\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string name = fd.cFileName;
            std::string hdr = dir + "\\expected\\" + name + "-hdr.txt";
            if (GetFileAttributesA(hdr.c_str()) == INVALID_FILE_ATTRIBUTES)
                continue;
            std::string path = dir + "\\archives\\" + name;
            listing got = list_file(2, path);
            std::string difference = lhasa_difference_of(tool.cFileName, name);
            if (difference == "skip") {
                EXPECT_EQ(result_text(got.result), "ok") << path;
                continue;
            }
            if (difference == "refused" || (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".pma") == 0)) {
                EXPECT_EQ(result_text(got.result), "fail:410") << path;
                refused++;
                continue;
            }
            archives++;
            std::vector<hdr_entry> want = read_hdr(hdr);
            EXPECT_EQ(result_text(got.result), "ok") << path;
            ASSERT_EQ(got.rows.size(), want.size()) << path;
            for (size_t i = 0; i < want.size(); i++) {
                std::map<std::string, std::string> &w = want[i].f;
                const archive_row &r = got.rows[i];
                std::string where = path + " entry " + std::to_string(i);
                // lhasa shows the upper-case names of DOS programs in lower case.
                if (difference != "name") {
                    EXPECT_EQ(_stricmp(r.name.c_str(), (w["path"] + w["filename"]).c_str()), 0)
                    << where << ": " << r.name;
                }
                if (difference != "method") {
                    EXPECT_EQ(std::string(r.method), w["compress_method"]) << where;
                }
                EXPECT_EQ(std::to_string(r.packed), w["compressed_length"]) << where;
                EXPECT_EQ(std::to_string(r.size), w["length"]) << where;
                EXPECT_EQ(std::to_string(r.header_level), w["header_level"]) << where;
                EXPECT_EQ(std::to_string(static_cast<unsigned char>(r.os_id)), w["os_type"].substr(0, w["os_type"].find(' ')))
                    << where;
                char crc[8];
                snprintf(crc, sizeof crc, "%04x", static_cast<unsigned>(r.crc));
                EXPECT_EQ(crc, w["crc"]) << where;
                if (r.header_level == 2 || r.unix_time) {
                    EXPECT_EQ(std::to_string(r.unix_time), w["timestamp"]) << where;
                } else if (r.os_id == 'M' && r.time_kind == row_time_dos) {
                    EXPECT_EQ(std::to_string(dos_as_british(r.dos_date, r.dos_time)), w["timestamp"]) << where;
                }
                rows++;
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    } while (FindNextFileA(ht, &tool));
    FindClose(ht);
    EXPECT_GT(archives, 150);
    EXPECT_GT(refused, 0);
    std::printf("%d lzh archives, %d rows, %d refused (.pma, level 2 without common header)\n", archives, rows, refused);
}

}  // namespace
