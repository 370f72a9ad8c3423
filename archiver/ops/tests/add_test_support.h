// Helpers of the add, delete and file-command tests: Debian's own tools (zip, unzip, zipinfo,
// touch) run from the Wine test through Wine's start of Unix programs, their output captured in
// a file; source trees written here.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ops_test_support.h"

namespace addtest {

// The Unix form of a Windows path (Z: is the Unix root here; other drives through Wine).
inline std::string unix_path(const std::string &windows)
{
    using to_unix = char *(CDECL *)(LPCWSTR);
    static auto convert =
        reinterpret_cast<to_unix>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (convert) {
        wchar_t wide[MAX_PATH * 2];
        MultiByteToWideChar(CP_ACP, 0, windows.c_str(), -1, wide, MAX_PATH * 2);
        if (char *u = convert(wide)) {
            std::string out = u;
            HeapFree(GetProcessHeap(), 0, u);
            return out;
        }
    }
    std::string out = windows.size() > 2 && windows[1] == ':' ? windows.substr(2) : windows;
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

inline std::string shell_quoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs /usr/bin/<tool> with Unix arguments through /bin/sh and returns what it wrote to stdout
// and stderr. A Unix child's handle cannot be waited for under Wine: the shell writes the output
// under a temporary name and renames it when the tool has ended; the test waits (bounded) for it.
inline std::string run_tool(const std::string &tool, const std::vector<std::string> &args)
{
    static int counter = 0;
    std::string out_file = testenv::artifact_path("ops\\tool-" + std::to_string(GetCurrentProcessId()) + "-" +
                                                  std::to_string(++counter) + ".txt");
    DeleteFileA(out_file.c_str());
    std::string unix_out = unix_path(out_file);
    std::string script = "exec >" + shell_quoted(unix_out + ".part") + " 2>&1; /usr/bin/" + tool;
    for (const std::string &a : args)
        script += " " + shell_quoted(a);
    script += "; mv " + shell_quoted(unix_out + ".part") + " " + shell_quoted(unix_out);
    std::string line = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> command(line.begin(), line.end());
    command.push_back(0);
    if (!CreateProcessA("Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "could not start " << tool << ": " << GetLastError();
        return "";
    }
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    DWORD start = GetTickCount();
    while (GetFileAttributesA(out_file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > 60000) {
            ADD_FAILURE() << tool << " did not end";
            return "";
        }
        Sleep(20);
    }
    std::string text = opstest::read_file(out_file);
    DeleteFileA(out_file.c_str());
    return text;
}

// zipinfo -1: the stored names, one each.
inline std::vector<std::string> stored_names(const std::string &archive)
{
    std::vector<std::string> names;
    std::istringstream in(run_tool("zipinfo", {"-1", unix_path(archive)}));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

// Both of Debian's checks of an archive: unzip -t and zip -T (password when given).
inline void expect_sound_zip(const std::string &archive, const std::string &password = "")
{
    std::vector<std::string> unzip_args = {"-t"};
    std::vector<std::string> zip_args = {"-T"};
    if (!password.empty()) {
        unzip_args.insert(unzip_args.end(), {"-P", password});
        zip_args.insert(zip_args.end(), {"-TT", "unzip -tqq -P " + password});
    }
    unzip_args.push_back(unix_path(archive));
    zip_args.push_back(unix_path(archive));
    std::string t = run_tool("unzip", unzip_args);
    EXPECT_NE(t.find("No errors detected"), std::string::npos) << "unzip -t: " << t;
    std::string z = run_tool("zip", zip_args);
    EXPECT_NE(z.find(" OK"), std::string::npos) << "zip -T: " << z;
}

// One entry's bytes (unzip -p).
inline std::string entry_bytes(const std::string &archive, const std::string &name, const std::string &password = "")
{
    std::vector<std::string> args = {"-p"};
    if (!password.empty())
        args.insert(args.end(), {"-P", password});
    args.push_back(unix_path(archive));
    args.push_back(name);
    return run_tool("unzip", args);
}

// touch -d with a date text ("2020-01-01 10:00").
inline void touch(const std::string &path, const std::string &when)
{
    run_tool("touch", {"-d", when, unix_path(path)});
}

inline void make_folder(const std::string &path)
{
    CreateDirectoryA(path.c_str(), nullptr);
}

}  // namespace addtest
