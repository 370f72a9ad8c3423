/* Finding and deleting files and folders for extract, delete and move. */
#include "paths.h"

#include <cstring>
#include <string>

#include "coffer.h"
#include "common/common.h"
#include "resource_ids.h"
#include "settings/settings.h"

/**********************************************************************
 * find_first_file / find_next_file / find_close
 *
 * FindFirstFileA and its kin, the short name emptied and both names upper-cased under
 * "AnsiUpper". Paths over 520 characters are refused.
 */
static void adjust_find_data(WIN32_FIND_DATAA *data)
{
    if (settings_get_int("Coffer", "AnsiUpper", 0, kSettingsFile)) {
        CharUpperA(data->cFileName);
        CharUpperA(data->cAlternateFileName);
    }
}

HANDLE find_first_file(const char *path, WIN32_FIND_DATAA *data)
{
    // Exactly 520 characters still pass. A refusal looks like a failed FindFirstFileA: the invalid
    // handle, with the reason in GetLastError.
    if (strlen(path) > 520) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    data->cAlternateFileName[0] = '\0';   /* not every file system fills it */
    HANDLE h = FindFirstFileA(path, data);
    if (h != INVALID_HANDLE_VALUE)
        adjust_find_data(data);
    return h;
}

BOOL find_next_file(HANDLE handle, WIN32_FIND_DATAA *data)
{
    // The caller's structure still holds the previous entry, whose short name could otherwise be
    // taken for this one's.
    data->cAlternateFileName[0] = '\0';
    if (!FindNextFileA(handle, data))
        return FALSE;
    adjust_find_data(data);
    return TRUE;
}

int find_close(HANDLE handle)
{
    FindClose(handle);
    return 1;
}

bool is_dot_entry(const char *name)
{
    return !strcmp(name, ".") || !strcmp(name, "..");
}

// Returns 0 on success and 1 on failure, the reverse of delete_folder_contents. The attributes go
// first because DeleteFileA refuses a read-only file.
int force_delete_file(const char *path)
{
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path) ? 0 : 1;
}

/**********************************************************************
 * delete_folder_contents
 *
 * Deletes every file below the folder (attributes reset first) and removes the emptied
 * subfolders, depth first. A file that cannot be deleted is logged (361) and gives 0.
 */
int delete_folder_contents(const char *folder)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((base + "*").c_str(), &data);
    // A folder that cannot be listed, such as a missing one, counts as already emptied.
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    int ok = 1;
    do {
        // Following "." or ".." would recurse into this folder or its parent. The continue jumps
        // to the loop condition, so the search still advances.
        if (is_dot_entry(data.cFileName))
            continue;
        std::string path = base + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!delete_folder_contents(path.c_str()))
                ok = 0;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // The loop ends at the first failure, so ok here is the result for this subfolder
            // alone. A failed RemoveDirectoryA does not change it.
            if (ok)
                RemoveDirectoryA(path.c_str());
        } else if (force_delete_file(path.c_str()) != 0) {
            // The log names the folder that directly holds the file, not the file itself.
            log_printf(load_res_string(361), folder);
            ok = 0;
        }
    } while (ok && FindNextFileA(h, &data));
    // An open search keeps the folder in use, so it ends before the caller tries to remove that
    // folder.
    FindClose(h);
    return ok;
}

// Windows does not remove a process's current folder, so the process first moves to the parent.
// RemoveDirectoryA takes only an empty folder.
bool remove_folder(const char *folder)
{
    char current[MAX_PATH];
    if (GetCurrentDirectoryA(sizeof current, current) && lstrcmpiA(current, folder) == 0) {
        char parent[MAX_PATH];
        if (get_parent_folder(folder, parent))
            change_dir(parent);
    }
    return RemoveDirectoryA(folder) != 0;
}

bool is_file_in_use(const char *path)
{
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return false;
    // Share mode 0 makes the open fail while another handle to the file is open; OPEN_EXISTING
    // keeps the test from creating anything.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Other failures, such as access denied on a read-only file, do not count as in use.
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(h);
    return false;
}

/* The first file in use below the folder, or an empty text. */
static std::string find_file_in_use(const std::string &folder)
{
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::string found;
    do {
        if (is_dot_entry(data.cFileName))
            continue;
        std::string path = folder + "\\" + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            found = find_file_in_use(path);
        else if (is_file_in_use(path.c_str()))
            found = path;
    } while (found.empty() && FindNextFileA(h, &data));
    FindClose(h);
    return found;
}

/**********************************************************************
 * folder_has_file_in_use
 *
 * 1 after showing message 519 for the first file below the folder that another process
 * holds; 0 when none is held.
 */
int folder_has_file_in_use(const char *folder, const char *name)
{
    std::string base = folder;
    // find_file_in_use adds its own separator: "C:\dir\" becomes "C:\dir" and is searched as
    // "C:\dir\*".
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    std::string held = find_file_in_use(base);
    if (held.empty())
        return 0;
    message_box_printf(145, nullptr, MB_ICONEXCLAMATION, load_res_string(519), held.c_str(), name ? name : folder);
    return 1;
}

// True when the folder holds an entry besides name, compared without case; with a null name any
// entry counts. A folder holding only "Setup.exe" gives false for "setup.exe".
bool folder_has_other_entries(const char *folder, const char *name)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((base + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool other = false;
    do {
        if (!is_dot_entry(data.cFileName) && (!name || lstrcmpiA(data.cFileName, name) != 0))
            other = true;
    } while (!other && FindNextFileA(h, &data));
    FindClose(h);
    return other;
}

bool is_file_4gb_or_more(const char *path, int flag)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    // The high half counts whole 4 GB units. A nonzero flag lowers the limit to 2 GB: a 3 GB file
    // has high 0 and low 0xC0000000, so it gives true only with the flag.
    return data.nFileSizeHigh != 0 || (flag && data.nFileSizeLow >= 0x80000000u);
}

void report_io_error(const char *path)
{
    message_box_printf(103, nullptr, MB_ICONEXCLAMATION, load_res_string(446), path);
}
