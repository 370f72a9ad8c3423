// The wizard's frame and pages over fixture archives made by Debian's tools: the page each
// archive leads to, the welcome text, the extraction into ExtractTo\<base name> with the folder
// window started from the Windows folder, Stop during an extraction, Classic while busy, the
// missing template, the offer of an archive's folder to the favourites.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../../ops/tests/ops_test_support.h"
#include "archiver/ui/viewer/viewer.h"
#include "archiver/core/bars/status_bar.h"
#include "resource_ids.h"
#include "testing/screenshot.h"
#include "wizard_internal.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::fixture;
using opstest::scratch_dir;

namespace {

// One call of the start_program seam. The two strings are copies, so they can be checked after
// wizard_run has returned, when the pointers given to the seam may no longer hold.
struct Started {
    std::string application, line;
};
// At namespace scope because the seam's lambda captures nothing. SetUp empties it, so a test that
// expects no folder window can simply check that it is empty.
std::vector<Started> g_started;

// Puts the wizard's global state and stored settings into a known start for each test. The tests
// share one pattern: first they queue steps on a DialogDriver, then driver.Run calls the modal
// function and the steps play against its windows. Nothing inside a Check lambda has run before
// Run, so results it captures by reference may be read only after Run.
class WizardFlow : public ::testing::Test {
protected:
    explicit WizardFlow(const char *name = "wizard") : m_world(name) {}
    void SetUp() override
    {
        // The new shell is the default here. OldShellUnzip turns it off for itself and relies on
        // this line to turn it back on for the next test.
        g_coffer.chicago = true;
        g_coffer.wizard_mode = true;
        // StopDuringAnExtraction installs a counting prompt and leaves it in place, so it is
        // cleared here before the next test.
        g_coffer.hooks.stop_prompt = nullptr;
        g_started.clear();
        // Must come before the start_program seam is set, since a reset afterwards would take the
        // recorder away again. The installation tests use exactly that: they call the reset once
        // more to start real programs.
        wizard_reset_seams();
        // Answers true without starting anything, so the wizard goes on as if the program had
        // started while the test keeps the exact command.
        g_wizard_seams.start_program = [](const char *app, const char *line) {
            g_started.push_back({app, line});
            return true;
        };
        // Options loaded by an earlier test are dropped, so that the values written to the
        // settings file below are the ones the wizard works with.
        wizard_forget_options();
        found_list_reset();
        // Replaces the state left by the previous run. wait_page compares g_wizard.page_name, so
        // an old name such as WIZ_GETFILE left here could satisfy a wait before the new frame had
        // shown that page.
        g_wizard = wizard_frame();
        m_extract_to = scratch_dir("wizard-unzipped");
        // The stored start-up interface is the wizard, so leaving it with Close raises no
        // question. ModeSwitchAtClose stores "0" instead to get that question.
        settings_write_string("Coffer", "Wizard", "1", kSettingsFile);
        // Marks the first search for favourite folders as done. With "0" the welcome page leads to
        // SETUP_WIZSEARCH, as FirstRunSearchesForFavourites shows.
        settings_write_string("WIZARD", "WizSearchDone", "1", kSettingsFile);
        // 8121 is the choice that never offers an archive's folder to the favourites, so opening
        // fixtures brings up no extra question and adds no folder to the list.
        settings_write_string("WIZARD", "AutoAddDir", "8121", kSettingsFile);
        settings_write_string("WIZARD", "ExtractTo", m_extract_to.c_str(), kSettingsFile);
    }
    void TearDown() override
    {
        // Options and seams are global, so they are put back here too, for tests that do not use
        // this fixture and so never pass through its SetUp.
        wizard_forget_options();
        wizard_reset_seams();
        g_coffer.wizard_mode = false;
    }
    static bool open(const std::string &path)
    {
        return open_archive_file(("\"" + path + "\"").c_str(), false);
    }
    // Waits until the frame shows the named page.
    static void wait_page(testenv::DialogDriver &driver, const std::string &name)
    {
        // The pages are loaded into the same frame dialog, so its dialog id cannot tell them apart
        // and the page name is polled instead. The name is captured by value because the step runs
        // later, inside Run, when the string passed to wait_page may be gone.
        driver.WaitUntil([name](testenv::DialogDriver &) { return name == g_wizard.page_name; }, "page " + name);
    }
    // The list page listing nothing asks where to look (the search dialog with 8023); declined.
    static void decline_search_of_empty_list(testenv::DialogDriver &driver)
    {
        // Ends by waiting for the frame again, so that the steps a caller queues next act on the
        // frame and not on the search dialog that Cancel is closing.
        driver.WaitDialogId(IDD_WIZ_SEARCH)
            .Check([](testenv::DialogDriver &d) {
                // The literal is split after \xbf because a hex escape takes in every hex digit
                // that follows: joined to the D it would be read as \xbfD, one value too large for
                // a char. \xf3 needs no split, as n is not a hex digit.
                EXPECT_EQ(d.Text(IDC_WIZ_FIND_TEXT), "No se encontraron archivos Zip. \xbf" "D\xf3nde desea buscar?");
            }, "nothing listed")
            .Click(IDCANCEL)
            .WaitDialogId(IDD_WIZARD_FRAME);
    }
    // Declared before the prompt recorder, so it is built first and destroyed last, and the
    // recorder lives wholly within it.
    OpsWorld m_world;
    PromptRecorder m_boxes;
    std::string m_extract_to;
};

// An archive named at start leads from the welcome page to the page its kind calls for; an empty
// one is not usable there, so it is chosen from its favourite folder's list.
TEST_F(WizardFlow, ArchivesLeadToTheirPages)
{
    const std::string empty_folder = scratch_dir("wizard-empty");
    // The file written below has 4 signature bytes and 18 zero bytes, 22 in all: the shortest ZIP
    // end record, with zero entries, a zero-sized directory and no comment.
    const std::string empty_zip = empty_folder + "\\vacio.zip";
    // The end record alone: what an archive with no entries is.
    ASSERT_TRUE(opstest::write_file(empty_zip, std::string("PK\x05\x06", 4) + std::string(18, '\0')));
    // An empty welcome_part skips the welcome check. An empty text_part still runs its check, but
    // find("") gives 0 and never npos, so for the two WIZ_EXTRACT1 rows the text itself is not
    // tested; the page name, the focus and the screenshot are.
    const struct {
        const char *name;
        std::string path;
        bool via_list;              // chosen on the list page
        const char *welcome_part;   // in the welcome page's last text
        const char *page;
        const char *text_part;      // in the reached page's text control
        int text_id;
    } cases[] = {
        {"plain", fixture("zip\\plain.zip"), false, "preparar la descompresi\xf3n de plain.zip", "WIZ_EXTRACT1", "", IDC_WIZ_TARGET},
        {"installer", fixture("zip\\installer.zip"), false, "contiene una copia de Coffer", "WIZ_EXTRACT1", "",
         IDC_WIZ_TARGET},
        {"tar", fixture("tar\\plain.tar"), false, "preparar la descompresi\xf3n de plain.tar", "WIZ_GENERIC", "no es un archivo Zip",
         IDC_WIZ_GENERIC_TEXT},
        {"spanned", fixture("zip\\span\\set.zip"), false, "", "WIZ_GENERIC", "varios discos", IDC_WIZ_GENERIC_TEXT},
        {"empty", empty_zip, true, "", "WIZ_GENERIC", "vac", IDC_WIZ_GENERIC_TEXT},
    };
    // Makes the folder holding vacio.zip the only favourite, so the list page has one row to
    // offer. The other cases go straight from the welcome page to their own page and do not use
    // it.
    settings_write_string("WIZDIR", "WIZDIR1", empty_folder.c_str(), kSettingsFile);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reports a failed open with the recorded boxes, but goes on with the loop, so one bad
        // fixture does not hide the results of the cases after it.
        if (!open(c.path))
            ADD_FAILURE() << "not opened: " << m_boxes.all();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_WIZARD_FRAME);
        wait_page(driver, "WIZ_WELCOME");
        driver.Check([&](testenv::DialogDriver &d) {
                if (*c.welcome_part) {
                    EXPECT_NE(d.Text(IDC_WIZ_WELCOME_NEXT).find(c.welcome_part), std::string::npos)
                        << d.Text(IDC_WIZ_WELCOME_NEXT);
                }
                // The welcome page is the first one, so there is nothing to go back to.
                EXPECT_FALSE(d.IsEnabled(IDC_WIZ_BACK));
                testenv::save_screenshot(d.Dialog(), std::string("coffer_wizard_welcome_") + c.name);
            }, "welcome")
            .Click(IDC_WIZ_NEXT);
        if (c.via_list) {
            wait_page(driver, "WIZ_GETFILE");
            driver.Check([&](testenv::DialogDriver &d) {
                    // Nothing has been clicked in the list: the single row is already selected
                    // when the page appears, which is why Next can follow at once.
                    EXPECT_EQ(found_list_get_selection(d.Control(IDC_WIZ_FOUND_LIST)), empty_zip);
                    testenv::save_screenshot(d.Dialog(), "coffer_wizard_getfile_favourites");
                }, "listed")
                .Click(IDC_WIZ_NEXT);
        }
        wait_page(driver, c.page);
        driver.Check([&](testenv::DialogDriver &d) {
                EXPECT_NE(d.Text(c.text_id).find(c.text_part), std::string::npos) << d.Text(c.text_id);
                // Of these cases, the ones on WIZ_GENERIC cannot go on in the wizard: Next is
                // disabled, so the focus must sit on Back, and the text points to the classic
                // interface. The others have Next ready and focused.
                if (std::string(c.page) == "WIZ_GENERIC") {
                    EXPECT_FALSE(d.IsEnabled(IDC_WIZ_NEXT));
                    EXPECT_EQ(d.FocusId(), IDC_WIZ_BACK);
                    EXPECT_NE(d.Text(IDC_WIZ_GENERIC_TEXT).find("Coffer Cl\xe1sico"), std::string::npos);
                    EXPECT_EQ(d.Text(IDC_WIZ_GENERIC_HEADING), "Este archivo necesita Coffer Cl\xe1sico.");
                } else {
                    EXPECT_EQ(d.FocusId(), IDC_WIZ_NEXT);
                }
                testenv::save_screenshot(d.Dialog(), std::string("coffer_wizard_page_") + c.name);
            }, "page")
            .Click(IDC_WIZ_CLOSE)
            .ExpectClosed();
        // This is where the queued steps are played. wizard_run gives 0 when the wizard is left
        // with Close; ModeSwitchAtClose shows it giving 1 when the user goes to Classic.
        EXPECT_EQ(driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); }), 0);
        EXPECT_TRUE(driver.Succeeded()) << "on " << g_wizard.page_name << " " << m_boxes.all() << driver.Report();
        // The wizard leaves the archive open when it closes, so it is closed here for the next
        // case to start with none.
        close_archive();
    }
}

// Next on the extract page unzips into ExtractTo\<base name>, then the folder window is the
// Windows folder's explorer.exe with the folder quoted, and the complete page names the folder.
TEST_F(WizardFlow, ExtractsIntoTheBaseNameFolder)
{
    ASSERT_TRUE(open(fixture("zip\\plain.zip")));
    // The folder is the archive's name without its extension, under ExtractTo: plain.zip goes to
    // ...\plain.
    const std::string target = m_extract_to + "\\plain";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_EXTRACT1");
    driver.Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_WIZ_NEXT), "Descomprimir");
            EXPECT_TRUE(d.IsVisible(IDC_WIZ_SHOW_ICON));
            EXPECT_EQ(d.CheckState(IDC_WIZ_SHOW_ICON), BST_CHECKED);
            // The progress control exists from the moment the page loads but stays hidden until an
            // extraction runs. StopDuringAnExtraction checks the opposite state.
            EXPECT_FALSE(d.IsVisible(IDC_WIZ_PROGRESS));
            char caption[300];
            GetWindowTextA(d.Dialog(), caption, sizeof caption);
            EXPECT_STREQ(caption, "Coffer M\xe1gico - Descomprimir [plain.zip]");
        }, "extract page")
        .SetCheck(IDC_WIZ_OVERWRITE, BST_CHECKED)
        .Click(IDC_WIZ_NEXT);
    // WIZ_GENERIC serves several pages. Here the name is enough, since the page left behind is
    // WIZ_EXTRACT1; where two generic pages follow each other, the tests compare g_wizard.page,
    // the page procedure, instead.
    wait_page(driver, "WIZ_GENERIC");
    driver.Check([&](testenv::DialogDriver &d) {
            EXPECT_NE(d.Text(IDC_WIZ_GENERIC_TEXT).find(target), std::string::npos) << d.Text(IDC_WIZ_GENERIC_TEXT);
            EXPECT_EQ(d.Text(IDC_WIZ_CLOSE), "Cerrar");
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_unzip_complete");
        }, "complete")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_GETFILE");
    driver.Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_wizard_getfile"); },
                 "getfile")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // An empty result means no difference between the expected tree and the extracted one, names
    // and nesting included in what the tree describes.
    EXPECT_EQ(opstest::diff_trees(fixture("zip\\plain.tree"), target), "");
    // The Windows folder is asked for rather than written out, because it differs between systems
    // and the program must be started by its full path from there.
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // An ASSERT, because the next lines index element 0. Exactly one start is expected: the folder
    // window opens once, after the extraction.
    ASSERT_EQ(g_started.size(), 1u);
    EXPECT_EQ(g_started[0].application, std::string(windows) + "\\explorer.exe");
    // The folder is in quotes so that a path with spaces stays one argument. The program name
    // leads the line, as the first word of a command line by convention.
    EXPECT_EQ(g_started[0].line, "explorer.exe \"" + target + "\"");
    // The checkbox went back into the options, and they were saved at close.
    EXPECT_EQ(settings_get_int("WIZARD", "Overwrite", 0, kSettingsFile), 1);
}

// While an extraction runs: Classic answers 9047 and the wizard stays; Close reads "Detener" and
// stops the operation, which returns to the extract page.
TEST_F(WizardFlow, StopDuringAnExtraction)
{
    ASSERT_TRUE(open(fixture("zip\\plain.zip")));
    // Static, so that the lambda set as the hook can use it without a capture. It is set to 0
    // separately because a static keeps its value when the test is repeated in one process.
    static int s_stops;
    s_stops = 0;
    // Counts how often the user would be asked and answers with the count, so the first question
    // gets 1. The end of the test expects exactly one question for one click on the stop button.
    g_coffer.hooks.stop_prompt = [] { return ++s_stops; };
    // Stands in for the real extraction and runs until the wizard asks for a stop. The 20 second
    // limit keeps a stop that never arrives from hanging the test; s_stops is then not 1 and the
    // test fails.
    g_wizard_seams.extract_all = [](const char *, bool) {
        const DWORD deadline = GetTickCount() + 20000;
        // The unsigned difference read as int stays right when the tick count wraps. With a
        // deadline of 0x10 and the clock at 0xFFFFFFF0 it is 0x20, so 32 ms remain; at clock 0x20
        // it is 0xFFFFFFF0, or -16, and the loop ends.
        while (!g_stop_requested && int(deadline - GetTickCount()) > 0) {
            // Waits for any input for up to 50 ms, then pumps it. Without the pump the clicks from
            // the driver would never reach the frame, because this loop keeps its thread; the time
            // limit lets the loop look at the stop flag again even when no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            pump_messages_during_operation(g_wizard.window, 0);
        }
        // Tells the wizard that the extraction did not complete, which sends it back to the
        // extract page instead of on to the complete page.
        return false;
    };
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_EXTRACT1");
    // The click leaves the wizard inside extract_all, so the following steps run while the
    // operation is busy. The label of the Close button is the sign that it has begun.
    driver.Click(IDC_WIZ_NEXT)
        .WaitUntil([](testenv::DialogDriver &d) { return d.Text(IDC_WIZ_CLOSE) == "Detener"; }, "running")
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_FALSE(d.IsEnabled(IDC_WIZ_BACK));
            EXPECT_FALSE(d.IsEnabled(IDC_WIZ_CLASSIC));
            EXPECT_TRUE(d.IsVisible(IDC_WIZ_PROGRESS));
            EXPECT_FALSE(d.IsVisible(IDC_WIZ_OVERWRITE));
            // The "cycancel" property is on the Close button exactly while it serves as the stop
            // button; the check after the stop finds it gone.
            EXPECT_NE(GetPropA(d.Control(IDC_WIZ_CLOSE), "cycancel"), nullptr);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_extracting");
            // The Classic button is disabled, so a click would do nothing; the command is sent to
            // the frame directly to test its own refusal. It is posted, so this check returns
            // before the box appears and the next step can answer it.
            PostMessageA(d.Dialog(), WM_COMMAND, IDC_WIZ_CLASSIC, 0);
        }, "busy")
        .ExpectPrompt("Asistente ocupado", IDOK)
        .Check([](testenv::DialogDriver &d) { EXPECT_TRUE(IsWindow(d.Dialog())); }, "still open")
        .Click(IDC_WIZ_CLOSE);
    wait_page(driver, "WIZ_EXTRACT1");
    driver.WaitUntil([](testenv::DialogDriver &d) { return d.Text(IDC_WIZ_CLOSE) == "Cerrar"; }, "stopped")
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(GetPropA(d.Control(IDC_WIZ_CLOSE), "cycancel"), nullptr);
            EXPECT_TRUE(d.IsEnabled(IDC_WIZ_NEXT));
            // The busy count must be balanced after a stop, or later commands would still be
            // refused as if an operation were running.
            EXPECT_EQ(g_coffer.busy_count, 0);
        }, "back on the extract page")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(s_stops, 1);
    // A stopped extraction must not open the folder window, although its checkbox was on by
    // default.
    EXPECT_TRUE(g_started.empty());
}

// A page whose Next loads a page that does not exist.
BOOL loads_a_missing_page(HWND, UINT msg, WPARAM wp, LPARAM)
{
    // Reacts to Next alone and hands other messages back with FALSE. The EXPECT sits inside the
    // procedure because the return value of wizard_load_page is seen only here; the test checks
    // afterwards what it left unchanged.
    if (msg == WM_COMMAND && LOWORD(wp) == IDC_WIZ_NEXT) {
        EXPECT_FALSE(wizard_load_page("WIZ_NO_SUCH_PAGE", extract_page_proc));
        return TRUE;
    }
    return FALSE;
}

// A missing template shows "DLGERR_RESOURCE_PROBLEM" and the page and its procedure stay; a
// template control carrying the page area's id is not created.
TEST_F(WizardFlow, PageTemplatesMissingAndPlaceholderId)
{
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    // Puts the test's procedure in place of the welcome page's while that page stays on screen, so
    // the next click on Next goes through the failing load.
    driver.Check([](testenv::DialogDriver &) { g_wizard.page = loads_a_missing_page; }, "test page")
        .Click(IDC_WIZ_NEXT)
        .ExpectPrompt("DLGERR_RESOURCE_PROBLEM", IDOK)
        .Check([&](testenv::DialogDriver &d) {
            // Both the name and the procedure are checked: had either been replaced before the
            // template was found, the old controls would be served by the wrong page.
            EXPECT_STREQ(g_wizard.page_name, "WIZ_WELCOME");
            EXPECT_EQ(g_wizard.page, loads_a_missing_page);

            // Loads a page straight from the check, with no Next click. Its template has a control
            // carrying the page area's id, the case counted below.
            EXPECT_TRUE(wizard_load_page("WIZ_TEST_STRINGS", unzip_complete_page_proc));
            // Counts by walking the children, since GetDlgItem returns just the first control with
            // an id and would hide a second one. The single one left is the frame's own, which
            // marks where pages go.
            int areas = 0;
            for (HWND c = GetWindow(d.Dialog(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                areas += GetDlgCtrlID(c) == IDC_WIZ_PAGE_AREA;
            EXPECT_EQ(areas, 1);
            // A control of the new template was created, so leaving out the one with the page
            // area's id did not stop the rest of the load.
            EXPECT_NE(d.Control(8115), nullptr);
            EXPECT_EQ(d.Control(IDC_WIZ_WELCOME_NEXT), nullptr) << "the old page's controls are gone";
            EXPECT_EQ(d.FocusId(), IDC_WIZ_NEXT);
            EXPECT_TRUE(d.IsEnabled(IDC_WIZ_BACK));
            // The low four bits of a button's style are its type. Next must be the default push
            // button after a load, so that Enter presses it.
            EXPECT_EQ(GetWindowLongA(d.Control(IDC_WIZ_NEXT), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
        }, "loads")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// Leaving the wizard when the start-up interface is the classic one asks which to start with
// (preset to the stored one); Cancel keeps the frame open, OK stores the choice and "do not ask
// again". Classic never asks.
TEST_F(WizardFlow, ModeSwitchAtClose)
{
    // Differs from the "1" written in SetUp: the user is in the wizard while the program is set to
    // start as classic, which is what raises the question at close.
    settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Click(IDC_WIZ_CLOSE)
        .WaitDialogId(IDD_WIZ_MODE_SWITCH)
        .Check([](testenv::DialogDriver &d) {
            // The preset comes from the stored "0", so classic is checked although the wizard is
            // the interface in use.
            EXPECT_EQ(d.CheckState(IDC_WIZ_OPT_START_CLASSIC), BST_CHECKED);
            EXPECT_NE(d.Text(IDC_WIZ_SWITCH_TEXT).find("pero ha usado M"), std::string::npos)
                << d.Text(IDC_WIZ_SWITCH_TEXT);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_mode_switch");
        }, "question")
        .Click(IDCANCEL)
        .WaitDialogId(IDD_WIZARD_FRAME)
        .Click(IDC_WIZ_CLOSE)
        .WaitDialogId(IDD_WIZ_MODE_SWITCH)
        .Click(IDC_WIZ_OPT_START_WIZARD)
        .SetCheck(IDC_WIZ_SWITCH_NEVER, BST_CHECKED)
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); }), 0);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The defaults passed to these two reads are the opposite of the expected values, 0 for 1 and
    // 1 for 0, so a key that was never written fails the test.
    EXPECT_EQ(settings_get_int("Coffer", "Wizard", 0, kSettingsFile), 1);
    EXPECT_EQ(settings_get_int("WIZARD", "ModeSwitchDlg", 1, kSettingsFile), 0);

    // Puts back the state that raised the question in the first run, so that in the second run it
    // is the Classic button alone that keeps the question away.
    settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
    settings_write_string("WIZARD", "ModeSwitchDlg", "1", kSettingsFile);
    // The first run left its options in memory, with the question turned off; without this the
    // second run could pass for that reason.
    wizard_forget_options();
    testenv::DialogDriver classic;
    classic.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(classic, "WIZ_WELCOME");
    classic.Click(IDC_WIZ_CLASSIC).ExpectClosed();
    EXPECT_EQ(classic.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); }), 1);
    EXPECT_TRUE(classic.Succeeded()) << classic.Report();
    // Going to Classic returns 1 but stores nothing: the start-up choice remains what it was.
    EXPECT_EQ(settings_get_int("Coffer", "Wizard", 0, kSettingsFile), 0);
}

// The archive's folder offered to the favourites by AutoAddDir; floppy folders only when
// allowed; a known folder is never asked about.
TEST_F(WizardFlow, FolderOfferedToFavourites)
{
    // The expected favourites show how a path is turned into a folder: the drive letter becomes a
    // capital, "c:\descargas\a.zip" gives "C:\descargas" without a closing backslash, and a file
    // in a drive's root, "b:\c.zip", gives "B:\" with it.
    const struct {
        const char *name;
        const char *archive;
        int auto_add;
        bool allow_floppy;
        int answer;           // to 8003, 0 when no question is expected
        const char *added;    // the favourite made, "" for none
    } cases[] = {
        {"ask yes", "c:\\descargas\\a.zip", 8120, false, IDYES, "C:\\descargas"},
        {"ask no", "c:\\descargas\\a.zip", 8120, false, IDNO, ""},
        {"add silently", "d:\\zips\\b.zip", 8119, false, 0, "D:\\zips"},
        {"never", "d:\\zips\\b.zip", 8121, false, 0, ""},
        {"floppy refused", "b:\\c.zip", 8119, false, 0, ""},
        {"floppy asked when allowed", "b:\\c.zip", 8120, true, IDYES, "B:\\"},
        {"known folder", "c:\\conocida\\d.zip", 8120, false, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgetting and loading again drops the favourite added by the case before. The fields
        // are then set in memory, after the load, as a load would overwrite them.
        wizard_forget_options();
        wizard_load_options();
        g_wiz_options.auto_add_dir = c.auto_add;
        g_wiz_options.allow_floppy = c.allow_floppy;
        // 11 is the length of "C:\conocida". The known folder is there in each case, which is why
        // the count below is 2 after an addition and 1 without one.
        retlist_add(&g_wiz_options.favourites, "C:\\conocida", 11, false);
        m_boxes.clear();
        // An answer is queued only where a question is expected, so none is left over to be taken
        // by a later case.
        if (c.answer)
            m_boxes.answer_next(c.answer);
        offer_folder_to_favourites(nullptr, c.archive);
        EXPECT_EQ(m_boxes.boxes().size(), c.answer ? 1u : 0u) << m_boxes.all();
        if (c.answer && !m_boxes.boxes().empty()) {
            // The question must carry its own help topic, so that Help in the box opens the right
            // page.
            EXPECT_EQ(m_boxes.boxes()[0].help, 20007);
        }
        EXPECT_EQ(g_wiz_options.favourites.count, *c.added ? 2 : 1);
        if (*c.added) {
            EXPECT_TRUE(is_favourite_folder(c.added));
        }
    }
}

}  // namespace

namespace {

// The side picture by the settings, the display depth and the control's size.
TEST(WizardSideBitmap, ChoiceByDepthSettingsAndSize)
{
    // A plain TEST has no fixture to set the program's instance, so it is set here.
    g_coffer.instance = GetModuleHandleA(nullptr);
    // The rows are tried against these rules: no colour or 4 bits gives the 16-colour picture; 8
    // bits does too when low_res is set; otherwise the big picture is chosen if the control is at
    // least 162 by 312, and the normal one if not. So 161x400 fails on width and 200x311 on
    // height.
    const struct {
        bool colour, low_res;
        int bits, cx, cy;
        const char *want;
    } cases[] = {
        {false, false, 24, 200, 400, "WIZ_DEFAULT_BMP16"},   // "bmp" 0
        {true, false, 24, 200, 400, "WIZ_DEFAULT_BMP256B"},
        {true, false, 24, 162, 312, "WIZ_DEFAULT_BMP256B"},  // 164x314: 2 pixels over still fits
        {true, false, 24, 161, 400, "WIZ_DEFAULT_BMP"},
        {true, false, 24, 200, 311, "WIZ_DEFAULT_BMP"},
        {true, false, 8, 200, 400, "WIZ_DEFAULT_BMP256B"},
        {true, true, 8, 200, 400, "WIZ_DEFAULT_BMP16"},      // LowRes
        {true, false, 4, 200, 400, "WIZ_DEFAULT_BMP16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + std::to_string(c.cx) + "x" + std::to_string(c.cy));
        EXPECT_STREQ(side_bitmap_choice(c.colour, c.low_res, c.bits, c.cx, c.cy), c.want);
    }
}

}  // namespace

// The frame shows the picture its display calls for: the normal 256-colour one in the standard
// frame, the 16-colour one on a 4-bit display.
TEST_F(WizardFlow, SideBitmapInTheFrame)
{
    const struct {
        int bits;
        const char *want;
    } cases[] = {{24, "WIZ_DEFAULT_BMP"}, {4, "WIZ_DEFAULT_BMP16"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        // Static for the lambda that captures nothing. The assignment is a line of its own because
        // an initialiser would run in the first round only and leave 24 for the second.
        static int s_bits;
        s_bits = c.bits;
        g_wizard_seams.display_bits = [] { return s_bits; };
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_WIZARD_FRAME);
        wait_page(driver, "WIZ_WELCOME");
        driver.Check([&](testenv::DialogDriver &d) {
                // The call returns the resource name of the picture for this control, which lets
                // the test compare the choice without looking at pixels.
                EXPECT_STREQ(wizard_bitmap_show(false, d.Control(IDC_WIZ_BITMAP)), c.want);
                testenv::save_screenshot(d.Dialog(), "coffer_wizard_side_" + std::to_string(c.bits) + "bits");
            }, "picture")
            .Click(IDC_WIZ_CLOSE)
            .ExpectClosed();
        driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
}

// Before the favourite-folder search ever ran, an archive named at start leads to the search
// page, not to its action page; the quick search marks the search done and lists the archives.
TEST_F(WizardFlow, FirstRunSearchesForFavourites)
{
    // Undoes the "1" from SetUp, so the search page comes first.
    settings_write_string("WIZARD", "WizSearchDone", "0", kSettingsFile);
    ASSERT_TRUE(open(fixture("zip\\plain.zip")));
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Check([](testenv::DialogDriver &d) {
            // The welcome text does not name plain.zip here, as the next page will not act on the
            // archive.
            EXPECT_EQ(d.Text(IDC_WIZ_WELCOME_NEXT), "Pulsar \"Siguiente\" para continuar.");
        }, "plain text")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "SETUP_WIZSEARCH");
    driver.Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(IDC_WIZ_SEARCH_FULL), BST_CHECKED);
            EXPECT_FALSE(g_ops.archive_open()) << "the archive is closed for the search";
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_search");
        }, "search page")
        .Click(IDC_WIZ_SEARCH_QUICK)
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_GETFILE");
    // SetUp leaves no favourites and this test expects nothing to be listed, so the list page
    // opens the search dialog by itself. It has to be answered before the frame can be checked.
    decline_search_of_empty_list(driver);
    driver.Check([](testenv::DialogDriver &d) {
            EXPECT_FALSE(d.IsEnabled(IDC_WIZ_NEXT)) << "nothing listed";
            EXPECT_EQ(d.Text(IDC_WIZ_LIST_CAPTION), "No hay ning\xfan archivo seleccionado.");
        }, "empty list")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The search counts as done even though it led to an empty list, so the user is not sent to
    // the search page again at the next start.
    EXPECT_EQ(settings_get_int("WIZARD", "WizSearchDone", 0, kSettingsFile), 1);
}

namespace {

std::vector<std::string> g_browse_answers;   // the folder browser's next choices ("" cancels)

// Replaces the folder browser. Answers are used up from the front; an empty answer, or none left,
// returns false like a cancelled browser.
bool browse_fake(HWND, UINT, char *out)
{
    if (g_browse_answers.empty())
        return false;
    // Copied before the erase, which destroys the string being read. lstrcpynA cuts at MAX_PATH
    // and always ends the text, so out is valid for the caller.
    lstrcpynA(out, g_browse_answers.front().c_str(), MAX_PATH);
    g_browse_answers.erase(g_browse_answers.begin());
    return out[0] != '\0';
}

int list_count(testenv::DialogDriver &d)
{
    return int(SendMessageA(d.Control(IDC_WIZ_OPT_FAVOURITES), LB_GETCOUNT, 0, 0));
}

}  // namespace

// The options sheet: a B: folder refused with 9032, a folder added, every favourite removed down
// to an empty list, AutoAddDir, an empty folder choice keeping ExtractTo, the start-up interface
// and the question at close; OK writes them all.
TEST_F(WizardFlow, OptionsSheetWritesItsPages)
{
    // Gives the favourites page one row at the start, the base for the counts checked below.
    settings_write_string("WIZDIR", "WIZDIR1", "C:\\viejas", kSettingsFile);
    // The browse pointer is global and is put back after Run, so later tests get the original one.
    auto *saved_browse = g_wizard_browse_folder;
    g_wizard_browse_folder = browse_fake;
    // Used in the order of the clicks: the first Add gets the B: folder and is refused, the second
    // Add gets c:\nuevas\, and Change on the third page gets the empty choice.
    g_browse_answers = {"b:\\disco", "c:\\nuevas\\", ""};
    testenv::DialogDriver driver;
    driver.WaitDialog("Coffer Opciones")
        .Check([](testenv::DialogDriver &d) {
            // Four pages because wizard_options_sheet is called with true;
            // OptionsSheetCancelAndTwoPages passes false and finds two.
            EXPECT_EQ(TabCtrl_GetItemCount(PropSheet_GetTabControl(d.Dialog())), 4);
            EXPECT_EQ(list_count(d), 1);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_9031_favourites");
        }, "favourites")
        .Click(IDC_WIZ_OPT_ADD)
        .ExpectPrompt("disquete", IDOK)
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(list_count(d), 1); }, "floppy refused")
        .Click(IDC_WIZ_OPT_ADD)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(list_count(d), 2);
            // The folder just added is the selected row, index 1. The two Remove clicks that
            // follow take it away and then the remaining one, which works because a removal leaves
            // another row selected.
            EXPECT_EQ(SendMessageA(d.Control(IDC_WIZ_OPT_FAVOURITES), LB_GETCURSEL, 0, 0), 1);
        }, "added")
        .Click(IDC_WIZ_OPT_REMOVE)
        .Click(IDC_WIZ_OPT_REMOVE)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(list_count(d), 0);
            EXPECT_FALSE(d.IsEnabled(IDC_WIZ_OPT_REMOVE));
        }, "emptied")
        .SelectTab(1)
        .Check([](testenv::DialogDriver &d) {
            // The value SetUp stored. The click on 8119 changes it, and the stored result is read
            // at the end.
            EXPECT_EQ(d.CheckState(8121), BST_CHECKED);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_9031_other");
        }, "other folders")
        .Click(8119)
        .SelectTab(2)
        .Click(IDC_WIZ_OPT_CHANGE)
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_WIZ_OPT_EXTRACT_TO), m_extract_to) << "a cancelled choice keeps the folder";
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_9031_unzip");
        }, "unzip folder")
        .SelectTab(3)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(IDC_WIZ_OPT_START_WIZARD), BST_CHECKED);
            EXPECT_EQ(d.FocusId(), IDC_WIZ_OPT_START_WIZARD);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_9031_misc");
        }, "misc")
        .Click(IDC_WIZ_OPT_START_CLASSIC)
        .SetCheck(IDC_WIZ_OPT_MODE_SWITCH, BST_UNCHECKED)
        .Click(IDOK)
        .ExpectClosed();
    // 1 stands for OK. The sheet writes its pages then; after Cancel it gives 0 and the stored
    // values stay.
    EXPECT_EQ(driver.Run([] { return INT_PTR(wizard_options_sheet(nullptr, true)); }), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    g_wizard_browse_folder = saved_browse;
    char text[MAX_PATH];
    // Getting the default "(none)" back shows that WIZDIR1 has no stored value any more: an
    // emptied list must remove the old entries and not just stop adding new ones.
    settings_get_string("WIZDIR", "WIZDIR1", "(none)", text, sizeof text, kSettingsFile);
    EXPECT_STREQ(text, "(none)");
    EXPECT_EQ(settings_get_int("WIZARD", "AutoAddDir", 0, kSettingsFile), 8119);
    EXPECT_EQ(settings_get_int("WIZARD", "ModeSwitchDlg", 1, kSettingsFile), 0);
    EXPECT_EQ(settings_get_int("Coffer", "Wizard", 1, kSettingsFile), 0);
    settings_get_string("WIZARD", "ExtractTo", "", text, sizeof text, kSettingsFile);
    EXPECT_EQ(text, m_extract_to);
}

// From the favourites dialog the sheet has two pages; Cancel reads the options again.
TEST_F(WizardFlow, OptionsSheetCancelAndTwoPages)
{
    settings_write_string("WIZDIR", "WIZDIR1", "C:\\viejas", kSettingsFile);
    testenv::DialogDriver driver;
    driver.WaitDialog("Coffer Opciones")
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(TabCtrl_GetItemCount(PropSheet_GetTabControl(d.Dialog())), 2);
        }, "two pages")
        .Click(IDC_WIZ_OPT_REMOVE)
        .SelectTab(1)
        .Click(8119)
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([] { return INT_PTR(wizard_options_sheet(nullptr, false)); }), 0);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The pages had been changed before Cancel, so these in-memory values must have been read
    // again from the file. The last check shows that nothing was written to it.
    EXPECT_EQ(g_wiz_options.auto_add_dir, 8121);
    EXPECT_EQ(g_wiz_options.favourites.count, 1);
    EXPECT_EQ(settings_get_int("WIZARD", "AutoAddDir", 0, kSettingsFile), 8121);
}

namespace {

// Topic numbers in the order asked for. Recording them lets the test check F1 without a help
// window opening.
std::vector<ULONG_PTR> g_help_topics;

// Has the signature of the Windows help call it replaces and answers TRUE, as a help window that
// opened would.
BOOL WINAPI record_help(HWND, LPCSTR, UINT, ULONG_PTR topic)
{
    g_help_topics.push_back(topic);
    return TRUE;
}

// A drop of `paths` as the shell hands it over.
HDROP make_drop(const std::vector<std::string> &paths)
{
    // Starts at 1 for the extra null that ends the list; each path adds its length and its own
    // null. For "c:\a.zip" and "c:\b.zip", 8 characters each, that is 1 + 9 + 9 = 19.
    size_t chars = 1;
    for (const std::string &p : paths)
        chars += p.size() + 1;
    // The zero fill does two jobs: it supplies the closing null of the list, which the loop never
    // writes, and leaves fWide at 0, so the names are read as ANSI text.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars);
    auto *df = static_cast<DROPFILES *>(GlobalLock(mem));
    // The offset of the names from the start of the block; they follow the header directly.
    df->pFiles = sizeof(DROPFILES);
    char *out = reinterpret_cast<char *>(df + 1);
    for (const std::string &p : paths) {
        memcpy(out, p.c_str(), p.size() + 1);
        out += p.size() + 1;
    }
    GlobalUnlock(mem);
    // The block is not freed here. It goes with the WM_DROPFILES message, and the receiver of a
    // drop is the one to release it.
    return static_cast<HDROP>(mem);
}

}  // namespace

// F1: the frame's topic, a page's own, and a sub-dialog's override first. Drops: more than one
// file is refused (9002), one while busy too (9003); one archive opens (the current folder
// stays) and the list page follows.
TEST_F(WizardFlow, HelpTopicsAndDrops)
{
    // The help pointer is global, so it is kept here and put back after the run.
    auto *saved_help = g_win_help;
    g_win_help = record_help;
    g_help_topics.clear();
    const std::string zip = fixture("zip\\plain.zip");
    char folder_before[MAX_PATH], folder_after[MAX_PATH];
    // Taken before the wizard starts, to be compared at the end: opening a dropped archive must
    // not move the program to the archive's folder.
    GetCurrentDirectoryA(MAX_PATH, folder_before);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Click(IDC_WIZ_HELP)
        .WaitUntil([](testenv::DialogDriver &) { return g_help_topics.size() == 1; }, "frame topic")
        .Check([](testenv::DialogDriver &d) {
            // The override is set just around the message. SendMessage returns after F1 has been
            // handled, so it can be cleared at once and the topics checked on the next line.
            g_wizard.help_override = 20010;
            SendMessageA(d.Dialog(), WM_WIZ_F1, 0, 0);
            g_wizard.help_override = 0;
            EXPECT_EQ(g_help_topics, (std::vector<ULONG_PTR>{20, 20010}));
            // Posted, since the refusal is a message box that the next step has to answer.
            PostMessageA(d.Dialog(), WM_DROPFILES, WPARAM(make_drop({"c:\\a.zip", "c:\\b.zip"})), 0);
        }, "override")
        .ExpectPrompt("Solo se puede soltar un fichero", IDOK)
        .Check([&](testenv::DialogDriver &d) {
            // Simulates a running operation. busy_end follows in the next check, after the refusal
            // has been answered; the same single file is then accepted, which shows that being
            // busy was the reason.
            busy_begin();
            PostMessageA(d.Dialog(), WM_DROPFILES, WPARAM(make_drop({zip})), 0);
        }, "busy drop")
        .ExpectPrompt("ocupado", IDOK)
        .Check([&](testenv::DialogDriver &d) {
            busy_end();
            PostMessageA(d.Dialog(), WM_DROPFILES, WPARAM(make_drop({zip})), 0);
        }, "drop");
    wait_page(driver, "WIZ_GETFILE");
    driver.Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(found_list_get_selection(d.Control(IDC_WIZ_FOUND_LIST)), zip) << "listed alone";
            SendMessageA(d.Dialog(), WM_WIZ_F1, 0, 0);
            EXPECT_EQ(g_help_topics.back(), 20004u);
        }, "list page")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    g_win_help = saved_help;
    // The wizard leaves its archive open on closing, so the current archive is still the dropped
    // one.
    EXPECT_STREQ(g_current_archive.path, zip.c_str());
    GetCurrentDirectoryA(MAX_PATH, folder_after);
    EXPECT_STREQ(folder_after, folder_before) << "the wizard's open leaves the current folder";
}

// A zip holding SETUP.EXE: install, extraction into a temporary folder, install ready, then the
// setup program started from the extracted files (its record shows them beside it); Next
// removes the temporary files and returns to the list.
TEST_F(WizardFlow, InstallsThroughTheSetupProgram)
{
    wizard_reset_seams();   // the real start of programs
    const std::string log = scratch_dir("wizard-setup") + "\\setup.log";
    // A started program inherits the environment, which is how the setup fixture learns where to
    // write its record. The variable is cleared after the run.
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", log.c_str());
    ASSERT_TRUE(open(testenv::fixture_dir("wizard") + "\\install.zip")) << m_boxes.all();
    // Set when the archive is opened, and the reason the welcome page leads to WIZ_INSTALL1.
    // Without it the page waits below could not succeed, so the test stops here.
    ASSERT_TRUE(g_current_archive.holds_installer);
    std::string temp_folder;
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Check([](testenv::DialogDriver &d) {
            EXPECT_NE(d.Text(IDC_WIZ_WELCOME_NEXT).find("contiene un programa de instalaci\xf3n"), std::string::npos);
            EXPECT_NE(d.Text(IDC_WIZ_WELCOME_NEXT).find("preparar la instalaci\xf3n de install.zip"), std::string::npos);
        }, "welcome")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_INSTALL1");
    driver.Check([](testenv::DialogDriver &d) {
            EXPECT_NE(d.Text(IDC_WIZ_INSTALL_TEXT).find("programa de instalaci"), std::string::npos);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_install");
        }, "install page")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_GENERIC");
    driver.Check([&](testenv::DialogDriver &d) {
            // Ready and running use the same template, WIZ_GENERIC, so the page procedure is
            // compared to know which of the two is showing.
            EXPECT_EQ(g_wizard.page, install_ready_page_proc);
            EXPECT_EQ(d.Text(IDC_WIZ_NEXT), "Instalar Ahora");
            EXPECT_EQ(d.Text(IDC_WIZ_GENERIC_HEADING), "Listo para instalar.");
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_install_ready");
        }, "ready")
        .Click(IDC_WIZ_NEXT)
        .WaitUntil([](testenv::DialogDriver &) { return g_wizard.page == install_running_page_proc; }, "running")
        .WaitUntil([&](testenv::DialogDriver &) { return opstest::read_file(log).find("exit 0") != std::string::npos; },
                   "setup ended")
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_FALSE(d.IsEnabled(IDC_WIZ_BACK));
            EXPECT_EQ(d.Text(IDC_WIZ_GENERIC_HEADING), "Espere a que termine el programa de instalaci\xf3n.");
            EXPECT_GE(g_wizard_uninstall_entries, 0);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_install_running");
        }, "running page")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_GETFILE");
    driver.Click(IDC_WIZ_CLOSE).ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", nullptr);
    const std::string record = opstest::read_file(log);
    EXPECT_NE(record.find("file SETUP.EXE"), std::string::npos) << record;
    size_t exe = record.find("exe ");
    ASSERT_NE(exe, std::string::npos) << record;
    // Takes the text after "exe " up to the line's end. For "exe C:\a" with the newline at index
    // 8, the length is 8 - 0 - 4 = 4, which is "C:\a". The carriage return of a Windows line end
    // would remain and is dropped next.
    std::string program = record.substr(exe + 4, record.find('\n', exe) - exe - 4);
    if (!program.empty() && program.back() == '\r')
        program.pop_back();
    // rfind with position 0 looks at the start only, so this asks whether the path begins with the
    // temporary prefix.
    EXPECT_EQ(program.rfind(g_coffer.temp_prefix, 0), 0u) << program << " not under " << g_coffer.temp_prefix;
    // Cuts the path in front of its last "\disk1\", which gives the temporary folder that holds
    // the extracted disk folder; that whole folder must be gone.
    std::string folder = program.substr(0, program.rfind("\\disk1\\"));
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder << " was removed";
}

// "Buscar..." on the list page: the search dialog lists the favourites again; Cancel leaves the
// list as it was.
TEST_F(WizardFlow, SearchDialogFromTheListPage)
{
    // The folder is made before the run but is not in the settings, so the list page starts out
    // empty.
    const std::string folder = scratch_dir("wizard-search-dialog");
    ASSERT_TRUE(opstest::write_file(folder + "\\uno.zip", opstest::read_file(fixture("zip\\plain.zip"))));
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_GETFILE");
    decline_search_of_empty_list(driver);
    driver.Check([&](testenv::DialogDriver &d) {
            // With no row there is nothing to open, so Next is disabled; it is the sign used below
            // to tell whether the list was filled.
            EXPECT_FALSE(d.IsEnabled(IDC_WIZ_NEXT));
            // a favourite made behind the page's back: only the search dialog lists it
            retlist_add(&g_wiz_options.favourites, folder.c_str(), int(folder.size()), false);
        }, "empty")
        .Click(IDC_WIZ_SEARCH)
        .WaitDialogId(IDD_WIZ_SEARCH)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(IDC_WIZ_FIND_DISKS), BST_CHECKED);
            EXPECT_EQ(d.Text(IDC_WIZ_FIND_TEXT), "Busque sus archivos Zip.");
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_8600_search");
        }, "search dialog")
        .Click(IDCANCEL)
        .WaitDialogId(IDD_WIZARD_FRAME)
        .Check([](testenv::DialogDriver &d) { EXPECT_FALSE(d.IsEnabled(IDC_WIZ_NEXT)); }, "unchanged")
        .Click(IDC_WIZ_SEARCH)
        .WaitDialogId(IDD_WIZ_SEARCH)
        .Click(IDC_WIZ_FIND_FAVOURITES)
        .Click(IDOK)
        .WaitDialogId(IDD_WIZARD_FRAME)
        .Check([&](testenv::DialogDriver &d) {
            // The folder was already a favourite when the dialog was cancelled and the list still
            // stayed empty, so it is OK with the favourites choice that fills it.
            EXPECT_TRUE(d.IsEnabled(IDC_WIZ_NEXT));
            EXPECT_EQ(found_list_get_selection(d.Control(IDC_WIZ_FOUND_LIST)), folder + "\\uno.zip");
        }, "listed")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

namespace {
std::string g_viewed;   // the entry selected when the view command ran
}

// The extract page's documentation button: "file_id.diz" (any case) is viewed before an earlier
// text file; an archive with nothing to read has no button.
TEST_F(WizardFlow, DocumentationButton)
{
    // Replaces the view command. What it records is the entry selected at that moment, so the
    // documentation button must select its entry before it runs the command.
    g_ops.view = [](HWND) {
        // next_selected(-1) begins before the first item and finds the first selected one. With
        // nothing selected the entry may be null, recorded as "(none)" so that the wait for a view
        // still ends.
        const ListEntry *e = g_list.entry_of_item(g_list.next_selected(-1));
        g_viewed = e ? e->name() : "(none)";
    };
    const struct {
        const char *archive;
        const char *viewed;   // null: no button
    } cases[] = {{"docs.zip", "FILE_ID.DIZ"}, {"nodoc.zip", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        // The wait below ends as soon as this is not empty, so a name left from the case before
        // would end it too early.
        g_viewed.clear();
        ASSERT_TRUE(open(testenv::fixture_dir("wizard") + "\\" + c.archive)) << m_boxes.all();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_WIZARD_FRAME);
        wait_page(driver, "WIZ_WELCOME");
        driver.Click(IDC_WIZ_NEXT);
        wait_page(driver, "WIZ_EXTRACT1");
        if (c.viewed) {
            driver.Check([](testenv::DialogDriver &d) {
                    testenv::save_screenshot(d.Dialog(), "coffer_wizard_extract_with_documentation");
                }, "page")
                .Click(IDC_WIZ_VIEW_DOC)
                .WaitUntil([](testenv::DialogDriver &) { return !g_viewed.empty(); }, "viewed");
        } else {
            // The button must not exist at all; this is stricter than the folder-window box on the
            // old shell, which exists but is hidden.
            driver.Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Control(IDC_WIZ_VIEW_DOC), nullptr); },
                         "no button");
        }
        driver.Click(IDC_WIZ_CLOSE).ExpectClosed();
        driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(g_viewed, c.viewed ? c.viewed : "");
        close_archive();
    }
}

namespace {

// Sends the dialog the notification a list view sends for a click on a heading, with -1 as the
// item because no row is meant. It is sent, not posted, so the rows are sorted when this returns.
void click_column(HWND dialog, int column)
{
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = GetDlgItem(dialog, IDC_WIZ_FOUND_LIST);
    nm.hdr.idFrom = IDC_WIZ_FOUND_LIST;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = column;
    SendMessageA(dialog, WM_NOTIFY, IDC_WIZ_FOUND_LIST, LPARAM(&nm));
}

void set_write_day(const std::string &path, int day)
{
    // The right to write attributes is enough to set the times, and OPEN_EXISTING keeps the file's
    // contents.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SYSTEMTIME st = {2021, 5, 0, WORD(day), 10, 0, 0, 0};
    FILETIME ft;
    // The time is set as UTC with no local conversion, since the dialog test depends on the order
    // of the days and not on the hour shown.
    SystemTimeToFileTime(&st, &ft);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

}  // namespace

// The classic favourites dialog (11000): newest first, a heading click sorts and keeps the
// selection, a second click reverses; "Abrir" refuses a file gone meanwhile (314) and returns
// the chosen one.
TEST_F(WizardFlow, FavouritesDialog)
{
    const std::string folder = scratch_dir("wizard-favourites");
    const std::string zip = opstest::read_file(fixture("zip\\plain.zip"));
    // The three files have the same contents, so only names and dates can decide the order. The
    // dates are set after writing, because writing a file sets its time.
    for (const char *name : {"viejo.zip", "nuevo.zip", "medio.zip"})
        ASSERT_TRUE(opstest::write_file(folder + "\\" + name, zip));
    set_write_day(folder + "\\viejo.zip", 1);
    set_write_day(folder + "\\medio.zip", 10);
    set_write_day(folder + "\\nuevo.zip", 20);
    settings_write_string("WIZDIR", "WIZDIR1", folder.c_str(), kSettingsFile);
    // Reads the rows the list is filled from, so an order can be compared without asking the
    // control for each line.
    auto rows = [] {
        std::vector<std::string> out;
        for (const found_archive &a : g_found.rows)
            out.push_back(a.name);
        return out;
    };
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZ_FAVOURITES)
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(rows(), (std::vector<std::string>{"nuevo.zip", "medio.zip", "viejo.zip"}));
            HWND list = d.Control(IDC_WIZ_FOUND_LIST);
            EXPECT_EQ(found_list_get_selection(list), folder + "\\nuevo.zip");
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_11000_favourites");
            // Row 1 in the opening order nuevo, medio, viejo is medio.zip. After the sort by name
            // it is row 0, so keeping the selection means following the file and not the index.
            ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            click_column(d.Dialog(), kSortName);
            EXPECT_EQ(rows(), (std::vector<std::string>{"medio.zip", "nuevo.zip", "viejo.zip"}));
            EXPECT_EQ(found_list_get_selection(list), folder + "\\medio.zip") << "the selection stays";
            click_column(d.Dialog(), kSortName);
            EXPECT_EQ(rows(), (std::vector<std::string>{"viejo.zip", "nuevo.zip", "medio.zip"}));
            // Name is in reverse order at this point, and the opening order was newest first.
            // Neither carries over: a change of column begins in the forward order.
            click_column(d.Dialog(), kSortDate);
            EXPECT_EQ(rows().front(), "viejo.zip") << "a new column sorts oldest first";
            EXPECT_NE(d.Text(IDC_WIZ_LIST_CAPTION).find("fecha"), std::string::npos);
            // The file goes while its row is still listed and selected, so the click on OK meets
            // an archive that no longer exists.
            DeleteFileA((folder + "\\medio.zip").c_str());
        }, "list")
        .Click(IDOK)
        .ExpectPrompt("No se encontr\xf3", IDOK)
        .Check([&](testenv::DialogDriver &d) {
            HWND list = d.Control(IDC_WIZ_FOUND_LIST);
            // After the refusal the dialog stays open, and another row can be chosen without
            // opening it again.
            found_list_select_path(list, folder + "\\viejo.zip");
        }, "another")
        .Click(IDOK)
        .ExpectClosed();
    char path[MAX_PATH] = "";
    // The chosen path is written into the caller's buffer, which must hold MAX_PATH characters; 1
    // says that it was filled.
    EXPECT_EQ(driver.Run([&] { return INT_PTR(favorites_choose_archive(nullptr, path)); }), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(std::string(path), folder + "\\viejo.zip");
}

// More than 50 archive folders: dialog 3800 offers the download folders alone (preselected) or
// with the archive folders, within the 200 favourites; 50 or fewer are added without asking.
TEST_F(WizardFlow, ManyArchiveFoldersAsk)
{
    // Builds a result as the walk leaves it: the list stops at 200 folders while
    // archive_folders_seen keeps the true count. For 250 the list has 200 entries and the count
    // says 250.
    auto result = [](int archive_folders) {
        folder_search s;
        s.likely = {"c:\\download", "d:\\net\\dnload"};
        for (int i = 0; i < archive_folders && i < 200; i++)
            s.archive_folders.push_back("c:\\zips\\d" + std::to_string(i));
        s.archive_folders_seen = archive_folders;
        return s;
    };
    // The two download folders come first in the count: 2 + 50 = 52 and 2 + 51 = 53. With 250
    // archive folders only 200 - 2 = 198 places are left, the number named in the text, and the
    // total stops at 200.
    const struct {
        int archive_folders;
        int pick;            // 0: no dialog expected
        int want_count;
        const char *all_text;
    } cases[] = {
        {50, 0, 52, ""},
        {51, IDC_WIZ_MANY_LIKELY, 2, "las 51 carpetas"},
        {51, IDC_WIZ_MANY_ALL, 53, "las 51 carpetas"},
        {250, IDC_WIZ_MANY_ALL, 200, "primeras 198 carpetas"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.archive_folders) + " " + std::to_string(c.pick));
        folder_search s = result(c.archive_folders);
        testenv::DialogDriver driver;
        if (c.pick) {
            driver.WaitDialogId(IDD_WIZ_MANY_FOLDERS)
                .Check([&](testenv::DialogDriver &d) {
                    EXPECT_EQ(d.CheckState(IDC_WIZ_MANY_LIKELY), BST_CHECKED);
                    // Split after \xf1 because a and d are hex digits and would be taken into the
                    // escape.
                    EXPECT_EQ(d.Text(IDC_WIZ_MANY_LIKELY), "&A\xf1" "adir 2 carpetas de \"descarga\" a las Carpetas Favoritos Zip");
                    EXPECT_NE(d.Text(IDC_WIZ_MANY_ALL).find(c.all_text), std::string::npos) << d.Text(IDC_WIZ_MANY_ALL);
                    // The limit of 200 is mentioned only when it matters. Two download folders and
                    // 198 others just fit, so the text must name it from 199 on.
                    EXPECT_EQ(d.Text(IDC_WIZ_MANY_TEXT).find("200") != std::string::npos, c.archive_folders > 198);
                    testenv::save_screenshot(d.Dialog(), "coffer_wizard_3800_many_folders");
                }, "dialog")
                .Click(c.pick)
                .Click(IDOK)
                .ExpectClosed();
        }
        // Run takes a function that returns a dialog result, and this one has none to give, so 0
        // is returned. Where no dialog is expected the driver has no steps queued.
        driver.Run([&] {
            search_store_favourites(nullptr, s);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The second case expects 2 straight after a case that stored 52, so storing a search
        // replaces the earlier favourites and does not add to them.
        EXPECT_EQ(g_wiz_options.favourites.count, c.want_count);
        EXPECT_EQ(settings_get_int("WIZARD", "WizSearchDone", 0, kSettingsFile), 1);
    }
}

// On the old shell the folder-window box is hidden and no folder window opens; the complete
// page tells the user to open the folder instead.
TEST_F(WizardFlow, OldShellUnzip)
{
    // Set after SetUp has chosen the new shell, and before the wizard builds its first page.
    g_coffer.chicago = false;
    ASSERT_TRUE(open(fixture("zip\\plain.zip")));
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_EXTRACT1");
    driver.Check([](testenv::DialogDriver &d) {
            EXPECT_FALSE(d.IsVisible(IDC_WIZ_SHOW_ICON));
            // The fonts are read back from the controls. Both structures start at zero, so a
            // control without a font would fail the checks on weight and name.
            LOGFONTA heading = {}, text = {};
            GetObjectA(HFONT(SendMessageA(d.Control(IDC_WIZ_EXTRACT_HEADING), WM_GETFONT, 0, 0)), sizeof heading,
                       &heading);
            GetObjectA(HFONT(SendMessageA(d.Control(IDC_WIZ_OVERWRITE), WM_GETFONT, 0, 0)), sizeof text, &text);
            // The old shell gives the page's controls another font, and that must not flatten the
            // heading, which is bold in its own right.
            EXPECT_EQ(heading.lfWeight, FW_BOLD) << "the heading stays bold";
            EXPECT_EQ(text.lfWeight, FW_NORMAL);
            EXPECT_STREQ(text.lfFaceName, "MS Sans Serif");
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_extract_old_shell");
        }, "extract page")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_GENERIC");
    driver.Check([](testenv::DialogDriver &d) {
            EXPECT_NE(d.Text(IDC_WIZ_GENERIC_TEXT).find("Abra la carpeta"), std::string::npos)
                << d.Text(IDC_WIZ_GENERIC_TEXT);
        }, "complete")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(g_started.empty()) << "no folder window";
}

namespace {

std::vector<int> g_progress_positions;   // what the page's progress control was set to
// The control's own procedure. record_progress passes its messages on to it, so watching does not
// change what the control does.
WNDPROC g_progress_proc;

LRESULT CALLBACK record_progress(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // PBM_SETPOS carries the new position in wParam. Just this message is recorded, so moves made
    // by other messages would not appear.
    if (msg == PBM_SETPOS)
        g_progress_positions.push_back(int(wp));
    return CallWindowProcA(g_progress_proc, w, msg, wp, lp);
}

}  // namespace

// A real extraction of a 512 KiB zip from the extract page: the operation's progress meter
// moves the page's progress control (8130) step by step, and the meter is the status bar's own
// again afterwards.
TEST_F(WizardFlow, ExtractionProgressShowsInThePage)
{
    ASSERT_TRUE(open(testenv::fixture_dir("wizard") + "\\big.zip")) << m_boxes.all();
    g_progress_positions.clear();
    HWND control = nullptr;
    // The status bar meter's window before the run. During the extraction the meter draws in the
    // page's control, and it has to be back on this window afterwards.
    const HWND meter_before = g_status.meter.window();
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_EXTRACT1");
    driver.Check([&](testenv::DialogDriver &d) {
            control = GetDlgItem(d.Dialog(), IDC_WIZ_PROGRESS);   // hidden until the extraction
            ASSERT_NE(control, nullptr);
            // Installed while the extract page shows, before the click that starts the extraction,
            // so the first positions are caught as well.
            g_progress_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_progress)));
        }, "watch 8130")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_GENERIC");
    driver.Click(IDC_WIZ_CLOSE).ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report() << m_boxes.all();
    // Keeps the positions strictly between 0 and 100 and drops repeats: 0, 25, 25, 50, 75, 100
    // becomes 25, 50, 75, which has the 3 steps needed. A jump from 0 to 100 leaves nothing and
    // fails.
    std::vector<int> between;
    for (int p : g_progress_positions)
        if (p > 0 && p < 100 && (between.empty() || between.back() != p))
            between.push_back(p);
    EXPECT_GE(between.size(), 3u) << "positions seen: " << ::testing::PrintToString(g_progress_positions);
    EXPECT_TRUE(std::is_sorted(between.begin(), between.end())) << ::testing::PrintToString(between);
    EXPECT_EQ(g_status.meter.window(), meter_before);
    // The page's control is destroyed with the page, so a meter still holding its handle would be
    // left without a window.
    EXPECT_NE(g_status.meter.window(), control);
    EXPECT_EQ(opstest::read_file(m_extract_to + "\\big\\part7.bin").size(), 65536u);
}

// Back and Next on the list page first check the copies handed to other programs: a changed
// copy is offered back to the archive, and Cancel keeps the page with the archive open; an
// unchanged copy is deleted and the page goes on.
TEST_F(WizardFlow, ListPageChecksHandedOutCopies)
{
    // Works on a copy, so that the shared fixture is out of reach of an answer that puts a file
    // back into the archive.
    const std::string zip = scratch_dir("wizard-tracked") + "\\plain.zip";
    ASSERT_TRUE(opstest::write_file(zip, opstest::read_file(fixture("zip\\plain.zip"))));
    const std::string copies = scratch_dir("wizard-tracked-copies");
    const std::string changed = copies + "\\cambiado.txt", unchanged = copies + "\\igual.txt";
    ASSERT_TRUE(opstest::write_file(changed, "uno"));
    ASSERT_TRUE(opstest::write_file(unchanged, "uno"));
    // Used twice, because Back closes the archive and the second half of the test needs it open
    // again. zip is captured by reference and outlives the run.
    auto drop_archive = [&](testenv::DialogDriver &d) { PostMessageA(d.Dialog(), WM_DROPFILES, WPARAM(make_drop({zip})), 0); };
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZARD_FRAME);
    wait_page(driver, "WIZ_WELCOME");
    driver.Check(drop_archive, "drop");
    wait_page(driver, "WIZ_GETFILE");
    driver.Check([&](testenv::DialogDriver &) {
            // Tracking notes the file's time at this moment, so it must come before the time is
            // changed below.
            ASSERT_TRUE(view_track_file(changed.c_str(), false, "cambiado.txt"));
            // changed after it was handed out: another time than the one recorded
            HANDLE h = CreateFileA(changed.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            // The contents stay "uno": another write time is enough for the copy to count as
            // changed.
            FILETIME t = {0x12345678, 0x01D00000};
            SetFileTime(h, nullptr, nullptr, &t);
            CloseHandle(h);
        }, "handed out")
        .Click(IDC_WIZ_BACK)
        .ExpectPrompt("cambiado.txt", IDCANCEL)
        .Check([&](testenv::DialogDriver &) {
            EXPECT_EQ(std::string(g_wizard.page_name), "WIZ_GETFILE");
            EXPECT_TRUE(g_ops.archive_open()) << "Cancel keeps the archive";
            // Cancel leaves the copy tracked, so the second click on Back asks about it again.
            EXPECT_EQ(view_tracked_count(), 1);
        }, "cancelled")
        .Click(IDC_WIZ_BACK)
        .ExpectPrompt("cambiado.txt", IDNO)    // not back into the archive
        .ExpectPrompt("cambiado.txt", IDYES);  // but deleted
    wait_page(driver, "WIZ_WELCOME");
    driver.Check([&](testenv::DialogDriver &d) {
            // Back closes the archive once the copies are dealt with.
            EXPECT_FALSE(g_ops.archive_open());
            EXPECT_EQ(GetFileAttributesA(changed.c_str()), INVALID_FILE_ATTRIBUTES);
            drop_archive(d);
        }, "back");
    wait_page(driver, "WIZ_GETFILE");
    driver.Check([&](testenv::DialogDriver &) { ASSERT_TRUE(view_track_file(unchanged.c_str(), false, "igual.txt")); },
                 "handed out unchanged")
        .Click(IDC_WIZ_NEXT);
    wait_page(driver, "WIZ_EXTRACT1");
    driver.Check([&](testenv::DialogDriver &) {
            EXPECT_EQ(GetFileAttributesA(unchanged.c_str()), INVALID_FILE_ATTRIBUTES) << "an unchanged copy goes";
            EXPECT_EQ(view_tracked_count(), 0);
        }, "next")
        .Click(IDC_WIZ_CLOSE)
        .ExpectClosed();
    driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
    EXPECT_TRUE(driver.Succeeded()) << m_boxes.all() << driver.Report();
    // Cancel, No and Yes were the three questions about this file. Neither later step asked about
    // it again.
    EXPECT_EQ(m_boxes.count("cambiado.txt"), 3);
    // Tracking is global, so what may be left after a failed step is dropped here before the next
    // test.
    view_stop_tracking(false);
    close_archive();
}

namespace {
std::vector<std::string> g_status_texts;   // what the running page's text control was given
WNDPROC g_text_proc;
LRESULT CALLBACK record_text(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // A null text is a valid way to clear a control, but a string cannot be built from a null
    // pointer, so it is passed on without being recorded.
    if (msg == WM_SETTEXT && lp)
        g_status_texts.push_back(reinterpret_cast<const char *>(lp));
    return CallWindowProcA(g_text_proc, w, msg, wp, lp);
}
}  // namespace

// Next after the installation program: the page's text tells the clean-up (9051, then 9052),
// after 9050 when the program added an uninstall entry (the entry made while the page shows).
TEST_F(WizardFlow, InstallCleanUpTellsItsSteps)
{
    wizard_reset_seams();   // the real start of programs
    const std::string log = scratch_dir("wizard-setup-status") + "\\setup.log";
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", log.c_str());
    // A key under the machine's uninstall list, made by the test in place of one written by the
    // installation program.
    const char *const kEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CofferWizardStatusTest";
    const std::string preparing = "Preparando para quitar archivos temporales...", removing = "Quitando ficheros temporales...";
    for (bool adds_entry : {false, true}) {
        SCOPED_TRACE(adds_entry ? "uninstall entry added" : "no entry");
        // An entry left by an interrupted run would already be there when the program starts and
        // so would not count as new. Deleting a key that does not exist just returns an error.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntry);
        // An old record with "exit 0" in it would end the wait for the setup program at once.
        DeleteFileA(log.c_str());
        g_status_texts.clear();
        ASSERT_TRUE(open(testenv::fixture_dir("wizard") + "\\install.zip")) << m_boxes.all();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_WIZARD_FRAME);
        wait_page(driver, "WIZ_WELCOME");
        driver.Click(IDC_WIZ_NEXT);
        wait_page(driver, "WIZ_INSTALL1");
        driver.Click(IDC_WIZ_NEXT)
            .WaitUntil([](testenv::DialogDriver &) { return g_wizard.page == install_ready_page_proc; }, "ready")
            .Click(IDC_WIZ_NEXT)
            .WaitUntil([](testenv::DialogDriver &) { return g_wizard.page == install_running_page_proc; }, "running")
            .WaitUntil([&](testenv::DialogDriver &) { return opstest::read_file(log).find("exit 0") != std::string::npos; },
                       "setup ended")
            .Check([&](testenv::DialogDriver &d) {
                // Made after the program has started and before Next, the span in which an entry
                // counts as added by the program.
                if (adds_entry) {
                    HKEY key;
                    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEntry, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                              ERROR_SUCCESS);
                    RegCloseKey(key);
                }
                // Watching starts on the running page, so the texts set while this page was
                // loading are not recorded and the list holds the clean-up texts alone.
                g_text_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                    d.Control(IDC_WIZ_GENERIC_TEXT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_text)));
            }, "running page")
            .Click(IDC_WIZ_NEXT);
        wait_page(driver, "WIZ_GETFILE");
        driver.Click(IDC_WIZ_CLOSE).ExpectClosed();
        driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // When an entry was added, 9050 and an empty line stay in front of both clean-up texts, so
        // the second text replaces the first but keeps the hint.
        const std::string lead = adds_entry ? std::string(load_res_string(9050)) + "\n\n" : "";
        EXPECT_EQ(g_status_texts, (std::vector<std::string>{lead + preparing, lead + removing}));
        if (adds_entry) {
            EXPECT_NE(lead.find("desinstalarlo"), std::string::npos) << lead;
        }
        close_archive();
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntry);
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", nullptr);
}

// The temporary files go only once the installation program has ended: while it runs, Next asks
// 681; Cancel keeps the folder (543) and the list page follows; OK waits for its end (the frame's
// buttons doing nothing meanwhile), then the folder is removed.
TEST_F(WizardFlow, InstallCleanUpWaitsForTheInstallationProgram)
{
    wizard_reset_seams();   // the real start of programs
    const std::string dir = scratch_dir("wizard-setup-wait");
    // The setup fixture keeps running while the hold file exists, so the test decides when the
    // program ends by deleting it.
    const std::string log = dir + "\\setup.log", hold = dir + "\\hold";
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", log.c_str());
    SetEnvironmentVariableA("SETUP_FIXTURE_HOLD", hold.c_str());
    for (bool wait_on : {false, true}) {
        SCOPED_TRACE(wait_on ? "OK waits" : "Cancel stops waiting");
        DeleteFileA(log.c_str());
        // Written anew for each round, since the round before ended by deleting it.
        ASSERT_TRUE(opstest::write_file(hold, ""));
        g_status_texts.clear();
        ASSERT_TRUE(open(testenv::fixture_dir("wizard") + "\\install.zip")) << m_boxes.all();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_WIZARD_FRAME);
        wait_page(driver, "WIZ_WELCOME");
        driver.Click(IDC_WIZ_NEXT);
        wait_page(driver, "WIZ_INSTALL1");
        driver.Click(IDC_WIZ_NEXT)
            .WaitUntil([](testenv::DialogDriver &) { return g_wizard.page == install_ready_page_proc; }, "ready")
            .Click(IDC_WIZ_NEXT)
            .WaitUntil([&](testenv::DialogDriver &) { return opstest::read_file(log).find("exe ") != std::string::npos; },
                       "setup running")
            .Check([&](testenv::DialogDriver &d) {
                g_text_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                    d.Control(IDC_WIZ_GENERIC_TEXT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_text)));
            }, "running page")
            .Click(IDC_WIZ_NEXT);
        if (wait_on) {
            // OK begins the wait. The Close click during it must have no effect, or WIZ_GETFILE
            // would never be reached; deleting the hold file then lets the program end and the
            // clean-up go on.
            driver.ExpectPrompt("SETUP.EXE sigue en marcha", IDOK)
                .Click(IDC_WIZ_CLOSE)   // ignored while the clean-up waits
                .Check([&](testenv::DialogDriver &) { DeleteFileA(hold.c_str()); }, "setup ends");
        } else {
            // Two boxes follow each other: Cancel on the first gives up the wait, and the second
            // tells that the files were not deleted.
            driver.ExpectPrompt("SETUP.EXE sigue en marcha", IDCANCEL).ExpectPrompt("no borrados", IDOK);
        }
        wait_page(driver, "WIZ_GETFILE");
        driver.Click(IDC_WIZ_CLOSE).ExpectClosed();
        driver.Run([] { return INT_PTR(wizard_run(g_coffer.main_window)); });
        EXPECT_TRUE(driver.Succeeded()) << m_boxes.all() << driver.Report();
        // In the Cancel round the program is still running at this point, and this is what lets it
        // end.
        DeleteFileA(hold.c_str());
        const std::string record = opstest::read_file(log);
        const size_t exe = record.find("exe ");
        ASSERT_NE(exe, std::string::npos) << record;
        // Stopping at either line-end character leaves out the carriage return, so nothing has to
        // be trimmed afterwards.
        const std::string program = record.substr(exe + 4, record.find_first_of("\r\n", exe) - exe - 4);
        const std::string folder = program.substr(0, program.rfind("\\disk1\\"));
        if (wait_on) {
            // The record was read as soon as the wizard returned, so finding "exit 0" in it shows
            // that the program had ended by then.
            EXPECT_NE(record.find("exit 0"), std::string::npos) << "ended before the clean-up: " << record;
            EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
            EXPECT_EQ(g_status_texts,
                      (std::vector<std::string>{load_res_string(9051), load_res_string(9052)}));
        } else {
            EXPECT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder << " kept";
            // The text about removing files must not appear when nothing is removed, so the first
            // text is the only one.
            EXPECT_EQ(g_status_texts, std::vector<std::string>{load_res_string(9051)});
            // Up to 200 waits of 25 ms, 5 seconds in all. The program must have ended before its
            // folder is removed, because Windows does not delete the file of a running program.
            for (int i = 0; i < 200 && opstest::read_file(log).find("exit 0") == std::string::npos; i++)
                Sleep(25);   // the fixture notices its hold file gone
            testenv::remove_tree(folder);
        }
        close_archive();
    }
    // Cleared so that programs started by later tests do not write to this record or wait for this
    // hold file.
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", nullptr);
    SetEnvironmentVariableA("SETUP_FIXTURE_HOLD", nullptr);
}
