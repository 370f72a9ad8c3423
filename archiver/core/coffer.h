/* coffer32: the program's named global state and the functions each source file offers. */
#pragma once
#include <windows.h>

/* Process-wide state set during start-up. */
struct coffer_globals {
    HINSTANCE instance;
    HWND main_window;   /* ghwndMain: null until WM_CREATE, null again after WM_DESTROY */
    HACCEL accelerators;
    int exit_code;
};
extern coffer_globals g_coffer;

extern const char kMainWindowClass[];   /* "CofferWClass" */

/* app_main.cpp */
int app_main(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show);
int main_routine(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show);

/* mainwnd.cpp */
bool register_main_window_class(HINSTANCE instance);
bool create_main_window(HINSTANCE instance, HINSTANCE prev, int show, const char *file_text);
int close_main_window(void);
