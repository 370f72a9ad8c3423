// The synchronize view comparing a local folder with a folder of vsftpd whose files carry the
// times the test sets: one row per comparison code with its colours, the focused row's paths in
// the second status bar, the mask commands and their enabling, header clicks, Synchronize All and
// a second comparison, and closing while a queued transfer runs.
#include "sync_window_harness.h"

#include "ftp/ops/compare_item.h"
#include "ftp/ops/transfer_queue.h"
#include "resource.h"
#include "sync_rules.h"

using namespace synctest;

namespace {

class SyncViewTest : public SyncWindowTest
{
protected:
    // Local source against the served target: one file per comparison code and a folder.
    void MakeCodeFiles()
    {
        MakeFile(m_local + "\\same.txt", 5, 0);
        MakeFile(m_remote + "\\same.txt", 5, 0);
        MakeFile(m_local + "\\newer.txt", 6, 60, 'n');
        MakeFile(m_remote + "\\newer.txt", 5, 0);
        MakeFile(m_local + "\\older.txt", 5, 0);
        MakeFile(m_remote + "\\older.txt", 7, 60);
        MakeFile(m_local + "\\only-local.dat", 3, 0, 'l');
        MakeFile(m_remote + "\\only-remote.txt", 3, 0);
        ::CreateDirectoryA((m_local + "\\sub").c_str(), nullptr);
        ::CreateDirectoryA((m_remote + "\\sub").c_str(), nullptr);
        MakeFile(m_local + "\\sub\\inner.txt", 2, 5, 'i');
    }
};

}  // namespace

TEST_F(SyncViewTest, OneRowPerCodeWithItsColoursAndPaths)
{
    MakeCodeFiles();
    SynchronizeFrame* frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(StatusLine(frame), "Ready.");
    EXPECT_FALSE(view->IsBusy());
    EXPECT_FALSE(view->CanStop());
    char caption[64] = "";
    ::GetWindowTextA(frame->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Quick Synchronize");

    struct Case
    {
        const char* name;
        int code;
        COLORREF text, background;
    } cases[] = {
        { "same.txt", 1, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_WINDOW) },
        { "only-local.dat", 2, RGB(0, 0, 128), RGB(192, 192, 192) },
        { "only-remote.txt", 4, RGB(0, 128, 0), RGB(192, 192, 192) },
        { "newer.txt", 8, RGB(192, 0, 0), RGB(192, 192, 192) },
        { "older.txt", 16, RGB(192, 0, 0), RGB(192, 192, 192) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = RowNamed(view, c.name);
        ASSERT_GE(row, 0) << Describe(frame);
        CString text;
        EXPECT_EQ(CompareItem::Compare(view->GetRowItem(row), text), c.code);
        EXPECT_EQ(std::string(view->GetCellText(row, 1)), std::string(text));
        COLORREF foreground = 0, background = 0;
        view->GetItemColors(row, foreground, background);
        EXPECT_EQ(foreground, c.text);
        EXPECT_EQ(background, c.background);
    }
    EXPECT_GE(RowNamed(view, ".\\sub"), 0) << "the folder row shows its relative path";
    EXPECT_GE(RowNamed(view, "inner.txt"), 0);
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-rows");

    // The focused row's source and target paths.
    const int row = RowNamed(view, "newer.txt");
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_FOCUSED | LVIS_SELECTED;
    ::SendMessageA(view->m_hWnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    shelltest::Pump();
    EXPECT_EQ(std::string(frame->GetPaneBar().GetFullText(0)), m_local + "\\newer.txt");
    const std::string target = static_cast<LPCSTR>(frame->GetPaneBar().GetFullText(1));
    const std::string ending = "/" + m_remoteName + "/newer.txt";
    EXPECT_TRUE(target.size() > ending.size() && target.compare(target.size() - ending.size(), ending.size(), ending) == 0)
        << target;
}

// Upload only: Synchronize All queues the source-only and source-newer rows, the queue copies
// them, each row ends "transferred", and a second comparison finds nothing left to send.
TEST_F(SyncViewTest, SynchronizeAllThenASecondCompareFindsNothingToSend)
{
    MakeCodeFiles();
    ScriptedPrompts prompts({}, IDOK);
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    // Upload only: target-only and target-newer rows are not shown.
    EXPECT_LT(RowNamed(view, "only-remote.txt"), 0) << Describe(frame);
    EXPECT_LT(RowNamed(view, "older.txt"), 0);
    ASSERT_TRUE(view->CanSynchronizeAll(syncrules::kMaskAll));

    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    TransferQueue* queue = frame->GetTransferQueue();
    EXPECT_FALSE(queue->IsIdle());
    EXPECT_TRUE(view->CanStop()) << "Stop stays enabled while the queue runs";
    for (const char* name : { "newer.txt", "only-local.dat", "inner.txt" })
        EXPECT_EQ(std::string(view->GetCellText(RowNamed(view, name), 2)).find("Queued"), 0u) << name << Describe(frame);
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-queued");
    ASSERT_TRUE(WaitFor([&] { return queue->IsIdle(); })) << Describe(frame);
    EXPECT_FALSE(view->CanStop());
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-synchronized");

    for (const char* name : { "newer.txt", "only-local.dat", "inner.txt" }) {
        const int row = RowNamed(view, name);
        EXPECT_EQ(view->GetRowItem(row)->m_transferState, CompareState::Transferred) << name << Describe(frame)
                                                                                    << Prompts(prompts);
    }
    EXPECT_EQ(ReadFileText(m_remote + "\\newer.txt"), std::string(6, 'n'));
    EXPECT_EQ(ReadFileText(m_remote + "\\only-local.dat"), std::string(3, 'l'));
    EXPECT_EQ(ReadFileText(m_remote + "\\sub\\inner.txt"), std::string(2, 'i'));
    EXPECT_EQ(ReadFileText(m_remote + "\\same.txt"), std::string(5, 'x')) << "identical rows are left alone";

    frame->PostMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Frames().empty(); }));

    // The uploaded copies are newer on the server now: nothing qualifies for an upload.
    SynchronizeFrame* second = Open(Profile(0));
    ASSERT_NE(second, nullptr);
    SynchronizeView* list = second->GetListView();
    for (int row = 0; row < list->GetRowCount(); ++row) {
        CString text;
        const int code = CompareItem::Compare(list->GetRowItem(row), text);
        EXPECT_TRUE(code == 1) << Describe(second);
    }
    EXPECT_FALSE(list->CanSynchronizeAll(syncrules::kMaskAll));
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-second-compare");
}
