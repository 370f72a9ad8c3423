/* Browser-download support through the outside library "cyinet32.dll" in the program folder:
 * loaded by full path for each call (version checked, but for uninstall) and freed after it. */
#include "shell.h"

#include <cstdio>

#include "archiver/ops/progman/progman.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/settings/settings.h"
#include "archiver/core/system/system.h"

namespace {

typedef int(WINAPI *ibs_config_fn)(HWND, int);
typedef int(WINAPI *ibs_uninstall_fn)(HWND, int);
typedef int(WINAPI *ibs_is_download_fn)(HWND, const char *, int, int);

/* The library with its three entries; all null when it could not be used. */
struct ibs_library {
    HMODULE module = nullptr;
    ibs_config_fn config = nullptr;
    ibs_uninstall_fn uninstall = nullptr;
    ibs_is_download_fn is_download = nullptr;
    ~ibs_library()
    {
        if (module)
            FreeLibrary(module);
    }
};

template <typename T> T entry(HMODULE module, const char *name)
{
    return reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

void library_path(char *out, int size)
{
    snprintf(out, size_t(size), "%s%s", g_program_folder, "cyinet32.dll");
}

bool load(ibs_library &lib, bool check_version, bool interactive)
{
    char path[MAX_PATH + 16];
    library_path(path, sizeof path);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        if (interactive)
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(548), path);
        return false;
    }
    if (check_version && !check_module_version(path, 1259, 1257))
        return false;
    lib.module = LoadLibraryA(path);
    if (lib.module) {
        lib.config = entry<ibs_config_fn>(lib.module, "IBSConfig");
        lib.uninstall = entry<ibs_uninstall_fn>(lib.module, "IBSUninstall");
        lib.is_download = entry<ibs_is_download_fn>(lib.module, "IBSIsDownload");
    }
    if (lib.module && lib.config && lib.uninstall && lib.is_download)
        return true;
    if (lib.module)
        FreeLibrary(lib.module);
    lib = ibs_library();
    if (interactive)
        message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(484), path);
    return false;
}

/* The library's own files in the program folder, deleted after its uninstall. */
const char *const kLibraryFiles[] = {"cyinet32.dll", "cyinet32.hlp", "cyinet32.cnt", "cyinet32.txt"};

}  // namespace

bool ibs_helper_present(void)
{
    char path[MAX_PATH + 16];
    library_path(path, sizeof path);
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

/* A plain command-line argument offered to the library; nonzero: it handled it. */
int ibs_is_download(HWND main, const char *argument, int a, int b)
{
    ibs_library lib;
    if (!ibs_helper_present() || !load(lib, true, false))
        return 0;
    return lib.is_download(main, argument, a, b);
}

int ibs_configure(HWND owner)
{
    ibs_library lib;
    return load(lib, true, true) ? lib.config(owner, 0) : 0;
}

static progman_setup browser_group(void)
{
    progman_setup s;
    s.program_folder = g_program_folder;
    s.program_file = g_program_file;
    return s;
}

/* The library's items go into the "Coffer" group (made when missing), then it configures. */
int ibs_install(HWND owner)
{
    ibs_library lib;
    if (!load(lib, true, true))
        return 0;
    const bool group_exists = progman_group_exists("Coffer");
    progman_group_operation(5, browser_group(),
                            progman_browser_commands(browser_group(), true, group_exists, !g_coffer.chicago));
    return lib.config(owner, 1);
}

/**********************************************************************
 * ibs_uninstall
 *
 * No version check. After a successful uninstall the library's files go; interactive, the
 * user is told (1263).
 */
int ibs_uninstall(HWND owner, bool interactive)
{
    int result;
    {
        ibs_library lib;
        if (!load(lib, false, interactive))
            return 0;
        result = lib.uninstall(owner, interactive ? 1 : 0);
    }
    if (!result)
        return 0;
    char path[MAX_PATH + 16];
    for (const char *name : kLibraryFiles) {
        snprintf(path, sizeof path, "%s%s", g_program_folder, name);
        DeleteFileA(path);
    }
    for (const char *ext : {"gid", "fts"}) {
        snprintf(path, sizeof path, "%scyinet.%s", g_program_folder, ext);
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
    }
    if (interactive) {
        if (progman_group_exists("Coffer"))
            progman_group_operation(6, browser_group(),
                                    progman_browser_commands(browser_group(), false, true, !g_coffer.chicago));
        message_box(0, owner, load_res_string(1263), MB_OK | MB_ICONINFORMATION);
    }
    return result;
}

/**********************************************************************
 * ibs_migrate_beta_settings
 *
 * Once ([Coffer] "IBS" unset): the download handling of earlier versions is now the add-on's;
 * the old helper and the download flag go when the user agrees, and section [Internet] goes.
 */
void ibs_migrate_beta_settings(HWND owner, bool old_helper_present)
{
    if (settings_get_int("Coffer", "IBS", 0, kSettingsFile))
        return;
    const bool handled = settings_get_int("Internet", "HandleNetscapeDownloads", 0, kSettingsFile) ||
                         settings_get_int("Internet", "HandleIeDownloads", 0, kSettingsFile);
    if (handled) {
        if (message_box(0, owner, load_res_string(1264), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return;
        browser_helper_remove();
    } else if (old_helper_present &&
               message_box(0, owner, load_res_string(1264), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
        browser_helper_remove();
    }
    settings_write_string("Internet", nullptr, nullptr, kSettingsFile);
    settings_write_string("Coffer", "IBS", "1", kSettingsFile);
}
