// A stand-in for an external editor, started by the client on a cached copy:
//   test_editor <mode> <path>
// append: adds one line to the file; touch: stamps it with the current time; noop: leaves it;
// hold: waits for the named event "QuillonTestEditorRelease" (bounded), then leaves the file.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const char* mode = argv[1];
    const char* path = argv[2];
    if (std::strcmp(mode, "append") == 0) {
        FILE* file = std::fopen(path, "ab");
        if (file == nullptr)
            return 1;
        std::fputs("edited line\r\n", file);
        std::fclose(file);
        // Past the launch time even on a coarse clock: the client compares write times.
        HANDLE handle = ::CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            FILETIME now;
            ::GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER later;
            later.LowPart = now.dwLowDateTime;
            later.HighPart = now.dwHighDateTime;
            later.QuadPart += 10000000;  // one second
            now.dwLowDateTime = later.LowPart;
            now.dwHighDateTime = later.HighPart;
            ::SetFileTime(handle, nullptr, nullptr, &now);
            ::CloseHandle(handle);
        }
        return 0;
    }
    if (std::strcmp(mode, "touch") == 0) {
        HANDLE handle = ::CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return 1;
        FILETIME now;
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER later;
        later.LowPart = now.dwLowDateTime;
        later.HighPart = now.dwHighDateTime;
        later.QuadPart += 10000000;
        now.dwLowDateTime = later.LowPart;
        now.dwHighDateTime = later.HighPart;
        ::SetFileTime(handle, nullptr, nullptr, &now);
        ::CloseHandle(handle);
        return 0;
    }
    if (std::strcmp(mode, "hold") == 0) {
        HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, "QuillonTestEditorRelease");
        if (release == nullptr)
            return 1;
        ::WaitForSingleObject(release, 60000);
        ::CloseHandle(release);
        return 0;
    }
    return std::strcmp(mode, "noop") == 0 ? 0 : 2;
}
