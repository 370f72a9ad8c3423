/* Uninstall: removes what setup wrote (associations, add-ons, App Paths, the uninstall entry,
 * the shell extension, shortcuts, the Program Manager group, the settings section) and the
 * distribution files that were not changed since installation; the program file itself goes at
 * the next restart. */
#include "setup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/ops/progman/progman.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "shell/reg.h"
#include "shell/shell.h"
#include "archiver/core/system/system.h"

// Undoes an installation in two stages. uninstall_run first goes through its questions and checks,
// each of which can still end the run as cancelled, and only then takes away registry, ini, shell
// and Program Manager entries. The folder path it builds, ending in a backslash, is handed to the
// file helpers, which append bare names to it. One list of shipped names serves the in-use check,
// the deletion and the search for foreign files. A quiet run skips the questions and the closing
// message, and leaves the files in the folder.
enum {
    IDS_UN_DONE = 480, IDS_UN_IN_USE = 481, IDS_UN_RUNNING = 482, IDS_UN_ASK = 483, IDS_UN_ASK_AGAIN = 533,
    IDS_UN_LEFT_FILES = 534, IDS_UN_CANCELLED = 535, IDS_UN_ADDON_FAILED = 21130
};

// The main program and cy.pif are not listed here; is_distribution_name adds them. Names are
// compared without regard to case.
const char *const kDistributionFiles[] = {
    "coffer.hlp",  "coffer.cnt",   "cywizard.hlp", "cywizard.cnt", "cytutor.hlp", "cycline.hlp",
    "cy.com",      "cycab.dll",    "cy32.dll",     "cyun95.dll",   "cyshlext.dll", "CYFM32.DLL",
    "COFFERFM.DLL", "cysepe32.exe", "README.TXT",  "WhatsNew.Txt", "license.txt",
};
const size_t kDistributionFileCount = sizeof kDistributionFiles / sizeof kDistributionFiles[0];

// Deleted whatever their time. is_distribution_name does not know these names, so one that remains
// counts as a foreign file.
const char *const kLeftoverFiles[] = {"coffer.log", "cyshlext.log", "cyinst.log", "order.txt"};
const size_t kLeftoverFileCount = sizeof kLeftoverFiles / sizeof kLeftoverFiles[0];

static const char kAddOnsKey[] = "Software\\Dorval Labs\\Coffer\\Add-Ons";

namespace {
// Plain joining, so the folder must already end in a backslash: "C:\COFFER\" and "cy.com" give
// "C:\COFFER\cy.com".
std::string path_in(const char *folder, const char *name)
{
    return std::string(folder) + name;
}

// False, with *out untouched, when the file is missing or its attributes cannot be read.
bool write_time(const std::string &path, FILETIME *out)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    *out = data.ftLastWriteTime;
    return true;
}

/* Held open by another process: it cannot be opened without sharing. */
bool in_use(const std::string &path)
{
    // Share mode 0 makes the open fail as long as anyone else has a handle to the file.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // Other failures, a missing file above all, do not count as in use, so an incomplete
    // installation can still be removed.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool is_distribution_name(const char *name)
{
    if (lstrcmpiA(name, g_program_file) == 0 || lstrcmpiA(name, "cy.pif") == 0)
        return true;
    for (const char *d : kDistributionFiles)
        if (lstrcmpiA(name, d) == 0)
            return true;
    return false;
}

/* Files in the folder that did not come with the program. */
bool folder_has_other_files(const char *folder)
{
    // The pattern "*" returns subfolders too, so a subfolder counts as something foreign. A folder
    // that cannot be listed counts as having nothing foreign.
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(path_in(folder, "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool other = false;
    do {
        if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, "..") && !is_distribution_name(fd.cFileName))
            other = true;
    } while (!other && FindNextFileA(find, &fd));
    FindClose(find);
    return other;
}

int cancelled(HWND owner)
{
    message_box(0, owner, load_res_string(IDS_UN_CANCELLED), MB_OK | MB_ICONINFORMATION);
    return 0;
}

// Does nothing itself. Its timer puts a message in this thread's queue about once a second, so
// that a wait for messages there cannot sleep on.
void CALLBACK idle_timer(HWND, UINT, UINT_PTR, DWORD) {}

void remove_distribution_files(const char *folder)
{
    FILETIME program_time;
    // The program file's write time stands for the installation time: a listed file is deleted
    // only when its own time is exactly equal, and one saved even a second later stays. If the
    // program file's time cannot be read, no listed file is deleted.
    const bool have_time = write_time(path_in(folder, g_program_file), &program_time);
    for (const char *name : kDistributionFiles) {
        FILETIME t;
        std::string path = path_in(folder, name);
        /* a file changed since installation stays */
        if (have_time && write_time(path, &t) && CompareFileTime(&t, &program_time) == 0)
            DeleteFileA(path.c_str());
    }
    for (const char *name : kLeftoverFiles)
        DeleteFileA(path_in(folder, name).c_str());
    DeleteFileA(path_in(folder, "cy.pif").c_str());
    uninstall_remove_help_indexes(folder);
}
}  // namespace

void uninstall_remove_help_indexes(const char *folder)
{
    for (const char *name : {"coffer", "cytutor", "cywizard", "cycline"}) {
        char path[MAX_PATH + 16];
        snprintf(path, sizeof path, "%s%s.gid", folder, name);
        // DeleteFileA refuses a read-only file, so the attributes are cleared first. A missing
        // index makes both calls fail without effect.
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
        snprintf(path, sizeof path, "%s%s.fts", folder, name);
        DeleteFileA(path);
    }
}

// True when the library's "Uninstall" returned nonzero; only then is its file deleted. An empty or
// null name, a failed load, a missing entry point and an answer of 0 all end in the same log line.
bool uninstall_addon(const char *library, int flag)
{
    typedef int(WINAPI * uninstall_fn)(HWND, int);
    HMODULE module = library && *library ? LoadLibraryA(library) : nullptr;
    int answer = 0;
    if (module) {
        // The step through a plain function pointer type keeps compilers from warning about a cast
        // between unlike signatures.
        if (auto entry = reinterpret_cast<uninstall_fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, "Uninstall"))))
            answer = entry(nullptr, flag);
        // The library must be unloaded before the DeleteFileA below, as Windows does not delete a
        // DLL that is still mapped.
        FreeLibrary(module);
    }
    if (answer)
        DeleteFileA(library);
    else
        output_log_printf(load_res_string(IDS_UN_ADDON_FAILED), library ? library : "");
    return answer != 0;
}

/**********************************************************************
 * uninstall_all_addons
 *
 * Each subkey of the add-ons key names a library in its default value; flag (1 quiet) goes to
 * its "Uninstall". The subkey goes after
 * its library was handled, whatever the answer, so that a missing library or a refusal cannot
 * hold the loop on the same subkey.
 */
void uninstall_all_addons(int flag)
{
    HKEY key;
    if (RegOpenKeyExA(g_shell.user, kAddOnsKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    for (;;) {
        char name[256];
        // Set anew in each round, because RegEnumKeyExA overwrites it with the length of the name.
        // Key names have at most 255 characters, so 256 bytes hold one with its end.
        DWORD size = sizeof name;
        // The index stays 0: each round deletes the subkey it handled, and the next one moves up
        // to the front. Counting upwards would skip subkeys.
        if (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        char library[MAX_PATH] = "";
        DWORD lsize = sizeof library;
        RegGetValueA(key, name, nullptr, RRF_RT_REG_SZ, nullptr, library, &lsize);
        uninstall_addon(library, flag);
        // If the subkey cannot be deleted, index 0 would return it for ever, so the loop ends
        // here.
        if (RegDeleteTreeA(key, name) != ERROR_SUCCESS) {
            output_log_printf(load_res_string(IDS_UN_ADDON_FAILED), name);
            break;
        }
    }
    RegCloseKey(key);
}

/**********************************************************************
 * uninstall_run
 *
 * Asks (unless quiet), refuses while the program runs or a distribution file is in use, then
 * removes everything setup made. 1 when done, 0 when cancelled.
 */
int uninstall_run(bool quiet)
{
    if (g_coffer.chicago || g_coffer.win_nt)
        win95_bind_system_functions();
    char folder[MAX_PATH];
    if (!get_long_path(g_program_folder, folder, sizeof folder))
        lstrcpynA(folder, g_program_folder, sizeof folder);
    size_t n = strlen(folder);
    // The backslash is added only if it fits: with 260 bytes, 258 characters become 259 plus the
    // final zero, while 259 characters are left as they are.
    if (n && folder[n - 1] != '\\' && n + 1 < sizeof folder)
        lstrcatA(folder, "\\");
    HWND owner = nullptr;
    if (!quiet && message_box_printf(0, owner, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2,
                                     load_res_string(IDS_UN_ASK), folder) != IDYES)
        return cancelled(owner);

    if (HWND running = FindWindowA("CofferWClass", nullptr)) {
        // A dialog open in the running program is raised as well, so that the user sees what has
        // to be closed.
        HWND popup = GetLastActivePopup(running);
        BringWindowToTop(running);
        if (popup && popup != running)
            BringWindowToTop(popup);
        message_box(0, owner, load_res_string(IDS_UN_RUNNING), MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
        return cancelled(owner);
    }

    // WinHelp may hold the .hlp files open, so it is told to quit before they are tested.
    WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
    // The whole list is tested before anything is deleted, so a file in use cancels the run with
    // the folder still complete.
    for (const char *name : kDistributionFiles) {
        std::string path = path_in(folder, name);
        if (in_use(path)) {
            message_box_printf(0, owner, MB_OK | MB_ICONSTOP, load_res_string(IDS_UN_IN_USE), path.c_str());
            return cancelled(owner);
        }
    }

    if (!quiet && message_box(0, owner, load_res_string(IDS_UN_ASK_AGAIN), MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) !=
                      IDYES)
        return cancelled(owner);
    /* Only a present browser-support library can refuse: without it there is nothing to undo. */
    if (ibs_helper_present() && !ibs_uninstall(owner, false))
        return cancelled(owner);

    const char *winfile = g_shell.winfile_ini[0] ? g_shell.winfile_ini : "winfile.ini";
    // A null value deletes the "Coffer" entry, so the reload requested below no longer finds the
    // add-on.
    WritePrivateProfileStringA("AddOns", "Coffer", nullptr, winfile);
    if (HWND file_manager = FindWindowA("WFS_Frame", nullptr)) {
        // 1543 is 0x607, the message shell_apply_integration posts to have the add-ons reloaded.
        // Posting does not wait for File Manager; the loop below only empties this thread's own
        // queue.
        PostMessageA(file_manager, 1543, 0, 0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    uninstall_all_addons(quiet ? 1 : 0);
    if (!quiet)
        remove_distribution_files(folder);

    app_paths_remove();
    {
        /* the shell hears of the associations once, below */
        const bool setup_mode = g_setup_mode;
        // shell_apply_associations sends its own SHChangeNotify only outside setup mode, so the
        // flag is raised for the call and then put back to its earlier value.
        g_setup_mode = true;
        shell_apply_associations(false);
        g_setup_mode = setup_mode;
    }
    if (g_coffer.chicago)
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    settings_write_win_ini_string("Coffer", nullptr, nullptr);
    // A null key name removes the whole [Coffer] section of win.ini, not a single line.
    WriteProfileStringA("Coffer", nullptr, nullptr);

    // Without a window the system picks the timer's id, so the returned value is the one KillTimer
    // needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 1000, idle_timer);
    progman_group_operation(4, progman_setup(), {});
    KillTimer(nullptr, timer);

    win95_remove_uninstall_entry();
    shellext_unregister();
    shortcut_remove(CSIDL_STARTMENU);
    shortcut_remove(CSIDL_DESKTOPDIRECTORY);

    if (!quiet) {
        char program[MAX_PATH + 16];
        snprintf(program, sizeof program, "%s%s", folder, g_program_file);
        CharUpperA(program);
        char text[2 * kResStringSize + 2 * MAX_PATH];
        // The resource string is the format itself and gets one argument, so a translation must
        // keep exactly one %s. The same holds for IDS_UN_LEFT_FILES below.
        snprintf(text, sizeof text, load_res_string(IDS_UN_DONE), program);
        // Must come after remove_distribution_files: logs and help indexes are not distribution
        // names and would be taken for the user's files if they were still there.
        const bool others = folder_has_other_files(folder);
        if (others) {
            size_t used = strlen(text);
            snprintf(text + used, sizeof text - used, load_res_string(IDS_UN_LEFT_FILES), folder);
        }
        message_box(0, owner, text, MB_OK | MB_ICONINFORMATION);
        // Windows does not delete the file of a running program, hence the restart. The second
        // argument is true only when no foreign file was found.
        schedule_file_at_restart(program, !others, "remove coffer32.exe");
    }
    return 1;
}
