// Screenshots for GUI tests: what a window shows on the screen, saved as a PNG artifact.
#pragma once
#include <windows.h>
#include <string>

namespace testenv {

// Saves the screen area of the window (frame included) to artifacts/screenshots/<name>.png.
// Returns the Windows path written, or an empty string on failure.
std::string save_screenshot(HWND hwnd, const std::string &name);

}  // namespace testenv
