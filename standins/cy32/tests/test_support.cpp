// Shared pieces of the cy32 tests (see test_support.h).
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/files.h"
#include "testing/fixtures.h"

namespace cyt {

// Loads the library on the first call and hands the same object to all tests. The recording tables
// are installed once, right after loading; each test then supplies its own Recorder to receive the
// callbacks.
cyh::Library &dll()
{
    static cyh::Library library;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        std::string path = testenv::bin_dir() + "\\cy32.dll";
        if (!library.load(path, error))
            ADD_FAILURE() << error;
        else
            cyh::Recorder::install(library);
        // Set after a failed load too, so the load is tried once and its error is reported in the
        // test that made the first call.
        loaded = true;
    }
    return library;
}

// Takes paths with forward slashes and turns them into backslashes, so "zip/crypt.zip" ends in
// "zip\crypt.zip".
std::string fixture(const std::string &relative)
{
    std::string out = testenv::fixture_dir("cy32");
    out += '\\';
    for (char c : relative)
        out += c == '/' ? '\\' : c;
    return out;
}

std::string corpus(const std::string &relative)
{
    return testenv::corpus_path("archives/" + relative);
}

// Gives an empty folder for a test. Whatever an earlier run left there is removed first, so tests
// may count the files they find.
std::string scratch(const std::string &name)
{
    std::string path = testenv::artifact_path("cy32/" + name + "/x");
    // The path was asked for a file "x" inside the folder; cutting two characters removes that
    // name and its separator, leaving the folder itself.
    path.resize(path.size() - 2);
    testenv::remove_tree(path);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// Reads in binary mode so that line ends are kept as stored. A file that cannot be opened gives an
// empty string, just as an empty file does.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const std::string &path)
{
    DWORD attrs = GetFileAttributesA(path.c_str());
    // The invalid value has all bits set, so without the first test a missing path would pass as a
    // folder.
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool has_attribute(const std::string &path, DWORD attribute)
{
    DWORD attrs = GetFileAttributesA(path.c_str());
    EXPECT_NE(attrs, INVALID_FILE_ATTRIBUTES) << path;
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & attribute);
}

// Skips empty lines. The file is read in binary mode, so with CRLF line ends the carriage return
// stays at the end of each line.
std::vector<std::string> read_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Keeps empty fields: a line with n tabs gives n + 1 fields, and "a", two tabs and "b" give "a",
// "" and "b".
std::vector<std::string> split_tabs(const std::string &line)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return out;
        at = tab + 1;
    }
}

std::vector<Case> cases(const std::string &kind)
{
    std::vector<Case> out;
    for (const std::string &line : read_lines(fixture("cases.tsv"))) {
        auto f = split_tabs(line);
        // Lines that do not have exactly three fields are passed over silently, as are those of
        // another kind.
        if (f.size() == 3 && f[0] == kind)
            out.push_back({f[0], f[1], testenv::windows_path(f[2])});
    }
    return out;
}

// Adds everything below one folder, keyed by its path relative to the root, and calls itself for
// subfolders. The relative keys let two trees with different roots be compared name by name.
static void scan(const std::string &root, const std::string &rel, std::map<std::string, TreeItem> &out)
{
    WIN32_FIND_DATAA fd;
    std::string folder = rel.empty() ? root : root + "\\" + rel;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    // A missing root ends here, so scan_tree gives an empty map for it, the same as for an empty
    // folder.
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string item = rel.empty() ? name : rel + "\\" + name;
        TreeItem t;
        t.folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        t.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        t.mtime = fd.ftLastWriteTime;
        t.attributes = fd.dwFileAttributes;
        out[item] = t;
        if (t.folder)
            scan(root, item, out);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

std::map<std::string, TreeItem> scan_tree(const std::string &root)
{
    std::map<std::string, TreeItem> out;
    scan(root, "", out);
    return out;
}

static uint64_t seconds(const FILETIME &ft)
{
    // FILETIME counts units of 100 nanoseconds, ten million to a second. The division drops the
    // fraction, so 25,000,000 units become 2 seconds.
    return ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000000ull;
}

// Returns one text per difference; an empty result means the trees match. The first pass walks the
// expected items and the last one looks for extra names.
std::vector<std::string> compare_trees(const std::string &expected, const std::string &actual, bool compare_times)
{
    std::vector<std::string> diffs;
    auto want = scan_tree(expected);
    auto got = scan_tree(actual);
    // Two empty trees would otherwise count as equal, and a wrong path to the expected tree would
    // go unnoticed.
    if (want.empty())
        diffs.push_back("expected tree is empty: " + expected);
    for (const auto &[name, w] : want) {
        auto it = got.find(name);
        if (it == got.end()) {
            diffs.push_back("missing: " + name);
            continue;
        }
        const TreeItem &g = it->second;
        if (w.folder != g.folder) {
            diffs.push_back("kind differs: " + name);
            continue;
        }
        // For folders, presence and kind are enough; their times and attributes are not compared.
        if (w.folder)
            continue;
        // Contents are read only when the sizes agree.
        if (w.size != g.size)
            diffs.push_back("size differs: " + name + " " + std::to_string(w.size) + " vs " + std::to_string(g.size));
        else if (read_file(expected + "\\" + name) != read_file(actual + "\\" + name))
            diffs.push_back("bytes differ: " + name);
        if (compare_times && seconds(w.mtime) != seconds(g.mtime))
            diffs.push_back("time differs: " + name + " " + std::to_string(seconds(w.mtime)) + " vs " +
                            std::to_string(seconds(g.mtime)));
        if ((w.attributes & FILE_ATTRIBUTE_READONLY) != (g.attributes & FILE_ATTRIBUTE_READONLY))
            diffs.push_back("read-only attribute differs: " + name);
    }
    for (const auto &[name, g] : got)
        if (!want.count(name))
            diffs.push_back("unexpected: " + name);
    return diffs;
}

// Starts every item on a new indented line, so the text can follow an assertion message directly.
std::string join(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += "\n  " + l;
    return out;
}

}  // namespace cyt
