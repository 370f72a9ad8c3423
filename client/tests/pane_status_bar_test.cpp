// PaneStatusBar: panes share the width; a long path is shortened to its pane with "&" doubled,
// and its full text is kept for the next resize.
#include <gtest/gtest.h>

#include <string>

#include "framework/frame.h"
#include "pane_status_bar.h"
#include "shell_harness.h"
#include "testing/screenshot.h"


TEST(PaneStatusBar, SharesTheWidthAndCompactsPaths)
{
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Panes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 620, 220)));
    PaneStatusBar bar;
    // Not the frame's message bar: the panes hold paths, not prompts.
    ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR + 0x10));
    ASSERT_TRUE(bar.SetIndicators(nullptr, 2));
    EXPECT_FALSE(bar.GetStyle() & SBARS_SIZEGRIP);
    frame->RecalcLayout();
    testenv::pump_idle();

    const std::string path = "C:\\Program Files\\R&D Tools\\Very Long Folder Name\\Another Level\\Deeper Still\\"
                             "report & summary.txt";
    ASSERT_TRUE(bar.SetPaneText(0, path.c_str()));
    ASSERT_TRUE(bar.SetPaneText(1, "/pub/a&b"));
    EXPECT_FALSE(bar.SetPaneText(2, "ignored"));
    EXPECT_FALSE(bar.SetPaneText(-1, "ignored"));
    EXPECT_EQ(std::string(bar.GetFullText(0)), path);

    const std::string shown(bar.GetPaneText(0));
    EXPECT_NE(shown, path);
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_NE(shown.find("report && summary.txt"), std::string::npos) << shown;
    EXPECT_EQ(std::string(bar.GetPaneText(1)), "/pub/a&&b");

    int parts[2] = {};
    ASSERT_EQ(::SendMessageA(bar.m_hWnd, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts)), 2);
    RECT client;
    ::GetClientRect(bar.m_hWnd, &client);
    EXPECT_NEAR(parts[0], client.right / 2, 12);
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(frame->m_hWnd, "quillon-pane-status-bar").empty());

    // Wider: the path is fitted again from its full text.
    ::MoveWindow(frame->m_hWnd, 20, 20, 1200, 200, TRUE);
    frame->RecalcLayout();
    testenv::pump_idle();
    const std::string wider(bar.GetPaneText(0));
    EXPECT_GT(wider.size(), shown.size());
    ::SendMessageA(bar.m_hWnd, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    ::GetClientRect(bar.m_hWnd, &client);
    EXPECT_NEAR(parts[0], client.right / 2, 12);
    frame->DestroyWindow();
    testenv::pump_idle();
}
