/* The small modal dialogs of the core: the password dialog (4600) and the entry properties
 * (4530). */
#pragma once
#include <windows.h>

struct ListEntry;

/* password.cpp */
extern char g_password[100];   /* the current password, at most 99 characters */
/* Dialog 4600 with the current password; with ask_twice and masking on, a second entry must
 * match. True on OK (the password taken). */
bool password_dialog(HWND owner, bool ask_twice);

/* entry_props.cpp */
void entry_properties_dialog(HWND owner, ListEntry *entry);

/* input_box.cpp */
/* Dialog 1700: the prompt and one line into the buffer of that size. True on OK. */
bool input_box(const char *prompt, char *buffer, int size);
