/* Small pieces of program state: the "new instance" setting, always-on-top, the default and
 * program folders, the long-operation beep, the old ini file, and combo-box and text helpers. */
#include "services.h"

#include <cstdlib>
#include <cstring>

#include "coffer.h"
#include "common.h"
#include "settings/options.h"
#include "paths/paths.h"
#include "settings/retlist.h"
#include "settings/settings.h"

bool g_always_on_top_released;
char g_program_folder[MAX_PATH];
char g_program_file[14];

bool new_instance_setting(void)
{
    char value[8];
    settings_get_string("Coffer", "newinstance", "", value, sizeof value, kSettingsFile);
    return strcmp(value, "1") == 0;
}

/* Menu item 76 flips the setting: "1" when it was off. */
void toggle_new_instance(void)
{
    settings_write_string("Coffer", "newinstance", new_instance_setting() ? "0" : "1", kSettingsFile);
}

void apply_always_on_top(void)
{
    g_always_on_top_released = false;
    if (g_coffer.main_window)
        SetWindowPos(g_coffer.main_window, g_settings.always_on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

/* Before another program runs the main window stops being topmost (and notes it). */
void release_always_on_top(void)
{
    if (!g_settings.always_on_top || g_always_on_top_released)
        return;
    g_always_on_top_released = true;
    if (g_coffer.main_window)
        SetWindowPos(g_coffer.main_window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

/**********************************************************************
 * change_to_default_folder
 *
 * Makes the default folder current unless its mode is 2; a folder that cannot be entered is
 * forgotten for the run. True when the folder was entered.
 */
bool change_to_default_folder(void)
{
    if (g_folders.def_dir.mode == 2 || !g_folders.def_dir.folder[0])
        return false;
    if (SetCurrentDirectoryA(g_folders.def_dir.folder))
        return true;
    g_folders.def_dir.folder[0] = '\0';
    return false;
}

/* The program's folder (short form, with a trailing "\") and file name (at most 13 characters). */
bool init_program_folder(void)
{
    char path[MAX_PATH], short_path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return false;
    n = GetShortPathNameA(path, short_path, sizeof short_path);
    if (n == 0 || n >= sizeof short_path)
        strcpy(short_path, path);
    char *cut = strrchr(short_path, '\\');
    char *colon = strrchr(short_path, ':');
    if (colon > cut)
        cut = colon;
    const char *name = cut ? cut + 1 : short_path;
    if (strlen(name) > 13)
        return false;
    strcpy(g_program_file, name);
    if (cut)
        cut[1] = '\0';
    lstrcpynA(g_program_folder, cut ? short_path : "", sizeof g_program_folder);
    return true;
}

void beep_if_long_operation(DWORD started_tick)
{
    if (g_options.beep && GetTickCount() - started_tick > 1000)
        MessageBeep(MB_ICONASTERISK);
}

bool delete_old_ini_file(void)
{
    char path[MAX_PATH];
    UINT n = GetWindowsDirectoryA(path, sizeof path);
    if (n == 0 || n + 14 > sizeof path)
        return false;
    strcat(path, path[n - 1] == '\\' ? "coffer32.ini" : "\\coffer32.ini");
    return DeleteFileA(path) != 0;
}

void bring_to_front(HWND window)
{
    HWND popup = GetLastActivePopup(window);
    SetForegroundWindow(popup);
    BringWindowToTop(popup);
}

void report_not_on_multivolume(void)
{
    error_box(0, active_popup(), load_res_string(61749));
}

/* The drop-down height: items (at least 2) lines of the program's font and 3 borders. */
void set_combo_drop_height(HWND combo, int items)
{
    if (items < 2)
        items = 2;
    int line = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    if (line <= 0)
        line = 16;
    if (g_coffer.chicago)
        items++;
    RECT r;
    GetWindowRect(combo, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(combo), reinterpret_cast<POINT *>(&r), 2);
    int edit = r.bottom - r.top;
    SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, edit + items * line + 3 * GetSystemMetrics(SM_CYBORDER),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

/**********************************************************************
 * fill_history_combo
 *
 * Fills the combo box from the recent list of the section (the current text first when
 * given), each text at most 301 characters and in the program's letter case. Returns the
 * number of items.
 */
int fill_history_combo(HWND dialog, int item, const char *section, retlist *list, const char *current)
{
    HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    retlist_load(section, list);
    int count = 0;
    char text[302];
    if (current && current[0]) {
        lstrcpynA(text, current, sizeof text);
        apply_name_case(text, false);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        count++;
    }
    for (const retlist_entry *entry = retlist_first(list); entry; entry = retlist_next(list)) {
        retlist_entry_text(entry, text, sizeof text);
        if (current && lstrcmpiA(text, current) == 0)
            continue;
        apply_name_case(text, false);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        count++;
    }
    set_combo_drop_height(combo, count);
    return count;
}

WideText::WideText(const char *text)
{
    if (!text)
        return;
    int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
    if (n <= 0)
        return;
    m_text = static_cast<wchar_t *>(malloc(sizeof(wchar_t) * size_t(n)));
    if (m_text)
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, m_text, n);
}

WideText::~WideText()
{
    free(m_text);
}

/**********************************************************************
 * check_archive_still_exists
 *
 * 1 while the archive's file exists; otherwise message 550 (stop icon), the name leaves the
 * recent archives and the archive is closed: 0.
 */
int check_archive_still_exists(const char *path)
{
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return 1;
    message_box_printf(0, nullptr, MB_ICONHAND, load_res_string(550), path);
    retlist recent;
    retlist_init(&recent, 15);
    retlist_load("filemenu", &recent);
    if (retlist_remove(&recent, path))
        retlist_save("filemenu", &recent);
    retlist_clear(&recent);
    if (g_coffer.hooks.close_archive)
        g_coffer.hooks.close_archive();
    return 0;
}
