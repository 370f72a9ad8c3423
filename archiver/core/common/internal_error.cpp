/* The internal-error reporter: a broken invariant, a failed Windows call that should not fail,
 * or a caught processor exception is shown in dialog 4540; OK writes the error report file
 * (error_report.cpp) and the program ends. An error while reporting ends the program at once. */
#include "common.h"

#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "resource_ids.h"

static void exit_now(UINT code)
{
    ExitProcess(code);
}
void (*g_exit_process)(UINT code) = exit_now;

static const char kRequestText[] =
    "Env\xed" "e este fichero por correo electr\xf3nico a support@dorvallabs.example, junto con una descripci\xf3n\n"
    "lo m\xe1s detallada posible de lo que estaba haciendo antes del problema.\n";

struct error_dialog_texts {
    const char *message;
    const char *exit_text;
};
static error_dialog_texts s_dialog_texts;

static INT_PTR CALLBACK internal_error_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(IDD_INTERNAL_ERROR)));
        center_dialog(hwnd);
        SetDlgItemTextA(hwnd, IDC_IE_MESSAGE, s_dialog_texts.message);
        SetDlgItemTextA(hwnd, IDC_IE_EXIT_TEXT, s_dialog_texts.exit_text);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(hwnd, LOWORD(wp) == IDOK ? 1 : 0);
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        RemovePropA(hwnd, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

/**********************************************************************
 * internal_error
 *
 * Reports a broken invariant of the source module at the line. Does not return unless the
 * line is 0: then 0 when the user declined the report, else the final box's answer. The
 * process otherwise exits with code 1.
 */
int internal_error(const char *source, int line)
{
    if (g_coffer.error_reentry_count++ != 0) {
        g_exit_process(1);
        return 0;
    }
    if (!source)
        source = "";

    char message[1200];
    if (g_coffer.pending_system_error) {
        snprintf(message, sizeof message, load_res_string(IDS_WIN32_FAILURE), g_coffer.pending_system_error, source,
                 line);
        LocalFree(g_coffer.pending_system_error);
        g_coffer.pending_system_error = nullptr;
    } else if (line) {
        snprintf(message, sizeof message, load_res_string(IDS_INTERNAL_ERROR), source, line);
    } else {
        lstrcpynA(message, load_res_string(IDS_INTERNAL_DETECTED), sizeof message);
    }

    g_coffer.memory_status.dwLength = 32;
    GlobalMemoryStatus(&g_coffer.memory_status);
    const bool low_memory = g_coffer.memory_status.dwMemoryLoad >= 90 || g_coffer.allocation_failed;
    char exit_text[128];
    snprintf(exit_text, sizeof exit_text, "Coffer se cerrar\xe1.  Vuelva a iniciar %s e int\xe9ntelo de nuevo.",
             low_memory ? "Windows" : "Coffer");
    s_dialog_texts = {low_memory ? "\xa1" "Al sistema le queda muy poca memoria libre!" : message, exit_text};

    const WORD saved_dialog = g_coffer.dialog_id;
    g_coffer.dialog_id = IDD_INTERNAL_ERROR;
    INT_PTR answer = DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(IDD_INTERNAL_ERROR), g_coffer.main_window,
                                     internal_error_proc, 0);
    g_coffer.dialog_id = saved_dialog;
    if (answer == -1)
        answer = message_box_raw(0, g_coffer.main_window, message, "Coffer", MB_ICONERROR | MB_OKCANCEL) == IDOK;

    if (answer == 0) {
        if (line == 0) {
            g_coffer.error_reentry_count = 0;
            return 0;
        }
        g_exit_process(1);
        return 0;
    }

    FILE *f = fopen(kErrorReportPath, "w");
    if (!f) {
        g_exit_process(1);
        return 0;
    }
    setvbuf(f, nullptr, _IONBF, 0);
    write_report_heading(f);
    fputs(kRequestText, f);
    fprintf(f, "\n%s\n", message);
    write_exception_section(f);
    write_state_dump(f);
    fclose(f);

    char text[512];
    snprintf(text, sizeof text, "Se ha creado el fichero %s.\n\n%s", kErrorReportPath, kRequestText);
    int result = message_box_raw(0, g_coffer.main_window, text, "Coffer", MB_ICONERROR);
    if (line) {
        g_exit_process(1);
        return 0;
    }
    g_coffer.error_reentry_count = 0;
    return result;
}

/**********************************************************************
 * win32_api_failure
 *
 * internal_error with the system's text for GetLastError in front.
 */
int win32_api_failure(const char *source, int line)
{
    char *text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 1033, reinterpret_cast<char *>(&text), 0, nullptr);
    if (g_coffer.pending_system_error)
        LocalFree(g_coffer.pending_system_error);
    g_coffer.pending_system_error = text;
    return internal_error(source, line);
}

/**********************************************************************
 * exception_filter
 *
 * Access violations and integer divisions by zero are reported and end the program; every
 * other exception continues the search (returns 0).
 */
LONG exception_filter(DWORD code, const CONTEXT *context)
{
    if (code != EXCEPTION_ACCESS_VIOLATION && code != EXCEPTION_INT_DIVIDE_BY_ZERO)
        return EXCEPTION_CONTINUE_SEARCH;
    g_coffer.exception_code = code;
    g_coffer.exception_context = context;
    internal_error("Internal Error", 0);
    g_exit_process(1);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI unhandled_exception_filter(EXCEPTION_POINTERS *pointers)
{
    return exception_filter(pointers->ExceptionRecord->ExceptionCode, pointers->ContextRecord);
}

/**********************************************************************
 * get_command_line_text
 *
 * The process command line without its leading blanks.
 */
void get_command_line_text(char *buffer, int size)
{
    const char *p = GetCommandLineA();
    while (*p == ' ' || *p == '\t')
        p++;
    lstrcpynA(buffer, p, size);
}
