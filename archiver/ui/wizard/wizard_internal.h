/* The wizard's shared state and the functions each source file offers, grouped by file. */
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/core/settings/retlist.h"

/* A page procedure: the window is the frame; nonzero when it handled the message. */
typedef BOOL (*wizard_page_proc)(HWND frame, UINT msg, WPARAM wp, LPARAM lp);

constexpr UINT WM_WIZ_F1 = WM_USER + 299;
constexpr UINT WM_WIZ_START = WM_USER + 456;
constexpr UINT WM_WIZ_REPAINT_BITMAP = WM_USER + 457;

/* page_parser.cpp */
/* Texts kept of a template: captions and titles 257 characters, class names 81. */
constexpr int kPageTextMax = 257;
constexpr int kPageClassMax = 81;
struct page_item {
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    char class_name[kPageClassMax + 1];
    char title[kPageTextMax + 1];
    const BYTE *creation_data;   /* null when the item has none */
    WORD creation_size;
};
struct page_template {
    DWORD style;
    char caption[kPageTextMax + 1];
    std::vector<page_item> items;
};
/* Reads a plain dialog template of `size` bytes; false when it is malformed or cut short. */
bool parse_page_template(const BYTE *data, size_t size, page_template *out);
/* Finds and reads the named dialog template of the program's resources. */
bool load_page_template(const char *name, page_template *out);

/* options.cpp */
enum { kAutoAddAdd = 8119, kAutoAddAsk = 8120, kAutoAddNever = 8121 };
constexpr int kFavouriteCapacity = 200;
struct wizard_options {
    bool loaded, changed;
    int auto_add_dir;
    bool overwrite, show_icon, allow_floppy, mode_switch_dlg, start_wizard;
    char extract_to[MAX_PATH];
    retlist favourites;   /* "WIZDIR" */
};
extern wizard_options g_wiz_options;
void wizard_load_options(void);
void wizard_save_options(void);
/* The favourite list is read again on next use. */
void wizard_forget_options(void);
bool wizard_search_done(void);
/* A favourite folder: drive letter upper-cased, no trailing "\". */
void normalize_favourite_folder(const char *path, char *out /* OUT: MAX_PATH */);
bool is_favourite_folder(const char *folder);
bool is_floppy_path(const char *path);
/* The mode-switch question when it applies: 1 go on, 0 cancelled. */
int wizard_confirm_mode_switch(HWND owner);

/* fonts.cpp */
void wizard_create_fonts(void);
void wizard_set_bold_font(HWND dialog, int control);
void wizard_apply_normal_font(HWND dialog);
void wizard_delete_fonts(void);
/* Etched two-pixel line painted over the static control. */
void wizard_subclass_etched_line(HWND control);
/* Adds or removes the visible style. */
void wizard_show_control(HWND dialog, int id, bool show);
/* Appends " [" + the archive's file name + "]" to the window's caption. */
void wizard_append_archive_name(HWND window);

/* frame.cpp */
struct wizard_frame {
    HWND window;
    char page_name[261];
    wizard_page_proc page;
    const char *start_name;
    wizard_page_proc start_page;
    bool setup_mode, setup_finished, named_at_start, centred;
    bool setup_just_completed;   /* the setup's wizard branch ran its actions */
    WORD help_override;
};
extern wizard_frame g_wizard;
/* The frame's program seams: tests replace them. */
struct wizard_seams {
    /* Starts a program by its full path with a quoted command line; false when it failed. */
    bool (*start_program)(const char *application, const char *command_line);
    /* Opens an archive as the current one (the open of the archive operations). */
    bool (*open_archive)(const char *path);
    /* Extracts every entry of the open archive into `folder`; false on failure or stop. */
    bool (*extract_all)(const char *folder, bool overwrite);
    /* The display's bits per pixel. */
    int (*display_bits)(void);
};
extern wizard_seams g_wizard_seams;
void wizard_reset_seams(void);
/* The process the real start_program started last (the caller owns the handle), then null;
 * null too when a test's seam started nothing. */
HANDLE wizard_take_started_process(void);
/* Runs the frame from the welcome page; true when the user left with Classic. */
bool wizard_run(HWND owner);
/* The setup's wizard branch (setup_branch.cpp): the frame in setup mode from the favourite-
 * folder search; true when Classic ended it. */
bool setup_run_wizard(HWND owner);
/* Runs the frame modally from the start page set in g_wizard; the button that ended it. */
INT_PTR wizard_run_frame(HWND owner);
/* Replaces the current page; false when its template is missing or unusable (shown). */
bool wizard_load_page(const char *name, wizard_page_proc proc);
/* The common close handling; false when the user kept the frame open. */
bool wizard_close(int result);

/* pages.cpp */
BOOL welcome_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
BOOL getfile_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
BOOL extract_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
BOOL install_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
BOOL unsupported_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
BOOL unzip_complete_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
BOOL install_ready_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
extern int g_wizard_uninstall_entries;   /* counted as the install-running page began */
BOOL install_running_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
/* Loads the page the open archive leads to. */
void wizard_choose_action_page(HWND frame);
/* Offers the archive's folder to the favourites by AutoAddDir. */
void offer_folder_to_favourites(HWND owner, const char *archive_path);
/* The extraction target: ExtractTo + "\" + the archive's base name. */
void extraction_target_for(const char *archive_path, char *out /* OUT: MAX_PATH */);

/* finder.cpp */
struct found_archive {
    std::string name, folder;
    SYSTEMTIME time;   /* local */
    uint64_t size;
};
enum { kSortName = 0, kSortDate = 1, kSortFolder = 2 };
/* The archive kinds that count as found: the filter of [Coffer] "FilterIndex". */
struct archive_filter {
    int index = 1;
    std::string name = "Zip";        /* for the texts: "Zip" */
    std::string patterns = "*.zip";  /* ";"-separated */
};
archive_filter wizard_current_filter(void);
bool filter_matches(const char *patterns, const char *name);
/* The files matching one of `patterns` (";"-separated) directly in `folder`, appended. */
void find_archives_in_folder(const char *folder, const char *patterns, std::vector<found_archive> *out);
/* Sorts by column; reverse flips the order. Name and folder compare case-insensitively (a
 * folder sort then by name). */
void sort_found_archives(std::vector<found_archive> *list, int column, bool reverse);
/* The found list of the page: the archives of every favourite folder, newest first. */
struct found_list_state {
    std::vector<found_archive> rows;
    int sort_column = kSortDate;
    bool reverse = true;
    bool current = false;
    int kind = 1;
    std::vector<std::string> search_roots;   /* the roots of the last search (kinds 2 and 4) */
};
extern found_list_state g_found;
void found_list_reset(void);
void found_list_fill_from_favourites(void);
void found_list_show(HWND list);
/* The selected row's full path, "" when none. */
std::string found_list_get_selection(HWND list);
int found_list_select_path(HWND list, const std::string &path);

/* side_bitmap.cpp */
/* A set of pictures: the large 256-colour one, replaced by the normal one when it is more than
 * `slack` pixels wider or taller than the control; the 16-colour one for small displays. */
struct picture_set {
    const char *large, *normal, *colours16;
    int slack;
};
const char *picture_choice(const picture_set &set, bool draw_colour, bool low_res, int bits, int control_cx,
                           int control_cy);
const char *about_bitmap_choice(bool draw_colour, bool low_res, int bits, int control_cx, int control_cy);
const char *about_bitmap_show(HWND control);
const char *side_bitmap_choice(bool draw_colour, bool low_res, int bits, int control_cx, int control_cy);
const char *wizard_bitmap_show(bool reload, HWND control);
void wizard_bitmap_paint(HWND control, HDC dc);
void wizard_bitmap_realize(HWND frame);
void wizard_bitmap_free(void);
void wizard_subclass_side_bitmap(HWND control);

/* search.cpp */
struct folder_search {
    std::string pattern = "*.zip";              /* ";"-separated */
    int folders = 0;
    int archive_folders_seen = 0;               /* every folder holding an archive, counted */
    std::vector<std::string> likely;            /* download folders, at most 200 */
    std::vector<std::string> archive_folders;   /* folders holding archives, at most 200 */
    std::vector<found_archive> *files = nullptr; /* when set, every matching file found */
    bool (*stop)(folder_search *) = nullptr;    /* true: stop now */
    void (*progress)(folder_search *, const char *folder) = nullptr;
};
std::vector<std::string> search_drive_roots(int max_drive);
/* The roots a search of the hard disks walks: C: up to [Coffer] "SearchMaxDrive" (a seam). */
extern std::vector<std::string> (*g_search_disk_roots)(void);
/* The drives the quick search looks at (C: to Z:, removable or fixed) and CompuServe's settings
 * file: seams. */
extern std::vector<std::string> (*g_search_quick_roots)(void);
extern const char *g_cserve_ini;
bool search_walk_tree(const std::string &folder, bool at_root, folder_search *s);
void search_quick_folders(folder_search *s);
void search_store_favourites(HWND owner, const folder_search &s);
/* The favourite-folder search of the page and of dialog 5400: the quick folders, then with
 * `full` the walk of the hard disks, the progress in `window`'s 8604 and 8605. False when
 * stopped. */
bool favourite_search_run(HWND window, bool full, folder_search *s);
bool favourite_search_running(void);
/* Close or Cancel during the search: 9028; Yes stops it after the current folder. */
void favourite_search_ask_stop(HWND owner);
BOOL wizsearch_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);
/* The setup's page after the search: how many favourite folders there are now. */
BOOL setup_favourites_count_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp);

/* options_sheet.cpp */
bool wizard_options_sheet(HWND owner, bool full);
/* The folder browser (a seam): false when cancelled. */
extern bool (*g_wizard_browse_folder)(HWND owner, UINT title_id, char *out /* OUT: MAX_PATH */);

/* search_dialog.cpp */
/* The search dialog (8600) over the page: the found list replaced by its result; false when
 * cancelled or stopped. `message_id` is the text shown with the filter's name. */
bool search_dialog(HWND owner, UINT message_id);
/* The search dialog again on the roots of the last search (kind 2 or 4), started at once. */
bool search_dialog_repeat(HWND owner);

/* favourite_search_dialog.cpp */
/* Dialog 5400: the favourite-folder search with its file-type filter; true when it ran to the
 * end (the favourites stored, 9041 told). */
bool favourite_search_dialog(HWND owner);

/* favourites_dialog.cpp */
/* The classic interface's favourites dialog (11000): 1 with the chosen archive in `path`. */
int favorites_choose_archive(HWND owner, char *path /* OUT: MAX_PATH */);
/* A click on a column heading of the found list: that column, or the same one reversed. */
void found_list_column_click(HWND list, int column);
