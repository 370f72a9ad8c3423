/* The configuration sheet's own pages and what they share with the sheet. */
#pragma once
#include <windows.h>
#include <commctrl.h>

INT_PTR CALLBACK view_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK toolbar_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK misc_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

void config_page_init(HWND page, LPARAM lp);
INT_PTR config_page_notify(HWND page, NMHDR *nm);
