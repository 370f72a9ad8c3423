/* The settings store: ini-style calls routed to the registry for the program's own settings file
 * and to the ini-file functions of Windows for every other file (see settings.h). */
#include "settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/common.h"

const char kSettingsFile[] = "coffer32.ini";
const char kSettingsRoot[] = "SOFTWARE\\Dorval Labs\\Coffer";

static const char kKeyClass[] = "Coffer Application Data";
static const char kWinIniSection[] = "WinIni";
static const int kMaxKeyPath = 512;

LONG (WINAPI *g_reg_delete_key)(HKEY, LPCSTR) = RegDeleteKeyA;

static std::string s_root;   /* empty: not decided yet */

/**********************************************************************
 * settings_set_root / settings_root
 *
 * The root key path of the store. Until a path is set, the environment variable
 * COFFER_SETTINGS_ROOT (when set and short enough) or the program's own key.
 */
void settings_set_root(const char *path)
{
    s_root = path ? path : kSettingsRoot;
}

const char *settings_root(void)
{
    if (s_root.empty()) {
        char value[MAX_PATH];
        DWORD n = GetEnvironmentVariableA("COFFER_SETTINGS_ROOT", value, sizeof value);
        s_root = (n > 0 && n < sizeof value) ? value : kSettingsRoot;
    }
    return s_root.c_str();
}

/* The maker key: the root path without its last component ("SOFTWARE\Dorval Labs"). */
static std::string maker_key(void)
{
    std::string root = settings_root();
    size_t cut = root.rfind('\\');
    return cut == std::string::npos ? std::string() : root.substr(0, cut);
}

static std::string section_key(const char *section)
{
    return std::string(settings_root()) + "\\" + section;
}

static bool is_win_ini_section(const char *section)
{
    return lstrcmpiA(section, kWinIniSection) == 0;
}

/**********************************************************************
 * settings_is_registry_file
 *
 * True when the file name's first six characters are "COFFER" in any case: those calls go to
 * the registry (a drive or folder in front sends them to the ini file).
 */
bool settings_is_registry_file(const char *file)
{
    return file && strlen(file) >= 6 && _strnicmp(file, "COFFER", 6) == 0;
}

static void copy_bounded(char *buffer, int size, const char *text)
{
    if (size <= 0)
        return;
    lstrcpynA(buffer, text ? text : "", size);
}

/**********************************************************************
 * read_section_values
 *
 * The string values of an open section key, each ended by a NUL, the list by a second NUL. A
 * value of another type or one that no longer fits ends the list. Returns the characters
 * copied before the final NUL.
 */
static int read_section_values(HKEY key, char *buffer, int size)
{
    if (size < 2) {
        if (size == 1)
            buffer[0] = '\0';
        return 0;
    }
    int used = 0;
    for (DWORD index = 0;; index++) {
        char name[256];
        DWORD name_len = sizeof name;
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &name_len, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ || int(name_len) + 2 > size - used)
            break;
        memcpy(buffer + used, name, name_len + 1);
        used += int(name_len) + 1;
    }
    buffer[used] = '\0';
    if (used == 0)
        buffer[1] = '\0';
    return used > 0 ? used - 1 : 0;
}

/**********************************************************************
 * read_registry_value
 *
 * Reads a REG_SZ value that fits the buffer, ended at the size the registry returned. False
 * (buffer untouched) for a missing value, another type or a value too long for the buffer.
 */
static bool read_registry_value(HKEY key, const char *name, char *buffer, int size)
{
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    if (bytes == 0) {
        buffer[0] = '\0';
        return true;
    }
    std::string value(bytes, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value.data()), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    value.resize(bytes);
    if (!value.empty() && value.back() == '\0')
        value.pop_back();
    value.resize(strlen(value.c_str()));
    if (int(value.size()) >= size)
        return false;
    memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

/**********************************************************************
 * settings_get_string
 *
 * The value of the key in the section, or the default; with a null key the names of the
 * section's values as a double-NUL ended list. Returns the length of the result.
 */
int settings_get_string(const char *section, const char *key, const char *def, char *buffer, int size,
                        const char *file)
{
    if (!buffer || size <= 0)
        return 0;
    if (!settings_is_registry_file(file))
        return int(GetPrivateProfileStringA(section, key, def ? def : "", buffer, DWORD(size), file));

    copy_bounded(buffer, size, def);
    if (!section)
        return int(strlen(buffer));
    HKEY hkey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, section_key(section).c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) {
        if (key)
            return int(strlen(buffer));
        buffer[0] = '\0';   /* an empty list: two NULs */
        if (size > 1)
            buffer[1] = '\0';
        return 0;
    }
    int length;
    if (!key) {
        length = read_section_values(hkey, buffer, size);
    } else {
        read_registry_value(hkey, key, buffer, size);
        length = int(strlen(buffer));
    }
    RegCloseKey(hkey);
    return length;
}

/**********************************************************************
 * settings_get_int
 *
 * The value as a decimal number: an optional "-" and the leading digits; no digits give 0.
 */
int settings_get_int(const char *section, const char *key, int def, const char *file)
{
    char text[100];
    char def_text[16];
    snprintf(def_text, sizeof def_text, "%d", def);
    settings_get_string(section, key, def_text, text, sizeof text, file);
    const char *p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        p++;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        if (value > 0x80000000LL)
            value = 0x80000000LL;   /* saturate: an overlong number is kept in range */
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return int(value);
}

static bool write_registry_value(HKEY hive, const std::string &path, const char *key, const char *value)
{
    HKEY hkey;
    DWORD disposition;
    if (RegCreateKeyExA(hive, path.c_str(), 0, const_cast<char *>(kKeyClass), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &hkey, &disposition) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(hkey, key, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), DWORD(strlen(value) + 1));
    RegCloseKey(hkey);
    return rc == ERROR_SUCCESS;
}

static void delete_registry_value(HKEY hive, const std::string &path, const char *key)
{
    HKEY hkey;
    if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_SET_VALUE, &hkey) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(hkey, key);
    RegCloseKey(hkey);
}

/* Deletes the key when it has neither subkeys nor values. */
static void delete_key_if_empty(HKEY hive, const std::string &path)
{
    if (path.empty())
        return;
    HKEY hkey;
    if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 1, values = 1;
    LONG rc = RegQueryInfoKeyA(hkey, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr);
    RegCloseKey(hkey);
    if (rc == ERROR_SUCCESS && subkeys == 0 && values == 0)
        g_reg_delete_key(hive, path.c_str());
}

/**********************************************************************
 * settings_write_string
 *
 * Writes the value; a null value deletes the key, a null key the whole section. A null section
 * is only a flush request (null key and value), answered 0; anything else with it is an
 * internal error. Returns nonzero on success.
 */
int settings_write_string(const char *section, const char *key, const char *value, const char *file)
{
    if (!settings_is_registry_file(file))
        return WritePrivateProfileStringA(section, key, value, file);
    if (!section) {
        if (!key && !value)
            return 0;
        return internal_error("regmap", 233);
    }
    const bool mirror = is_win_ini_section(section);
    const std::string user_path = section_key(section);
    const std::string machine_path = std::string(settings_root()) + "\\" + kWinIniSection;
    if (!key) {
        delete_registry_key(HKEY_CURRENT_USER, user_path.c_str());
        if (mirror) {
            delete_registry_key(HKEY_LOCAL_MACHINE, machine_path.c_str());
            delete_key_if_empty(HKEY_LOCAL_MACHINE, settings_root());
            delete_key_if_empty(HKEY_LOCAL_MACHINE, maker_key());
        }
        return 1;
    }
    if (!value) {
        delete_registry_value(HKEY_CURRENT_USER, user_path, key);
        if (mirror)
            delete_registry_value(HKEY_LOCAL_MACHINE, machine_path, key);
        return 1;
    }
    if (!write_registry_value(HKEY_CURRENT_USER, user_path, key, value))
        return 0;
    if (mirror)
        write_registry_value(HKEY_LOCAL_MACHINE, machine_path, key, value);
    return 1;
}

int settings_write_int(const char *section, const char *key, int value, const char *file)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return settings_write_string(section, key, text, file);
}

static bool is_program_section(const char *section)
{
    return section && strlen(section) >= 6 && _strnicmp(section, "COFFER", 6) == 0;
}

/**********************************************************************
 * settings_get_win_ini_string / settings_write_win_ini_string
 *
 * WIN.INI access: the program's own section ("Coffer...") is served from store section
 * "WinIni"; other sections go to the real WIN.INI. "win32_version" of the program's section is
 * written to the real WIN.INI as well.
 */
int settings_get_win_ini_string(const char *section, const char *key, const char *def, char *buffer, int size)
{
    if (is_program_section(section))
        return settings_get_string(kWinIniSection, key, def, buffer, size, kSettingsFile);
    return int(GetProfileStringA(section, key, def ? def : "", buffer, DWORD(size)));
}

int settings_write_win_ini_string(const char *section, const char *key, const char *value)
{
    if (!is_program_section(section))
        return WriteProfileStringA(section, key, value);
    if (key && lstrcmpiA(key, "win32_version") == 0)
        WriteProfileStringA(section, key, value);
    return settings_write_string(kWinIniSection, key, value, kSettingsFile);
}

/**********************************************************************
 * delete_registry_key
 *
 * Deletes the key with all its subkeys, depth first. A subkey that cannot be deleted, or whose
 * path would not fit 511 characters, ends the deletion with false (the rest is left as it is).
 * A missing key counts as deleted.
 */
bool delete_registry_key(HKEY hive, const char *key)
{
    if (!key || strlen(key) >= kMaxKeyPath)
        return false;
    HKEY hkey;
    LONG rc = RegOpenKeyExA(hive, key, 0, KEY_READ | KEY_ENUMERATE_SUB_KEYS, &hkey);
    if (rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (;;) {
        char name[256];
        DWORD name_len = sizeof name;
        rc = RegEnumKeyExA(hkey, 0, name, &name_len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS) {
            ok = false;
            break;
        }
        std::string child = std::string(key) + "\\" + name;
        if (child.size() >= kMaxKeyPath || !delete_registry_key(hive, child.c_str())) {
            ok = false;
            break;
        }
    }
    RegCloseKey(hkey);
    if (!ok)
        return false;
    return g_reg_delete_key(hive, key) == ERROR_SUCCESS;
}

/**********************************************************************
 * delete_settings_key
 *
 * Removes the whole store under HKEY_CURRENT_USER, then the maker key when no subkey is left.
 */
bool delete_settings_key(void)
{
    bool ok = delete_registry_key(HKEY_CURRENT_USER, settings_root());
    std::string maker = maker_key();
    if (!maker.empty()) {
        HKEY hkey;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, maker.c_str(), 0, KEY_READ, &hkey) == ERROR_SUCCESS) {
            DWORD subkeys = 1;
            RegQueryInfoKeyA(hkey, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            RegCloseKey(hkey);
            if (subkeys == 0)
                g_reg_delete_key(HKEY_CURRENT_USER, maker.c_str());
        }
    }
    return ok;
}
