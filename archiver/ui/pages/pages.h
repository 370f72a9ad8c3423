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
