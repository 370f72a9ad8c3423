// The frame shared by the drag-and-drop tests' other programs (the drag source and the drop
// target): OLE started, a plain top-level window of its own class at the corner named on the
// command line, a line of text painted in it, and the message loop.
//
// Command line of such a program: <x> <y> <arguments of its own>...
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

struct TestWindow {
    const char *cls;     // the class the tests look the window up by
    const char *title;
    const char *label;   // painted in the middle of the client area
    // Takes the arguments after the corner; false when they do not fit.
    bool (*arguments)(const std::vector<std::wstring> &rest);
    // Messages of its own (the rest go to the frame); true when handled, with the result.
    bool (*message)(HWND, UINT, WPARAM, LPARAM, LRESULT *result);
    // After the window is made (a drop target registers itself); false ends the program.
    bool (*created)(HWND);
    void (*destroyed)(HWND);
};

// Runs the program: its exit code (0, or 2 and up for a bad command line or a failed set-up).
int run_test_window(HINSTANCE instance, const TestWindow &window);

}  // namespace e2e
