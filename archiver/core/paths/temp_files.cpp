/* The temporary folder (gszTempPrefix), the folder where new archives are built (gszZipTemp),
 * and free temporary names and folders in them. */
#include "paths.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "coffer.h"
#include "common/common.h"
#include "settings/options.h"

/* A drive path ("X:\...") or a network path whose folder exists (or can be made). */
static bool usable_folder(const char *folder)
{
    if (!folder || !folder[0] || strlen(folder) + 2 >= MAX_PATH)
        return false;
    bool drive = ((folder[0] | 0x20) >= 'a' && (folder[0] | 0x20) <= 'z') && folder[1] == ':';
    return (drive || is_unc_path(folder)) && folder_is_writable(folder);
}

/**********************************************************************
 * choose_temp_prefix
 *
 * The configured folder when usable, else the first usable of CYTMP, TMP, TEMP and ZIVAZ,
 * else "c:\temp\", else "c:\". Always ends in "\".
 */
void choose_temp_prefix(void)
{
    char candidate[MAX_PATH] = "";
    bool found = usable_folder(g_folders.temp_dir);
    if (found)
        strcpy(candidate, g_folders.temp_dir);
    for (const char *name : {"CYTMP", "TMP", "TEMP", "ZIVAZ"}) {
        if (found)
            break;
        DWORD n = GetEnvironmentVariableA(name, candidate, sizeof candidate);
        found = n > 0 && n < sizeof candidate && usable_folder(candidate);
    }
    if (!found)
        strcpy(candidate, folder_is_writable("c:\\temp") ? "c:\\temp" : "c:\\");
    add_trailing_backslash(candidate);
    strcpy(g_coffer.temp_prefix, candidate);
    log_printf("Temp file prefix: %s", g_coffer.temp_prefix);
}

void init_temp_folders(void)
{
    choose_temp_prefix();
    if (!usable_folder(g_coffer.zip_temp)) {
        strcpy(g_coffer.zip_temp, g_coffer.temp_prefix);
        remove_trailing_backslash(g_coffer.zip_temp);
    }
}

/**********************************************************************
 * folder_is_writable
 *
 * Creates the folder when missing, then a temporary file in it, which is deleted again.
 */
bool folder_is_writable(const char *folder)
{
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(folder, nullptr))
        return false;
    char probe[MAX_PATH];
    if (!GetTempFileNameA(folder, "CY", 0, probe))
        return false;
    DeleteFileA(probe);
    return true;
}

int try_create_new_file(const char *path)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(h);
    return 0;
}

/**********************************************************************
 * make_temp_name / make_temp_name_in
 *
 * "<folder><prefix><n in hex>" for the first n of 1 to 999 whose file could be created (it is
 * left empty on disk for the caller); null when none.
 */
char *make_temp_name_in(char *out, const char *prefix, int use_folder, const char *folder)
{
    for (int n = 1; n <= 999; n++) {
        int len;
        if (use_folder) {
            char base[MAX_PATH];
            lstrcpynA(base, folder, sizeof base);
            add_trailing_backslash(base);
            len = snprintf(out, MAX_PATH, "%s%s%x", base, prefix, n);
        } else {
            len = snprintf(out, MAX_PATH, "%c:\\%s%x", folder[0], prefix, n);
        }
        if (len < 0 || len >= MAX_PATH)
            break;
        if (try_create_new_file(out) == 0)
            return out;
    }
    out[0] = '\0';
    return nullptr;
}

char *make_temp_name(char *out, const char *prefix)
{
    return make_temp_name_in(out, prefix, 1, g_coffer.temp_prefix);
}

/**********************************************************************
 * create_temp_folder
 *
 * "<temp prefix>cy<n in hex>", up to 100 tries; failure is shown (358).
 */
bool create_temp_folder(char *out)
{
    const DWORD base = GetTickCount() & 0xFFFF;
    for (DWORD attempt = 0; attempt < 100; attempt++) {
        int len = snprintf(out, MAX_PATH, "%scy%lx", g_coffer.temp_prefix, static_cast<unsigned long>(attempt + base));
        if (len > 0 && len < MAX_PATH && CreateDirectoryA(out, nullptr))
            return true;
    }
    out[0] = '\0';
    message_box(62, nullptr, load_res_string(358), MB_ICONEXCLAMATION);
    return false;
}

bool zip_temp_folder_usable(const char *archive_path)
{
    if (!g_coffer.zip_temp[0])
        return false;
    if (g_coffer.zip_temp_removable_only) {
        char root[4] = {archive_path[0], ':', '\\', '\0'};
        if (archive_path[1] != ':' || GetDriveTypeA(root) != DRIVE_REMOVABLE)
            return false;
    }
    return folder_is_writable(g_coffer.zip_temp);
}
