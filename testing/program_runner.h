// Runs one of our programs as a child process for a GUI test: start it, wait for its main window
// by window class, close it, collect the exit code. The child is killed if the test gives up.
#pragma once
#include <windows.h>
#include <string>

namespace testenv {

// The waits' default bounds are generous (a minute): a child program's start under Wine on a
// loaded machine can take tens of seconds, and a bound costs nothing when the event comes.
class ProgramRunner {
public:
    ProgramRunner() = default;
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner &) = delete;
    ProgramRunner &operator=(const ProgramRunner &) = delete;

    // Starts bin_dir()\<exe> with the given command-line arguments. False if it cannot start.
    bool start(const std::string &exe, const std::string &args = {});

    // Waits until a visible top-level window of the class, owned by the child, exists.
    HWND wait_for_window(const char *window_class, DWORD timeout_ms = 60000);

    // Waits until the child is idle and the window and its children have nothing left to paint
    // (for a screenshot). False on time-out or if the child ended.
    bool wait_until_painted(HWND window, DWORD timeout_ms = 60000);

    // Waits for the child to end; returns its exit code, or -1 on time-out.
    long wait_for_exit(DWORD timeout_ms = 60000);

    DWORD process_id() const { return m_pi.dwProcessId; }

private:
    PROCESS_INFORMATION m_pi = {};
};

}  // namespace testenv
