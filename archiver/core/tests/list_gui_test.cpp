// The archive list on a window of the test process, fed with fixture rows as a lister would:
// sorting by header clicks, texts shown, selection keeping the focus, and a screenshot.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>

#include "archiver/core/bars/status_bar.h"
#include "core_test_util.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "testing/screenshot.h"

namespace {

// Each test gets a new parent window and a refilled list, but g_list and g_options are globals of
// the process. SetUp therefore resets the program state first and sets the options that the
// expected texts and orders rely on.
class ListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = g_coffer.instance;
        wc.lpszClassName = "ListTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        // When several tests run in one process the class already exists from the second on and
        // this call fails. The result is not checked; the window creation below would show a real
        // problem.
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "ListTestParent", "Lista", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 760, 300,
                                   nullptr, nullptr, g_coffer.instance, nullptr);
        ASSERT_NE(m_parent, nullptr);
        ASSERT_TRUE(g_list.create(m_parent));
        MoveWindow(g_list.window(), 0, 0, 740, 260, TRUE);
        g_options.lower = 0;   // names as stored
        g_options.opt_sort = 0;
        g_options.sort_ascending = 0;
        g_list.set_sort(0, true);
        // The rows are chosen for edge cases: two share the size 800000 so that size alone can't
        // order them, one has no extension, and one is encrypted with a packed size above its real
        // size.
        add("src/main.c", 12000, 4000, 0xdeadbeef, FILE_ATTRIBUTE_ARCHIVE, 2001);
        add("README", 500, 500, 0x1234, FILE_ATTRIBUTE_READONLY, 1999);
        add("docs/Zeta.txt", 800000, 200000, 0, 0, 2005);
        add("docs/alpha.txt", 800000, 100000, 0x1, 0, 2003);
        add("secret.bin", 42, 50, 0x2, 0, 2004, true);
        g_list.show_entries();
    }
    void TearDown() override
    {
        // The list goes first, while its parent still exists; destroying the parent would take its
        // child windows along.
        g_list.destroy();
        DestroyWindow(m_parent);
    }
    // A list view sends its notifications to its parent. Without this forwarding neither header
    // clicks nor the list's requests for row texts would reach g_list.
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_NOTIFY)
            return g_list.on_notify(reinterpret_cast<NMHDR *>(lp));
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    void add(const char *name, int64_t size, int64_t packed, uint32_t crc, uint32_t attrib, int year,
             bool encrypted = false)
    {
        DateTime d;
        d.init_from_fields(year, 3, 4, 5, 6, 7, 0);
        // A failed ASSERT in a helper leaves just the helper, so the calling test runs on with a
        // row missing, though it is marked as failed.
        ASSERT_TRUE(g_list.add_entry(name, encrypted, d, size, packed, crc, attrib));
    }
    // The row goes in the message parameter and the column in the structure. The buffer is zeroed,
    // so a query that fails gives an empty string.
    std::string text(int item, int column)
    {
        char buf[300] = {};
        LVITEMA it = {};
        it.iSubItem = column;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        SendMessageA(g_list.window(), LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        int n = int(SendMessageA(g_list.window(), LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; i++)
            out.push_back(text(i, 0));
        return out;
    }
    // Sends the parent the notification that a header click causes, with iItem at -1 because no
    // row is involved. SendMessage returns after it was handled, so the new order can be read at
    // once.
    void click_header(int column)
    {
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = g_list.window();
        nm.hdr.idFrom = kListViewId;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = column;
        SendMessageA(m_parent, WM_NOTIFY, kListViewId, reinterpret_cast<LPARAM>(&nm));
    }
    HWND m_parent = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace

// Size: largest first (ties by name); again: smallest first; name: A to Z; key 9: own order.
TEST_F(ListFixture, HeaderClicksSortAndReverse)
{
    EXPECT_EQ(names(), (Names{"alpha.txt", "main.c", "README", "secret.bin+", "Zeta.txt"}));
    click_header(3);
    EXPECT_EQ(names(), (Names{"alpha.txt", "Zeta.txt", "main.c", "README", "secret.bin+"}));
    click_header(3);
    // Reversing turns the ties round too: Zeta.txt now stands before alpha.txt, although both have
    // size 800000.
    EXPECT_EQ(names(), (Names{"secret.bin+", "README", "main.c", "Zeta.txt", "alpha.txt"}));
    click_header(0);
    EXPECT_EQ(names(), (Names{"alpha.txt", "main.c", "README", "secret.bin+", "Zeta.txt"}));
    g_list.set_sort(9, false);
    EXPECT_EQ(names(), (Names{"main.c", "README", "Zeta.txt", "alpha.txt", "secret.bin+"}));
    EXPECT_EQ(g_options.opt_sort, 9);
}

TEST_F(ListFixture, TextsShown)
{
    g_list.set_sort(9, true);
    EXPECT_EQ(text(0, 0), "main.c");
    EXPECT_EQ(text(0, 1), "C Archivo");
    EXPECT_EQ(text(0, 3), "12,000");
    // The share saved by packing: (12000 - 4000) / 12000 is 66.7 percent, shown rounded as 67%.
    // For secret.bin the packed size 50 exceeds 42, and the last check expects 0% instead of a
    // negative figure.
    EXPECT_EQ(text(0, 4), "67%");
    EXPECT_EQ(text(0, 5), "4,000");
    EXPECT_EQ(text(0, 6), "deadbeef");
    EXPECT_EQ(text(0, 7), "A");
    EXPECT_EQ(text(0, 8), "src\\");
    // README has no extension to put in front, so the bare word is shown.
    EXPECT_EQ(text(1, 1), "Archivo");
    EXPECT_EQ(text(1, 6), "1234");
    EXPECT_EQ(text(1, 7), "R");
    EXPECT_EQ(text(4, 0), "secret.bin+");
    EXPECT_EQ(text(4, 4), "0%");
}

TEST_F(ListFixture, SelectOnlyKeepsTheFocus)
{
    HWND lv = g_list.window();
    LVITEMA it = {};
    // The mask limits the change to the focus bit, so the selection is left as it was.
    it.stateMask = LVIS_FOCUSED;
    it.state = LVIS_FOCUSED;
    SendMessageA(lv, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&it));
    g_list.select_all(true);
    EXPECT_EQ(g_list.selected_count(), 5);
    g_list.select_only(4);
    EXPECT_EQ(g_list.selected_count(), 1);
    EXPECT_EQ(g_list.next_selected(-1), 4);
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 2);
    // The focus is on row 2 and the selection on row 4, so no row has both and the answer is -1.
    EXPECT_EQ(g_list.focused_selected_item(), -1) << "the focused item is not selected";
    g_list.invert_selection();
    EXPECT_EQ(g_list.selected_count(), 4);
}

// The shell's image list is never attached: the list's own images and the header's arrows.
TEST_F(ListFixture, OwnImageListAndScreenshot)
{
    HIMAGELIST il = reinterpret_cast<HIMAGELIST>(SendMessageA(g_list.window(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(il), 5);
    // With this style the control does not destroy the image list when it goes away; that stays
    // with the list's owner.
    EXPECT_TRUE(GetWindowLongA(g_list.window(), GWL_STYLE) & LVS_SHAREIMAGELISTS);
    click_header(3);
    // The condition is never true, so this handles messages for the full 200 ms and lets the new
    // order be painted before the picture is taken.
    coffertest::pump_until([] { return false; }, 200);
    EXPECT_FALSE(testenv::save_screenshot(m_parent, "coffer32_list_fixture").empty());
}

// The list is virtual: a sort carries the selection and the focus over by entry.
TEST_F(ListFixture, SortKeepsSelectionAndFocus)
{
    EXPECT_EQ(names()[2], "README");
    g_list.select_only(2);
    LVITEMA it = {};
    it.stateMask = LVIS_FOCUSED;
    it.state = LVIS_FOCUSED;
    SendMessageA(g_list.window(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&it));
    click_header(3);   // README moves to place 3 (sizes 800000, 800000, 12000, 500, 42)
    // Looked up again because the place changes. Had the selection stayed with the row number, row
    // 2 would now be main.c.
    int selected = g_list.next_selected(-1);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(text(selected, 0), "README");
    EXPECT_EQ(g_list.selected_count(), 1);
    EXPECT_EQ(g_list.focused_selected_item(), selected);
}

// The selected names for the operations: the archive's form without a folder; with one, files
// below it, and names that would leave it or open a device are left out with a log line.
TEST_F(ListFixture, SelectedNamesStayBelowTheFolder)
{
    g_list.clear();
    add("dir\\a.txt", 1, 1, 0, 0, 2001);
    add("../evil.txt", 1, 1, 0, 0, 2001);
    add("b c/CON.txt", 1, 1, 0, 0, 2001);
    add("C:/x/y.txt", 1, 1, 0, 0, 2001);
    g_list.show_entries();
    g_list.set_sort(9, true);   // the archive's order
    g_list.select_all(true);
    // Emptied here so that the line counts below cover just the two collecting calls.
    output_log_clear();

    NameNode *names = nullptr;
    // Without a folder the names come back with forward slashes, "dir\a.txt" as "dir/a.txt", and
    // none is refused or logged.
    ASSERT_TRUE(g_list.collect_selected_names(&names, nullptr));
    std::vector<std::string> got;
    for (NameNode *n = names; n; n = n->next)
        got.push_back(n->text);
    name_list_free(&names);
    EXPECT_EQ(got, (std::vector<std::string>{"dir/a.txt", "../evil.txt", "b c/CON.txt", "C:/x/y.txt"}));
    EXPECT_EQ(output_log_has_lines(), 0);

    // With a folder, "../evil.txt" would climb out of it and "CON.txt" names a device, so both are
    // dropped, which makes the two log lines. "C:/x/y.txt" is kept: it loses its drive and lands
    // below the folder as x\y.txt.
    ASSERT_TRUE(g_list.collect_selected_names(&names, "C:\\out"));
    got.clear();
    for (NameNode *n = names; n; n = n->next)
        got.push_back(n->text);
    name_list_free(&names);
    EXPECT_EQ(got, (std::vector<std::string>{"C:\\out\\dir\\a.txt", "C:\\out\\x\\y.txt"}));
    int lines = 0;
    for (const char *l = output_log_first(); l; l = output_log_next())
        lines++;
    EXPECT_EQ(lines, 2);

    g_list.clear();
    g_list.show_entries();
    // With nothing selected the call returns false and leaves the pointer null, so there is no
    // list to free.
    EXPECT_FALSE(g_list.collect_selected_names(&names, "C:\\out")) << "nothing selected";
    EXPECT_EQ(names, nullptr);
}

// Every key and direction orders the shown rows as the pure comparison does (ties in size,
// date, type and folder broken by name, names differing only in case or accents).
TEST_F(ListFixture, EveryKeyAgreesWithTheComparison)
{
    g_list.clear();
    const char *names[] = {"b.txt", "A.txt", "a.TXT", "dir/c.c", "dir/Ä.c", "x/y/z.h", "Z.zip", "ñu.doc", "m.txt"};
    int i = 0;
    for (const char *n : names) {
        // The remainders make ties on purpose: the nine rows have just three sizes and three
        // years, three rows to each, so the order within a group depends on the tie rules.
        add(n, 100 * (i % 3), 10 * (i % 2), uint32_t(i % 4), i % 2 ? FILE_ATTRIBUTE_READONLY : 0, 2000 + i % 3);
        i++;
    }
    g_list.show_entries();
    for (int key = 0; key <= 9; key++) {
        for (bool reverse : {false, true}) {
            // Choosing the same key twice reverses the order, so another key is set first to give
            // a known start. Key 0 can't serve as the other key for itself, hence 1.
            g_list.set_sort(key == 0 ? 1 : 0, false);
            g_list.set_sort(key, false);   // another key first: not reversed
            if (reverse)
                g_list.set_sort(key, false);
            ASSERT_EQ(g_list.reversed(), reverse);
            // Comparing neighbours is enough, since an order that holds for each adjacent pair
            // holds for the whole list. Nine rows give 8 pairs, checked for 10 keys in 2
            // directions.
            for (int item = 1; item < g_list.entry_count(); item++) {
                const ListEntry *a = g_list.entry_of_item(item - 1), *b = g_list.entry_of_item(item);
                char ta[64], tb[64];
                list_type_text(a, ta);
                list_type_text(b, tb);
                EXPECT_LE(compare_list_entries(a, b, key, reverse, ta, tb), 0)
                    << "key " << key << (reverse ? " reversed: " : ": ") << a->path << " before " << b->path;
            }
        }
    }
}
