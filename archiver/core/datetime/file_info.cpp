/* FileInfo: the facts about one file or folder on disk, stat-style mode included. Drive and
 * share roots that FindFirstFileA cannot name count as folders dated 1980-01-01. */
#include "datetime.h"

#include <cstring>

static bool is_separator(char ch)
{
    return ch == '\\' || ch == '/';
}

/* "X:\" with a drive letter, or "\\server\share" with at most one trailing separator. */
static bool is_root(const char *path)
{
    size_t len = strlen(path);
    if (len == 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && is_separator(path[2]))
        return true;
    if (len < 5 || !is_separator(path[0]) || !is_separator(path[1]))
        return false;
    const char *server_end = strpbrk(path + 2, "\\/");
    if (!server_end || server_end == path + 2 || !server_end[1])
        return false;
    const char *share_end = strpbrk(server_end + 1, "\\/");
    return !share_end || share_end[1] == '\0';
}

/**********************************************************************
 * look_up
 *
 * Steps shared by get_file_info and file_exists: refuses wildcards, makes the path absolute
 * and looks it up. True when found (data filled) or a usable root (root_only set).
 */
static bool look_up(const char *path, char *full /* OUT: MAX_PATH */, WIN32_FIND_DATAA *data, bool *root_only)
{
    *root_only = false;
    if (!path || strpbrk(path, "?*"))
        return false;
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return false;
    size_t len = strlen(full);
    if (!is_root(full) && len > 1 && is_separator(full[len - 1]))
        full[len - 1] = '\0';
    HANDLE find = FindFirstFileA(full, data);
    if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        return true;
    }
    if (is_root(full)) {
        char root[MAX_PATH];
        lstrcpynA(root, full, sizeof root);
        size_t rlen = strlen(root);
        if (!is_separator(root[rlen - 1]) && rlen + 1 < sizeof root)
            strcat(root, "\\");
        UINT type = GetDriveTypeA(root);
        if (type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR) {
            *root_only = true;
            return true;
        }
    }
    return false;
}

/* A file time in local time, when it is nonzero and converts to a valid value. */
static bool local_date(const FILETIME &time, DateTime *out)
{
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)
        return false;
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st))
        return false;
    if (!datetime_fields_valid(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds))
        return false;
    out->init_from_systemtime(st);
    return true;
}

static bool has_executable_extension(const char *path)
{
    const char *dot = strrchr(path, '.');
    if (!dot || strpbrk(dot, "\\/"))
        return false;
    return !_stricmp(dot, ".exe") || !_stricmp(dot, ".cmd") || !_stricmp(dot, ".bat") || !_stricmp(dot, ".com");
}

/**********************************************************************
 * get_file_info
 *
 * Fills the record for the path (the dates only when with_dates is 1). False for a path with
 * wildcards, one that cannot be made absolute, or one that names nothing.
 */
bool get_file_info(const char *path, FileInfo *info, int with_dates)
{
    info->mode = 0;
    info->attributes = 0;
    info->size = 0;
    info->last_access.init_empty();
    info->last_write.init_empty();
    info->creation.init_empty();
    char full[MAX_PATH];
    WIN32_FIND_DATAA data;
    bool root_only;
    if (!look_up(path, full, &data, &root_only))
        return false;
    if (root_only) {
        memset(&data, 0, sizeof data);
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    }
    if (with_dates == 1) {
        if (root_only) {
            info->last_write.init_from_fields(1980, 1, 1, 0, 0, 0, 0);
            info->last_access = info->last_write;
            info->creation = info->last_write;
        } else {
            if (!local_date(data.ftLastWriteTime, &info->last_write) &&
                !local_date(data.ftCreationTime, &info->last_write))
                info->last_write.set_now();
            if (!local_date(data.ftLastAccessTime, &info->last_access))
                info->last_access = info->last_write;
            if (!local_date(data.ftCreationTime, &info->creation))
                info->creation = info->last_write;
        }
    }
    const char *after_drive = (path[0] && path[1] == ':') ? path + 2 : path;
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || path[0] == '\0' ||
                        (is_separator(after_drive[0]) && after_drive[1] == '\0');
    uint16_t mode = folder ? 0x4000 | 0x40 : 0x8000;
    mode |= (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0x100 : 0x180;
    if (has_executable_extension(path))
        mode |= 0x40;
    info->mode = uint16_t(mode | ((mode >> 3) & 0x38) | ((mode >> 6) & 7));
    info->attributes = data.dwFileAttributes;
    info->size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool file_exists(const char *path)
{
    char full[MAX_PATH];
    WIN32_FIND_DATAA data;
    bool root_only;
    return look_up(path, full, &data, &root_only);
}
