// Connect, Quick Connect and Open URL open a remote window (tree, list and log panes) and hand
// it what was chosen; a recording handler stands in for the connection. The remote frame keeps
// its pane state in "Remote ExplorerFrame State", and Ctrl+L removes and re-creates the log.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "config/session_database.h"
#include "debug_view.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "framework/doctemplate.h"
#include "framework/prompt_hook.h"
#include "remote_document.h"
#include "shell_harness.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;

namespace {

// Records what each remote window was asked to open.
class RecordingHandler : public RemoteSessionHandler
{
public:
    // SetSessionHandler returns the handler it replaces, and the destructor puts that one back.
    // Handlers therefore have to be destroyed in the reverse order of their making, which a local
    // variable in each test gives.
    RecordingHandler() { m_previous = RemoteDocument::SetSessionHandler(this); }
    ~RecordingHandler() override { RemoteDocument::SetSessionHandler(m_previous); }

    // The request is recorded before the answer goes back, so a refused one shows up in calls as
    // well. LoadSession and OpenUrl work the same way.
    BOOL OpenSession(RemoteDocument& document, LPCSTR path) override
    {
        calls.push_back("session " + std::string(path));
        documents.push_back(&document);
        return answer;
    }
    BOOL LoadSession(RemoteDocument& document, const SessionConfiguration& session) override
    {
        // The port is a number in the session, so it is turned into text here: host
        // ftp.example.org with port 2121 becomes "configuration ftp.example.org:2121".
        calls.push_back("configuration " + std::string(session.m_hostAddress) + ":" +
                        std::to_string(session.m_hostPort));
        documents.push_back(&document);
        return answer;
    }
    BOOL OpenUrl(RemoteDocument& document, LPCSTR url) override
    {
        calls.push_back("url " + std::string(url));
        documents.push_back(&document);
        return answer;
    }

    std::vector<std::string> calls;
    // Grows in step with calls, so the same index in both belongs to one request. The pointers are
    // not owned and can outlive the windows they came from.
    std::vector<RemoteDocument*> documents;
    // What the three overrides return. Set to FALSE it plays a session that cannot be opened, and
    // OpenUrlWindow then gives back null.
    BOOL answer = TRUE;

private:
    RemoteSessionHandler* m_previous;
};

// The helpers read m_app and m_main, so a test calls them after Start and before Exit.
class RemoteWindowTest : public ShellTest
{
protected:
    int RemoteCount()
    {
        int count = 0;
        CMultiDocTemplate* remote = m_app->GetRemoteTemplate();
        // GetNextDoc moves pos on by reference and its returned document is dropped; pos turns
        // null after the last document, which ends the loop. With no document open the count is 0.
        for (POSITION pos = remote->GetFirstDocPosition(); pos != nullptr; remote->GetNextDoc(pos))
            ++count;
        return count;
    }
    // Gives null when no child window is active or when the active one is another kind of frame;
    // ExpectRemotePanes reports that as a failure.
    ExplorerTriFrame* ActiveRemoteFrame() { return dynamic_cast<ExplorerTriFrame*>(m_main->MDIGetActive()); }

    // The frame shows the three panes of a remote window.
    void ExpectRemotePanes(ExplorerTriFrame* frame, bool logShown = true)
    {
        // A fatal failure returns from this helper alone, before the lines below reach through a
        // null frame.
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(dynamic_cast<ExplorerTreeView*>(frame->GetTreeView()), nullptr);
        EXPECT_NE(dynamic_cast<ExplorerListView*>(frame->GetListView()), nullptr);
        // Compares in both directions: a log pane that is there although logShown is false fails
        // just like a missing one.
        EXPECT_EQ(frame->GetLogView() != nullptr, logShown);
        if (logShown) {
            EXPECT_NE(dynamic_cast<DebugView*>(frame->GetLogView()), nullptr);
        }
    }
};

// Finds the first direct child of the tree view class, or null when the dialog has none.
HWND FindTree(HWND dialog)
{
    return ::FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
}

// Returns the first direct child whose text equals name exactly, case included, or null when none
// does. The parent is expanded first so that a tree which fills its nodes on demand has its
// children before the walk.
HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const char* name)
{
    TreeView_Expand(tree, parent, TVE_EXPAND);
    for (HTREEITEM item = TreeView_GetChild(tree, parent); item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
        char text[128] = "";
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        // The size counts the ending zero, so at most 127 characters of an item's text are
        // compared.
        tv.cchTextMax = sizeof text;
        ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        if (std::string(text) == name)
            return item;
    }
    return nullptr;
}

}  // namespace

TEST_F(RemoteWindowTest, ConnectOpensTheChosenSession)
{
    ASSERT_TRUE(Start());
    {
        // The inner block ends the life of this database object before the dialog is opened on the
        // stored session.
        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        const DWORD work = database.CreateFolder(database.GetRootId(), "Work", FALSE);
        SessionConfiguration session(0);
        session.m_name = "A";
        session.m_hostAddress = "a.example";
        ASSERT_NE(database.CreateSession(work, session, FALSE), 0u);
    }
    RecordingHandler handler;
    testenv::DialogDriver driver;
    // The steps are laid down before Run issues the command, so they are ready when the dialog
    // appears.
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [](testenv::DialogDriver& d) {
                HWND tree = FindTree(d.Dialog());
                HTREEITEM work = ChildNamed(tree, TreeView_GetRoot(tree), "Work");
                // A failed ASSERT inside the lambda leaves the lambda, not the test; the checks
                // after Run decide the rest.
                ASSERT_NE(work, nullptr);
                HTREEITEM a = ChildNamed(tree, work, "A");
                ASSERT_NE(a, nullptr);
                // The handler is later handed "/Work/A": the path is made of the names below the
                // root, and the root's own name is not part of it.
                TreeView_SelectItem(tree, a);
            },
            "pick Work/A")
        .Click(IDC_CONNECT)
        .ExpectClosed();
    driver.Run([&] {
        Command(ID_FILE_CONNECT);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // Comparing the whole vector also proves that the window asked for one session and no more.
    ASSERT_EQ(handler.calls, std::vector<std::string>{ "session /Work/A" });
    EXPECT_EQ(RemoteCount(), 1);
    ExpectRemotePanes(ActiveRemoteFrame());
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-window").empty());
}

TEST_F(RemoteWindowTest, QuickConnectAndOpenUrlOpenRemoteWindows)
{
    ASSERT_TRUE(Start());
    RecordingHandler handler;
    {
        testenv::DialogDriver driver;
        driver.WaitDialog("Quick Connect").Type(IDC_HOST, "ftp.example.org").Type(IDC_PORT, "2121").Click(IDOK)
            .ExpectClosed();
        driver.Run([&] {
            Command(ID_FILE_QUICK_CONNECT);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    {
        testenv::DialogDriver driver;
        // This dialog takes its URL in the control with the same id as the host field of Quick
        // Connect.
        driver.WaitDialog("Open URL").Type(IDC_HOST, "ftp://user@ftp.example.net/pub/").Click(IDOK).ExpectClosed();
        driver.Run([&] {
            Command(ID_FILE_OPEN_URL);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    // Both the order and the number of requests count. The expected vector stands in extra
    // parentheses because the comma between its braces would otherwise split the macro's
    // arguments.
    EXPECT_EQ(handler.calls,
              (std::vector<std::string>{ "configuration ftp.example.org:2121", "url ftp://user@ftp.example.net/pub/" }));
    EXPECT_EQ(RemoteCount(), 2);
    ExpectRemotePanes(ActiveRemoteFrame());

    // A URL the window cannot open leaves no window behind (command line or dialog alike).
    handler.answer = FALSE;
    EXPECT_EQ(m_app->OpenUrlWindow("ftp://unreachable.example/"), nullptr);
    // Pending messages run first, so that a close which finishes through the message queue is done
    // before the count.
    testenv::pump_idle();
    EXPECT_EQ(RemoteCount(), 2);
}

// The command line: "/S path" opens the session, a URL the URL; the last request wins.
TEST_F(RemoteWindowTest, CommandLineOpensASessionOrAUrl)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string call;
    };
    // Each case expects a single call, so a request overtaken by a later one must not reach the
    // handler at all. In the third case the URL comes first and "/S /Home" last, and just the
    // session is opened.
    const Case cases[] = {
        { { "/S", "/Work/A" }, "session /Work/A" },
        { { "/S", "/Work/A", "ftp://host.example/" }, "url ftp://host.example/" },
        { { "ftp://host.example/", "/S", "/Home" }, "session /Home" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Has to be in place before Start, which handles the command line and so has made the call
        // by the time it returns. A new handler for each case begins with an empty record.
        RecordingHandler handler;
        // The program's name takes the first place, as on a real command line. Assigning the list
        // anew drops the arguments of the case before.
        m_arguments = { "Quillon.exe" };
        m_arguments.insert(m_arguments.end(), c.arguments.begin(), c.arguments.end());
        ASSERT_TRUE(Start());
        EXPECT_EQ(handler.calls, std::vector<std::string>{ c.call });
        EXPECT_EQ(RemoteCount(), 1);
        // Ends this run so that the next pass can call Start again, while the handler is still
        // installed.
        Exit();
    }
}

// The default handler refuses a URL that is no FTP address: nothing stays open.
TEST_F(RemoteWindowTest, AnUnusableUrlLeavesNoWindow)
{
    m_arguments = { "Quillon.exe", "not a url" };
    ASSERT_TRUE(Start());
    EXPECT_EQ(RemoteCount(), 0);
    // No recording handler is installed here, so the default one takes the URL: the document keeps
    // it whole, and the title shows the host alone.
    auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenUrlWindow("ftp://files.example.com/pub"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->m_url, "ftp://files.example.com/pub");
    EXPECT_EQ(document->GetTitle(), "files.example.com");
    EXPECT_NE(document->GetHandleId(), 0u);
}

// Global Configuration and Hide Dot Files reach every open document; Session Database Location
// refuses while a remote window is open.
TEST_F(RemoteWindowTest, SettingsChangesReachTheDocuments)
{
    ASSERT_TRUE(Start());
    auto* first = dynamic_cast<FileSystemDocument*>(m_app->OpenDocumentFile("/One"));
    auto* second = dynamic_cast<FileSystemDocument*>(m_app->OpenDocumentFile("/Two"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->GetHandleId(), second->GetHandleId());
    Command(ID_VIEW_HIDE_DOT_FILES);
    // Exactly 1, so a command that told the same document twice would fail too.
    EXPECT_EQ(first->GetSettingsChangeCount(), 1);
    EXPECT_EQ(second->GetSettingsChangeCount(), 1);

    // The command is greyed; reached anyway, it refuses before the folder browser.
    HMENU options = ::GetSubMenu(::GetMenu(m_main->m_hWnd), 6);  // the Explorer menu's Options
    // A popup's items are brought up to date when it is about to open. Sending the message runs
    // that update without showing the menu.
    m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options), 6);
    EXPECT_TRUE(::GetMenuState(options, ID_OPTIONS_DATABASE_LOCATION, MF_BYCOMMAND) & MF_GRAYED);
    ScriptedPrompts prompts({ IDOK });
    bool browsed = false;
    // The assignment is also the returned value: the lambda notes that it was called and reports a
    // folder as chosen.
    m_app->m_chooseFolder = [&](CString&) { return browsed = true; };
    m_app->OnSessionDatabaseLocation();
    EXPECT_FALSE(browsed);
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_STREQ(prompts.requests()[0].text, "You must close all sessions before changing the configuration location.");
}

// The remote frame's state: defaults "1,1000,200", written back on close; a row height of -1
// opens without the log pane and Ctrl+L brings it back at a quarter of the height, empty and
// with "Log Buffer Size" as its limit.
TEST_F(RemoteWindowTest, FrameStateAndTheLogPane)
{
    // Written before Start so that the run picks it up; the same limit is expected again from the
    // log that Ctrl+L creates later.
    SetDword("Global", "Log Buffer Size", 321);
    ASSERT_TRUE(Start());
    ASSERT_NE(m_app->OpenDocumentFile("/One"), nullptr);
    ExplorerTriFrame* frame = ActiveRemoteFrame();
    ExpectRemotePanes(frame);
    auto* log = dynamic_cast<DebugView*>(frame->GetLogView());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetStore().GetMaxLines(), 321);
    {
        // The default row of 1000 does not hide the log in a smaller window: it opens in view.
        RECT shown = {};
        ::GetWindowRect(log->GetSafeHwnd(), &shown);
        RECT outer = {};
        ::GetClientRect(frame->m_outer.m_hWnd, &outer);
        // The check below means something just while the pane area is lower than the stored row of
        // 1000; otherwise that row would fit anyway.
        ASSERT_LT(outer.bottom, 1000);
        EXPECT_GE(shown.bottom - shown.top, 48) << "log pane height";
        EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-log-first").empty());
    }
    // Row 0 is the part above the log and column 0 is the tree. 150 and 120 come back as the
    // second and third numbers of the saved "1,150,120".
    frame->m_outer.SetRowInfo(0, 150, 0);
    frame->m_outer.RecalcLayout();
    frame->m_panes.SetColumnInfo(0, 120, 0);
    frame->m_panes.RecalcLayout();
    frame->SendMessage(WM_CLOSE, 0, 0);
    testenv::pump_idle();
    // The state is checked twice: in memory once the frame has closed, and in the registry after
    // Exit. Past the close, frame and log no longer point to live windows and are fetched anew.
    EXPECT_EQ(std::string(m_app->GetGlobalConfiguration()->m_remoteExplorerFrameState.m_text.m_value), "1,150,120");
    Exit();
    std::string state;
    ASSERT_TRUE(GetString("Global", "Remote ExplorerFrame State", state));
    EXPECT_EQ(state, "1,150,120");

    // Written between two runs, so the next Start reads it and the exit of the earlier run cannot
    // overwrite it.
    SetString("Global", "Remote ExplorerFrame State", "1,-1,-1");
    ASSERT_TRUE(Start());
    ASSERT_NE(m_app->OpenDocumentFile("/One"), nullptr);
    frame = ActiveRemoteFrame();
    ExpectRemotePanes(frame, false);
    int width = 0, minimum = 0;
    frame->m_panes.GetColumnInfo(0, width, minimum);
    RECT client;
    ::GetClientRect(frame->m_hWnd, &client);
    // The margin is 8 pixels: a client area 800 wide expects 200 and accepts 192 to 208.
    EXPECT_NEAR(width, client.right / 4, 8) << "a tree width of -1 gives a quarter";
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-without-log").empty());

    frame->SendMessage(WM_COMMAND, ID_VIEW_LOG, 0);  // Ctrl+L
    testenv::pump_idle();
    ExpectRemotePanes(frame, true);
    // The pane was created anew, so its view has to be asked for again.
    log = dynamic_cast<DebugView*>(frame->GetLogView());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetStore().GetCount(), 0);
    EXPECT_EQ(log->GetStore().GetMaxLines(), 321);
    int top = 0;
    frame->m_outer.GetRowInfo(0, top, minimum);
    RECT outer;
    ::GetClientRect(frame->m_outer.m_hWnd, &outer);
    // GetRowInfo gives the height of the part above the log, hence three quarters: in an area 400
    // high the row is about 300 and the log gets the rest.
    EXPECT_NEAR(top, outer.bottom * 3 / 4, 8);
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-log-back").empty());

    // And off again; the state keeps -1 for the row.
    frame->SendMessage(WM_COMMAND, ID_VIEW_LOG, 0);
    testenv::pump_idle();
    ExpectRemotePanes(frame, false);
    frame->SendMessage(WM_CLOSE, 0, 0);
    testenv::pump_idle();
    EXPECT_EQ(m_app->GetGlobalConfiguration()->m_remoteExplorerFrameState.m_values[1], -1);
}

// Damaged frame states open the window with the defaults (or the values that could be read);
// nothing is lost and the state is written back whole on close.
TEST_F(RemoteWindowTest, DamagedFrameStatesFallBack)
{
    struct Case
    {
        const char* name;
        DWORD type;
        // A std::string because one case holds zero bytes, which a plain C string would end at.
        // Its size is what gets stored, without an ending zero, so the empty case stores no bytes.
        std::string text;
        bool logShown;
    };
    // Any negative row here hides the log as -1 does, while a huge one is treated like the default
    // of 1000 and leaves it in view.
    const Case cases[] = {
        { "letters", REG_SZ, "abc", true },
        { "a number of the wrong type", REG_DWORD, std::string("\x07\x00\x00\x00", 4), true },
        { "negative values", REG_SZ, "1,-5,-7", false },
        { "huge values", REG_SZ, "1,99999999,99999999", true },
        { "empty", REG_SZ, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY key = nullptr;
        // The registry is written directly because the cases choose the value's type themselves.
        // The call opens the key when it already exists, as it does on later passes.
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath("Global").c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ::RegSetValueExA(key, "Remote ExplorerFrame State", 0, c.type, reinterpret_cast<const BYTE*>(c.text.data()),
                         static_cast<DWORD>(c.text.size()));
        ::RegCloseKey(key);
        ASSERT_TRUE(Start());
        ASSERT_NE(m_app->OpenDocumentFile("/One"), nullptr);
        ExplorerTriFrame* frame = ActiveRemoteFrame();
        ExpectRemotePanes(frame, c.logShown);
        int width = 0, minimum = 0;
        frame->m_panes.GetColumnInfo(0, width, minimum);
        EXPECT_GE(width, 0);
        frame->SendMessage(WM_CLOSE, 0, 0);
        Exit();
        std::string state;
        ASSERT_TRUE(GetString("Global", "Remote ExplorerFrame State", state));
        // sscanf must read three numbers, so a state written back in part or still damaged fails;
        // -99 marks a place that was not filled.
        int values[3] = { -99, -99, -99 };
        EXPECT_EQ(sscanf(state.c_str(), "%d,%d,%d", &values[0], &values[1], &values[2]), 3) << state;
    }
}

// Ctrl+L from the keyboard, through the application's own message pump, hides the log pane and
// brings it back.
TEST_F(RemoteWindowTest, CtrlLTogglesTheLogPane)
{
    // The loop below hides first and shows second, so the window has to start with its log in
    // view.
    SetString("Global", "Remote ExplorerFrame State", "1,200,150");
    ASSERT_TRUE(Start());
    ASSERT_NE(m_app->OpenDocumentFile("/One"), nullptr);
    ExplorerTriFrame* frame = ActiveRemoteFrame();
    ::MoveWindow(frame->m_hWnd, 0, 0, 800, 560, TRUE);
    ::SetForegroundWindow(m_main->m_hWnd);
    ::SetFocus(frame->GetTreeView()->m_hWnd);
    testenv::pump_idle();
    for (bool shownAfter : { false, true }) {
        SCOPED_TRACE(shownAfter);
        INPUT keys[4] = {};
        // The keys are released in the reverse order of pressing, so Ctrl is not left down for the
        // next pass.
        const WORD sequence[4][2] = { { VK_CONTROL, 0 }, { 'L', 0 }, { 'L', KEYEVENTF_KEYUP },
                                      { VK_CONTROL, KEYEVENTF_KEYUP } };
        for (int i = 0; i < 4; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = sequence[i][0];
            keys[i].ki.dwFlags = sequence[i][1];
        }
        // Injected keys go to the window that has the keyboard focus, which is why the main window
        // was brought to the front and the tree focused above. A result below 4 means that some
        // events were not accepted.
        ASSERT_EQ(::SendInput(4, keys, sizeof(INPUT)), 4u);
        // The application's pump: accelerators are translated on the way.
        testenv::pump_through([&] { m_app->PumpMessage(); },
                              [&] { return (frame->GetLogView() != nullptr) == shownAfter; }, 5000);
        // Checked again because the pump also ends at its limit, with the pane unchanged.
        EXPECT_EQ(frame->GetLogView() != nullptr, shownAfter);
        // Repaints the window and its children at once, so that the screenshot shows the new
        // layout.
        m_main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testenv::pump_idle();
        EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, shownAfter ? "quillon-ctrl-l-shown" : "quillon-ctrl-l-hidden").empty());
    }
}

// Documents are found by their 32-bit handle ids, given one after the other and never 0; a
// pointer is trusted only while it is an open document with that id.
TEST_F(RemoteWindowTest, HandleIdsFindTheOpenDocuments)
{
    ASSERT_TRUE(Start());
    auto* first = dynamic_cast<FileSystemDocument*>(m_app->OpenDocumentFile("/One"));
    auto* second = dynamic_cast<FileSystemDocument*>(m_app->OpenDocumentFile("/Two"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->GetHandleId(), 0u);
    // Holds because no other document is created between the two openings.
    EXPECT_EQ(second->GetHandleId(), first->GetHandleId() + 1);
    EXPECT_EQ(m_app->FindRemoteDocument(first->GetHandleId()), first);
    EXPECT_EQ(m_app->FindRemoteDocument(second->GetHandleId()), second);
    EXPECT_EQ(m_app->FindRemoteDocument(0), nullptr);
    EXPECT_TRUE(m_app->IsLiveRemoteDocument(second, second->GetHandleId()));
    // Pointer and id must belong together: an open document with another document's id is refused.
    EXPECT_FALSE(m_app->IsLiveRemoteDocument(second, first->GetHandleId()));
    // Taken before the close, since the document must not be read through afterwards.
    const DWORD closedId = first->GetHandleId();
    first->OnCloseDocument();
    testenv::pump_idle();
    EXPECT_EQ(m_app->FindRemoteDocument(closedId), nullptr);
    // The old pointer is passed as a mere value, so the lookup has to judge it without reading
    // through it.
    EXPECT_FALSE(m_app->IsLiveRemoteDocument(first, closedId)) << "a closed document's pointer is not trusted";
    auto* local = dynamic_cast<FileSystemDocument*>(m_app->GetLocalDocument());
    ASSERT_NE(local, nullptr);
    // The local document has a handle id as well, but the lookup covers remote documents alone.
    EXPECT_EQ(m_app->FindRemoteDocument(local->GetHandleId()), nullptr) << "the local window is no remote document";
}
