// What the DOS-archiver tests share: fakearc's record parsed into runs, a world with the
// external road installed (a temporary folder on C:, whose root holds the run files, fakearc as
// LHA.EXE, ARJ.EXE and ARC.EXE with its log and script), and the checks that nothing of a run
// is left behind.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "archiver/core/paths/paths.h"
#include "dos_archivers.h"
#include "ops_test_support.h"

namespace dostest {

// One run as fakearc recorded it.
struct Recorded {
    std::string name, cmdline, cwd;
    std::vector<std::string> args;
    std::map<std::string, std::vector<std::string>> files;   // "@x" / "!x" -> lines
    int exit_code = -1;
};

inline std::vector<Recorded> parse_log(const std::string &text)
{
    std::vector<Recorded> runs;
    std::string current_file;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        auto rest = [&](size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
        if (line.rfind("run ", 0) == 0) {
            runs.push_back(Recorded());
            runs.back().name = rest(4);
        } else if (runs.empty()) {
            continue;
        } else if (line.rfind("cmdline ", 0) == 0) {
            runs.back().cmdline = rest(8);
        } else if (line.rfind("cwd ", 0) == 0) {
            runs.back().cwd = rest(4);
        } else if (line.rfind("arg ", 0) == 0) {
            runs.back().args.push_back(rest(line.find(' ', 4) + 1));
        } else if (line.rfind("file ", 0) == 0) {
            current_file = line.substr(5, line.find(' ', 5) - 5);
            runs.back().files[current_file];
        } else if (line.rfind("| ", 0) == 0) {
            runs.back().files[current_file].push_back(rest(2));
        } else if (line.rfind("exit ", 0) == 0) {
            runs.back().exit_code = atoi(line.c_str() + 5);
        }
    }
    return runs;
}

inline std::string short_of(const std::string &path)
{
    char out[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), out, MAX_PATH);
    return n && n < MAX_PATH ? std::string(out) : path;
}

inline std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        std::string w;
        bool quoted = false;
        for (; i < line.size() && (quoted || line[i] != ' '); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                w += line[i];
        }
        out.push_back(w);
    }
    return out;
}

// Files in a folder whose names begin with one of the prefixes (case ignored).
inline std::vector<std::string> files_named(const std::string &folder, std::initializer_list<const char *> prefixes)
{
    std::vector<std::string> found;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return found;
    do {
        for (const char *p : prefixes)
            if (_strnicmp(fd.cFileName, p, strlen(p)) == 0)
                found.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return found;
}

// The program state with the external road installed, a temporary folder on C: (whose root
// holds the run files), fakearc's log and script, and the archivers configured.
class DosWorld {
public:
    explicit DosWorld(const std::string &name) : world(name)
    {
        // short paths on C: keep the lines within 128 characters and the run files in C:\'s root
        dir = "C:\\cd-" + name;
        testenv::remove_tree(dir);
        opstest::remove_when_passed(dir);
        CreateDirectoryA(dir.c_str(), nullptr);
        temp_folder = dir + "\\t\\";
        CreateDirectoryA(temp_folder.c_str(), nullptr);
        lstrcpynA(g_coffer.temp_prefix, temp_folder.c_str(), MAX_PATH);
        log = opstest::scratch_dir("dos-" + name) + "\\fakearc.log";
        script = dir + "\\fakearc.script";
        SetEnvironmentVariableA("FAKEARC_LOG", log.c_str());
        SetEnvironmentVariableA("FAKEARC_SCRIPT", script.c_str());
        bin = dir + "\\";
        for (const char *program : {"LHA.EXE", "ARJ.EXE", "ARC.EXE"})
            CopyFileA((testenv::bin_dir() + "\\fakearc\\" + program).c_str(), (bin + program).c_str(), FALSE);
        settings_write_string("Programs", "lha", (bin + "LHA.EXE").c_str(), kSettingsFile);
        settings_write_string("Programs", "arj", (bin + "ARJ.EXE").c_str(), kSettingsFile);
        settings_write_string("Programs", "arc", (bin + "ARC.EXE").c_str(), kSettingsFile);
        root_before = files_named("C:\\", {"WD", "WO", "WP", "cy"});
    }
    ~DosWorld()
    {
        SetEnvironmentVariableA("FAKEARC_LOG", nullptr);
        SetEnvironmentVariableA("FAKEARC_SCRIPT", nullptr);
    }
    void answer(const std::string &lines) { opstest::write_file(script, lines); }
    std::vector<Recorded> runs() const { return parse_log(opstest::read_file(log)); }
    void forget_runs() { DeleteFileA(log.c_str()); }
    // A copy of a corpus archive in the scratch folder, opened.
    std::string open_copy(const std::string &corpus, const std::string &as)
    {
        std::string path = dir + "\\" + as;
        opstest::write_file(path, opstest::read_file(opstest::source_corpus(corpus)));
        EXPECT_TRUE(open_archive_file(path.c_str(), false)) << path;
        return path;
    }
    // Nothing of a run is left: the root's run files and the temp folder's list and response files.
    void expect_nothing_left(const char *where)
    {
        EXPECT_EQ(files_named("C:\\", {"WD", "WO", "WP", "cy"}), root_before) << where;
        EXPECT_TRUE(files_named(temp_folder, {"CYT"}).empty()) << where;
    }

    opstest::OpsWorld world;
    std::string temp_folder, dir, log, script, bin;
    std::vector<std::string> root_before;
};

inline std::vector<std::string> entry_names(void)
{
    std::vector<std::string> names;
    for (int i = 0; i < g_list.entry_count(); i++) {
        std::string n = g_list.entry_at(i)->path;
        for (char &c : n)
            if (c == '/')
                c = '\\';
        names.push_back(n);
    }
    return names;
}

}  // namespace dostest
