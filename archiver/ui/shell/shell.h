/* Shell integration: associations, the File Manager add-on, the shell extension's registration
 * and approval, the uninstall entry, App Paths, shortcuts, the start-up association check, and
 * the shell services (long names, file versions, list styles, the old browser helper). */
#pragma once
#include <windows.h>

#include <string>
#include <vector>

/* Where the integration writes: the three hives and the File Manager's ini file. Tests point
 * them at keys and files of their own. */
struct shell_targets {
    HKEY classes;        /* HKEY_CLASSES_ROOT */
    HKEY machine;        /* HKEY_LOCAL_MACHINE */
    HKEY user;           /* HKEY_CURRENT_USER */
    char winfile_ini[MAX_PATH];   /* "winfile.ini" (the Windows folder's) */
};
extern shell_targets g_shell;
void shell_reset_targets(void);

/* integration_options.cpp */
struct integration_options {
    bool assoc;          /* [fm] "assoc" */
    bool include;        /* [fm] "include": File Manager add-on */
    bool start;          /* [fm] "start" */
    bool shlext;         /* [fm] "shlExt" */
    bool no_cascade;     /* ![cyshlext] "ShellExtensionSubMenu" */
    bool menu_bitmaps;   /* [cyshlext] "MenuBitmaps" */
    bool cab_fixed, cab_removable, cab_other;   /* [cyshlext] "CabCheck..." */
};
extern integration_options g_integration;
void shell_load_integration_options(void);
void shell_save_integration_options(void);

/* associations.cpp */
extern const char *const kArchiveExtensions[18];
extern const char kTypeName[];   /* "Coffer" */
/* The open command registered for the type: the quoted program path and "%1" quoted. */
void shell_open_command(char *out, int size);
void shell_apply_associations(bool on);
/* The win.ini [extensions] line of ours for one extension. */
void shell_extension_line(const char *ext, char *out, int size);
void shell_rewrite_extension_lines(void);

/* apply.cpp */
/* Saves the options and applies associations, the File Manager add-on and the shell extension;
 * unless quiet, tells File Manager to reload its add-ons when "include" changed since
 * include_before (or in setup). */
void shell_apply_integration(bool quiet, bool include_before);
void shell_apply_file_manager(void);
void shell_configure_integration(HWND owner);

/* shell_extension.cpp */
extern const char *const kShellExtensionIds[3];
bool shellext_register(void);
void shellext_unregister(void);
bool shellext_is_approved(void);
bool shellext_security_enforced(void);
bool shellext_check_approval(bool ask);
void shellext_set_approved(bool on);
/* Opens the approval list for writing: the error code (tests make it fail). */
extern LONG (*g_open_approved_for_writing)(void);

/* system_entries.cpp: uninstall entry and App Paths */
bool win95_register_uninstall(bool no_uninstall_switch);
void win95_remove_uninstall_entry(void);
int win95_count_uninstall_entries(void);
void app_paths_register(void);
void app_paths_remove(void);
bool find_app_path(const char *name, char *out, int size);

/* shortcuts.cpp */
/* "Coffer.lnk" in the Start-menu folder (CSIDL 11) or on the desktop (CSIDL 16). */
bool shortcut_path(int csidl, char *out, int size);
bool shortcut_create(int csidl);
bool shortcut_remove(int csidl);
bool shortcut_exists(int csidl);
/* Command 112: a desktop shortcut named after the archive, to it; `made` gets the link's path. */
bool win95_create_archive_shortcut(const char *archive, char *made /* OUT: MAX_PATH */);
/* Tests name the folders; empty: the shell's special folders. */
extern char g_shortcut_folder_override[MAX_PATH];

/* assoc_check.cpp */
void assoc_check_at_startup(HWND owner);
/* The association prompt 3300: IDYES or IDNO. */
int assoc_prompt(HWND owner);

/* long_path.cpp */
bool get_long_path(const char *path, char *out, int size);
bool get_long_path_in_place(char *path, int size);

/* file_version.cpp */
/* Version of a module: the [Coffer] override "a.b.c.d" unless forced, else its version
 * resource. False when neither gives one. */
bool get_file_version(const char *module, bool force, DWORD *high, DWORD *low);
bool parse_version_override(const char *text, DWORD *high, DWORD *low);

/* list_styles.cpp */
struct shell_view_flags {
    bool classic;
    bool double_click;
};
/* The shell-settings call; null when the shell does not offer it. Returns false on a fault. */
extern bool (*g_shell_get_settings)(shell_view_flags *flags);
DWORD ieopts_listview_styles(void);
DWORD list_styles_for(int icon_underline, const char *anchor_underline);

/* browser_helper.cpp */
/* The "TYPE%d" list without the dropped types, renumbered from 0. */
std::vector<std::string> browser_types_kept(const std::vector<std::string> &types);
void browser_helper_remove(void);

/* browser_support.cpp: "cyinet32.dll" in the program folder */
bool ibs_helper_present(void);
int ibs_is_download(HWND main, const char *argument, int a, int b);
int ibs_configure(HWND owner);
int ibs_install(HWND owner);
int ibs_uninstall(HWND owner, bool interactive);
void ibs_migrate_beta_settings(HWND owner, bool old_helper_present);

/* download_flag.cpp */
bool shell_set_download_flag(bool on);

/* system_binding.cpp */
const char *win95_bind_system_functions(void);
void win95_unbind_system_functions(void);
/* The browser's App Paths location; size must exceed 30. */
bool get_iexplore_path(char *buffer, int size);
