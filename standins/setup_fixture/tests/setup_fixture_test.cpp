// setup.exe: started from a folder like an extracted archive, it records the files beside it
// and its command line, and while its hold file exists it keeps a window up.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testing/files.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"

namespace {

// Runs setup.exe as a child process and checks the record and window it produces. A test builds an
// install_folder, which copies the program beside a readme and names the log in the environment,
// then calls start() and hands the process to finish(). Variables must be set before start(),
// because the child copies the environment at that moment. The log and hold files lie next to the
// folder, not in it, so they do not appear among the recorded files.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct install_folder {
    std::string dir, log, hold;
    install_folder()
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = testenv::artifact_path("setup_fixture/" + name + "/x");
        dir.resize(dir.size() - 2);
        testenv::remove_tree(dir);
        CreateDirectoryA(dir.c_str(), nullptr);
        CopyFileA((testenv::bin_dir() + "\\setup.exe").c_str(), (dir + "\\setup.exe").c_str(), FALSE);
        std::ofstream(dir + "\\readme.txt") << "x";
        log = dir + ".log";
        hold = dir + ".hold";
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("SETUP_FIXTURE_LOG", log.c_str());
    }
    // Clears the variables the tests set themselves as well, so that one test's exit code or hold
    // file does not reach the next child.
    ~install_folder()
    {
        SetEnvironmentVariableA("SETUP_FIXTURE_LOG", nullptr);
        SetEnvironmentVariableA("SETUP_FIXTURE_HOLD", nullptr);
        SetEnvironmentVariableA("SETUP_FIXTURE_EXIT", nullptr);
    }
    PROCESS_INFORMATION start()
    {
        std::string exe = dir + "\\setup.exe", command = "\"" + exe + "\" /s";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        EXPECT_TRUE(CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));
        return pi;
    }
};

// Takes over the handles start() returned: they are closed here, so pi must not be used
// afterwards.
DWORD finish(PROCESS_INFORMATION &pi)
{
    DWORD code = (DWORD)-1;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

struct found_window {
    DWORD pid;
    HWND hwnd;
};
// Stores the match in the found_window behind lp; returning FALSE ends the enumeration, TRUE goes
// on to the next window.
BOOL CALLBACK find_own(HWND hwnd, LPARAM lp)
{
    auto *f = reinterpret_cast<found_window *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64];
    if (pid == f->pid && IsWindowVisible(hwnd) && GetClassNameA(hwnd, cls, sizeof cls) && strcmp(cls, "SetupFixture") == 0) {
        f->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

TEST(SetupFixture, RecordsWhereItRanAndWhatLayBesideIt)
{
    install_folder f;
    SetEnvironmentVariableA("SETUP_FIXTURE_EXIT", "4");
    PROCESS_INFORMATION pi = f.start();
    EXPECT_EQ(finish(pi), 4u);
    std::string exe = f.dir + "\\setup.exe";
    std::string expected = "run\ncmdline \"" + exe + "\" /s\ncwd " + f.dir + "\nexe " + exe + "\n";
    std::string record = read_file(f.log);
    // Only the beginning is compared as a whole, since the order of the file lines is up to the
    // file system.
    ASSERT_EQ(record.compare(0, expected.size(), expected), 0) << record;
    EXPECT_NE(record.find("file readme.txt\n"), std::string::npos);
    EXPECT_NE(record.find("file setup.exe\n"), std::string::npos);
    EXPECT_EQ(record.substr(record.size() - 7), "exit 4\n");
}

TEST(SetupFixture, StaysRunningWithAWindowWhileTheHoldFileExists)
{
    install_folder f;
    // The hold file has to exist before the start: setup.exe looks for it once before it decides
    // to open a window.
    std::ofstream(f.hold) << "x";
    SetEnvironmentVariableA("SETUP_FIXTURE_HOLD", f.hold.c_str());
    PROCESS_INFORMATION pi = f.start();
    found_window w = {pi.dwProcessId, nullptr};
    for (DWORD waited = 0; !w.hwnd && waited < 20000; waited += 50) {
        EnumWindows(find_own, reinterpret_cast<LPARAM>(&w));
        if (!w.hwnd)
            Sleep(50);   // polling for the window, bounded
    }
    ASSERT_NE(w.hwnd, nullptr);
    // A zero wait only asks whether the process has ended.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), (DWORD)WAIT_TIMEOUT);
    // Painted before the picture: the window's thread has handled a redraw once it answers.
    DWORD_PTR ignored;
    RedrawWindow(w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(SendMessageTimeoutA(w.hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored));
    testenv::save_screenshot(w.hwnd, "setup_fixture_running");
    // The program's 100 ms timer notices this and closes the window, which lets finish() return.
    DeleteFileA(f.hold.c_str());
    EXPECT_EQ(finish(pi), 0u);
    EXPECT_NE(read_file(f.log).find("exit 0\n"), std::string::npos);
}
