// Driving the real coffer32.exe as a user does: its own settings root, the window brought to the
// front, keys through SendInput.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "archiver/core/settings/settings.h"
#include "testing/fixtures.h"
#include "testing/message_pump.h"

namespace coffertest {

// A settings root for the child, seeded with the version stamp and the classic interface; the
// child finds it through COFFER_SETTINGS_ROOT.
class ChildSettings {
public:
    explicit ChildSettings(const char *name) : m_scratch(name)
    {
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", m_scratch.root().c_str());
    }
    ~ChildSettings() { SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr); }

private:
    ScratchSettings m_scratch;
};

// Waits (pumping this thread's messages) until done() holds; false after timeout_ms.
inline bool wait_for(const std::function<bool()> &done, DWORD timeout_ms = 30000)
{
    return testenv::pump_until(done, timeout_ms);
}

// Brings the window forward (a user's click on its caption would do the same) and waits until
// it is the foreground window, so that keys reach it.
inline bool bring_forward(HWND window)
{
    return wait_for([&] {
        if (GetForegroundWindow() == window)
            return true;
        SetForegroundWindow(window);
        return false;
    });
}

// One key pressed and released; with_alt / with_shift hold those keys around it.
inline void press_key(WORD vk, bool with_alt = false, bool with_shift = false)
{
    INPUT in[6] = {};
    int n = 0;
    auto key = [&](WORD k, bool up) {
        in[n].type = INPUT_KEYBOARD;
        in[n].ki.wVk = k;
        in[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        n++;
    };
    if (with_alt)
        key(VK_MENU, false);
    if (with_shift)
        key(VK_SHIFT, false);
    key(vk, false);
    key(vk, true);
    if (with_shift)
        key(VK_SHIFT, true);
    if (with_alt)
        key(VK_MENU, true);
    SendInput(n, in, sizeof(INPUT));
}

// The main window's toolbar (in its band when there is one).
inline HWND program_toolbar(HWND main)
{
    HWND band = GetDlgItem(main, 9996);
    return GetDlgItem(band ? band : main, 9997);
}

}  // namespace coffertest
