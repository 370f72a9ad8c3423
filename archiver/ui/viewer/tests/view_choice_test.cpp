// The "Ver" choice dialog (800) over fixture classes (HKEY_CLASSES_ROOT redirected), the recent
// list "viewer" and the search-path check; starting a file with its program or a named viewer
// through the recorded shell and WinExec seams, the file then tracked.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/settings/retlist.h"
#include "archiver/core/settings/settings.h"
#include "resource_ids.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"
#include "view_choice.h"
#include "viewer.h"

namespace {

// The programs that would have been started, one line each, in order.
static std::vector<std::string> s_runs;

// Keeps both the program's settings and the file classes in scratch keys named by the process id,
// so a test neither reads nor changes the user's own.
class ViewChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_coffer = coffer_globals();
        g_coffer.instance = GetModuleHandleA(nullptr);
        const std::string pid = std::to_string(GetCurrentProcessId());
        m_settings = "Software\\CofferTests\\viewchoice-" + pid + "\\Coffer";
        settings_set_root(m_settings.c_str());
        // Starts without saved settings, so the recent list holds only what the test itself adds.
        delete_settings_key();
        m_classes = "Software\\CofferTests\\viewclasses-" + pid;
        RegDeleteTreeA(HKEY_CURRENT_USER, m_classes.c_str());
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, m_classes.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &m_key, nullptr), ERROR_SUCCESS);
        set(".txt", "txtfile");
        set("txtfile\\shell\\open\\command", "\"C:\\herramientas\\fakeedit.exe\" \"%1\"");
        ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, m_key), ERROR_SUCCESS);
        // Choice and program name are globals that outlive a dialog, so each test sets them back
        // to the same start.
        g_view_choice = kViewAssociated;
        g_view_program[0] = '\0';
        s_runs.clear();
        viewer_reset_ops();
    }
    void TearDown() override
    {
        // Tests that track files may stop at a failed assertion; this drops what they left.
        view_stop_tracking(false);
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(m_key);
        RegDeleteTreeA(HKEY_CURRENT_USER, m_classes.c_str());
        delete_settings_key();
        // The scratch settings are deleted while they are still the root; only then is the root
        // put back.
        settings_set_root(nullptr);
    }
    // Writes the default value of a class subkey through m_key, and so also works after the
    // redirection.
    void set(const std::string &key, const std::string &value)
    {
        HKEY h;
        ASSERT_EQ(RegCreateKeyExA(m_key, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), DWORD(value.size() + 1));
        RegCloseKey(h);
    }
    std::string m_settings, m_classes;
    HKEY m_key = nullptr;
};

// The name shown is the bare file name of the open command, in capitals, without quotes, folder or
// arguments. A type without a command gives an empty name.
TEST_F(ViewChoiceTest, AssociatedProgramNamed)
{
    EXPECT_EQ(associated_program_name("C:\\t\\nota.txt"), "FAKEEDIT.EXE");
    EXPECT_EQ(associated_program_name("C:\\t\\x.zzz"), "");
    testenv::DialogDriver driver;
    // The steps are only queued here; they are carried out while Run keeps the modal dialog open.
    driver.WaitDialogId(kViewChoiceDialog)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(kViewAssociated), "Programa &Asociado (FAKEEDIT.EXE)");
            EXPECT_TRUE(d.IsEnabled(kViewAssociated));
            EXPECT_EQ(d.CheckState(kViewAssociated), BST_CHECKED);
            // The name box is usable only once the named viewer is chosen.
            EXPECT_FALSE(d.IsEnabled(kViewNamedCombo));
            testenv::save_screenshot(d.Dialog(), "coffer_view_choice_800");
        }, "the associated program offered")
        .Click(kViewInternal)
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([] { return view_choice_dialog(nullptr, "C:\\t\\nota.txt"); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The choice is left in the global for the caller to act on.
    EXPECT_EQ(g_view_choice, kViewInternal);
}

// Although the global still says associated, the dialog falls back to the internal viewer when the
// type has no program.
TEST_F(ViewChoiceTest, NoAssociationDisablesIt)
{
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewChoiceDialog)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_FALSE(d.IsEnabled(kViewAssociated));
            EXPECT_EQ(d.CheckState(kViewInternal), BST_CHECKED);
        }, "no association")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([] { return view_choice_dialog(nullptr, "C:\\t\\x.zzz"); }), IDCANCEL);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// A named viewer must be on the search path (548, the combo box gets the focus); the one found
// goes to the front of "viewer".
TEST_F(ViewChoiceTest, NamedViewerSearchedAndRemembered)
{
    testenv::DialogDriver driver;
    // The first OK is refused with a prompt that quotes the name, and the dialog stays open with
    // the focus on the box. The second name is found and closes it.
    driver.WaitDialogId(kViewChoiceDialog)
        .Click(kViewNamed)
        .Type(kViewNamedCombo, "no_such_viewer_xyz")
        .Click(IDOK)
        .ExpectPrompt("no_such_viewer_xyz", IDOK)
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.FocusId(), kViewNamedCombo); }, "focus on the name")
        .Type(kViewNamedCombo, "notepad")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([] { return view_choice_dialog(nullptr, "C:\\t\\nota.txt"); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(g_view_choice, kViewNamed);
    EXPECT_STREQ(g_view_program, "notepad");
    // The list is loaded again from the settings, which shows that the name was saved and not just
    // kept in the dialog.
    retlist list;
    retlist_init(&list, 10);
    retlist_load("viewer", &list);
    ASSERT_NE(retlist_first(&list), nullptr);
    EXPECT_STREQ(retlist_first(&list)->text, "notepad");
    retlist_clear(&list);
}

// ShellExecute reports success with a value above 32, so 42 passes for a started program.
static HINSTANCE WINAPI recorded_shell(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT)
{
    s_runs.push_back(std::string("shell ") + (verb ? verb : "") + " " + file);
    return reinterpret_cast<HINSTANCE>(42);
}

// WinExec succeeds with a value above 31; 33 is such a value.
static UINT WINAPI recorded_exec(LPCSTR command, UINT)
{
    s_runs.push_back(std::string("exec ") + command);
    return 33;
}

// Viewing a .reg file with its program merges it into the registry: the caution 1419 comes
// first; Cancel starts nothing and tracks nothing, OK starts it.
TEST_F(ViewChoiceTest, RegFileWithItsProgramAsksFirst)
{
    set(".reg", "regfile");
    set("regfile\\shell\\open\\command", "regedit.exe \"%1\"");
    // The caution comes before anything is started, and the shell is recorded, so the registry
    // file is never really merged.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string file = std::string(temp) + "ajustes.reg";
    std::ofstream(file) << "REGEDIT4\r\n";
    auto saved_shell = g_shell_execute;
    g_shell_execute = recorded_shell;
    // Cancel goes first: after OK the file would already be tracked, and the check that Cancel
    // tracks nothing would fail.
    for (int answer : {IDCANCEL, IDOK}) {
        s_runs.clear();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CAUTION)
            .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_view_reg_1419"); },
                   "caution")
            .Click(answer)
            .ExpectClosed();
        // Run hands back the result of the dialog call as a number, so the bool is passed through
        // INT_PTR.
        const bool started =
            driver.Run([&] { return INT_PTR(view_with_program(nullptr, file.c_str(), "cfg/ajustes.reg", true)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(started, answer == IDOK);
        EXPECT_EQ(s_runs.size(), answer == IDOK ? 1u : 0u);
        EXPECT_EQ(view_is_tracked(file.c_str()), answer == IDOK);
    }
    g_shell_execute = saved_shell;
    DeleteFileA(file.c_str());
}

// The last argument chooses between the associated program (true), started through the shell, and
// the viewer named in g_view_program (false), started with a command line.
TEST_F(ViewChoiceTest, StartsAndTracks)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The space in the name shows whether the path is quoted on the command line.
    const std::string file = std::string(temp) + "vista nota.txt";
    std::ofstream(file) << "hola";
    auto saved_shell = g_shell_execute;
    auto saved_exec = g_win_exec;
    g_shell_execute = recorded_shell;
    g_win_exec = recorded_exec;

    ASSERT_TRUE(view_with_program(nullptr, file.c_str(), "docs/vista nota.txt", true));
    EXPECT_TRUE(view_is_tracked(file.c_str()));
    strcpy(g_view_program, "notepad");
    ASSERT_TRUE(view_with_program(nullptr, file.c_str(), "docs/vista nota.txt", false));
    char found[MAX_PATH];
    // Where the viewer lies depends on the machine, so the expected command is built from the
    // search result.
    ASSERT_TRUE(find_viewer_program("notepad", found));
    ASSERT_EQ(s_runs.size(), 2u);
    EXPECT_EQ(s_runs[0], "shell open " + file);
    EXPECT_EQ(s_runs[1], "exec \"" + std::string(found) + "\" \"" + file + "\"");   // full path, quoted
    // The file was started twice, but the second tracking replaced the first record.
    EXPECT_EQ(view_tracked_count(), 1);

    g_shell_execute = saved_shell;
    g_win_exec = saved_exec;
    view_untrack_file(file.c_str());
    DeleteFileA(file.c_str());
}

// QuickView counts as a viewer (not on the search path) by its four names while it is installed:
// its class command (variables expanded) is used to start the file; "Installed" "0" under its
// optional-component key, or no class command, make it unknown.
TEST_F(ViewChoiceTest, QuickViewAcceptedWhileInstalled)
{
    // This key is in the real HKEY_LOCAL_MACHINE, which is not redirected, so the test needs the
    // right to write there.
    const char *component = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup\\OptionalComponents\\QuickView";
    // Null removes the value but leaves the key: a missing "Installed" counts as installed.
    auto installed = [&](const char *value) {
        HKEY h;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, component, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        if (value)
            RegSetValueExA(h, "Installed", 0, REG_SZ, reinterpret_cast<const BYTE *>(value), DWORD(strlen(value) + 1));
        else
            RegDeleteValueA(h, "Installed");
        RegCloseKey(h);
    };
    char windir[MAX_PATH];
    GetEnvironmentVariableA("WINDIR", windir, sizeof windir);
    char out[MAX_PATH];
    // The class command is required whatever the component key says.
    EXPECT_FALSE(quickview_viewer_command("quikview", out));   // no class command yet
    set("QuickView\\shell\\open\\command", "%WINDIR%\\system\\viewers\\quikview.exe %1");
    // Case and a final ".exe" do not matter, "qview" is none of the accepted names, and "0"
    // rejects even a valid one.
    struct Case {
        const char *name, *installed;
        bool accepted;
    } cases[] = {
        {"quikview", nullptr, true},  {"QuikView.EXE", "1", true}, {"quickview", nullptr, true},
        {"QUICKVIEW.exe", nullptr, true}, {"qview", nullptr, false}, {"quikview", "0", false},
    };
    for (const Case &c : cases) {
        installed(c.installed);
        EXPECT_EQ(quickview_viewer_command(c.name, out), c.accepted) << c.name << " " << (c.installed ? c.installed : "-");
        if (c.accepted) {
            // %WINDIR% is expanded, while %1 stays for the file to be put in later.
            EXPECT_EQ(std::string(out), std::string(windir) + "\\system\\viewers\\quikview.exe %1");
        }
    }
    // The last case left "0", with which the dialog would refuse the name.
    installed(nullptr);

    // the dialog takes it, and the file is started with QuickView's command
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewChoiceDialog).Click(kViewNamed).Type(kViewNamedCombo, "QUIKVIEW").Click(IDOK).ExpectClosed();
    EXPECT_EQ(driver.Run([] { return view_choice_dialog(nullptr, "C:\\t\\nota.txt"); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The name is kept as typed; the command is looked up when the file is started.
    EXPECT_STREQ(g_view_program, "QUIKVIEW");
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string file = std::string(temp) + "qv nota.txt";
    std::ofstream(file) << "hola";
    auto saved_exec = g_win_exec;
    g_win_exec = recorded_exec;
    EXPECT_TRUE(view_with_program(nullptr, file.c_str(), "qv nota.txt", false));
    g_win_exec = saved_exec;
    ASSERT_EQ(s_runs.size(), 1u);
    // The file replaces %1 without added quotes, because the class command has none around it.
    EXPECT_EQ(s_runs[0], "exec " + std::string(windir) + "\\system\\viewers\\quikview.exe " + file);
    view_untrack_file(file.c_str());
    DeleteFileA(file.c_str());
    // The key lies outside the scratch keys, so TearDown would not remove it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, component);
}

}  // namespace

namespace {

static std::vector<std::pair<UINT, ULONG_PTR>> s_help;
// Stands in for WinHelp: keeps command and topic and reports success, so no help window opens.
static BOOL WINAPI recorded_help(HWND, LPCSTR, UINT command, ULONG_PTR topic)
{
    s_help.push_back({command, topic});
    return TRUE;
}

// "Ayuda" opens the help topic of its window: 155 for the choice.
TEST_F(ViewChoiceTest, HelpTopic)
{
    // Restored right after the dialog has run, before the assertions that could end the test
    // early.
    auto saved = g_win_help;
    g_win_help = recorded_help;
    s_help.clear();
    testenv::DialogDriver driver;
    // Help leaves the dialog open, so it takes Cancel to close it.
    driver.WaitDialogId(kViewChoiceDialog).Click(IDHELP).Click(IDCANCEL).ExpectClosed();
    driver.Run([] { return view_choice_dialog(nullptr, "C:\\t\\nota.txt"); });
    g_win_help = saved;
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    ASSERT_EQ(s_help.size(), 1u);
    // HELP_CONTEXT makes the last argument a topic number, which is why 155 is compared as a plain
    // value.
    EXPECT_EQ(s_help[0].first, UINT(HELP_CONTEXT));
    EXPECT_EQ(s_help[0].second, 155u);
}

}  // namespace
