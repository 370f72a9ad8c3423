// The found-archive list over a temporary tree: only matching files directly in a folder, dated
// by their last write; sorts by name, date and folder, each reversible.
#include <gtest/gtest.h>

#include <windows.h>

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

}  // namespace
