// Quillon starts, shows its main frame, and ends cleanly when the frame is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "testing/program_runner.h"
#include "testing/screenshot.h"
#include "config/options_dialogs/options_dialogs_ids.h"

TEST(QuillonSmoke, StartsShowsMainFrameAndClosesCleanly)
{
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr) << "no Quillon_MainFrame window appeared";

    char title[64] = {};
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_STREQ(title, "Quillon");
    EXPECT_TRUE(app.wait_until_painted(frame));
    EXPECT_FALSE(testenv::save_screenshot(frame, "quillon_main_frame").empty());

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}

namespace {

struct CaptionSearch
{
    DWORD pid;
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchCaption(HWND hwnd, LPARAM lp)
{
    auto* s = reinterpret_cast<CaptionSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (owner == s->pid && IsWindowVisible(hwnd) && strcmp(text, s->caption) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK ListCaption(HWND hwnd, LPARAM lp)
{
    auto* s = reinterpret_cast<std::pair<DWORD, std::string>*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (owner == s->first && IsWindowVisible(hwnd)) {
        s->second += std::string(" \"") + text + "\"";
        char inner[256] = {};
        GetDlgItemTextA(hwnd, 0xFFFF, inner, sizeof inner);
        s->second += inner;
    }
    return TRUE;
}

// The captions of the process's visible top-level windows (for failure messages).
std::string Captions(DWORD pid)
{
    std::pair<DWORD, std::string> search(pid, "");
    EnumWindows(ListCaption, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// A top-level window of the process with this caption, waited for with a bound.
HWND WaitForCaption(DWORD pid, const char* caption)
{
    CaptionSearch search = { pid, caption, nullptr };
    const DWORD start = GetTickCount();
    while (search.found == nullptr && GetTickCount() - start < 20000) {
        EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr)
            Sleep(50);
    }
    return search.found;
}

// The top-level dialog of this caption, waited for with a bound.
HWND WaitForDialog(const char* caption)
{
    for (int i = 0; i < 500; ++i) {
        HWND dialog = FindWindowA("#32770", caption);
        if (dialog != nullptr && IsWindowVisible(dialog))
            return dialog;
        Sleep(20);
    }
    return nullptr;
}

// The caption of the page on top of a property sheet: its visible page window's text.
std::string ActivePageCaption(HWND sheet)
{
    for (HWND page = FindWindowExA(sheet, nullptr, "#32770", nullptr); page != nullptr;
         page = FindWindowExA(sheet, page, "#32770", nullptr)) {
        if (IsWindowVisible(page)) {
            char text[64] = "";
            GetWindowTextA(page, text, sizeof text);
            return text;
        }
    }
    return "";
}

}  // namespace

// The File menu reaches the session dialogs: Connect, Quick Connect and Open URL open and close.
// The session database goes to a temporary folder for the run.
TEST(QuillonSmoke, FileMenuOpensSessionDialogs)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "quillon-smoke-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const char* globalKey = "Software\\Ostrand Works\\Quillon\\Global";
    HKEY key = nullptr;
    char previous[MAX_PATH] = "";
    DWORD previousSize = sizeof previous;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, globalKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    const bool hadPrevious = RegQueryValueExA(key, "Session Database Path", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(previous), &previousSize) == ERROR_SUCCESS;
    const std::string base = folder + "\\Quillon";
    RegSetValueExA(key, "Session Database Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(base.c_str()),
                   static_cast<DWORD>(base.size() + 1));

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr);
    const struct
    {
        UINT command;
        const char* caption;
        const char* shot;
    } commands[] = {
        { 32800, "Connect", "quillon_connect" },
        { 32801, "Quick Connect", "quillon_quick_connect" },
        { 32802, "Open URL", "quillon_open_url" },
    };
    for (const auto& c : commands) {
        PostMessageA(frame, WM_COMMAND, c.command, 0);
        HWND dialog = WaitForCaption(app.process_id(), c.caption);
        ASSERT_NE(dialog, nullptr) << c.caption << "; windows:" << Captions(app.process_id());
        EXPECT_TRUE(app.wait_until_painted(dialog));
        EXPECT_FALSE(testenv::save_screenshot(dialog, c.shot).empty());
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        const DWORD start = GetTickCount();
        while (IsWindow(dialog) && GetTickCount() - start < 20000)
            Sleep(20);
        EXPECT_FALSE(IsWindow(dialog)) << c.caption;
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);

    if (hadPrevious)
        RegSetValueExA(key, "Session Database Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(previous),
                       static_cast<DWORD>(strlen(previous) + 1));
    else
        RegDeleteValueA(key, "Session Database Path");
    RegCloseKey(key);
    for (const char* ext : { ".dat", ".idx" })
        DeleteFileA((base + ext).c_str());
    RemoveDirectoryA(folder.c_str());
}

// The Options menu reaches the Global Configuration sheet and its File Types page.
TEST(QuillonSmoke, OptionsMenuOpensTheGlobalConfiguration)
{
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr);

    struct Case
    {
        UINT command;
        const char* page;
        const char* picture;
    };
    // The commands of the Options menu.
    for (const Case& c : { Case{ ID_OPTIONS_GLOBAL, "General", "quillon-options-global" },
                           Case{ ID_OPTIONS_FILE_TYPES, "File Types", "quillon-options-file-types" } }) {
        SCOPED_TRACE(c.picture);
        PostMessageA(frame, WM_COMMAND, c.command, 0);
        HWND sheet = WaitForDialog("Global Configuration");
        ASSERT_NE(sheet, nullptr) << "the sheet did not open";
        EXPECT_EQ(ActivePageCaption(sheet), c.page);
        EXPECT_TRUE(app.wait_until_painted(sheet));
        EXPECT_FALSE(testenv::save_screenshot(sheet, c.picture).empty());
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        for (int i = 0; i < 500 && IsWindow(sheet); ++i)
            Sleep(20);
        EXPECT_FALSE(IsWindow(sheet));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}
