/* The main window's command dispatch: the guards that run before a command and the flat table
 * from command id to the operation. */
#pragma once
#include <windows.h>

/* Whether the command needs the archive file to still exist (unless the archive is spanned). */
bool command_needs_archive_file(UINT command);
/* Archive-file commands refused on a multi-volume archive (message 61749). */
bool command_refused_on_spanned(UINT command);
/* The external-program operation name of a command ("Extract", ...), null when none. */
const char *command_external_operation(UINT command);
/* menu_additions.cpp: the items added to the main menu when their facility is there. */
bool browser_support_configurable(void);
void add_menu_insertions(HWND main);

/* Runs one command; from_toolbar tells the Extract button from the menu. */
void run_command(HWND hwnd, UINT command, bool from_toolbar);
