// The synchronize frame: the list row's height from "Synchronize ExplorerFrame State" and the log
// row shown again at three quarters, the state and placement stored when the window goes, two
// windows at once, the three failure messages with nothing left behind, and closing while the
// comparison or a queued transfer runs.
#include "sync_window_harness.h"


#include "ftp/ops/transfer_operation.h"
#include "testing/dialog_driver.h"
#include "resource.h"
#include "sync_rules.h"

using namespace synctest;

namespace {

int RowHeight(SynchronizeFrame* frame, int row)
{
    int current = 0, minimum = 0;
    frame->GetSplitter().GetRowInfo(row, current, minimum);
    return current;
}

int ClientHeight(HWND window)
{
    RECT rect;
    ::GetClientRect(window, &rect);
    return rect.bottom - rect.top;
}

}  // namespace

TEST_F(SyncWindowTest, LogRowHeightFromTheStoredState)
{
    ProfileFrameState& state = m_app->GetGlobalConfiguration()->m_synchronizeExplorerFrameState;
    EXPECT_EQ(std::string(state.Format()), "1,0,-1") << "the default state";

    // 0: three quarters of the client height.
    SynchronizeFrame* frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsLogShown());
    EXPECT_NE(frame->GetLogView(), nullptr);
    EXPECT_EQ(RowHeight(frame, 0), ClientHeight(frame->m_hWnd) * 3 / 4);
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-frame");
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Frames().empty(); }));
    EXPECT_GT(state.m_values[1], 0) << "the list row's height is stored";
    EXPECT_EQ(state.m_values[0], 1);
    EXPECT_GT(m_app->GetGlobalConfiguration()->m_synchronizeWindowPlacement.m_placement.rcNormalPosition.right, 0);

    // A positive height as stored.
    state.m_values[1] = 120;
    frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(RowHeight(frame, 0), 120);
    // Hidden log row and status line are stored as -1 and 0.
    frame->SendMessage(WM_COMMAND, ID_SYNC_TOGGLE_LOG, 0);
    EXPECT_FALSE(frame->IsLogShown());
    frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Frames().empty(); }));
    EXPECT_EQ(std::string(state.Format()), "0,-1,-1");

    // -1: opens without the log row; the toggle shows it at three quarters of the height.
    state.m_values[0] = 1;
    frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsLogShown());
    EXPECT_EQ(frame->GetLogView(), nullptr);
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-without-log");
    frame->SendMessage(WM_COMMAND, ID_SYNC_TOGGLE_LOG, 0);
    EXPECT_TRUE(frame->IsLogShown());
    ASSERT_NE(frame->GetLogView(), nullptr);
    EXPECT_EQ(frame->GetLogView()->GetStore().GetMaxLines(), m_app->GetGlobalConfiguration()->m_logBufferSize.m_value);
    EXPECT_EQ(RowHeight(frame, 0), ClientHeight(frame->GetSplitter().m_hWnd) * 3 / 4);
    EXPECT_GT(RowHeight(frame, 1), 0);
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-log-shown-again");
}

TEST_F(SyncWindowTest, TwoWindowsAtOnceAndTheStoredPlacement)
{
    SynchronizeFrame* first = Open(Profile(2));
    ASSERT_NE(first, nullptr);
    // The class is still registered: the second window is made all the same.
    SynchronizeFrame* second = Open(Profile(2));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Frames().size(), 2u);
    char name[64] = "";
    ::GetClassNameA(second->m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, "File Synchronize Frame");
    CloseAllWindows();

    // A stored placement with positive edges is applied.
    WINDOWPLACEMENT& placement = m_app->GetGlobalConfiguration()->m_synchronizeWindowPlacement.m_placement;
    placement.rcNormalPosition = { 20, 30, 520, 430 };
    SynchronizeFrame* placed = Open(Profile(2));
    ASSERT_NE(placed, nullptr);
    WINDOWPLACEMENT now = {};
    now.length = sizeof now;
    ::GetWindowPlacement(placed->m_hWnd, &now);
    EXPECT_EQ(now.rcNormalPosition.left, 20);
    EXPECT_EQ(now.rcNormalPosition.bottom, 430);
}

TEST_F(SyncWindowTest, FailuresAreReportedAndLeaveNoWindow)
{
    struct Case
    {
        bool* failure;
        const char* message;
    } cases[] = {
        { &SynchronizeFrame::s_failAllocation, "Failed to instantiate the synchronize window." },
        { &SynchronizeFrame::s_failCreateOperations, "Failed to initialize synchronize window." },
        { &SynchronizeFrame::s_failCreateWindow, "Failed to create synchronize window." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedPrompts prompts({ IDOK });
        *c.failure = true;
        EXPECT_FALSE(m_app->OpenSynchronizeWindow(Profile(2)));
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), c.message);
        EXPECT_EQ(prompts.requests()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
        EXPECT_TRUE(Frames().empty());
        EXPECT_EQ(::FindWindowExA(m_main->m_hWndMDIClient, nullptr, SynchronizeFrame::kClassName, nullptr), nullptr);
    }
}

// A close request while the comparison runs stops it; the window closes by itself afterwards
// without a second request.
TEST_F(SyncWindowTest, CloseDuringTheComparisonStopsItAndCloses)
{
    for (int i = 0; i < 20; ++i)
        MakeFile(m_local + "\\f" + std::to_string(i) + ".txt", 10, 0);
    SynchronizeFrame* frame = Open(Profile(2), false);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->GetCompareOperation()->IsRunning());
    EXPECT_TRUE(frame->GetListView()->CanStop());
    const HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(::IsWindow(window)) << "the close waits for the stop";
    EXPECT_FALSE(frame->GetCompareOperation()->IsRunning());
    EXPECT_TRUE(testenv::pump_until_settled([&] { return !::IsWindow(window); }, 10000));
}

// A 60 MB upload shows its percentage; a close request while it runs cancels the transfer and
// the window closes once the queue has reported.
TEST_F(SyncWindowTest, CloseDuringAQueuedTransferStopsTheQueueFirst)
{
    MakeFile(m_local + "\\big.bin", 60u * 1000 * 1000, 0, 'b');
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    const int row = RowNamed(view, "big.bin");
    ASSERT_GE(row, 0) << Describe(frame);
    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    TransferQueue* queue = frame->GetTransferQueue();

    // Caught between two messages while part of the file has gone; the operation's progress
    // report then shows the share done.
    ASSERT_TRUE(testenv::pump_until([&] {
        const TransferOperationBase* running = queue->GetCurrentTransfer();
        return running != nullptr && running->GetTotalBytes() == 60000000u && running->GetBytesDone() > 0 &&
               running->GetBytesDone() < running->GetTotalBytes();
    })) << Describe(frame);
    const TransferOperationBase* running = queue->GetCurrentTransfer();
    const unsigned expected = static_cast<unsigned>(ULONGLONG(running->GetBytesDone()) * 100 / 60000000u);
    queue->UpdateProgress(TRUE);
    const std::string seen = static_cast<LPCSTR>(view->GetCellText(row, 2));
    EXPECT_EQ(seen, "Transferring (" + std::to_string(expected) + "%)");
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-transferring");
    EXPECT_TRUE(view->CanStop());

    const HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(::IsWindow(window)) << "the close waits for the queue";
    EXPECT_TRUE(frame->IsRunning());
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !::IsWindow(window); }, 30000));
}

// Profiles that cannot be compared: the compare operation's message appears, the window stays
// usable, closes at once, and nothing is transferred.
TEST_F(SyncWindowTest, BadProfilesShowTheComparisonsMessage)
{
    MakeFile(m_remote + "\\a-file.txt", 4, 0);
    MakeFile(m_local + "\\local.txt", 4, 0);
    struct Case
    {
        const char* name;
        SynchronizeProfile profile;
        const char* message;
    } cases[] = {
        { "missing session", Profile(2, "/Nowhere"), "Invalid session path: /Nowhere" },
        { "missing local folder", Profile(2, "/Remote", m_local + "\\missing"), "Invalid source root item" },
        // The server's refusal, in the log pane.
        { "remote folder is a file", Profile(2, "/Remote", "", m_remoteName + "/a-file.txt"),
          "550 Failed to change directory." },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts({}, IDOK);
        SynchronizeFrame* frame = Open(c.profile);
        ASSERT_NE(frame, nullptr);
        SynchronizeView* view = frame->GetListView();
        bool shown = false;
        for (const PromptRequest& request : prompts.requests())
            shown = shown || std::string(request.text).find(c.message) == 0;
        shown = shown || Describe(frame).find(c.message) != std::string::npos;
        EXPECT_TRUE(shown) << Prompts(prompts) << Describe(frame);
        EXPECT_FALSE(view->IsBusy());
        EXPECT_FALSE(view->CanStop());
        // A root row may offer a direction, but nothing is queued for it.
        frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
        EXPECT_TRUE(frame->GetTransferQueue()->IsIdle());
        EXPECT_EQ(frame->GetTransferQueue()->GetCount(), 0) << Describe(frame);
        testenv::save_screenshot(m_main->m_hWnd, std::string("sync-window-bad-profile-") + std::to_string(&c - cases));
        const HWND window = frame->m_hWnd;
        frame->PostMessage(WM_CLOSE, 0, 0);
        EXPECT_TRUE(testenv::pump_until_settled([&] { return !::IsWindow(window); }, 10000));
    }
    EXPECT_EQ(ReadFileText(m_remote + "\\local.txt"), "<missing>");
    EXPECT_EQ(ReadFileText(m_local + "\\a-file.txt"), "<missing>");
}

// Tools/Quick Synchronize: the dialog driven to Upload only opens the window on the stored
// profile and the comparison runs.
TEST_F(SyncWindowTest, QuickSynchronizeCommandOpensTheWindow)
{
    MakeFile(m_local + "\\only-local.dat", 3, 0);
    testenv::DialogDriver driver;
    driver.WaitDialog("Quick Synchronize")
        .Type(IDC_QS_LOCAL_PATH, m_local)
        .Type(IDC_QS_SESSION, "/Remote")
        .Type(IDC_QS_REMOTE_PATH, m_remoteName)
        .PickCombo(IDC_QS_DIRECTION, "Upload only")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        Command(ID_TOOLS_QUICK_SYNCHRONIZE);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    std::vector<SynchronizeFrame*> frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    SynchronizeFrame* frame = frames[0];
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !frame->GetCompareOperation()->IsRunning(); }));
    testenv::pump_idle();
    EXPECT_GE(RowNamed(frame->GetListView(), "only-local.dat"), 0) << Describe(frame);
    EXPECT_EQ(m_app->GetGlobalConfiguration()->m_quickSynchronize.m_items[0].m_type, 0) << "upload only";
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-quick-synchronize");
}

namespace {

BOOL CALLBACK CountChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    ::EnumChildWindows(window, CountChild, count);
    return TRUE;
}

int ThreadWindowCount()
{
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

// The Stop command cancels a running upload: the row keeps its cancelled state, the window stays
// open and usable, and requests not yet started stay queued.
TEST_F(SyncWindowTest, StopCancelsTheRunningTransfer)
{
    MakeFile(m_local + "\\big.bin", 60u * 1000 * 1000, 0, 'b');
    MakeFile(m_local + "\\later.txt", 5, 0);
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    TransferQueue* queue = frame->GetTransferQueue();
    const int big = RowNamed(view, "big.bin"), later = RowNamed(view, "later.txt");
    ASSERT_TRUE(big >= 0 && later > big) << Describe(frame);

    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    ASSERT_TRUE(testenv::pump_until([&] {
        const TransferOperationBase* running = queue->GetCurrentTransfer();
        return running != nullptr && running->GetTotalBytes() == 60000000u && running->GetBytesDone() > 0;
    })) << Describe(frame);
    frame->SendMessage(WM_COMMAND, ID_SYNC_STOP, 0);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return queue->IsIdle(); })) << Describe(frame);
    testenv::pump_idle();
    EXPECT_EQ(view->GetRowItem(big)->m_transferState, CompareState::Cancelled) << Describe(frame);
    EXPECT_EQ(std::string(view->GetCellText(big, 2)), "Transfer canceled");
    EXPECT_EQ(std::string(view->GetCellText(later, 2)), "Queued for upload");
    EXPECT_EQ(queue->GetCount(), 1);
    EXPECT_EQ(StatusLine(frame), "Ready.");
    EXPECT_TRUE(frame->IsRunning()) << "a stop does not close the window";
    EXPECT_FALSE(view->CanStop());
    EXPECT_EQ(ReadFileText(m_remote + "\\later.txt"), "<missing>");
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-cancelled");
}

// Opening and closing the window ten times leaves no window behind.
TEST_F(SyncWindowTest, OpeningAndClosingLeavesNoWindows)
{
    const int before = ThreadWindowCount();
    for (int i = 0; i < 10; ++i) {
        SynchronizeFrame* frame = Open(Profile(2));
        ASSERT_NE(frame, nullptr);
        frame->PostMessage(WM_CLOSE, 0, 0);
        ASSERT_TRUE(testenv::pump_until_settled([&] { return Frames().empty(); }));
    }
    EXPECT_EQ(ThreadWindowCount(), before);
}
