/* Running a program and waiting for it: a thread waits on the process and posts the run's end
 * to the main window; meanwhile the window goes on answering, and a click asks the user whether
 * to stop waiting or bring the program forward. */
#include "run.h"
#include "run_int.h"

#include <cstdio>
#include <cstring>

#include "bars/status_bar.h"
#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "dialogs/dialogs.h"
#include "paths/paths.h"

namespace {

struct waiter_args {
    HANDLE process;
    HWND window;
    UINT tag;
};

LONG s_last_tag;
LONG s_dropped_ends;
LONG s_noted_end;   /* the last end the main window received outside a wait loop */
HWND volatile s_waited_window;

DWORD WINAPI waiter_thread(void *param)
{
    waiter_args *a = static_cast<waiter_args *>(param);
    WaitForSingleObject(a->process, INFINITE);
    PostMessageA(a->window, WM_COFFER_PROGRAM_ENDED, a->tag, 0);
    CloseHandle(a->process);
    delete a;
    return 0;
}

struct find_request {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK find_window_proc(HWND hwnd, LPARAM lp)
{
    find_request *r = reinterpret_cast<find_request *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != r->pid || !IsWindowVisible(hwnd) || GetWindowTextLengthA(hwnd) == 0 ||
        (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
        return TRUE;
    r->found = hwnd;
    return FALSE;
}

/* Messages by which the user turns to the main window while it waits. */
bool is_user_action(UINT msg)
{
    switch (msg) {
    case WM_CLOSE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        return true;
    }
    return false;
}

bool aimed_at_main_window(HWND hwnd)
{
    HWND main = g_coffer.main_window;
    return hwnd && main && (hwnd == main || IsChild(main, hwnd));
}

}  // namespace

HWND find_process_window(DWORD pid)
{
    find_request r = {pid, nullptr};
    EnumWindows(find_window_proc, reinterpret_cast<LPARAM>(&r));
    return r.found;
}

void run_note_end(UINT tag)
{
    InterlockedExchange(&s_noted_end, LONG(tag));
}

UINT run_last_noted_end(void)
{
    return UINT(InterlockedCompareExchange(&s_noted_end, 0, 0));
}

HWND run_waited_window(void)
{
    return s_waited_window;
}

LONG run_dropped_ends(void)
{
    return InterlockedCompareExchange(&s_dropped_ends, 0, 0);
}

/**********************************************************************
 * start_process_waiter
 *
 * A thread that posts the run's end (with its tag) to the main window. The tag; 0 after
 * message 558 when the thread cannot be made.
 */
UINT start_process_waiter(HANDLE process)
{
    waiter_args *a = new waiter_args;
    a->window = g_coffer.main_window;
    a->tag = UINT(InterlockedIncrement(&s_last_tag));
    if (a->tag == 0)
        a->tag = UINT(InterlockedIncrement(&s_last_tag));
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &a->process, SYNCHRONIZE, FALSE, 0)) {
        delete a;
        message_box(0, g_coffer.main_window, load_res_string(558), MB_ICONEXCLAMATION);
        return 0;
    }
    UINT tag = a->tag;
    HANDLE thread = CreateThread(nullptr, 0, waiter_thread, a, 0, nullptr);
    if (!thread) {
        CloseHandle(a->process);
        delete a;
        message_box(0, g_coffer.main_window, load_res_string(558), MB_ICONEXCLAMATION);
        return 0;
    }
    CloseHandle(thread);
    return tag;
}

/**********************************************************************
 * wait_for_run
 *
 * Pumps messages until the run with this tag ends (or the user stops waiting, or the DOS
 * status check says it is done). Ends of other runs are dropped. WM_QUIT is put back.
 */
void wait_for_run(UINT tag, DWORD pid, const char *name, run_wait_mode mode, bool (*finished)(void))
{
    HWND main = g_coffer.main_window;
    s_waited_window = find_process_window(pid);
    UINT_PTR timer = 0;
    if (mode == run_wait_program && !s_waited_window)
        timer = SetTimer(main, kFindWindowTimer, 2000, nullptr);
    else if (mode == run_wait_dos && finished)
        timer = SetTimer(main, kDosStatusTimer, 1000, nullptr);

    MSG msg;
    for (;;) {
        /* an end dispatched by a nested loop (a dialog's) reached the window instead */
        if (run_last_noted_end() == tag)
            break;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (msg.message == WM_COFFER_PROGRAM_ENDED && msg.hwnd == main) {
            if (UINT(msg.wParam) == tag)
                break;
            InterlockedIncrement(&s_dropped_ends);
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == main && msg.wParam == kFindWindowTimer) {
            if (!s_waited_window)
                s_waited_window = find_process_window(pid);
            if (s_waited_window) {
                KillTimer(main, kFindWindowTimer);
                timer = 0;
            }
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == main && msg.wParam == kDosStatusTimer) {
            if (finished && finished())
                break;
            continue;
        }
        if (is_user_action(msg.message) && aimed_at_main_window(msg.hwnd)) {
            if (mode == run_wait_dos) {
                /* the DOS window is what the user should look at */
                MessageBeep(0);
                if (!s_waited_window)
                    s_waited_window = find_process_window(pid);
                if (s_waited_window) {
                    ShowWindow(s_waited_window, SW_SHOWMAXIMIZED);
                    bring_to_front(s_waited_window);
                }
                continue;
            }
            int choice = wait_dialog(name);
            if (choice == 1)
                break;
            if (choice == 2) {
                if (!s_waited_window)
                    s_waited_window = find_process_window(pid);
                if (s_waited_window) {
                    if (IsIconic(s_waited_window))
                        ShowWindow(s_waited_window, SW_RESTORE);
                    bring_to_front(s_waited_window);
                }
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (timer)
        KillTimer(main, timer);
    s_waited_window = nullptr;
}

/**********************************************************************
 * split_program_and_arguments
 */
void split_program_and_arguments(const char *command_line, std::string *program, std::string *arguments)
{
    const char *p = command_line;
    while (*p == ' ' || *p == '\t')
        p++;
    program->clear();
    bool quoted = false;
    for (; *p; p++) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (*p == ' ' || *p == '\t'))
            break;
        *program += *p;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    *arguments = p;
}

/* The system's text for the error, in an error box. */
static void show_system_error(DWORD error)
{
    SetLastError(error);
    show_last_error_box(g_coffer.main_window);
}

/**********************************************************************
 * run_program_and_wait
 *
 * Status text 396 with the program's name, topmost off and busy during the run, then the
 * window reactivated. True when the program started.
 */
bool run_program_and_wait(bool use_shell, HWND reactivate, const char *command_line, const char *folder, int show)
{
    std::string program, arguments;
    split_program_and_arguments(command_line, &program, &arguments);
    const char *name = file_name_part(program.c_str());
    char status[MAX_PATH + 64];
    snprintf(status, sizeof status, load_res_string(396), name);
    if (g_status.window())
        g_status.set_text(0, status);
    const bool released_before = g_always_on_top_released;
    release_always_on_top();
    const bool topmost_released = !released_before && g_always_on_top_released;
    busy_begin();

    const char *dir = folder && *folder ? folder : nullptr;
    HANDLE process = nullptr;
    DWORD pid = 0;
    bool started = false;
    if (use_shell) {
        SHELLEXECUTEINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.hwnd = g_coffer.main_window;
        info.lpVerb = "Open";
        info.lpFile = program.c_str();
        info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
        info.lpDirectory = dir;
        info.nShow = show;
        if (ShellExecuteExA(&info)) {
            started = true;
            process = info.hProcess;
            if (process)
                pid = GetProcessId(process);
        } else {
            show_system_error(GetLastError());
        }
    } else {
        std::string line = command_line;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = WORD(show);
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir, &si, &pi)) {
            started = true;
            process = pi.hProcess;
            pid = pi.dwProcessId;
            CloseHandle(pi.hThread);
        } else {
            show_system_error(GetLastError());
        }
    }

    if (process) {
        UINT tag = g_coffer.main_window ? start_process_waiter(process) : 0;
        if (tag) {
            WaitForInputIdle(process, 1000);
            wait_for_run(tag, pid, name, run_wait_program, nullptr);
        } else if (!g_coffer.main_window) {
            WaitForSingleObject(process, INFINITE);
        }
        CloseHandle(process);
    }

    busy_end();
    if (g_status.window())
        g_status.show_selection_summary();
    if (topmost_released)
        apply_always_on_top();
    if (reactivate && IsWindow(reactivate))
        bring_to_front(reactivate);
    return started;
}
