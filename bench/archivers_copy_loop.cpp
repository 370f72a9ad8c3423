// The plain Wine file loop of the archiver stand-ins' benchmark (archivers_extract_bench.sh):
// copies every file of a folder into another with a 1 MB ReadFile/WriteFile loop, the most a
// Win32 program can do for the same bytes under Wine. Usage: archivers_copy_loop <from> <to>.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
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
