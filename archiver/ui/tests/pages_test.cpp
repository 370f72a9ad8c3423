// The Folders, Program Locations and System pages in a sheet of their own, and the start-up
// association check with its prompt 3300, driven as a person would, with screenshots.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "recording_hooks.h"
#include "../../core/tests/core_test_util.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "pages/pages.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "shell/shell.h"
#include "testing/screenshot.h"
#include "ui_test_util.h"

namespace {

const char kCaption[] = "Prueba";

// A one-page sheet with the page's own procedure; true when closed with OK.
bool show_page(int id, DLGPROC proc)
{
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_HASHELP;
    page.hInstance = g_coffer.instance;
    page.pszTemplate = MAKEINTRESOURCEA(id);
    page.pfnDlgProc = proc;
    page.lParam = id;
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    h.hInstance = g_coffer.instance;
    h.pszCaption = kCaption;
    h.nPages = 1;
    h.ppsp = &page;
    return PropertySheetA(&h) > 0;
}

std::string setting(const char *section, const char *key)
{
    char value[MAX_PATH];
    settings_get_string(section, key, "(none)", value, sizeof value, kSettingsFile);
    return value;
}

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        ops_reset_hooks();
        uitest::set_program_folder("C:\\Program Files (x86)\\Coffer\\");
        g_coffer.chicago = true;
        g_setup_mode = false;
        read_folder_settings();
        GetTempPathA(sizeof m_temp, m_temp);
    }
    void TearDown() override { ops_reset_hooks(); }
    INT_PTR run_page(testenv::DialogDriver &driver, int id, DLGPROC proc)
    {
        return driver.Run([&] { return INT_PTR(show_page(id, proc)); });
    }
    coffertest::ScratchSettings m_settings{"ui-pages"};
    uitest::ScratchHives m_hives{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    uitest::SavedExtensionLines m_lines;
    coffertest::PromptRecorder m_prompts;
    char m_temp[MAX_PATH];
};

// Typing a folder selects its own-folder button, another button empties the field; a temporary
// folder without a drive is refused with 515 and the page stays; then the modes are stored
// (first button 2, second 0, own 1) with the folders.
TEST_F(PagesTest, FoldersPageModesAndTemporaryFolder)
{
    const std::string temp = m_temp;
    testenv::DialogDriver driver;
    driver.WaitDialog(kCaption)
        .WaitPage(IDD_FOLDERS_PAGE)
        .Type(IDC_FLD_EXTRACT_DIR, "C:\\Extraidos")
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(IDC_FLD_EXTRACT_OWN), BST_CHECKED);
        }, "typing selects the own folder")
        .Type(IDC_FLD_ADD_DIR, "C:\\Anadir")
        .Click(IDC_FLD_ADD_LAST)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_FLD_ADD_DIR), "");
            testenv::save_screenshot(d.Dialog(), "coffer_ui_4500_folders");
        }, "another button empties the field")
        .Click(IDC_FLD_START_SYSTEM)
        .Type(IDC_FLD_TEMP_DIR, "\\TEMP")
        .Click(IDOK)
        .ExpectPrompt("debe empezar por una unidad", IDOK)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_FLD_TEMP_DIR), "") << "the old value returns";
        }, "refused")
        .Type(IDC_FLD_TEMP_DIR, temp)
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(run_page(driver, IDD_FOLDERS_PAGE, folders_page_proc), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(setting("directories", "zDefDir"), "2");
    EXPECT_EQ(setting("directories", "gzExtractTo"), "1");
    EXPECT_EQ(setting("directories", "ExtractTo"), "C:\\Extraidos");
    EXPECT_EQ(setting("directories", "gzAddDir"), "0");
    EXPECT_EQ(setting("directories", "TempDir"), temp);
}

// A temporary folder that takes no new file is refused with 516.
TEST_F(PagesTest, FoldersPageRefusesAFolderThatTakesNoFile)
{
    testenv::DialogDriver driver;
    driver.WaitDialog(kCaption)
        .WaitPage(IDD_FOLDERS_PAGE)
        .Type(IDC_FLD_TEMP_DIR, "C:\\no such folder here")
        .Click(IDOK)
        .ExpectPrompt("No se puede crear un archivo", IDOK)
        .Click(IDCANCEL)
        .ExpectClosed();
    run_page(driver, IDD_FOLDERS_PAGE, folders_page_proc);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(setting("directories", "TempDir"), "(none)");
}

// The name rules refuse UNARJ.EXE for ARJ (348 with the expected name) and LHARC for LHA (344);
// a program that is found is written with its long form, empty rows delete their keys.
TEST_F(PagesTest, ProgramLocationsChecksNamesAndWrites)
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    settings_write_string("Programs", "lha", "LHA.EXE", kSettingsFile);
    testenv::DialogDriver driver;
    driver.WaitDialog(kCaption)
        .WaitPage(IDD_PROGRAMS_PAGE)
        .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_ui_2500_programs"); },
               "screenshot")
        .Type(IDC_PRG_LHA, "")
        .Type(IDC_PRG_ARJ, "C:\\TOOLS\\UNARJ.EXE")
        .Click(IDOK)
        .ExpectPrompt("El nombre del fichero debe ser ARJ.EXE.  La unidad y la carpeta son opcionales", IDOK)
        .Type(IDC_PRG_ARJ, "")
        .Type(IDC_PRG_LHA, "C:\\TOOLS\\LHARC.EXE")
        .Click(IDOK)
        .ExpectPrompt("LHARC no es compatible", IDOK)
        .Type(IDC_PRG_LHA, "")
        .PickComboIndex(IDC_PRG_SCAN, 7)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_PRG_SCANP), "/nomem *.* /all /sub /report %f");
            EXPECT_EQ(d.CheckState(IDC_PRG_SCANICON), BST_CHECKED);
        }, "a known scanner fills its parameters")
        .Type(IDC_PRG_SCAN, "")
        .Type(IDC_PRG_VIEWER, program)
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(run_page(driver, IDD_PROGRAMS_PAGE, programs_page_proc), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(setting("Programs", "viewer"), program);
    EXPECT_EQ(setting("Programs", "lha"), "(none)");
    EXPECT_EQ(setting("Programs", "scanp"), "/nomem *.* /all /sub /report %f");
    EXPECT_EQ(setting("Programs", "scanicon"), "1");
}

// During setup the page proposes what it finds: the first known scanner on the path with its
// parameters, the first viewer of its list, the first ARC program; the self-extractor maker is
// looked up once and the older keys go.
TEST_F(PagesTest, ProgramLocationsProposalsDuringSetup)
{
    const std::string folder = std::string(m_temp) + "CofferProposals";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char *name : {"SCAN32.EXE", "F-PROT.EXE", "QVP32.EXE", "PKXARC.COM"})
        CloseHandle(CreateFileA((folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    char old_path[8192];
    GetEnvironmentVariableA("PATH", old_path, sizeof old_path);
    SetEnvironmentVariableA("PATH", (folder + ";" + old_path).c_str());
    settings_write_string("Programs", "makeexe", "C:\\OLD\\MAKEEXE.EXE", kSettingsFile);
    g_setup_mode = true;
    testenv::DialogDriver driver;
    driver.WaitDialog(kCaption)
        .WaitPage(IDD_PROGRAMS_PAGE)
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(lstrcmpiA(d.Text(IDC_PRG_SCAN).c_str(), (folder + "\\SCAN32.EXE").c_str()), 0)
                << d.Text(IDC_PRG_SCAN);
            EXPECT_EQ(d.Text(IDC_PRG_SCANP), "%d /autoscan /nosplash");
            EXPECT_EQ(d.CheckState(IDC_PRG_SCANICON), BST_UNCHECKED);
            EXPECT_EQ(lstrcmpiA(d.Text(IDC_PRG_VIEWER).c_str(), (folder + "\\QVP32.EXE").c_str()), 0)
                << d.Text(IDC_PRG_VIEWER);
            EXPECT_EQ(lstrcmpiA(d.Text(IDC_PRG_ARC).c_str(), (folder + "\\PKXARC.COM").c_str()), 0)
                << d.Text(IDC_PRG_ARC);
            testenv::save_screenshot(d.Dialog(), "coffer_ui_2500_programs_setup");
        }, "proposals")
        .Click(IDCANCEL)
        .ExpectClosed();
    run_page(driver, IDD_PROGRAMS_PAGE, programs_page_proc);
    g_setup_mode = false;
    SetEnvironmentVariableA("PATH", old_path);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(setting("Programs", "zip2exe_init"), "1");
    EXPECT_EQ(setting("Programs", "makeexe"), "(none)");
    for (const char *name : {"SCAN32.EXE", "F-PROT.EXE", "QVP32.EXE", "PKXARC.COM"})
        DeleteFileA((folder + "\\" + name).c_str());
    RemoveDirectoryA(folder.c_str());
}

// A scanner given with a full path other than its App Paths entry is told (925) and takes the
// registered path; "mwav" is asked about first (552) and No keeps the page open.
TEST_F(PagesTest, ProgramLocationsScannerChecks)
{
    const std::string a = std::string(m_temp) + "CofferScanA", b = std::string(m_temp) + "CofferScanB";
    for (const std::string &folder : {a, b}) {
        CreateDirectoryA(folder.c_str(), nullptr);
        CloseHandle(CreateFileA((folder + "\\SCAN32.EXE").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    CloseHandle(CreateFileA((b + "\\MWAV.EXE").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    uitest::set_string(g_shell.machine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SCAN32.exe",
                       nullptr, a + "\\SCAN32.EXE");
    testenv::DialogDriver driver;
    driver.WaitDialog(kCaption)
        .WaitPage(IDD_PROGRAMS_PAGE)
        .Type(IDC_PRG_SCAN, b + "\\MWAV.EXE")
        .Click(IDOK)
        .ExpectPrompt("MWAV no examina", IDNO)
        .Type(IDC_PRG_SCAN, b + "\\SCAN32.EXE")
        .Click(IDOK)
        .ExpectPrompt("est\xe1 registrado en " + a + "\\SCAN32.EXE", IDOK)
        .ExpectClosed();
    EXPECT_EQ(run_page(driver, IDD_PROGRAMS_PAGE, programs_page_proc), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(setting("Programs", "scan"), a + "\\SCAN32.EXE");
    for (const std::string &folder : {a, b}) {
        DeleteFileA((folder + "\\SCAN32.EXE").c_str());
        DeleteFileA((folder + "\\MWAV.EXE").c_str());
        RemoveDirectoryA(folder.c_str());
    }
}

// Unchecking "associate" asks 662: No keeps the page open and the box checked; Yes applies the
// options, which removes the associations made before.
TEST_F(PagesTest, SystemPageAsksBeforeDisassociating)
{
    shell_load_integration_options();
    shell_apply_associations(true);
    testenv::DialogDriver driver;
    driver.WaitDialog(kCaption)
        .WaitPage(IDD_SYSTEM_PAGE)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(IDC_SYS_ASSOC), BST_CHECKED);
            EXPECT_TRUE(d.IsEnabled(IDC_SYS_CAB_FIXED));
            testenv::save_screenshot(d.Dialog(), "coffer_ui_2800_system");
        }, "as stored")
        .SetCheck(IDC_SYS_SHLEXT, BST_UNCHECKED)
        .Check([](testenv::DialogDriver &d) { EXPECT_FALSE(d.IsEnabled(IDC_SYS_CAB_FIXED)); },
               "cabinet checks only with the extension")
        .SetCheck(IDC_SYS_ASSOC, BST_UNCHECKED)
        .Click(IDOK)
        .ExpectPrompt("Si deja de asociar", IDNO)
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.CheckState(IDC_SYS_ASSOC), BST_CHECKED); }, "kept")
        .SetCheck(IDC_SYS_ASSOC, BST_UNCHECKED)
        .SetCheck(IDC_SYS_STARTMENU, BST_UNCHECKED)
        .SetCheck(IDC_SYS_DESKTOP, BST_UNCHECKED)
        .Click(IDOK)
        .ExpectPrompt("Si deja de asociar", IDYES)
        .ExpectClosed();
    EXPECT_EQ(run_page(driver, IDD_SYSTEM_PAGE, system_page_proc), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(setting("fm", "assoc"), "0");
    EXPECT_EQ(setting("fm", "shlExt"), "0");
    EXPECT_FALSE(uitest::key_exists(g_shell.classes, "Coffer"));
    EXPECT_FALSE(uitest::key_exists(g_shell.classes, ".ZIP"));
}

// On the old shell the shortcut, shell-extension and cabinet groups are disabled.
TEST_F(PagesTest, SystemPageOnTheOldShell)
{
    g_coffer.chicago = false;
    testenv::DialogDriver driver;
    driver.WaitDialog(kCaption)
        .WaitPage(IDD_SYSTEM_PAGE)
        .Check([](testenv::DialogDriver &d) {
            for (int id : {IDC_SYS_STARTMENU, IDC_SYS_DESKTOP, IDC_SYS_SHLEXT, IDC_SYS_NO_CASCADE, IDC_SYS_CAB_OTHER})
                EXPECT_FALSE(d.IsEnabled(id)) << id;
            EXPECT_TRUE(d.IsEnabled(IDC_SYS_ASSOC));
            EXPECT_TRUE(d.IsEnabled(IDC_SYS_FM_INCLUDE));
            testenv::save_screenshot(d.Dialog(), "coffer_ui_2800_system_old_shell");
        }, "old shell")
        .Click(IDCANCEL)
        .ExpectClosed();
    run_page(driver, IDD_SYSTEM_PAGE, system_page_proc);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// Start-up with another program on ".zip": the prompt (its text says another program holds the
// files); "No mostrar" with No stores AssocMsg 0 and changes nothing; the next start asks no
// more. Yes associates.
TEST_F(PagesTest, StartupCheckAndItsPrompt)
{
    uitest::set_string(g_shell.classes, ".zip", nullptr, "OtherZip");
    WriteProfileStringA("extensions", "zip", "C:\\OTHER\\UNZIP.EXE ^.zip");
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_ASSOC_PROMPT)
            .Check([](testenv::DialogDriver &d) {
                EXPECT_NE(d.Text(IDC_ASSOC_TEXT).find("Otro programa"), std::string::npos) << d.Text(IDC_ASSOC_TEXT);
                testenv::save_screenshot(d.Dialog(), "coffer_ui_3300_assoc_prompt");
            }, "text")
            .Click(IDC_ASSOC_INFO)
            .ExpectPrompt("C:\\OTHER\\UNZIP.EXE ^.zip", IDOK)
            .SetCheck(IDC_ASSOC_NO_MORE, BST_CHECKED)
            .Click(IDNO)
            .ExpectClosed();
        driver.Run([] {
            assoc_check_at_startup(nullptr);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(setting("Coffer", "AssocMsg"), "0");
    EXPECT_EQ(uitest::get_string(g_shell.classes, ".zip", nullptr), "OtherZip");
    const size_t boxes = m_prompts.boxes().size();
    assoc_check_at_startup(nullptr);   // no prompt now
    EXPECT_EQ(m_prompts.boxes().size(), boxes);

    settings_write_string("Coffer", "AssocMsg", "1", kSettingsFile);
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_ASSOC_PROMPT).Click(IDYES).ExpectClosed();
        driver.Run([] {
            assoc_check_at_startup(nullptr);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(uitest::get_string(g_shell.classes, ".zip", nullptr), "Coffer");
    char command[2 * MAX_PATH];
    shell_open_command(command, sizeof command);
    EXPECT_EQ(uitest::get_string(g_shell.classes, "Coffer\\shell\\open\\command", nullptr), command);

    // Registry right, win.ini line of another program: the lines are rewritten without asking.
    WriteProfileStringA("extensions", "zip", "C:\\OTHER\\UNZIP.EXE ^.zip");
    assoc_check_at_startup(nullptr);
    EXPECT_EQ(uitest::extension_line("ZIP"), "C:\\Program Files (x86)\\Coffer\\coffer32.exe ^.ZIP");
}

}  // namespace
