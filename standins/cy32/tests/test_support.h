// Shared pieces of the cy32 tests: the library loaded once by full path, the fixture folder
// made by make_fixtures.py, scratch folders, and tree comparison.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace cyt {

// cy32.dll from the build's bin folder, bound and with the recording tables installed.
cyh::Library &dll();

// A path under the fixture folder ("zip/deflated.zip"), as Windows sees it.
std::string fixture(const std::string &relative);
// A path under the shared corpus ("zip/test_compat_zip_1.zip").
std::string corpus(const std::string &relative);

// An empty scratch folder under the artifact folder, e.g. scratch("extract/deflated").
std::string scratch(const std::string &name);
// Deletes a folder tree (read-only files too).

std::string read_file(const std::string &path);
bool exists(const std::string &path);
bool is_folder(const std::string &path);
// The attributes of an existing file; false (and a test failure) when it is missing.
bool has_attribute(const std::string &path, DWORD attribute);
std::vector<std::string> read_lines(const std::string &path);
std::vector<std::string> split_tabs(const std::string &line);

// One archive case of cases.tsv.
struct Case {
    std::string kind;  // zip, gz, z, ms, tar
    std::string name;
    std::string path;  // Windows path
};
std::vector<Case> cases(const std::string &kind);

struct TreeItem {
    bool folder = false;
    uint64_t size = 0;
    FILETIME mtime{};
    DWORD attributes = 0;
};
// Every file and folder below root, keyed by relative path ('\' separators).
std::map<std::string, TreeItem> scan_tree(const std::string &root);

// Differences between two extracted trees: names, kinds, sizes, bytes, file times (whole
// seconds) and the read-only attribute of files. Empty when they agree.
std::vector<std::string> compare_trees(const std::string &expected, const std::string &actual,
                                       bool compare_times = true);

// Joins test output lines for a failure message.
std::string join(const std::vector<std::string> &lines);

}  // namespace cyt
