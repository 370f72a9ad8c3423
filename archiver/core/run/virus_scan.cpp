/* The virus scan: the configured scanner ([Programs] "scan", "scanp", "scanicon") run over a
 * folder, either as a Windows program waited for, or as a DOS program through a batch file and
 * the DOS stub. Command 66 scans the open archive extracted into a temporary folder. */
#include "run.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "paths/paths.h"
#include "resource_ids.h"
#include "settings/settings.h"

namespace {

// Runs the configured scanner over a folder and reports whether the scan completed.
// run_virus_scanner is the centre: find_scanner locates the program, scan_parameters turns the
// stored pattern into arguments, and is_windows_program picks the route. A Windows program is
// started directly and waited for, while any other goes through a batch file from make_batch_file.
// virus_scan_command wraps this for the open archive: extract, scan, clean up, reopen.
// run_install_hooks must run before the rest of the program can reach these functions through
// g_ops.
const char kPrograms[] = "Programs";

// Only a space triggers the quotes, so "C:\My Files" is quoted and "C:\TEMP" stays bare. Text
// already in quotes would be quoted again, so callers pass plain paths.
std::string quoted_if_blank(const std::string &text)
{
    if (text.find(' ') == std::string::npos)
        return text;
    return "\"" + text + "\"";
}

/* The file name without folder and extension, upper-cased. */
std::string base_name_upper(const char *path)
{
    std::string name = file_name_part(path);
    // Only the last extension goes: "C:\TOOLS\navw32.exe" gives "NAVW32", and "a.b.exe" gives
    // "A.B".
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    for (char &c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

// The configured prefix wins over the system's folder. The result ends in a backslash, so callers
// append a file name directly.
std::string temp_folder(void)
{
    char folder[MAX_PATH];
    if (g_coffer.temp_prefix[0])
        lstrcpynA(folder, g_coffer.temp_prefix, sizeof folder);
    else
        GetTempPathA(sizeof folder, folder);
    add_trailing_backslash(folder);
    return folder;
}

// Takes over the handle. CloseHandle stands first in the last expression so that the handle is
// released even after a failed write; a short write or a failed close also counts as failure.
bool write_whole_file(HANDLE h, const std::string &text)
{
    DWORD n = 0;
    bool ok = WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr) && n == text.size();
    return CloseHandle(h) && ok;
}

/* A Windows (GUI) program, as opposed to a DOS or console one. */
bool is_windows_program(const char *path)
{
    // The high word is the Windows version a GUI program asks for and is zero for console and DOS
    // programs: 0x04004550 is a GUI program, 0x00004550 a console one. A result of 0, for a file
    // not recognised as executable, also selects the batch route.
    DWORD_PTR type = SHGetFileInfoA(path, 0, nullptr, 0, SHGFI_EXETYPE);
    return type && HIWORD(type) != 0;
}

INT_PTR CALLBACK scan_done_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        center_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            // The button's identifier becomes the result of run_dialog, where run_virus_scanner
            // takes anything but IDOK as a cancelled scan.
            EndDialog(hwnd, LOWORD(wp));
            return TRUE;
        case IDC_SCAN_HELP:
            show_help(hwnd, HELP_CONTEXT, 112);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * make_batch_file
 *
 * "cy<n>.bat" made exclusively in the temporary folder (n from the tick count's low 16 bits,
 * the next one when taken) with the scan. False after message 359.
 */
bool make_batch_file(const std::string &scan_command, char *out /* OUT: MAX_PATH */)
{
    const std::string folder = temp_folder();
    const DWORD base = GetTickCount() & 0xFFFF;
    for (DWORD i = 0; i < 100; i++) {
        // The sum is masked again so that the number wraps: from base 0xFFFF the names tried are
        // "cyffff.bat", then "cy0.bat".
        snprintf(out, MAX_PATH, "%scy%lx.bat", folder.c_str(), static_cast<unsigned long>((base + i) & 0xFFFF));
        // CREATE_NEW fails when the name exists, so a file belonging to someone else is never
        // overwritten. Only that failure moves on to the next number; any other error ends the
        // loop.
        HANDLE h = CreateFileA(out, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            break;
        }
        // "if errorlevel 1" is true for every exit code of 1 or more, so the dot is printed only
        // after the scanner returned 0.
        std::string text = "@echo off\r\n" + scan_command + "\r\nif errorlevel 1 goto :end\r\necho .\r\n:end\r\n";
        if (write_whole_file(h, text))
            return true;
        DeleteFileA(out);
        break;
    }
    out[0] = '\0';
    message_box(0, g_coffer.main_window, load_res_string(359), MB_ICONEXCLAMATION);
    return false;
}

}  // namespace

/**********************************************************************
 * scan_parameters
 */
std::string scan_parameters(const char *scanner_path, const char *pattern, const char *folder,
                            const char *response_file, bool *uses_response, bool *wscan_form)
{
    *uses_response = false;
    *wscan_form = false;
    const std::string scanner = base_name_upper(scanner_path);
    // These scanners are given the bare folder where the pattern says "*.*"; others get the folder
    // with the mask.
    const bool folder_only = scanner == "MSAV" || scanner == "CPAV" || scanner == "WNCPAV";
    std::string base = folder;
    // Without its trailing backslashes "C:\T\" becomes "C:\T", so adding "\*.*" below puts in
    // exactly one separator.
    while (!base.empty() && base.back() == '\\')
        base.pop_back();
    const std::string all = quoted_if_blank(folder_only ? base : base + "\\*.*");
    std::string out;
    bool placeholder = false;
    for (const char *p = pattern; *p;) {
        if (strncmp(p, "*.*", 3) == 0) {
            out += all;
            p += 3;
        } else if (strncmp(p, "%wscan", 6) == 0) {
            // Sets both flags, as this form needs a response file that run_virus_scanner fills
            // with the folder and switches. A plain "%f" needs the file's name only.
            out += std::string("/LOAD ") + quoted_if_blank(response_file);
            *uses_response = *wscan_form = true;
            p += 6;
        } else if (strncmp(p, "%d", 2) == 0) {
            out += quoted_if_blank(base);
            p += 2;
        } else if (strncmp(p, "%f", 2) == 0) {
            out += quoted_if_blank(response_file);
            *uses_response = true;
            p += 2;
        } else {
            out += *p++;
            continue;
        }
        // Reached only from the placeholder branches, since copying an ordinary character
        // continues the loop.
        placeholder = true;
    }
    // A pattern that names no target still has to scan the folder: "/S" with folder "C:\T" becomes
    // "/S C:\T\*.*", and an empty pattern gives the mask alone.
    if (!placeholder) {
        if (!out.empty())
            out += ' ';
        out += quoted_if_blank(base + "\\*.*");
    }
    return out;
}

// Tells only that a name is stored; whether the program exists is for find_scanner to decide.
bool scanner_configured(void)
{
    char name[MAX_PATH];
    settings_get_string(kPrograms, "scan", "", name, sizeof name, kSettingsFile);
    return name[0] != '\0';
}

/**********************************************************************
 * find_scanner
 *
 * A bare name through the registry's App Paths first, then the search path; a name with a
 * folder must exist.
 */
bool find_scanner(char *out)
{
    out[0] = '\0';
    char name[MAX_PATH];
    settings_get_string(kPrograms, "scan", "", name, sizeof name, kSettingsFile);
    if (!name[0])
        return false;
    if (!strchr(name, '\\')) {
        std::string key = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name;
        // App Paths keys carry the extension, so a name without a dot, such as "navw32", is looked
        // up as "navw32.exe".
        if (!strchr(name, '.'))
            key += ".exe";
        char path[MAX_PATH];
        LONG size = sizeof path;
        if (RegQueryValueA(HKEY_LOCAL_MACHINE, key.c_str(), path, &size) == ERROR_SUCCESS && path[0]) {
            std::string program, args;
            // The registered value may hold arguments as well; only the program part is tested and
            // returned.
            split_program_and_arguments(path, &program, &args);
            DWORD a = GetFileAttributesA(program.c_str());
            // A registration whose file is gone, or is a folder, is passed over and the search
            // goes on with locate_program.
            if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && program.size() < MAX_PATH) {
                strcpy(out, program.c_str());
                return true;
            }
        }
    }
    char found[601];
    // The search buffer is larger than the caller's MAX_PATH one, so a longer result counts as not
    // found instead of being copied.
    if (!locate_program(name, nullptr, found) || strlen(found) >= MAX_PATH)
        return false;
    strcpy(out, found);
    return true;
}

static void report_scanner_missing(HWND owner)
{
    char name[MAX_PATH];
    settings_get_string(kPrograms, "scan", "", name, sizeof name, kSettingsFile);
    message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(61751), name);
}

/**********************************************************************
 * run_virus_scanner
 */
bool run_virus_scanner(const char *folder, bool show_result)
{
    HWND owner = g_coffer.main_window;
    char scanner[MAX_PATH];
    if (!find_scanner(scanner)) {
        report_scanner_missing(owner);
        return false;
    }
    // Matches every base name starting with NAVW. With a window of that title already open, the
    // scan is refused with message 625.
    if (base_name_upper(scanner).compare(0, 4, "NAVW") == 0 && FindWindowA(nullptr, "Norton AntiVirus")) {
        message_box(0, owner, load_res_string(625), MB_ICONEXCLAMATION);
        return false;
    }
    char pattern[100];
    settings_get_string(kPrograms, "scanp", "", pattern, sizeof pattern, kSettingsFile);
    const bool minimised = settings_get_int(kPrograms, "scanicon", 0, kSettingsFile) == 1;

    /* a response file is made only when the pattern asks for one */
    char response[MAX_PATH] = "";
    bool uses_response = false, wscan = false;
    // A trial pass for the flags alone; its text is dropped, because the response file has no name
    // yet.
    scan_parameters(scanner, pattern, folder, "", &uses_response, &wscan);
    // With 0 as the number, Windows picks a free name and creates the empty file, which reserves
    // it until the scan is over.
    if (uses_response && !GetTempFileNameA(temp_folder().c_str(), "cyr", 0, response)) {
        message_box(0, owner, load_res_string(359), MB_ICONEXCLAMATION);
        return false;
    }
    const std::string parameters = scan_parameters(scanner, pattern, folder, response, &uses_response, &wscan);
    if (wscan) {
        std::string base = folder;
        while (!base.empty() && base.back() == '\\')
            base.pop_back();
        HANDLE h = CreateFileA(response, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE || !write_whole_file(h, base + "\\*.*\r\n/all\r\n/sub\r\n/nomem\r\n")) {
            DeleteFileA(response);
            message_box(0, owner, load_res_string(359), MB_ICONEXCLAMATION);
            return false;
        }
    }
    const std::string command = quoted_if_blank(scanner) + " " + parameters;

    bool completed = false, cancelled = false;
    if (is_windows_program(scanner)) {
        if (run_program_and_wait(false, owner, command.c_str(), folder, minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL)) {
            completed = true;
            if (show_result) {
                const WORD saved = g_coffer.help_topic;
                g_coffer.help_topic = 112;
                INT_PTR r = run_dialog(g_coffer.instance, IDD_SCAN_DONE, owner, scan_done_proc);
                g_coffer.help_topic = saved;
                // Leaving the dialog by anything but OK makes the scan count as not completed, and
                // cancelled keeps message 61752 from appearing.
                if (r != IDOK) {
                    completed = false;
                    cancelled = true;
                }
            }
        }
    } else {
        char batch[MAX_PATH];
        if (make_batch_file(command, batch)) {
            const WORD saved = g_coffer.help_topic;
            int status = run_dos_command_line(quoted_if_blank(batch).c_str(), minimised);
            g_coffer.help_topic = saved;
            // A negative status or 220 means the scan did not complete. Other statuses count as
            // completed, non-zero ones included.
            completed = status >= 0 && status != 220;
            DeleteFileA(batch);
        }
    }
    // An empty name means that no response file was made.
    if (response[0])
        DeleteFileA(response);
    if (!completed && !cancelled)
        message_box(0, owner, load_res_string(61752), MB_ICONEXCLAMATION);
    return completed;
}

/**********************************************************************
 * virus_scan_command
 *
 * Command 66.
 */
void virus_scan_command(HWND owner)
{
    char scanner[MAX_PATH];
    // The scanner is looked up here only to stop before a costly extraction; run_virus_scanner
    // finds it again for itself.
    if (!scanner_configured() || !find_scanner(scanner)) {
        report_scanner_missing(owner);
        return;
    }
    // Copied before the extraction, so that the archive can be reopened by name at the end.
    const std::string archive = g_ops.archive_path();
    char folder[MAX_PATH];
    if (!create_temp_folder(folder))
        return;
    // A failed extraction skips the scan but not the clean-up and reopening below. The scan's
    // result is not needed, as run_virus_scanner shows its own messages.
    if (g_ops.extract_all_to(owner, folder))
        run_virus_scanner(folder, true);
    // While a file in it is still in use, the folder is left whole rather than half deleted.
    if (!folder_has_file_in_use(folder, nullptr)) {
        delete_folder_contents(folder);
        remove_folder(folder);
    }
    if (!archive.empty())
        g_ops.open_file(archive.c_str(), false);
}

void run_install_hooks(void)
{
    g_ops.virus_scan = virus_scan_command;
    g_ops.scanner_configured = scanner_configured;
}
