/* The current folder, folder roots and drives, and system-folder look-ups. */
#include "paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coffer.h"
#include "common/common.h"
#include "resource_ids.h"

/* The current folder in the open archive handler's name form (8.3 for the DOS archivers). */
bool get_current_folder(char *out)
{
    char folder[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return false;
    if (g_coffer.archiver_short_names)
        return get_short_name(folder, out, 0);
    strcpy(out, folder);
    return true;
}

/**********************************************************************
 * chdir_to_folder_of
 *
 * Makes the folder of the path current. On failure, unless quiet, message 312 (the folder and
 * the archive), the archive is closed and a pending busy state ends. 1 on success.
 */
int chdir_to_folder_of(const char *path, bool quiet)
{
    char folder[MAX_PATH];
    if (folder_of_path(path, folder) && change_dir(folder))
        return 1;
    if (quiet)
        return 0;
    message_box_printf(83, nullptr, MB_ICONHAND, load_res_string(312), folder_of_path(path, folder) ? folder : path,
                       path);
    if (g_coffer.hooks.close_archive)
        g_coffer.hooks.close_archive();
    if (g_coffer.busy_count > 0)
        busy_end();
    return 0;
}

/* "X:" or "\\server\share" of the path, else of the current folder. */
bool get_path_root(const char *path, char *out)
{
    char current[MAX_PATH];
    if (!path || !path[0] || (!(path[1] == ':') && !is_unc_path(path))) {
        DWORD n = GetCurrentDirectoryA(sizeof current, current);
        if (n == 0 || n >= sizeof current)
            return false;
        path = current;
    }
    if (path[1] == ':') {
        out[0] = path[0];
        out[1] = ':';
        out[2] = '\0';
        return true;
    }
    const char *server_end = strpbrk(path + 2, "\\/");
    const char *share_end = server_end ? strpbrk(server_end + 1, "\\/") : nullptr;
    size_t len = share_end ? size_t(share_end - path) : strlen(path);
    if (len >= MAX_PATH)
        return false;
    memcpy(out, path, len);
    out[len] = '\0';
    return true;
}

/* Mode 0: removable and CD-ROM drives; mode 1: removable only. */
bool is_removable_drive(const char *path, int mode)
{
    if (!path || !path[0] || path[1] != ':')
        return false;
    char root[4] = {path[0], ':', '\\', '\0'};
    UINT type = GetDriveTypeA(root);
    if (mode == 1)
        return type == DRIVE_REMOVABLE;
    return type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
}

/**********************************************************************
 * reject_incomplete_file_id
 *
 * True (after message 316) when exactly one of drive letter and folder is given; a network
 * path counts as complete.
 */
bool reject_incomplete_file_id(const char *text, HWND owner)
{
    if (is_unc_path(text))
        return false;
    const bool drive = text[0] && text[1] == ':';
    const char *rest = drive ? text + 2 : text;
    const bool folder = strpbrk(rest, "\\/") != nullptr;
    if (drive == folder)
        return false;
    message_box(80, owner, load_res_string(316), MB_ICONEXCLAMATION);
    return true;
}

bool find_in_windows_or_system_folder(char *out, const char *name)
{
    char folder[MAX_PATH];
    for (int pass = 0; pass < 2; pass++) {
        UINT n = pass == 0 ? GetWindowsDirectoryA(folder, sizeof folder) : GetSystemDirectoryA(folder, sizeof folder);
        if (n == 0 || n + strlen(name) + 2 > MAX_PATH)
            continue;
        snprintf(out, MAX_PATH, "%s\\%s", folder, name);
        if (GetFileAttributesA(out) != INVALID_FILE_ATTRIBUTES)
            return true;
    }
    out[0] = '\0';
    return false;
}

SECURITY_ATTRIBUTES *get_security_attributes(const char *)
{
    return nullptr;
}
