/* The small common services of coffer32: menu and toolbar states, menu help, the F1 hook,
 * memory, text fitting, numbers, mailing the archive and the web browser. */
#pragma once
#include <windows.h>

#include <cstdint>

/* menu_states.cpp */
/* What the enabling rules look at. */
struct menu_state {
    bool archive_open;
    bool listing;              /* the archive is being listed */
    int type;                  /* ArchiveType: 1 zip ... 8 encoded file ... 10 self-extracting .exe */
    bool type_add_delete;      /* the type's capability flags */
    bool type_passwords;
    bool type_testing;
    bool type_make_program;
    bool spans_disks;
    bool sfx_configured;       /* a self-extractor program is configured */
    bool output_log_lines;
    bool new_shell;
    bool setup_program;        /* the archive holds a setup program or is a program */
    bool high_color_display;
    bool comctl32_470;
    /* Whether the program has the command's operation (null: every one). */
    bool (*installed)(UINT command);
};
bool main_menu_item_enabled(const menu_state &s, UINT command);
bool toolbar_button_enabled(const menu_state &s, UINT command);
bool context_menu_item_enabled(const menu_state &s, UINT command);
void update_menu_states(HMENU menu, const menu_state &s);
void update_context_menu_states(HMENU menu, const menu_state &s);
void update_list_menu_states(HMENU menu, const menu_state &s, int sort_key);
bool check_menu_radio(HMENU menu, UINT first, UINT last, UINT chosen, UINT flags);
/* command_state.cpp: the state of the running window (the open archive's type row, the log,
 * the shell, the display, the installed operations), asked by every menu, the toolbar and the
 * command guard; and the toolbar refreshed after it (an archive opened, changed or closed). */
menu_state current_menu_state(void);
bool command_operation_installed(UINT command);
void refresh_command_states(void);
/* The status-bar text for a menu item (WM_MENUSELECT); false when nothing is shown. */
bool menu_item_help_text(const menu_state &s, UINT command, UINT flags, const char *archive_name,
                         char *out /* OUT: 600 */);

/* f1_hook.cpp */
constexpr UINT WM_COFFER_F1 = WM_USER + 299;
constexpr UINT WM_COFFER_MENU_HELP = WM_USER + 304;
constexpr UINT WM_COFFER_DIALOG_KEY = WM_USER + 301;
/* Keys a dialog registers while it is up (0 when none): the dialog key posts WM_USER+301 to the
 * dialog, the command keys post their commands ("Q" the second command, "O" command 2903). */
struct dialog_key_registration {
    WORD key;
    WORD first_command_key;
    UINT first_command;
    UINT q_command;
};
extern dialog_key_registration g_dialog_keys;
LRESULT f1_message_hook(int code, WPARAM wp, const MSG *msg);
LRESULT CALLBACK f1_filter_proc(int code, WPARAM wp, LPARAM lp);   /* the WH_MSGFILTER hook */
/* Installs the hook for this thread (start-up) and removes it (unload_libraries). */
bool install_f1_hook(void);
void remove_f1_hook(void);

/* memory.cpp */
void out_of_memory_exit(void);
void install_out_of_memory_handler(void);
char *checked_strdup(const char *text);
UINT_PTR check_allocation(UINT_PTR result);

/* text_fit.cpp */
/* Pixel width of the first count characters of a text (all with -1); tests replace it. */
extern int (*g_text_width)(HDC dc, const char *text, int count);
char *shorten_text_to_width(HDC dc, char *text, int width, int style);
void double_ampersands(char *text, int size);
void remove_ampersands(char *text);
void trim_trailing_spaces(char *text);
char *trim_leading_spaces(char *text);
const char *skip_blanks(const char *text);
const char *skip_to_blank(const char *text);
const char *skip_word(const char *text);

/* numbers.cpp */
extern char g_thousands_separator[4];
void format_with_thousands(int64_t value, char *out /* OUT: 32 */);
int compute_ratio_percent(int64_t original, int64_t packed);
struct exit_code_row {
    WORD code;
    WORD message;   /* 0: the message of the row before */
};
/* The text for the last external program's exit code; false (nothing to show) for 219. */
bool exit_code_text(const exit_code_row *table, unsigned code, char *out /* OUT: 600 */);
bool is_readme_file(const char *name);
int setup_program_kind(const char *name);

/* browser.cpp */
bool find_web_browser(char *out /* OUT: MAX_PATH */);
bool open_web_page(const char *browser, UINT url_string_id);
/* Runs a program with the text as its argument (WinExec); tests replace it. */
extern UINT (WINAPI *g_win_exec)(LPCSTR command, UINT show);
extern HINSTANCE (WINAPI *g_shell_execute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);

/* mail.cpp */
/* The MAPI library to load; empty: mapi32.dll of the system folder. */
extern char g_mapi_library[MAX_PATH];
/* mail_archive's result when no MAPI mail system is installed (not a MAPI code). */
constexpr ULONG kMailUnavailable = 0xFFFFFFFF;
ULONG mail_archive(const char *archive_path);
/* A MAPI mail system: the system profile's [Mail] "MAPI" = 1 and the library present. */
bool mail_system_installed(void);
void mail_archive_command(HWND owner, const char *archive_path);
void mail_unload(void);
bool mail_program_uses_mapi(void);
/* When the open archive is gone: message 550, out of the recent list, closed; 0 then, else 1. */
int check_archive_still_exists(const char *path);

/* web_help.cpp */
/* Dialog 100 over the active popup: 102 (web page), 103 (help) or 2 (cancel). */
int web_or_help_question(UINT text_id, UINT caption_id);
/* With a browser, asks whether to open the web page or the help; without one opens the help.
 * 0 when cancelled. */
int offer_web_page_or_help(UINT question_id, UINT url_id, WORD help_topic);

/* font.cpp */
extern LOGFONTA g_program_font;   /* the list's font chosen by the user */
extern bool g_program_font_set;
/* ChooseFontA (CF_SCREENFONTS | CF_SHOWHELP | CF_ENABLEHOOK | CF_INITTOLOGFONTSTRUCT) with
 * dialog id 4000 current; true when a font was chosen. */
bool set_program_font(void);
int font_height_from_decipoints(int size, HDC dc);
HWND active_popup(void);

/* display.cpp */
bool display_has_many_colors(void);
void forget_display_colors(void);   /* WM_SYSCOLORCHANGE: test again */
bool is_bad_comctl32_471(void);
int get_primary_mouse_button(void);
struct oem_metrics {
    int char_width;
    int line_height;
};
extern oem_metrics g_oem_metrics;
void init_oem_font_metrics(HWND window);
int text_width(HDC dc, const char *text, int count);
char *fit_text_to_window(HWND window, char *text, int width, int flags);
void set_path_text_fitted(HWND control, const char *format, const char *path);
void draw_bitmap_transparent(HDC dc, int x, int y, HBITMAP bitmap, COLORREF transparent, int x_offset, int width);
bool load_bitmap_on_colour(HWND window, const char *name, HBITMAP *bitmap_out, COLORREF transparent, COLORREF background);

/* intl.cpp */
struct international_settings {
    char thousands[4];     /* "sThousand", default "," */
    char date_order[4];    /* "mdy", "dmy", "ymd", ... from "sShortDate" */
    char date_separator[4];   /* "sDate", default "/" */
    char time_separator[4];   /* "sTime", default ":" */
    char short_date[80];      /* "sShortDate" as last read ("" when none): the list's date picture */
};
extern international_settings g_intl;
void read_international_settings(void);
void date_order_of(const char *short_date, char *order /* OUT: 4 */);

/* program_state.cpp */
bool new_instance_setting(void);
void toggle_new_instance(void);
void apply_always_on_top(void);
void release_always_on_top(void);
extern bool g_always_on_top_released;
bool change_to_default_folder(void);
bool init_program_folder(void);
extern char g_program_folder[MAX_PATH];   /* short form, ending in "\" */
extern char g_program_file[14];
void beep_if_long_operation(DWORD started_tick);
bool delete_old_ini_file(void);
void bring_to_front(HWND window);
void report_not_on_multivolume(void);
void set_combo_drop_height(HWND combo, int items);
int fill_history_combo(HWND dialog, int item, const char *section, struct retlist *list, const char *current);

/* A heap UTF-16 copy of an ANSI text (null for a null text). */
class WideText {
public:
    explicit WideText(const char *text);
    ~WideText();
    WideText(const WideText &) = delete;
    WideText &operator=(const WideText &) = delete;
    const wchar_t *get() const { return m_text; }

private:
    wchar_t *m_text = nullptr;
};
