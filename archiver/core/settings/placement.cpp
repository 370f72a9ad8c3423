/* Window placement and folder settings. A saved placement counts only on a display of the size
 * it was saved on; a folder mode of 2 has no folder key of its own. */
#include "options.h"

#include <cstdio>
#include <cstring>

#include "settings.h"

window_rect_setting g_main_rect = {0, kUnsetEdge, kUnsetEdge, 0, 0};
window_rect_setting g_view_rect = {0, kUnsetEdge, kUnsetEdge, 0, 0};
folder_settings g_folders;

static const char kSection[] = "Coffer";
static const char kFolders[] = "directories";

static int metric(int index)
{
    return g_options_env.system_metric ? g_options_env.system_metric(index) : GetSystemMetrics(index);
}

static int ask(int (*fn)(void))
{
    return fn ? fn() : 0;
}

/**********************************************************************
 * default_window_size
 *
 * Wide enough for the toolbar band; high enough for the caption, menu, band, status bar and
 * seven lines of the list's font twice over.
 */
void default_window_size(int *width, int *height)
{
    int font = ask(g_options_env.list_font_height);
    if (font < 16)
        font = 16;
    *width = ask(g_options_env.band_width) + 2 * metric(SM_CYFRAME) + 9;
    *height = metric(SM_CYCAPTION) + ask(g_options_env.status_bar_height) + metric(SM_CYMENU) +
              2 * (metric(SM_CYFRAME) + 7 * font) + ask(g_options_env.band_height) + 1;
}

static bool parse_rect(const char *text, window_rect_setting *out)
{
    unsigned v[5];
    if (sscanf(text, "%u,%u,%u,%u,%u", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5)
        return false;
    *out = {int(v[0]), int(v[1]), int(v[2]), int(v[3]), int(v[4])};
    return true;
}

/**********************************************************************
 * read_window_placement
 *
 * The default size, replaced by the saved "Main" and "View" when "Display" is this screen.
 */
void read_window_placement(void)
{
    int width, height;
    default_window_size(&width, &height);
    g_main_rect = {0, kUnsetEdge, kUnsetEdge, width, height};
    g_view_rect = {0, kUnsetEdge, kUnsetEdge, 0, 0};
    char display[40], expected[40], text[100];
    snprintf(expected, sizeof expected, "%d,%d", metric(SM_CXSCREEN), metric(SM_CYSCREEN));
    settings_get_string(kSection, "Display", "", display, sizeof display, kSettingsFile);
    if (strcmp(display, expected) != 0)
        return;
    window_rect_setting saved;
    settings_get_string(kSection, "Main", "", text, sizeof text, kSettingsFile);
    if (parse_rect(text, &saved) && saved.width > 0 && saved.height > 0)
        g_main_rect = saved;
    settings_get_string(kSection, "View", "", text, sizeof text, kSettingsFile);
    if (parse_rect(text, &saved))
        g_view_rect = saved;
}

static void write_rect(const char *key, const window_rect_setting &r)
{
    char text[100];
    snprintf(text, sizeof text, "%u,%u,%u,%u,%u", unsigned(r.maximized), unsigned(r.left), unsigned(r.top),
             unsigned(r.width), unsigned(r.height));
    settings_write_string(kSection, key, text, kSettingsFile);
}

void save_window_placement(void)
{
    char display[40];
    snprintf(display, sizeof display, "%d,%d", metric(SM_CXSCREEN), metric(SM_CYSCREEN));
    settings_write_string(kSection, "Display", display, kSettingsFile);
    write_rect("Main", g_main_rect);
    if (g_view_rect.width > 0)
        write_rect("View", g_view_rect);
}

/**********************************************************************
 * remember_window_rect
 *
 * WM_MOVE and WM_SIZE: the window's edges and size unless it is minimised or maximised. A
 * maximised window sets the maximised flag (saved with the edges of its normal size); a
 * minimised one changes nothing; a normal one clears the flag.
 */
void remember_window_rect(HWND window)
{
    if (IsZoomed(window)) {
        g_main_rect.maximized = 1;
        return;
    }
    if (IsIconic(window))
        return;
    RECT r;
    GetWindowRect(window, &r);
    g_main_rect = {0, int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

struct folder_keys {
    folder_setting folder_settings::*member;
    const char *mode_key;
    const char *folder_key;
    const char *default_folder;
};
static const folder_keys kFolderKeys[] = {
    {&folder_settings::def_dir, "zDefDir", "DefDir", "c:\\"},
    {&folder_settings::extract_to, "gzExtractTo", "ExtractTo", ""},
    {&folder_settings::add_dir, "gzAddDir", "AddDir", ""},
};

void read_folder_settings(void)
{
    folder_settings f = {};
    for (const folder_keys &k : kFolderKeys) {
        folder_setting &s = f.*(k.member);
        s.mode = settings_get_int(kFolders, k.mode_key, 0, kSettingsFile);
        lstrcpynA(s.folder, k.default_folder, sizeof s.folder);
        if (s.mode != 2)
            settings_get_string(kFolders, k.folder_key, k.default_folder, s.folder, sizeof s.folder, kSettingsFile);
    }
    settings_get_string(kFolders, "CheckOutBase", "", f.check_out_base, sizeof f.check_out_base, kSettingsFile);
    settings_get_string(kFolders, "TempDir", "", f.temp_dir, sizeof f.temp_dir, kSettingsFile);
    f.zip_temp_removable_only = settings_get_int(kFolders, "ZipTempRemovableOnly", 1, kSettingsFile);
    settings_get_string(kFolders, "ZipTemp", "", f.zip_temp, sizeof f.zip_temp, kSettingsFile);
    g_folders = f;
}

/**********************************************************************
 * save_folder_settings
 *
 * Each mode and its folder (deleted for mode 2), the zip temporary folder, the check-out base,
 * and the temporary folder when it was set in this run. Skipped in a windowless run.
 */
void save_folder_settings(void)
{
    if (g_windowless_run)
        return;
    for (const folder_keys &k : kFolderKeys) {
        const folder_setting &s = g_folders.*(k.member);
        settings_write_int(kFolders, k.mode_key, s.mode, kSettingsFile);
        settings_write_string(kFolders, k.folder_key, s.mode == 2 ? nullptr : s.folder, kSettingsFile);
    }
    settings_write_string(kFolders, "ZipTempRemovableOnly", g_folders.zip_temp_removable_only ? "1" : "0",
                          kSettingsFile);
    settings_write_string(kFolders, "ZipTemp", g_folders.zip_temp, kSettingsFile);
    settings_write_string(kFolders, "CheckOutBase", g_folders.check_out_base, kSettingsFile);
    if (g_folders.temp_dir_set)
        settings_write_string(kFolders, "TempDir", g_folders.temp_dir, kSettingsFile);
}
