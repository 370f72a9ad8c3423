// Steps of the screenshot tests: a program's own windows found by class and caption, waited for
// with generous bounds (a loaded machine starts Wine slowly).
#pragma once

#include <windows.h>

#include <string>

#include "testing/program_runner.h"

namespace arttest {

// A visible top-level window of the process with the class and, when given, the caption; null
// when none appears within the time.
HWND wait_for_own_window(DWORD pid, const char *window_class, const char *caption, DWORD timeout_ms = 30000);

// True once no visible top-level window of the class is left in the process.
bool wait_until_gone(DWORD pid, const char *window_class, DWORD timeout_ms = 30000);

// Waits until the window has nothing left to paint, asking again while the program is busy
// (a window that does not answer within a second counts as busy); false when the time runs out
// or the program ended.
bool wait_until_painted(testenv::ProgramRunner &app, HWND window, DWORD timeout_ms = 90000);

// Brings the window to the front the way a click on its caption would.
void bring_to_front(HWND window);

}  // namespace arttest
