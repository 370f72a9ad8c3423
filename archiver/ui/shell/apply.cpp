/* Applying the integration options: associations, the File Manager add-on and the shell
 * extension, and the File Manager's reload of its add-ons. */
#include "shell.h"

#include <cstdio>

#include "archiver/core/coffer.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"

/* The add-on entry of "winfile.ini": the add-on library of this shell, or none. */
void shell_apply_file_manager(void)
{
    const char *file = g_shell.winfile_ini[0] ? g_shell.winfile_ini : "winfile.ini";
    if (!g_integration.include && !g_integration.start) {
        char current[MAX_PATH];
        if (GetPrivateProfileStringA("AddOns", "Coffer", "", current, sizeof current, file))
            WritePrivateProfileStringA("AddOns", "Coffer", nullptr, file);
        return;
    }
    const bool old_library = !g_coffer.chicago || g_coffer.win_nt;
    char library[MAX_PATH + 16];
    snprintf(library, sizeof library, "%s%s", g_program_folder, old_library ? "CYFM32.DLL" : "COFFERFM.DLL");
    WritePrivateProfileStringA("AddOns", "Coffer", library, file);
}

void shell_apply_integration(bool quiet, bool include_before)
{
    shell_save_integration_options();
    shell_apply_associations(g_integration.assoc);
    shell_apply_file_manager();
    if (g_coffer.chicago) {
        if (g_integration.shlext)
            shellext_register();
        else
            shellext_unregister();
    }
    if (quiet)
        return;
    if (include_before != g_integration.include || g_setup_mode || g_ops.install_in_progress()) {
        if (HWND file_manager = FindWindowA("WFS_Frame", nullptr))
            PostMessageA(file_manager, 0x607, 0, 0);
    }
}

/* Outside setup: the System page; in a quiet setup everything on at once. */
void shell_configure_integration(HWND owner)
{
    if (!g_setup_mode) {
        g_ops.config_sheet(owner, 2800);
        return;
    }
    shell_load_integration_options();
    const bool include_before = g_integration.include;
    g_integration.assoc = g_integration.include = g_integration.shlext = true;
    g_integration.no_cascade = g_integration.menu_bitmaps = true;
    shell_apply_integration(true, include_before);
}
