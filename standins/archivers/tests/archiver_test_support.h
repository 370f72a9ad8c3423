// What the archiver stand-ins' tests share: the fixtures made by Debian's tools, a scratch
// folder per case, running a stand-in from the program folder with its output captured, and
// comparing trees.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/fixtures.h"

namespace arctest {

inline std::string fixture(const std::string &relative)
{
    return testenv::fixture_dir("archivers") + "\\" + relative;
}

inline std::string file_name(const std::string &path)
{
    return path.substr(path.find_last_of("\\/") + 1);
}

// An empty folder on C: with a short name (DOS programs and 128-character lines).
inline std::string scratch(const std::string &name)
{
    std::string dir = "C:\\ta-" + name;
    testenv::remove_tree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

inline std::string read_file(const std::string &path)
{
    std::string data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buf[65536];
    DWORD got;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
        data.append(buf, got);
    CloseHandle(h);
    return data;
}

inline void write_file(const std::string &path, const std::string &data)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put;
    WriteFile(h, data.data(), DWORD(data.size()), &put, nullptr);
    CloseHandle(h);
}

// The names in a folder (sorted, no "." and "..").
inline std::vector<std::string> files_in(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string n = fd.cFileName;
        if (n != "." && n != "..")
            names.push_back(n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

inline void collect(const std::string &root, const std::string &relative, std::map<std::string, std::string> *out)
{
    for (const std::string &name : files_in(relative.empty() ? root : root + "\\" + relative)) {
        std::string rel = relative.empty() ? name : relative + "\\" + name;
        DWORD a = GetFileAttributesA((root + "\\" + rel).c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
            (*out)[rel] = "<dir>";
            collect(root, rel, out);
        } else {
            (*out)[rel] = read_file(root + "\\" + rel);
        }
    }
}

// One line per difference; empty when both trees hold the same names and bytes.
inline std::string diff_trees(const std::string &expected, const std::string &actual)
{
    std::map<std::string, std::string> a, b;
    collect(expected, "", &a);
    collect(actual, "", &b);
    std::string out;
    for (const auto &[name, data] : a)
        if (!b.count(name))
            out += "missing: " + name + "\n";
        else if (b[name] != data)
            out += "differs: " + name + "\n";
    for (const auto &[name, data] : b)
        if (!a.count(name))
            out += "extra: " + name + "\n";
    return out;
}

struct ProgramRun {
    DWORD exit_code = 255;
    std::string output;
};

// Runs a stand-in from the program folder (in `folder` when given) with its output in a file;
// waits up to 120 s (a loaded machine), a run that does not end fails the test with what it
// wrote.
inline ProgramRun run_program(const std::string &program, const std::string &arguments,
                              const std::string &folder = std::string())
{
    ProgramRun r;
    static int serial = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string output = std::string(temp) + "arcout" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++serial) + ".txt";
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    std::string exe = testenv::bin_dir() + "\\" + program;
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        ADD_FAILURE() << "cannot start " << line << ": " << GetLastError();
        CloseHandle(out);
        return r;
    }
    if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 255);
        ADD_FAILURE() << line << " did not end within 120 s";
    }
    GetExitCodeProcess(pi.hProcess, &r.exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(out);
    r.output = read_file(output);
    DeleteFileA(output.c_str());
    return r;
}

}  // namespace arctest
