// Make .EXE in the real coffer32.exe with the real makers beside it, driven as a user drives it:
// a zip, an lzh and an arj made by Debian's tools opened from the command line, Make .EXE chosen
// from the Actions menu by keyboard or by its accelerator Shift+K (input through SendInput), the
// program's "created" box answered with a click; the
// program then made is run and extracts every file byte-identical, and the zip's program still
// passes Debian's unzip -t. Screenshots: artifacts/screenshots/archivers_make_exe_*.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "coffer_driver.h"
#include "testing/coffer_settings.h"
#include "testing/fixtures.h"
#include "testing/files.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"
#include "testing/unix_tools.h"

namespace {

using e2e::Coffer;
using e2e::poll;

// Runs a program with its output in a file and waits (bounded) for it; its exit code, and the
// output in *output.
DWORD run_and_wait(const std::string &exe, const std::string &arguments, std::string *output)
{
    std::string log = exe + ".out";
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    DWORD code = 255;
    if (CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
            TerminateProcess(pi.hProcess, 255);
            ADD_FAILURE() << line << " did not end within 120 s";
        }
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        ADD_FAILURE() << "cannot start " << line << ": " << GetLastError();
    }
    CloseHandle(out);
    *output = e2e::read_bytes(log);
    DeleteFileA(log.c_str());
    return code;
}

// A fresh settings root with setup done, LHA and ARJ set to the stand-ins beside the program,
// the temporary folder on C: (the DOS runs' files go to its drive's root), and a short work
// folder holding the archives.
class MakeExeE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.set("Programs", "lha", testenv::bin_dir() + "\\LHA.EXE");
        settings.set("Programs", "arj", testenv::bin_dir() + "\\ARJ.EXE");
        fixtures = testenv::fixture_dir("archivers");
        work = "C:\\ME2E";
        testenv::remove_tree(work);
        CreateDirectoryA(work.c_str(), nullptr);
        settings.use_temp_folder(work + "\\TMP");
    }
    void TearDown() override
    {
        if (program)
            program.reset();
    }

    Coffer &start(const std::string &archive)
    {
        EXPECT_TRUE(app.start("coffer32.exe", archive));
        HWND main = app.wait_for_window("CofferWClass", 60000);
        EXPECT_NE(main, nullptr) << "no main window";
        program.reset(new Coffer(app.process_id()));
        EXPECT_TRUE(main && program->attach(main));
        return *program;
    }

    testenv::CofferSettings settings{"archivers_e2e"};
    testenv::ProgramRunner app;
    std::unique_ptr<Coffer> program;
    std::string fixtures, work;
};

}  // namespace

TEST_F(MakeExeE2E, MenuOrShiftKMakesAProgramThatExtractsTheArchive)
{
    const struct {
        const char *fixture, *as;
        bool by_menu;
    } cases[] = {{"zip\\plain.zip", "PLAIN.ZIP", true},
                 {"lzh\\level2.lzh", "LEVEL2.LZH", false},
                 {"arj\\m1.arj", "M1.ARJ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.as);
        std::string archive = work + "\\" + c.as;
        ASSERT_TRUE(CopyFileA((fixtures + "\\" + c.fixture).c_str(), archive.c_str(), FALSE)) << "fixture missing";
        std::string base = std::string(c.as).substr(0, std::string(c.as).rfind('.'));
        std::string exe = work + "\\" + base + ".EXE";

        Coffer &coffer = start(archive);
        ASSERT_TRUE(poll([&] { return coffer.row_of("small.txt") >= 0; })) << "not listed" << coffer.describe();
        coffer.bring_to_front(coffer.main());
        if (c.by_menu) {
            // "A&cciones" opens on its first entry; "Crear Archivo  .Exe" is the tenth
            Coffer::key('C', {VK_MENU});
            for (int i = 0; i < 9; i++)
                Coffer::key(VK_DOWN);
            Coffer::key(VK_RETURN);
        } else {
            Coffer::key('K', {VK_SHIFT});
        }
        HWND box = coffer.wait_message_box("Archivo auto-extra\xed" "ble " + base + ".exe creado", 60000);
        ASSERT_NE(box, nullptr) << "no \"creado\" box" << coffer.describe();
        app.wait_until_painted(box, 20000);
        testenv::save_screenshot(box, std::string("archivers_make_exe_") + base);
        coffer.bring_to_front(box);
        Coffer::click_control(GetDlgItem(box, IDOK));
        EXPECT_TRUE(poll([&] { return !IsWindow(box) || !IsWindowVisible(box); })) << "the box stayed";
        coffer.bring_to_front(coffer.main());
        Coffer::key(VK_F4, {VK_MENU});
        EXPECT_EQ(app.wait_for_exit(60000), 0) << "the program did not end after Alt+F4";
        program.reset();

        // the zip maker runs on its own after the box: its program appears when whole
        ASSERT_TRUE(poll([&] { return GetFileAttributesA(exe.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000))
            << exe << " was not made within 60 s";
        std::string out = work + "\\OUT" + base, output;
        EXPECT_EQ(run_and_wait(exe, out, &output), 0u) << output;
        EXPECT_EQ(e2e::diff_trees(fixtures + "\\src", out), "") << output;
        if (c.as[std::string(c.as).size() - 1] == 'P') {
            std::string tested = testenv::run_unix_tool("unzip", {"-t", testenv::unix_path(exe)});
            EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
        }
    }
}
