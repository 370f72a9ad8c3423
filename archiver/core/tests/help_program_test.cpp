// Help in the real coffer32.exe, asked for as a user asks: F1 in the main window opens the
// contents of the help file start-up requires, and closing the program closes the help.
// Wine's WinHelpA hands each request to
// the window of class "MS_WINHELP" (starting the help viewer only when there is none); this
// test owns that window and records what arrives: the command, its data and the file named.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "program_driver.h"
#include "resource_ids.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

struct HelpRequest {
    UINT command;
    LONG data;
    std::string file;
    std::string key;
};

std::vector<HelpRequest> g_requests;

// The block WinHelpA sends: sizes and offsets into itself.
struct WinHelpBlock {
    WORD size;
    WORD command;
    LONG data;
    LONG reserved;
    WORD ofs_filename;
    WORD ofs_data;
};

LRESULT CALLBACK help_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COPYDATA) {
        auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lp);
        if (cds->cbData >= sizeof(WinHelpBlock)) {
            auto *block = static_cast<const WinHelpBlock *>(cds->lpData);
            const char *base = static_cast<const char *>(cds->lpData);
            HelpRequest r = {block->command, block->data, "", ""};
            if (block->ofs_filename)
                r.file = base + block->ofs_filename;
            if (block->ofs_data)
                r.key = base + block->ofs_data;
            g_requests.push_back(r);
        }
        return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// The help viewer's window as WinHelpA looks for it.
class HelpWindowStandIn {
public:
    HelpWindowStandIn()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = help_window_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "MS_WINHELP";
        RegisterClassA(&wc);
        m_window = CreateWindowA("MS_WINHELP", "Ayuda", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        g_requests.clear();
    }
    ~HelpWindowStandIn()
    {
        DestroyWindow(m_window);
        UnregisterClassA("MS_WINHELP", GetModuleHandleA(nullptr));
    }
    bool exists() const { return m_window != nullptr; }

    // The next request other than closing the viewer, waited for while this thread pumps.
    bool next(HelpRequest *out, DWORD timeout_ms = 30000)
    {
        bool got = coffertest::wait_for([&] {
            for (const HelpRequest &r : g_requests)
                if (r.command != HELP_QUIT)
                    return true;
            return false;
        }, timeout_ms);
        if (!got)
            return false;
        for (size_t i = 0; i < g_requests.size(); i++)
            if (g_requests[i].command != HELP_QUIT) {
                *out = g_requests[i];
                g_requests.erase(g_requests.begin(), g_requests.begin() + i + 1);
                return true;
            }
        return false;
    }

private:
    HWND m_window = nullptr;
};

std::string describe(const HelpRequest &r)
{
    return "command " + std::to_string(r.command) + " data " + std::to_string(r.data) + " file " + r.file +
           " key [" + r.key + "]";
}

}  // namespace

TEST(Coffer32Help, F1OpensTheHelpFileAndClosingClosesIt)
{
    coffertest::ChildSettings settings("help-program");
    settings_write_string("ToolBar", "Buttons", "new open help", kSettingsFile);
    HelpWindowStandIn viewer;
    ASSERT_TRUE(viewer.exists());

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe"));
    HWND main = app.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(app.wait_until_painted(main));
    ASSERT_TRUE(coffertest::bring_forward(main)) << "the main window never came to the front";

    // The file every request names is the one start-up requires beside the program.
    const std::string help_file = "coffer.hlp";
    EXPECT_NE(GetFileAttributesA((testenv::bin_dir() + "\\" + help_file).c_str()), INVALID_FILE_ATTRIBUTES);

    HelpRequest r;
    coffertest::press_key(VK_F1);
    ASSERT_TRUE(viewer.next(&r)) << "F1 in the main window opened no help";
    EXPECT_EQ(r.command, UINT(HELP_FINDER)) << describe(r);
    EXPECT_EQ(r.file, help_file) << describe(r);

    testenv::save_screenshot(main, "coffer_help_f1_done");

    // closing closes the help too (a request this thread must be pumping to take)
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, app.process_id());
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(coffertest::wait_for([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }));
    CloseHandle(process);
    EXPECT_EQ(app.wait_for_exit(30000), 0);
    ASSERT_FALSE(g_requests.empty());
    EXPECT_EQ(g_requests.back().command, UINT(HELP_QUIT));
    EXPECT_EQ(g_requests.back().file, help_file);
}
