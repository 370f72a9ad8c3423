// The synchronize view following the transfer queue: finished transfers of one folder wait for
// the last one, which has the folder read again while the queue waits; the progress text from
// an operation's 64-bit counts; a close while a queued transfer runs leaves every heap sound.
#include "sync_window_harness.h"

#include "ftp/ops/compare_item.h"
#include "ftp/ops/compare_operation.h"
#include "ftp/ops/transfer_operation.h"
#include "ftp/ops/transfer_queue.h"
#include "resource.h"
#include "stub_transfer_operation.h"
#include "sync_rules.h"

using namespace synctest;

namespace {

// An operation that only reports the counts it is given.
class CountsOperation : public StubTransferOperation
{
public:
    CountsOperation(ULONGLONG done, ULONGLONG total)
    {
        m_bytesDone = done;
        m_totalBytes = total;
    }
};

// Every heap of the process passes its validation.
bool HeapsAreSound()
{
    HANDLE heaps[256];
    const DWORD count = ::GetProcessHeaps(256, heaps);
    for (DWORD i = 0; i < count && i < 256; ++i)
        if (!::HeapValidate(heaps[i], 0, nullptr))
            return false;
    return true;
}

std::string Description(SynchronizeView* view, int row)
{
    return static_cast<LPCSTR>(view->GetCellText(row, 1));
}

}  // namespace

// Two files of one folder and one of a subfolder, all uploaded: the first finished file of the
// folder shows "Delayed ...", the last "Pending ..." while the folder is read again and the queue
// waits; the compare operation then starts the queue again and every row ends transferred with
// its new comparison text.
TEST_F(SyncWindowTest, FolderIsReadAgainAfterItsLastTransferAndTheQueueGoesOn)
{
    MakeFile(m_local + "\\a.txt", 10, 0, 'a');
    MakeFile(m_local + "\\b.txt", 20, 0, 'b');
    ::CreateDirectoryA((m_local + "\\sub").c_str(), nullptr);
    ::CreateDirectoryA((m_remote + "\\sub").c_str(), nullptr);
    MakeFile(m_local + "\\sub\\c.txt", 30, 0, 'c');
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    const int rowA = RowNamed(view, "a.txt"), rowB = RowNamed(view, "b.txt"), rowC = RowNamed(view, "c.txt");
    ASSERT_TRUE(rowA >= 0 && rowB >= 0 && rowC >= 0) << Describe(frame);
    const TransferNode* nodeA = view->GetRowItem(rowA);
    const TransferNode* nodeB = view->GetRowItem(rowB);
    TransferQueue* queue = frame->GetTransferQueue();
    CompareOperation* compare = frame->GetCompareOperation();

    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    ASSERT_EQ(queue->GetCount(), 3) << Describe(frame);

    // Whichever of the pair finishes first waits for the other.
    int first = -1, last = -1;
    ASSERT_TRUE(testenv::pump_until([&] {
        if (Description(view, rowA) == "Delayed ...")
            first = rowA, last = rowB;
        else if (Description(view, rowB) == "Delayed ...")
            first = rowB, last = rowA;
        return first >= 0;
    })) << Describe(frame);
    EXPECT_EQ(view->GetRowItem(first)->m_transferState, CompareState::Transferred);

    ASSERT_TRUE(testenv::pump_until([&] { return Description(view, last) == "Pending ..."; })) << Describe(frame);
    EXPECT_TRUE(compare->IsRefreshing());
    EXPECT_TRUE(queue->IsIdle()) << "the queue waits for the folder";
    EXPECT_TRUE(view->CanStop());
    const int leftAtRefresh = queue->GetCount();
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-pending");

    ASSERT_TRUE(testenv::pump_until_settled([&] { return queue->IsIdle() && queue->GetCount() == 0 && !compare->IsRunning(); }))
        << Describe(frame);
    for (const TransferNode* node : { nodeA, nodeB, static_cast<const TransferNode*>(view->GetRowItem(rowC)) })
        EXPECT_EQ(node->m_transferState, CompareState::Transferred) << Describe(frame);
    // The folder read again gave both rows the server's copies: no longer "Delayed" or "Pending".
    for (int row : { rowA, rowB }) {
        CString text;
        CompareItem::Compare(view->GetRowItem(row), text);
        EXPECT_EQ(Description(view, row), std::string(text)) << Describe(frame);
    }
    EXPECT_EQ(ReadFileText(m_remote + "\\a.txt"), std::string(10, 'a'));
    EXPECT_EQ(ReadFileText(m_remote + "\\b.txt"), std::string(20, 'b'));
    EXPECT_EQ(ReadFileText(m_remote + "\\sub\\c.txt"), std::string(30, 'c'));
    EXPECT_FALSE(view->CanStop());
    if (leftAtRefresh == 0)
        GTEST_LOG_(INFO) << "the subfolder's file went before the pair";
}

// A real refusal as the last queued row of a folder: the server refuses files named *.refused,
// so that row fails ("Transfer failed", its comparison kept), and the two files of the same
// folder, which waited for it ("Delayed ..."), still get the folder read again and their new
// comparison texts; the queue ends and the window is ready.
TEST_F(SyncWindowTest, RefusedLastRowOfAFolderFailsAndTheFolderIsStillReadAgain)
{
    MakeFile(m_local + "\\a.txt", 10, 0, 'a');
    MakeFile(m_local + "\\b.txt", 20, 0, 'b');
    MakeFile(m_local + "\\z.refused", 5, 0, 'z');
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    const int rowA = RowNamed(view, "a.txt"), rowB = RowNamed(view, "b.txt"), rowZ = RowNamed(view, "z.refused");
    ASSERT_TRUE(rowA >= 0 && rowB >= 0 && rowZ >= 0) << Describe(frame);
    TransferQueue* queue = frame->GetTransferQueue();
    CompareOperation* compare = frame->GetCompareOperation();

    ScriptedPrompts prompts({}, IDOK);
    // Queued in row order: the refused file is the folder's last.
    std::vector<int> rows = { rowA, rowB, rowZ };
    view->SetActionRowsForTest(rows);
    frame->SendMessage(WM_COMMAND, ID_SYNC_ITEMS, 0);
    ASSERT_EQ(queue->GetCount(), 3) << Describe(frame);
    ASSERT_TRUE(testenv::pump_until_settled([&] {
        return queue->IsIdle() && queue->GetCount() == 0 && !compare->IsRunning() && !view->CanStop();
    }, 60000)) << Describe(frame) << Prompts(prompts);
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-refused-file");

    EXPECT_EQ(view->GetRowItem(rowZ)->m_transferState, CompareState::Failed) << Describe(frame);
    EXPECT_EQ(std::string(view->GetCellText(rowZ, 2)), "Transfer failed") << Describe(frame);
    EXPECT_EQ(std::string(view->GetCellText(rowZ, 1)), "Source only") << Describe(frame);
    for (int row : { rowA, rowB }) {
        EXPECT_EQ(view->GetRowItem(row)->m_transferState, CompareState::Transferred) << Describe(frame);
        CString text;
        CompareItem::Compare(view->GetRowItem(row), text);
        EXPECT_STRNE(text, "Source only");
        EXPECT_EQ(Description(view, row), std::string(text)) << Describe(frame);
    }
    EXPECT_EQ(ReadFileText(m_remote + "\\a.txt"), std::string(10, 'a'));
    EXPECT_EQ(ReadFileText(m_remote + "\\b.txt"), std::string(20, 'b'));
    EXPECT_EQ(ReadFileText(m_remote + "\\z.refused"), "<missing>");
    EXPECT_EQ(StatusLine(frame), "Ready.");
}

// The Status column from an operation's 64-bit counts near and past 4 GiB.
TEST_F(SyncWindowTest, ProgressTextFromCountsNearFourGiB)
{
    MakeFile(m_local + "\\big.iso", 4, 0);
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    const int row = RowNamed(view, "big.iso");
    ASSERT_GE(row, 0) << Describe(frame);
    const TransferNode* node = view->GetRowItem(row);

    const ULONGLONG GiB = 1ULL << 30;
    const struct {
        ULONGLONG done, total;
        BOOL started;
        const char* text;
    } cases[] = {
        { 0, 4 * GiB, FALSE, "Transferring ..." },
        { 0, 0, TRUE, "Transferring ..." },
        { 2 * GiB, 4 * GiB, TRUE, "Transferring (50%)" },
        { 4 * GiB - 1, 4 * GiB, TRUE, "Transferring (99%)" },
        { 4 * GiB + 1, 4 * GiB + 2, TRUE, "Transferring (99%)" },  // 32-bit words would give 1 / 2
        { 3 * GiB, 6 * GiB, TRUE, "Transferring (50%)" },          // 32-bit: 3 GiB / 2 GiB
        { 5 * GiB, 4 * GiB, TRUE, "Transferring (100%)" },
    };
    for (const auto& c : cases) {
        CountsOperation operation(c.done, c.total);
        view->ShowProgress(node, &operation, c.started);
        EXPECT_EQ(std::string(view->GetCellText(row, 2)), c.text) << c.done << "/" << c.total;
    }
    view->ShowProgress(node, nullptr, TRUE);
    EXPECT_EQ(std::string(view->GetCellText(row, 2)), "Transferring ...");
}

// A close while a queued upload runs: the transfer is cancelled, the window closes after the
// queue has reported, and no heap was written after a free (Wine's heap checking is on for this
// binary).
TEST_F(SyncWindowTest, CloseDuringATransferLeavesTheHeapsSound)
{
    MakeFile(m_local + "\\big.bin", 40u * 1000 * 1000, 0, 'h');
    MakeFile(m_local + "\\small.txt", 3, 0, 's');
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    TransferQueue* queue = frame->GetTransferQueue();
    ASSERT_TRUE(testenv::pump_until([&] {
        const TransferOperationBase* running = queue->GetCurrentTransfer();
        return running != nullptr && running->GetBytesDone64() > 0;
    })) << Describe(frame);
    const HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(::IsWindow(window)) << "the close waits for the queue";
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !::IsWindow(window); }, 30000));
    testenv::pump_idle();
    EXPECT_TRUE(HeapsAreSound());
}

// A close while a folder is read again after its last transfer: the reading is stopped, the
// queue is not started again, and the window closes with the rest left unsent.
TEST_F(SyncWindowTest, CloseWhileAFolderIsReadAgainStopsTheReading)
{
    MakeFile(m_local + "\\a.txt", 10, 0, 'a');
    MakeFile(m_local + "\\b.txt", 20, 0, 'b');
    ::CreateDirectoryA((m_local + "\\sub").c_str(), nullptr);
    ::CreateDirectoryA((m_remote + "\\sub").c_str(), nullptr);
    MakeFile(m_local + "\\sub\\c.txt", 30, 0, 'c');
    MakeFile(m_local + "\\sub\\d.txt", 40, 0, 'd');
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    TransferQueue* queue = frame->GetTransferQueue();
    CompareOperation* compare = frame->GetCompareOperation();
    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    ASSERT_EQ(queue->GetCount(), 4) << Describe(frame);
    // The first folder whose two files have gone is being read again; the other's wait.
    ASSERT_TRUE(testenv::pump_until([&] { return compare->IsRefreshing(); })) << Describe(frame);
    const int left = queue->GetCount();
    EXPECT_EQ(left, 2) << Describe(frame);

    const HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !::IsWindow(window); }, 30000))
        << "the window closes after the stop; comparing " << compare->IsRunning() << ", refreshing "
        << compare->IsRefreshing() << ", queue idle " << queue->IsIdle() << "\n" << Describe(frame);
    testenv::pump_idle();
    EXPECT_TRUE(HeapsAreSound());
    // Of the folder that was waiting, nothing went after the close.
    const bool rootFirst = ReadFileText(m_remote + "\\a.txt") != "<missing>";
    const std::string waiting = rootFirst ? "\\sub\\c.txt" : "\\a.txt";
    EXPECT_EQ(ReadFileText(m_remote + waiting), "<missing>");
}

// Quitting while a synchronize window transfers: the window is stopped and closed first, then
// the main frame closes by itself; nothing was freed under a running transfer.
TEST_F(SyncWindowTest, QuittingStopsARunningSynchronizeWindowFirst)
{
    MakeFile(m_local + "\\big.bin", 40u * 1000 * 1000, 0, 'q');
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    TransferQueue* queue = frame->GetTransferQueue();
    ASSERT_TRUE(testenv::pump_until([&] {
        const TransferOperationBase* running = queue->GetCurrentTransfer();
        return running != nullptr && running->GetBytesDone64() > 0;
    })) << Describe(frame);

    const HWND mainWindow = m_main->m_hWnd, window = frame->m_hWnd;
    m_main->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(::IsWindow(mainWindow)) << "the quit waits for the synchronize window";
    ASSERT_TRUE(::IsWindow(window));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !::IsWindow(window); }, 30000));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !::IsWindow(mainWindow); }, 30000)) << "the quit goes on";
    m_main = nullptr;
    EXPECT_TRUE(HeapsAreSound());
}
