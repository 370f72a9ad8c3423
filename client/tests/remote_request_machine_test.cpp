// The remote window's request machine, fed event scripts by a scripted connection: what the
// document asks the connection, its pending request, busy state and status after each event,
// the texts of its messages, when the window closes, keep-alive on a stopped clock, and the
// folders a URL names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "config/session_database.h"
#include "file_system_cache.h"
#include "framework/clock.h"
#include "framework/doctemplate.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"
#include "remote_document.h"
#include "scripted_connection.h"
#include "shell_harness.h"
#include "config/options_dialogs/options_dialogs_ids.h"
#include "config/session_dialogs/session_configuration_dlg.h"
#include "config/session_dialogs/session_dialogs_ids.h"
#include "framework/frame.h"
#include "resource.h"
#include "testing/screenshot.h"
#include "testing/dialog_driver.h"

using shelltest::ScriptedConnection;
using shelltest::ScriptedConnectionTest;
using shelltest::ScriptedEvent;

namespace {

class RequestMachineTest : public ScriptedConnectionTest
{
protected:
    RemoteDocument* Open(const char* initialDirectory = "", bool interrupted = false)
    {
        SessionConfiguration session = QuickSession();
        if (interrupted) {
            session.m_restartParameters.m_direction = 1;
            session.m_restartParameters.m_transferType = 2;
            session.m_restartParameters.m_restartOffset = "1024";
            session.m_restartParameters.m_sourcePath = "/home/big.iso";
            session.m_restartParameters.m_destinationPath = "C:\\big.iso";
        }
        session.m_initialDirectory = initialDirectory;
        session.m_useInitialDirectory = *initialDirectory != '\0';
        return dynamic_cast<RemoteDocument*>(m_app->OpenQuickConnectWindow(session));
    }
    int RemoteCount()
    {
        int count = 0;
        CMultiDocTemplate* remote = m_app->GetRemoteTemplate();
        for (POSITION pos = remote->GetFirstDocPosition(); pos != nullptr; remote->GetNextDoc(pos))
            ++count;
        return count;
    }
    // Connects, logs in and lists the first folder (/home with entries a/ and b.txt).
    RemoteDocument* OpenReady()
    {
        RemoteDocument* document = Open();
        if (document == nullptr)
            return nullptr;
        ConnectAndList("/home", { { "a", FileKind::Directory }, { "b.txt", FileKind::File } });
        return document;
    }
};

TEST_F(RequestMachineTest, ConnectRoadShowsEachStepAndListsTheFirstFolder)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = Open();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CONNECT" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestFirstFolder);
    EXPECT_TRUE(document->IsBusy());
    EXPECT_EQ(std::string(document->GetStatusText()), "Establishing a connection to h.example ...");

    struct Step
    {
        FtpResult result;
        const char* status;
        bool busy;
    };
    const Step steps[] = {
        { 0xE000000C, "Resolving hostname ...", true },
        { 0xE000000D, "Connecting to h.example ...", true },
        { FTP_S_CONNECTED, "Connection to h.example established.", false },
        { 0xE0000042, "Logging in ...", false },
        { 0xE0000043, "Logged in successfully.", false },
        { 0xE0000044, "Determining the remote system type.", false },
        { 0xE0000045, "Remote system type determined.", false },
        { 0xE0000046, "Setting the file creation mask.", false },
        { 0xE0000047, "File creation mask reply received.", false },
        { 0xE0000041, "Waiting to retry connection...", true },
        { FTP_PENDING, "Waiting to retry connection...", true },
    };
    for (const Step& step : steps) {
        Send({ 0, step.result, "" });
        EXPECT_EQ(std::string(document->GetStatusText()), step.status) << std::hex << step.result;
        EXPECT_EQ(document->IsBusy() != FALSE, step.busy) << std::hex << step.result;
        EXPECT_EQ(document->GetPendingRequest(), kRequestFirstFolder);
    }
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(document->IsModified());  // established: closing asks first

    Send({ 0, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "PWD" });
    Send({ 11, 0, "/home" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestList);
    EXPECT_EQ(std::string(document->GetStatusText()), "Retrieving directory entries ...");
    EXPECT_TRUE(document->IsSessionReady());

    Connection()->AddEntry("a", FileKind::Directory);
    Connection()->AddEntry("..", FileKind::Directory);
    Connection()->AddEntry("b.txt", FileKind::File);
    Send({ 6, 0, "" });
    EXPECT_EQ(std::string(document->GetStatusText()), "2 entries retrieved ...");
    Connection()->AddEntry("c.txt", FileKind::File);
    Send({ 7, 0, "" });
    EXPECT_EQ(std::string(document->GetStatusText()), "3 entries retrieved ...");
    Send({ 8, 0, "" });
    EXPECT_EQ(std::string(document->GetStatusText()), "3 entries");
    EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
    EXPECT_FALSE(document->IsBusy());
    ASSERT_NE(document->GetShownFolder(), nullptr);
    EXPECT_EQ(document->GetShownFolder()->GetChildCount(), 3);
    EXPECT_EQ(std::string(document->GetCurrentPath()), "/home");
    EXPECT_TRUE(prompts.requests().empty());
}

// 0xE0000048 is the login's PWD: progress on event 0, the current folder on event 11 (the
// first folder then needs no PWD of its own).
TEST_F(RequestMachineTest, DirectoryStatusIsProgressOnEventZeroAndTheFolderOnEventEleven)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = Open();
    ASSERT_NE(document, nullptr);
    TakeCalls();
    Send({ 0, FTP_S_DIRECTORY_STATUS, "" });
    EXPECT_TRUE(prompts.requests().empty());
    EXPECT_EQ(RemoteCount(), 1);
    Send({ 11, FTP_S_DIRECTORY_STATUS, "/srv" });
    EXPECT_EQ(std::string(document->GetCurrentPath()), "/srv");
    EXPECT_TRUE(document->IsCurrentPathValid());
    EXPECT_FALSE(document->IsSessionReady());
    Send({ 0, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    EXPECT_TRUE(prompts.requests().empty());
}

// A failed first connect shows its texts and closes the window once the callback has returned;
// the same failure on a later reconnect leaves the window open.
TEST_F(RequestMachineTest, FirstConnectFailureClosesTheWindowALaterOneKeepsIt)
{
    ASSERT_TRUE(Start());
    {
        // Refused at once: the failure is shown inside the open, the close follows it.
        ScriptedPrompts prompts({}, IDOK);
        ScriptedConnection::s_connectAnswer = 10061;
        RemoteDocument* document = Open();
        ScriptedConnection::s_connectAnswer = FTP_PENDING;
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(std::string(document->GetStatusText()), "Attempt to connect to h.example failed.");
        ASSERT_EQ(prompts.requests().size(), 1u);
        const std::string text(prompts.requests()[0].text);
        EXPECT_EQ(text.rfind("Attempt to connect to h.example failed.\n\n", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("Attempt to connect to h.example failed.\n\n").size());
        EXPECT_EQ(RemoteCount(), 1);  // not closed from inside the call
        testenv::pump_idle();
        EXPECT_EQ(RemoteCount(), 0);
        EXPECT_EQ(ScriptedConnection::s_last, nullptr);  // deleted with the document
    }
    {
        // Refused by event: closed once the callback has returned.
        ScriptedPrompts prompts({}, IDOK);
        RemoteDocument* document = Open();
        ASSERT_NE(document, nullptr);
        Send({ 0, 0xE0000530, "" });
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_EQ(RemoteCount(), 0);
        EXPECT_EQ(ScriptedConnection::s_last, nullptr);
    }
    {
        ScriptedPrompts prompts({}, IDOK);
        RemoteDocument* document = OpenReady();
        ASSERT_NE(document, nullptr);
        Send({ 1, 0, "" });  // the server closed normally
        EXPECT_EQ(std::string(document->GetStatusText()), "Not connected");
        EXPECT_FALSE(document->IsModified());
        ASSERT_TRUE(document->Reconnect());
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CONNECT" });
        Send({ 0, 10061, "" });
        testenv::pump_idle();
        EXPECT_EQ(RemoteCount(), 1);
        EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
        EXPECT_FALSE(document->IsBusy());
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_TRUE(TakeCalls().empty());  // no notice: the window stays
    }
}

// An abnormal close shows its message and winds the session down: event 18 closes the window
// after the callback, and nothing of the document is touched afterwards.
TEST_F(RequestMachineTest, AbnormalCloseEndsInEventEighteenClosingTheWindow)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    Send({ 1, 10054, "" });
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_EQ(std::string(prompts.requests()[0].text), "Connection for h.example terminated abnormally.");
    EXPECT_EQ(RemoteCount(), 0);
    // A notice of a document that has gone finds nothing.
    testenv::pump_idle();
    EXPECT_EQ(RemoteCount(), 0);
}

// PWD and CWD failures: the first folder winds the session down; a folder that cannot be entered
// shows its message and the shown folder stays, its listing not disturbed.
TEST_F(RequestMachineTest, DirectoryFailures)
{
    ASSERT_TRUE(Start());
    {
        ScriptedPrompts prompts({}, IDOK);
        RemoteDocument* document = Open();
        ASSERT_NE(document, nullptr);
        Send({ 0, 0, "" });
        Send({ 11, 0xE0000550, "" });
        ASSERT_GE(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), "Retrieving a valid, initial directory failed (E0000550).");
        EXPECT_EQ(RemoteCount(), 0);
    }
    {
        ScriptedPrompts prompts({}, IDOK);
        RemoteDocument* document = OpenReady();
        ASSERT_NE(document, nullptr);
        FileSystemCacheNode* home = document->GetShownFolder();
        ASSERT_NE(home, nullptr);
        FileSystemCacheNode* a = document->GetCache()->FindByName(home, "a");
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(document->ShowFolder(a, 0), 1);
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /home/a" });
        Send({ 10, 0xE0000550, "" });
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), "Change directory operation failed with '/home/a'.");
        EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
        EXPECT_FALSE(document->IsBusy());
        EXPECT_EQ(document->GetStaleItemCount(), 0);
        EXPECT_TRUE(TakeCalls().empty());  // /home is still current and complete
    }
}

// A listing cancelled halfway: its folder's old children are never grafted onto the next folder
// listed.
TEST_F(RequestMachineTest, CancelledListingThenAnotherFolder)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    FileSystemCacheNode* home = document->GetShownFolder();
    home->AddRef();
    // Refresh: /home's children become stale while it is listed again.
    document->RefreshFolder();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    Connection()->AddEntry("x", FileKind::File);
    Send({ 6, 0, "" });
    document->CancelRequest();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "ABORT" });
    EXPECT_EQ(std::string(document->GetStatusText()), "Canceling current operation ... ");
    Send({ 17, 0, "" });
    EXPECT_EQ(std::string(document->GetStatusText()), "Directory list canceled");
    EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
    EXPECT_EQ(document->GetStaleItemCount(), 0);

    // /home holds the one child of the broken-off listing; listed again, that child waits as
    // stale for /home alone, and a second cancel frees it.
    ASSERT_EQ(home->GetChildCount(), 1);
    ASSERT_EQ(document->ShowFolder(home, 0), 1);
    EXPECT_EQ(document->GetStaleItemCount(), 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    document->CancelRequest();
    Send({ 17, 0, "" });
    EXPECT_EQ(document->GetStaleItemCount(), 0);
    TakeCalls();

    FileSystemCacheNode* root = document->GetCache()->GetRoot(0);
    ASSERT_EQ(document->ShowFolder(root, 0), 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /" });
    Send({ 10, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "PWD" });
    Send({ 11, 0, "/" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    Connection()->AddEntry("etc", FileKind::Directory);
    Send({ 6, 0, "" });
    Send({ 8, 0, "" });
    EXPECT_EQ(std::string(document->GetStatusText()), "1 entry");
    // "/" holds its own listing: "home" is not there, and nothing of /home's old children.
    EXPECT_EQ(document->GetCache()->FindByName(root, "a"), nullptr);
    EXPECT_EQ(document->GetCache()->FindByName(root, "b.txt"), nullptr);
    EXPECT_NE(document->GetCache()->FindByName(root, "etc"), nullptr);
    home->Release();
}

// Keep-alive: nothing while the session was active within a minute, NOOP once both the last
// keep-alive and the last event are more than a minute ago.
TEST_F(RequestMachineTest, KeepAliveOnlyAfterAFullIdleMinute)
{
    SYSTEMTIME start = { 2026, 3, 0, 4, 10, 0, 0, 0 };
    CManualClock clock(start);
    ASSERT_TRUE(Start());
    m_app->GetGlobalConfiguration()->m_keepAlive.m_value = 1;
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    Idle();
    EXPECT_TRUE(TakeCalls().empty());
    clock.Advance(60 * 1000);
    Idle();
    EXPECT_TRUE(TakeCalls().empty());  // exactly one minute is not over a minute
    clock.Advance(1000);
    Idle();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "NOOP" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestKeepAlive);
    Idle();
    EXPECT_TRUE(TakeCalls().empty());  // one in flight
    Send({ 22, 0, "" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
    EXPECT_FALSE(document->IsBusy());
    clock.Advance(30 * 1000);
    Send({ 25, 1, "" });  // any event restamps the activity
    clock.Advance(40 * 1000);
    Idle();
    EXPECT_TRUE(TakeCalls().empty());
    clock.Advance(21 * 1000);
    Idle();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "NOOP" });
}

// A URL naming a file: CWD to it fails, the parent is entered, the item listed and offered, and
// the parent (confirmed by PWD, not the login folder) is shown.
TEST_F(RequestMachineTest, UrlNamingAFileOpensItsParent)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = Open("/pub/readme.txt");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPendingRequest(), kRequestOpen);
    TakeCalls();
    Send({ 11, FTP_S_DIRECTORY_STATUS, "/" });  // the login's folder
    Send({ 0, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /pub/readme.txt" });
    Send({ 10, 0xE0000550, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /pub" });
    Send({ 10, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LISTITEM readme.txt" });
    EXPECT_FALSE(document->IsCurrentPathValid());
    Send({ 21, 0, "readme.txt", FileKind::File });
    ASSERT_EQ(document->GetOfferedFiles().size(), 1u);
    EXPECT_EQ(std::string(document->GetOfferedFiles()[0].GetName()), "readme.txt");
    EXPECT_EQ(std::string(document->GetOfferedFiles()[0].GetPath()), "/pub");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "PWD" });
    Send({ 11, 0, "/pub" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    EXPECT_EQ(std::string(document->GetCurrentPath()), "/pub");
    // The file was offered through an open dialog (of its type, or of an unknown type), and
    // nothing else was asked.
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_EQ(prompts.requests()[0].kind, PromptKind::Dialog);
    EXPECT_TRUE(prompts.requests()[0].id == 192 || prompts.requests()[0].id == 193) << prompts.requests()[0].id;
}

// Entry counts: dot files hidden by the setting are counted apart; an empty folder is complete
// with no entries.
TEST_F(RequestMachineTest, ListingCounts)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    struct Case
    {
        int hideDots;
        std::vector<const char*> names;
        const char* retrieved;
        const char* done;
    };
    const Case cases[] = {
        { 1, { ".a", "c", ".b", "d", "e" }, "3 entries retrieved (plus 2 hidden entries) ...", "3 entries (plus 2 hidden entries)" },
        { 0, { ".a", "c" }, "2 entries retrieved ...", "2 entries" },
        { 1, {}, nullptr, "0 entries" },
        { 0, { "dup", "x", "dup" }, "2 entries retrieved ...", "2 entries" },  // a name listed twice: one row
    };
    for (const Case& c : cases) {
        m_app->GetGlobalConfiguration()->m_hideDotFiles.m_value = c.hideDots;
        RemoteDocument* document = Open();
        ASSERT_NE(document, nullptr);
        Send({ 0, 0, "" });
        Send({ 11, 0, "/d" });
        for (const char* name : c.names)
            Connection()->AddEntry(name, FileKind::File);
        if (c.retrieved != nullptr) {
            Send({ 6, 0, "" });
            EXPECT_EQ(std::string(document->GetStatusText()), c.retrieved);
            Send({ 8, 0, "" });
        } else {
            Send({ 6, FTP_E_REPLY_550, "" });
        }
        EXPECT_EQ(std::string(document->GetStatusText()), c.done);
        EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
        EXPECT_EQ(document->GetShownFolder()->GetListState(), FileSystemCacheNode::kComplete);
        document->OnCloseDocument();
        testenv::pump_idle();
    }
    EXPECT_TRUE(prompts.requests().empty());
}

// The window's commands: Change Directory (Ctrl+G) and Quote Command (Ctrl+U) ask in their
// dialogs and run as requests; Enable Log File appends each log line and CR LF to the log file.
TEST_F(RequestMachineTest, CommandsFromTheWindow)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CHANGE_DIRECTORY).Type(IDC_CMD_DIRECTORY_NAME, "a").Click(IDOK).ExpectClosed();
        driver.Run([&] {
            auto* frame = dynamic_cast<CFrameWnd*>(m_main->MDIGetActive());
            ::SetForegroundWindow(m_main->m_hWnd);
            if (frame != nullptr && frame->GetActiveView() != nullptr)
                ::SetFocus(frame->GetActiveView()->m_hWnd);
            testenv::pump_idle();
            INPUT keys[4] = {};
            const WORD sequence[4][2] = { { VK_CONTROL, 0 }, { 'G', 0 }, { 'G', KEYEVENTF_KEYUP },
                                          { VK_CONTROL, KEYEVENTF_KEYUP } };
            for (int i = 0; i < 4; ++i) {
                keys[i].type = INPUT_KEYBOARD;
                keys[i].ki.wVk = sequence[i][0];
                keys[i].ki.dwFlags = sequence[i][1];
            }
            ::SendInput(4, keys, sizeof(INPUT));
            // The application's pump: accelerators are translated on the way.
            testenv::pump_through([&] { m_app->PumpMessage(); }, [] { return !ScriptedConnection::s_calls.empty(); },
                                  10000);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD a" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestChangeDirectory);
    EXPECT_FALSE(document->IsBusy());  // Change Directory shows no busy state
    Send({ 10, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "PWD" });
    Send({ 11, 0, "/home/a" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    Send({ 6, 0, "" });
    Send({ 8, 0, "" });
    EXPECT_EQ(std::string(document->GetCurrentPath()), "/home/a");

    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_QUOTE_COMMAND).Type(IDC_CMD_QUOTE_TEXT, "SYST").Click(IDOK).ExpectClosed();
        driver.Run([&] {
            Command(ID_COMMANDS_QUOTE);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "QUOTE SYST" });
    EXPECT_TRUE(document->IsBusy());
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_QUOTE_RESPONSE).Click(IDOK).ExpectClosed();
        driver.Run([&] {
            Send({ 20, 0, "215 UNIX Type: L8" });
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    // The command may have moved the server: the shown folder is entered, confirmed and listed.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /home/a" });
    Send({ 10, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "PWD" });
    Send({ 11, 0, "/home/a" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    Send({ 6, 0, "" });
    Send({ 8, 0, "" });

    const std::string logFile = m_folder + "\\session.log";
    m_app->GetGlobalConfiguration()->m_logFile.m_value = logFile.c_str();
    m_app->GetGlobalConfiguration()->m_enableLogFile.m_value = 0;
    Send({ 25, 1, "> NOOP" });  // not written while off
    Command(ID_COMMANDS_ENABLE_LOG_FILE);
    EXPECT_EQ(m_app->GetGlobalConfiguration()->m_enableLogFile.m_value, 1);
    Send({ 25, 1, "> PWD" });
    Send({ 25, 1, "< 257 \"/home/a\"" });
    std::string text;
    HANDLE file = ::CreateFileA(logFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[256];
    DWORD read = 0;
    ::ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    ::CloseHandle(file);
    EXPECT_EQ(std::string(buffer, read), "> PWD\r\n< 257 \"/home/a\"\r\n");
}

// After login, an interrupted transfer of the session is offered: now resumes, later keeps the
// record, never clears it; "Show this dialog in the future" is written back.
TEST_F(RequestMachineTest, ResumeOfferAfterLogin)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        int button;
        bool showAgain;
        int resumes;
        bool pendingAfter;
    };
    const Case cases[] = {
        { IDC_RES_NOW, true, 1, true },
        { IDC_RES_LATER, true, 0, true },
        { IDC_RES_NEVER, false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        m_app->GetGlobalConfiguration()->m_promptToResumeOnConnect.m_value = 1;
        RemoteDocument* document = Open("", true);
        ASSERT_NE(document, nullptr);
        Send({ 0, 0, "" });
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_RESUME_TRANSFER)
            .Click(c.button)
            .SetCheck(IDC_RES_SHOW_AGAIN, c.showAgain ? BST_CHECKED : BST_UNCHECKED)
            .Click(IDOK)
            .ExpectClosed();
        driver.Run([&] {
            Send({ 11, 0, "/home" });
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(document->GetResumeRequests(), c.resumes);
        EXPECT_EQ(document->GetSession()->m_configuration.m_restartParameters.IsPending(), c.pendingAfter);
        EXPECT_EQ(m_app->GetGlobalConfiguration()->m_promptToResumeOnConnect.m_value, c.showAgain ? 1 : 0);
        EXPECT_EQ(TakeCalls().back(), "LIST");  // the first folder is listed after the answer
        document->OnCloseDocument();
        testenv::pump_idle();
    }
    // Not asked while the setting is off.
    m_app->GetGlobalConfiguration()->m_promptToResumeOnConnect.m_value = 0;
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = Open("", true);
    ASSERT_NE(document, nullptr);
    Send({ 0, 0, "" });
    Send({ 11, 0, "/home" });
    EXPECT_TRUE(prompts.requests().empty());
}

// Opening by session path: a path without "/" and an unknown session are refused with their
// messages; a saved session writes its last folder back when closed, and "Restore Session
// Directory" starts the next visit there.
TEST_F(RequestMachineTest, SavedSessionPathsAndTheLastFolder)
{
    ASSERT_TRUE(Start());
    {
        ScriptedPrompts prompts({}, IDOK);
        EXPECT_EQ(m_app->OpenDocumentFile("Work/A"), nullptr);
        EXPECT_EQ(m_app->OpenDocumentFile("/Nope"), nullptr);
        ASSERT_EQ(prompts.requests().size(), 2u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), "Invalid session path: Work/A");
        EXPECT_EQ(std::string(prompts.requests()[1].text), "'/Nope' was not found in the session database.");
        EXPECT_EQ(RemoteCount(), 0);
    }
    {
        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        SessionConfiguration session(0);
        session.m_name = "Saved";
        session.m_hostAddress = "s.example";
        session.m_promptForUserName = session.m_promptForPassword = session.m_promptForAccount = 0;
        ASSERT_NE(database.CreateSession(database.GetRootId(), session, FALSE), 0u);
    }
    ScriptedPrompts prompts({}, IDOK);
    auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenDocumentFile("/Saved"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(std::string(document->GetTitle()), "Saved");
    Send({ 0, 0, "" });
    Send({ 11, 0, "/srv/data" });
    Send({ 6, FTP_E_REPLY_550, "" });
    TakeCalls();
    document->OnCloseDocument();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "DISCONNECT 1" });
    {
        SessionDatabase database;
        SessionConfiguration stored;
        database.LoadSession(database.FindItem("/Saved"), stored);
        EXPECT_EQ(std::string(stored.m_lastDirectory), "/srv/data");
    }
    m_app->GetGlobalConfiguration()->m_restoreSessionDirectory.m_value = 1;
    document = dynamic_cast<RemoteDocument*>(m_app->OpenDocumentFile("/Saved"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPendingRequest(), kRequestChangeDirectory);
    TakeCalls();
    Send({ 0, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /srv/data" });
    EXPECT_TRUE(prompts.requests().empty());
}

// Closing: refused while a transfer uses the session; asked first while connected when "Prompt
// on Close" is on.
TEST_F(RequestMachineTest, ClosingAsksAndRefuses)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    {
        ScriptedPrompts prompts({}, IDOK);
        document->BeginTransferUse();
        EXPECT_FALSE(document->SaveModified());
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text),
                  "A transfer is in progress with h.example.  The transfer must be stopped before closing the connection.");
        document->EndTransferUse();
        EXPECT_TRUE(document->IsModified());  // still connected
    }
    m_app->GetGlobalConfiguration()->m_promptOnClose.m_value = 1;
    {
        ScriptedPrompts prompts({ IDNO, IDYES });
        EXPECT_FALSE(document->SaveModified());
        EXPECT_TRUE(document->SaveModified());
        ASSERT_EQ(prompts.requests().size(), 2u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), "Do you want to close the connection for h.example?");
    }
    m_app->GetGlobalConfiguration()->m_promptOnClose.m_value = 0;
    {
        ScriptedPrompts prompts({}, IDOK);
        EXPECT_TRUE(document->SaveModified());
        EXPECT_TRUE(prompts.requests().empty());
    }
}

// The temporary session a URL or a bare host name gives (quick-connect: never written back).
TEST_F(RequestMachineTest, UrlSessions)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* url;
        const char* host;
        int port;
        int useSpecifiedPort;
        const char* user;
        int anonymous;
        int promptUser;
        const char* initialDirectory;
    };
    const Case cases[] = {
        { "h.example", "h.example", 21, 0, "anonymous", 1, 0, "" },
        { "ftp://h.example:21/", "h.example", 21, 0, "anonymous", 1, 0, "" },
        { "ftp://h.example:2121/pub", "h.example", 2121, 1, "anonymous", 1, 0, "pub" },  // from the login folder
        { "ftp://ann:pw@h.example/home/ann", "h.example", 21, 0, "ann", 0, 0, "home/ann" },
        { "ftp://FTP:x@h.example/", "h.example", 21, 0, "FTP", 1, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ScriptedPrompts prompts({}, IDOK);
        auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenUrlWindow(c.url));
        ASSERT_NE(document, nullptr);
        const SessionConfiguration& session = document->GetSession()->m_configuration;
        EXPECT_EQ(std::string(session.m_hostAddress), c.host);
        EXPECT_EQ(session.m_hostPort, c.port);
        EXPECT_EQ(session.m_useSpecifiedHostPort, c.useSpecifiedPort);
        EXPECT_EQ(std::string(session.m_userName), c.user);
        EXPECT_EQ(session.m_anonymous, c.anonymous);
        EXPECT_EQ(session.m_promptForUserName, c.promptUser);
        EXPECT_EQ(std::string(session.m_initialDirectory), c.initialDirectory);
        EXPECT_EQ(session.m_useInitialDirectory, *c.initialDirectory != '\0' ? 1 : 0);
        EXPECT_EQ(session.m_quickConnect, 1);
        EXPECT_EQ(document->GetPendingRequest(), *c.initialDirectory != '\0' ? kRequestOpen : kRequestFirstFolder);
        document->OnCloseDocument();
        testenv::pump_idle();
        EXPECT_TRUE(prompts.requests().empty());
    }
}

// Disconnect: idle, QUIT and the window stays "Not connected"; during a request it asks first,
// and the stop notice then ends the operation (the window stays) or, with "Close on Disconnect",
// closes the window.
TEST_F(RequestMachineTest, DisconnectIdleAndDuringARequest)
{
    ASSERT_TRUE(Start());
    {
        ScriptedPrompts prompts({}, IDOK);
        RemoteDocument* document = OpenReady();
        ASSERT_NE(document, nullptr);
        document->Disconnect();
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "DISCONNECT 0" });
        EXPECT_EQ(std::string(document->GetStatusText()), "Not connected");
        EXPECT_FALSE(document->IsModified());
        EXPECT_TRUE(prompts.requests().empty());
        document->OnCloseDocument();
        testenv::pump_idle();
    }
    for (int closeOnDisconnect : { 0, 1 }) {
        SCOPED_TRACE(closeOnDisconnect);
        m_app->GetGlobalConfiguration()->m_closeOnDisconnect.m_value = closeOnDisconnect;
        ScriptedPrompts prompts({ IDNO, IDYES });
        RemoteDocument* document = OpenReady();
        ASSERT_NE(document, nullptr);
        document->RefreshFolder();
        TakeCalls();
        document->Disconnect();  // No: nothing happens
        EXPECT_TRUE(TakeCalls().empty());
        EXPECT_EQ(document->GetPendingRequest(), kRequestList);
        document->Disconnect();
        ASSERT_EQ(prompts.requests().size(), 2u);
        EXPECT_EQ(std::string(prompts.requests()[1].text), "An operation is in progress.  Do you want to disconnect?");
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "NOTICE 0" });
        testenv::pump_idle();
        testenv::pump_idle();
        if (closeOnDisconnect != 0) {
            EXPECT_EQ(RemoteCount(), 0);
        } else {
            ASSERT_EQ(RemoteCount(), 1);
            EXPECT_EQ(std::string(document->GetStatusText()), "Idle");
            EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
            document->OnCloseDocument();
            testenv::pump_idle();
        }
    }
}

// Hide Dot Files changed while connected and idle shows the folder again from the cache, with
// no server command; a normal close by the server with "Close on Disconnect" winds the session
// down and closes the window.
TEST_F(RequestMachineTest, SettingsAndCloseOnDisconnect)
{
    ASSERT_TRUE(Start());
    m_app->GetGlobalConfiguration()->m_hideDotFiles.m_value = 0;
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = Open();
    ASSERT_NE(document, nullptr);
    Send({ 0, 0, "" });
    Send({ 11, 0, "/home" });
    Connection()->AddEntry(".hidden", FileKind::File);
    Connection()->AddEntry("shown", FileKind::File);
    Send({ 6, 0, "" });
    Send({ 8, 0, "" });
    EXPECT_EQ(std::string(document->GetStatusText()), "2 entries");
    TakeCalls();
    Command(ID_VIEW_HIDE_DOT_FILES);
    EXPECT_EQ(std::string(document->GetStatusText()), "1 entry (plus 1 hidden entry)");
    EXPECT_TRUE(TakeCalls().empty());
    Command(ID_VIEW_HIDE_DOT_FILES);
    EXPECT_EQ(std::string(document->GetStatusText()), "2 entries");

    m_app->GetGlobalConfiguration()->m_closeOnDisconnect.m_value = 1;
    document->SetModifiedFlag(FALSE);
    Send({ 1, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "NOTICE 0" });
    testenv::pump_idle();
    EXPECT_EQ(RemoteCount(), 0);
    EXPECT_TRUE(prompts.requests().empty());
}

// A folder whose listing is complete is shown from the cache without a server command; a
// listing started while another runs takes the folder reference over.
TEST_F(RequestMachineTest, CachedFoldersAndAListingOverAnother)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    FileSystemCacheNode* home = document->GetShownFolder();
    ASSERT_EQ(document->ShowFolder(home, 0), 1);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(std::string(document->GetStatusText()), "2 entries");
    EXPECT_EQ(document->GetPendingRequest(), kRequestNone);

    FileSystemCacheNode* a = document->GetCache()->FindByName(home, "a");
    ASSERT_NE(a, nullptr);
    document->RefreshFolder();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    home = document->GetShownFolder();
    a = document->GetCache()->FindByName(home, "a");
    EXPECT_EQ(a, nullptr);  // the refresh emptied /home
    FileSystemCacheNode* root = document->GetCache()->GetRoot(0);
    ASSERT_EQ(document->ShowFolder(root, 0), 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /" });
    EXPECT_EQ(home->GetListState(), FileSystemCacheNode::kNotListed);
    EXPECT_EQ(root->GetListState(), FileSystemCacheNode::kListing);
    Send({ 10, 0, "" });
    Send({ 11, 0, "/" });
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{ "PWD", "LIST" }));
    Send({ 6, 0, "" });
    Send({ 8, 0, "" });
    EXPECT_EQ(root->GetListState(), FileSystemCacheNode::kComplete);
    EXPECT_TRUE(prompts.requests().empty());
}

// Remote dates: the server's clock, or the local time with "Display Local Time for Remote
// Files".
TEST_F(RequestMachineTest, RemoteDatesInTheList)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    document->GetSession()->SetTimeZone("Tokyo Standard Time");
    FileSystemCacheNode* file = document->GetCache()->FindByName(document->GetShownFolder(), "b.txt");
    ASSERT_NE(file, nullptr);
    const FILETIME utc = file->GetItem().lastWriteTime;

    SYSTEMTIME tokyo = { 2026, 1, 0, 15, 21, 0, 0, 0 };
    FILETIME serverTime;
    ::SystemTimeToFileTime(&tokyo, &serverTime);
    // Dates as the local list writes them.
    auto listDate = [](const FILETIME& time) {
        SYSTEMTIME st = {};
        ::FileTimeToSystemTime(&time, &st);
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
        return CString(text);
    };
    CString expected = listDate(serverTime);
    m_app->GetGlobalConfiguration()->m_displayLocalTimeForRemoteFiles.m_value = 0;
    ItemInfo info;
    document->GetItemInfo(file, info);
    EXPECT_EQ(std::string(info.texts[3]), std::string(expected));
    EXPECT_EQ(std::string(info.texts[0]), "b.txt");
    EXPECT_EQ(std::string(info.texts[2]), "File");

    FILETIME local;
    ::FileTimeToLocalFileTime(&utc, &local);
    expected = listDate(local);
    m_app->GetGlobalConfiguration()->m_displayLocalTimeForRemoteFiles.m_value = 1;
    ItemInfo shown;
    document->GetItemInfo(file, shown);
    EXPECT_EQ(std::string(shown.texts[3]), std::string(expected));
}

// Refresh after the server closed the connection connects again, enters the shown folder,
// confirms it and lists it.
TEST_F(RequestMachineTest, RefreshWhileDisconnectedConnectsFirst)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    Send({ 1, 0, "" });
    EXPECT_FALSE(document->IsConnected());
    Command(ID_VIEW_REFRESH);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CONNECT" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestList);
    Send({ 0, 0, "" });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "CWD /home" });
    Send({ 10, 0, "" });
    Send({ 11, 0, "/home" });
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{ "PWD", "LIST" }));
    Connection()->AddEntry("new.txt", FileKind::File);
    Send({ 6, 0, "" });
    Send({ 8, 0, "" });
    EXPECT_EQ(std::string(document->GetStatusText()), "1 entry");
    EXPECT_TRUE(prompts.requests().empty());
}

}  // namespace

// Session Configuration of a window: the sheet opens on the window's session; Cancel changes
// nothing; OK takes the edits, applies the data connection type to the connection and saves the
// session to the database.
TEST_F(RequestMachineTest, SessionConfigurationAppliesAndSavesTheEdits)
{
    ASSERT_TRUE(Start());
    {
        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        SessionConfiguration session(0);
        session.m_name = "Configured";
        session.m_hostAddress = "c.example";
        session.m_useDataConnectionType = 0;
        session.m_promptForUserName = session.m_promptForPassword = session.m_promptForAccount = 0;
        ASSERT_NE(database.CreateSession(database.GetRootId(), session, FALSE), 0u);
    }
    std::vector<std::string> messages;
    const PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        if (request.kind == PromptKind::Dialog)
            return kPromptShowReal;
        messages.push_back(static_cast<LPCSTR>(request.text));
        return IDOK;
    });
    auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenDocumentFile("/Configured"));
    ASSERT_NE(document, nullptr);
    Send({ 0, 0, "" });
    Send({ 11, 0, "/home" });
    Send({ 6, FTP_E_REPLY_550, "" });
    ASSERT_EQ(document->GetPendingRequest(), kRequestNone);
    POSITION position = document->GetFirstViewPosition();
    CFrameWnd* frame = document->GetNextView(position)->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    ScriptedConnection::s_options.clear();

    // Sets the Advanced page's passive box to active and leaves the sheet with button.
    auto edit = [&](int button) {
        testenv::DialogDriver driver;
        driver.WaitDialog("Session Configuration - Configured")
            .SelectTab(2)
            .WaitPage(IDD_SESSION_ADVANCED)
            .SetCheck(IDC_PASV, BST_UNCHECKED)
            .Check([](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "quillon-remote-session-configuration"); },
                   "screenshot")
            .Click(button)
            .ExpectClosed();
        driver.Run([&] {
            frame->SendMessage(WM_COMMAND, ID_FILE_SESSION_CONFIGURATION, 0);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    };
    auto stored = [] {
        SessionDatabase database;
        SessionConfiguration session;
        database.LoadSession(database.FindItem("/Configured"), session);
        return session;
    };

    edit(IDCANCEL);
    EXPECT_TRUE(ScriptedConnection::s_options.empty());
    EXPECT_EQ(document->GetSession()->m_configuration.m_useDataConnectionType, 0);
    EXPECT_EQ(stored().m_useDataConnectionType, 0);

    edit(IDOK);
    EXPECT_EQ(ScriptedConnection::s_options, std::vector<std::string>{ "0 1" });  // active
    EXPECT_EQ(document->GetSession()->m_configuration.m_useDataConnectionType, 1);
    EXPECT_EQ(document->GetSession()->m_configuration.m_dataConnectionType, 1);
    const SessionConfiguration saved = stored();
    EXPECT_EQ(saved.m_useDataConnectionType, 1);
    EXPECT_EQ(saved.m_dataConnectionType, 1);
    EXPECT_EQ(std::string(saved.m_hostAddress), "c.example");
    SetPromptHandler(previous);
    for (const std::string& message : messages)
        ADD_FAILURE() << message;
}
