// The shell integration's registry and ini writes, over throw-away keys standing for the three
// hives, the real WIN.INI's [extensions] lines (restored) and a winfile.ini of the test's own.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "../../core/tests/core_test_util.h"
#include "archiver/core/settings/options.h"
#include "shell/shell.h"
#include "ui_test_util.h"

namespace {

const char kFolder[] = "C:\\Program Files (x86)\\Coffer\\";

class ShellRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        uitest::set_program_folder(kFolder);
        g_coffer.chicago = true;
        g_setup_mode = false;
        shell_load_integration_options();
    }
    void TearDown() override { g_setup_mode = false; }
    coffertest::ScratchSettings m_settings{"ui-shell"};
    uitest::ScratchHives m_hives{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    uitest::SavedExtensionLines m_lines;
    coffertest::PromptRecorder m_prompts;
};

// Associating writes the type with the program path quoted in its open command (a folder with
// blanks must not split it), every extension's class key, ShellNew for zip, the win.ini lines
// and the App Paths entries; the verb of earlier versions goes.
TEST_F(ShellRegistryTest, AssociatingWritesTypeExtensionsAndAppPaths)
{
    uitest::set_string(g_shell.classes, "Coffer\\shell\\Extraer a\\command", nullptr, "old");
    shell_apply_associations(true);

    std::string classes = uitest::dump_text(g_shell.classes);
    std::string expected_type = "[Coffer]\n@=Archivo Coffer\n[Coffer\\DefaultIcon]\n@=C:\\Program Files (x86)\\Coffer\\"
                                "coffer32.exe,0\n[Coffer\\shell]\n[Coffer\\shell\\open]\n[Coffer\\shell\\open\\command]\n"
                                "@=\"C:\\Program Files (x86)\\Coffer\\coffer32.exe\" \"%1\"\n";
    EXPECT_NE(classes.find(expected_type), std::string::npos) << classes;
    EXPECT_EQ(classes.find("Extraer a"), std::string::npos) << classes;
    for (const char *ext : kArchiveExtensions) {
        EXPECT_EQ(uitest::get_string(g_shell.classes, std::string(".") + ext, nullptr), "Coffer") << ext;
        EXPECT_EQ(uitest::extension_line(ext), std::string(kFolder) + "coffer32.exe ^." + ext) << ext;
    }
    EXPECT_EQ(uitest::get_string(g_shell.classes, ".ZIP\\ShellNew", "NullFile"), "");
    for (const char *name : {"coffer.exe", "coffer32.exe"})
        EXPECT_EQ(uitest::get_string(g_shell.machine,
                                     std::string("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name,
                                     nullptr),
                  std::string(kFolder) + "coffer32.exe");
    EXPECT_TRUE(m_prompts.boxes().empty());
}

// Turning associations off releases only what is ours: another program's ".arj" stays, a key we
// own loses our default and ShellNew but keeps other programs' subkeys, a key of ours alone goes;
// a win.ini line of another program stays.
TEST_F(ShellRegistryTest, DisassociatingKeepsWhatOthersOwn)
{
    shell_apply_associations(true);
    uitest::set_string(g_shell.classes, ".ARJ", nullptr, "OtherArj");
    uitest::set_string(g_shell.classes, ".ZIP\\OpenWithProgids", "Other.Zip", "");
    WriteProfileStringA("extensions", "LZH", "C:\\OTHER\\LHA.EXE ^.LZH");

    shell_apply_associations(false);

    EXPECT_FALSE(uitest::key_exists(g_shell.classes, "Coffer"));
    EXPECT_EQ(uitest::get_string(g_shell.classes, ".ARJ", nullptr), "OtherArj");
    EXPECT_TRUE(uitest::key_exists(g_shell.classes, ".ZIP\\OpenWithProgids")) << "another program's subkey kept";
    EXPECT_EQ(uitest::get_string(g_shell.classes, ".ZIP", nullptr), "(none)");
    EXPECT_FALSE(uitest::key_exists(g_shell.classes, ".ZIP\\ShellNew"));
    EXPECT_FALSE(uitest::key_exists(g_shell.classes, ".TGZ"));
    EXPECT_EQ(uitest::extension_line("LZH"), "C:\\OTHER\\LHA.EXE ^.LZH");
    EXPECT_EQ(uitest::extension_line("ZIP"), "(none)");
}

// The shell extension: three class ids with their server, seven handler keys, the unload hint;
// on Windows NT the approvals, which unregistering takes back with everything else.
TEST_F(ShellRegistryTest, ShellExtensionRegistrationAndApprovals)
{
    const char *approved = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
    for (bool nt : {false, true}) {
        SCOPED_TRACE(nt ? "NT" : "9x");
        g_coffer.win_nt = nt;
        ASSERT_TRUE(shellext_register());
        for (const char *id : kShellExtensionIds) {
            std::string clsid = std::string("CLSID\\") + id;
            EXPECT_EQ(uitest::get_string(g_shell.classes, clsid, nullptr), "Coffer");
            EXPECT_EQ(uitest::get_string(g_shell.classes, clsid + "\\InProcServer32", nullptr),
                      std::string(kFolder) + "cyshlext.dll");
            EXPECT_EQ(uitest::get_string(g_shell.classes, clsid + "\\InProcServer32", "ThreadingModel"), "Apartment");
        }
        const char *handlers[][2] = {{"*\\shellex\\ContextMenuHandlers\\Coffer", kShellExtensionIds[0]},
                                     {"Folder\\shellex\\ContextMenuHandlers\\Coffer", kShellExtensionIds[0]},
                                     {"Directory\\shellex\\ContextMenuHandlers\\Coffer", kShellExtensionIds[0]},
                                     {"Directory\\shellex\\DragDropHandlers\\Coffer", kShellExtensionIds[1]},
                                     {"Drive\\shellex\\DragDropHandlers\\Coffer", kShellExtensionIds[1]},
                                     {"Folder\\shellex\\DragDropHandlers\\Coffer", kShellExtensionIds[1]},
                                     {"Coffer\\shellex\\DropHandler", kShellExtensionIds[2]}};
        for (auto &h : handlers)
            EXPECT_EQ(uitest::get_string(g_shell.classes, h[0], nullptr), h[1]) << h[0];
        EXPECT_EQ(uitest::get_string(g_shell.machine,
                                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AlwaysUnloadDLL", nullptr),
                  "1");
        EXPECT_EQ(shellext_is_approved(), nt);

        shellext_unregister();
        for (const char *id : kShellExtensionIds)
            EXPECT_FALSE(uitest::key_exists(g_shell.classes, std::string("CLSID\\") + id));
        for (auto &h : handlers)
            EXPECT_FALSE(uitest::key_exists(g_shell.classes, h[0])) << h[0];
        EXPECT_FALSE(shellext_is_approved());
        EXPECT_EQ(uitest::get_string(g_shell.machine, approved, kShellExtensionIds[0]), "(none)");
    }
}

// Security enforced by policy: the approval list still opens for writing here, so the check
// passes without asking; not enforced it passes at once.
TEST_F(ShellRegistryTest, ApprovalCheckFollowsThePolicy)
{
    EXPECT_FALSE(shellext_security_enforced());
    HKEY key;
    RegCreateKeyExA(g_shell.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", 0, nullptr, 0,
                    KEY_SET_VALUE, nullptr, &key, nullptr);
    DWORD one = 1;
    RegSetValueExA(key, "EnforceShellExtensionSecurity", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4);
    RegCloseKey(key);
    EXPECT_TRUE(shellext_security_enforced());
    EXPECT_TRUE(shellext_check_approval(true));
    EXPECT_TRUE(m_prompts.boxes().empty());
}

// The uninstall entry names the program quoted (its folder may hold blanks), is written once
// per run and not with "/nouninstall" or on the old shell; removal deletes it.
TEST_F(ShellRegistryTest, UninstallEntry)
{
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Coffer";
    win95_remove_uninstall_entry();   // a fresh run
    EXPECT_FALSE(win95_register_uninstall(true));
    g_coffer.chicago = false;
    EXPECT_FALSE(win95_register_uninstall(false));
    g_coffer.chicago = true;
    EXPECT_EQ(win95_count_uninstall_entries(), 0);
    uitest::set_string(g_shell.machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
                       "DisplayName", "Other");
    ASSERT_TRUE(win95_register_uninstall(false));
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    EXPECT_EQ(uitest::get_string(g_shell.machine, key, "DisplayName"), "Coffer");
    EXPECT_EQ(uitest::get_string(g_shell.machine, key, "UninstallString"),
              std::string("\"") + program + "\" /uninstall");
    EXPECT_EQ(win95_count_uninstall_entries(), 2);
    EXPECT_FALSE(win95_register_uninstall(false)) << "once per run";
    win95_remove_uninstall_entry();
    EXPECT_FALSE(uitest::key_exists(g_shell.machine, key));
    EXPECT_EQ(win95_count_uninstall_entries(), 1);
}

// App Paths removal takes the program's four names; find_app_path needs the file to exist.
TEST_F(ShellRegistryTest, AppPathsRemovalAndLookUp)
{
    const std::string base = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    app_paths_register();
    uitest::set_string(g_shell.machine, base + "devav.exe", nullptr, "x");
    uitest::set_string(g_shell.machine, base + "other.exe", nullptr, "x");
    char program[MAX_PATH], found[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    uitest::set_string(g_shell.machine, base + "realone.exe", nullptr, program);
    EXPECT_TRUE(find_app_path("realone", found, sizeof found));
    EXPECT_STREQ(found, program);
    EXPECT_FALSE(find_app_path("coffer32", found, sizeof found)) << "its file does not exist";
    app_paths_remove();
    for (const char *name : {"coffer.exe", "coffer32.exe", "devav.exe"})
        EXPECT_FALSE(uitest::key_exists(g_shell.machine, base + name)) << name;
    EXPECT_TRUE(uitest::key_exists(g_shell.machine, base + "other.exe"));
}

// winfile.ini [AddOns] "Coffer": the add-on library of the shell and Windows version, or none.
TEST_F(ShellRegistryTest, FileManagerAddOnByShell)
{
    char ini[MAX_PATH];
    GetTempPathA(sizeof ini, ini);
    lstrcatA(ini, "coffer-ui-winfile.ini");
    DeleteFileA(ini);
    lstrcpyA(g_shell.winfile_ini, ini);
    struct Case {
        bool chicago, nt, include, start;
        const char *value;
    } cases[] = {
        {true, false, true, false, "COFFERFM.DLL"}, {true, true, true, false, "CYFM32.DLL"},
        {false, false, false, true, "CYFM32.DLL"},  {true, false, false, false, nullptr},
    };
    for (const Case &c : cases) {
        g_coffer.chicago = c.chicago;
        g_coffer.win_nt = c.nt;
        g_integration.include = c.include;
        g_integration.start = c.start;
        shell_apply_file_manager();
        char value[MAX_PATH];
        GetPrivateProfileStringA("AddOns", "Coffer", "(none)", value, sizeof value, ini);
        EXPECT_EQ(value, c.value ? std::string(kFolder) + c.value : std::string("(none)"))
            << c.chicago << c.nt << c.include << c.start;
    }
    DeleteFileA(ini);
}

// The options are written "0"/"1" (the cascade option as its negation) and read back.
TEST_F(ShellRegistryTest, IntegrationOptionsRoundTrip)
{
    g_integration = integration_options{false, true, true, false, true, false, true, false, true};
    shell_save_integration_options();
    char value[8];
    settings_get_string("cyshlext", "ShellExtensionSubMenu", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "0");
    settings_get_string("fm", "shlExt", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "0");
    g_integration = integration_options();
    shell_load_integration_options();
    EXPECT_FALSE(g_integration.assoc);
    EXPECT_TRUE(g_integration.no_cascade);
    EXPECT_FALSE(g_integration.cab_removable);
}

// A link file's target and description, read back through the shell-link object.
void read_link(const char *link_path, std::string *target, std::string *description)
{
    CoInitialize(nullptr);
    IShellLinkA *link = nullptr;
    IPersistFile *file = nullptr;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link_path, -1, wide, MAX_PATH);
    char path[MAX_PATH] = "", text[MAX_PATH] = "";
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void **>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        link->GetPath(path, sizeof path, nullptr, 0);
        link->GetDescription(text, sizeof text);
    }
    if (file)
        file->Release();
    if (link)
        link->Release();
    CoUninitialize();
    *target = path;
    *description = text;
}

// "Coffer.lnk" is made to this program with the description "Coffer" (read back through the
// shell-link object) and removed; "Crear Acceso Directo" makes a desktop link named after the
// archive, to the archive, and made again it replaces the first.
TEST_F(ShellRegistryTest, ShortcutMadeReadBackAndRemoved)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    lstrcatA(folder, "coffer-ui-links");
    CreateDirectoryA(folder, nullptr);
    lstrcpyA(g_shortcut_folder_override, folder);
    ASSERT_TRUE(shortcut_create(CSIDL_DESKTOPDIRECTORY));
    EXPECT_TRUE(shortcut_exists(CSIDL_DESKTOPDIRECTORY));

    char link_path[MAX_PATH], program[MAX_PATH];
    ASSERT_TRUE(shortcut_path(CSIDL_DESKTOPDIRECTORY, link_path, sizeof link_path));
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string target, description;
    read_link(link_path, &target, &description);
    EXPECT_EQ(lstrcmpiA(target.c_str(), program), 0) << target;
    EXPECT_EQ(description, "Coffer");
    EXPECT_TRUE(shortcut_remove(CSIDL_DESKTOPDIRECTORY));
    EXPECT_FALSE(shortcut_exists(CSIDL_DESKTOPDIRECTORY));

    char archive[MAX_PATH];
    GetTempPathA(sizeof archive, archive);
    lstrcatA(archive, "fotos de julio.zip");
    CloseHandle(CreateFileA(archive, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    char made[MAX_PATH];
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(win95_create_archive_shortcut(archive, made));
        EXPECT_EQ(std::string(made), std::string(folder) + "\\fotos de julio.zip.lnk");
        read_link(made, &target, &description);
        EXPECT_EQ(lstrcmpiA(target.c_str(), archive), 0) << target;
        EXPECT_EQ(description, "Coffer");
    }
    EXPECT_FALSE(win95_create_archive_shortcut("", made));
    DeleteFileA((std::string(folder) + "\\fotos de julio.zip.lnk").c_str());
    DeleteFileA(archive);
    g_shortcut_folder_override[0] = 0;
    RemoveDirectoryA(folder);
}

}  // namespace

namespace {

UINT g_file_manager_messages;
const UINT kMarker = WM_APP + 7;
bool g_marker_seen;

LRESULT CALLBACK file_manager_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == 0x607)
        ++g_file_manager_messages;
    if (msg == kMarker)
        g_marker_seen = true;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// File Manager ("WFS_Frame") is told to reload its add-ons (message 1543) when "include"
// changed since the page was shown, not when it did not and not in a quiet apply.
TEST_F(ShellRegistryTest, FileManagerToldWhenIncludeChanged)
{
    char ini[MAX_PATH];
    GetTempPathA(sizeof ini, ini);
    lstrcatA(ini, "coffer-ui-winfile-1543.ini");
    lstrcpyA(g_shell.winfile_ini, ini);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = file_manager_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WFS_Frame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowA("WFS_Frame", "File Manager", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_NE(frame, nullptr);
    struct Case {
        bool include_before, include_now, quiet;
        UINT messages;
    } cases[] = {{false, true, false, 1}, {true, true, false, 0}, {false, true, true, 0}};
    for (const Case &c : cases) {
        g_file_manager_messages = 0;
        g_marker_seen = false;
        g_integration.include = c.include_now;
        shell_apply_integration(c.quiet, c.include_before);
        PostMessageA(frame, kMarker, 0, 0);   // posted after whatever the apply posted
        ASSERT_TRUE(coffertest::pump_until([] { return g_marker_seen; }));
        EXPECT_EQ(g_file_manager_messages, c.messages) << c.include_before << c.include_now << c.quiet;
    }
    DestroyWindow(frame);
    UnregisterClassA("WFS_Frame", wc.hInstance);
    DeleteFileA(ini);
}

}  // namespace

namespace {

// The download flag sets or clears only bit 0 of the third byte; a missing value is created,
// a value of another type is left alone.
TEST_F(ShellRegistryTest, DownloadFlagBit)
{
    auto flags = [] {
        BYTE b[4] = {};
        DWORD size = sizeof b;
        RegGetValueA(g_shell.classes, "Coffer", "EditFlags", RRF_RT_REG_BINARY, nullptr, b, &size);
        return DWORD(b[0] | b[1] << 8 | b[2] << 16 | DWORD(b[3]) << 24);
    };
    ASSERT_TRUE(shell_set_download_flag(true));
    EXPECT_EQ(flags(), 0x00010000u);
    HKEY key;
    RegOpenKeyExA(g_shell.classes, "Coffer", 0, KEY_SET_VALUE, &key);
    BYTE seeded[4] = {0x01, 0x02, 0x03, 0x04};
    RegSetValueExA(key, "EditFlags", 0, REG_BINARY, seeded, 4);
    EXPECT_TRUE(shell_set_download_flag(false));
    EXPECT_EQ(flags(), 0x04020201u);
    EXPECT_TRUE(shell_set_download_flag(true));
    EXPECT_EQ(flags(), 0x04030201u);
    DWORD dword = 5;
    RegSetValueExA(key, "EditFlags", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dword), 4);
    RegCloseKey(key);
    EXPECT_FALSE(shell_set_download_flag(true));
    DWORD value = 0, size = sizeof value;
    RegGetValueA(g_shell.classes, "Coffer", "EditFlags", RRF_RT_REG_DWORD, nullptr, &value, &size);
    EXPECT_EQ(value, 5u);
    char text[8];
    settings_get_string("Internet", "HandleIeDownloads", "", text, sizeof text, kSettingsFile);
    EXPECT_STREQ(text, "1");
}

// Every required shell and common-control entry is found on this system.
TEST_F(ShellRegistryTest, SystemFunctionsBind)
{
    EXPECT_EQ(win95_bind_system_functions(), nullptr);
    win95_unbind_system_functions();
    char small[30];
    EXPECT_FALSE(get_iexplore_path(small, sizeof small));
}

}  // namespace

namespace {

// In a quiet setup the integration is switched on whole and applied at once: associations,
// the shell extension, flat menus with icons, the File Manager add-on.
TEST_F(ShellRegistryTest, QuietSetupSwitchesEverythingOn)
{
    char ini[MAX_PATH];
    GetTempPathA(sizeof ini, ini);
    lstrcatA(ini, "coffer-ui-winfile-setup.ini");
    DeleteFileA(ini);
    lstrcpyA(g_shell.winfile_ini, ini);
    settings_write_string("fm", "assoc", "0", kSettingsFile);
    settings_write_string("fm", "shlExt", "0", kSettingsFile);
    g_setup_mode = true;
    shell_configure_integration(nullptr);
    g_setup_mode = false;
    EXPECT_EQ(uitest::get_string(g_shell.classes, ".ZIP", nullptr), "Coffer");
    EXPECT_EQ(uitest::get_string(g_shell.classes, "Coffer\\shellex\\DropHandler", nullptr), kShellExtensionIds[2]);
    char value[MAX_PATH];
    GetPrivateProfileStringA("AddOns", "Coffer", "(none)", value, sizeof value, ini);
    EXPECT_EQ(std::string(value), std::string(kFolder) + "COFFERFM.DLL");
    for (auto [section, key, expected] : {std::tuple{"fm", "assoc", "1"}, std::tuple{"fm", "shlExt", "1"},
                                          std::tuple{"cyshlext", "ShellExtensionSubMenu", "0"},
                                          std::tuple{"cyshlext", "MenuBitmaps", "1"}}) {
        settings_get_string(section, key, "", value, sizeof value, kSettingsFile);
        EXPECT_STREQ(value, expected) << section << " " << key;
    }
    DeleteFileA(ini);
}

}  // namespace

namespace {

// Enforced approval with an approval list that may not be written: the caller that asks gets
// 800 (access denied) or 1196 (another error, Cancel the default), and the answer decides; a
// caller that does not ask gets no box.
TEST_F(ShellRegistryTest, ApprovalRefusedAsksTheUser)
{
    HKEY key;
    RegCreateKeyExA(g_shell.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", 0, nullptr, 0,
                    KEY_SET_VALUE, nullptr, &key, nullptr);
    DWORD one = 1;
    RegSetValueExA(key, "EnforceShellExtensionSecurity", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4);
    RegCloseKey(key);
    auto saved = g_open_approved_for_writing;
    static LONG s_error;
    g_open_approved_for_writing = [] { return s_error; };
    struct Case {
        LONG error;
        int answer;
        UINT message;
        UINT style;
    } cases[] = {
        {ERROR_ACCESS_DENIED, IDOK, 800, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {ERROR_ACCESS_DENIED, IDCANCEL, 800, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {ERROR_BADKEY, IDCANCEL, 1196, MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2},
    };
    for (const Case &c : cases) {
        s_error = c.error;
        const size_t before = m_prompts.boxes().size();
        EXPECT_FALSE(shellext_check_approval(false));
        EXPECT_EQ(m_prompts.boxes().size(), before) << "not asked";
        m_prompts.answer_next(c.answer);
        EXPECT_EQ(shellext_check_approval(true), c.answer == IDOK) << c.error;
        ASSERT_EQ(m_prompts.boxes().size(), before + 1);
        EXPECT_EQ(m_prompts.boxes().back().text, load_res_string(c.message));
        EXPECT_EQ(m_prompts.boxes().back().style & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK), c.style) << c.error;
    }
    g_open_approved_for_writing = saved;
}

}  // namespace
