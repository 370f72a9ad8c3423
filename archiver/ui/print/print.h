/* Printing the archive listing: the columns the list shows, in their on-screen order, the rows in
 * their shown (sorted) order, and a summary line. Reached through the window's print command. */
#pragma once
#include <windows.h>

/* Sets the print command of the operation hooks. */
void print_install(void);
/* The Print command: printer and font dialog, then the listing. Nothing without a listing. */
void print_archive_listing(HWND owner);
/* Deletes the stored printer font and name share. */
void print_reset_settings(void);
