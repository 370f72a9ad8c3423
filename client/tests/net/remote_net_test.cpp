// The remote window against a real vsftpd on loopback: a saved session opened from the command
// line shows the server's folder in tree and list and the login in the log pane; Refresh,
// Change Directory, Quote, Stop, Disconnect and Reconnect; a URL naming a file opens its parent
// and offers the file; URLs that name no FTP server give their messages.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "config/global_configuration.h"
#include "config/options_dialogs/options_dialogs_ids.h"
#include "config/session_database.h"
#include "debug_view.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/doctemplate.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/ftp_connection.h"
#include "remote_document.h"
#include "shell_harness.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"

using shelltest::Pump;
using shelltest::ShellTest;

namespace {

class RemoteNetTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RemoteDocument::SetSessionHandler(nullptr);  // these windows connect
        m_port = testenv::fixture_port("client-remote");
    }

    // Pumps until the condition holds (false after 20 s).
    bool WaitFor(const std::function<bool()>& condition)
    {
        const DWORD start = ::GetTickCount();
        while (!condition()) {
            if (::GetTickCount() - start > 20000)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            Pump();
        }
        return true;
    }
    RemoteDocument* FirstRemote()
    {
        CMultiDocTemplate* remote = m_app->GetRemoteTemplate();
        POSITION pos = remote->GetFirstDocPosition();
        return pos != nullptr ? dynamic_cast<RemoteDocument*>(remote->GetNextDoc(pos)) : nullptr;
    }
    int RemoteCount()
    {
        int count = 0;
        CMultiDocTemplate* remote = m_app->GetRemoteTemplate();
        for (POSITION pos = remote->GetFirstDocPosition(); pos != nullptr; remote->GetNextDoc(pos))
            ++count;
        return count;
    }
    ExplorerTriFrame* FrameOf(RemoteDocument* document)
    {
        POSITION pos = document->GetFirstViewPosition();
        CView* view = pos != nullptr ? document->GetNextView(pos) : nullptr;
        return view != nullptr ? dynamic_cast<ExplorerTriFrame*>(view->GetParentFrame()) : nullptr;
    }
    static std::string Names(ExplorerListView* list)
    {
        std::string names;
        for (int row = 0; row < list->GetRowCount(); ++row) {
            FileSystemCacheNode* item = list->GetRowItem(row);
            names += std::string(row != 0 ? " " : "") + (item != nullptr ? item->GetItem().GetName() : "?");
        }
        return names;
    }
    static std::string Log(ExplorerTriFrame* frame)
    {
        auto* log = dynamic_cast<DebugView*>(frame->GetLogView());
        return log != nullptr ? log->GetStore().CopyText() : std::string();
    }
    bool Idle(RemoteDocument* document)
    {
        return document->GetPendingRequest() == kRequestNone && !document->IsBusy();
    }
    void SaveSession(const char* name)
    {
        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        SessionConfiguration session(0);
        session.m_name = name;
        session.m_hostAddress = "127.0.0.1";
        session.m_useSpecifiedHostPort = 1;
        session.m_hostPort = m_port;
        session.m_userName = "anonymous";
        session.m_password = "quillon@";
        session.m_anonymous = 1;
        session.m_promptForUserName = session.m_promptForPassword = session.m_promptForAccount = 0;
        ASSERT_NE(database.CreateSession(database.GetRootId(), session, FALSE), 0u);
    }

    // The server's folder of the anonymous login (the fixture's root, not chrooted), as PWD
    // answers it.
    static std::string ServerHome()
    {
        std::string path = testenv::fixture_dir("client-remote");
        if (path.size() > 2 && path[1] == ':')
            path = path.substr(2);
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return path + "/root";
    }

    int m_port = 0;
};

TEST_F(RemoteNetTest, SavedSessionShowsTheServerFolderAndAnswersItsCommands)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    Exit();
    SetString("Global", "Remote ExplorerFrame State", "1,280,200");  // the log pane in view
    m_arguments = { "Quillon.exe", "/S", "/Loop" };
    ScriptedPrompts prompts({}, IDOK);
    ASSERT_TRUE(Start());
    RemoteDocument* document = FirstRemote();
    ASSERT_NE(document, nullptr);
    ExplorerTriFrame* frame = FrameOf(document);
    ASSERT_NE(frame, nullptr);
    auto* list = dynamic_cast<ExplorerListView*>(frame->GetListView());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&] { return document->IsSessionReady() && Idle(document) && list->GetRowCount() == 2; }))
        << static_cast<LPCSTR>(document->GetStatusText()) << " rows " << list->GetRowCount();
    EXPECT_EQ(std::string(document->GetCurrentPath()), ServerHome());
    EXPECT_EQ(Names(list), "incoming pub");
    EXPECT_EQ(std::string(document->GetStatusText()), "2 entries");
    HWND tree = frame->GetTreeView()->GetSafeHwnd();
    EXPECT_NE(TreeView_GetRoot(tree), nullptr);
    const std::string log = Log(frame);
    EXPECT_NE(log.find("> USER anonymous"), std::string::npos) << log;
    EXPECT_NE(log.find("< 230"), std::string::npos) << log;
    EXPECT_TRUE(prompts.requests().empty());
    m_main->MDIMaximize(frame);
    Pump();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-connected").empty());

    // Refresh lists again (LIST in the log once more).
    const size_t lists = Log(frame).find("> LIST");
    ASSERT_NE(lists, std::string::npos);
    Command(ID_VIEW_REFRESH);
    ASSERT_TRUE(WaitFor([&] { return Idle(document) && Log(frame).find("> LIST", lists + 1) != std::string::npos; }));
    EXPECT_EQ(Names(list), "incoming pub");

    // Change Directory to a relative name, and to one that does not exist.
    ASSERT_TRUE(document->ChangeDirectory("pub"));
    ASSERT_TRUE(WaitFor([&] { return Idle(document) && std::string(document->GetCurrentPath()) == ServerHome() + "/pub"; }));
    ASSERT_TRUE(WaitFor([&] { return Names(list) == "readme.txt"; })) << Names(list);
    // Back to the first folder: its listing is complete, so no command reaches the server.
    const size_t logBefore = Log(frame).size();
    ASSERT_EQ(document->ShowPath(ServerHome().c_str()), 1);
    EXPECT_TRUE(Idle(document));
    EXPECT_EQ(Names(list), "incoming pub");
    EXPECT_EQ(Log(frame).size(), logBefore);
    ASSERT_TRUE(document->ChangeDirectory("/nowhere"));
    ASSERT_TRUE(WaitFor([&] { return Idle(document) && !prompts.requests().empty(); }));
    EXPECT_EQ(std::string(prompts.requests()[0].text), "Change directory operation failed with '/nowhere'.");
    // The typed path is relative to the shown folder, which the server entered first; it stays.
    EXPECT_EQ(std::string(document->GetCurrentPath()), ServerHome());
    EXPECT_EQ(Names(list), "incoming pub");

    // Quote SYST: the reply dialog, then the folder confirmed and listed again.
    const size_t before = prompts.requests().size();
    ASSERT_TRUE(document->QuoteCommand("SYST"));
    ASSERT_TRUE(WaitFor([&] { return Idle(document) && document->IsCurrentPathValid(); }));
    ASSERT_GT(prompts.requests().size(), before);
    EXPECT_EQ(prompts.requests()[before].kind, PromptKind::Dialog);
    EXPECT_EQ(prompts.requests()[before].id, static_cast<UINT>(IDD_QUOTE_RESPONSE));
    EXPECT_NE(Log(frame).find("< 215"), std::string::npos);
    EXPECT_EQ(std::string(document->GetCurrentPath()), ServerHome());

    // Stop while a listing runs: the window stays and takes commands again.
    document->RefreshFolder();
    EXPECT_EQ(document->GetPendingRequest(), kRequestList);
    document->CancelRequest();
    ASSERT_TRUE(WaitFor([&] { return Idle(document); })) << static_cast<LPCSTR>(document->GetStatusText());
    EXPECT_EQ(RemoteCount(), 1);

    // Disconnect keeps the window; Reconnect logs in again.
    document->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !document->IsConnected() && Idle(document); }));
    EXPECT_EQ(std::string(document->GetStatusText()), "Not connected");
    EXPECT_EQ(RemoteCount(), 1);
    ASSERT_TRUE(document->Reconnect());
    ASSERT_TRUE(WaitFor([&] { return document->IsConnected() && Idle(document); }))
        << static_cast<LPCSTR>(document->GetStatusText());
    EXPECT_EQ(RemoteCount(), 1);
}

// A URL naming a file opens the file's folder and offers the file.
TEST_F(RemoteNetTest, UrlNamingAFileOpensItsFolderAndOffersTheFile)
{
    ScriptedPrompts prompts({}, IDOK);
    ASSERT_TRUE(Start());
    const std::string url = "ftp://127.0.0.1:" + std::to_string(m_port) + ServerHome() + "/pub/readme.txt";
    auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenUrlWindow(url.c_str()));
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(WaitFor([&] { return document->IsSessionReady() && Idle(document) && document->GetShownFolder() != nullptr &&
                                     document->GetShownFolder()->GetChildCount() == 1; }))
        << static_cast<LPCSTR>(document->GetStatusText()) << " in " << static_cast<LPCSTR>(document->GetCurrentPath())
        << "\n" << Log(FrameOf(document));
    EXPECT_EQ(std::string(document->GetCurrentPath()), ServerHome() + "/pub");
    ASSERT_EQ(document->GetOfferedFiles().size(), 1u);
    EXPECT_EQ(std::string(document->GetOfferedFiles()[0].GetName()), "readme.txt");
    EXPECT_EQ(std::string(document->GetOfferedFiles()[0].GetPath()), ServerHome() + "/pub");
    EXPECT_EQ(std::string(document->GetTitle()), "127.0.0.1");
    char caption[64] = "";
    ::GetWindowTextA(FrameOf(document)->m_hWnd, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), "127.0.0.1 - pub");
    // The file was offered through an open dialog (of its type, or of an unknown type), and
    // nothing else was asked.
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_EQ(prompts.requests()[0].kind, PromptKind::Dialog);
    EXPECT_TRUE(prompts.requests()[0].id == 192 || prompts.requests()[0].id == 193) << prompts.requests()[0].id;
}

// URLs that name no FTP server: their messages, and no window left behind.
TEST_F(RemoteNetTest, BadUrlsGiveTheirMessages)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* url;
        const char* message;
    };
    const Case cases[] = {
        { "", "Invalid host address." },
        { "ftp:///pub", "Invalid host address." },
        { "http://127.0.0.1/pub", "Invalid URL scheme given ('http').\n\nURL's must represent an FTP resource." },
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts({}, IDOK);
        EXPECT_EQ(m_app->OpenUrlWindow(c.url), nullptr) << c.url;
        ASSERT_EQ(prompts.requests().size(), 1u) << c.url;
        EXPECT_EQ(std::string(prompts.requests()[0].text), c.message) << c.url;
        Pump();
        EXPECT_EQ(RemoteCount(), 0) << c.url;
    }
}

}  // namespace
