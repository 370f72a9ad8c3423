// The configuration sheet on the main window of the test process: its pages, the page it
// reopens at, the keys the View, Toolbar and Miscellaneous pages write, the toolbar's customise
// dialog and its menu. Driven as a person would, with screenshots.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording_hooks.h"
#include "bars/toolbar.h"
#include "core_test_util.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/system/system.h"
#include "testing/screenshot.h"

namespace {

// Runs each test against a real main window over a settings key of its own. The members are
// constructed before SetUp and destroyed after TearDown, so the scratch root and the prompt
// recorder are in place from before the window is created until after it is gone.
class ConfigSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset replaces g_coffer as a whole and then sets its instance, so it has to come
        // before the class registration and the window creation, which both read that instance.
        coffertest::reset_program_state();
        ops_reset_hooks();
        config_install_hooks();
        g_comctl32_version.set_dll("comctl32.dll", 0);   // as start-up does
        // Gives the wizard box a known unticked start, which MiscPageWritesItsKeys relies on.
        settings_write_string("Coffer", "wizard", "0", kSettingsFile);
        ASSERT_TRUE(coffertest::main_window_class_ready());
        ASSERT_TRUE(create_main_window(g_coffer.instance, nullptr, SW_SHOWNORMAL, nullptr));
        m_main = g_coffer.main_window;
        ShowWindow(m_main, SW_SHOWNORMAL);
        m_caption = load_res_string(914);
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp still leads here with m_main null, and a test may have lost its
        // window, hence the check.
        if (IsWindow(m_main))
            DestroyWindow(m_main);
        // Runs before the hooks are reset, so messages left over from the window's end are handled
        // while they are still installed.
        testenv::pump_idle();
        ops_reset_hooks();
    }
    // Sends the command as a menu choice would, with a zero notification code and a zero lParam.
    // SendMessageA returns only after the sheet has closed, so the caller must queue every step on
    // the driver beforehand; Run plays them meanwhile. The result is a constant 0, and success is
    // read from driver.Succeeded().
    INT_PTR command(testenv::DialogDriver &driver, UINT id)
    {
        return driver.Run([&] {
            SendMessageA(m_main, WM_COMMAND, id, 0);
            return INT_PTR(0);
        });
    }
    // Reads a key as its stored text. An absent key comes back as "(none)", which lets a test tell
    // a deleted or unwritten key from a stored "0".
    static std::string key(const char *section, const char *name)
    {
        char value[64];
        settings_get_string(section, name, "(none)", value, sizeof value, kSettingsFile);
        return value;
    }
    // Counts pages through the sheet's tab control, which has one tab per page, so pages that have
    // not been shown yet are counted too.
    static int tab_count(testenv::DialogDriver &d)
    {
        HWND tabs = reinterpret_cast<HWND>(SendMessageA(d.Dialog(), PSM_GETTABCONTROL, 0, 0));
        return int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    }
    // Clears its key at both ends, so no value stored by one test reaches the next.
    coffertest::ScratchSettings m_settings{"config-sheet"};
    coffertest::PromptRecorder m_prompts;
    HWND m_main = nullptr;
    std::string m_caption;
};

}  // namespace

// Command 45 opens the six pages with Help and without Apply; the full sheet reopens at the page
// it was closed on, a one-page sheet (command 144) leaves that memory alone.
TEST_F(ConfigSheetTest, PagesAndThePageItReopensAt)
{
    {
        // Tabs count from 0, so SelectTab(5) is the last of the six. The sheet is left on that
        // page with Cancel, and the last block expects it there: the page is remembered without
        // OK.
        testenv::DialogDriver driver;
        driver.WaitDialog(m_caption)
            .WaitPage(IDD_VIEW_PAGE)
            .Check([](testenv::DialogDriver &d) {
                EXPECT_EQ(tab_count(d), 6);
                EXPECT_FALSE(d.IsVisible(0x3021)) << "no Apply button";
                EXPECT_TRUE(d.IsVisible(IDHELP));
                testenv::save_screenshot(d.Dialog(), "coffer_config_914_view");
            }, "six pages, Help, no Apply")
            .SelectTab(1)
            .WaitPage(IDD_TOOLBAR_PAGE)
            .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_config_203_toolbar"); },
                   "screenshot")
            .SelectTab(5)
            .WaitPage(IDD_MISC_PAGE)
            .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_config_2300_misc"); },
                   "screenshot")
            .Click(IDCANCEL)
            .ExpectClosed();
        command(driver, 45);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    {
        // This sheet closes on the View page. If it touched the remembered page, the next block
        // would open at View instead of Miscellaneous.
        testenv::DialogDriver driver;
        driver.WaitDialog(m_caption)
            .Check([](testenv::DialogDriver &d) { EXPECT_EQ(tab_count(d), 1); }, "one page")
            .WaitPage(IDD_VIEW_PAGE)
            .Click(IDCANCEL)
            .ExpectClosed();
        command(driver, IDM_VIEW_PAGE);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    {
        // No tab is selected here, so the wait for the Miscellaneous page succeeds only if the
        // sheet opens there by itself.
        testenv::DialogDriver driver;
        driver.WaitDialog(m_caption).WaitPage(IDD_MISC_PAGE).Click(IDCANCEL).ExpectClosed();
        command(driver, 45);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
}

// The View page's OK keeps "Lower" 2 (a lower-case mode of its own) while the upper-case box
// stays unticked; ticked it is 0, and unticked from 0 it is 1.
TEST_F(ConfigSheetTest, ViewPageKeepsTheLowerCaseMode)
{
    // Each row is the option before, the state given to the box, and the option after OK. Ticked
    // gives 0 even from 2; unticked changes only 0, to 1, and leaves 1 and 2 as they were.
    struct Case {
        int before;
        UINT upper;
        int after;
    } cases[] = {{2, BST_UNCHECKED, 2}, {2, BST_CHECKED, 0}, {0, BST_UNCHECKED, 1}, {1, BST_UNCHECKED, 1}};
    for (const Case &c : cases) {
        // Set in memory before each sheet opens, so no row depends on the result of the row
        // before.
        g_options.lower = c.before;
        testenv::DialogDriver driver;
        driver.WaitDialog(m_caption).WaitPage(IDD_VIEW_PAGE).SetCheck(IDC_VIEW_UPPER_CASE, c.upper).Click(IDOK).ExpectClosed();
        command(driver, IDM_VIEW_PAGE);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(g_options.lower, c.after) << "Lower " << c.before << ", box " << c.upper;
    }
}

// The View page: the mouse choices go to [ListView] ("1"/"0"; with Explorer settings the others
// are deleted), lower-case names, columns and grid lines apply to the list at once.
TEST_F(ConfigSheetTest, ViewPageWritesItsKeys)
{
    // Taken once and queried again after the first sheet, so the checks there pass only if the
    // running list control itself was changed.
    HWND list = g_list.window();
    ASSERT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 0) << "the type column starts hidden";
    {
        testenv::DialogDriver driver;
        driver.WaitDialog(m_caption)
            .WaitPage(IDD_VIEW_PAGE)
            .Check([](testenv::DialogDriver &d) {
                EXPECT_EQ(d.CheckState(IDC_VIEW_EXPLORER), BST_CHECKED);
                // Ticking the Explorer box disables the individual mouse choices, so the steps
                // below have to untick it before they click one-click and hot underline.
                EXPECT_FALSE(d.IsEnabled(IDC_VIEW_ONE_CLICK));
                EXPECT_EQ(d.CheckState(IDC_VIEW_COLUMN_FIRST), BST_CHECKED);
                EXPECT_EQ(d.CheckState(IDC_VIEW_COLUMN_FIRST + 1), BST_UNCHECKED);
            }, "as stored")
            .SetCheck(IDC_VIEW_EXPLORER, BST_UNCHECKED)
            .Click(IDC_VIEW_ONE_CLICK)
            .Click(IDC_VIEW_HOT_ULINE)
            .SetCheck(IDC_VIEW_COLUMN_FIRST + 1, BST_CHECKED)
            .SetCheck(IDC_VIEW_GRID, BST_CHECKED)
            .SetCheck(IDC_VIEW_UPPER_CASE, BST_UNCHECKED)
            .Click(IDOK)
            .ExpectClosed();
        command(driver, IDM_VIEW_PAGE);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    // With the Explorer box unticked all five choices are written, the ones not chosen as "0"
    // rather than left out.
    EXPECT_EQ(key("ListView", "UseExplorerSettings"), "0");
    EXPECT_EQ(key("ListView", "OneClickActivate"), "1");
    EXPECT_EQ(key("ListView", "DblClickActivate"), "0");
    EXPECT_EQ(key("ListView", "HotUnderline"), "1");
    EXPECT_EQ(key("ListView", "AlwaysUnderline"), "0");
    EXPECT_EQ(key("ListView", "NeverUnderline"), "0");
    EXPECT_EQ(g_options.lower, 1);
    EXPECT_NE(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 0);
    // Read back from the control, because the stored keys alone would not show that the styles
    // reached the list.
    const DWORD ex = DWORD(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_TRUE(ex & LVS_EX_GRIDLINES);
    EXPECT_TRUE(ex & LVS_EX_ONECLICKACTIVATE);
    {
        testenv::DialogDriver driver;
        driver.WaitDialog(m_caption)
            .WaitPage(IDD_VIEW_PAGE)
            .Check([](testenv::DialogDriver &d) {
                // A newly opened sheet has to show what the first one stored, not the defaults.
                EXPECT_EQ(d.CheckState(IDC_VIEW_ONE_CLICK), BST_CHECKED);
                EXPECT_EQ(d.CheckState(IDC_VIEW_HOT_ULINE), BST_CHECKED);
            }, "the stored choices shown")
            .SetCheck(IDC_VIEW_EXPLORER, BST_CHECKED)
            .Click(IDC_VIEW_DEFAULT)
            .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.CheckState(IDC_VIEW_COLUMN_FIRST + 1), BST_UNCHECKED); },
                   "the default columns")
            .Click(IDOK)
            .ExpectClosed();
        command(driver, IDM_VIEW_PAGE);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(key("ListView", "UseExplorerSettings"), "1");
    // "(none)" is expected rather than "0": going back to the Explorer settings removes these
    // keys.
    for (const char *name : {"OneClickActivate", "DblClickActivate", "HotUnderline", "AlwaysUnderline",
                             "NeverUnderline"})
        EXPECT_EQ(key("ListView", name), "(none)") << name;
    // The Default button unticked the type column and OK applied it, so its width is 0 again.
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 0);
}

// The Miscellaneous page writes "wizard", "Extract95" and "RecycleBin" and edits the options.
TEST_F(ConfigSheetTest, MiscPageWritesItsKeys)
{
    // The test flips whatever value the option has, so it does not depend on the default.
    const int beep = g_options.beep;
    testenv::DialogDriver driver;
    driver.WaitDialog(m_caption)
        .WaitPage(IDD_MISC_PAGE)
        .Check([](testenv::DialogDriver &d) {
            // Unticked because SetUp stored "0"; the test has stored nothing for the two boxes
            // below, so they show their defaults.
            EXPECT_EQ(d.CheckState(IDC_MISC_WIZARD), BST_UNCHECKED);
            EXPECT_EQ(d.CheckState(IDC_MISC_EXTRACT95), BST_CHECKED);
            EXPECT_EQ(d.CheckState(IDC_MISC_RECYCLE), BST_CHECKED);
        }, "stored and default values")
        .SetCheck(IDC_MISC_WIZARD, BST_CHECKED)
        .SetCheck(IDC_MISC_RECYCLE, BST_UNCHECKED)
        .SetCheck(IDC_MISC_BEEP, beep ? BST_UNCHECKED : BST_CHECKED)
        .Click(IDOK)
        .ExpectClosed();
    // Calls the sheet directly instead of through a command, so that its result can be checked: 1
    // after OK.
    EXPECT_EQ(driver.Run([&] { return INT_PTR(config_show_sheet(m_main, IDD_MISC_PAGE)); }), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(key("Coffer", "wizard"), "1");
    // This box was not touched, yet OK writes its key as well; the Toolbar page, by contrast,
    // stores nothing when unchanged.
    EXPECT_EQ(key("Coffer", "Extract95"), "1");
    EXPECT_EQ(key("Coffer", "RecycleBin"), "0");
    EXPECT_EQ(g_options.beep, beep ? 0 : 1);
}

// The Toolbar page: unchanged, OK stores nothing; a change stores its option and has the window
// rebuild the toolbar (command 149).
TEST_F(ConfigSheetTest, ToolbarPageStoresChanges)
{
    {
        testenv::DialogDriver driver;
        driver.WaitDialog(m_caption).WaitPage(IDD_TOOLBAR_PAGE).Click(IDOK).ExpectClosed();
        command(driver, 143);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(key("Coffer", "ShowBtnText"), "(none)");
    }
    const int text = g_options.show_btn_text;
    // A rebuild creates a new toolbar window, so a changed handle is the sign that it took place.
    HWND before = toolbar_window();
    testenv::DialogDriver driver;
    driver.WaitDialog(m_caption)
        .WaitPage(IDD_TOOLBAR_PAGE)
        .SetCheck(IDC_TB_TEXT, text ? BST_UNCHECKED : BST_CHECKED)
        .Click(IDOK)
        .ExpectClosed();
    command(driver, 143);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(g_options.show_btn_text, text ? 0 : 1);
    EXPECT_EQ(key("Coffer", "ShowBtnText"), text ? "0" : "1");
    // The rebuild may still be waiting in the message queue when the sheet closes, so messages are
    // pumped until the handle changes or the time runs out.
    EXPECT_TRUE(testenv::pump_until([&] { return toolbar_window() != before; }));
}

// "Seleccionar Botones..." on the Toolbar page opens the toolbar's own customise dialog titled
// 913; with comctl32 taken as 4.70 customising gives 907 instead.
TEST_F(ConfigSheetTest, CustomiseDialog)
{
    const std::string title = load_res_string(913);
    testenv::DialogDriver driver;
    driver.WaitDialog(m_caption)
        .WaitPage(IDD_TOOLBAR_PAGE)
        .Click(IDC_TB_SELECT)
        .WaitDialog(title)
        .Check([](testenv::DialogDriver &d) {
            // the default eight on the toolbar, the other thirteen offered (each list with its
            // separator row)
            std::vector<int> counts;
            // Finds the lists by window class among the dialog's direct children, so the test
            // needs no control ids of a dialog that belongs to comctl32.
            for (HWND c = GetWindow(d.Dialog(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[16] = "";
                GetClassNameA(c, cls, sizeof cls);
                if (lstrcmpiA(cls, "ListBox") == 0)
                    counts.push_back(int(SendMessageA(c, LB_GETCOUNT, 0, 0)));
            }
            std::sort(counts.begin(), counts.end());
            // 8 + 1 separator row is 9 and 13 + 1 is 14. The counts are sorted first, so it does
            // not matter which list comes first among the children.
            EXPECT_EQ(counts, (std::vector<int>{9, 14}));
            testenv::save_screenshot(d.Dialog(), "coffer_toolbar_customise_913");
        }, "both lists filled")
        .Click(IDCANCEL)
        .ExpectClosed()
        .WaitDialog(m_caption)
        .Click(IDCANCEL)
        .ExpectClosed();
    command(driver, 143);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();

    // Kept for restoring below, since force_version changes a global object that other code
    // consults.
    const uint32_t ms = g_comctl32_version.version_ms(), ls = g_comctl32_version.version_ls();
    // The high word is the major version and the low word the minor: 0x0004 is 4 and 0x0046 is 70,
    // one below the 4.71 that customising needs.
    g_comctl32_version.force_version(0x00040046u, 0);
    rebuild_toolbar(false);
    toolbar_customize();
    g_comctl32_version.force_version(ms, ls);
    // PromptRecorder notes a box before it looks for an answer, so the refusal is listed here.
    // Exactly one also means the dialog steps above raised none, and the ASSERT guards the index
    // below.
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    // Position 0 means the text starts with this sentence; what follows is not compared. \xf3 is
    // the accented o in the ANSI code page, and the escape ends at the n, which is no hex digit.
    EXPECT_EQ(m_prompts.boxes()[0].text.find("Para personalizar la barra de herramientas se necesita la versi\xf3n 4.71"), 0u);
}

// A right click on the toolbar opens "ToolBarMenu" with the options checked; a choice flips its
// option and the window rebuilds the toolbar.
TEST_F(ConfigSheetTest, ToolbarMenu)
{
    const int text = g_options.show_btn_text;
    HWND before = toolbar_window();
    testenv::DialogDriver driver;
    // Queued before Run because the open menu holds up the SendMessageA call until an item is
    // picked.
    driver.PickMenuItem("Mostrar Texto");
    driver.Run([&] {
        // Builds the notification the toolbar sends its parent on a right click, so no real mouse
        // input is needed. The structure may live on the stack because SendMessageA returns only
        // after it has been handled.
        NMHDR nm = {toolbar_window(), UINT_PTR(GetDlgCtrlID(toolbar_window())), UINT(NM_RCLICK)};
        return SendMessageA(m_main, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(g_options.show_btn_text, text ? 0 : 1);
    EXPECT_TRUE(testenv::pump_until([&] { return toolbar_window() != before; }));
}
