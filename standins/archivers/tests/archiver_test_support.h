// What the archiver stand-ins' tests share: the fixtures made by Debian's tools, a scratch
// folder per case, running a stand-in from the program folder with its output captured; files
// and trees are read and compared by the operations' test helpers.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops_test_support.h"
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
    opstest::remove_when_passed(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Files and trees as the operations' tests read them.
using opstest::diff_trees;
using opstest::read_file;
using opstest::write_file;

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

struct ProgramRun {
    DWORD exit_code = 255;
    std::string output;
};

// Runs a stand-in from the program folder, or a program by its path, (in `folder` when given) with its output in a file;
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
    std::string exe = program.find('\\') == std::string::npos ? testenv::bin_dir() + "\\" + program : program;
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
