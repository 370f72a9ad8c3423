// The fuzz sandbox (see sandbox.h).
#include "sandbox.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace fuzz_sandbox {

namespace {

// Shared by all the functions here. The root lasts for the whole process, while begin_run sets the
// budget and resets the count for each run.
struct State {
    std::string root;  // canonical, made once per process
    uint64_t budget = 0;
    uint64_t written = 0;
};

State &state()
{
    static State s;
    return s;
}

const std::string &root()
{
    // Creating the State before atexit is called matters: exit handlers and static destructors run
    // in reverse order, so the cleanup still finds the root string alive.
    State &s = state();
    if (s.root.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string base = (tmp && *tmp) ? tmp : "/tmp";
        std::string pattern = base + "/fuzz-sandbox-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated
        // copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data()))
            fail("cannot make the sandbox folder under " + base);
        std::error_code ec;
        // Resolves symbolic links once. normalise works on text alone, and getcwd returns a
        // link-free path, so a root spelled through a link would not match relative paths resolved
        // from inside it.
        s.root = fs::canonical(name.data(), ec).string();
        if (ec)
            fail("cannot resolve the sandbox folder " + std::string(name.data()));
        // Removed at exit, also after a crash report when the process ends normally.
        std::atexit([] { std::error_code ignored; fs::remove_all(state().root, ignored); });
    }
    return s.root;
}

// Lexically normalised absolute form: "." and ".." resolved, repeated separators dropped.
std::string normalise(const std::string &path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            fail("getcwd failed");
        absolute = std::string(cwd) + "/" + absolute;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    // The bound is inclusive: at i == size the last part is empty and dropped, then i passes the
    // end. "/a//b/../c" becomes "/a/c".
    while (i <= absolute.size()) {
        size_t j = absolute.find('/', i);
        if (j == std::string::npos)
            j = absolute.size();
        std::string part = absolute.substr(i, j - i);
        // At the top there is nothing to remove, so "/../a" becomes "/a".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string &p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

// Expects normalised paths. The separator test keeps "/s/target2" out of "/s/target", and the
// folder itself does not count as inside.
bool inside(const std::string &path, const std::string &folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

// Does not return, so callers need no error path after it. abort raises the signal that libFuzzer
// reports as a crash, and it skips exit handlers.
void fail(const std::string &text)
{
    std::fprintf(stderr, "fuzz invariant: %s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string target_folder()
{
    return root() + "/run/target";
}

std::string temp_folder()
{
    return root() + "/run/temp";
}

// The input lies beside "run", not in it: begin_run does not delete it, and check_write refuses it
// as an output path. An empty input skips fwrite.
std::string write_input(const char *leaf, const uint8_t *data, size_t size)
{
    std::string path = root() + "/" + leaf;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        fail("cannot write the input file " + path);
    return path;
}

// Call before each run: it clears what a run that never reached end_run left behind.
std::string begin_run(uint64_t budget)
{
    std::error_code ec;
    fs::remove_all(root() + "/run", ec);
    fs::create_directories(target_folder(), ec);
    fs::create_directories(temp_folder(), ec);
    if (ec)
        fail("cannot make the run folders under " + root());
    state().budget = budget;
    state().written = 0;
    return target_folder();
}

// A null path becomes an empty string, which normalise then turns into the current directory.
std::string native_path(const char *path)
{
    std::string out = path ? path : "";
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// Meant to run before the file operation, as it stops the process on a bad path. The two folders
// themselves are refused too, only entries below them pass.
void check_write(const char *path, const char *what)
{
    std::string full = normalise(native_path(path));
    if (!inside(full, target_folder()) && !inside(full, temp_folder()))
        fail(std::string(what) + " outside the target folder: " + full);
}

// Adds up over all files of the run, so bytes written twice count twice; reaching the budget
// exactly is allowed.
void count_written(uint64_t n)
{
    State &s = state();
    s.written += n;
    if (s.written > s.budget)
        fail("output of " + std::to_string(s.written) + " bytes exceeds what the input can give (" +
             std::to_string(s.budget) + ")");
}

uint64_t written()
{
    return state().written;
}

uint64_t end_run()
{
    std::string run = root() + "/run";
    uint64_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(run, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string p = it->path().string();
        // The walk meets both folders themselves, which inside() would reject.
        if (p == target_folder() || p == temp_folder())
            continue;
        bool in_target = inside(p, target_folder());
        if (!in_target && !inside(p, temp_folder()))
            fail("found outside the target folder after the run: " + p);
        if (in_target && it->is_regular_file(ec))
            total += it->file_size(ec);
    }
    // Compares sizes on disk, so a file extended without writing counts in full here; temporary
    // files are left out.
    if (total > state().budget)
        fail("target holds " + std::to_string(total) + " bytes, more than the input can give (" +
             std::to_string(state().budget) + ")");
    // FUZZ_SANDBOX_TRACE=1: one line per run, to see that a target really extracts.
    if (std::getenv("FUZZ_SANDBOX_TRACE"))
        std::fprintf(stderr, "sandbox: %llu bytes written, %llu in the target\n",
                     (unsigned long long)state().written, (unsigned long long)total);
    fs::remove_all(run, ec);
    return total;
}

}  // namespace fuzz_sandbox
