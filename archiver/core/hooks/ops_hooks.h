/* What the window calls of the archive operations, the mail codec, the wizard, viewer, printing,
 * setup and shell services. The owner of each operation installs its entry at start-up
 * (install_operations); an entry left null is a command the window does not offer (greyed
 * by the command rules, dropped when it arrives anyway). Facts about the open archive come
 * through here too. */
#pragma once
#include <windows.h>

/* The open archive's row of the capability table (all false without an archive). */
struct archive_caps {
    bool add_delete;
    bool menu_make_exe;
    bool passwords;
    bool testing;
};

struct ops_hooks {
    /* The open archive */
    bool (*archive_open)(void);
    const char *(*archive_path)(void);
    int (*archive_type)(void);               /* ArchiveType, 0 without an archive */
    bool (*archive_spanned)(void);           /* a multi-volume set */
    bool (*archive_has_setup)(void);         /* holds a setup program / an install is possible */
    const char *(*archive_setup_program)(void);   /* the setup entry's stored path, "" when none */
    bool (*checkout_allows)(void);           /* the check-out question lets the action go on */
    bool (*install_in_progress)(void);
    archive_caps (*archive_capabilities)(void);
    bool (*archive_listing)(void);           /* the lister runs */
    bool (*sfx_configured)(void);            /* a self-extractor maker for the open type */
    bool (*open_file)(const char *path, bool at_startup);   /* open and list; false on failure */
    void (*close_archive)(void);

    /* Commands (the main window's command table) */
    void (*new_archive)(HWND owner);
    void (*open_dialog)(HWND owner, bool favourites);
    void (*add)(HWND owner);
    void (*delete_entries)(HWND owner);
    void (*extract)(HWND owner, int mode);
    void (*view)(HWND owner);
    void (*install)(HWND owner);
    void (*checkout)(HWND owner);
    void (*make_exe)(HWND owner);
    void (*test)(HWND owner, bool check_program);
    void (*comment)(HWND owner);
    void (*move_archive)(HWND owner);
    void (*copy_archive)(HWND owner);
    void (*rename_archive)(HWND owner);
    void (*delete_archive)(HWND owner);
    void (*decode)(HWND owner);
    void (*print)(HWND owner);
    void (*shortcut)(HWND owner);
    void (*virus_scan)(HWND owner);
    bool (*scanner_configured)(void);
    void (*about)(HWND owner);
    void (*tips)(HWND owner);
    void (*help_contents)(HWND owner);
    void (*view_last_output)(HWND owner);
    void (*browser_config)(HWND owner);
    void (*shell_config)(HWND owner);
    void (*program_locations)(HWND owner);
    void (*config_sheet)(HWND owner, int start_page);    /* 0: first page */
    void (*open_entry)(HWND owner, int entry_index, const char *verb);
    bool (*wizard)(HWND owner);              /* true: handed back to the classic window */
    bool (*wizard_may_run)(void);
    bool (*wizard_confirm_switch)(void);

    /* Start-up requests of the command line and the setup parts */
    int (*uninstall)(bool quiet);            /* "/uninstall", "/uninstallx": the exit code */
    void (*addon_uninstall)(const char *name);
    void (*browser_support)(int request);    /* 0 configure, 1 install, 2 uninstall */
    void (*add_list_file)(const char *list_file);          /* "/addx" */
    /* The windowless add of the action syntax: mode, level, options and the file spec (names
     * relative to the folder the program started in). False when nothing was added (reported). */
    bool (*command_line_add)(const char *archive, const char *file_spec, int mode, int level, bool recurse,
                             bool store_folders, const char *password);
    int (*archive_entry_count)(void);

    /* The virus scan's extraction: the whole open archive into the folder, attributes not
     * restored, the progress shown. False when it failed (reported). */
    bool (*extract_all_to)(HWND owner, const char *folder);
    /* The dialog procedure of a configuration page owned elsewhere (Folders 4500, System 2800,
     * Program Locations 2500); null: the page shows its layout only. */
    DLGPROC (*config_page_proc)(int page_id);
    /* Start-up's setup steps: the express or custom setup (false: declined), the setup's
     * completion once the window shows, and the association check of a normal start. */
    bool (*run_setup)(HWND owner);
    void (*complete_setup)(HWND owner);
    void (*association_check)(HWND owner);
    /* The command line's extract request ("-e"), taken by the next extract command. */
    void (*set_pending_extract)(const char *folder, bool junk_folders, bool overwrite, const char *password);
    /* The window became active: copies handed to other programs are checked for changes
     * (without asking: a changed copy not in use is offered back). */
    void (*check_viewed_files)(void);

    /* Drag and drop. A drop received with its message (WM_DROPFILES, or the private 1380 and
     * 1381, whose lists are freed with GlobalFree); the add of dropped names (action as
     * AddAction; the drop folder "" when no folder was dropped); the names a second start
     * handed over (its file text). */
    void (*drop_message)(HWND owner, UINT message, HDROP drop);
    void (*add_dropped)(HWND owner, const char *const *names, int count, const char *drop_folder, int action,
                        bool recurse, bool save_path, const char *password);
    void (*handed_over)(HWND owner, const char *text);
    /* A drag begun in the archive list (press: screen point; whole_archive: the archive itself). */
    void (*list_drag)(HWND list, bool whole_archive, POINT press);
    /* A plain command-line argument (at most 260 characters, in a buffer of MAX_PATH + 1)
     * offered to the browser-download support, which may put the downloaded file's name in its
     * place; nonzero: it took the argument. */
    int (*is_download)(char *argument);
    /* The list's activation styles from the shell's folder settings (0 when it has none). */
    DWORD (*listview_styles)(void);
};
extern ops_hooks g_ops;
