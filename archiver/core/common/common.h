/* coffer32's common services: message boxes, the string table, the busy state, dialogs, the
 * caution box, the logs, the message pump during long operations, and the internal-error
 * reporter. Grouped by the file that holds them. */
#pragma once
#include <windows.h>

#include <climits>
#include <cstdio>

/* message_box.cpp */
/* The prompt seam: when set, every box is first offered to it (text, caption, style); a result
 * other than kPromptShowReal is taken as the button pressed and no box is shown. */
typedef int (*prompt_hook_fn)(const char *text, const char *caption, UINT style);
constexpr int kPromptShowReal = INT_MIN;
prompt_hook_fn set_prompt_hook(prompt_hook_fn hook);
int message_box_raw(WORD help_topic, HWND owner, const char *text, const char *caption, UINT style);
int message_box(WORD help_topic, HWND owner, const char *text, UINT style);
int error_box(WORD help_topic, HWND owner, const char *text);
int message_box_printf(WORD help_topic, HWND owner, UINT style, const char *format, ...);
int show_common_dialog_error(DWORD code);
int show_last_error_box(HWND owner);
const char *yes_no_text(int flag);
void warn_low_resources(void);
int check_system_year(void);
int check_system_year_at(const SYSTEMTIME *now);

/* res_string.cpp */
constexpr int kResStringSize = 513;   /* a joined text holds at most 512 characters */
char *load_res_string(UINT id);

/* busy.cpp */
void busy_begin(void);
void busy_end(void);

/* run_dialog.cpp */
extern const char kDialogTemplateProperty[];   /* "Fw.DialogTemplate" */
INT_PTR run_dialog(HINSTANCE instance, UINT dialog_id, HWND owner, DLGPROC proc);
INT_PTR dialog_box_param(HINSTANCE instance, LPCSTR templ, HWND owner, DLGPROC proc);
INT_PTR dialog_common_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void set_default_push_button(HWND dialog, int button_id);
void center_window_over(HWND window, HWND reference);
void center_dialog(HWND dialog);

/* caution.cpp */
int show_caution_dialog(HWND owner, const char *text, const char *key, WORD help_topic);

/* logs.cpp */
extern const char kDiagnosticLogPath[];   /* "c:\\coffer.log" */
constexpr int kLogLineMax = 298;          /* characters of a log line before its newline */
void log_printf(const char *format, ...);
void log_write_line(const char *text);
void output_log_add_line(const char *text);
void output_log_printf(const char *format, ...);
void output_log_clear(void);
int output_log_has_lines(void);
/* The output log's lines in order (for "View last output"): the first, then each next. */
const char *output_log_first(void);
const char *output_log_next(void);

/* pump.cpp */
constexpr UINT WM_COFFER_STOP_REQUEST = WM_USER + 321;
extern const char kCancelProperty[];   /* "cycancel" */
int pump_messages_during_operation(HWND operation_window, int ask_through_message);

/* internal_error.cpp */
int internal_error(const char *source, int line);
int win32_api_failure(const char *source, int line);
LONG exception_filter(DWORD code, const CONTEXT *context);
LONG WINAPI unhandled_exception_filter(EXCEPTION_POINTERS *pointers);
void get_command_line_text(char *buffer, int size);
/* Where the process ends; tests of the reporter replace it to observe the exit. */
extern void (*g_exit_process)(UINT code);

/* error_report.cpp */
extern const char kErrorReportPath[];    /* "C:\\CofferErrorReportLog.Txt" */
void write_report_heading(FILE *f);
void write_exception_section(FILE *f);
void write_state_dump(FILE *f);
int write_state_dump_file(void);

/* help.cpp */
/* The help-file call (WinHelpA); tests replace it so that no help window opens. */
extern BOOL (WINAPI *g_win_help)(HWND, LPCSTR, UINT, ULONG_PTR);
extern const char kHelpFile[];          /* "coffer.hlp" */
extern const char kWizardHelpFile[];    /* "cywizard.hlp" */
WORD help_topic_for_dialog(WORD dialog_id);
WORD help_topic_for_command(UINT command);
void show_help(HWND owner, UINT command, ULONG_PTR topic);
void help_for_active_dialog(void);
void help_for_command(UINT command);
void help_show_contents(HWND owner);
void help_quit(HWND owner);
