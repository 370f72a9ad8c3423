// The setup actions in their order, the express and custom page sequences on both shells driven
// as a person would (a screenshot of every page), and a quiet setup's registry written into
// scratch hives compared with the expected text, with Program Manager's stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "recording_hooks.h"
#include "../../../core/tests/child_boxes.h"
#include "../../../core/tests/core_test_util.h"
#include "../../tests/ui_test_util.h"
#include "archiver/ops/progman/progman.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "progman_standin.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "setup/setup.h"
#include "shell/shell.h"
#include "archiver/core/system/system.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

// The names of the steps in the order they ran. It is a global because the steps are plain
// function pointers, whose lambdas cannot capture anything.
std::vector<std::string> g_steps;

// Replaces all six steps, so it must be called after SetUp has put the real ones in place. What
// apply_page calls directly, such as shortcut_create or shell_apply_integration, is not replaced
// and still does its work.
void record_steps()
{
    g_setup_steps.program_locations = [] { g_steps.push_back("locations"); };
    // Tells the two kinds of group apart: complete_setup passes false, and the custom group page
    // passes true when the self-extractor box is checked.
    g_setup_steps.program_group = [](bool sfx) { g_steps.push_back(sfx ? "group+sfx" : "group"); };
    g_setup_steps.start_folder = [] { g_steps.push_back("start folder"); };
    g_setup_steps.save_options = [] { g_steps.push_back("save"); };
    g_setup_steps.shell_integration = [] { g_steps.push_back("shell"); };
    g_setup_steps.shortcuts = [] { g_steps.push_back("shortcuts"); };
}

// Reads through the program's own settings functions. The default "(none)" makes a key that was
// not written stand out from the "0" and "1" the tests expect.
std::string setting(const char *section, const char *key)
{
    char value[MAX_PATH];
    settings_get_string(section, key, "(none)", value, sizeof value, kSettingsFile);
    return value;
}

// Gives each test fresh program state, scratch settings and scratch hives named after the test.
// The members are constructed before SetUp and destroyed after TearDown, so the scratch stores
// cover both.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first so that the folder, shell and setup values assigned below stand.
        coffertest::reset_program_state();
        ops_reset_hooks();
        // The closing backslash matters: setup_finish appends the library's name straight to the
        // folder and compares the folder with a path cut just after its last backslash.
        uitest::set_program_folder("C:\\Program Files (x86)\\Coffer\\");
        lstrcpyA(g_program_file, "coffer32.exe");
        // The new shell is the default here; tests of the old one set this to false before they
        // start the setup.
        g_coffer.chicago = true;
        g_setup_mode = false;
        // An actions_done left true by an earlier test would make complete_setup return at once.
        g_setup = setup_state();
        g_steps.clear();
        setup_reset_steps();
    }
    void TearDown() override
    {
        // Keeps a test's recorders and empty steps from outliving it.
        setup_reset_steps();
        g_setup_mode = false;
        ops_reset_hooks();
    }
    coffertest::ScratchSettings m_settings{"ui-setup"};
    uitest::ScratchHives m_hives{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    uitest::SavedExtensionLines m_lines;
    coffertest::PromptRecorder m_prompts;
};

}  // namespace

// The actions run once, in their order; "/noicon" leaves the group out.
TEST_F(SetupTest, CompleteSetupRunsItsStepsInOrderOnce)
{
    record_steps();
    // The second call finds actions_done set and returns before the first step, so the list holds
    // six entries and not twelve.
    complete_setup(nullptr);
    complete_setup(nullptr);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"locations", "group", "start folder", "save", "shell", "shortcuts"}));

    g_steps.clear();
    // Clears actions_done, without which the next call would do nothing.
    g_setup = setup_state();
    g_coffer.setup_no_icon = true;
    complete_setup(nullptr);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"locations", "start folder", "save", "shell", "shortcuts"}));
}

// Express on the new shell: intro (Back disabled), classic start, express; the actions run
// quietly and the finish page ends the setup with the classic interface stored.
TEST_F(SetupTest, ExpressSequenceRunsTheActionsAndFinishes)
{
    record_steps();
    // The driver gets its whole script first. Run then starts the setup and plays the script
    // against the pages, since setup_run does not return until the last dialog has closed.
    testenv::DialogDriver driver;
    // Presses nothing but Next, so this path rests on the preselected buttons: Classic on the
    // second page and Express on the third.
    driver.WaitDialogId(10090)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(10092), "Gracias por Instalar Coffer");
            EXPECT_FALSE(d.IsEnabled(12323));
            testenv::save_screenshot(d.Dialog(), "coffer_setup_intro");
        }, "intro")
        .Click(12324)
        .WaitDialogId(10100)
        .Check([](testenv::DialogDriver &d) {
            // 10102 is the Classic button on this page; the same id on the next page is Express.
            EXPECT_EQ(d.CheckState(10102), BST_CHECKED);
            testenv::save_screenshot(d.Dialog(), "coffer_setup_type");
        }, "start-up interface")
        .Click(12324)
        .WaitDialogId(10110)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(10102), BST_CHECKED) << "express preselected";
            EXPECT_TRUE(d.IsVisible(201));
            testenv::save_screenshot(d.Dialog(), "coffer_setup_expresscustom");
        }, "express or custom")
        .Click(12324)
        .WaitDialogId(10091)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(10092), "Instalaci\xF3n completa.");
            EXPECT_EQ(d.Text(12324), "Finalizado.");
            EXPECT_FALSE(d.IsEnabled(12323));
            testenv::save_screenshot(d.Dialog(), "coffer_setup_finish");
        }, "finish")
        .Click(12324)
        .ExpectClosed();
    bool ran = false;
    driver.Run([&] {
        ran = setup_run(nullptr);
        return INT_PTR(ran);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(ran);
    // Express goes through complete_setup, so all six steps run and the group comes without the
    // self-extractor item.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"locations", "group", "start folder", "save", "shell", "shortcuts"}));
    // Stored by setup_run_pages when the finish page closes, from wizard_start, which the express
    // page has set to false.
    EXPECT_EQ(setting("Coffer", "Wizard"), "0");
    EXPECT_EQ(setting("Coffer", "Setup"), "0");
    EXPECT_FALSE(g_setup_mode);
}

// Custom on the old shell: Back returns, the File Manager page (start only with include), the
// group with the self-extractor item when its maker is beside the program; Cancel on the
// first page declines the setup with "Setup" still pending.
TEST_F(SetupTest, CustomSequenceOnTheOldShellAndCancel)
{
    record_steps();
    // On the old shell the File Manager page takes the place of the Explorer page, the express
    // page loses its explanation and setup_finish sends no shell notification.
    g_coffer.chicago = false;
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    lstrcatA(folder, "setup-custom\\");
    CreateDirectoryA(folder, nullptr);
    uitest::set_program_folder(folder);
    // An empty file is enough, since the group page shows the self-extractor box as soon as the
    // maker is found beside the program.
    std::string maker = std::string(folder) + "cysepe32.exe";
    CloseHandle(CreateFileA(maker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Applying the File Manager page goes to this scratch file and not to the user's own
    // winfile.ini.
    char ini[MAX_PATH];
    snprintf(ini, sizeof ini, "%swinfile.ini", folder);
    lstrcpyA(g_shell.winfile_ini, ini);

    testenv::DialogDriver driver;
    // Visits the File Manager page twice. The first visit unchecks include and leaves by Back,
    // which applies nothing. Both pages then open with their defaults again, so the script has to
    // choose Custom and uncheck include a second time.
    driver.WaitDialogId(10090).Click(12324)
        .WaitDialogId(10100).Click(12324)
        .WaitDialogId(10110)
        .Check([](testenv::DialogDriver &d) { EXPECT_FALSE(d.IsVisible(201)) << "no explanation on the old shell"; },
               "old shell")
        .Click(10103).Click(12324)
        .WaitDialogId(10130)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(306), BST_CHECKED);
            EXPECT_EQ(d.CheckState(303), BST_CHECKED);
            EXPECT_TRUE(d.IsEnabled(301));
            testenv::save_screenshot(d.Dialog(), "coffer_setup_fileman");
        }, "File Manager page")
        .Click(303)
        .Check([](testenv::DialogDriver &d) { EXPECT_FALSE(d.IsEnabled(301)); }, "start follows include")
        .Click(12323)
        .WaitDialogId(10110).Click(10103).Click(12324)
        .WaitDialogId(10130).Click(303).Click(12324)
        .WaitDialogId(10300)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(10302), BST_CHECKED);
            EXPECT_TRUE(d.IsVisible(202));
            testenv::save_screenshot(d.Dialog(), "coffer_setup_loc");
        }, "group page")
        .Click(202).Click(12324)
        .WaitDialogId(10091).Click(12324)
        .ExpectClosed();
    driver.Run([&] { return INT_PTR(setup_run(nullptr)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The group page calls the group step before the locations, with the self-extractor item
    // because box 202 was clicked. No "shell" or "shortcuts" appears: the custom path does not run
    // those steps.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"group+sfx", "locations", "start folder", "save"}));
    char value[MAX_PATH];
    // Read straight from the file, past the program's own functions, to see what applying the page
    // really left there.
    GetPrivateProfileStringA("AddOns", "Coffer", "(none)", value, sizeof value, ini);
    EXPECT_STREQ(value, "(none)") << "include was unchecked";
    EXPECT_EQ(setting("Coffer", "Setup"), "0");

    g_setup = setup_state();
    testenv::DialogDriver cancel;
    cancel.WaitDialogId(10090).Click(IDCANCEL).ExpectClosed();
    // Starts as true so that the false expected below has to come from setup_run.
    bool ran = true;
    cancel.Run([&] {
        ran = setup_run(nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(cancel.Succeeded()) << cancel.Report();
    EXPECT_FALSE(ran);
    // The first run left "0" here, so this "1" was written by setup_enter_mode in the second run,
    // and Cancel kept setup_finish from changing it.
    EXPECT_EQ(setting("Coffer", "Setup"), "1") << "still pending";
    // The files go first, because RemoveDirectoryA fails on a folder that is not empty.
    DeleteFileA(maker.c_str());
    DeleteFileA(ini);
    RemoveDirectoryA(folder);
}

// A quiet setup with the real actions: the group reaches Program Manager's stand-in with every
// argument quoted ("/nouninstall": no uninstall item, no uninstall entry), and the hives hold
// exactly the expected registration.
TEST_F(SetupTest, QuietSetupWritesTheExpectedRegistryAndGroup)
{
    char links[MAX_PATH];
    GetTempPathA(sizeof links, links);
    lstrcatA(links, "setup-links");
    CreateDirectoryA(links, nullptr);
    // Sends both shortcuts to a scratch folder in place of the real desktop and Start menu.
    lstrcpyA(g_shortcut_folder_override, links);
    g_steps.clear();
    // Only the locations and the options are emptied; the group, the start folder, the shell
    // integration and the shortcuts are the real steps from SetUp.
    g_setup_steps.program_locations = [] {};
    g_setup_steps.save_options = [] {};
    // Has two effects: step_program_group leaves out the uninstall item, and
    // step_shell_integration passes the flag on to win95_register_uninstall.
    g_coffer.setup_no_uninstall = true;

    ProgmanStandIn pm;
    // Must be running before complete_setup. The group step ignores its result, so without Program
    // Manager the setup would go on and only the list of commands would show it.
    ASSERT_TRUE(pm.start("setup-quiet"));
    setup_enter_mode();
    complete_setup(nullptr);
    setup_finish();
    std::string folder = "C:\\Program Files (x86)\\Coffer\\";
    // No self-extractor item is expected, since complete_setup passes false, and no uninstall item
    // because of the flag above. The hex escape in the manual's title ends at the n, which is not
    // a hex digit.
    EXPECT_EQ(pm.executes(), (std::vector<std::string>{
                                 "execute [DeleteGroup(Coffer)]", "execute [CreateGroup(Coffer)]", "execute [ShowGroup(1)]",
                                 "execute [AddItem(\"" + folder + "coffer32.exe\",\"Coffer 7.0\")]",
                                 "execute [AddItem(\"" + folder + "Coffer.HLP\",\"Manual en l\xednea\")]",
                                 "execute [AddItem(\"" + folder + "README.TXT\",\"ReadMe.txt\")]",
                                 "execute [AddItem(\"" + folder + "WhatsNew.Txt\",\"Novedades\")]"}));
    EXPECT_STRNE(g_folders.def_dir.folder, "") << "an empty start folder becomes c:\\";
    EXPECT_TRUE(shortcut_exists(CSIDL_DESKTOPDIRECTORY));
    EXPECT_TRUE(shortcut_exists(CSIDL_STARTMENU));
    // the three hives as text against the expected registration (no uninstall entry)
    const std::string actual = "HKEY_CLASSES_ROOT\n" + uitest::dump_text(g_shell.classes) + "HKEY_LOCAL_MACHINE\n" +
                               uitest::dump_text(g_shell.machine) + "HKEY_CURRENT_USER\n" +
                               uitest::dump_text(g_shell.user);
    const std::string expected_path = testenv::source_path("archiver\\ui\\setup\\tests\\quiet_setup_registry.txt");
    std::string expected = coffertest::read_file(expected_path);
    // Drops the carriage returns, so that the line ends of the expected file play no part in the
    // comparison.
    expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    // On a difference the whole dump is kept as an artifact, which can be compared with the
    // expected file line by line. The binary mode writes its line ends unchanged.
    if (actual != expected) {
        FILE *f = fopen(testenv::artifact_path("quiet_setup_registry.txt").c_str(), "wb");
        if (f) {
            fputs(actual.c_str(), f);
            fclose(f);
        }
    }
    EXPECT_EQ(actual, expected) << "the registry written (artifacts/quiet_setup_registry.txt) differs from " << expected_path;
    // Done while the override still points to the scratch folder; once it is cleared, these calls
    // would be aimed at the real desktop and Start menu. The links must also be gone before the
    // folder can be removed.
    shortcut_remove(CSIDL_DESKTOPDIRECTORY);
    shortcut_remove(CSIDL_STARTMENU);
    g_shortcut_folder_override[0] = 0;
    RemoveDirectoryA(links);
}

// The real program's first start (settings without a version stamp) shows the setup's intro
// page; Cancel declines the setup and the program ends with setup still pending.
TEST(SetupProgram, FirstStartShowsTheIntroAndCancelEndsTheProgram)
{
    // The program runs as a process of its own, so the test can prepare it through these settings
    // and the files beside it, but not through the globals the other tests set.
    coffertest::ScratchSettings settings("ui-setup-first-start");
    settings_write_string("Coffer", "ShowTips", "0", kSettingsFile);
    const std::string folder = testenv::artifact_path("setup-first-start");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string bin = testenv::bin_dir();
    for (const char *f : {"coffer32.exe", "coffer.hlp", "cywizard.hlp", "cy.com", "cycab.dll", "cy.pif", "cy32.dll"})
        ASSERT_TRUE(CopyFileA((bin + "\\" + f).c_str(), (folder + "\\" + f).c_str(), FALSE)) << f;
    // A child process gets a copy of the environment when it is created. The variable is therefore
    // set just before the start and cleared right after it, and programs started later do not pick
    // it up.
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", settings.root().c_str());
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("..\\artifacts\\setup-first-start\\coffer32.exe"));
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
    HWND page = nullptr;
    std::string seen;
    // Looks for the page by its caption for about 20 seconds. The tick counts are unsigned, so
    // their difference stays right even when the counter wraps. Other windows are noted once each
    // in seen, to explain a failure.
    for (DWORD start = GetTickCount(); !page && GetTickCount() - start < 20000; Sleep(50)) {
        coffertest::ChildBox box = coffertest::wait_child_box(app.process_id(), 1000);
        if (box.window && box.caption == "Instalaci\xF3n de Coffer")
            page = box.window;
        else if (box.window && seen.find(box.caption + ": " + box.text) == std::string::npos)
            seen += box.caption + ": " + box.text + "\n";
    }
    ASSERT_NE(page, nullptr) << "no setup page; other windows:\n" << seen;
    char heading[100] = "";
    GetDlgItemTextA(page, 10092, heading, sizeof heading);
    EXPECT_STREQ(heading, "Gracias por Instalar Coffer");
    testenv::save_screenshot(page, "coffer_setup_first_start");
    coffertest::press_child_box(coffertest::ChildBox{page, "", ""}, IDCANCEL);
    EXPECT_EQ(app.wait_for_exit(), 0);
    // Read by the test process from the same scratch settings that the program used.
    EXPECT_EQ(setting("Coffer", "Setup"), "1");
}

// "/inetinstall" and "/inetuninstall" reach Program Manager's stand-in: the group is made when
// it is missing and the two items added with quoted arguments; the interactive uninstall
// removes them when the group exists. The library's calls follow.
TEST_F(SetupTest, BrowserSupportItemsReachProgramManager)
{
    const std::string folder = testenv::artifact_path("setup-cyinet32");
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\cyinet32.dll").c_str(), (folder + "\\cyinet32.dll").c_str(), FALSE));
    // The item commands name files in the program folder, so it is moved to the artifact folder
    // that holds the library's copy.
    uitest::set_program_folder((folder + "\\").c_str());
    const std::string program = testenv::bin_dir() + "\\coffer32.exe";
    // Borrows the buffer of program, which must stay alive and unchanged as long as the pointer is
    // set; it goes back to null before the test ends.
    g_version_program_path = program.c_str();
    const std::string log = folder + "\\calls.log";
    // The log is compared as a whole below, so lines from an earlier run must not be in it.
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("CYINET32_LOG", log.c_str());

    {
        ProgmanStandIn pm;
        // Only Accesorios is listed, so the Coffer group has to be created first. The second block
        // lists Coffer, and there the commands begin with ShowGroup.
        ASSERT_TRUE(pm.start("setup-inet-install", "[Accesorios]\r\n\"Accesorios\",A.GRP,1,1\r\n"));
        EXPECT_EQ(ibs_install(nullptr), 1);
        std::vector<std::string> sent = pm.executes();
        // An assertion that stops the test, because the lines below read fixed positions of the
        // list.
        ASSERT_EQ(sent.size(), 6u);
        EXPECT_EQ(sent[0], "execute [CreateGroup(\"Coffer\")]");
        // The program and its switch share one pair of quotes as the command line; the title, the
        // icon's file and the icon's index 0 follow.
        EXPECT_EQ(sent[3], "execute [AddItem(\"" + folder + "\\coffer32.exe /inetconfig\",\"Configurar soporte del navegador\",\"" +
                               folder + "\\CYINET32.DLL\",0)]");
    }
    {
        ProgmanStandIn pm;
        ASSERT_TRUE(pm.start("setup-inet-uninstall", "[Coffer]\r\n\"Coffer\",C.GRP,1,1\r\n"));
        // The answer has to be waiting before the call, which shows its question and goes on
        // without returning to the test.
        m_prompts.answer_next(IDOK);
        EXPECT_EQ(ibs_uninstall(nullptr, true), 1);
        EXPECT_EQ(pm.executes(), (std::vector<std::string>{"execute [ShowGroup(\"Coffer\",1)]",
                                                           "execute [DeleteItem(\"Configurar soporte del navegador\")]",
                                                           "execute [DeleteItem(\"Desinstalar soporte del navegador\")]"}));
    }
    // Covers both blocks: one line from the installation and one from the uninstall, in that
    // order.
    EXPECT_EQ(coffertest::without_cr(coffertest::read_file(log)), "IBSConfig 1\nIBSUninstall 1\n");
    SetEnvironmentVariableA("CYINET32_LOG", nullptr);
    g_version_program_path = nullptr;
    DeleteFileA(log.c_str());
    RemoveDirectoryA(folder.c_str());
}

namespace {
// The child's setup page now showing (another window than the one before).
HWND wait_page(DWORD pid, HWND previous)
{
    // The setup pages share one caption, so only the handle tells a new page from the previous
    // one. A null previous accepts the first page found. After about 20 seconds the answer is
    // null, which the callers assert against.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50)) {
        coffertest::ChildBox box = coffertest::wait_child_box(pid, 1000);
        if (box.window && box.window != previous && box.caption == "Instalaci\xF3n de Coffer")
            return box.window;
    }
    return nullptr;
}

// Sends what a click on the button would send. The message is posted, so the test does not wait
// for the other process to handle it; page_proc looks only at the id in the low word.
void press(HWND page, int id)
{
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}
}  // namespace

// The real program's custom setup reaches the shell page of its shell: the Explorer page on
// the new shell, the File Manager page when [Coffer] "chicago" is 0 (the old shell); Cancel
// there declines the setup and the program ends.
TEST(SetupProgram, CustomReachesTheShellPageOfEachShell)
{
    const std::string bin = testenv::bin_dir();
    const std::string folder = testenv::artifact_path("setup-shells");
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char *f : {"coffer32.exe", "coffer.hlp", "cywizard.hlp", "cy.com", "cycab.dll", "cy.pif", "cy32.dll"})
        ASSERT_TRUE(CopyFileA((bin + "\\" + f).c_str(), (folder + "\\" + f).c_str(), FALSE)) << f;
    struct Case {
        const char *chicago;
        int shell_page_control;   // a control only that page has
        const char *shot;
    } cases[] = {{"1", IDC_SYS_SHLEXT, "coffer_setup_explorer"}, {"0", 301, "coffer_setup_fileman_program"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chicago);
        // Each case gets settings of its own, so the second program does not find the "Setup"
        // value or the other settings of the first.
        coffertest::ScratchSettings settings(std::string("ui-setup-shell-") + c.chicago);
        // The shell is chosen through the settings, because setting g_coffer.chicago here would
        // not reach another process.
        settings_write_string("Coffer", "chicago", c.chicago, kSettingsFile);
        settings_write_string("Coffer", "ShowTips", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", settings.root().c_str());
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("..\\artifacts\\setup-shells\\coffer32.exe"));
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
        HWND page = wait_page(app.process_id(), nullptr);
        ASSERT_NE(page, nullptr);
        press(page, 12324);   // intro
        // The page just left is passed along, so that it is not taken for the next one while it is
        // still closing.
        page = wait_page(app.process_id(), page);
        ASSERT_NE(page, nullptr);
        press(page, 12324);   // classic start-up
        page = wait_page(app.process_id(), page);
        ASSERT_NE(page, nullptr);
        // On the old shell init_page destroys this control, so it is absent and not merely hidden.
        EXPECT_EQ(GetDlgItem(page, 201) != nullptr, c.chicago[0] == '1') << "the explanation only on the new shell";
        // BM_SETCHECK changes only the button that receives it and does not clear the rest of the
        // group as a click would, so Express is unchecked by hand.
        SendMessageA(GetDlgItem(page, 10102), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(GetDlgItem(page, 10103), BM_SETCHECK, BST_CHECKED, 0);
        press(page, 12324);   // custom
        page = wait_page(app.process_id(), page);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(GetDlgItem(page, c.shell_page_control), nullptr);
        // The page can be found before it is visible. The loop gives it up to five seconds, so
        // that the screenshot shows the page.
        for (DWORD start = GetTickCount(); !IsWindowVisible(page) && GetTickCount() - start < 5000;)
            Sleep(20);
        testenv::save_screenshot(page, c.shot);
        press(page, IDCANCEL);
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
}

// The Explorer page of a custom setup: unchecking associate asks 662 and No keeps it; Next
// applies the choices (no shortcuts, the shell extension off; the seam gives both shortcuts
// one folder) and goes on to the group page.
TEST_F(SetupTest, ExplorerPageAsksBeforeUnassociatingAndAppliesTheChoices)
{
    // Recording the steps does not cover this page, which removes shortcuts and applies the
    // integration directly. That is why a scratch folder for the links is needed as well.
    record_steps();
    char links[MAX_PATH];
    GetTempPathA(sizeof links, links);
    lstrcatA(links, "setup-explorer-links");
    CreateDirectoryA(links, nullptr);
    lstrcpyA(g_shortcut_folder_override, links);
    // The page loads this value when it opens. With the association off, unchecking the box would
    // raise no question.
    settings_write_string("fm", "assoc", "1", kSettingsFile);

    testenv::DialogDriver driver;
    // The first Next asks and gets No, so the page stays with its associate box checked again and
    // nothing applied. The second Next finds that box checked, asks nothing and applies the three
    // boxes cleared in between.
    driver.WaitDialogId(10090).Click(12324)
        .WaitDialogId(10100).Click(12324)
        .WaitDialogId(10110).Click(10103).Click(12324)
        .WaitDialogId(10120)
        .Click(IDC_SYS_ASSOC)
        .Click(12324)
        .ExpectPrompt("Si deja de asociar Coffer", IDNO)
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.CheckState(IDC_SYS_ASSOC), BST_CHECKED); }, "kept")
        .Click(IDC_SYS_DESKTOP)
        .Click(IDC_SYS_STARTMENU)
        .Click(IDC_SYS_SHLEXT)
        .Click(12324)
        .WaitDialogId(10300)
        .Click(IDCANCEL)
        .ExpectClosed();
    bool ran = true;
    driver.Run([&] {
        ran = setup_run(nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_FALSE(ran) << "cancelled on the group page";
    // The setup was declined on the group page, but the Explorer page had been applied at its own
    // Next, so its choices are expected in the hives and settings all the same.
    EXPECT_FALSE(shortcut_exists(CSIDL_STARTMENU));
    EXPECT_EQ(uitest::get_string(g_shell.classes, ".ZIP", nullptr), "Coffer");
    EXPECT_FALSE(uitest::key_exists(g_shell.classes, "CLSID\\{E0D79300-84BE-11CE-9641-444553540000}"));
    EXPECT_EQ(setting("fm", "shlExt"), "0");
    shortcut_remove(CSIDL_STARTMENU);
    g_shortcut_folder_override[0] = 0;
    RemoveDirectoryA(links);
}

// setup_finish: Setup=0 and App Paths; browser support that Netscape records in another folder
// is named with both folders (1267), one in the program's folder is not.
TEST_F(SetupTest, FinishNamesBrowserSupportRegisteredElsewhere)
{
    const std::string viewers = "Software\\Netscape\\Netscape Navigator\\Viewers";
    // setup_finish cuts the registered path after its last backslash and compares folders without
    // regard to case. "C:\Otro\cyinet32.exe" gives "C:\Otro\", which is not the program folder, so
    // box 1267 is shown; the second path gives the program folder itself and no box.
    struct Case {
        std::string registered;
        bool named;
    } cases[] = {{"C:\\Otro\\cyinet32.exe", true}, {"C:\\Program Files (x86)\\Coffer\\cyinet32.exe", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.registered);
        // A recorder for each case, so that the count of boxes starts from nothing both times.
        coffertest::PromptRecorder prompts;
        uitest::set_string(g_shell.user, viewers, "application/x-coffer", c.registered);
        // Puts "Setup" at "1", so that the "0" checked afterwards is known to be written by
        // setup_finish.
        setup_enter_mode();
        EXPECT_EQ(setting("Coffer", "Setup"), "1");
        setup_finish();
        EXPECT_FALSE(g_setup_mode);
        EXPECT_EQ(setting("Coffer", "Setup"), "0");
        EXPECT_EQ(uitest::get_string(g_shell.machine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\coffer32.exe",
                                     nullptr),
                  "C:\\Program Files (x86)\\Coffer\\coffer32.exe");
        // Stops the test on a wrong count, since boxes()[0] is read below only when there is
        // exactly one.
        ASSERT_EQ(prompts.boxes().size(), c.named ? 1u : 0u);
        if (c.named) {
            EXPECT_NE(prompts.boxes()[0].text.find("C:\\Otro\\"), std::string::npos) << prompts.boxes()[0].text;
            EXPECT_NE(prompts.boxes()[0].text.find("C:\\Program Files (x86)\\Coffer\\"), std::string::npos);
        }
    }
}

namespace {
// Global because record_help has to be a plain function with the signature of WinHelp and can
// reach nothing local to the test.
std::vector<ULONG_PTR> g_help_topics;

// Takes the place of WinHelp through g_win_help: it notes the topic, opens no help window and
// reports success.
BOOL WINAPI record_help(HWND, LPCSTR, UINT, ULONG_PTR topic)
{
    g_help_topics.push_back(topic);
    return TRUE;
}
}  // namespace

// F1 on each page of a custom setup opens the page's topic: the shell pages their own (182 on
// the new shell, 134 for File Manager), the finish page 5 on a first installation and 226
// otherwise, the rest the setup's 20000; the topic is also the one the program's F1 routing
// asks for while the page shows.
TEST_F(SetupTest, F1OnThePagesOpensTheirTopics)
{
    record_steps();
    auto *saved_help = g_win_help;
    g_win_help = record_help;
    // Scratch places for both shells: the folder takes the links of the Explorer page, and the
    // winfile.ini inside it serves the File Manager page.
    char links[MAX_PATH];
    GetTempPathA(sizeof links, links);
    lstrcatA(links, "setup-f1-links");
    CreateDirectoryA(links, nullptr);
    lstrcpyA(g_shortcut_folder_override, links);
    char ini[MAX_PATH];
    snprintf(ini, sizeof ini, "%s\\winfile.ini", links);
    lstrcpyA(g_shell.winfile_ini, ini);
    struct Case {
        bool chicago, first_install;
        UINT shell_page;
        std::vector<ULONG_PTR> want;   // intro, type, express/custom, shell page, group, finish
    } cases[] = {
        {true, true, 10120, {20000, 20000, 20000, 182, 20000, 5}},
        {false, false, 10130, {20000, 20000, 20000, 134, 20000, 226}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chicago ? "new shell" : "old shell");
        g_coffer.chicago = c.chicago;
        g_setup = setup_state();
        // setup_run resets g_setup but carries this field over, so the finish page can still
        // choose between topics 5 and 226.
        g_setup.first_install = c.first_install;
        g_help_topics.clear();
        std::vector<ULONG_PTR> routed;   // what the program's F1 routing asks for
        auto f1 = [&](testenv::DialogDriver &d) {
            const size_t before = g_help_topics.size();
            // SendMessageA returns after page_proc has handled the message, so the topic is
            // already in the list when its size is checked. The routed topic is the one show put
            // in g_coffer.help_topic, and both must agree with the expected list.
            SendMessageA(d.Dialog(), WM_COFFER_F1, 0, 0);
            EXPECT_EQ(g_help_topics.size(), before + 1);
            routed.push_back(g_coffer.help_topic);
        };
        testenv::DialogDriver driver;
        driver.WaitDialogId(10090).Check(f1, "intro").Click(12324)
            .WaitDialogId(10100).Check(f1, "type").Click(12324)
            .WaitDialogId(10110).Check(f1, "express or custom").Click(10103).Click(12324)
            .WaitDialogId(c.shell_page).Check(f1, "shell page");
        // Both shortcut boxes are cleared so that Next leaves no links in the scratch folder. The
        // File Manager page has no such boxes.
        if (c.chicago)
            driver.Click(IDC_SYS_STARTMENU).Click(IDC_SYS_DESKTOP);
        driver.Click(12324)
            .WaitDialogId(10300).Check(f1, "group page").Click(10302).Click(12324)
            .WaitDialogId(10091).Check(f1, "finish").Click(12324)
            .ExpectClosed();
        driver.Run([] { return INT_PTR(setup_run(nullptr)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(g_help_topics, c.want);
        EXPECT_EQ(routed, c.want);
    }
    g_win_help = saved_help;
    g_shortcut_folder_override[0] = 0;
    DeleteFileA(ini);
    RemoveDirectoryA(links);
}

// On a first installation the main window (still hidden) is centred in the work area before the
// pages; otherwise it stays where it is. The intro page is centred in the work area either way.
TEST_F(SetupTest, FirstInstallationCentresTheMainWindow)
{
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // Compares the margins on opposite sides and allows one pixel, because an odd remainder cannot
    // be halved. A window 401 wide in an area of 1024 leaves 623, and margins of 311 and 312 count
    // as centred.
    auto centred = [&](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        const int dx = (r.left - work.left) - (work.right - r.right);
        const int dy = (r.top - work.top) - (work.bottom - r.bottom);
        return std::abs(dx) <= 1 && std::abs(dy) <= 1;
    };
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first installation" : "upgrade");
        // Starts away from the centre, so that a move can be told from no move. The style lacks
        // WS_VISIBLE, which keeps the window hidden.
        HWND main = CreateWindowExA(0, "Static", "", WS_OVERLAPPEDWINDOW, work.left + 5, work.top + 7, 400, 300,
                                    nullptr, nullptr, g_coffer.instance, nullptr);
        ASSERT_NE(main, nullptr);
        g_coffer.main_window = main;
        g_setup = setup_state();
        g_setup.first_install = first;
        // Measured inside the check, because the dialog no longer exists once Run has returned.
        bool intro_centred = false;
        testenv::DialogDriver driver;
        driver.WaitDialogId(10090)
            .Check([&](testenv::DialogDriver &d) { intro_centred = centred(d.Dialog()); }, "intro")
            .Click(IDCANCEL)
            .ExpectClosed();
        driver.Run([&] { return INT_PTR(setup_run(main)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_TRUE(intro_centred);
        RECT r;
        GetWindowRect(main, &r);
        if (first)
            EXPECT_TRUE(centred(main)) << r.left << "," << r.top;
        else
            EXPECT_EQ(std::make_pair(r.left, r.top), std::make_pair(work.left + 5, work.top + 7));
        // Cleared before the window is destroyed, so that the global does not keep a dead handle
        // for the next round.
        g_coffer.main_window = nullptr;
        DestroyWindow(main);
    }
}
