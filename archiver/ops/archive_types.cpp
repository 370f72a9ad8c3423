/* Archive types: the capability table indexed by ArchiveType, the type of a name (extension
 * first, then content), the checks a typed or chosen archive name passes, and the 8.3 test. */
#include "ops.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/paths/paths.h"
#include "archiver/ops/readers/readers.h"

/* ext, add/delete, menu Make .EXE, Make .EXE, password, flag4, long names, test, sequential, spare */
static ArchiveTypeInfo g_zip_row = {"zip", 1, 1, 1, 1, 1, 1, 1, 0, 0};
static ArchiveTypeInfo g_lzh_row = {"lzh", 1, 1, 1, 0, 0, 0, 1, 0, 0};
static ArchiveTypeInfo g_arj_row = {"arj", 1, 1, 1, 1, 1, 0, 1, 0, 0};   /* long names set at open */
static ArchiveTypeInfo g_arc_row = {"arc", 0, 0, 0, 0, 0, 0, 0, 0, 0};
static ArchiveTypeInfo g_tar_row = {"tar", 0, 0, 0, 0, 0, 1, 0, 1, 0};
static ArchiveTypeInfo g_gzip_row = {"gz", 0, 0, 0, 0, 0, 1, 0, 0, 0};
static ArchiveTypeInfo g_compress_row = {"_", 0, 0, 0, 0, 0, 1, 0, 0, 0};
static ArchiveTypeInfo g_encoded_row = {"_", 0, 0, 0, 0, 0, 1, 0, 0, 0};
static ArchiveTypeInfo g_cab_row = {"cab", 0, 0, 1, 0, 0, 1, 0, 0, 0};
static ArchiveTypeInfo g_exe_row = {"exe", 0, 0, 0, 0, 0, 1, 0, 0, 0};

ArchiveTypeInfo *archive_type_table[kArchiveTypeCount] = {
    nullptr, &g_zip_row, &g_lzh_row, &g_arj_row, &g_arc_row, &g_tar_row, &g_gzip_row, &g_compress_row,
    &g_encoded_row, &g_cab_row, &g_exe_row, nullptr};

static bool ask_is_cabinet(void *ctx)
{
    return g_is_cabinet && g_is_cabinet(static_cast<const char *>(ctx));
}

static int ask_install_exe_kind(void *ctx)
{
    return g_install_exe_kind ? g_install_exe_kind(static_cast<const char *>(ctx)) : 0;
}

/**********************************************************************
 * type_by_content
 *
 * The readers' content tests over the file, with the cabinet helper's probes.
 */
static int type_by_content(const char *path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int type;
    {
        file_source src(h, 64 * 1024);
        type_probes probes;
        probes.is_cabinet = ask_is_cabinet;
        probes.install_exe_kind = ask_install_exe_kind;
        probes.ctx = const_cast<char *>(path);
        type = src.size_failed() ? 0 : archive_type_from_content(src, path, probes);
    }
    CloseHandle(h);
    return type;
}

int (*g_archive_type_from_content)(const char *path) = type_by_content;
bool (*g_is_cabinet)(const char *path);

/* Type by the extension of a path's last component (0 when it decides nothing). */
int archive_type_of_path_extension(const char *path)
{
    return archive_type_from_extension(extension_of_name(file_name_part(path)));
}

int archive_type_from_name(const char *path)
{
    int type = archive_type_of_path_extension(path);
    return type ? type : g_archive_type_from_content(path);
}

static bool is_short_char(unsigned char c)
{
    return c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           strchr("!#$%&'()-^_`{}~@", c);
}

/**********************************************************************
 * is_short_name
 *
 * In every component each run between dots has at most 8 characters and the run after the
 * last dot at most 3, all of them allowed in 8.3 names. A drive prefix is not a component.
 */
bool is_short_name(const char *path)
{
    if (path[0] && path[1] == ':')
        path += 2;
    while (*path) {
        while (*path == '\\' || *path == '/')
            path++;
        const char *end = path + strcspn(path, "\\/");
        const char *last_dot = nullptr;
        for (const char *p = path; p < end; p++)
            if (*p == '.')
                last_dot = p;
        int run = 0;
        for (const char *p = path; p < end; p++) {
            if (*p == '.') {
                run = 0;
                continue;
            }
            if (!is_short_char(static_cast<unsigned char>(*p)))
                return false;
            if (++run > (last_dot && p > last_dot ? 3 : 8))
                return false;
        }
        path = end;
    }
    return true;
}

/**********************************************************************
 * check_archive_name_text
 *
 * The spelling the file system reports for the last component, the current drive and folder
 * for what the name leaves out, ".zip" when there is no extension and no trailing '.', then
 * the length (309), validity (305), folder (306), new ".exe" (304) and new encoded (692)
 * checks. An existing file must open for reading (307) and be under 4 GB (794).
 */
int check_archive_name_text(const char *text, char *full)
{
    char name[MAX_PATH];
    if (strlen(text) >= MAX_PATH) {
        message_box(0, g_coffer.main_window, load_res_string(309), MB_ICONEXCLAMATION);
        return kNameRefused;
    }
    if (!unquote_path(text, name) || !name[0])
        return kNameRefused;
    size_t n = strlen(name);
    bool trailing_dot = n && name[n - 1] == '.' && !(n >= 2 && name[n - 2] == '.');
    if (trailing_dot)
        name[n - 1] = 0;
    char base_text[MAX_PATH];
    strcpy(base_text, file_name_part(name));
    if (!trailing_dot && !*extension_of_name(base_text)) {
        if (strlen(name) + 4 >= MAX_PATH) {
            message_box(0, g_coffer.main_window, load_res_string(309), MB_ICONEXCLAMATION);
            return kNameRefused;
        }
        strcat(name, ".zip");
    }
    char made[MAX_PATH + 8];
    char *part = nullptr;
    DWORD len = GetFullPathNameA(name, sizeof made, made, &part);
    if (!len || len >= MAX_PATH) {
        message_box(0, g_coffer.main_window, load_res_string(309), MB_ICONEXCLAMATION);
        return kNameRefused;
    }
    if (!part || !*part || !has_valid_name_chars(part, 1) || strpbrk(part, "*?\"<>|")) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(305), name);
        return kNameRefused;
    }
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(made, &fd);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        if (strlen(fd.cFileName) == strlen(part) && (size_t(part - made) + strlen(fd.cFileName)) < MAX_PATH)
            strcpy(part, fd.cFileName);   /* the file system's spelling */
    }
    DWORD attributes = GetFileAttributesA(made);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(306), made);
        return kNameRefused;
    }
    lstrcpynA(full, made, MAX_PATH);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const char *ext = extension_of_name(part);
        UINT refusal = !_stricmp(ext, "exe") ? 304 : (*ext && is_encoded_extension(ext)) ? 692 : 0;
        if (refusal) {
            message_box(0, g_coffer.main_window, load_res_string(refusal), MB_ICONEXCLAMATION);
            if (g_coffer.hooks.close_archive)
                g_coffer.hooks.close_archive();
            return kNameRefused;
        }
        return kNameNew;
    }
    HANDLE f = CreateFileA(made, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(307), made);
        return kNameRefused;
    }
    LARGE_INTEGER size;
    bool big = GetFileSizeEx(f, &size) && size.QuadPart >= 0x100000000LL;
    CloseHandle(f);
    if (big) {
        message_box(0, g_coffer.main_window, load_res_string(794), MB_ICONEXCLAMATION);
        return kNameRefused;
    }
    return kNameExisting;
}
