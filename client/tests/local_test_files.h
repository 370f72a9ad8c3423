// Files the local window's tests make: plain files, shortcuts, long paths; and keys pressed in
// their windows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>

#include "framework/winthread.h"
#include "testing/message_pump.h"

namespace localtest {

// The long form of a path (the temporary folder may come in short form).
inline std::string LongPath(const std::string& path)
{
    char buffer[MAX_PATH] = "";
    return ::GetLongPathNameA(path.c_str(), buffer, MAX_PATH) != 0 ? buffer : path;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// A shortcut to target, made through the shell's link object.
inline void MakeShortcut(const std::string& linkPath, const std::string& target)
{
    IShellLinkA* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                             reinterpret_cast<void**>(&link))));
    link->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    WCHAR wide[MAX_PATH];
    ::MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
    EXPECT_TRUE(SUCCEEDED(file->Save(wide, TRUE)));
    file->Release();
    link->Release();
}

// Runs the application's own pump (so its accelerators are translated) until done holds; false
// when it did not within 10 s. The keys still queued go through too, then a blank message posted
// to settle: the application keeps the last message's wParam as its exit code.
inline bool PumpUntil(CWinThread* app, HWND settle, const std::function<bool()>& done)
{
    testenv::pump_through([app] { app->PumpMessage(); }, done, 10000);
    MSG msg;
    for (int i = 0; i < 100 && ::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE); ++i)
        app->PumpMessage();
    ::PostMessageA(settle, WM_NULL, 0, 0);
    app->PumpMessage();
    return done();
}

// A key pressed in the focused window, with Shift or Control held when asked, then the pump as
// above until done holds.
inline bool PressKey(CWinThread* app, HWND settle, UINT vk, const std::function<bool()>& done, UINT held = 0)
{
    BYTE keys[256];
    ::GetKeyboardState(keys);
    if (held != 0) {
        keys[held] = 0x80;
        ::SetKeyboardState(keys);
    }
    HWND target = ::GetFocus();
    ::PostMessageA(target, WM_KEYDOWN, vk, 1);
    ::PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
    const bool reached = PumpUntil(app, settle, done);
    if (held != 0) {
        keys[held] = 0;
        ::SetKeyboardState(keys);
    }
    return reached;
}

}  // namespace localtest
