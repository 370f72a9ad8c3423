/* Removal of files and folders at the next restart of Windows: "nul=" lines in the [rename]
 * section of wininit.ini on Windows 9x, delayed deletions (PendingFileRenameOperations) on NT;
 * and the cancellation of such entries. A global atom named by the caller marks that an entry
 * was scheduled since Windows started; without it a cancel does nothing. */
#include "system.h"

#include <cstring>
#include <string>
#include <vector>

restart_environment g_restart_env;

static const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
static const char kPendingValue[] = "PendingFileRenameOperations";

static std::string with_backslashes(const char *path)
{
    std::string p = path;
    for (char &ch : p)
        if (ch == '/')
            ch = '\\';
    return p;
}

/* The folder of a path: cut at its last separator; a path without one counts whole. */
static std::string folder_of(const std::string &path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(0, cut);
}

static std::string wininit_path(void)
{
    std::string folder = g_restart_env.windows_folder;
    if (folder.empty()) {
        char windows[MAX_PATH];
        UINT n = GetWindowsDirectoryA(windows, sizeof windows);
        if (n == 0 || n >= sizeof windows)
            return {};
        folder = windows;
    }
    if (folder.back() != '\\')
        folder += '\\';
    return folder + "wininit.ini";
}

/* Reads the file whole into lines, each with its line end. A missing file is empty; false
 * when it exists but cannot be read to its end. */
static bool read_lines(const std::string &path, std::vector<std::string> &lines, bool *missing)
{
    lines.clear();
    *missing = false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *missing = GetLastError() == ERROR_FILE_NOT_FOUND;
        return *missing;
    }
    std::string text;
    char buffer[4096];
    DWORD n;
    BOOL ok;
    while ((ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr)) && n > 0)
        text.append(buffer, n);
    CloseHandle(h);
    if (!ok)
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return true;
}

/* Writes the lines beside the file, then replaces the file: never a half-written wininit.ini. */
static bool write_lines(const std::string &path, const std::vector<std::string> &lines)
{
    std::string temp = path + ".cy$";
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (const std::string &line : lines) {
        DWORD written;
        if (!WriteFile(h, line.data(), DWORD(line.size()), &written, nullptr) || written != line.size()) {
            ok = false;
            break;
        }
    }
    ok = CloseHandle(h) && ok;
    if (!ok || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}

static std::string without_line_end(const std::string &line)
{
    size_t end = line.find_last_not_of("\r\n");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

static int find_rename_section(const std::vector<std::string> &lines)
{
    for (size_t i = 0; i < lines.size(); i++)
        if (_strnicmp(lines[i].c_str(), "[rename]", 8) == 0)
            return int(i);
    return -1;
}

/**********************************************************************
 * schedule_file_at_restart
 *
 * Schedules the path (and with also_folder its folder, after it) for removal at the next
 * restart. True on success.
 */
bool schedule_file_at_restart(const char *path, bool also_folder, const char *atom_name)
{
    if (!path || strlen(path) >= MAX_PATH)
        return false;
    if (atom_name && !GlobalFindAtomA(atom_name))
        GlobalAddAtomA(atom_name);
    const std::string file = with_backslashes(path);
    const std::string folder = folder_of(file);
    const bool with_folder = also_folder && folder.size() > 2;
    if (!g_restart_env.windows_9x) {
        if (!MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            return false;
        return !with_folder || MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    const std::string list = wininit_path();
    std::vector<std::string> lines;
    bool missing;
    if (list.empty() || !read_lines(list, lines, &missing))
        return false;   /* an unreadable wininit.ini is left as it is */
    int section = find_rename_section(lines);
    if (section < 0) {
        lines.insert(lines.begin(), "[rename]\r\n");
        section = 0;
    }
    lines.insert(lines.begin() + section + 1, "nul=" + file + "\r\n");
    if (with_folder)
        lines.insert(lines.begin() + section + 2, "nul=" + folder + "\r\n");
    return write_lines(list, lines);
}

/* Removes from a REG_MULTI_SZ of (source, target) pairs the deletions of the given names. */
static bool cancel_pending_deletions(const std::string &file, const std::string &folder, bool with_folder)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, kPendingValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ) {
        RegCloseKey(key);
        return true;   /* nothing pending */
    }
    std::vector<char> data(size + 2, '\0');   /* ends in two NULs whatever the value holds */
    if (RegQueryValueExA(key, kPendingValue, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    data.resize(size + 2, '\0');
    std::vector<std::string> strings;
    for (size_t at = 0; at < size;) {
        std::string s = data.data() + at;
        at += s.size() + 1;
        strings.push_back(s);
    }
    while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1)
        strings.pop_back();   /* the list's own terminator */
    auto matches = [&](const std::string &source) {
        if (source.size() < 5)
            return false;
        const char *stored = source.c_str() + 4;   /* past "\??\" */
        std::string name = file;
        if (name.size() > 1 && name[0] == '\\' && name[1] == '\\')
            name.erase(0, 1);
        return _stricmp(stored, name.c_str()) == 0 || (with_folder && _stricmp(stored, folder.c_str()) == 0);
    };
    std::vector<std::string> kept;
    bool changed = false;
    for (size_t i = 0; i + 1 < strings.size() + 1; i += 2) {
        const std::string &source = strings[i];
        const std::string target = i + 1 < strings.size() ? strings[i + 1] : std::string();
        if (target.empty() && matches(source)) {
            changed = true;
            continue;
        }
        kept.push_back(source);
        if (i + 1 < strings.size())
            kept.push_back(target);
    }
    LONG rc = ERROR_SUCCESS;
    if (changed) {
        if (kept.empty()) {
            rc = RegDeleteValueA(key, kPendingValue);
        } else {
            std::string block;
            for (const std::string &s : kept)
                block.append(s).push_back('\0');
            block.push_back('\0');
            rc = RegSetValueExA(key, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(block.data()),
                                DWORD(block.size()));
        }
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

/**********************************************************************
 * cancel_file_at_restart
 *
 * Removes the scheduled removal of the path and of its folder. Without the named atom (no
 * entry scheduled since Windows started) nothing is done.
 */
bool cancel_file_at_restart(const char *path, const char *atom_name)
{
    if (atom_name && !GlobalFindAtomA(atom_name))
        return true;
    if (!path || strlen(path) >= MAX_PATH)
        return false;
    const std::string file = with_backslashes(path);
    const std::string folder = folder_of(file);
    const bool with_folder = folder.size() > 2;
    if (!g_restart_env.windows_9x)
        return cancel_pending_deletions(file, folder, with_folder);
    const std::string list = wininit_path();
    std::vector<std::string> lines;
    bool missing;
    if (list.empty() || !read_lines(list, lines, &missing) || missing)
        return false;
    int section = find_rename_section(lines);
    if (section < 0)
        return true;
    const std::string file_line = "nul=" + file;
    const std::string folder_line = "nul=" + folder;
    std::vector<std::string> kept(lines.begin(), lines.begin() + section + 1);
    for (size_t i = size_t(section) + 1; i < lines.size(); i++) {
        std::string text = without_line_end(lines[i]);
        if (_stricmp(text.c_str(), file_line.c_str()) == 0 ||
            (with_folder && _stricmp(text.c_str(), folder_line.c_str()) == 0))
            continue;
        kept.push_back(lines[i]);
    }
    return write_lines(list, kept);
}
