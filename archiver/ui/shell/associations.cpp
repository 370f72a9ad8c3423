/* File associations: the "Coffer" type with its open command and icon, each archive
 * extension's class key and its win.ini [extensions] line. */
#include "shell.h"

#include <shlobj.h>

#include <cstdio>

#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "archiver/core/coffer.h"
#include "reg.h"

const char *const kArchiveExtensions[18] = {"ZIP", "LZH", "ARJ", "ARC", "TAR", "TAZ", "TGZ", "TZ", "GZ",
                                            "Z",   "CAB", "UU",  "UUE", "XXE", "B64", "HQX", "BHX", "MIM"};
const char kTypeName[] = "Coffer";

shell_targets g_shell;

void shell_reset_targets(void)
{
    g_shell.classes = HKEY_CLASSES_ROOT;
    g_shell.machine = HKEY_LOCAL_MACHINE;
    g_shell.user = HKEY_CURRENT_USER;
    g_shell.winfile_ini[0] = 0;
}

static const bool g_targets_ready = (shell_reset_targets(), true);

/* The program path is quoted: a folder with blanks would otherwise split the command. */
void shell_open_command(char *out, int size)
{
    snprintf(out, size_t(size), "\"%s%s\" \"%%1\"", g_program_folder, "coffer32.exe");
}

void shell_extension_line(const char *ext, char *out, int size)
{
    snprintf(out, size_t(size), "%s%s ^.%s", g_program_folder, "coffer32.exe", ext);
}

/* The [extensions] line of one extension: ours written when associating, deleted when not
 * associating and still ours. */
static void apply_extension_line(const char *ext, bool on)
{
    char ours[MAX_PATH + 16], current[MAX_PATH + 16];
    shell_extension_line(ext, ours, sizeof ours);
    settings_get_win_ini_string("extensions", ext, "", current, sizeof current);
    if (on) {
        if (lstrcmpiA(current, ours) != 0)
            settings_write_win_ini_string("extensions", ext, ours);
    } else if (lstrcmpiA(current, ours) == 0) {
        settings_write_win_ini_string("extensions", ext, nullptr);
    }
}

void shell_rewrite_extension_lines(void)
{
    for (const char *ext : kArchiveExtensions)
        apply_extension_line(ext, true);
}

/* Removal of our claim on ".ext": our default value and our ShellNew go; the key itself only
 * when nothing of another program is left in it. */
static void release_extension_key(const char *key_path)
{
    char type[MAX_PATH];
    if (!reg_get_string(g_shell.classes, key_path, nullptr, type, sizeof type) || lstrcmpiA(type, kTypeName) != 0)
        return;
    reg_delete_value(g_shell.classes, key_path, nullptr);
    char shell_new[MAX_PATH];
    snprintf(shell_new, sizeof shell_new, "%s\\ShellNew", key_path);
    char value[8];
    if (reg_get_string(g_shell.classes, shell_new, "NullFile", value, sizeof value)) {
        reg_delete_value(g_shell.classes, shell_new, "NullFile");
        if (reg_key_is_empty(g_shell.classes, shell_new))
            reg_delete_tree(g_shell.classes, shell_new);
    }
    if (reg_key_is_empty(g_shell.classes, key_path))
        reg_delete_tree(g_shell.classes, key_path);
}

/**********************************************************************
 * shell_apply_associations
 *
 * The type key, then per extension the win.ini line and the class key; the shell is told
 * afterwards (new shell, not in setup), and associating registers the App Paths.
 */
void shell_apply_associations(bool on)
{
    if (on) {
        char text[2 * MAX_PATH];
        reg_set_string(g_shell.classes, kTypeName, nullptr, load_res_string(679));
        shell_open_command(text, sizeof text);
        reg_set_string(g_shell.classes, "Coffer\\shell\\open\\command", nullptr, text);
        snprintf(text, sizeof text, "%s%s,0", g_program_folder, "coffer32.exe");
        reg_set_string(g_shell.classes, "Coffer\\DefaultIcon", nullptr, text);
        snprintf(text, sizeof text, "Coffer\\shell\\%s", load_res_string(680));
        reg_delete_tree(g_shell.classes, text);
    } else {
        reg_delete_tree(g_shell.classes, kTypeName);
    }

    for (const char *ext : kArchiveExtensions) {
        apply_extension_line(ext, on);
        char key_path[16];
        snprintf(key_path, sizeof key_path, ".%s", ext);
        if (!on) {
            release_extension_key(key_path);
            continue;
        }
        reg_set_string(g_shell.classes, key_path, nullptr, kTypeName);
        if (lstrcmpiA(ext, "zip") == 0 && !reg_set_string(g_shell.classes, ".ZIP\\ShellNew", "NullFile", ""))
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP,
                               "Error %lu al escribir en el registro (RSKVE).", GetLastError());
    }

    if (g_coffer.chicago && !g_setup_mode)
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    if (on)
        app_paths_register();
}
