/* The files an add command names, and the entry names they get. */
#include "archive_writing.h"

#include <set>

namespace {

// Expands the names of an add command into files with their disk path, entry name, time and size.
// collect_inputs splits each name into a folder and a pattern, walk searches the folder, and
// entry_name_of derives the archive name from the full path and a common root. The results are
// then thinned by folded_name, the same folding that same_entry_name compares with, so no two
// returned files share an entry name.
bool is_absolute(const std::string &p)
{
    return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
}

std::string join(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    return folder.back() == '\\' || folder.back() == '/' || folder.back() == ':' ? folder + name : folder + "\\" + name;
}

std::string full_path(const std::string &p)
{
    char out[MAX_PATH];
    DWORD n = GetFullPathNameA(p.c_str(), sizeof out, out, nullptr);
    // When the buffer is too small the call returns the size needed, so a path that is too long
    // comes back unchanged.
    return n && n < sizeof out ? std::string(out) : p;
}

/* The name an entry gets for a file's full path. */
std::string entry_name_of(const std::string &full, const std::string &root, bool keep_paths)
{
    if (!keep_paths)
        return file_part(full);
    std::string r = root;
    // The closing backslash keeps the root C:\work from matching C:\work2\a.txt. With it,
    // C:\Work\sub\a.txt gives sub\a.txt.
    if (!r.empty() && r.back() != '\\')
        r += '\\';
    if (!r.empty() && full.size() > r.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, full.c_str(),
                                                                int(r.size()), r.c_str(), int(r.size())) == CSTR_EQUAL)
        return full.substr(r.size());
    std::string name = full;
    if (name.size() >= 2 && name[1] == ':')
        name.erase(0, 2);
    while (!name.empty() && name[0] == '\\')
        name.erase(0, 1);
    return name;
}

/* The files of a folder matching a pattern, and with recurse those of its subfolders. */
void walk(const std::string &folder, const std::string &pattern, bool recurse, const std::string &root,
          bool keep_paths, std::vector<input_file> *out)
{
    WIN32_FIND_DATAA fd;
    // Everything is listed, not just the pattern, because subfolders must be found whatever their
    // names; wildcard_match then picks the files.
    HANDLE h = FindFirstFileA(join(folder, "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> subfolders;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = join(folder, name);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            subfolders.push_back(path);
            continue;
        }
        if (!wildcard_match(pattern.c_str(), name.c_str()))
            continue;
        input_file f;
        f.path = path;
        f.entry_name = entry_name_of(full_path(path), root, keep_paths);
        f.written = fd.ftLastWriteTime;
        f.attributes = fd.dwFileAttributes;
        f.size = uint64_t(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow;
        out->push_back(f);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // Subfolders wait until the search handle is closed, so deep trees do not hold one open per
    // level.
    if (recurse)
        for (const std::string &sub : subfolders)
            walk(sub, pattern, true, root, keep_paths, out);
}

}  // namespace

std::vector<input_file> collect_inputs(const std::vector<std::string> &specs, const std::string &base, bool recurse,
                                       bool keep_paths, std::vector<std::string> *unmatched)
{
    std::vector<input_file> out;
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    std::string root = full_path(base.empty() ? std::string(current) : base);
    for (const std::string &spec : specs) {
        std::string path = is_absolute(spec) || base.empty() ? spec : join(base, spec);
        size_t before = out.size();
        DWORD a = GetFileAttributesA(path.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
            // A named folder is taken with all its subfolders, whatever recurse says.
            walk(path, "*", true, root, keep_paths, &out);
        } else {
            size_t slash = path.find_last_of("\\/:");
            // The separator stays on the folder, so C:*.txt splits into C: and *.txt, and join
            // adds no backslash after the colon. A plain file name goes the same way, as a pattern
            // that matches itself.
            std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
            std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
            walk(folder == "." ? std::string(current) : folder, pattern, recurse, root, keep_paths, &out);
        }
        // Counted before duplicates are dropped, so a name whose files were all given earlier
        // still counts as matched.
        if (out.size() == before)
            unmatched->push_back(spec);
    }
    /* a file named twice is added once */
    std::vector<input_file> unique;
    std::set<std::string> seen;
    for (const input_file &f : out)
        if (seen.insert(folded_name(f.entry_name)).second)
            unique.push_back(f);
    return unique;
}

std::string folded_name(const std::string &name)
{
    std::string f = name;
    for (char &c : f)
        c = c == '/' ? '\\' : char(toupper((unsigned char)c));
    return f;
}

bool same_entry_name(const std::string &a, const std::string &b)
{
    return folded_name(a) == folded_name(b);
}
