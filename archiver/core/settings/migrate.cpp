/* The one-time move of the old ini file's settings into the registry store, at start-up. A
 * section is deleted from the ini file only when it was read whole and every value was written;
 * the file goes only when every section went. */
#include "settings.h"

#include <cstring>
#include <string>
#include <vector>

#include "options.h"

static const char kKeptSection[] = "InternetBrowserSupportAddOn";
static const char kNote1[] =
    "This section is required only to install the optional Coffer Internet Browser Support build 0231.";
static const char kNote2[] =
    "Quitar esta seccion solo impide instalar el soporte de navegador de Internet de Coffer; "
    "Coffer guarda sus opciones en el registro.";

/* Reads a double-NUL list through the call, growing the buffer until the list fits whole
 * (the ini functions return size - 2 when they cut it). */
template <typename Read>
static std::vector<char> read_list(Read read, DWORD first_size)
{
    std::vector<char> buffer(first_size);
    for (;;) {
        DWORD n = read(buffer.data(), DWORD(buffer.size()));
        if (n + 2 < buffer.size()) {
            buffer.resize(n + 1);
            buffer.push_back('\0');
            return buffer;
        }
        if (buffer.size() >= (1u << 24))
            return {};   /* not sensible for a settings file: leave it as it is */
        buffer.resize(buffer.size() * 2);
    }
}

/* Calls back for each "key=value" line with a non-empty value. */
template <typename Each>
static bool for_each_line(const std::vector<char> &lines, Each each)
{
    for (const char *line = lines.data(); *line; line += strlen(line) + 1) {
        const char *equals = strchr(line, '=');
        if (!equals || !equals[1] || equals == line)
            continue;
        std::string key(line, size_t(equals - line));
        if (!each(key, equals + 1))
            return false;
    }
    return true;
}

static bool write_old_options(const char *text)
{
    options_block decoded;
    if (!decode_old_options(text, &decoded))
        return true;   /* a damaged block is dropped: the defaults stand */
    for (int i = 0; i < kOptionFieldCount; i++) {
        const option_field &field = kOptionFields[i];
        if (option_get(&decoded, field) == option_get(&g_default_options, field))
            continue;
        if (!settings_write_int("Coffer", field.key, option_get(&decoded, field), kSettingsFile))
            return false;
    }
    return true;
}

/**********************************************************************
 * migrate_section
 *
 * Moves one section's values into the store; true when every value was written.
 */
static bool migrate_section(const char *section, const char *ini_file)
{
    std::vector<char> lines = read_list(
        [&](char *buffer, DWORD size) { return GetPrivateProfileSectionA(section, buffer, size, ini_file); }, 16384);
    if (lines.empty())
        return false;
    return for_each_line(lines, [&](const std::string &key, const char *value) {
        if (_stricmp(key.c_str(), "opts") == 0)
            return write_old_options(value);
        if (_stricmp(key.c_str(), "opts2") == 0 || _stricmp(key.c_str(), "font") == 0)
            return true;
        return settings_write_string(section, key.c_str(), value, kSettingsFile) != 0;
    });
}

/**********************************************************************
 * migrate_ini_to_registry
 *
 * Runs once: nothing happens when the store's key exists. Returns true when it ran.
 */
bool migrate_ini_to_registry(const char *ini_file)
{
    HKEY root;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settings_root(), 0, KEY_READ, &root) == ERROR_SUCCESS) {
        RegCloseKey(root);
        return false;
    }
    std::vector<char> sections = read_list(
        [&](char *buffer, DWORD size) { return GetPrivateProfileSectionNamesA(buffer, size, ini_file); }, 4096);
    bool all_moved = !sections.empty();
    if (!sections.empty()) {
        for (const char *section = sections.data(); *section; section += strlen(section) + 1) {
            if (_stricmp(section, kKeptSection) == 0 || !migrate_section(section, ini_file)) {
                all_moved = false;
                continue;
            }
            WritePrivateProfileStringA(section, nullptr, nullptr, ini_file);
        }
    }
    if (all_moved) {
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_file);   /* flush before deleting */
        DeleteFileA(ini_file);
    }

    std::vector<char> win_ini = read_list(
        [](char *buffer, DWORD size) { return GetProfileSectionA("Coffer", buffer, size); }, 4096);
    if (!win_ini.empty())
        for_each_line(win_ini, [](const std::string &key, const char *value) {
            settings_write_string("WinIni", key.c_str(), value, kSettingsFile);
            return true;
        });
    WriteProfileStringA("Coffer", "Note-1", kNote1);
    WriteProfileStringA("Coffer", "Note-2", kNote2);
    /* the store's key marks the migration as done, also when nothing was moved */
    HKEY created;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, settings_root(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                        nullptr) == ERROR_SUCCESS)
        RegCloseKey(created);
    return true;
}
