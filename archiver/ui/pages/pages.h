/* The configuration sheet's Folders, Program Locations and System pages. */
#pragma once
#include <windows.h>

INT_PTR CALLBACK folders_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK programs_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK system_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

/* What every page does with the sheet: its template id for the dialog tools, PSN_SETACTIVE,
 * Help. */
void page_init(HWND page, LPARAM lp);
/* The page's answer to PSN_KILLACTIVE / PSN_APPLY: stays (invalid) or goes on. */
void page_result(HWND page, bool ok);
/* Browses for a folder into the field. */
void page_browse_folder(HWND page, int field);

/* programs_page.cpp: the checks of one program row; 0 when fine, else the message shown. */
int program_name_check(const char *key, const char *path, char *expected /* OUT: 64 */);

/* program_search.cpp */
struct scanner_row {
    const char *program;
    const char *parameters;
    bool minimised;
};
/* The known scanners in the order they are probed. */
struct scanner_list {
    const scanner_row *first;
    size_t count;
    const scanner_row *begin() const { return first; }
    const scanner_row *end() const { return first + count; }
};
scanner_list known_scanners(void);
struct program_proposal {
    char viewer[MAX_PATH], arj[MAX_PATH], arc[MAX_PATH], scan[MAX_PATH], lha[MAX_PATH];
    char scanp[100];
    bool scanicon;
};
void propose_setup_programs(program_proposal *p);
bool quickview_installed(void);
bool quickview_command(char *out, int size);
bool is_quickview_name(const char *name);
bool sfx_maker_own_path(char *out, int size);
void sfx_maker_find(char *out, int size);
void sfx_maker_first_lookup(char *zip2exe, int size);
void viewer_prefer_quickview(void);
