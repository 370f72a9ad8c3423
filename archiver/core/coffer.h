/* coffer32: the program's named global state and the functions each source file offers. The
 * common services (common/), the settings store (settings/) and the other foundations declare
 * theirs in their folders' headers. */
#pragma once
#include <windows.h>

/* What the foundations reach of the main window, the status bar and the open archive. The
 * window code sets these; while one is null its step is skipped. */
struct coffer_window_hooks {
    bool (*busy_lamp_on)(void);             /* the status bar's busy lamp is lit */
    void (*set_busy_lamps)(bool busy);      /* light the busy (true) or idle (false) lamps */
    int (*stop_prompt)(void);               /* the stop question; nonzero: stop */
    const char *(*open_archive_path)(void); /* for reports; null or "" without an archive */
    int (*open_archive_entry_count)(void);
    void (*close_archive)(void);
    void (*set_status_text)(const char *text);   /* the status bar's first part */
};

/* Process-wide state. */
struct coffer_globals {
    HINSTANCE instance;
    HWND main_window;   /* ghwndMain: null until WM_CREATE, null again after WM_DESTROY */
    HWND wizard_window; /* the wizard frame while the wizard interface runs */
    HACCEL accelerators;
    int exit_code;
    bool wizard_mode;   /* the wizard interface is in use */
    bool chicago;       /* gfChicago: the new shell */
    bool win98;         /* gfWin98 */
    bool win_nt;        /* gfWinNT */
    bool win_nt_common_controls;  /* gfWinNTCommonControls */
    /* Setup switches of the command line ("/noicon" or a clean install, "/nouninstall", an
     * automatic or clean install: setup without pages). */
    bool setup_no_icon, setup_no_uninstall, setup_quiet;
    /* The current folder the program was started in (names on the command line are relative to
     * it; opening an archive moves the current folder). */
    char start_folder[MAX_PATH];

    /* Messages, dialogs and busy state */
    WORD help_topic;            /* current help topic, 0 when none */
    WORD dialog_id;             /* current dialog id, 0 when none */
    bool message_box_pending;   /* a box is about to show: centre it when it activates */
    HWND message_box_owner;
    bool busy_cursor_active;
    LONG busy_count;
    bool dragging_out;          /* an OLE drag of the list's entries runs: the window takes no drop */
    bool pumping_suspended;     /* pump_messages_during_operation answers "stop" at once */
    bool low_resources_warning; /* warn_low_resources still shows its box */

    /* Error reporter */
    LONG error_reentry_count;
    char *pending_system_error; /* from FormatMessageA (LocalFree), or null */
    DWORD exception_code;
    const CONTEXT *exception_context;
    MEMORYSTATUS memory_status;
    bool allocation_failed;     /* an allocation failure was met in this run */
    char shell_info_failure[128]; /* text of a failed shell icon look-up, for the report */

    /* Paths and programs */
    char temp_prefix[MAX_PATH];     /* gszTempPrefix: the temporary folder, with a trailing "\" */
    char zip_temp[MAX_PATH];        /* gszZipTemp: where new archives are built */
    bool zip_temp_removable_only;   /* gfZipTempRemovableOnly */
    char command[129];              /* gszCommand: an external archiver's command line */
    char program_name[MAX_PATH];    /* the external archiver's program name (with gszCommand <= 128) */
    char no_path_scan_drive;        /* [Coffer] "nopathscan": a drive never searched for programs */
    bool archiver_short_names;      /* the open archive's handler takes 8.3 names (DOS archivers) */
    int open_archive_type;          /* ArchiveType of the open archive, 0 when none */

    /* Shared scratch buffers (valid until the next call that fills them) */
    char shared_path[MAX_PATH];
    char shared_message[560];

    coffer_window_hooks hooks;
};
extern coffer_globals g_coffer;

/* The open archive (opened, listed and closed by the archive operations). */
struct current_archive {
    char path[MAX_PATH];
    int type;            /* ArchiveType; 0 when none is open */
    bool listing;        /* the lister runs */
    bool encrypted;      /* some entry is encrypted */
    bool spanned, multivolume;
    int entries;
    int name_check;      /* the last name check: 1 new, 2 existing, 3 refused */
    char password[101];
    /* An inner archive: the copy this program made and the folder made for it. */
    bool temporary_copy;
    char outer_path[MAX_PATH];
    char temp_file[MAX_PATH];
    char temp_folder[MAX_PATH];
    /* Set at open for the wizard and Install: an entry whose last component is SETUP.EXE or
     * INSTALL.EXE (the first in list order is the setup program); also a root "coffer32.exe";
     * type 10, or an executable zip that holds an installer. */
    bool holds_installer, own_installation, run_directly;
    char setup_program[MAX_PATH];
};
extern current_archive g_current_archive;

extern const char kMainWindowClass[];   /* "CofferWClass" */

/* app_main.cpp */
int app_main(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show);
int main_routine(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show);

/* mainwnd.cpp */
bool register_main_window_class(HINSTANCE instance);
bool create_main_window(HINSTANCE instance, HINSTANCE prev, int show, const char *file_text);
int close_main_window(void);
/* While start-up runs a drop on the window is held (a newer one replaces it) and delivered once
 * the window is shown: start-up takes it and posts it again. */
void main_window_hold_drops(bool hold);
HDROP main_window_take_held_drop(void);

/* window/ole_drop.cpp */
/* The window as an OLE drop target of files (CF_HDROP): a drop arrives as WM_DROPFILES posted to
 * it. Needs OLE initialised on the thread; false when the registration failed. */
bool main_window_register_ole_drop(HWND window);
void main_window_revoke_ole_drop(HWND window);
