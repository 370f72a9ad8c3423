// Quillon starts, shows its main frame, and ends cleanly when the frame is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/program_runner.h"
#include "testing/screenshot.h"
#include "config/options_dialogs/options_dialogs_ids.h"

namespace {

// The real program reads the real key: for the test's duration the Connect dialog stays closed
// at start-up and the session database lives in a temporary folder; both values are put back.
class QuillonSmoke : public ::testing::Test
{
protected:
    // The program runs as a process of its own and takes its settings from the registry, so they
    // must be in place before a test starts it. The process id in the folder name keeps parallel
    // runs apart.
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_folder = std::string(temp) + "quillon-smoke-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_folder.c_str(), nullptr);
        // Opens the key or creates it. If this fails, SetUp ends before anything is saved or
        // changed, and TearDown finds nothing to restore.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrand Works\\Quillon\\Global", 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr));
        // Both values must be saved before the writes below, or TearDown would put the test's own
        // values back.
        Keep("Session Database Path");
        Keep("Connect Dialog on Startup");
        // A base path without extension: TearDown removes the .dat and .idx files of this name.
        const std::string base = m_folder + "\\Quillon";
        // The size of a REG_SZ value includes the terminating null, hence the + 1.
        RegSetValueExA(m_key, "Session Database Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(base.c_str()),
                       static_cast<DWORD>(base.size() + 1));
        const DWORD off = 0;
        RegSetValueExA(m_key, "Connect Dialog on Startup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off),
                       sizeof off);
    }
    // Runs after the test body, when its local ProgramRunner is already destroyed. A value that
    // was there gets its old type and bytes back; one that was not is deleted, so the program
    // falls back to having no such value.
    void TearDown() override
    {
        for (const Saved& saved : m_saved) {
            if (saved.existed)
                RegSetValueExA(m_key, saved.name.c_str(), 0, saved.type, saved.data.data(),
                               static_cast<DWORD>(saved.data.size()));
            else
                RegDeleteValueA(m_key, saved.name.c_str());
        }
        RegCloseKey(m_key);
        for (const char* ext : { ".dat", ".idx" })
            DeleteFileA((m_folder + "\\Quillon" + ext).c_str());
        // Succeeds only on an empty folder, so the files have to go first.
        RemoveDirectoryA(m_folder.c_str());
    }

private:
    // A registry value as it was before the test; type and data count only when existed is true.
    struct Saved
    {
        std::string name;
        bool existed;
        DWORD type;
        std::vector<BYTE> data;
    };
    void Keep(const char* name)
    {
        Saved saved{ name, false, 0, std::vector<BYTE>(1024) };
        DWORD size = static_cast<DWORD>(saved.data.size());
        saved.existed = RegQueryValueExA(m_key, name, nullptr, &saved.type, saved.data.data(), &size) == ERROR_SUCCESS;
        // Cuts the buffer to the bytes actually read, because TearDown writes back data.size()
        // bytes: a REG_DWORD shrinks from 1024 to 4.
        saved.data.resize(saved.existed ? size : 0);
        m_saved.push_back(saved);
    }
    HKEY m_key = nullptr;
    std::string m_folder;
    std::vector<Saved> m_saved;
};

}  // namespace

TEST_F(QuillonSmoke, StartsShowsMainFrameAndClosesCleanly)
{
    // Declared in the test body, so it is gone before the fixture restores the registry.
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr) << "no Quillon_MainFrame window appeared";

    char title[64] = {};
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_STREQ(title, "Quillon");
    EXPECT_TRUE(app.wait_until_painted(frame));
    EXPECT_FALSE(testenv::save_screenshot(frame, "quillon_main_frame").empty());

    // Posted, not sent: the test does not depend on the frame's handler returning, and the wait
    // below covers the whole shutdown.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}

namespace {

// Passed through EnumWindows as its LPARAM: pid and caption are the question, found is the answer
// and stays null without a match.
struct CaptionSearch
{
    DWORD pid;
    const char* caption;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match; TRUE moves on to the next window. The
// caption must match exactly, including case.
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
    // The pair holds the process id to look for and the text gathered so far.
    auto* s = reinterpret_cast<std::pair<DWORD, std::string>*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (owner == s->first && IsWindowVisible(hwnd)) {
        s->second += std::string(" \"") + text + "\"";
        char inner[256] = {};
        // Adds the text of the child with id 0xFFFF after the quoted caption. Without such a
        // child, inner stays empty and only the caption is listed.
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
    // Unsigned subtraction keeps the 20 second limit right even when the tick count wraps to zero
    // during the wait.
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
    // 500 tries 20 ms apart, so about 10 seconds before it gives up with null. Class and caption
    // alone decide the match; no process id is compared.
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
    // The pages are child dialogs of the sheet. Each search continues after the previous child,
    // and the first visible one is taken; with none visible the result is empty.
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
TEST_F(QuillonSmoke, FileMenuOpensSessionDialogs)
{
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
        { 32771, "Connect", "quillon_connect" },
        { 32772, "Quick Connect", "quillon_quick_connect" },
        { 32776, "Open URL", "quillon_open_url" },
    };
    for (const auto& c : commands) {
        // A sent message would not return while a modal dialog runs inside its handler, and the
        // test could never reach the code that closes it.
        PostMessageA(frame, WM_COMMAND, c.command, 0);
        HWND dialog = WaitForCaption(app.process_id(), c.caption);
        // On failure the message lists the windows that did appear, such as an unexpected message
        // box.
        ASSERT_NE(dialog, nullptr) << c.caption << "; windows:" << Captions(app.process_id());
        EXPECT_TRUE(app.wait_until_painted(dialog));
        EXPECT_FALSE(testenv::save_screenshot(dialog, c.shot).empty());
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        const DWORD start = GetTickCount();
        // The dialog closes in the other process some time after the post, so wait for the window
        // to disappear before sending the next command.
        while (IsWindow(dialog) && GetTickCount() - start < 20000)
            Sleep(20);
        EXPECT_FALSE(IsWindow(dialog)) << c.caption;
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}

// The Options menu reaches the Global Configuration sheet and its File Types page.
TEST_F(QuillonSmoke, OptionsMenuOpensTheGlobalConfiguration)
{
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr);

    // A menu command, the page it should bring to the top, and the screenshot's name.
    struct Case
    {
        UINT command;
        const char* page;
        const char* picture;
    };
    // The commands of the Options menu.
    for (const Case& c : { Case{ 32806, "General", "quillon-options-global" },
                           Case{ ID_OPTIONS_FILE_TYPES, "File Types", "quillon-options-file-types" } }) {
        SCOPED_TRACE(c.picture);
        PostMessageA(frame, WM_COMMAND, c.command, 0);
        HWND sheet = WaitForDialog("Global Configuration");
        ASSERT_NE(sheet, nullptr) << "the sheet did not open";
        // Both commands open a sheet with the same caption; the page on top is what tells them
        // apart.
        EXPECT_EQ(ActivePageCaption(sheet), c.page);
        EXPECT_TRUE(app.wait_until_painted(sheet));
        EXPECT_FALSE(testenv::save_screenshot(sheet, c.picture).empty());
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        // The old sheet must be gone before the next round, since WaitForDialog would otherwise
        // find it again by its caption and the page check would look at the wrong sheet.
        for (int i = 0; i < 500 && IsWindow(sheet); ++i)
            Sleep(20);
        EXPECT_FALSE(IsWindow(sheet));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    // The exit code also shows that opening and cancelling the sheets left nothing that keeps the
    // program from ending normally.
    EXPECT_EQ(app.wait_for_exit(), 0);
}
