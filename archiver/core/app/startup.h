/* Start-up of coffer32: the Windows version decision, the files the program needs beside it,
 * the libraries it binds at run time (the compression engine cy32.dll and the setup-support
 * library cyun95.dll) and their release. */
#pragma once
#include <windows.h>

/* windows_version.cpp */
struct version_flags {
    bool chicago, win98, win_nt, win_nt_common_controls;
};
/* The decision for a platform id and version; chicago_setting is [Coffer] "chicago" or -1.
 * Returns 0 to go on, else the message that refuses start-up (798). */
UINT decide_windows_version(DWORD platform, DWORD major, DWORD minor, int chicago_setting,
                            version_flags *out /* OUT */);
/* GetVersionExA and the setting into g_coffer; 0 to go on, 1 to refuse. */
int detect_windows_version(void);

/* libraries.cpp */
/* The setup-support entries; the first five are required when the library loads. */
struct setup_support {
    HMODULE module;
    FARPROC is_version_ok, already_running, pre_setup_save, post_setup_uninstall, post_setup_cleanup;
    FARPROC deinstal_about;   /* optional */
};
extern setup_support g_setup_support;
/* Binds the entries of a loaded library, decorated names first; false when a required one is
 * missing (nothing kept). */
bool bind_setup_support(HMODULE module, setup_support *out /* OUT */);
/* The compression engine: loaded once; 484 when it does not load, 451 when an entry is missing
 * or the versions do not accept each other. The program runs on without it. */
bool load_compression_engine(void);
HMODULE compression_engine(void);
void unload_libraries(void);

/* startup.cpp */
bool require_program_file(char *buffer /* OUT: MAX_PATH */, const char *name);
bool load_startup_settings(void);
