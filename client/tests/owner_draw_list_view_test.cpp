// OwnerDrawListView on an in-memory list: each cell is drawn in its header item's rectangle,
// also after the user has dragged a header elsewhere; narrow cells stay empty.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "framework/frame.h"
#include "owner_draw_list_view.h"
#include "shell_harness.h"
#include "testing/screenshot.h"


namespace {

// One call of DrawCellText as it arrived. The text is a std::string, so it outlives the pointer
// passed in.
struct Cell
{
    std::string text;
    RECT rect;
    UINT format;
};

class RecordingListView : public OwnerDrawListView
{
    // The frame makes the view from its runtime class (m_pNewViewClass), so the class must be
    // creatable dynamically.
    DECLARE_DYNCREATE(RecordingListView)
public:
    // The column in the key is the column's index, not its place on screen: Type stays column 2
    // after it has been moved.
    std::map<std::pair<int, int>, Cell> cells;  // (item, column) -> last drawing

protected:
    void DrawCellText(HDC dc, int item, int column, LPCSTR text, const RECT& rect, UINT format) override
    {
        // Records first, then lets the base class draw, so the screenshot shows real output. A
        // second drawing of the same cell replaces the first.
        cells[{ item, column }] = Cell{ text, rect, format };
        OwnerDrawListView::DrawCellText(dc, item, column, text, rect, format);
    }
};
IMPLEMENT_DYNCREATE(RecordingListView, OwnerDrawListView)

void AddColumn(HWND list, int index, const char* title, int width, int format)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<char*>(title);
    column.cx = width;
    column.fmt = format;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

void AddRow(HWND list, int index, const std::vector<const char*>& texts)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    // The insert carries the text of column 0 alone; the loop sets the others as subitems 1 and
    // up. So texts needs at least one entry.
    item.pszText = const_cast<char*>(texts[0]);
    ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    for (size_t i = 1; i < texts.size(); ++i) {
        LVITEMA sub = {};
        sub.iSubItem = static_cast<int>(i);
        sub.pszText = const_cast<char*>(texts[i]);
        ::SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&sub));
    }
}

// Reading through operator[] adds an empty Cell when the cell was not drawn, after which Has
// reports it as drawn. Ask Has first where absence matters.
Cell& At(RecordingListView& view, int item, int column)
{
    return view.cells[std::make_pair(item, column)];
}

bool Has(const RecordingListView& view, int item, int column)
{
    return view.cells.count(std::make_pair(item, column)) != 0;
}

}  // namespace

TEST(OwnerDrawListView, CellsFollowTheHeaderOrder)
{
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(RecordingListView);
    auto* frame = new CFrameWnd;
    // The columns add up to 312 pixels (120 + 80 + 100 + 12) and fit the 500 pixel frame, so the
    // list does not scroll sideways and header and cell positions can be compared directly.
    ASSERT_TRUE(frame->Create(nullptr, "List", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(30, 30, 530, 230), nullptr,
                              nullptr, 0, &context));
    auto* view = dynamic_cast<RecordingListView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    HWND list = view->m_hWnd;
    EXPECT_EQ(view->GetStyle() & (LVS_TYPEMASK | LVS_OWNERDRAWFIXED), static_cast<DWORD>(LVS_REPORT | LVS_OWNERDRAWFIXED));
    AddColumn(list, 0, "Name", 120, LVCFMT_LEFT);
    AddColumn(list, 1, "Size", 80, LVCFMT_RIGHT);
    AddColumn(list, 2, "Type", 100, LVCFMT_LEFT);
    AddColumn(list, 3, "Tiny", 12, LVCFMT_LEFT);
    AddRow(list, 0, { "alpha.txt", "12345", "Text Document", "x" });
    AddRow(list, 1, { "beta", "7", "File", "y" });

    auto redraw = [&] {
        // Without this, a cell skipped in the new pass would still be present from an earlier one,
        // and the checks for empty cells would fail.
        view->cells.clear();
        ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        testenv::pump_idle();
    };
    redraw();
    ASSERT_TRUE(Has(*view, 0, 1));
    EXPECT_EQ(At(*view, 0, 0).text, "alpha.txt");
    EXPECT_EQ(At(*view, 0, 1).text, "12345");
    EXPECT_TRUE(At(*view, 0, 1).format & DT_RIGHT);
    const int sizeLeft = At(*view, 0, 1).rect.left;
    const int typeLeft = At(*view, 0, 2).rect.left;
    EXPECT_LT(sizeLeft, typeLeft);
    EXPECT_FALSE(Has(*view, 0, 3)) << "a column of 12 pixels shows no text";

    // The user drags Type before Size: each text stays under its own title.
    int order[4] = { 0, 2, 1, 3 };
    // The array is indexed by place and holds column indexes: { 0, 2, 1, 3 } shows Name, Type,
    // Size, Tiny.
    ASSERT_TRUE(::SendMessageA(list, LVM_SETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(order)));
    redraw();
    EXPECT_EQ(At(*view, 0, 2).text, "Text Document");
    // Name is 120 wide, so the second place starts at 120 and its text at 126, whichever column
    // stands there.
    EXPECT_EQ(At(*view, 0, 2).rect.left, sizeLeft) << "Type now sits where Size was";
    EXPECT_GT(At(*view, 0, 1).rect.left, At(*view, 0, 2).rect.left);
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT typeHeader = {};
    ::SendMessageA(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&typeHeader));
    // HDM_GETITEMRECT takes the item's index, which dragging does not change, so 2 is still Type.
    // Text starts 6 pixels inside the header item; row 1 shows that the new order holds beyond the
    // first row.
    EXPECT_EQ(At(*view, 1, 2).rect.left, typeHeader.left + 6);
    // Gives the screenshot a selected, focused row.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ::SetFocus(list);
    redraw();
    EXPECT_FALSE(testenv::save_screenshot(frame->m_hWnd, "quillon-owner-draw-list").empty());

    // A label area of 4 pixels or less shows no label.
    ::SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, 4);
    redraw();
    EXPECT_FALSE(Has(*view, 0, 0));
    frame->DestroyWindow();
    testenv::pump_idle();
}
