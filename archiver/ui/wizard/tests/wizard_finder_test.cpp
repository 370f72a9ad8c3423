// The found-archive list over a temporary tree: only matching files directly in a folder, dated
// by their last write; sorts by name, date and folder, each reversible.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/fixtures.h"
#include "wizard_internal.h"

namespace {

void make_file(const std::string &path, int day)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD n;
    WriteFile(h, "PK", 2, &n, nullptr);
    SYSTEMTIME st = {2020, 3, 0, WORD(day), 12, 0, 0, 0};
    FILETIME local, utc;
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}

std::vector<std::string> names(const std::vector<found_archive> &list)
{
    std::vector<std::string> out;
    for (const found_archive &a : list)
        out.push_back(a.name);
    return out;
}

TEST(WizardFinder, ListsAndSorts)
{
    const std::string root = testenv::artifact_path("wizard-finder");
    testenv::remove_tree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string one = root + "\\uno", two = root + "\\Dos";
    CreateDirectoryA(one.c_str(), nullptr);
    CreateDirectoryA(two.c_str(), nullptr);
    CreateDirectoryA((one + "\\sub.zip").c_str(), nullptr);   // a folder, never listed
    CreateDirectoryA((one + "\\deep").c_str(), nullptr);
    make_file(one + "\\b.zip", 5);
    make_file(one + "\\A.zip", 20);
    make_file(one + "\\nota.txt", 1);
    make_file(one + "\\deep\\hidden.zip", 2);
    make_file(two + "\\c.zip", 10);

    std::vector<found_archive> list;
    find_archives_in_folder(one.c_str(), "*.zip", &list);
    find_archives_in_folder(two.c_str(), "*.zip", &list);
    ASSERT_EQ(list.size(), 3u) << "files directly in the folders only";
    for (const found_archive &a : list) {
        if (a.name == "A.zip") {
            EXPECT_EQ(a.time.wDay, 20);
            EXPECT_EQ(a.time.wHour, 12) << "local time";
            EXPECT_EQ(a.size, 2u);
        }
    }

    const struct {
        int column;
        bool reverse;
        std::vector<std::string> want;
    } sorts[] = {
        {kSortDate, true, {"A.zip", "c.zip", "b.zip"}},    // newest first, the list's start
        {kSortDate, false, {"b.zip", "c.zip", "A.zip"}},
        {kSortName, false, {"A.zip", "b.zip", "c.zip"}},   // case ignored
        {kSortName, true, {"c.zip", "b.zip", "A.zip"}},
        {kSortFolder, false, {"c.zip", "A.zip", "b.zip"}}, // "Dos" before "uno", then by name
    };
    for (const auto &s : sorts) {
        SCOPED_TRACE(std::to_string(s.column) + (s.reverse ? " reversed" : ""));
        sort_found_archives(&list, s.column, s.reverse);
        EXPECT_EQ(names(list), s.want);
    }
    testenv::remove_tree(root);
}

// A file whose last-write time is zero is never listed as of 1601: it is dated by its creation
// time, or by the current time when that is zero too. The fixture script made it on tmpfs (a
// time before 1901 does not fit ext4), where Wine reads a last write on 1601-01-01 as a zero
// time; this Wine reports the same zero as its creation time, so the current time is the one
// reached here.
TEST(WizardFinder, ZeroWriteTimeIsNotListedAs1601)
{
    char folder[MAX_PATH] = "";
    FILE *f = fopen((testenv::fixture_dir("wizard") + "\\zero-time.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    size_t n = fread(folder, 1, sizeof folder - 1, f);
    fclose(f);
    folder[n] = '\0';
    const std::string path = std::string(folder) + "\\cero.zip";
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    ASSERT_EQ(data.ftLastWriteTime.dwLowDateTime | data.ftLastWriteTime.dwHighDateTime, 0u)
        << "the fixture's last-write time did not reach the program as zero";
    const bool creation_zero = (data.ftCreationTime.dwLowDateTime | data.ftCreationTime.dwHighDateTime) == 0;

    auto local_ticks = [](const SYSTEMTIME &st) {
        FILETIME ft;
        SystemTimeToFileTime(&st, &ft);
        return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    };
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    std::vector<found_archive> list;
    find_archives_in_folder(folder, "*.zip", &list);
    GetLocalTime(&after);
    ASSERT_EQ(list.size(), 1u);
    const uint64_t got = local_ticks(list[0].time);
    if (creation_zero) {
        EXPECT_GE(got, local_ticks(before)) << "both times zero: the current time";
        EXPECT_LE(got, local_ticks(after));
    } else {
        FILETIME local;
        SYSTEMTIME want;
        ASSERT_TRUE(FileTimeToLocalFileTime(&data.ftCreationTime, &local) && FileTimeToSystemTime(&local, &want));
        EXPECT_EQ(got, local_ticks(want)) << "dated by the creation time";
    }
}

}  // namespace

namespace {

void touch(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
}

// The walk below a root: RECYCLED passed over right below the root only, "cache*" folders
// anywhere; download folders go to the likely list, folders holding archives once each.
TEST(WizardSearch, WalksTheTree)
{
    const std::string root = testenv::artifact_path("wizard-search");
    testenv::remove_tree(root);
    for (const char *dir : {"", "\\RECYCLED", "\\DATA", "\\DATA\\RECYCLED", "\\Cache1", "\\DATA\\cachedir",
                            "\\Download", "\\net", "\\net\\DNLOAD", "\\zips", "\\zips\\inner"})
        CreateDirectoryA((root + dir).c_str(), nullptr);
    for (const char *file : {"\\RECYCLED\\a.zip", "\\DATA\\RECYCLED\\b.zip", "\\Cache1\\c.zip",
                             "\\DATA\\cachedir\\d.zip", "\\zips\\e.zip", "\\zips\\f.ZIP", "\\zips\\inner\\g.txt"})
        touch(root + file);

    folder_search s;
    ASSERT_TRUE(search_walk_tree(root, true, &s));
    EXPECT_EQ(s.archive_folders, (std::vector<std::string>{root + "\\DATA\\RECYCLED", root + "\\zips"}));
    EXPECT_EQ(s.archive_folders_seen, 2);
    EXPECT_EQ(s.likely, (std::vector<std::string>{root + "\\Download", root + "\\net\\DNLOAD"}));
    EXPECT_EQ(s.folders, 8) << "the root, DATA, DATA\\RECYCLED, Download, net, net\\DNLOAD, zips, zips\\inner";

    // A stop asked at the third folder ends the walk there.
    folder_search stopped;
    stopped.stop = [](folder_search *f) { return f->folders >= 2; };
    EXPECT_FALSE(search_walk_tree(root, true, &stopped));
    EXPECT_EQ(stopped.folders, 2);
    testenv::remove_tree(root);
}

// Each list keeps 200 folders; every archive folder is still counted.
TEST(WizardSearch, ListsStopAtTwoHundred)
{
    const std::string root = testenv::artifact_path("wizard-search-cap");
    testenv::remove_tree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    for (int i = 0; i < 205; i++) {
        std::string dir = root + "\\d" + std::to_string(i);
        CreateDirectoryA(dir.c_str(), nullptr);
        touch(dir + "\\a.zip");
    }
    folder_search s;
    ASSERT_TRUE(search_walk_tree(root, true, &s));
    EXPECT_EQ(s.archive_folders.size(), 200u);
    EXPECT_EQ(s.archive_folders_seen, 205);
    testenv::remove_tree(root);
}

// The quick search: CompuServe's download folder named in cserve.ini, then on each drive the
// usual download folders in their order, only those that exist (the drive and the settings file
// through their seams; "c:\download" itself is left out of the comparison).
TEST(WizardSearch, QuickSearchFolders)
{
    static std::string s_root;
    s_root = testenv::artifact_path("wizard-quick");
    testenv::remove_tree(s_root);
    for (const char *dir : {"", "\\cis", "\\cis\\download", "\\cserve", "\\cserve\\download", "\\tapcis",
                            "\\aol", "\\aol\\download", "\\prodigy", "\\prodigy\\download", "\\eudora",
                            "\\eudora\\attach"})
        CreateDirectoryA((s_root + dir).c_str(), nullptr);
    const std::string ini = s_root + "\\cserve.ini";
    WritePrivateProfileStringA("General", "cserve", (s_root + "\\cis").c_str(), ini.c_str());
    auto *saved_roots = g_search_quick_roots;
    const char *saved_ini = g_cserve_ini;
    g_search_quick_roots = [] { return std::vector<std::string>{s_root + "\\"}; };
    g_cserve_ini = ini.c_str();
    folder_search s;
    search_quick_folders(&s);
    g_search_quick_roots = saved_roots;
    g_cserve_ini = saved_ini;
    std::vector<std::string> mine;
    for (const std::string &f : s.likely)
        if (f.rfind(s_root, 0) == 0)
            mine.push_back(f.substr(s_root.size()));
    EXPECT_EQ(mine, (std::vector<std::string>{"\\cis\\download", "\\cserve\\download", "\\aol\\download",
                                              "\\prodigy\\download", "\\eudora\\attach"}));
    EXPECT_EQ(s.folders, 0) << "no folder walked";
    testenv::remove_tree(s_root);
}

// SearchMaxDrive 4 walks C: and D: only (0 is A:); C: is always a fixed drive here.
TEST(WizardSearch, DrivesUpToSearchMaxDrive)
{
    std::vector<std::string> roots = search_drive_roots(4);
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots[0], "C:\\");
    for (const std::string &r : roots)
        EXPECT_TRUE(r == "C:\\" || r == "D:\\") << r;
    EXPECT_TRUE(search_drive_roots(2).empty()) << "A: and B: are never walked";
}

}  // namespace
