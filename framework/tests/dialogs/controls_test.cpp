// Control wrappers on live controls: list and tree controls (state images, hit
// tests, label editing, drag images), image lists, owner-drawn list boxes, menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls.h"
#include "ddx.h"
#include "dialog.h"
#include "testing/dialog_driver.h"
#include "testing/message_pump.h"
#include "dialog_ids.h"
#include "headerctrl.h"
#include "imagelist.h"
#include "listctrl.h"
#include "menu.h"
#include "treectrl.h"
#include "wnd.h"

namespace {

// Checks the control, image list and menu wrappers against real system objects, with an eye to
// return values and to who owns a handle. List and tree tests put their control on a Host popup;
// the owner-drawn list box lives in a modal dialog and the menu is tracked modally, so both are
// operated by steps queued on a DialogDriver before the blocking call starts. Text comes back as
// CString and goes through Str for comparison. Steps inside a test build on one another, so moving
// one changes what later lines must expect.
std::string Str(const CString& s)
{
    return static_cast<LPCSTR>(s);
}

// A visible popup window to put controls in.
class Host : public CWnd
{
public:
    Host()
    {
        CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), "Controls",
                 WS_POPUP | WS_VISIBLE | WS_CAPTION, 50, 50, 500, 400, nullptr, nullptr);
    }
};

// Midpoint of a rectangle, used to aim hit tests at an item: left 10 and right 110 give x = 60.
POINT CenterOf(const RECT& rect)
{
    return POINT{ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
}

// An image list of n solid 16x16 images.
void FillImages(CImageList& list, int n)
{
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < n; ++i) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        // The null mask is cast so that the call plainly takes a mask bitmap as its second
        // argument. An image list keeps its own copy of the pixels, so the bitmap can be deleted
        // right after it is added.
        list.Add(bitmap, static_cast<HBITMAP>(nullptr));
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
}

// Sort callback: a negative result puts a first. For a = 101 and b = 7 it is -94, so the larger
// value leads. The difference has to fit an int, which the data used here (7, 100 and 101) does.
int CALLBACK DescendingData(LPARAM a, LPARAM b, LPARAM)
{
    return static_cast<int>(b - a);
}

}  // namespace

TEST(ListCtrl, ItemsColumnsSelectionAndHitTests)
{
    Host host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{ 10, 10, 400, 300 }, &host, 7));
    EXPECT_EQ(0, list.InsertColumn(0, "Name", LVCFMT_LEFT, 200));
    EXPECT_EQ(1, list.InsertColumn(1, "Size", LVCFMT_RIGHT, 80, 1));
    EXPECT_EQ(2, list.GetHeaderCtrl()->GetItemCount());

    const std::string longName(700, 'n');  // longer than any first buffer
    const char* names[] = { "alpha", "beta", "gamma" };
    for (int i = 0; i < 3; ++i) {
        // Rows get the data 100, 101 and 102, which the search and the sort below use to tell them
        // apart.
        EXPECT_EQ(i, list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, names[i], 0, 0, 0, 100 + i));
        EXPECT_TRUE(list.SetItemText(i, 1, std::to_string(i * 10).c_str()));
    }
    EXPECT_TRUE(list.SetItemText(1, 0, longName.c_str()));
    EXPECT_EQ(3, list.GetItemCount());
    EXPECT_EQ(longName, Str(list.GetItemText(1, 0)));
    EXPECT_EQ("20", Str(list.GetItemText(2, 1)));
    EXPECT_EQ("", Str(list.GetItemText(9, 0))) << "no such item";
    // The size of 4 passed below includes the terminator, so "alpha" is cut to three letters and a
    // NUL. The fifth byte is a guard: a write past the stated size would overwrite the asterisk.
    char small[5] = { 'x', 'x', 'x', 'x', '*' };
    EXPECT_EQ(3, list.GetItemText(0, 0, small, 4));
    EXPECT_STREQ("alp", small) << "cut, terminated inside the buffer";
    EXPECT_EQ('*', small[4]);
    EXPECT_EQ(102u, list.GetItemData(2));
    EXPECT_TRUE(list.SetItemData(2, 7));
    EXPECT_EQ(7u, list.GetItemData(2));

    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(1u, list.GetSelectedCount());
    // The search starts after the given index: -1 begins at the first row, and starting from 2,
    // the last row, finds nothing more.
    EXPECT_EQ(2, list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(2, list.GetNextItem(-1, LVNI_FOCUSED));
    EXPECT_EQ(-1, list.GetNextItem(2, LVNI_SELECTED));

    RECT rect;
    ASSERT_TRUE(list.GetItemRect(1, &rect, LVIR_BOUNDS));
    UINT flags = 0;
    // The bounds span both columns, 200 + 80 wide, so the centre lies about 140 in, within the
    // Name column, where the 700-letter text makes sure that the point is on the label.
    EXPECT_EQ(1, list.HitTest(CenterOf(rect), &flags));
    EXPECT_NE(0u, flags & LVHT_ONITEM);
    EXPECT_EQ(-1, list.HitTest(POINT{ 5, 280 }, &flags)) << "below the items";

    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = 101;
    EXPECT_EQ(1, list.FindItem(&find));
    // Row 2 had its data changed from 102 to 7 above, so the order becomes 101, 100, 7 and "gamma"
    // ends up last.
    EXPECT_TRUE(list.SortItems(&DescendingData, 0));
    EXPECT_EQ(101u, list.GetItemData(0)) << "sorted by data, largest first";
    EXPECT_EQ(100u, list.GetItemData(1));
    EXPECT_EQ("gamma", Str(list.GetItemText(2, 0)));

    // The call makes a new image list that belongs to the caller, hence the delete once ownership
    // is checked.
    CImageList* drag = list.CreateDragImage(0, nullptr);
    ASSERT_NE(nullptr, drag);
    EXPECT_TRUE(drag->IsOwner());
    delete drag;
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(2, list.GetItemCount());
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(0, list.GetItemCount());
}

namespace {

// A tree whose label edits are decided by its own reflected handler.
class EditableTree : public CTreeCtrl
{
public:
    bool accept = true;
    // What the handler saw last: the typed text, or a marker when the edit was cancelled.
    std::string edited;

protected:
    // The tree notifies its parent when an edit ends, and the message map brings that notification
    // back here. The value left in the result decides: TRUE lets the tree take the new label,
    // FALSE keeps the old one.
    void OnEndLabelEdit(NMHDR* header, LRESULT* result)
    {
        auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
        // A cancelled edit arrives with a null text pointer, from which a std::string must not be
        // built.
        edited = info->item.pszText != nullptr ? info->item.pszText : "<cancelled>";
        *result = accept ? TRUE : FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EditableTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDITA, OnEndLabelEdit)
END_MESSAGE_MAP()

}  // namespace

TEST(TreeCtrl, NavigationStateImagesAndHitTests)
{
    Host host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                            RECT{ 10, 10, 300, 300 }, &host, 8));
    HTREEITEM root = tree.InsertItem("FTP Sites");
    HTREEITEM work = tree.InsertItem("Work", root);
    HTREEITEM home = tree.InsertItem("Home", root);
    // The mask names only text and data, so the four zeros for images and state are ignored; 42 is
    // the item's data and work its parent.
    HTREEITEM mirror = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "Mirror", 0, 0, 0, 0, 42, work, TVI_LAST);
    ASSERT_NE(nullptr, mirror);
    EXPECT_EQ(4u, tree.GetCount());
    EXPECT_EQ(root, tree.GetRootItem());
    EXPECT_EQ(work, tree.GetChildItem(root));
    EXPECT_EQ(home, tree.GetNextSiblingItem(work));
    EXPECT_EQ(work, tree.GetPrevSiblingItem(home));
    EXPECT_EQ(nullptr, tree.GetNextSiblingItem(home));
    EXPECT_EQ(work, tree.GetParentItem(mirror));
    EXPECT_TRUE(tree.ItemHasChildren(work));
    EXPECT_FALSE(tree.ItemHasChildren(home));
    EXPECT_EQ(42u, tree.GetItemData(mirror));
    // 600 letters do not fit a MAX_PATH buffer of 260, so a getter limited to that size would fail
    // the comparison.
    const std::string longText(600, 'x');
    EXPECT_TRUE(tree.SetItemText(home, longText.c_str()));
    EXPECT_EQ(longText, Str(tree.GetItemText(home)));

    // State images: index 1 and 2 stand for clear and checked boxes.
    CImageList states;
    // Three images are needed to use indexes 1 and 2, because state image 0 means that none is
    // shown. An item that was never checked therefore reports 0, not 1.
    ASSERT_TRUE(states.Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 1));
    FillImages(states, 3);
    tree.SetImageList(&states, TVSIL_STATE);
    EXPECT_EQ(states.m_hImageList, tree.GetImageList(TVSIL_STATE)->m_hImageList);
    EXPECT_EQ(0u, tree.GetStateImage(home));
    EXPECT_TRUE(tree.SetCheck(home, TRUE));
    EXPECT_TRUE(tree.GetCheck(home));
    EXPECT_EQ(2u, tree.GetStateImage(home));
    EXPECT_TRUE(tree.SetCheck(home, FALSE));
    EXPECT_EQ(1u, tree.GetStateImage(home));
    EXPECT_FALSE(tree.GetCheck(home));

    // Both ancestors have to be open before the hit test below: the tree gives no rectangle for an
    // item hidden under a collapsed parent.
    EXPECT_TRUE(tree.Expand(root, TVE_EXPAND));
    EXPECT_TRUE(tree.Expand(work, TVE_EXPAND));
    EXPECT_NE(0u, tree.GetItemState(work, TVIS_EXPANDED));
    EXPECT_TRUE(tree.SelectItem(mirror));
    EXPECT_EQ(mirror, tree.GetSelectedItem());
    // The drop highlight is separate from the selection; passing null clears it.
    EXPECT_TRUE(tree.SelectDropTarget(home));
    EXPECT_EQ(home, tree.GetDropHilightItem());
    EXPECT_TRUE(tree.SelectDropTarget(nullptr));
    EXPECT_EQ(nullptr, tree.GetDropHilightItem());

    RECT rect;
    // TRUE asks for the rectangle of the text alone, so its centre falls on the label and not on
    // the empty part of the row.
    ASSERT_TRUE(tree.GetItemRect(mirror, &rect, TRUE));
    UINT flags = 0;
    EXPECT_EQ(mirror, tree.HitTest(CenterOf(rect), &flags));
    EXPECT_NE(0u, flags & TVHT_ONITEMLABEL);
    EXPECT_EQ(nullptr, tree.HitTest(POINT{ 5, 280 }, &flags)) << "below the items";

    // Drag images need the tree's normal image list.
    CImageList normal;
    ASSERT_TRUE(normal.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    FillImages(normal, 1);
    tree.SetImageList(&normal, TVSIL_NORMAL);
    CImageList* drag = tree.CreateDragImage(mirror);
    ASSERT_NE(nullptr, drag);
    EXPECT_TRUE(drag->IsOwner()) << "the caller deletes the drag image";
    delete drag;
    // Both lists are declared after the tree and so are destroyed before it. Taking them off first
    // keeps the tree from holding the handle of a list that is gone.
    tree.SetImageList(static_cast<CImageList*>(nullptr), TVSIL_STATE);
    tree.SetImageList(static_cast<CImageList*>(nullptr), TVSIL_NORMAL);
}

// In-place editing ends through the tree's reflected notification, which decides.
TEST(TreeCtrl, LabelEditingEndsThroughTheReflectedNotification)
{
    struct Case
    {
        const char* name;
        bool accept;
        bool cancel;
        const char* typed;
        const char* expectedText;
        const char* expectedSeen;
    };
    // The last two rows both leave "Work" in the tree; what the handler saw tells them apart, the
    // typed text for a refusal and the marker for a cancel.
    const Case cases[] = {
        { "accepted", true, false, "Renamed", "Renamed", "Renamed" },
        { "refused by the handler", false, false, "Renamed", "Work", "Renamed" },
        { "cancelled by the user", true, true, "Renamed", "Work", "<cancelled>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        EditableTree tree;
        ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_BORDER | TVS_EDITLABELS, RECT{ 10, 10, 300, 300 }, &host, 9));
        tree.accept = c.accept;
        HTREEITEM item = tree.InsertItem("Work");
        // A tree view must have the focus before it can start a label edit.
        tree.SetFocus();
        CEdit* edit = tree.EditLabel(item);
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(edit, tree.GetEditControl());
        edit->SetWindowText(c.typed);
        if (c.cancel)
            edit->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);  // as the user cancels
        else
            EXPECT_TRUE(tree.EndEditLabelNow(FALSE));
        testenv::pump_idle();
        EXPECT_EQ(c.expectedText, Str(tree.GetItemText(item)));
        EXPECT_EQ(c.expectedSeen, tree.edited);
    }
}

TEST(ImageList, CreateAddReplaceAndShare)
{
    CImageList owned;
    ASSERT_TRUE(owned.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2));
    EXPECT_FALSE(owned.Create(16, 16, ILC_COLOR32, 1, 1)) << "one list per wrapper";
    EXPECT_TRUE(owned.IsOwner());
    // LoadIcon returns a shared system icon, which must not be destroyed; the list takes its own
    // copy of the image.
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    EXPECT_EQ(0, owned.Add(icon));
    EXPECT_EQ(1, owned.Add(LoadIcon(nullptr, IDI_WARNING)));
    EXPECT_EQ(2, owned.GetImageCount());
    EXPECT_EQ(1, owned.Replace(1, icon));
    EXPECT_EQ(-1, owned.Replace(7, icon)) << "no image 7";
    EXPECT_EQ(2, owned.GetImageCount());
    // Unlike the loaded icons, an extracted one is a new handle that the caller has to destroy.
    HICON extracted = owned.ExtractIcon(0);
    EXPECT_NE(nullptr, extracted);
    DestroyIcon(extracted);
    // One image is left after this, the count that the shared wrapper and the raw handle are
    // checked against below.
    EXPECT_TRUE(owned.Remove(0));
    EXPECT_EQ(1, owned.GetImageCount());

    // A shared list shown through another wrapper stays alive when that wrapper goes.
    {
        CImageList shared;
        ASSERT_TRUE(shared.AttachShared(owned.m_hImageList));
        EXPECT_FALSE(shared.IsOwner());
        EXPECT_EQ(1, shared.GetImageCount());
    }
    // Asks the system directly, so the check concerns the list itself and not what a wrapper
    // remembers.
    EXPECT_EQ(1, ImageList_GetImageCount(owned.m_hImageList)) << "still usable after the shared wrapper";
    // Looking up one handle twice gives the same wrapper, which does not own the list; a null
    // handle gives no wrapper.
    CImageList* borrowed = CImageList::FromHandle(owned.m_hImageList);
    EXPECT_FALSE(borrowed->IsOwner());
    EXPECT_EQ(borrowed, CImageList::FromHandle(owned.m_hImageList));
    EXPECT_EQ(nullptr, CImageList::FromHandle(nullptr));

    // Ownership moves with Detach/Attach.
    CImageList receiver;
    // Detach hands over the handle and clears it in the old wrapper, so just one wrapper is the
    // owner at a time. The first delete then succeeds and the second finds nothing.
    ASSERT_TRUE(receiver.Attach(owned.Detach()));
    EXPECT_EQ(nullptr, owned.m_hImageList);
    EXPECT_TRUE(receiver.IsOwner());
    EXPECT_TRUE(receiver.DeleteImageList());
    EXPECT_FALSE(receiver.DeleteImageList()) << "nothing left to delete";
}

TEST(ImageList, DragImageFollowsTheCursor)
{
    Host host;
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    FillImages(list, 1);
    // The drag calls go in pairs: BeginDrag with EndDrag, DragEnter with DragLeave. The system
    // tracks one drag at a time, so one left open would get in the way of the next.
    ASSERT_TRUE(list.BeginDrag(0, POINT{ 4, 4 }));
    EXPECT_TRUE(CImageList::DragEnter(host.m_hWnd, POINT{ 20, 20 }));
    EXPECT_TRUE(CImageList::DragMove(POINT{ 40, 30 }));
    POINT at = {}, hotSpot = {};
    // Reports the last DragMove position (40, 30) and the hot spot given to BeginDrag (4, 4). The
    // list returned is borrowed, so it is not deleted here.
    CImageList* dragging = CImageList::GetDragImage(&at, &hotSpot);
    ASSERT_NE(nullptr, dragging);
    EXPECT_FALSE(dragging->IsOwner());
    EXPECT_EQ(40, at.x);
    EXPECT_EQ(4, hotSpot.x);
    EXPECT_TRUE(CImageList::DragShowNolock(FALSE));
    EXPECT_TRUE(CImageList::DragLeave(host.m_hWnd));
    CImageList::EndDrag();
}

// --- Owner-drawn list box in a dialog -------------------------------------------------------------

namespace {

// Like an icon picker: each item owns an icon handle, destroyed with the item.
class IconBox : public CListBox
{
public:
    int drawn = 0;
    int deleted = 0;
    // Handles already destroyed, kept for counting and not for further use.
    std::vector<HICON> destroyed;

    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        ++drawn;
        // An item number of -1 means an empty list box that only needs its focus drawn. Zero data
        // means that no icon has been stored for the item.
        if (item->itemID != static_cast<UINT>(-1) && item->itemData != 0)
            DrawIcon(item->hDC, item->rcItem.left, item->rcItem.top, reinterpret_cast<HICON>(item->itemData));
    }
    // Runs for an item removed by DeleteString as well as for those still there when the window is
    // destroyed, so this is the one place that frees icons.
    void DeleteItem(LPDELETEITEMSTRUCT item) override
    {
        ++deleted;
        auto icon = reinterpret_cast<HICON>(item->itemData);
        destroyed.push_back(icon);
        DestroyIcon(icon);
    }
};

class ControlsDialog : public CDialog
{
public:
    ControlsDialog() : CDialog(IDD_CONTROLS) {}
    IconBox icons;
    int added = 0;

protected:
    // Ties the icons object to the dialog's list box, so that drawing and deletion messages reach
    // IconBox.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_ICONS, icons); }
    BOOL OnInitDialog() override
    {
        // The base call runs the data exchange that attaches icons; adding items before it would
        // address a list box that has no window yet.
        CDialog::OnInitDialog();
        icons.SetColumnWidth(48);
        for (int i = 0; i < 3; ++i) {
            const int index = icons.AddString("");
            // CopyIcon gives each item a handle of its own. The shared icon from LoadIcon could
            // not be destroyed in DeleteItem, least of all three times.
            icons.SetItemData(index, reinterpret_cast<DWORD_PTR>(CopyIcon(LoadIcon(nullptr, IDI_APPLICATION))));
            ++added;
        }
        return TRUE;
    }
};

}  // namespace

TEST(OwnerDrawnListBox, DrawsAndDeletesItemsThroughItsOwnObject)
{
    ControlsDialog dialog;
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONTROLS)
        .Check(
            [&](testenv::DialogDriver& d) {
                UpdateWindow(d.Dialog());
                // Forces the painting to happen now, so the counter is up to date on the next
                // line. It is compared with at least 3, as earlier painting counts too.
                RedrawWindow(dialog.icons.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                EXPECT_GE(dialog.icons.drawn, 3);
                EXPECT_EQ(3, dialog.icons.GetCount());
                dialog.icons.DeleteString(0);
                EXPECT_EQ(1, dialog.icons.deleted) << "deleting one item";
            },
            "drawn")
        .Click(IDOK)
        .ExpectClosed();
    // DoModal blocks until the dialog closes, so the steps queued above do their work during this
    // call.
    EXPECT_EQ(IDOK, driver.Run([&] { return dialog.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The rest went with the window; every icon was handed back exactly once.
    EXPECT_EQ(3, dialog.icons.deleted);
    EXPECT_EQ(3u, dialog.icons.destroyed.size());
    // The object outlives its window: the handle is cleared, while the counters can still be read.
    EXPECT_EQ(nullptr, dialog.icons.m_hWnd);
}

// --- Menus -------------------------------------------------------------------------------------------

TEST(Menu, LoadsSubMenusAndReturnsTheTrackedCommand)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_POPUP));
    EXPECT_TRUE(menu.IsOwner());
    // The sub-menu's handle belongs to the loaded menu, so this wrapper does not own it and must
    // not be used to destroy it.
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, popup);
    EXPECT_FALSE(popup->IsOwner());
    EXPECT_EQ(5, popup->GetMenuItemCount());
    // Items are addressed in two ways here: by position, counted from 0 with separators included,
    // or by command with MF_BYCOMMAND.
    EXPECT_EQ(static_cast<UINT>(IDM_RENAME), popup->GetMenuItemID(1));
    EXPECT_EQ(0u, popup->GetMenuItemID(2)) << "separator";
    CString text;
    popup->GetMenuString(IDM_DELETE, text, MF_BYCOMMAND);
    EXPECT_EQ("&Delete\tDel", Str(text));
    CMenu* sortBy = popup->GetSubMenu(4);
    ASSERT_NE(nullptr, sortBy);
    EXPECT_EQ(static_cast<UINT>(IDM_SORT_SIZE), sortBy->GetMenuItemID(1));
    // The answer is a position in this popup: 4 is the slot of the sub-menu fetched above, not a
    // place inside it.
    EXPECT_EQ(4, popup->FindMenuItem(IDM_SORT_NAME));
    EXPECT_EQ(nullptr, popup->GetSubMenu(0)) << "a command opens no sub-menu";
    // The return value is the state before the change: enabled at first, then grayed when the item
    // is enabled again, and -1 for a missing item.
    EXPECT_EQ(static_cast<UINT>(MF_ENABLED), popup->EnableMenuItem(IDM_OPEN, MF_BYCOMMAND | MF_GRAYED));
    EXPECT_NE(0u, popup->GetMenuState(IDM_OPEN, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), popup->EnableMenuItem(IDM_OPEN, MF_BYCOMMAND | MF_ENABLED));
    EXPECT_EQ(static_cast<UINT>(-1), popup->EnableMenuItem(9999, MF_BYCOMMAND | MF_ENABLED)) << "no such item";

    Host owner;
    struct Case
    {
        const char* name;
        const char* pick;  // null: dismiss with Escape
        UINT expected;
    };
    // With TPM_RETURNCMD the call returns the chosen command, and 0 when the menu is closed
    // without a choice.
    const Case cases[] = {
        { "enabled item", "Rename", IDM_RENAME },
        { "item after a separator", "Delete", IDM_DELETE },
        { "dismissed", nullptr, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::DialogDriver driver;
        if (c.pick != nullptr) {
            driver.PickMenuItem(c.pick);
        } else {
            driver.Check(
                [](testenv::DialogDriver&) {
                    // An open menu is a top-level window of the system class "#32768". Escape is
                    // posted, not sent, because the menu's own loop takes its keys from the
                    // message queue.
                    for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
                        if (testenv::DialogDriver::ClassName(h) == "#32768")
                            PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
                    }
                },
                "escape");
        }
        // Tracking blocks until the menu closes, so the pick or the Escape has to be queued
        // beforehand.
        const INT_PTR chosen = driver.Run([&] {
            return popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, 120, 120, &owner);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(c.expected, static_cast<UINT>(chosen));
    }
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_FALSE(IsMenu(popup->m_hMenu)) << "sub-menus go with their owner";
}
