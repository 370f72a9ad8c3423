/* The uninstall entry and the App Paths entries of the program. */
#include "shell.h"

#include <cstdio>

#include "archiver/core/coffer.h"
#include "archiver/core/common/services.h"
#include "reg.h"

namespace {

// Maintains the program's Uninstall and App Paths keys under g_shell.machine, and reads App Paths
// to find other programs. Registering and removing the uninstall entry share
// s_uninstall_registered, so a removal allows a new registration in the same run. The path buffers
// take their size from these two constants and follow when a constant changes.
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
bool s_uninstall_registered;   /* once per run */

}  // namespace

/**********************************************************************
 * win95_register_uninstall
 *
 * New shell only, once per run, not with "/nouninstall". The program path is quoted so that
 * a folder with blanks still names the program.
 */
bool win95_register_uninstall(bool no_uninstall_switch)
{
    if (!g_coffer.chicago || no_uninstall_switch || s_uninstall_registered)
        return false;
    // The quotes and " /uninstall" add 13 characters, so a 259-character program path needs 273
    // bytes with the null, within the 276 of command.
    char program[MAX_PATH], command[MAX_PATH + 16], path[sizeof kUninstall + 16];
    GetModuleFileNameA(nullptr, program, sizeof program);
    snprintf(command, sizeof command, "\"%s\" /uninstall", program);
    snprintf(path, sizeof path, "%s\\Coffer", kUninstall);
    bool ok = reg_set_string(g_shell.machine, path, "DisplayName", kTypeName) &&
              reg_set_string(g_shell.machine, path, "UninstallString", command);
    // Set only when both values were written, so a failed attempt can be repeated later in the
    // run.
    s_uninstall_registered = ok;
    return ok;
}

void win95_remove_uninstall_entry(void)
{
    if (!g_coffer.chicago)
        return;
    char path[sizeof kUninstall + 16];
    snprintf(path, sizeof path, "%s\\Coffer", kUninstall);
    reg_delete_tree(g_shell.machine, path);
    s_uninstall_registered = false;
}

int win95_count_uninstall_entries(void)
{
    HKEY key;
    if (RegOpenKeyExA(g_shell.machine, kUninstall, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return 0;
    // Stays 0 if the query fails. The count covers the direct subkeys of every program, not just
    // this one's.
    DWORD subkeys = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return int(subkeys);
}

void app_paths_register(void)
{
    char program[MAX_PATH + 16], path[sizeof kAppPaths + 32];
    // No separator is added, so g_program_folder must end in a backslash. Both names below lead to
    // coffer32.exe.
    snprintf(program, sizeof program, "%s%s", g_program_folder, "coffer32.exe");
    for (const char *name : {"coffer.exe", "coffer32.exe"}) {
        snprintf(path, sizeof path, "%s\\%s", kAppPaths, name);
        reg_set_string(g_shell.machine, path, nullptr, program);
    }
}

void app_paths_remove(void)
{
    char path[sizeof kAppPaths + 32];
    // Goes beyond the two names app_paths_register writes: the last two are deleted as well.
    for (const char *name : {"coffer32.exe", "coffer.exe", "devav.exe", "razazed.exe"}) {
        snprintf(path, sizeof path, "%s\\%s", kAppPaths, name);
        reg_delete_tree(g_shell.machine, path);
    }
}

/* The App Paths entry of base name + ".exe"; true when its file exists. */
bool find_app_path(const char *name, char *out, int size)
{
    // Emptied first, so that each failure return leaves an empty string; out needs room for at
    // least one character.
    out[0] = 0;
    char path[sizeof kAppPaths + MAX_PATH], value[301];
    snprintf(path, sizeof path, "%s\\%s.exe", kAppPaths, name);
    if (!reg_get_string(g_shell.machine, path, nullptr, value, sizeof value))
        return false;
    DWORD attributes = GetFileAttributesA(value);
    // An entry may outlive its program, so the registered path must still name an existing file,
    // and a folder does not count.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    lstrcpynA(out, value, size);
    return true;
}
