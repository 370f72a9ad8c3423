/* The type's download flag: bit 0 of the third byte of "Coffer" "EditFlags" (0x00010000 of the
 * 32-bit flags), with [Internet] "HandleIeDownloads" written to match. */
#include "shell.h"

#include "archiver/core/settings/settings.h"

/**********************************************************************
 * shell_set_download_flag
 *
 * The value is created when missing and changed only when it is binary; false when it could
 * not be written.
 */
bool shell_set_download_flag(bool on)
{
    settings_write_string("Internet", "HandleIeDownloads", on ? "1" : "0", kSettingsFile);
    HKEY key;
    if (RegCreateKeyExA(g_shell.classes, "Coffer", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    BYTE flags[4] = {};
    DWORD type = 0, size = sizeof flags;
    LONG r = RegQueryValueExA(key, "EditFlags", nullptr, &type, flags, &size);
    bool ok = false;
    if (r == ERROR_FILE_NOT_FOUND || (r == ERROR_SUCCESS && type == REG_BINARY && size == 4)) {
        if (r != ERROR_SUCCESS)
            flags[0] = flags[1] = flags[2] = flags[3] = 0;
        flags[2] = BYTE(on ? flags[2] | 1 : flags[2] & ~1);
        ok = RegSetValueExA(key, "EditFlags", 0, REG_BINARY, flags, sizeof flags) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return ok;
}
