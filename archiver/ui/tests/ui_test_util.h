// Helpers of the ui tests: the shell integration pointed at throw-away keys under
// HKEY_CURRENT_USER, a text dump of a key for registry diffs, and the win.ini [extensions]
// lines saved and restored around a test.
#pragma once

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/services.h"
#include "shell/shell.h"

namespace uitest {

// The three hives of g_shell as keys of their own, removed before and after.
class ScratchHives {
public:
    explicit ScratchHives(const std::string &name) : m_base("Software\\CofferUiTests\\" + name)
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, m_base.c_str());
        g_shell.classes = create("classes");
        g_shell.machine = create("machine");
        g_shell.user = create("user");
    }
    ~ScratchHives()
    {
        for (HKEY key : {g_shell.classes, g_shell.machine, g_shell.user})
            RegCloseKey(key);
        shell_reset_targets();
        RegDeleteTreeA(HKEY_CURRENT_USER, m_base.c_str());
    }
    ScratchHives(const ScratchHives &) = delete;
    ScratchHives &operator=(const ScratchHives &) = delete;

private:
    HKEY create(const char *hive)
    {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, (m_base + "\\" + hive).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        return key;
    }
    std::string m_base;
};

inline void set_string(HKEY root, const std::string &path, const char *name, const std::string &value)
{
    HKEY key;
    RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
}

inline std::string get_string(HKEY root, const std::string &path, const char *name)
{
    char value[1024] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "(none)";
    return value;
}

inline bool key_exists(HKEY root, const std::string &path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// "[path]" lines and "name=value" lines below them (default value as "@"), sorted, as the
// text a registry export would show; only string values are read.
inline void dump_key(HKEY root, const std::string &path, std::vector<std::string> &out)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    out.push_back("[" + path + "]");
    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        char name[256], data[1024];
        DWORD name_size = sizeof name, data_size = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE *>(data), &data_size) !=
            ERROR_SUCCESS)
            break;
        std::string text = type == REG_SZ ? std::string(data) : "(type " + std::to_string(type) + ")";
        values.push_back((name[0] ? std::string(name) : "@") + "=" + text);
    }
    std::sort(values.begin(), values.end());
    out.insert(out.end(), values.begin(), values.end());
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD name_size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    RegCloseKey(key);
    std::sort(subkeys.begin(), subkeys.end());
    for (const std::string &sub : subkeys)
        dump_key(root, path.empty() ? sub : path + "\\" + sub, out);
}

inline std::string dump_text(HKEY root)
{
    std::vector<std::string> lines;
    dump_key(root, "", lines);
    std::string text;
    for (size_t i = 1; i < lines.size(); ++i)   // the root's own "[]" line left out
        text += lines[i] + "\n";
    return text;
}

// The real WIN.INI's [extensions] lines of the archive extensions, restored afterwards.
class SavedExtensionLines {
public:
    SavedExtensionLines()
    {
        for (const char *ext : kArchiveExtensions) {
            char value[600];
            if (GetProfileStringA("extensions", ext, "\x01", value, sizeof value) && value[0] != '\x01')
                m_saved[ext] = value;
        }
    }
    ~SavedExtensionLines()
    {
        for (const char *ext : kArchiveExtensions) {
            auto it = m_saved.find(ext);
            WriteProfileStringA("extensions", ext, it == m_saved.end() ? nullptr : it->second.c_str());
        }
    }
    SavedExtensionLines(const SavedExtensionLines &) = delete;
    SavedExtensionLines &operator=(const SavedExtensionLines &) = delete;

private:
    std::map<std::string, std::string> m_saved;
};

inline std::string extension_line(const char *ext)
{
    char value[600];
    GetProfileStringA("extensions", ext, "(none)", value, sizeof value);
    return value;
}

// A program folder with blanks, as under "Program Files (x86)".
inline void set_program_folder(const char *folder = "C:\\Program Files (x86)\\Coffer\\")
{
    lstrcpynA(g_program_folder, folder, sizeof g_program_folder);
}

}  // namespace uitest
