// ClientApp start-up and exit: the order of the steps, the command line, the failures that show
// a message, the single instance and the settings written at exit and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "config/global_configuration.h"
#include "framework/prompt_hook.h"
#include "recent_session_list.h"
#include "shell_harness.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;

namespace {

// Step names in the order start-up reports them through m_trace. The test compares the whole list
// as one string, so a step added, dropped or moved in start-up must change here too. Counted from
// one, "sockets" is 2, "version" 7 and "clipboard-formats" 13, the numbers the failure test below
// refers to.
const std::vector<std::string> kStartupSteps = {
    "ole", "sockets", "3d-controls", "registry-key", "profile-settings", "recent-sessions", "version",
    "single-instance", "window-class", "templates", "global-configuration", "main-frame", "clipboard-formats",
    "file-types", "image-list-objects", "timer", "local-window", "image-lists", "command-line",
};
const std::vector<std::string> kExitSteps = {
    "exit:timer", "exit:image-lists", "exit:file-types", "exit:global-configuration", "exit:change-notification",
    "exit:remote-file-cache", "exit:session-database", "exit:window-class", "exit:framework",
};

// Puts a space after each step, so two lists compare as one string and a mismatch prints as one
// readable line.
std::string Joined(const std::vector<std::string>& steps)
{
    std::string text;
    for (const std::string& step : steps)
        text += step + " ";
    return text;
}

}  // namespace

TEST_F(ShellTest, StartsAndExitsInTheirOrder)
{
    ASSERT_TRUE(Start()) << Joined(m_trace);
    EXPECT_EQ(Joined(m_trace), Joined(kStartupSteps));
    ASSERT_NE(m_main, nullptr);
    char className[64] = "";
    ::GetClassNameA(m_main->m_hWnd, className, sizeof className);
    EXPECT_STREQ(className, "Quillon_MainFrame");
    EXPECT_EQ(m_main->GetTitle(), "Quillon");
    EXPECT_NE(m_app->m_remoteClipboardFormat, 0u);
    EXPECT_NE(m_app->m_localClipboardFormat, 0u);
    EXPECT_NE(m_app->GetMIMETypeManager(), nullptr);
    EXPECT_NE(m_app->GetTimerId(), 0u) << "the local window's folder is watched";
    m_app->WatchLocalFolder(nullptr);
    EXPECT_EQ(m_app->GetTimerId(), 0u) << "no folder watched, no session: no timer";
    // The system's temporary folder without its trailing backslash.
    const CString cache = m_app->GetGlobalConfiguration()->m_cacheDirectory.m_value;
    // Must come before the backslash check: Right(1) of an empty string is not a backslash either,
    // so an unset directory would pass it.
    ASSERT_FALSE(cache.IsEmpty());
    EXPECT_NE(cache.Right(1), "\\");
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-main-frame").empty());

    // The trace belongs to the fixture and still holds the start-up steps. Cleared here, it holds
    // only what Exit() adds.
    m_trace.clear();
    // Exit() deletes the application and nulls m_app and m_main, so nothing below may use them.
    // TearDown then sees the null m_app and does not exit a second time.
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Joined(m_trace), Joined(kExitSteps));
    WNDCLASSA wc;
    EXPECT_FALSE(::GetClassInfoA(::GetModuleHandleA(nullptr), "Quillon_MainFrame", &wc)) << "class unregistered";
}

// A start-up step that fails ends start-up; steps 2, 7 and 13 say why, the others are silent.
TEST_F(ShellTest, StartUpFailuresShowTheirMessages)
{
    struct Case
    {
        const char* step;          // made to fail
        bool oldSystem;            // the version record names Windows 3.1 (platform 0) instead
        const char* message;       // the start of the message, or null for none
        const char* lastStep;      // the last step the trace shows
    };
    const Case cases[] = {
        { "sockets", false, "Windows sockets initialization failed.", "sockets" },
        { "version", false, nullptr, "version" },
        { nullptr, true, "Sorry, this version of Quillon will only work under\nMicrosoft Windows 95 and Microsoft "
                         "Windows NT version 4.0.\n\n", "version" },
        { "clipboard-formats", false, "Failed to register remote clipboard format.", "clipboard-formats" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step != nullptr ? c.step : "old system");
        m_trace.clear();
        // Made before Start(), which creates an application only when m_app is null. The hooks set
        // below are therefore in place when the first step runs.
        ClientApp& app = MakeApp();
        // A std::string must not be built from a null pointer, hence the test. The lambda holds
        // its own copy and compares text, not addresses.
        const std::string failing = c.step != nullptr ? c.step : "";
        app.m_failStep = [failing](const char* step) { return failing == step; };
        if (c.oldSystem) {
            // Returns TRUE so that the query itself succeeds; what ends start-up is the platform
            // it reports, not a failed call.
            app.m_versionQuery = [](OSVERSIONINFOA& version) {
                version.dwPlatformId = VER_PLATFORM_WIN32s;
                version.dwMajorVersion = 3;
                return TRUE;
            };
        }
        ScriptedPrompts prompts({ IDOK });
        EXPECT_FALSE(Start());
        ASSERT_FALSE(m_trace.empty());
        EXPECT_EQ(m_trace.back(), c.lastStep);
        if (c.message == nullptr) {
            EXPECT_TRUE(prompts.requests().empty());
        } else {
            ASSERT_EQ(prompts.requests().size(), 1u);
            // rfind with position 0 can match only at the very start, so this is a "begins with"
            // test. Text after the expected part, such as an error's details, is allowed.
            EXPECT_EQ(std::string(prompts.requests()[0].text).rfind(c.message, 0), 0u) << prompts.requests()[0].text;
            EXPECT_TRUE(prompts.requests()[0].type & MB_ICONSTOP);
        }
        // A failed start still leaves an application object to delete. The trace is checked before
        // this, as exit steps would be added behind the last start-up step.
        Exit();
    }
}

TEST(CommandLine, TheLastRequestWins)
{
    struct Case
    {
        std::vector<const char*> arguments;
        int kind;
        const char* session;
        const char* url;
    };
    const Case cases[] = {
        { {}, CommandLineRequest::kNone, "", "" },
        { { "/S" }, CommandLineRequest::kNone, "", "" },
        { { "/s", "x" }, CommandLineRequest::kUrl, "", "x" },  // "/s" is no switch: "x" is a URL
        { { "/S", "/Sites/Home" }, CommandLineRequest::kSession, "/Sites/Home", "" },
        { { "/S", "p", "ftp://host/" }, CommandLineRequest::kUrl, "p", "ftp://host/" },
        { { "ftp://host/", "/S", "p" }, CommandLineRequest::kSession, "p", "ftp://host/" },
        { { "/x" }, CommandLineRequest::kNone, "", "" },
        { { "/x", "ftp://a/", "/S" }, CommandLineRequest::kUrl, "", "ftp://a/" },
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = { "Quillon.exe" };
        std::string shown;
        for (const char* argument : c.arguments) {
            argv.push_back(argument);
            shown += std::string(argument) + " ";
        }
        SCOPED_TRACE(shown);
        // A new request for each case, since parsing leaves fields it has no argument for as they
        // were.
        CommandLineRequest request;
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), request);
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.sessionPath, c.session);
        EXPECT_EQ(request.url, c.url);
    }
}

namespace {
// A plain timer callback gets no pointer to the test, so it reports through this variable. The
// test resets it before each start.
bool s_connectSeen = false;

// Closes the Connect dialog that start-up runs modally (a timer inside its loop).
void CALLBACK CloseConnectDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = ::FindWindowA("#32770", "Connect");
    // The timer fires every 50 ms until killed, so a tick that comes before the dialog is visible
    // does nothing and a later one closes it.
    if (dialog != nullptr && ::IsWindowVisible(dialog)) {
        s_connectSeen = true;
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}
}  // namespace

// With nothing on the command line the Connect dialog opens only when so configured; "/S"
// alone asks for nothing either.
TEST_F(ShellTest, ConnectDialogOnStartupWhenConfigured)
{
    for (DWORD configured : { 0u, 1u }) {
        SCOPED_TRACE(configured);
        SetDword("Global", "Connect Dialog on Startup", configured);
        m_arguments = { "Quillon.exe", "/S" };
        s_connectSeen = false;
        // Set before Start(), which does not return while the modal dialog is open. The timer has
        // no window, so the dialog's own message loop dispatches it to the callback.
        const UINT_PTR closer = ::SetTimer(nullptr, 0, 50, CloseConnectDialog);
        EXPECT_TRUE(Start());
        ::KillTimer(nullptr, closer);
        EXPECT_EQ(s_connectSeen, configured != 0);
        Exit();
    }
}

// Exit writes the frame's placement, the toolbar's style and arrangement and the recent
// sessions; the next start reads them back.
TEST_F(ShellTest, ExitWritesTheSettingsAndStartReadsThemBack)
{
    ASSERT_TRUE(Start());
    ::MoveWindow(m_main->m_hWnd, 40, 30, 700, 500, TRUE);
    Command(ID_TOOLBAR_FLAT);  // 2048 -> 0
    m_app->GetRecentSessionList()->Add("/Sites/Home");
    m_app->GetRecentSessionList()->Add("/Sites/Work");
    Exit();

    std::string placement, recent;
    ASSERT_TRUE(GetString("Global", "MainFrame Window Size", placement));
    // The part up to the first comma is left out of the comparison. The edges follow from
    // MoveWindow: right is 40 + 700 = 740, bottom is 30 + 500 = 530.
    EXPECT_EQ(placement.substr(placement.find(',') + 1), "1,40,30,740,530");
    // Starts at a value other than the expected 0, so a style that was not read cannot pass for
    // it.
    DWORD style = 99;
    ASSERT_TRUE(GetDword("Global", "Toolbar Style", style));
    EXPECT_EQ(style, 0u);
    EXPECT_TRUE(ValueExists("Global", "Custom ToolBar"));
    ASSERT_TRUE(GetString("Recent File List", "File1", recent));
    // The list is stored most recent first: "/Sites/Work" was added last and becomes File1.
    EXPECT_EQ(recent, "/Sites/Work");
    ASSERT_TRUE(GetString("Recent File List", "File2", recent));
    EXPECT_EQ(recent, "/Sites/Home");

    // Exit() left m_app null, so this makes a new application object. m_quillon lives until
    // TearDown, so it reads the same registry key the first one wrote.
    ASSERT_TRUE(Start());
    RECT r;
    ::GetWindowRect(m_main->m_hWnd, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.right, 740);
    EXPECT_EQ(m_main->m_toolBar.GetStyleWord(), 0u);
    EXPECT_FALSE(::GetWindowLongA(m_main->m_toolBar.m_hWnd, GWL_STYLE) & TBSTYLE_FLAT);
    EXPECT_EQ(std::string((*m_app->GetRecentSessionList())[0]), "/Sites/Work");
}

// A second start while Quillon runs minimised restores the first and ends without a window.
TEST_F(ShellTest, SecondInstanceRestoresTheFirst)
{
    ASSERT_TRUE(Start());
    m_main->ShowWindow(SW_MINIMIZE);
    testenv::pump_idle();
    // Without this the last check would prove nothing, as a window that was never minimised is not
    // iconic either.
    ASSERT_TRUE(::IsIconic(m_main->m_hWnd));

    const std::string exe = testenv::bin_dir() + "\\Quillon.exe";
    STARTUPINFOA si = { sizeof si };
    PROCESS_INFORMATION pi = {};
    // The quotes keep a path with spaces together as the program's name. The string is a separate
    // variable because CreateProcess takes a writable command line.
    std::string command = "\"" + exe + "\"";
    ASSERT_TRUE(::CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Our window answers the other process's requests while we wait.
    const bool ended = testenv::pump_until_signaled(pi.hProcess, 30000);
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    // Checked only after both handles are closed, because a failing ASSERT returns from the test
    // at once.
    ASSERT_TRUE(ended) << "the second instance did not end";
    EXPECT_EQ(code, 0u);
    // Lets messages still waiting for the first window be handled before its state is read.
    testenv::pump_idle();
    EXPECT_FALSE(::IsIconic(m_main->m_hWnd)) << "the first instance was not restored";
}
