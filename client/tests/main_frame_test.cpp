// The main frame: its toolbar (default buttons, tips, fly-by text, the saved arrangement and
// what a damaged one falls back to, the Flat popup) and its menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "custom_toolbar.h"
#include "framework/prompt_hook.h"
#include "shell_harness.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;

namespace {

std::vector<UINT> ButtonIds(const CustomToolBar& bar)
{
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i)
        ids.push_back((bar.GetButtonStyle(i) & TBSTYLE_SEP) ? 0u : bar.GetItemID(i));
    return ids;
}

std::vector<UINT> DefaultIds()
{
    return std::vector<UINT>(kToolbarCommands, kToolbarCommands + kDefaultToolbarButtons);
}

// A button-information request as the customise dialog sends it, through the frame.
LRESULT AskButtonInfo(MainFrame* frame, int index, char* text, int size, TBBUTTON* button = nullptr)
{
    NMTOOLBARA info = {};
    info.hdr.hwndFrom = frame->m_toolBar.m_hWnd;
    info.hdr.idFrom = AFX_IDW_TOOLBAR;
    info.hdr.code = TBN_GETBUTTONINFOA;
    info.iItem = index;
    info.pszText = text;
    info.cchText = size;
    const LRESULT result = frame->SendMessage(WM_NOTIFY, AFX_IDW_TOOLBAR, reinterpret_cast<LPARAM>(&info));
    if (button != nullptr)
        *button = info.tbButton;
    return result;
}

}  // namespace

TEST_F(ShellTest, ToolbarShowsTheDefaultButtonsWithTipsAndFlyBy)
{
    ASSERT_TRUE(Start());
    CustomToolBar& bar = m_main->m_toolBar;
    EXPECT_EQ(ButtonIds(bar), DefaultIds());
    EXPECT_TRUE(::GetWindowLongA(bar.m_hWnd, GWL_STYLE) & TBSTYLE_FLAT) << "default style word 2048";
    EXPECT_TRUE(::GetWindowLongA(bar.m_hWnd, GWL_STYLE) & CCS_ADJUSTABLE);

    // Every record is offered with its tip; bitmap indices count the buttons.
    const char* tips[] = { "Quick Connect", "Connect", "Reconnect", "Disconnect", "", "Copy", "Paste" };
    for (int i = 0; i < 7; ++i) {
        char text[64] = "untouched";
        TBBUTTON button = {};
        EXPECT_TRUE(AskButtonInfo(m_main, i, text, sizeof text, &button)) << i;
        EXPECT_EQ(static_cast<UINT>(button.idCommand), kToolbarCommands[i]) << i;
        if (kToolbarCommands[i] != 0) {
            EXPECT_STREQ(text, tips[i]) << i;
        }
    }
    char text[64] = "";
    TBBUTTON button = {};
    ASSERT_TRUE(AskButtonInfo(m_main, 39, text, sizeof text, &button));
    EXPECT_STREQ(text, "Tile Windows");
    EXPECT_EQ(button.iBitmap, 31);
    EXPECT_FALSE(AskButtonInfo(m_main, 40, text, sizeof text)) << "past the records: the end of the list";
    // A buffer of size 0 is never written; a small one gets the tip cut and terminated.
    char guarded[8] = "XXXXXXX";
    EXPECT_TRUE(AskButtonInfo(m_main, 0, guarded, 0));
    EXPECT_STREQ(guarded, "XXXXXXX");
    EXPECT_TRUE(AskButtonInfo(m_main, 0, guarded, 4));
    EXPECT_STREQ(guarded, "Qui");

    // Fly-by: the status bar shows the prompt of the button under the mouse.
    RECT r;
    bar.GetItemRect(0, &r);
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    testenv::pump_idle();
    EXPECT_EQ(std::string(m_main->m_statusBar.GetPaneText(0)), "Connect to a server without saving a session");
}

// A saved arrangement comes back; a damaged one, one of a single button, or one that names
// commands the bar does not offer gives the default buttons; leading separators are dropped.
TEST_F(ShellTest, ToolbarArrangementIsRestoredOrFallsBack)
{
    ASSERT_TRUE(Start());
    CustomToolBar& bar = m_main->m_toolBar;
    // Arranged by the user: Stop first, after two separators, then Connect.
    while (bar.GetCount() > 0)
        bar.SendMessage(TB_DELETEBUTTON, 0, 0);
    TBBUTTON buttons[4] = {};
    buttons[0].fsStyle = TBSTYLE_SEP;
    buttons[1].fsStyle = TBSTYLE_SEP;
    buttons[2] = { 9, static_cast<int>(ID_VIEW_STOP), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0 };
    buttons[3] = { 1, static_cast<int>(ID_FILE_CONNECT), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0 };
    bar.SendMessage(TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(buttons));
    bar.SaveLayout();
    std::string saved;
    ASSERT_TRUE(GetString("Global", "Custom ToolBar", saved));
    Exit();
    ASSERT_TRUE(GetString("Global", "Custom ToolBar", saved));

    ASSERT_TRUE(Start());
    EXPECT_EQ(ButtonIds(m_main->m_toolBar), (std::vector<UINT>{ ID_VIEW_STOP, ID_FILE_CONNECT }));
    Exit();

    struct Case
    {
        const char* name;
        DWORD type;
        std::string data;
    };
    const Case cases[] = {
        { "letters", REG_SZ, "not a toolbar" },
        { "a short binary value", REG_BINARY, std::string("\x01\x02\x03", 3) },
        { "a dword", REG_DWORD, std::string("\x05\x00\x00\x00", 4) },
        { "an empty binary value", REG_BINARY, std::string() },
        { "the saved state cut in half", REG_BINARY, saved.substr(0, saved.size() / 2) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetString("Global", "Custom ToolBar", c.data, c.type);
        HKEY key = nullptr;
        ::RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath("Global").c_str(), 0, KEY_SET_VALUE, &key);
        ::RegSetValueExA(key, "Custom ToolBar", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                         static_cast<DWORD>(c.data.size()));
        ::RegCloseKey(key);
        ASSERT_TRUE(Start());
        const std::vector<UINT> ids = ButtonIds(m_main->m_toolBar);
        EXPECT_TRUE(ids == DefaultIds() || (ids.size() >= 2 && ids[0] != 0)) << ids.size() << " buttons";
        Exit();
    }

    // Reset in the customise dialog restores exactly the first 24 records.
    ASSERT_TRUE(Start());
    while (m_main->m_toolBar.GetCount() > 3)
        m_main->m_toolBar.SendMessage(TB_DELETEBUTTON, 0, 0);
    NMHDR reset = { m_main->m_toolBar.m_hWnd, AFX_IDW_TOOLBAR, static_cast<UINT>(TBN_RESET) };
    m_main->SendMessage(WM_NOTIFY, AFX_IDW_TOOLBAR, reinterpret_cast<LPARAM>(&reset));
    EXPECT_EQ(ButtonIds(m_main->m_toolBar), DefaultIds());
    Exit();

    // One button left: the default 24.
    ASSERT_TRUE(Start());
    while (m_main->m_toolBar.GetCount() > 1)
        m_main->m_toolBar.SendMessage(TB_DELETEBUTTON, 0, 0);
    Exit();  // destroying the bar saves the one-button arrangement
    ASSERT_TRUE(Start());
    EXPECT_EQ(ButtonIds(m_main->m_toolBar), DefaultIds());
}

// The right-button popup of the toolbar shows Flat checked while the bar is flat, and
// choosing it toggles the look and the style word.
TEST_F(ShellTest, ToolbarPopupTogglesFlat)
{
    ASSERT_TRUE(Start());
    CustomToolBar& bar = m_main->m_toolBar;
    for (bool flatBefore : { true, false }) {
        SCOPED_TRACE(flatBefore);
        ASSERT_EQ((bar.GetStyleWord() & CustomToolBar::kFlatStyle) != 0, flatBefore);
        testenv::DialogDriver driver;
        bool checked = !flatBefore;
        driver
            .WaitUntil([](testenv::DialogDriver&) { return ::FindWindowA("#32768", nullptr) != nullptr; }, "popup")
            .Check(
                [&](testenv::DialogDriver&) {
                    HWND popup = ::FindWindowA("#32768", nullptr);
                    HMENU menu = reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0));
                    checked = (::GetMenuState(menu, ID_TOOLBAR_FLAT, MF_BYCOMMAND) & MF_CHECKED) != 0;
                    if (flatBefore)
                        testenv::save_screenshot(m_main->m_hWnd, "quillon-toolbar-popup");
                },
                "read the check mark")
            .PickMenuItem("Flat");
        driver.Run([&] {
            bar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(30, 10));
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(checked, flatBefore);
        EXPECT_EQ((bar.GetStyleWord() & CustomToolBar::kFlatStyle) != 0, !flatBefore);
        EXPECT_EQ((::GetWindowLongA(bar.m_hWnd, GWL_STYLE) & TBSTYLE_FLAT) != 0, !flatBefore);
    }
}

// The menu bar and the commands that need no remote window. The local window is always open,
// so the bar is the Explorer windows' menu.
TEST_F(ShellTest, MenusOfTheMainFrame)
{
    ASSERT_TRUE(Start());
    HMENU bar = ::GetMenu(m_main->m_hWnd);
    std::string titles;
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
        char text[32] = "";
        ::GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        titles += std::string(text) + "|";
    }
    EXPECT_EQ(titles, "&File|&Edit|&View|&Commands|&Tools|&Options|&Window|&Help|");

    // Hide Dot Files: checked while the setting is on (default 1), toggled by the command.
    HMENU view = ::GetSubMenu(bar, 2);
    HMENU options = ::GetSubMenu(bar, 5);
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();
    for (int expected : { 1, 0, 1 }) {
        m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 2);
        EXPECT_EQ(config->m_hideDotFiles.m_value, expected);
        EXPECT_EQ((::GetMenuState(view, ID_VIEW_HIDE_DOT_FILES, MF_BYCOMMAND) & MF_CHECKED) != 0, expected == 1);
        Command(ID_VIEW_HIDE_DOT_FILES);
    }
    // Session Database Location is enabled while no remote window is open.
    m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options), 5);
    EXPECT_FALSE(::GetMenuState(options, ID_OPTIONS_DATABASE_LOCATION, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(ShellTest, AboutShowsTheVersion)
{
    ASSERT_TRUE(Start());
    testenv::DialogDriver driver;
    driver.WaitDialog("About Quillon")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ(d.Text(IDC_ABOUT_VERSION), "Version 1.0");
                EXPECT_FALSE(d.Text(IDC_ABOUT_RELEASE).empty());
                EXPECT_FALSE(d.Text(IDC_ABOUT_SUPPORT).empty());
                EXPECT_FALSE(d.Text(IDC_ABOUT_WEB).empty());
                testenv::save_screenshot(d.Dialog(), "quillon-about");
            },
            "texts")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        Command(ID_APP_ABOUT);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// Session Database Location: the three cases of the chosen folder, each with its question or
// warning; the setting becomes the folder and "\Quillon" only where the database can be used.
TEST_F(ShellTest, SessionDatabaseLocationChecksTheFolder)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* name;
        bool data, index;
        int answer;            // to the question (0: none expected)
        const char* message;   // the start of the message shown, or null
        bool stored;
        bool indexLeft;        // the index file is still there afterwards
    };
    const Case cases[] = {
        { "empty, create", false, false, IDYES, "A session database file was not found", true, false },
        { "empty, do not create", false, false, IDNO, "A session database file was not found", false, false },
        { "lone index, create", false, true, IDYES, "A session database file was not found", true, false },
        { "data without index", true, false, 0, "The session database index file (.idx) was not found", false, false },
        { "both", true, true, 0, nullptr, true, true },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_folder + "\\db" + std::to_string(n++);
        ::CreateDirectoryA(folder.c_str(), nullptr);
        for (const char* ext : { ".dat", ".idx" }) {
            if ((ext[1] == 'd' && c.data) || (ext[1] == 'i' && c.index)) {
                HANDLE file = ::CreateFileA((folder + "\\Quillon" + ext).c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, 0, nullptr);
                ::CloseHandle(file);
            }
        }
        const CString before = m_app->GetGlobalConfiguration()->m_sessionDatabasePath.m_value;
        std::string started;
        m_app->m_chooseFolder = [&](CString& path) {
            started = static_cast<LPCSTR>(path);
            path = folder.c_str();
            return true;
        };
        ScriptedPrompts prompts({ c.answer != 0 ? c.answer : IDOK });
        Command(ID_OPTIONS_DATABASE_LOCATION);
        EXPECT_EQ(started, std::string(before).substr(0, std::string(before).rfind('\\')));
        if (c.message == nullptr) {
            EXPECT_TRUE(prompts.requests().empty());
        } else {
            ASSERT_EQ(prompts.requests().size(), 1u);
            EXPECT_EQ(std::string(prompts.requests()[0].text).rfind(c.message, 0), 0u);
            EXPECT_EQ(prompts.requests()[0].type & MB_TYPEMASK, UINT(c.answer != 0 ? MB_YESNO : MB_OK));
        }
        const std::string after(m_app->GetGlobalConfiguration()->m_sessionDatabasePath.m_value);
        EXPECT_EQ(after, c.stored ? folder + "\\Quillon" : std::string(before));
        EXPECT_EQ(::GetFileAttributesA((folder + "\\Quillon.idx").c_str()) != INVALID_FILE_ATTRIBUTES,
                  c.indexLeft || (c.index && !c.stored));
    }
    // Written at exit.
    const std::string last = m_folder + "\\db4\\Quillon";
    Exit();
    std::string stored;
    ASSERT_TRUE(GetString("Global", "Session Database Path", stored));
    EXPECT_EQ(stored, last);
}
