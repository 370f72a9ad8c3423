// Frames, MDI, bars and panes of the sample program: menus that follow the
// active window, the Window commands, status texts, tool tips, bars shown and
// hidden, the splitter's rows and bars, owner-drawn and reflected list and tree
// notifications, and scrolling.
#include "sample_harness.h"

#include "doctemplate.h"
#include "testing/screenshot.h"

namespace uitest {
namespace {

// The fixture adds two helpers and no state, and Google Test builds a new fixture object for each
// test, so windows opened or bars hidden by one test are not carried along in it.
class FramesTest : public SampleWindow
{
protected:
    // The text is copied into a std::string so that EXPECT_EQ against a literal compares
    // characters and not addresses.
    std::string MessagePane() const { return std::string(m_main->m_statusBar.GetPaneText(0)); }

    // Goes through screen coordinates, so pParent need not be the direct parent: rectangles of
    // different windows can be compared as long as they are taken with the same pParent. Both
    // windows must exist.
    static CRect WindowRectIn(CWnd* pWnd, CWnd* pParent)
    {
        CRect rect;
        pWnd->GetWindowRect(&rect);
        pParent->ScreenToClient(&rect);
        return rect;
    }
};

TEST_F(FramesTest, MenuBarFollowsTheActiveDocumentWindow)
{
    HMENU own = m_main->m_hMenuDefault;
    HMENU shared = m_app->m_pTemplate->m_hMenuShared;
    ASSERT_NE(nullptr, own);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, ::GetMenu(m_main->m_hWnd)) << "a document window is active";

    // The Window menu lists the document windows.
    HMENU window = Popup("&Window");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, m_main->GetWindowMenuPopup(shared));
    // The count is taken before the second document opens because the popup also holds fixed
    // commands; the test relies on the difference of one and not on a total.
    const int before = ::GetMenuItemCount(window);
    m_app->OpenDocumentFile(nullptr);
    Pump();
    EXPECT_EQ(before + 1, ::GetMenuItemCount(window)) << "one entry more for the second window";
    EXPECT_EQ(0u, MenuStateAfterOpening(window, ID_WINDOW_CASCADE) & MF_GRAYED);
    EXPECT_EQ(0u, MenuStateAfterOpening(window, AFX_IDM_FIRST_MDICHILD) & MF_GRAYED)
        << "the entries of the window list have no handler but stay enabled";

    // With no document window left the frame's own menu returns, with the window
    // commands disabled.
    {
        ScriptedPrompts discard({}, IDNO);
        m_app->CloseAllDocuments(FALSE);
    }
    Pump();
    Idle();
    EXPECT_EQ(nullptr, m_main->MDIGetActive());
    EXPECT_EQ(own, ::GetMenu(m_main->m_hWnd));
    // The handle in window belongs to the shared menu. Now that the frame's own menu is back, the
    // popup has to be looked up again, or the checks would read a menu that is no longer shown.
    HMENU ownWindow = Popup("&Window");
    ASSERT_NE(nullptr, ownWindow);
    EXPECT_NE(0u, MenuStateAfterOpening(ownWindow, ID_WINDOW_CASCADE) & MF_GRAYED);
    EXPECT_NE(0u, MenuStateAfterOpening(ownWindow, ID_WINDOW_TILE_HORZ) & MF_GRAYED);

    // A new document brings the template's menu back.
    m_app->OpenDocumentFile(nullptr);
    Pump();
    EXPECT_EQ(shared, ::GetMenu(m_main->m_hWnd));
}

TEST_F(FramesTest, WindowCommandsArrangeTheDocumentWindows)
{
    CMDIChildWnd* pFirst = Child();
    m_app->OpenDocumentFile(nullptr);
    // Child() is asked again after the second document opens. The assertion makes sure that it now
    // gives another window; otherwise the rectangles below would compare a window with itself.
    CMDIChildWnd* pSecond = Child();
    ASSERT_NE(pFirst, pSecond);
    EXPECT_EQ(pSecond, m_main->MDIGetActive());

    Command(ID_WINDOW_TILE_HORZ);
    Pump();
    CWnd client;
    client.Attach(m_main->m_hWndMDIClient);
    const CRect a = WindowRectIn(pFirst, &client);
    const CRect b = WindowRectIn(pSecond, &client);
    client.Detach();
    CRect overlap;
    // Horizontal tiling stacks the windows at full width, hence the equal widths below. Right and
    // bottom edges are exclusive, so windows that merely touch have no intersection: {0,0,400,150}
    // and {0,150,400,300} pass.
    EXPECT_FALSE(overlap.IntersectRect(a, b)) << "tiled windows do not overlap";
    EXPECT_EQ(a.Width(), b.Width());

    Command(ID_WINDOW_CASCADE);
    Pump();
    const CRect c = WindowRectIn(pFirst, &client);
    const CRect d = WindowRectIn(pSecond, &client);
    EXPECT_TRUE(overlap.IntersectRect(c, d)) << "cascaded windows overlap";
    // Overlap alone would also hold for two windows lying exactly on each other, so the corners
    // have to differ as well.
    EXPECT_NE(c.TopLeft(), d.TopLeft());

    m_main->MDIActivate(pFirst);
    EXPECT_EQ(pFirst, m_main->MDIGetActive());
    EXPECT_EQ(static_cast<CDocument*>(Doc()), pFirst->GetActiveDocument());
}

TEST_F(FramesTest, StatusBarShowsPromptsAndReadyWhenIdle)
{
    EXPECT_EQ("Ready", MessagePane());

    struct Case
    {
        const char* name;
        UINT item;
        UINT flags;
        bool closes;
        const char* expected;
    };
    // The order of the rows matters, since the pane keeps its text between them: the empty text in
    // the second row proves that "Mark the document" was cleared, and the last row has to bring
    // "Ready" back from an empty pane.
    const Case cases[] = {
        { "a command's prompt", ID_SAMPLE_MARK, MF_STRING, false, "Mark the document" },
        { "a command without a string", ID_SAMPLE_FRAMECMD, MF_STRING, false, "" },
        { "a sub-menu title", 0, MF_POPUP, false, "" },
        { "the menu closes", 0, 0xFFFF, true, "Ready" },
    };
    HMENU popup = Popup("&Sample");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WM_MENUSELECT carries the item in the low word and the flags in the high word. For a
        // popup the item is a position and not a command id, so 0 means the first entry. Flags of
        // 0xFFFF together with a null menu handle announce that the menu has closed.
        m_main->SendMessage(WM_MENUSELECT, MAKEWPARAM(c.item, c.flags),
                            c.closes ? 0 : reinterpret_cast<LPARAM>(popup));
        EXPECT_EQ(c.expected, MessagePane());
    }

    // The mouse over a tool bar button shows its prompt; leaving the bar brings "Ready" back.
    CToolBar& bar = m_main->m_toolBar;
    CRect button;
    // GetItemRect() wants an index and not a command id, hence the conversion. The rectangle is in
    // the bar's client coordinates, which is what WM_MOUSEMOVE carries, and the centre keeps the
    // point clear of the button's edges.
    bar.GetItemRect(bar.CommandToIndex(ID_SAMPLE_VIEWCMD), &button);
    const CPoint centre = button.CenterPoint();
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
    EXPECT_EQ("A command of the list view", MessagePane());
    // The mouse messages are sent by hand and the real cursor does not move, so the leave message
    // has to be sent too.
    bar.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ("Ready", MessagePane());
}

TEST_F(FramesTest, ToolTipsShowTheTextAfterTheLastNewline)
{
    struct Case
    {
        UINT id;
        bool wide;
        const char* expected;  // null: no tip
    };
    // The first row shows the split of one string: the status bar test gets "Mark the document"
    // for ID_SAMPLE_MARK, while the tip is just "Mark". The wide column picks between the ANSI and
    // the Unicode form of the notification.
    const Case cases[] = {
        { ID_SAMPLE_MARK, false, "Mark" },
        { ID_WINDOW_CASCADE, true, "Cascade Windows" },
        { ID_SAMPLE_FRAMECMD, false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (!c.wide) {
            // Zeroing leaves lpszText null, so a handler that supplies nothing is seen as no tip;
            // a pointer to an empty string is accepted as well. uFlags stays zero too, which by
            // the tool tip convention means that idFrom is an id and not a window handle.
            NMTTDISPINFOA info = {};
            info.hdr.hwndFrom = m_main->m_toolBar.m_hWnd;
            info.hdr.idFrom = c.id;
            info.hdr.code = TTN_GETDISPINFOA;
            m_main->SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&info));
            if (c.expected == nullptr)
                EXPECT_TRUE(info.lpszText == nullptr || *info.lpszText == '\0');
            else
                EXPECT_STREQ(c.expected, info.lpszText);
        } else {
            NMTTDISPINFOW info = {};
            info.hdr.hwndFrom = m_main->m_toolBar.m_hWnd;
            info.hdr.idFrom = c.id;
            info.hdr.code = TTN_GETDISPINFOW;
            m_main->SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&info));
            ASSERT_NE(nullptr, info.lpszText);
            // Converted to narrow text so that both forms share the expected column. The length of
            // -1 takes the terminating null along, and "Cascade Windows" needs 16 of the 64 bytes.
            char narrow[64] = {};
            ::WideCharToMultiByte(CP_ACP, 0, info.lpszText, -1, narrow, sizeof narrow, nullptr, nullptr);
            EXPECT_STREQ(c.expected, narrow);
        }
    }
}

TEST_F(FramesTest, BarsStackAtTheEdgesAndCanBeHidden)
{
    SampleChildFrame* pFrame = Child();
    CRect client;
    pFrame->GetClientRect(&client);
    // The rectangles share the child frame's client coordinates, so the stack can be checked edge
    // against edge. With a client height of 300 and bars 20 high, the first bar spans 280 to 300,
    // the second 260 to 280, and the splitter 0 to 260.
    const CRect status = WindowRectIn(&pFrame->m_status, pFrame);
    const CRect second = WindowRectIn(&pFrame->m_paneStatus, pFrame);
    const CRect pane = WindowRectIn(&pFrame->m_outer, pFrame);
    EXPECT_EQ(client.bottom, status.bottom) << "the first status bar is at the very bottom";
    EXPECT_EQ(status.top, second.bottom) << "the second sits on top of it";
    EXPECT_EQ(second.top, pane.bottom) << "the splitter fills the rest";
    EXPECT_EQ(client.top, pane.top);
    EXPECT_EQ("source: local", std::string(pFrame->m_paneStatus.GetPaneText(0)));

    CRect mainClient;
    m_main->GetClientRect(&mainClient);
    const CRect toolBar = WindowRectIn(&m_main->m_toolBar, m_main);
    CWnd client_;
    // The wrapper borrows the handle of an existing window. Detach() gives it up and leaves the
    // window alive, and the empty wrapper can then be attached again further down.
    client_.Attach(m_main->m_hWndMDIClient);
    const CRect mdi = WindowRectIn(&client_, m_main);
    client_.Detach();
    EXPECT_EQ(mainClient.top, toolBar.top);
    EXPECT_EQ(toolBar.bottom, mdi.top) << "the MDI client starts below the tool bar";

    // The Status Bar command hides the active document window's own bar (it is first on the route).
    HMENU view = Popup("&View");
    EXPECT_NE(0u, MenuStateAfterOpening(view, ID_VIEW_STATUS_BAR) & MF_CHECKED);
    Command(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(pFrame->m_status.IsWindowVisible());
    EXPECT_EQ(0u, MenuStateAfterOpening(view, ID_VIEW_STATUS_BAR) & MF_CHECKED);
    // The client rectangle from the start is still valid here, because hiding a bar redistributes
    // the space inside the frame without changing the frame's own size.
    EXPECT_EQ(client.bottom, WindowRectIn(&pFrame->m_paneStatus, pFrame).bottom) << "the other bar moves down";

    // The main frame's tool bar: shown and hidden by its command.
    Command(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(m_main->m_toolBar.IsWindowVisible());
    client_.Attach(m_main->m_hWndMDIClient);
    // The hidden tool bar must give up its band as well: the MDI client moves from the bar's
    // bottom edge to the top of the main client area.
    EXPECT_EQ(mainClient.top, WindowRectIn(&client_, m_main).top);
    client_.Detach();
    Command(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(m_main->m_toolBar.IsWindowVisible());
}

TEST_F(FramesTest, SplitterRowsComeAndGoAtRunTime)
{
    SampleChildFrame* pFrame = Child();
    CSplitterWnd& outer = pFrame->m_outer;
    SampleDoc* pDoc = Doc();
    // The log view is made active first so that the command removes the row holding the active
    // view. With another view active, the hand-over checked below would not take place.
    pFrame->SetActiveView(Log());
    ASSERT_EQ(2, outer.GetRowCount());

    Command(ID_SAMPLE_TOGGLE_LOG);
    EXPECT_EQ(1, outer.GetRowCount());
    EXPECT_EQ(nullptr, outer.GetPane(1, 0));
    // Walks the document's view list; GetNextView() advances the position and leaves it null after
    // the last view. Two remain, the tree and the list, so the removed log view has also left the
    // document.
    EXPECT_EQ(2u, [&] { size_t n = 0; POSITION p = pDoc->GetFirstViewPosition(); while (p) { pDoc->GetNextView(p); ++n; } return n; }());
    EXPECT_EQ(Tree(), pFrame->GetActiveView()) << "the removed row was active: the next row's first pane takes over";
    int height = 0, minimum = 0;
    outer.GetRowInfo(0, height, minimum);
    CRect client;
    outer.GetClientRect(&client);
    EXPECT_EQ(client.Height(), height) << "the remaining row fills the splitter";

    Command(ID_SAMPLE_TOGGLE_LOG);
    ASSERT_EQ(2, outer.GetRowCount());
    // Asked for anew, because the view of the removed row is gone and a pointer kept from before
    // the first toggle must not be used.
    SampleLogView* pLog = Log();
    ASSERT_NE(nullptr, pLog);
    EXPECT_EQ(pDoc, pLog->GetDocument()) << "the new pane joins the document";
    // The trace is not cleared in this test, so the count of two is made up of the first log
    // view's initial update and that of its replacement.
    EXPECT_EQ(2u, sample::TraceOf("log:initial-update").size()) << "and gets its initial update";
    int logHeight = 0;
    outer.GetRowInfo(1, logHeight, minimum);
    // The new row gets about a quarter of the splitter, give or take the thickness of one bar:
    // with a client height of 400, close to 100.
    EXPECT_NEAR(client.Height() / 4, logHeight, outer.m_cySplitter);

    // Adding a row of a class that cannot be made changes nothing.
    EXPECT_FALSE(outer.AppendRow(RUNTIME_CLASS(CView), 50, nullptr));
    EXPECT_EQ(2, outer.GetRowCount());
}

TEST_F(FramesTest, DraggingTheBarResizesTheColumns)
{
    CSplitterWnd& inner = Child()->m_inner;
    int width = 0, minimum = 0;
    inner.GetColumnInfo(0, width, minimum);
    EXPECT_EQ(160, width);

    // Press on the bar, move 40 pixels right, release.
    const int barX = width + inner.m_cxSplitter / 2;
    inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(barX, 30));
    inner.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(barX + 40, 35));
    inner.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(barX + 40, 35));
    inner.GetColumnInfo(0, width, minimum);
    EXPECT_EQ(200, width);
    const CRect tree = WindowRectIn(Tree(), &inner);
    const CRect list = WindowRectIn(List(), &inner);
    // A column's width includes a border on both sides of its pane. With a border of 2, the tree
    // would be 200 - 4 = 196 wide.
    EXPECT_EQ(200 - 2 * inner.m_cxBorder, tree.Width());
    // Between the two panes lie the right border of the first column, the bar, and the left border
    // of the second column.
    EXPECT_EQ(tree.right + 2 * inner.m_cxBorder + inner.m_cxSplitter, list.left);

    // Dragged past the left edge, the column closes but the bar stays reachable.
    inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200 + 2, 30));
    // No move message comes before the release, so the release position itself has to count. The
    // distance is -50 - 202 = -252, which would make the width -52, and it is held at 0. The x
    // coordinate must be read as a signed word; unsigned, -50 would become 65486.
    inner.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-50, 30));
    inner.GetColumnInfo(0, width, minimum);
    EXPECT_EQ(0, width);
    EXPECT_FALSE(Tree()->IsWindowVisible());
}

TEST_F(FramesTest, ListAndTreeGetTheirOwnNotificationsAndDrawing)
{
    SampleListView* pList = List();
    // Rows recorded by earlier paints are dropped first. Invalidate() is needed because
    // UpdateWindow() paints only when there is an update region, and it does so before returning,
    // so the list is complete when it is compared.
    pList->m_drawnRows.clear();
    pList->Invalidate();
    pList->UpdateWindow();
    EXPECT_EQ((std::vector<int>{ 0, 1, 2, 3, 4 }), pList->m_drawnRows) << "every row goes through DrawItem";

    sample::Trace().clear();
    // The mask limits the change to the selection bit. Both selections send their notifications
    // before the calls return, so the trace can be compared at once, and the exact match also
    // rules out duplicates.
    pList->GetListCtrl().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    HTREEITEM first = tree.GetChildItem(tree.GetRootItem());
    tree.SelectItem(first);
    EXPECT_EQ((std::vector<std::string>{ "list:selected:2", "tree:selected:alpha" }), sample::Trace());
}

TEST_F(FramesTest, LogPaneScrollsToItsLastLine)
{
    SampleDoc* pDoc = Doc();
    SampleLogView* pLog = Log();
    for (int i = 0; i < 40; ++i) {
        CString line;
        line.Format("line %02d", i);
        pDoc->AddLogLine(line);
    }
    CRect client;
    pLog->GetClientRect(&client);
    const int total = 40 * pLog->m_lineHeight;
    EXPECT_EQ(total, pLog->GetTotalSize().cy);
    EXPECT_EQ(total - client.Height(), pLog->GetScrollPosition().y) << "the newest line is in view";

    // A position above the start is held at 0, which also gives the line step below a known
    // starting point.
    pLog->ScrollToPosition(CPoint(0, -10));
    EXPECT_EQ(0, pLog->GetScrollPosition().y);
    pLog->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(pLog->m_lineHeight, pLog->GetScrollPosition().y);
    pLog->SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(total - client.Height(), pLog->GetScrollPosition().y);

    // Drawing starts at the scrolled origin.
    CClientDC dc(pLog);
    pLog->OnPrepareDC(&dc);
    // The origin is the negated scroll position: scrolled to 540, the line at logical y 540 is
    // drawn at the pane's top edge.
    EXPECT_EQ(CPoint(0, -(total - client.Height())), dc.GetViewportOrg());
}

TEST_F(FramesTest, ScreenshotsOfTheSampleFrame)
{
    Doc()->AddLogLine("220 sample ready");
    Doc()->AddLogLine("> LIST");
    List()->GetListCtrl().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_app->OpenDocumentFile("second");
    Command(ID_WINDOW_CASCADE);
    Idle();
    Pump();
    m_main->UpdateWindow();
    ::RedrawWindow(m_main->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // An empty result counts as failure. The picture's content is not compared, so this checks
    // that a capture was made and not how it looks.
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "fw_sample_mdi_cascaded").empty());

    Child()->MDIMaximize();
    Pump();
    ::RedrawWindow(m_main->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "fw_sample_mdi_maximized").empty());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// The tool bar's arrangement kept in the registry of the test prefix and brought back.
class ToolBarStateTest : public SampleWindow
{
protected:
    static constexpr const char* kKey = "Software\\FwSampleTests";

    // The key is deleted before the sample starts, so an arrangement left by an aborted run cannot
    // be found. The result is ignored because the key usually does not exist.
    void SetUp() override
    {
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
        SampleWindow::SetUp();
    }
    void TearDown() override
    {
        // The window goes first, so that anything written while it closes is deleted with the key.
        SampleWindow::TearDown();
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    }

    std::vector<UINT> Buttons() const
    {
        std::vector<UINT> ids;
        for (int i = 0; i < m_main->m_toolBar.GetCount(); ++i)
            ids.push_back(m_main->m_toolBar.GetItemID(i));
        return ids;
    }

    // A customisation notification as the control sends it to its parent.
    LRESULT Notify(UINT code, NMTOOLBARA* pInfo = nullptr)
    {
        // The zeroed local serves codes that need no data. A caller passes its own structure where
        // it has to read an answer back, as with TBN_GETBUTTONINFOA; only the header is
        // overwritten then.
        NMTOOLBARA info = {};
        if (pInfo == nullptr)
            pInfo = &info;
        pInfo->hdr.hwndFrom = m_main->m_toolBar.m_hWnd;
        pInfo->hdr.idFrom = AFX_IDW_TOOLBAR;
        pInfo->hdr.code = code;
        return m_main->SendMessage(WM_NOTIFY, AFX_IDW_TOOLBAR, reinterpret_cast<LPARAM>(pInfo));
    }
};

TEST_F(ToolBarStateTest, SavedArrangementComesBack)
{
    const std::vector<UINT> loaded = Buttons();
    ASSERT_EQ((std::vector<UINT>{ ID_FILE_NEW, ID_SEPARATOR, ID_SAMPLE_MARK, ID_SAMPLE_VIEWCMD, ID_SAMPLE_ORPHAN,
                                  ID_SAMPLE_LOCKED, ID_SEPARATOR, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ }),
              loaded);
    EXPECT_FALSE(m_main->m_toolBar.RestoreState(HKEY_CURRENT_USER, kKey, "Tool Bar")) << "nothing saved yet";
    EXPECT_EQ(loaded, Buttons());

    // Remove two buttons, save, put everything back, then restore the saved arrangement.
    ::SendMessageA(m_main->m_toolBar.m_hWnd, TB_DELETEBUTTON, 4, 0);
    ::SendMessageA(m_main->m_toolBar.m_hWnd, TB_DELETEBUTTON, 0, 0);
    // Seven buttons are left. TB_DELETEBUTTON takes a position, and the higher one went first: 4
    // is ID_SAMPLE_ORPHAN and 0 is ID_FILE_NEW. In the opposite order everything would have moved
    // up by one and position 4 would have hit ID_SAMPLE_LOCKED.
    const std::vector<UINT> arranged = Buttons();
    ASSERT_TRUE(m_main->m_toolBar.SaveState(HKEY_CURRENT_USER, kKey, "Tool Bar"));
    // Without the reset the bar would still have the saved arrangement, and a restore that did
    // nothing would pass.
    Notify(TBN_RESET);
    EXPECT_EQ(loaded, Buttons()) << "reset gives the buttons the bar was loaded with";
    ASSERT_TRUE(m_main->m_toolBar.RestoreState(HKEY_CURRENT_USER, kKey, "Tool Bar"));
    EXPECT_EQ(arranged, Buttons());
    EXPECT_EQ(static_cast<int>(arranged.size()), m_main->m_toolBar.GetToolBarCtrl().GetButtonCount())
        << "the control wrapper sees the bar's own window";
}

TEST_F(ToolBarStateTest, CustomisationDialogIsOfferedTheLoadedButtons)
{
    EXPECT_EQ(TRUE, Notify(TBN_QUERYINSERT));
    EXPECT_EQ(TRUE, Notify(TBN_QUERYDELETE));

    char text[64];
    std::vector<UINT> offered;
    std::vector<std::string> tips;
    // Follows the control's protocol: it asks with rising positions until the answer is FALSE,
    // which marks the end of the list.
    for (int index = 0;; ++index) {
        NMTOOLBARA info = {};
        info.iItem = index;
        info.pszText = text;
        info.cchText = sizeof text;
        // The buffer is shared by all rounds, so without this an entry that gets no text, such as
        // a separator, would seem to have the previous button's tip.
        text[0] = '\0';
        if (!Notify(TBN_GETBUTTONINFOA, &info))
            break;
        offered.push_back((info.tbButton.fsStyle & TBSTYLE_SEP) ? 0u : static_cast<UINT>(info.tbButton.idCommand));
        tips.push_back(text);
        // Ends the test if the handler never answers FALSE, where the loop would otherwise run
        // forever.
        ASSERT_LT(index, 100);
    }
    // Seven buttons and two separators, as in the arrangement the bar was loaded with.
    EXPECT_EQ(9u, offered.size());
    EXPECT_EQ(ID_SAMPLE_MARK, offered[2]);
    EXPECT_EQ("Mark", tips[2]) << "the button's text in the dialog is its tool tip";
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

class HandMadeChildTest : public SampleWindow
{
};

TEST_F(HandMadeChildTest, ChildFrameMadeByHandShowsItsViewWithoutDocument)
{
    // The test never deletes the frame: a frame window deletes its own object when its window is
    // destroyed. After WM_CLOSE the pointer is therefore dead, and the checks use the saved handle
    // instead.
    auto* pFrame = new CMDIChildWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(SampleLogView);
    ASSERT_TRUE(pFrame->Create(nullptr, "Transfer", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                               m_main, &context));
    // Called by hand because no document template is involved that would do it after creating the
    // frame. The null argument stands for the absent document.
    pFrame->InitialUpdateFrame(nullptr, TRUE);
    Pump();

    EXPECT_EQ(pFrame, m_main->MDIGetActive());
    auto* pView = dynamic_cast<SampleLogView*>(pFrame->GetActiveView());
    ASSERT_NE(nullptr, pView) << "the context's view class became the frame's pane";
    EXPECT_EQ(nullptr, pView->GetDocument());
    EXPECT_EQ(nullptr, pFrame->GetActiveDocument());
    EXPECT_EQ(m_main, pFrame->GetMDIFrame());
    EXPECT_EQ(1, m_app->GetOpenDocumentCount()) << "no document was made";

    // Its window menu item is there while it lives; closing it takes nothing else with it.
    const HWND hFrame = pFrame->m_hWnd;
    ::SendMessageA(hFrame, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(::IsWindow(hFrame));
    EXPECT_EQ(1, m_app->GetOpenDocumentCount());
    EXPECT_NE(nullptr, Child());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

class MdiKeysTest : public SampleWindow
{
protected:
    // Holds the Ctrl key down in this thread's keyboard state for the scope.
    struct ControlHeld
    {
        ControlHeld()
        {
            ::GetKeyboardState(saved);
            // The change is made in a copy, so saved keeps the state that the destructor puts
            // back. The high bit of an entry means that the key is down.
            BYTE keys[256];
            ::memcpy(keys, saved, sizeof keys);
            keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
            ::SetKeyboardState(keys);
        }
        // Without the restore, Ctrl would count as held for whatever runs later in this thread.
        ~ControlHeld() { ::SetKeyboardState(saved); }
        BYTE saved[256];
    };
};

TEST_F(MdiKeysTest, ControlF6MovesToTheNextDocumentWindowAfterTheWindowsHadTheirTurn)
{
    CMDIChildWnd* pFirst = Child();
    m_app->OpenDocumentFile(nullptr);
    CMDIChildWnd* pSecond = Child();
    ASSERT_NE(pFirst, pSecond);

    sample::Trace().clear();
    {
        ControlHeld control;
        MSG msg = { List()->m_hWnd, WM_KEYDOWN, VK_F6, 1, 0, {} };
        // TRUE means that the key was consumed. With two windows, the one after the second is the
        // first again, hence the active window expected below.
        EXPECT_TRUE(m_app->PreTranslateMessage(&msg));
    }
    Pump();
    EXPECT_EQ(pFirst, m_main->MDIGetActive());
    EXPECT_EQ((std::vector<std::string>{ "list:key-seen", "frame:key-seen", "main:key-seen" }), sample::Trace())
        << "the focus window and its frames saw the key before the MDI keys took it";
}

TEST_F(MdiKeysTest, TitlesFollowTheDocument)
{
    Doc()->SetTitle("renamed");
    // The titles are read after an idle pass, so the test makes no demand on when the frames take
    // over the new name.
    Idle();
    CString child, main;
    Child()->GetWindowText(child);
    m_main->GetWindowText(main);
    EXPECT_EQ("renamed", std::string(child));
    EXPECT_EQ("Framework Sample - renamed", std::string(main));
}

}  // namespace
}  // namespace uitest
