/* The "Ver" choice (dialog 800): the associated program, the internal text viewer or a named
 * viewer from the recent list "viewer"; and starting a viewed file with the first or the last,
 * tracked so that a changed copy is offered back to the archive. */
#pragma once
#include <windows.h>

#include <string>

constexpr UINT kViewChoiceDialog = 800;
constexpr int kViewAssociated = 802;
constexpr int kViewInternal = 803;
constexpr int kViewNamed = 804;
constexpr int kViewNamedCombo = 805;
constexpr int kViewBrowse = 806;

/* The remembered choice (802, 803 or 804) and named viewer. */
extern int g_view_choice;
extern char g_view_program[MAX_PATH];

/* The associated program's file name, upper-cased, for a file; empty when the type has none. */
std::string associated_program_name(const char *file);
/* The dialog for a file: IDOK with g_view_choice (and g_view_program) set, or IDCANCEL. */
INT_PTR view_choice_dialog(HWND owner, const char *file);
/* The full path of a program found on the search path; false when not found. */
bool find_viewer_program(const char *name, char *out /* OUT: MAX_PATH */);
/* QuickView: a viewer name "quikview", "quickview" (".exe" or not, any case) while QuickView is
 * installed (not "Installed" "0" under its optional-component key, and a command under the
 * QuickView class). Its expanded command in out; false when the name is not QuickView or it is
 * not installed. */
bool quickview_viewer_command(const char *name, char *out /* OUT: MAX_PATH */);
/* Starts the file with its associated program, or with the named viewer by its full path, quoted;
 * the file is tracked. False when it could not start (reported). */
bool view_with_program(HWND owner, const char *file, const char *stored_name, bool associated);
