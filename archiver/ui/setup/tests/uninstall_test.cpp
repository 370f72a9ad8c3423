// Uninstall over a program folder of its own and scratch hives: refusals (482 with the main
// window open, 481 for a file in use, 535 on No) change nothing; the add-ons are each handled
// once (a failing one and a missing one do not hold the loop); distribution files go only
// while their date is the program's; the registry returns to its state before setup; the
// program file is named for removal at restart.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "recording_hooks.h"
#include "../../../core/tests/core_test_util.h"
#include "../../tests/ui_test_util.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "setup/setup.h"
#include "shell/shell.h"
#include "archiver/core/system/system.h"
#include "testing/fixtures.h"

namespace {

void write_file(const std::string &path, const char *text = "x")
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(h, text, DWORD(strlen(text)), &written, nullptr);
    CloseHandle(h);
}

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void set_time(const std::string &path, const FILETIME &t)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
}

std::string bin_file(const char *name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1) + name;
}

// A dump without keys that hold nothing and without the shell's AlwaysUnloadDLL setting.
std::string kept_keys(const std::string &dump)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        lines.push_back(dump.substr(start, end - start));
        start = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("AlwaysUnloadDLL") != std::string::npos)
            continue;
        const bool key = !lines[i].empty() && lines[i][0] == '[';
        const bool empty_key = key && (i + 1 == lines.size() || lines[i + 1][0] == '[' || lines[i + 1] == "--" ||
                                       lines[i + 1].find("AlwaysUnloadDLL") != std::string::npos);
        if (!empty_key && !(lines[i].rfind("@=1", 0) == 0 && i > 0 && lines[i - 1].find("AlwaysUnloadDLL") != std::string::npos))
            out += lines[i] + "\n";
    }
    return out;
}

class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        ops_reset_hooks();
        g_coffer.chicago = true;
        g_setup_mode = false;
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_folder = std::string(temp) + "uninstall " + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        CreateDirectoryA(m_folder.c_str(), nullptr);
        uitest::set_program_folder(m_folder.c_str());
        lstrcpyA(g_program_file, "coffer32.exe");
        lstrcpyA(g_shell.winfile_ini, (m_folder + "winfile.ini").c_str());
        m_windows = m_folder + "windows\\";
        CreateDirectoryA(m_windows.c_str(), nullptr);
        g_restart_env.windows_9x = true;
        lstrcpyA(g_restart_env.windows_folder, m_windows.c_str());
        m_links = m_folder + "links";
        CreateDirectoryA(m_links.c_str(), nullptr);
        // shortcuts an earlier run of the test left in its folder would read as not removed
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((m_links + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((m_links + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        lstrcpyA(g_shortcut_folder_override, m_links.c_str());
        write_file(m_folder + "coffer32.exe");
    }
    void TearDown() override
    {
        g_shortcut_folder_override[0] = 0;
        g_restart_env = restart_environment();
        std::string cmd = m_folder;
        cmd.pop_back();
        SHFILEOPSTRUCTA op = {};
        std::string from = cmd + std::string(1, '\0');
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        SHFileOperationA(&op);
        ops_reset_hooks();
    }
    // What setup leaves: associations, App Paths, the uninstall entry, the shortcuts.
    void install()
    {
        g_setup_mode = true;
        shell_load_integration_options();
        g_integration.assoc = true;
        g_integration.include = true;
        g_integration.shlext = true;
        shell_apply_integration(true, false);
        win95_register_uninstall(false);
        shortcut_create(CSIDL_STARTMENU);
        shortcut_create(CSIDL_DESKTOPDIRECTORY);
        g_setup_mode = false;
    }
    std::string m_folder, m_windows, m_links;
    coffertest::ScratchSettings m_settings{"ui-uninstall"};
    uitest::ScratchHives m_hives{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    uitest::SavedExtensionLines m_lines;
    coffertest::PromptRecorder m_prompts;
};

}  // namespace

// Each refusal shows its message and then 535; nothing of the installation changes.
TEST_F(UninstallTest, RefusalsChangeNothing)
{
    install();
    write_file(m_folder + "cy32.dll");
    const std::string before = uitest::dump_text(g_shell.classes) + uitest::dump_text(g_shell.machine);

    struct Case {
        const char *name;
        std::vector<int> answers;
        const char *message;   // the refusal's text, before 535
    } cases[] = {
        {"No at the first question", {IDNO}, nullptr},
        {"main window open", {IDYES, IDOK}, "Coffer ya est\xe1 en marcha."},
        {"file in use", {IDYES, IDOK}, "No se puede desinstalar: otro proceso est\xe1 usando el fichero "},
        {"No at the second question", {IDYES, IDNO}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        coffertest::PromptRecorder prompts;
        for (int a : c.answers)
            prompts.answer_next(a);
        HWND window = nullptr;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (std::string(c.name) == "main window open") {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "CofferWClass";
            RegisterClassA(&wc);
            window = CreateWindowA("CofferWClass", "Coffer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                   wc.hInstance, nullptr);
        }
        if (std::string(c.name) == "file in use")
            held = CreateFileA((m_folder + "cy32.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(uninstall_run(false), 0);
        if (window)
            DestroyWindow(window);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        ASSERT_FALSE(prompts.boxes().empty());
        EXPECT_EQ(prompts.boxes().back().text.find("Desinstalaci\xf3n de Coffer cancelada"), 0u);
        if (c.message) {
            ASSERT_GE(prompts.boxes().size(), 2u);
            EXPECT_NE(prompts.boxes()[prompts.boxes().size() - 2].text.find(c.message), std::string::npos);
        }
        EXPECT_EQ(uitest::dump_text(g_shell.classes) + uitest::dump_text(g_shell.machine), before);
        EXPECT_TRUE(exists(m_folder + "cy32.dll"));
        EXPECT_TRUE(shortcut_exists(CSIDL_STARTMENU));
    }
}

// Every add-on subkey is handled once and removed: one that answers 1 (its library deleted),
// one that answers 0 and one whose library is missing (both logged); the loop ends.
TEST_F(UninstallTest, AddOnsAreEachHandledOnce)
{
    const std::string ok = m_folder + "addon_ok.dll", refuses = m_folder + "addon_no.dll";
    ASSERT_TRUE(CopyFileA(bin_file("fx_addon_1.dll").c_str(), ok.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(bin_file("fx_addon_0.dll").c_str(), refuses.c_str(), FALSE));
    const std::string log = m_folder + "addon.log";
    SetEnvironmentVariableA("ADDON_LOG", log.c_str());
    const std::string key = "Software\\Dorval Labs\\Coffer\\Add-Ons";
    uitest::set_string(g_shell.user, key + "\\A", nullptr, refuses);
    uitest::set_string(g_shell.user, key + "\\B", nullptr, m_folder + "missing.dll");
    uitest::set_string(g_shell.user, key + "\\C", nullptr, ok);
    output_log_clear();

    uninstall_all_addons(1);
    SetEnvironmentVariableA("ADDON_LOG", nullptr);
    EXPECT_TRUE(uitest::key_exists(g_shell.user, key));
    EXPECT_FALSE(uitest::key_exists(g_shell.user, key + "\\A"));
    EXPECT_FALSE(uitest::key_exists(g_shell.user, key + "\\B"));
    EXPECT_FALSE(uitest::key_exists(g_shell.user, key + "\\C"));
    EXPECT_EQ(coffertest::read_file(log), "Uninstall 1\r\nUninstall 1\r\n");
    EXPECT_FALSE(exists(ok)) << "an add-on that agreed is deleted";
    EXPECT_TRUE(exists(refuses));
    std::vector<std::string> lines;
    for (const char *l = output_log_first(); l; l = output_log_next())
        lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"No se pudo desinstalar el complemento " + refuses,
                                               "No se pudo desinstalar el complemento " + m_folder + "missing.dll"}));
}

// A whole uninstall: the registry back to what it was before setup, the distribution files
// removed only while their date is the program file's, help indexes and leftovers removed,
// the shortcuts and the File Manager add-on gone, 480 with the upper-cased program path and
// 534 for the file that is not ours, and the program file named in wininit.ini.
TEST_F(UninstallTest, RemovesWhatSetupWroteAndKeepsChangedFiles)
{
    // another program's subkey under an extension we take over stays (only our claim goes)
    uitest::set_string(g_shell.classes, ".ZIP\\OpenWithOther", "x", "1");
    const std::string before = kept_keys(uitest::dump_text(g_shell.classes) + "--\n" + uitest::dump_text(g_shell.machine));
    install();
    ASSERT_NE(uitest::dump_text(g_shell.classes) + "--\n" + uitest::dump_text(g_shell.machine), before);

    FILETIME program_time = {0x12345600, 0x01d00000}, later = {0x12345600, 0x01d10000};
    set_time(m_folder + "coffer32.exe", program_time);
    for (const char *name : {"cy32.dll", "coffer.hlp", "README.TXT"}) {
        write_file(m_folder + name);
        set_time(m_folder + name, program_time);
    }
    write_file(m_folder + "WhatsNew.Txt", "edited");   // changed since installation
    set_time(m_folder + "WhatsNew.Txt", later);
    for (const char *name : {"cy.pif", "coffer.gid", "cywizard.fts", "coffer.log"})
        write_file(m_folder + name);
    SetFileAttributesA((m_folder + "coffer.gid").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    m_prompts.answer_next(IDYES);
    m_prompts.answer_next(IDYES);
    EXPECT_EQ(uninstall_run(false), 1);

    // empty keys left by the shell extension's removal and the machine-wide AlwaysUnloadDLL aside
    EXPECT_EQ(kept_keys(uitest::dump_text(g_shell.classes) + "--\n" + uitest::dump_text(g_shell.machine)), before);
    for (const char *name : {"cy32.dll", "coffer.hlp", "README.TXT", "cy.pif", "coffer.gid", "cywizard.fts", "coffer.log"})
        EXPECT_FALSE(exists(m_folder + name)) << name;
    EXPECT_TRUE(exists(m_folder + "WhatsNew.Txt"));
    EXPECT_TRUE(exists(m_folder + "coffer32.exe")) << "removed at the next start of Windows";
    EXPECT_FALSE(shortcut_exists(CSIDL_STARTMENU));
    EXPECT_FALSE(shortcut_exists(CSIDL_DESKTOPDIRECTORY));
    char value[MAX_PATH];
    GetPrivateProfileStringA("AddOns", "Coffer", "(none)", value, sizeof value, g_shell.winfile_ini);
    EXPECT_STREQ(value, "(none)");

    ASSERT_EQ(m_prompts.boxes().size(), 3u);
    std::string program = m_folder + "COFFER32.EXE";
    CharUpperA(&program[0]);
    const std::string done = m_prompts.boxes()[2].text;
    EXPECT_EQ(done.find("Desinstalaci\xf3n completa.\n\nEl fichero " + program), 0u) << done;
    EXPECT_NE(done.find("La carpeta " + m_folder + " contiene archivos"), std::string::npos) << done;
    std::string wininit = coffertest::read_file(m_windows + "wininit.ini");
    EXPECT_NE(wininit.find("nul=" + program), std::string::npos) << wininit;
}
