/* coffer32's setup and uninstall: the setup actions run after the first start (or a setup
 * switch), the setup-pending flag, the uninstall of what setup wrote with the add-ons, and
 * Install's tracking of changes through the setup-support library. */
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "archiver/ui/ui.h"

struct setup_state {
    bool quiet;            /* the actions run without asking */
    bool first_install;    /* a first installation (not an upgrade) */
    bool finished;
    bool wizard_start;     /* the start-up interface chosen */
    bool actions_done;     /* complete_setup ran in this setup */
};
extern setup_state g_setup;

/* setup_actions.cpp */
void setup_enter_mode(void);
bool setup_read_pending_flag(void);
void setup_finish(void);
/* The setup actions in their order; each step is a replaceable function so that tests see the
 * order. */
struct setup_steps {
    void (*program_locations)(void);
    void (*program_group)(bool sfx_item);
    void (*start_folder)(void);
    void (*save_options)(void);
    void (*shell_integration)(void);
    void (*shortcuts)(void);
};
extern setup_steps g_setup_steps;
void setup_reset_steps(void);
void complete_setup(HWND owner);
/* Program Locations in setup mode without the page: the proposals for empty rows written. */
void setup_program_locations_quiet(void);
/* The start-up hook: pages unless quiet; false when the setup was declined. */
bool setup_run(HWND owner);
void setup_run_quiet(HWND owner);

/* setup_pages.cpp: the page sequence; false when cancelled. */
bool setup_run_pages(HWND owner);

/* uninstall.cpp */
/* The distribution files, removed only while their date is the program file's. */
extern const char *const kDistributionFiles[];
extern const size_t kDistributionFileCount;
/* Files the program or its helpers may have left beside it, removed where present. */
extern const char *const kLeftoverFiles[];
extern const size_t kLeftoverFileCount;
/* 1 when done, 0 when cancelled (535 shown). */
int uninstall_run(bool quiet);
/* Loads the add-on library, calls its "Uninstall" (0, flag; 1 quiet) and deletes it when that answers
 * nonzero. False when the library or its entry is missing or it answered 0 (logged). */
bool uninstall_addon(const char *library, int flag);
void uninstall_all_addons(int flag);
void uninstall_remove_help_indexes(const char *folder);

/* change_tracking.cpp: Install's use of the setup-support library (declared in ui.h, which
 * Install calls). */
