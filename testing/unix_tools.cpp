// Debian's tools from a Wine test (see unix_tools.h).
#include "unix_tools.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "fixtures.h"

namespace testenv {

// Under Wine the conversion is done by kernel32's own export. Without that export, or when it
// returns null, the path is rewritten by hand, which fits only drives whose root is the Unix root.
std::string unix_path(const std::string &windows)
{
    using to_unix = char *(CDECL *)(LPCWSTR);
    // Looked up once and kept for later calls; it is null where kernel32 has no such export.
    static auto convert = reinterpret_cast<to_unix>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (convert) {
        wchar_t wide[MAX_PATH * 2];
        MultiByteToWideChar(CP_ACP, 0, windows.c_str(), -1, wide, MAX_PATH * 2);
        if (char *u = convert(wide)) {
            std::string out = u;
            // The returned string was allocated on the process heap and belongs to the caller, so
            // it is copied before being freed.
            HeapFree(GetProcessHeap(), 0, u);
            return out;
        }
    }
    // Z:\tmp\a.txt becomes /tmp/a.txt here; a path without a drive only has its backslashes
    // turned.
    std::string out = windows.size() > 2 && windows[1] == ':' ? windows.substr(2) : windows;
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// Within single quotes the shell treats only the quote itself as special, so each one closes the
// text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

static std::string read_all(const std::string &path)
{
    std::string out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
    CloseHandle(h);
    return out;
}

std::string run_unix_tool(const std::string &tool, const std::vector<std::string> &args)
{
    static int counter = 0;
    const std::string out_file = artifact_path("tools\\tool-" + std::to_string(GetCurrentProcessId()) + "-" +
                                               std::to_string(++counter) + ".txt");
    // The existence of this name is the signal that the tool has ended, so a leftover file would
    // end the wait at once with old text.
    DeleteFileA(out_file.c_str());
    const std::string unix_out = unix_path(out_file);
    // The redirection covers the whole shell, so its own messages, such as a tool not being found,
    // are returned too. The tool name goes in unquoted, unlike the arguments.
    std::string script = "exec >" + shell_quoted(unix_out + ".part") + " 2>&1; /usr/bin/" + tool;
    for (const std::string &a : args)
        script += " " + shell_quoted(a);
    // The semicolon lets the rename happen even when the tool fails. The exit status is not passed
    // on, so callers judge by the text.
    script += "; mv " + shell_quoted(unix_out + ".part") + " " + shell_quoted(unix_out);
    std::string line = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA("Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "could not start " << tool << ": " << GetLastError();
        return "";
    }
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(out_file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - start > 60000) {
            ADD_FAILURE() << tool << " did not end within 60 s";
            return "";
        }
        Sleep(20);
    }
    std::string text = read_all(out_file);
    DeleteFileA(out_file.c_str());
    return text;
}

}  // namespace testenv
