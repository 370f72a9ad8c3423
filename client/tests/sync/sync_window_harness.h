// Harness of the synchronize window's tests: Quillon's application object in the test process
// (shelltest::ShellTest) with a saved session "/Remote" on the sync-window fixture's vsftpd, a
// local folder and a served folder per test whose files carry times the test sets, the window
// opened on a profile, and bounded waits that pump messages.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "config/session_database.h"
#include "shell_harness.h"
#include "synchronize_frame.h"
#include "synchronize_view.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"
#include "debug_view.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_prompts.h"

namespace synctest {

const char* const kFixture = "sync-window";

// A FILETIME two days ago to the minute, plus minutes.
inline FILETIME BaseTime(int minutes = 0)
{
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    FILETIME ft;
    ::SystemTimeToFileTime(&now, &ft);
    // The two 32-bit halves of a FILETIME are joined in a 64-bit union for the arithmetic. The
    // unit is 100 ns, so 10000000 of them make a second and 60 times that a minute.
    ULARGE_INTEGER t{ { ft.dwLowDateTime, ft.dwHighDateTime } };
    t.QuadPart -= 2ULL * 24 * 3600 * 10000000;
    // Cutting off the seconds gives two calls within the same minute the same time, so the files
    // of a test differ by exactly the minutes passed in.
    t.QuadPart -= t.QuadPart % (60ULL * 10000000);
    // A negative offset works too: the cast wraps modulo 2^64 and the addition wraps back, so -1
    // ends one minute earlier.
    t.QuadPart += static_cast<ULONGLONG>(minutes) * 60 * 10000000;
    return FILETIME{ t.LowPart, t.HighPart };
}

// Creates or truncates the file, fills it with `fill` and dates it BaseTime(minutes). It returns
// void because ASSERT_NE needs that; a failed assertion leaves only this function, and the calling
// test goes on.
inline void MakeFile(const std::string& path, size_t size, int minutes, char fill = 'x')
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // The buffer is capped at 1 MiB so that large files don't need their whole size in memory.
    // 40000000 bytes go out as 38 full chunks and a last one of 154112; size 0 skips the loop and
    // leaves an empty file.
    std::string bytes(size < (1 << 20) ? size : (1 << 20), fill);
    for (size_t left = size; left > 0;) {
        const DWORD chunk = static_cast<DWORD>(left < bytes.size() ? left : bytes.size());
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), chunk, &written, nullptr);
        left -= chunk;
    }
    // The time is set after the last write, since writing would move it again. The two null
    // arguments leave the creation and access times alone.
    const FILETIME when = BaseTime(minutes);
    ::SetFileTime(file, nullptr, nullptr, &when);
    ::CloseHandle(file);
}

inline std::string ReadFileText(const std::string& path)
{
    std::string out;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Every failed open gives this marker, which keeps an absent file apart from an empty one;
    // that reads as an empty string.
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes read, so both conditions are needed
    // to end the loop.
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        out.append(buffer, read);
    ::CloseHandle(file);
    return out;
}

// The transfer prompts as a user answers them here: files of unknown type go as binary.
class BinaryPrompts : public ConnectionPrompts
{
public:
    int AskTransferType(TransferTypePrompt& prompt) override
    {
        ++typeQuestions;
        prompt.transferType = 2;
        prompt.useForAll = TRUE;
        return IDOK;
    }
    // Login questions go to the application's own prompts.
    int PromptForCredential(CredentialPrompt& prompt) override
    {
        // Without an earlier handler to pass the question to, it counts as cancelled.
        return inner != nullptr ? inner->PromptForCredential(prompt) : IDCANCEL;
    }
    int EditSessionConfiguration(SessionConfiguration& configuration) override
    {
        return inner != nullptr ? inner->EditSessionConfiguration(configuration) : IDCANCEL;
    }
    int typeQuestions = 0;
    ConnectionPrompts* inner = nullptr;
};

// Each test gets its own local and served folder, named after the test. The usual course is
// MakeFile on both sides, Open(Profile(type)), then checks on the frame's view and queue. All of
// it runs on the thread that owns the windows, because the waits pump that thread's messages.
class SyncWindowTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        // The base class comes first: m_folder and m_app are used further down. A failed ASSERT in
        // SetUp skips the test body, but TearDown still runs.
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_name = info->name();
        m_local = m_folder + "\\local";
        ::CreateDirectoryA(m_local.c_str(), nullptr);
        m_remote = testenv::fixture_dir(kFixture) + "\\server\\root\\incoming\\" + m_name;
        // The server runs as the launching user, without a chroot: paths relative to its root.
        m_remoteName = "incoming/" + m_name;
        // Clears what an earlier run of the same test may have left, so the comparison starts from
        // an empty served folder.
        RemoveFolder(m_remote);
        ::CreateDirectoryA(m_remote.c_str(), nullptr);

        // The handler that was installed before is kept for two uses: m_prompts forwards login
        // questions to it, and TearDown puts it back.
        m_previousPrompts = SetConnectionPrompts(&m_prompts);
        m_prompts.inner = m_previousPrompts;
        // Queued uploads replace what the server has without asking.
        m_app->GetGlobalConfiguration()->m_overwriteAction.Set(1);

        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        SessionConfiguration session(0);
        session.m_name = "Remote";
        session.m_hostAddress = "127.0.0.1";
        session.m_useSpecifiedHostPort = 1;
        session.m_hostPort = testenv::fixture_port(kFixture);
        session.m_userName = "anonymous";
        session.m_password = "sync@example.org";
        session.m_promptForUserName = 0;
        session.m_promptForPassword = 0;
        session.m_promptForAccount = 0;
        // Created directly under the root, which makes its path the "/Remote" that Profile uses by
        // default.
        ASSERT_NE(database.CreateSession(database.GetRootId(), session, FALSE), 0u);
    }

    void TearDown() override
    {
        // Windows go first, while the application and m_prompts are still in place for whatever
        // their operations do on the way out.
        CloseAllWindows();
        // These switches are static and would carry over into the next test if one left them set.
        SynchronizeFrame::s_failAllocation = false;
        SynchronizeFrame::s_failCreateOperations = false;
        SynchronizeFrame::s_failCreateWindow = false;
        ShellTest::TearDown();
        // m_prompts is a member of the test object, so it must be uninstalled before that object
        // is destroyed.
        SetConnectionPrompts(m_previousPrompts);
        RemoveFolder(m_remote);
    }

    // The profile of one item: the local folder (source) against the served folder (target).
    SynchronizeProfile Profile(int type, const std::string& session = "/Remote", std::string local = "",
                               std::string remote = "")
    {
        SynchronizeProfile profile;
        SynchronizeItem item;
        item.m_name = "Quick Synchronize";
        item.m_type = type;
        SynchronizeSource source;
        // An empty argument stands for the test's own folder; the same holds for the target below.
        source.m_fileObjectPath = (local.empty() ? m_local : local).c_str();
        source.m_includeSubdirectories = 1;
        SynchronizeTarget target;
        target.m_sessionPath = session.c_str();
        target.m_fileObjectPath = (remote.empty() ? m_remoteName : remote).c_str();
        item.m_sources.Add(source);
        item.m_targets.Add(target);
        profile.m_items.Add(item);
        return profile;
    }

    std::vector<SynchronizeFrame*> Frames() const
    {
        std::vector<SynchronizeFrame*> frames;
        // Walks the direct children of the MDI client from the top of the z-order.
        // FromHandlePermanent returns only objects already attached to a handle and null
        // otherwise, and the cast drops null and other kinds of child window, so the list holds
        // synchronize frames alone.
        for (HWND child = ::GetWindow(m_main->m_hWndMDIClient, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (auto* frame = dynamic_cast<SynchronizeFrame*>(CWnd::FromHandlePermanent(child)))
                frames.push_back(frame);
        }
        return frames;
    }

    // Opens the window and waits for the comparison to end.
    SynchronizeFrame* Open(const SynchronizeProfile& profile, bool waitForCompare = true)
    {
        const size_t before = Frames().size();
        if (!m_app->OpenSynchronizeWindow(profile))
            return nullptr;
        std::vector<SynchronizeFrame*> frames = Frames();
        // Exactly one more frame must exist than before; otherwise the active window could be an
        // older one.
        if (frames.size() != before + 1)
            return nullptr;
        auto* frame = dynamic_cast<SynchronizeFrame*>(m_main->MDIGetActive());
        if (frame != nullptr && waitForCompare) {
            // EXPECT rather than ASSERT, as this function returns a value. When the wait runs out,
            // the failure is recorded and the frame is still returned.
            EXPECT_TRUE(testenv::pump_until_settled([&] { return !frame->GetCompareOperation()->IsRunning(); })) << "comparison ended";
            testenv::pump_idle();
        }
        return frame;
    }

    // Closes every synchronize window and waits until they are gone.
    void CloseAllWindows()
    {
        // m_main is null once a test has closed the main frame itself, as the quitting test does.
        if (m_main == nullptr || m_main->m_hWndMDIClient == nullptr)
            return;
        // The messages are posted, not sent, so no frame is destroyed while the loop still holds
        // pointers to the others.
        for (SynchronizeFrame* frame : Frames())
            frame->PostMessage(WM_CLOSE, 0, 0);
        testenv::pump_until_settled([&] { return Frames().empty(); }, 30000);
    }

    // The row of the view whose Name is `name`, or -1.
    static int RowNamed(SynchronizeView* view, const std::string& name)
    {
        // The match is exact and the first one wins when several rows share a name.
        for (int row = 0; row < view->GetRowCount(); ++row)
            if (std::string(view->GetCellText(row, 0)) == name)
                return row;
        return -1;
    }

    // Rows, status line and log lines, for failure messages.
    static std::string Describe(SynchronizeFrame* frame)
    {
        // Has side effects on the frame, but gtest evaluates a streamed message only when the
        // assertion fails.
        frame->FlushPending();
        std::string out = "status: " + StatusLine(frame) + "\n";
        if (SynchronizeView* view = frame->GetListView())
            for (int row = 0; row < view->GetRowCount(); ++row)
                out += "row " + std::string(view->GetCellText(row, 0)) + " | " + std::string(view->GetCellText(row, 1)) +
                       " | " + std::string(view->GetCellText(row, 2)) + "\n";
        if (frame->GetLogView() == nullptr)
            out += "(no log pane)\n";
        // Each log line is copied by its stored length, not up to a terminator.
        if (DebugView* log = frame->GetLogView())
            for (int i = 0; i < log->GetStore().GetCount(); ++i)
                out += "log " + std::string(log->GetStore().GetLine(i).text, size_t(log->GetStore().GetLine(i).length)) + "\n";
        return out;
    }

    static std::string Prompts(const ScriptedPrompts& prompts)
    {
        std::string out;
        for (const PromptRequest& request : prompts.requests())
            out += "prompt " + std::string(static_cast<LPCSTR>(request.text)) + "\n";
        return out;
    }

    static std::string StatusLine(SynchronizeFrame* frame)
    {
        frame->FlushPending();
        return static_cast<LPCSTR>(frame->GetStatusLine().GetPaneText(0));
    }

    // m_remote and m_remoteName are the same folder: the first is the path on disk with
    // backslashes, the second the path the server sees, such as
    // "incoming/PropertiesSheetOfACompareRow".
    std::string m_name, m_local, m_remote, m_remoteName;
    BinaryPrompts m_prompts;
    ConnectionPrompts* m_previousPrompts = nullptr;
};

}  // namespace synctest
