/* Running other programs: opening a file with its association or a viewer, running a program
 * and waiting for it while the window stays responsive, running a DOS command through cy.com,
 * and the virus scan. */
#pragma once
#include <windows.h>

#include <string>

/* The end of a waited-for program, posted to the main window by its waiting thread. wParam is
 * the run's tag: a wait ends only on its own tag, so a late end of an abandoned run is ignored. */
constexpr UINT WM_COFFER_PROGRAM_ENDED = WM_USER + 309;
constexpr UINT_PTR kFindWindowTimer = 105;   /* looks again for the program's window, 2 s */
constexpr UINT_PTR kDosStatusTimer = 69;     /* looks at the DOS command's status file, 1 s */

/* open_run.cpp */
/* With the association: the verb (or the default) through the shell; a ".reg" file opened asks
 * the caution 1419 first. Without: WinExec of the command line. Failures are reported. 1 when
 * opened or started, 0 when the caution was cancelled or the start failed. */
int open_or_run_file(bool use_association, HWND owner, const char *command_line, const char *file, int show,
                     bool viewer, const char *verb);
/* 548 for code 2 (not found), else 393 with the code; both name the file. */
void report_run_error(HWND owner, const char *name, UINT code);
/* The first 80 bytes: more than 5, not "{\rtf1", only printable characters, tab, LF, FF, CR. */
bool is_plain_text_file(const char *path);
/* "<viewer> <file>", the viewer quoted when its path holds a blank. */
std::string smart_doc_command(const char *viewer, const char *file);
/* Opens an extracted file: a plain-text ".doc" goes to the text viewer under "SmartDoc"; else
 * the configured viewer (notepad on a non-text file asks 1279 first) or the association. */
void view_file_with_viewer(HWND owner, const char *file, bool use_association);

/* run_wait.cpp */
/* Splits a command line into program and arguments at the first blank outside double quotes;
 * the program loses its quotes. */
void split_program_and_arguments(const char *command_line, std::string *program, std::string *arguments);
/* Runs the command line and pumps messages until the program ends or the user stops waiting.
 * True when the program started. */
bool run_program_and_wait(bool use_shell, HWND reactivate, const char *command_line, const char *folder, int show);
/* What the current wait knows (tests look from another thread): the window found for the
 * program, and how many ends of other runs the waits have dropped. */
HWND run_waited_window(void);
LONG run_dropped_ends(void);
/* The main window got a run's end outside the wait loop (inside a dialog's loop, such as the
 * wait dialog's): the wait of that tag ends when its loop runs again. */
void run_note_end(UINT tag);
UINT run_last_noted_end(void);

/* dos_command.cpp */
/* The exit-status file cy.com writes for the next DOS command (set by the archiver road). */
extern char g_dos_status_file[MAX_PATH];
/* Runs g_coffer.command through "<program folder>cy.com ,<status file> <command>" and waits.
 * The exit status read from the status file; -1 when nothing ran (395, 559, no archive when
 * one is required). */
int run_dos_command(bool minimised);
/* The same for a command that needs no open archive (the scanner's batch). */
int run_dos_command_line(const char *command, bool minimised);

/* virus_scan.cpp */
/* The scanner's parameters from its pattern: "*.*" the folder with "\*.*" (the folder alone for
 * MSAV, CPAV, WNCPAV), "%d" the folder, "%f" the response file, "%wscan" "/LOAD <response>";
 * without placeholders the folder with "\*.*" after a blank. A folder with blanks is quoted. */
std::string scan_parameters(const char *scanner_path, const char *pattern, const char *folder,
                            const char *response_file, bool *uses_response, bool *wscan_form);
/* [Programs] "scan" names a scanner. */
bool scanner_configured(void);
/* The scanner's full path (App Paths, else the search path); false and empty when not found. */
bool find_scanner(char *out /* OUT: MAX_PATH */);
/* Command 66: the archive extracted into a new temporary folder, scanned, the folder removed,
 * the archive opened again. */
void virus_scan_command(HWND owner);
/* Scans the folder; true when the scan completed. */
bool run_virus_scanner(const char *folder, bool show_result);
/* The run services take the main window's scan command and scanner test. */
void run_install_hooks(void);
