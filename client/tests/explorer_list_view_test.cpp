// ExplorerListView on an in-memory document: a folder of the document's cache is shown, its
// rows arrive through the fill hints, the rows hold their items, and column clicks sort.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "file_system_document.h"
#include "config/profile_settings.h"
#include "framework/doctemplate.h"
#include "framework/oledata.h"
#include "shell_harness.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;

namespace {

// A document whose cache is filled by the test.
class MemoryDocument : public FileSystemDocument
{
    DECLARE_DYNCREATE(MemoryDocument)
public:
    FileSystemCache m_cache;

    void GetItemInfo(FileSystemCacheNode* node, ItemInfo& info) override
    {
        const FileObject& item = node->GetItem();
        info.texts[0] = item.GetName();
        if (!item.IsDirectory())
            info.texts[1].Format("%lu", static_cast<unsigned long>(item.sizeLow));
        info.texts[2] = item.IsDirectory() ? "Directory" : "File";
        ++asked[item.GetName()];
    }
    std::map<std::string, int> asked;  // GetItemInfo calls by name
    COleDataSource* CreateDataSource(const std::vector<FileSystemCacheNode*>& items) override
    {
        offered = items.size();
        auto* source = new COleDataSource;
        HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, 2);
        source->CacheGlobalData(CF_TEXT, text);
        return source;
    }
    size_t offered = 0;
    // Rows stay in the order of the hints until a column is clicked.
    ProfileListViewState* GetListViewStateSetting() override
    {
        m_unsorted.m_view2 = 0;
        return &m_unsorted;
    }
    ProfileListViewState m_unsorted;
};
IMPLEMENT_DYNCREATE(MemoryDocument, FileSystemDocument)

FileObject Item(const char* name, DWORD attributes, DWORD size)
{
    FileObject item;
    item.attributes = attributes;
    item.SetName(name);
    item.sizeLow = size;
    return item;
}

class ExplorerListTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        m_template = new CMultiDocTemplate(IDR_QUILLONTYPE, RUNTIME_CLASS(MemoryDocument), RUNTIME_CLASS(ExplorerFrame),
                                           RUNTIME_CLASS(ExplorerListView));
        m_app->AddDocTemplate(m_template);
        m_document = dynamic_cast<MemoryDocument*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(m_document, nullptr);
        m_frame = dynamic_cast<ExplorerFrame*>(m_main->MDIGetActive());
        ASSERT_NE(m_frame, nullptr);
        m_list = dynamic_cast<ExplorerListView*>(m_frame->GetListView());
        ASSERT_NE(m_list, nullptr);

        m_root = m_document->m_cache.AddNode(nullptr, Item("/", FileKind::Directory, 0));
        m_other = m_document->m_cache.AddNode(nullptr, Item("/other", FileKind::Directory, 0));
        const struct
        {
            const char* name;
            DWORD attributes;
            DWORD size;
        } items[] = {
            { "zeta.txt", FileKind::File, 10 }, { "alpha", FileKind::Directory, 0 }, { "beta.bin", FileKind::File, 300 },
            { "Gamma.txt", FileKind::File, 20 },
        };
        for (const auto& i : items)
            m_document->m_cache.AddNode(m_root, Item(i.name, i.attributes, i.size));
    }

    // Sends the fill hints for the folder's children as the document does.
    void Fill(FileSystemCacheNode* folder)
    {
        ExplorerUpdateHint hint;
        hint.subject = folder;
        for (int code : { 0, 2, 3, 4, 5 }) {
            hint.value = code;
            hint.items.clear();
            if (code == 3) {
                for (int i = 0; i < folder->GetChildCount(); ++i)
                    hint.items.push_back(folder->GetChild(i));
            }
            m_document->UpdateAllViews(nullptr, kHintFill, &hint);
        }
    }

    void Show(FileSystemCacheNode* folder)
    {
        ExplorerUpdateHint hint;
        hint.items.push_back(folder);
        m_document->UpdateAllViews(nullptr, kHintShowFolder, &hint);
    }

    std::string Rows() const
    {
        std::string names;
        for (int i = 0; i < m_list->GetRowCount(); ++i)
            names += std::string(m_list->GetRowItem(i)->GetItem().GetName()) + " ";
        return names;
    }

    ExplorerTreeView* Tree() const { return dynamic_cast<ExplorerTreeView*>(m_frame->GetTreeView()); }

    // The texts of a tree node's children.
    std::string ChildTexts(HTREEITEM node) const
    {
        std::string texts;
        HWND tree = Tree()->m_hWnd;
        for (HTREEITEM child = TreeView_GetChild(tree, node); child != nullptr; child = TreeView_GetNextSibling(tree, child))
            texts += std::string(Tree()->GetNodeItem(child)->GetItem().GetName()) + " ";
        return texts;
    }

    CMultiDocTemplate* m_template = nullptr;
    MemoryDocument* m_document = nullptr;
    ExplorerFrame* m_frame = nullptr;
    ExplorerListView* m_list = nullptr;
    FileSystemCacheNode* m_root = nullptr;
    FileSystemCacheNode* m_other = nullptr;
};

}  // namespace

TEST_F(ExplorerListTest, RowsArriveThroughTheFillHints)
{
    Show(m_root);
    EXPECT_EQ(m_list->GetShownFolder(), m_root);
    // Hint 9 for a folder other than the shown one changes nothing.
    Fill(m_other);
    EXPECT_EQ(m_list->GetRowCount(), 0);
    Fill(m_root);
    EXPECT_EQ(Rows(), "zeta.txt alpha beta.bin Gamma.txt ") << "unsorted: the order of the hint";

    // The rows keep their items alive when the cache lets go of them.
    std::vector<FileSystemCacheNode*> taken;
    m_document->m_cache.TakeChildren(m_root, &taken);
    FileSystemCache::ReleaseList(taken);
    EXPECT_EQ(Rows(), "zeta.txt alpha beta.bin Gamma.txt ");
    char text[64] = "";
    ListView_GetItemText(m_list->m_hWnd, 2, 1, text, sizeof text);
    EXPECT_STREQ(text, "300");
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-explorer-list").empty());
    // Showing another folder empties the list (and releases the rows' items).
    Show(m_other);
    EXPECT_EQ(m_list->GetRowCount(), 0);
}

// Clicks on one column: ascending, descending, ascending; the later clicks reverse the rows.
TEST_F(ExplorerListTest, ColumnClicksSortAndReverse)
{
    Show(m_root);
    Fill(m_root);
    const char* ascendingByName = "alpha beta.bin Gamma.txt zeta.txt ";
    const char* descendingByName = "zeta.txt Gamma.txt beta.bin alpha ";
    m_list->ClickColumn(0);
    EXPECT_EQ(Rows(), ascendingByName);
    EXPECT_EQ(m_list->GetSortOrder(), ExplorerListView::kAscending);
    m_list->ClickColumn(0);
    EXPECT_EQ(Rows(), descendingByName);
    EXPECT_EQ(m_list->GetSortOrder(), ExplorerListView::kDescending);
    m_list->ClickColumn(0);
    EXPECT_EQ(Rows(), ascendingByName);
    // By size: directories first, then the files by size.
    m_list->ClickColumn(1);
    EXPECT_EQ(Rows(), "alpha zeta.txt Gamma.txt beta.bin ");
    EXPECT_EQ(m_list->GetSortColumn(), 1);
    // A refill keeps the stored order.
    Fill(m_root);
    EXPECT_EQ(Rows(), "alpha zeta.txt Gamma.txt beta.bin ");
}

// The refresh hint (settings changed, image lists made anew): the list takes the document's
// image lists again in place of the ones it had, asks every row anew and sorts by the stored
// order again, with the top row and the focused row where they were.
TEST_F(ExplorerListTest, RefreshPutsTheImageListsBackAndKeepsTheRowsPlace)
{
    FileSystemCacheNode* many = m_document->m_cache.AddNode(nullptr, Item("/many", FileKind::Directory, 0));
    char name[16];
    for (int i = 0; i < 60; ++i) {
        std::snprintf(name, sizeof name, "f%02d.txt", i);
        m_document->m_cache.AddNode(many, Item(name, FileKind::File, static_cast<DWORD>(i)));
    }
    Show(many);
    Fill(many);
    m_list->ClickColumn(0);
    ASSERT_EQ(m_list->GetRowCount(), 60);
    HWND list = m_list->m_hWnd;
    RECT row = {};
    row.left = LVIR_BOUNDS;
    ASSERT_TRUE(::SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
    ::SendMessageA(list, LVM_SCROLL, 0, 20 * (row.bottom - row.top));
    const int top = static_cast<int>(::SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    const int perPage = static_cast<int>(::SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(top, 0);
    ASSERT_LT(top + perPage, 60) << "the list must be scrolled off both ends";
    LVITEMA focus = {};
    focus.stateMask = LVIS_FOCUSED;
    focus.state = LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, top + 2, reinterpret_cast<LPARAM>(&focus));
    // Stale image lists on the pane, and a row renamed behind its back.
    HIMAGELIST stale = ::ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ::SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(stale));
    ::SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(stale));
    FileSystemCacheNode* renamed = m_list->GetRowItem(top + 5);
    ASSERT_NE(renamed, nullptr);
    FileObject item = renamed->GetItem();
    item.SetName("a-first.txt");
    renamed->SetItem(item);
    m_document->asked.clear();

    m_document->UpdateAllViews(nullptr, kHintRefresh, nullptr);
    testenv::pump_idle();

    HIMAGELIST small = nullptr, large = nullptr;
    m_document->GetImageLists(small, large);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), small);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0)), large);
    // Sorted again by name: the renamed row comes first, showing its new name.
    EXPECT_EQ(m_list->GetRowItem(0), renamed) << Rows();
    char text[64] = {};
    LVITEMA get = {};
    get.pszText = text;
    get.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_STREQ(text, "a-first.txt");
    EXPECT_GT(m_document->asked["a-first.txt"], 0);
    EXPECT_EQ(::SendMessageA(list, LVM_GETTOPINDEX, 0, 0), top);
    EXPECT_EQ(::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), top + 2);
    ::ImageList_Destroy(stale);
}

namespace {

// The column header's own click: the button pressed and released over the column's title.
void ClickHeader(HWND list, int column)
{
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT title = {};
    ::SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&title));
    const LPARAM at = MAKELPARAM((title.left + title.right) / 2, (title.top + title.bottom) / 2);
    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(header, WM_LBUTTONUP, 0, at);
    testenv::pump_idle();
}

struct ReferenceSort {
    FileSystemDocument* document;
    DWORD column;
};

int CALLBACK CompareForReference(LPARAM a, LPARAM b, LPARAM context)
{
    const auto* sort = reinterpret_cast<const ReferenceSort*>(context);
    return sort->document->CompareItems(reinterpret_cast<FileSystemCacheNode*>(a),
                                        reinterpret_cast<FileSystemCacheNode*>(b), sort->column);
}

}  // namespace

// A large folder whose rows arrive in no order, with few sizes among them: a click on a column's
// title puts the rows in the order the control's own sort of the same rows gives, every row
// keeping its item, selection and focus; a second click turns the order round.
TEST_F(ExplorerListTest, LargeFolderSortsAsTheControlsOwnSort)
{
    FileSystemCacheNode* big = m_document->m_cache.AddNode(nullptr, Item("/big", FileKind::Directory, 0));
    const int count = 6000;  // above the size where the rows are put in order apart
    const char* extensions[] = { "txt", "bin", "dat" };
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7919) % count;  // a scrambled arrival order
        char name[32];
        const bool folder = n % 11 == 0;
        if (folder)
            std::snprintf(name, sizeof name, "Folder%04d", n);
        else
            std::snprintf(name, sizeof name, "file%04d.%s", n, extensions[n % 3]);
        m_document->m_cache.AddNode(big, Item(name, folder ? FileKind::Directory : FileKind::File, DWORD(n % 7)));
    }
    Show(big);
    Fill(big);
    ASSERT_EQ(m_list->GetRowCount(), count);

    // The control's own sort of the same rows, in a bare list of its own.
    auto sortedByControl = [&](DWORD column) {
        HWND bare = ::CreateWindowExA(0, WC_LISTVIEWA, "", LVS_REPORT, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            LVITEMA item = {};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            item.lParam = reinterpret_cast<LPARAM>(big->GetChild(i));
            ::SendMessageA(bare, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        ReferenceSort sort = { m_document, column };
        ::SendMessageA(bare, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&sort), reinterpret_cast<LPARAM>(CompareForReference));
        std::vector<FileSystemCacheNode*> order;
        for (int i = 0; i < count; ++i) {
            LVITEMA item = {};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            ::SendMessageA(bare, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            order.push_back(reinterpret_cast<FileSystemCacheNode*>(item.lParam));
        }
        ::DestroyWindow(bare);
        return order;
    };
    auto shown = [&] {
        std::vector<FileSystemCacheNode*> order;
        for (int i = 0; i < m_list->GetRowCount(); ++i)
            order.push_back(m_list->GetRowItem(i));
        return order;
    };
    auto marked = [&](UINT state) {
        std::vector<std::string> names;
        for (int i = 0; i < m_list->GetRowCount(); ++i) {
            if (ListView_GetItemState(m_list->m_hWnd, i, state) & state)
                names.push_back(m_list->GetRowItem(i)->GetItem().GetName());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ListView_SetItemState(m_list->m_hWnd, 10, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(m_list->m_hWnd, 2500, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const std::vector<std::string> selected = marked(LVIS_SELECTED), focused = marked(LVIS_FOCUSED);
    ASSERT_EQ(selected.size(), 2u);

    ClickHeader(m_list->m_hWnd, 1);  // Size
    EXPECT_EQ(m_list->GetSortColumn(), 1);
    EXPECT_TRUE(shown() == sortedByControl(1)) << "by size, as the control sorts";
    EXPECT_EQ(marked(LVIS_SELECTED), selected);
    EXPECT_EQ(marked(LVIS_FOCUSED), focused);
    ClickHeader(m_list->m_hWnd, 1);
    EXPECT_EQ(m_list->GetSortOrder(), ExplorerListView::kDescending);
    EXPECT_TRUE(shown() == sortedByControl(1 | 0x80000000u)) << "the size order turned round";
    ClickHeader(m_list->m_hWnd, 2);  // Type
    EXPECT_TRUE(shown() == sortedByControl(2)) << "by type, as the control sorts";
    EXPECT_EQ(marked(LVIS_SELECTED), selected);
    EXPECT_EQ(marked(LVIS_FOCUSED), focused);

    // The rows still hold their items when the cache lets go of them.
    std::vector<FileSystemCacheNode*> taken;
    m_document->m_cache.TakeChildren(big, &taken);
    FileSystemCache::ReleaseList(taken);
    ASSERT_EQ(m_list->GetRowCount(), count);
    EXPECT_STREQ(m_list->GetRowItem(0)->GetItem().GetName(), "Folder0000");
    Show(m_root);
    EXPECT_EQ(m_list->GetRowCount(), 0);
}

namespace {

// Ends the drag at once and remembers whether the application's drag flag was set meanwhile.
class ObservingDropSource : public COleDropSource
{
public:
    STDMETHOD(QueryContinueDrag)(BOOL, DWORD) override
    {
        flagDuringDrag = GetClientApp()->m_dragInProgress;
        return DRAGDROP_S_CANCEL;
    }
    LONG flagDuringDrag = -1;
};

}  // namespace

TEST_F(ExplorerListTest, TheDragFlagIsSetWhileItemsAreDragged)
{
    Show(m_root);
    Fill(m_root);
    for (int row : { 1, 2 })
        ListView_SetItemState(m_list->m_hWnd, row, LVIS_SELECTED, LVIS_SELECTED);
    const std::vector<FileSystemCacheNode*> selected = m_list->GetSelectedItems();
    ASSERT_EQ(selected.size(), 2u);
    ObservingDropSource dropSource;
    EXPECT_EQ(m_list->DragOut(selected, &dropSource), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(m_document->offered, 2u);
    EXPECT_EQ(dropSource.flagDuringDrag, 1) << "set while the drag runs";
    EXPECT_EQ(m_app->m_dragInProgress, 0) << "cleared after it";

    // A tree node drags out its own folder, whatever node is selected.
    Fill(m_root);
    HWND tree = Tree()->m_hWnd;
    HTREEITEM root = TreeView_GetRoot(tree);
    HTREEITEM child = TreeView_GetChild(tree, root);
    ASSERT_NE(child, nullptr);
    ObservingDropSource treeSource;
    m_document->offered = 0;
    EXPECT_EQ(Tree()->DragOut(child, &treeSource), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(m_document->offered, 1u);
    EXPECT_EQ(treeSource.flagDuringDrag, 1);
    EXPECT_EQ(m_app->m_dragInProgress, 0);
    EXPECT_EQ(TreeView_GetSelection(tree), root) << "the selection stays";
}

// The tree: hint 1 makes a root, the fill hints give it its containers (files are left out),
// and a revealed path inserts the nodes on the way and becomes the node the next fill fills.
TEST_F(ExplorerListTest, TheTreeShowsContainersAndRevealsPaths)
{
    FileSystemCacheNode* alpha = m_root->GetChild(1);
    FileSystemCacheNode* deeper = m_document->m_cache.AddNode(alpha, Item("deeper", FileKind::Directory, 0));
    m_document->m_cache.AddNode(m_root, Item("Aardvark", FileKind::Directory, 0));
    Show(m_root);
    HWND tree = Tree()->m_hWnd;
    HTREEITEM root = TreeView_GetRoot(tree);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Tree()->GetNodeItem(root), m_root);
    EXPECT_EQ(TreeView_GetSelection(tree), root);
    Fill(m_root);
    EXPECT_EQ(ChildTexts(root), "Aardvark alpha ") << "containers only, in the document's order";
    EXPECT_TRUE(TreeView_GetItemState(tree, root, TVIS_EXPANDED) & TVIS_EXPANDED);

    ExplorerUpdateHint reveal;
    reveal.items = { m_root, alpha, deeper };
    m_document->UpdateAllViews(nullptr, kHintRevealPath, &reveal);
    HTREEITEM alphaNode = TreeView_GetNextSibling(tree, TreeView_GetChild(tree, root));
    ASSERT_NE(alphaNode, nullptr);
    EXPECT_EQ(ChildTexts(alphaNode), "deeper ");
    HTREEITEM deeperNode = TreeView_GetChild(tree, alphaNode);
    EXPECT_EQ(Tree()->GetPendingFill(), deeperNode);
    EXPECT_EQ(TreeView_GetSelection(tree), root) << "code 4 only remembers the node";
    EXPECT_EQ(ChildTexts(root), "Aardvark alpha ") << "no second node for alpha";

    // Nodes hold their items: the cache may let go of them.
    std::vector<FileSystemCacheNode*> taken;
    m_document->m_cache.TakeChildren(m_root, &taken);
    FileSystemCache::ReleaseList(taken);
    EXPECT_STREQ(Tree()->GetNodeItem(deeperNode)->GetItem().GetName(), "deeper");
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-explorer-tree").empty());
}

// Hint 3 shows the last folder of its path; hint 5 deletes the row of a removed item of the shown
// folder only; hint 6 draws the changed rows again (their texts asked anew). Hints naming
// another frame change nothing.
TEST_F(ExplorerListTest, PathRemovalAndChangeHints)
{
    Show(m_other);
    ExplorerUpdateHint select;
    select.items = { m_root };
    select.target = m_main;  // another frame
    m_document->UpdateAllViews(nullptr, kHintSelectPath, &select);
    EXPECT_EQ(m_list->GetShownFolder(), m_other);
    select.target = m_frame;
    m_document->UpdateAllViews(nullptr, kHintSelectPath, &select);
    EXPECT_EQ(m_list->GetShownFolder(), m_root);
    Fill(m_root);
    ASSERT_EQ(Rows(), "zeta.txt alpha beta.bin Gamma.txt ");

    FileSystemCacheNode* beta = m_list->GetRowItem(2);
    struct Removal
    {
        std::vector<void*> path;
        void* target;
        const char* rows;
    };
    const Removal removals[] = {
        { { m_other, beta }, m_frame, "zeta.txt alpha beta.bin Gamma.txt " },  // not the shown folder
        { { beta }, m_frame, "zeta.txt alpha beta.bin Gamma.txt " },           // no folder in the path
        { { m_root, beta }, m_main, "zeta.txt alpha beta.bin Gamma.txt " },    // another frame
        { { m_root, beta }, m_frame, "zeta.txt alpha Gamma.txt " },
    };
    for (const Removal& r : removals) {
        ExplorerUpdateHint removed;
        removed.items = r.path;
        removed.target = r.target;
        m_document->UpdateAllViews(nullptr, kHintItemRemoved, &removed);
        EXPECT_EQ(Rows(), r.rows) << "path of " << r.path.size() << " items";
    }

    m_frame->ShowWindow(SW_SHOW);
    m_main->MDIMaximize(m_frame);
    m_list->UpdateWindow();
    testenv::pump_idle();
    m_document->asked.clear();
    ExplorerUpdateHint changed;
    changed.items = { m_list->GetRowItem(1) };
    m_document->UpdateAllViews(nullptr, kHintItemsChanged, &changed);
    EXPECT_GT(m_document->asked["alpha"], 0) << "the changed row was not drawn again";
    EXPECT_EQ(m_document->asked["zeta.txt"], 0);
    EXPECT_EQ(m_document->asked["Gamma.txt"], 0);
}
