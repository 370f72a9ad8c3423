// Child-process control for GUI tests (see program_runner.h).
#include "program_runner.h"

#include "fixtures.h"

namespace testenv {

ProgramRunner::~ProgramRunner()
{
    if (m_pi.hProcess) {
        if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_pi.hProcess, 99);
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
    }
}

bool ProgramRunner::start(const std::string &exe, const std::string &args)
{
    std::string path = bin_dir() + "\\" + exe;
    std::string cmd = "\"" + path + "\"";
    if (!args.empty())
        cmd += " " + args;
    // The child's standard handles are NUL: under Wine a child otherwise keeps the test's output
    // pipe open, and CTest waits for every holder of that pipe before it ends the test.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    if (nul != INVALID_HANDLE_VALUE) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = nul;
    }
    BOOL ok = CreateProcessA(path.c_str(), cmd.data(), nullptr, nullptr, nul != INVALID_HANDLE_VALUE, 0, nullptr,
                             bin_dir().c_str(), &si, &m_pi);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    return ok != 0;
}

namespace {
struct WindowSearch {
    DWORD pid;
    const char *cls;
    HWND found;
};

BOOL CALLBACK match_window(HWND hwnd, LPARAM lp)
{
    auto *s = reinterpret_cast<WindowSearch *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[256];
    if (pid == s->pid && IsWindowVisible(hwnd) && GetClassNameA(hwnd, cls, sizeof cls) &&
        lstrcmpA(cls, s->cls) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND ProgramRunner::wait_for_window(const char *window_class, DWORD timeout_ms)
{
    DWORD start = GetTickCount();
    WindowSearch s = {m_pi.dwProcessId, window_class, nullptr};
    while (GetTickCount() - start < timeout_ms) {
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&s));
        if (s.found)
            return s.found;
        if (WaitForSingleObject(m_pi.hProcess, 50) == WAIT_OBJECT_0)
            return nullptr;  // the program ended before showing its window
    }
    return nullptr;
}

namespace {
BOOL CALLBACK find_unpainted(HWND hwnd, LPARAM lp)
{
    if (IsWindowVisible(hwnd) && GetUpdateRect(hwnd, nullptr, FALSE)) {
        *reinterpret_cast<bool *>(lp) = true;
        return FALSE;
    }
    return TRUE;
}

bool needs_paint(HWND window)
{
    bool pending = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!pending)
        EnumChildWindows(window, find_unpainted, reinterpret_cast<LPARAM>(&pending));
    return pending;
}
}  // namespace

bool ProgramRunner::wait_until_painted(HWND window, DWORD timeout_ms)
{
    const DWORD start = GetTickCount();
    if (WaitForInputIdle(m_pi.hProcess, timeout_ms) != 0)
        return false;
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeout_ms)
            return false;
        // A round trip through the window's queue: what was posted before it has been handled.
        // A program busy for seconds (its start-up on a loaded machine) answers late, so the
        // round trip may take what is left of the time; a window that is gone fails at once.
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms - spent, &ignored))
            return false;
        if (!needs_paint(window))
            return true;
        if (WaitForSingleObject(m_pi.hProcess, 20) == WAIT_OBJECT_0)
            return false;
    }
}

long ProgramRunner::wait_for_exit(DWORD timeout_ms)
{
    if (WaitForSingleObject(m_pi.hProcess, timeout_ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_pi.hProcess, &code);
    return long(code);
}

}  // namespace testenv
