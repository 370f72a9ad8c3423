// File-system chores of tests (see files.h).
#include "files.h"

#include <windows.h>

#include <fstream>
#include <iterator>

namespace testenv {

// Removes folder trees depth first through Win32 calls and moves whole files through binary
// streams, so bytes pass with no line-ending translation.
void remove_tree(const std::string &path)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string full = path + "\\" + name;
            // DeleteFileA refuses a read-only file, so the attributes are cleared first; fd still
            // holds the ones found, which the directory test needs.
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(h, &fd));
        // An open search handle can keep the folder from being removed, so it is closed first.
        FindClose(h);
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
}

std::string read_file(const std::string &path, bool *found)
{
    std::ifstream in(path, std::ios::binary);
    // Tested before reading, so an empty file still counts as found.
    if (found)
        *found = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool file_exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace testenv
