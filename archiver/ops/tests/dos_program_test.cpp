// The real coffer32.exe with the external archivers: an lzh extracted from the command line and
// Make .EXE from the menu run LHA (fakearc) through cy.com and a batch file; the recorded lines
// are the tables', the message box 609 shows, and the temp drive's root keeps nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ops_test_support.h"
#include "testing/message_pump.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

std::vector<std::string> root_run_files()
{
    std::vector<std::string> found;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("C:\\*", &fd);
    if (h == INVALID_HANDLE_VALUE)
        return found;
    do {
        for (const char *p : {"WD", "WO", "WP", "cy"})
            if (_strnicmp(fd.cFileName, p, strlen(p)) == 0)
                found.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return found;
}

// The recorded runs' argument lines ("<NAME>: arg arg ...").
std::vector<std::string> recorded_lines(const std::string &log)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.rfind("run ", 0) == 0)
            out.push_back(line.substr(4) + ":");
        else if (line.rfind("arg ", 0) == 0 && !out.empty())
            out.back() += " " + line.substr(line.find(' ', 4) + 1);
    }
    return out;
}

struct ProgramWorld {
    explicit ProgramWorld(const std::string &name)
    {
        root = "Software\\CofferOpsTests\\" + name + "\\Coffer";
        settings_set_root(root.c_str());
        delete_settings_key();
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", root.c_str());
        // an 8.3 folder: the lzh opens under its own name
        folder = "C:\\CDPROG";
        testenv::remove_tree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        CopyFileA((testenv::bin_dir() + "\\fakearc\\LHA.EXE").c_str(), (folder + "\\LHA.EXE").c_str(), FALSE);
        settings_write_string("Programs", "lha", (folder + "\\LHA.EXE").c_str(), kSettingsFile);
        archive = folder + "\\SAMPLE.LZH";
        CopyFileA(opstest::source_corpus("lzh/test_read_format_lha_header1.lzh").c_str(), archive.c_str(), FALSE);
        log = opstest::scratch_dir(name) + "\\fakearc.log";
        SetEnvironmentVariableA("FAKEARC_LOG", log.c_str());
        SetEnvironmentVariableA("FAKEARC_SCRIPT", (folder + "\\none.script").c_str());
        before = root_run_files();
    }
    ~ProgramWorld()
    {
        SetEnvironmentVariableA("FAKEARC_LOG", nullptr);
        SetEnvironmentVariableA("FAKEARC_SCRIPT", nullptr);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
        delete_settings_key();
        settings_set_root(nullptr);
    }
    std::string root, folder, archive, log;
    std::vector<std::string> before;
};

struct FoundBox {
    DWORD pid;
    const char *text;
    HWND box;
};

BOOL CALLBACK find_message_box(HWND w, LPARAM lp)
{
    auto *f = reinterpret_cast<FoundBox *>(lp);
    char cls[32] = "";
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    GetClassNameA(w, cls, sizeof cls);
    char text[256] = "";
    if (owner == f->pid && IsWindowVisible(w) && strcmp(cls, "#32770") == 0 &&
        GetDlgItemTextA(w, 0xFFFF, text, sizeof text) && strcmp(text, f->text) == 0) {
        f->box = w;
        return FALSE;
    }
    return TRUE;
}

// The process's message box showing exactly this text (another dialog of the program, such as
// the wait for the DOS run, is passed over).
HWND message_box_of(DWORD pid, const char *text)
{
    FoundBox f = {pid, text, nullptr};
    EnumWindows(find_message_box, reinterpret_cast<LPARAM>(&f));
    return f.box;
}

}  // namespace

// "coffer32 -e -o -j SAMPLE.LZH OUT": LHA gets the extract line of the table (overwrite, no folder
// names), the program ends with 0 and leaves no run file in C:\.
TEST(Coffer32DosProgram, CommandLineExtractOfAnLzhRunsLha)
{
    ProgramWorld w("dosprog-e");
    std::string out = w.folder + "\\OUT";
    CreateDirectoryA(out.c_str(), nullptr);
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe", "-e -o -j " + w.archive + " " + out));
    EXPECT_EQ(app.wait_for_exit(60000), 0);
    EXPECT_EQ(recorded_lines(opstest::read_file(w.log)),
              std::vector<std::string>{"LHA.EXE: e /c1 /m1 /n1 C:\\CDPROG\\SAMPLE.LZH C:\\CDPROG\\OUT\\"});
    EXPECT_EQ(root_run_files(), w.before);
}

// Make .EXE from the menu (command 65): LHA's "s /M1" line, then the real box 609.
TEST(Coffer32DosProgram, MakeExeFromTheMenu)
{
    ProgramWorld w("dosprog-x");
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe", w.archive));
    HWND main = app.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr);
    HWND list = GetDlgItem(main, 9999);
    ASSERT_TRUE(testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 20000));
    PostMessageA(main, WM_COMMAND, 65, 0);
    HWND box = nullptr;
    const char *expected = "Archivo auto-extra\xed" "ble SAMPLE.exe creado";
    ASSERT_TRUE(testenv::pump_until([&] { return (box = message_box_of(app.process_id(), expected)) != nullptr; },
                                    30000));
    char caption[64] = "";
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Coffer");
    EXPECT_TRUE(app.wait_until_painted(box));
    EXPECT_FALSE(testenv::save_screenshot(box, "coffer_make_exe_609").empty());
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(testenv::pump_until([&] { return !IsWindow(box); }, 20000));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
    EXPECT_EQ(recorded_lines(opstest::read_file(w.log)),
              std::vector<std::string>{"LHA.EXE: s /M1 C:\\CDPROG\\SAMPLE.LZH"});
    EXPECT_EQ(root_run_files(), w.before);
}
