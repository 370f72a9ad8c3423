// The plain Wine file loop of the archiver stand-ins' benchmark (archivers_extract_bench.sh):
// copies every file of a folder into another with a 1 MB ReadFile/WriteFile loop, the most a
// Win32 program can do for the same bytes under Wine. Usage: archivers_copy_loop <from> <to>.
// "archivers_copy_loop -start <command>" starts the command, waits for it and ends with its exit
// code: the least a program between coffer32 and the archiver (its DOS stub) does.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* The command line after "-start ". */
static int start_and_wait(void)
{
    char *p = strstr(GetCommandLineA(), "-start ");
    if (!p)
        return 2;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, p + 7, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 1;
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return int(code);
}

int main(int argc, char **argv)
{
    if (argc > 2 && strcmp(argv[1], "-start") == 0)
        return start_and_wait();
    if (argc != 3) {
        fprintf(stderr, "usage: archivers_copy_loop <from> <to>\n");
        return 2;
    }
    std::string from = argv[1], to = argv[2];
    CreateDirectoryA(to.c_str(), nullptr);
    std::vector<char> buffer(1 << 20);
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return 1;
    int failed = 0;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        HANDLE in = CreateFileA((from + "\\" + fd.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        HANDLE out = CreateFileA((to + "\\" + fd.cFileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD got = 0, put = 0;
        bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE;
        while (ok && ReadFile(in, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got)
            ok = WriteFile(out, buffer.data(), got, &put, nullptr) && put == got;
        failed += !ok;
        if (in != INVALID_HANDLE_VALUE)
            CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return failed ? 1 : 0;
}
