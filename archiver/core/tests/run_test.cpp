// Running programs from the main window of the test process: the wait for a real child program
// (fx_child, which lives until the test lets it go), the DOS stub cy.com, the scanner stand-ins
// cyscan.exe (Windows) and cyscand.exe (console), opening files with their association.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "recording_hooks.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/common/services.h"
#include "core_test_util.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"
#include "resource_ids.h"
#include "archiver/core/run/run.h"
#include "archiver/core/settings/options.h"
#include "testing/files.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"

namespace {

std::string temp_dir()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return temp;
}

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void touch(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
}

void write_text(const std::string &path, const std::string &text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr);
    CloseHandle(h);
}

// Waits (bounded, 20 s) on a helper thread until the condition holds.
bool wait_for(const std::function<bool()> &done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 20000)
            return false;
        Sleep(20);
    }
    return true;
}

// The status bar's first part, read from another thread through the window.
std::string status_text_from_other_thread()
{
    HWND bar = g_status.window();
    DWORD_PTR len = 0;
    if (!bar || !SendMessageTimeoutA(bar, SB_GETTEXTLENGTHA, 0, 0, SMTO_NORMAL, 5000, &len))
        return "";
    std::string text(LOWORD(len) + 1, '\0');
    DWORD_PTR ignored;
    SendMessageTimeoutA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, 5000, &ignored);
    return text.c_str();
}

bool shows_running_child(void)
{
    return status_text_from_other_thread().find("Coffer ejecutando fx_child.exe") != std::string::npos;
}

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        ops_reset_hooks();
        init_program_folder();
        static bool registered = register_main_window_class(g_coffer.instance);
        ASSERT_TRUE(registered);
        ASSERT_TRUE(create_main_window(g_coffer.instance, nullptr, SW_SHOWNORMAL, nullptr));
        m_main = g_coffer.main_window;
        ShowWindow(m_main, SW_SHOWNORMAL);
        m_dir = temp_dir() + "coffer-run-" + std::to_string(GetCurrentProcessId()) + "\\";
        testenv::remove_tree(m_dir);
        CreateDirectoryA(m_dir.c_str(), nullptr);
        g_dos_status_file[0] = 0;
    }
    void TearDown() override
    {
        if (IsWindow(m_main))
            DestroyWindow(m_main);
        testenv::pump_idle();
        testenv::remove_tree(m_dir);
        ops_reset_hooks();
        g_dos_status_file[0] = 0;
    }
    std::string child(const std::string &args) const
    {
        return "\"" + testenv::bin_dir() + "\\fx_child.exe\" " + args;
    }
    coffertest::ScratchSettings m_settings{"run"};
    coffertest::PromptRecorder m_prompts;
    HWND m_main = nullptr;
    std::string m_dir;
};

}  // namespace

// While the child runs the window answers other threads, shows 396 and is busy; the child's end
// ends the wait and the window is idle again.
TEST_F(RunFixture, WaitKeepsTheWindowAnswering)
{
    const std::string stop = m_dir + "stop";
    std::atomic<bool> seen_running{false}, answered{false}, busy{false};
    std::thread helper([&] {
        seen_running = wait_for(shows_running_child);
        DWORD_PTR result;
        answered = SendMessageTimeoutA(m_main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
        busy = GetPropA(m_main, "busy") == reinterpret_cast<HANDLE>(1);
        touch(stop);
    });
    bool started = run_program_and_wait(false, nullptr, child("hidden \"" + stop + "\"").c_str(), nullptr,
                                        SW_SHOWNORMAL);
    helper.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(seen_running);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(busy);
    EXPECT_EQ(g_coffer.busy_count, 0);
    EXPECT_EQ(GetPropA(m_main, "busy"), reinterpret_cast<HANDLE>(2));
    EXPECT_EQ(status_text_from_other_thread().find("Coffer ejecutando"), std::string::npos);
}

// A program that cannot start gives the system's error text and false.
TEST_F(RunFixture, StartFailureIsReported)
{
    const std::string missing = m_dir + "missing.exe";
    EXPECT_FALSE(run_program_and_wait(false, nullptr, missing.c_str(), nullptr, SW_SHOWNORMAL));
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_EQ(g_coffer.busy_count, 0);
}

// A click on the window asks (dialog 400); "Detener espera" stops waiting while the child runs
// on. The end of that abandoned child, arriving during the next wait, does not end it.
TEST_F(RunFixture, StoppedWaitAndTheLateEndOfItsChild)
{
    const std::string stop_a = m_dir + "stop-a", stop_b = m_dir + "stop-b";
    testenv::DialogDriver driver;
    driver.WaitUntil([](testenv::DialogDriver &) { return g_coffer.busy_count > 0; }, "the wait began")
        .Check([&](testenv::DialogDriver &) { PostMessageA(m_main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); },
               "a click on the list")
        .WaitDialogId(IDD_WAIT)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_NE(d.Text(IDC_WAIT_TEXT).find("fx_child.exe"), std::string::npos) << d.Text(IDC_WAIT_TEXT);
            testenv::save_screenshot(d.Dialog(), "coffer_run_wait_400");
        }, "names the program")
        .Click(IDOK)
        .ExpectClosed();
    INT_PTR started = driver.Run([&] {
        return INT_PTR(run_program_and_wait(false, nullptr, child("hidden \"" + stop_a + "\"").c_str(), nullptr,
                                            SW_SHOWNORMAL));
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(exists(stop_a));   // the first child still runs

    const LONG dropped = run_dropped_ends();
    std::atomic<bool> late_end_dropped{false};
    std::atomic<bool> second_done{false}, second_waiting_after_late_end{false};
    std::thread helper([&] {
        wait_for(shows_running_child);
        touch(stop_a);
        late_end_dropped = wait_for([&] { return run_dropped_ends() > dropped; });
        second_waiting_after_late_end = !second_done;
        touch(stop_b);
    });
    bool second = run_program_and_wait(false, nullptr, child("hidden \"" + stop_b + "\"").c_str(), nullptr,
                                       SW_SHOWNORMAL);
    second_done = true;
    helper.join();
    EXPECT_TRUE(second);
    EXPECT_TRUE(late_end_dropped);
    EXPECT_TRUE(second_waiting_after_late_end);
}

// A child without a window at first is looked for again by timer 105 until its window shows.
TEST_F(RunFixture, WindowShownLaterIsFoundByTheTimer)
{
    const std::string show = m_dir + "show", stop = m_dir + "stop";
    std::atomic<bool> none_at_first{false}, found{false};
    std::string title;
    std::thread helper([&] {
        wait_for(shows_running_child);
        none_at_first = run_waited_window() == nullptr;
        touch(show);
        found = wait_for([] { return run_waited_window() != nullptr; });
        if (HWND w = run_waited_window()) {
            char text[64] = "";
            GetWindowTextA(w, text, sizeof text);
            title = text;
        }
        touch(stop);
    });
    EXPECT_TRUE(run_program_and_wait(false, nullptr,
                                     child("late-window \"" + show + "\" \"" + stop + "\"").c_str(), nullptr,
                                     SW_SHOWNORMAL));
    helper.join();
    EXPECT_TRUE(none_at_first);
    EXPECT_TRUE(found);
    EXPECT_EQ(title, "fx child");
}

// Program paths with blanks: the program is split off honouring its quotes.
TEST(RunSplit, ProgramAndArgumentsHonourQuotes)
{
    struct Case {
        const char *line, *program, *arguments;
    } cases[] = {
        {"notepad.exe a.txt", "notepad.exe", "a.txt"},
        {"\"C:\\Program Files\\Scan\\scan.exe\" /s \"C:\\a b\"", "C:\\Program Files\\Scan\\scan.exe",
         "/s \"C:\\a b\""},
        {"  prog", "prog", ""},
        {"\"C:\\x y\\p.exe\"", "C:\\x y\\p.exe", ""},
    };
    for (const Case &c : cases) {
        std::string program, arguments;
        split_program_and_arguments(c.line, &program, &arguments);
        EXPECT_EQ(program, c.program) << c.line;
        EXPECT_EQ(arguments, c.arguments) << c.line;
    }
}

namespace {

std::vector<std::string> g_shell_calls;

HINSTANCE WINAPI record_shell_execute(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT)
{
    g_shell_calls.push_back(std::string(verb ? verb : "(default)") + " " + file);
    return reinterpret_cast<HINSTANCE>(42);
}

}  // namespace

// A .reg file opened ("open" or the default verb) asks caution 1419 first; Cancel opens nothing.
// Another verb or another type opens without asking.
TEST_F(RunFixture, RegFileAsksBeforeOpening)
{
    auto saved = g_shell_execute;
    g_shell_execute = record_shell_execute;
    struct Case {
        const char *file, *verb;
        bool asks;
    } cases[] = {
        {"C:\\x\\settings.reg", "open", true},
        {"C:\\x\\SETTINGS.REG", nullptr, true},
        {"C:\\x\\settings.reg", "edit", false},
        {"C:\\x\\notes.txt", "open", false},
    };
    for (const Case &c : cases) {
        g_shell_calls.clear();
        testenv::DialogDriver driver;
        if (c.asks) {
            driver.WaitDialogId(IDD_CAUTION)
                .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_run_reg_1419"); },
                       "screenshot")
                .Click(IDCANCEL)
                .ExpectClosed();
        }
        EXPECT_EQ(driver.Run([&] { return INT_PTR(open_or_run_file(true, m_main, nullptr, c.file, SW_SHOWNORMAL,
                                                                     false, c.verb)); }),
                  c.asks ? 0 : 1);
        EXPECT_TRUE(driver.Succeeded()) << c.file << " " << driver.Report();
        EXPECT_EQ(g_shell_calls.size(), c.asks ? 0u : 1u) << c.file;
    }
    g_shell_execute = saved;
}

// Start failures name the file: code 2 gives 548, others 393 with the code; a real WinExec of a
// missing program reports 548.
TEST_F(RunFixture, RunErrorsNameTheFile)
{
    report_run_error(m_main, "C:\\x\\viewer.exe", 2);
    report_run_error(m_main, "C:\\x\\viewer.exe", 5);
    const std::string missing = m_dir + "missing-viewer.exe";
    open_or_run_file(false, m_main, missing.c_str(), missing.c_str(), SW_SHOWNORMAL, false, nullptr);
    ASSERT_EQ(m_prompts.boxes().size(), 3u);
    EXPECT_EQ(m_prompts.boxes()[0].text.find("No se encontr"), 0u) << m_prompts.boxes()[0].text;
    EXPECT_NE(m_prompts.boxes()[0].text.find(" C:\\x\\viewer.exe"), std::string::npos);
    EXPECT_NE(m_prompts.boxes()[1].text.find("Error de Windows 5 al ejecutar C:\\x\\viewer.exe"), std::string::npos)
        << m_prompts.boxes()[1].text;
    EXPECT_NE(m_prompts.boxes()[2].text.find(" " + missing), std::string::npos)
        << m_prompts.boxes()[2].text;
}

// Plain text: more than 5 bytes, not RTF, only printable characters and TAB LF FF CR in the
// first 80 bytes.
TEST_F(RunFixture, PlainTextFiles)
{
    struct Case {
        const char *name;
        std::string bytes;
        bool text;
    } cases[] = {
        {"letter", "Querido amigo:\r\n\tHola.\f\r\n", true},
        {"rtf", "{\\rtf1\\ansi hello}", false},
        {"short", "Hola.", false},
        {"six", "Hola..", true},
        {"nul", std::string("Hola\0mundo", 10), false},
        {"binary-after-80", std::string(80, 'a') + std::string("\x01\x02", 2), true},
        {"escape-at-79", std::string(79, 'a') + "\x1b", false},
    };
    for (const Case &c : cases) {
        const std::string path = m_dir + c.name + ".doc";
        write_text(path, c.bytes);
        EXPECT_EQ(is_plain_text_file(path.c_str()), c.text) << c.name;
    }
    EXPECT_FALSE(is_plain_text_file((m_dir + "none.doc").c_str()));
    EXPECT_EQ(smart_doc_command("notepad", "C:\\t\\a.doc"), "notepad C:\\t\\a.doc");
    EXPECT_EQ(smart_doc_command("C:\\Program Files\\V\\v.exe", "C:\\t\\a.doc"),
              "\"C:\\Program Files\\V\\v.exe\" C:\\t\\a.doc");
    EXPECT_EQ(smart_doc_command("notepad", "C:\\my docs\\a.doc"), "notepad \"C:\\my docs\\a.doc\"");
}

// The DOS command: 128 characters or more are refused (395); a shorter one runs through cy.com,
// which writes the command's exit code into the status file.
TEST_F(RunFixture, DosCommandThroughTheStub)
{
    g_ops.archive_open = [] { return true; };
    const std::string batch = m_dir + "job.bat";
    const std::string out = m_dir + "job.out";
    write_text(batch, "@echo off\r\necho ran> \"" + out + "\"\r\nexit /b 3\r\n");
    const std::string status = m_dir + "status";
    lstrcpynA(g_dos_status_file, status.c_str(), MAX_PATH);

    std::string too_long = batch + " ";
    too_long.resize(128, 'x');
    lstrcpynA(g_coffer.command, too_long.c_str(), sizeof g_coffer.command);
    EXPECT_EQ(run_dos_command(true), -1);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_EQ(m_prompts.boxes()[0].text.find("Orden DOS demasiado larga:\n" + too_long), 0u);
    EXPECT_FALSE(exists(status));

    ASSERT_LT(batch.size(), 128u);
    lstrcpynA(g_coffer.command, batch.c_str(), sizeof g_coffer.command);
    EXPECT_EQ(run_dos_command(true), 3);
    EXPECT_EQ(coffertest::without_cr(coffertest::read_file(out)), "ran\n");
    EXPECT_EQ(coffertest::read_file(status).substr(0, 1), "3");
    EXPECT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_EQ(g_coffer.busy_count, 0);

    g_ops.archive_open = [] { return false; };
    EXPECT_EQ(run_dos_command(true), -1);   // nothing without an open archive
}

// The archivers' batches through cy.com, to fakearc standing for the archiver: what the program
// is given (arguments, the folder the batch moves to, its OEM bytes as the interpreter reads
// them, "%%" as one "%"), its exit code in the status file and its output in the output file
// beside a "WD" status file, whether cy.com runs the line itself or hands the batch on (a
// program named without its folder, a redirection).
TEST_F(RunFixture, ArchiverBatchesRunAsTheInterpreterRunsThem)
{
    g_ops.archive_open = [] { return true; };
    const std::string fakearc = testenv::bin_dir() + "\\fakearc\\LHA.EXE";
    const std::string blank_dir = m_dir + "two words\\";
    const std::string work = m_dir + "work";
    CreateDirectoryA(blank_dir.c_str(), nullptr);
    CreateDirectoryA(work.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(fakearc.c_str(), (m_dir + "LHA.EXE").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(fakearc.c_str(), (blank_dir + "ARJ.EXE").c_str(), FALSE));
    const std::string log = m_dir + "fakearc.log";
    SetEnvironmentVariableA("FAKEARC_LOG", log.c_str());
    SetEnvironmentVariableA("FAKEARC_SCRIPT", (m_dir + "fakearc.script").c_str());
    write_text(m_dir + "fakearc.script", "lha 3 LHA said this\narj 0 ARJ said that\n");
    char short_work[MAX_PATH] = "";
    GetShortPathNameA(work.c_str(), short_work, sizeof short_work);
    // a name with an OEM byte (0x82, e acute in the DOS code pages) as the archiver gets it
    wchar_t wide[8] = {};
    MultiByteToWideChar(CP_OEMCP, 0, "caf\x82", 4, wide, 8);
    char acp[16] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, acp, sizeof acp, nullptr, nullptr);

    const std::string lha = m_dir + "LHA.EXE";
    const struct {
        const char *what;
        std::string batch;
        std::vector<std::string> args;
        std::string folder;   // where it ran, "" for any
        int status;
        std::string output;
    } cases[] = {
        {"the program's line", "@echo off\n" + lha + " e /x1 /m1 C:\\A.LZH C:\\OUT\\", {"e", "/x1", "/m1", "C:\\A.LZH", "C:\\OUT\\"},
         "", 3, "LHA said this"},
        {"into a folder", "@echo off\nC:\n" "cd " + std::string(short_work) + "\n" + lha + " t A.LZH", {"t", "A.LZH"},
         work, 3, "LHA said this"},
        {"a percent sign", "@echo off\n" + lha + " e C:\\100%%\\A.LZH", {"e", "C:\\100%\\A.LZH"}, "", 3, "LHA said this"},
        {"an OEM name", "@echo off\n" + lha + " t C:\\caf\x82.lzh", {"t", std::string("C:\\") + acp + ".lzh"}, "", 3,
         "LHA said this"},
        {"a quoted program", "@echo off\n\"" + blank_dir + "ARJ.EXE\" t -i C:\\A.ARJ", {"t", "-i", "C:\\A.ARJ"}, "",
         0, "ARJ said that"},
        {"a program named alone", "@echo off\nC:\ncd " + std::string(short_work) + "\n..\\LHA.EXE l A.LZH",
         {"l", "A.LZH"}, work, 3, "LHA said this"},
        {"a redirection", "@echo off\n" + lha + " l A.LZH > " + m_dir + "redirected", {"l", "A.LZH"}, "", 3, ""},
    };
    const std::string batch = m_dir + "cy1.bat";
    const std::string status = m_dir + "WD1";
    const std::string output = m_dir + "WO1";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(log.c_str());
        DeleteFileA(output.c_str());
        write_text(batch, c.batch);
        lstrcpynA(g_dos_status_file, status.c_str(), MAX_PATH);
        lstrcpynA(g_coffer.command, batch.c_str(), sizeof g_coffer.command);
        EXPECT_EQ(run_dos_command(true), c.status);
        g_dos_status_file[0] = 0;
        std::string record = coffertest::read_file(log);
        std::string expected;
        for (size_t i = 0; i < c.args.size(); i++)
            expected += "arg " + std::to_string(i + 1) + " " + c.args[i] + "\n";
        EXPECT_NE(record.find(expected), std::string::npos) << record;
        if (!c.folder.empty()) {
            size_t at = record.find("cwd ");
            std::string cwd = at == std::string::npos ? "" : record.substr(at + 4, record.find('\n', at) - at - 4);
            char long_cwd[MAX_PATH] = "";
            GetLongPathNameA(cwd.c_str(), long_cwd, sizeof long_cwd);
            EXPECT_EQ(lstrcmpiA(long_cwd, c.folder.c_str()), 0) << record;
        }
        EXPECT_EQ(coffertest::without_cr(coffertest::read_file(output)).find(c.output), 0u)
            << coffertest::read_file(output);
    }
    EXPECT_EQ(coffertest::without_cr(coffertest::read_file(m_dir + "redirected")), "LHA said this\n");
    SetEnvironmentVariableA("FAKEARC_LOG", nullptr);
    SetEnvironmentVariableA("FAKEARC_SCRIPT", nullptr);
}

// The scanner's parameters from its pattern.
TEST(RunScan, ParametersFromThePattern)
{
    struct Case {
        const char *scanner, *pattern, *folder, *expected;
        bool response, wscan;
    } cases[] = {
        {"C:\\av\\SCAN.EXE", "/nomem *.* /all /sub /report %f", "C:\\t\\cy1",
         "/nomem C:\\t\\cy1\\*.* /all /sub /report C:\\t\\r1", true, false},
        {"C:\\av\\MSAV.EXE", "*.* /s", "C:\\t\\cy1", "C:\\t\\cy1 /s", false, false},
        {"C:\\av\\wncpav.exe", "*.*", "C:\\t\\cy1\\", "C:\\t\\cy1", false, false},
        {"C:\\av\\SCAN32.EXE", "%d /autoscan /nosplash", "C:\\t\\cy1", "C:\\t\\cy1 /autoscan /nosplash", false, false},
        {"C:\\av\\WSCAN.EXE", "%wscan", "C:\\t\\cy1", "/LOAD C:\\t\\r1", true, true},
        {"C:\\av\\X.EXE", "", "C:\\t\\cy1", "C:\\t\\cy1\\*.*", false, false},
        {"C:\\av\\X.EXE", "/quiet", "C:\\t\\cy1\\", "/quiet C:\\t\\cy1\\*.*", false, false},
        {"C:\\av\\X.EXE", "%d /s", "C:\\my temp\\cy1", "\"C:\\my temp\\cy1\" /s", false, false},
        {"C:\\av\\X.EXE", "*.*", "C:\\my temp\\cy1", "\"C:\\my temp\\cy1\\*.*\"", false, false},
    };
    for (const Case &c : cases) {
        bool response = false, wscan = false;
        EXPECT_EQ(scan_parameters(c.scanner, c.pattern, c.folder, "C:\\t\\r1", &response, &wscan), c.expected)
            << c.scanner << " " << c.pattern;
        EXPECT_EQ(response, c.response) << c.pattern;
        EXPECT_EQ(wscan, c.wscan) << c.pattern;
    }
}

namespace {

// Files the scan's extraction hook writes into its folder.
bool extract_two_files(HWND, const char *folder)
{
    ops_recorded_calls().push_back(std::string("extract_all_to ") + folder);
    std::string base = folder;
    if (base.back() != '\\')
        base += '\\';
    write_text(base + "a.txt", "hola");
    CreateDirectoryA((base + "sub").c_str(), nullptr);
    write_text(base + "sub\\b.txt", "adios");
    return true;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    std::string t = coffertest::without_cr(text);
    while (start < t.size()) {
        size_t end = t.find('\n', start);
        if (end == std::string::npos)
            end = t.size();
        out.push_back(t.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string value_of(const std::vector<std::string> &lines, const std::string &key)
{
    for (const std::string &line : lines)
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return line.substr(key.size() + 1);
    return "";
}

std::string s_archive;

class ScanFixture : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        m_log = m_dir + "scan.log";
        SetEnvironmentVariableA("CYSCAN_LOG", m_log.c_str());
        // a temporary folder with a blank: the scanned folder and the batch file live there
        const std::string prefix = m_dir + "scan tmp\\";
        CreateDirectoryA(prefix.c_str(), nullptr);
        lstrcpynA(g_coffer.temp_prefix, prefix.c_str(), MAX_PATH);
        g_ops.archive_open = [] { return true; };
        s_archive = m_dir + "sample.zip";
        touch(s_archive);
        g_ops.archive_path = [] { return s_archive.c_str(); };
        g_ops.extract_all_to = extract_two_files;
        run_install_hooks();   // as the program does
        ops_recorded_calls().clear();
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("CYSCAN_LOG", nullptr);
        RunFixture::TearDown();
    }
    void configure(const std::string &scanner, const char *pattern)
    {
        settings_write_string("Programs", "scan", scanner.c_str(), kSettingsFile);
        settings_write_string("Programs", "scanp", pattern, kSettingsFile);
    }
    std::vector<std::string> temp_entries() const
    {
        std::vector<std::string> out;
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((std::string(g_coffer.temp_prefix) + "*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        do {
            if (!is_dot_entry(data.cFileName))
                out.push_back(data.cFileName);
        } while (FindNextFileA(h, &data));
        FindClose(h);
        return out;
    }
    std::string m_log;
};

}  // namespace

// Command 66 with a Windows scanner: the archive extracted into a new folder of the temporary
// folder, the scanner given that folder (quoted: it holds a blank), the result dialog 1600, the
// folder removed and the archive opened again.
TEST_F(ScanFixture, WindowsScannerScansTheExtractedArchive)
{
    configure(testenv::bin_dir() + "\\cyscan.exe", "*.* /s");
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_SCAN_DONE)
        .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_scan_done_1600"); },
               "screenshot")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        SendMessageA(m_main, WM_COMMAND, IDM_VIRUS_SCAN, 0);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    auto lines = lines_of(coffertest::read_file(m_log));
    const std::string folder = value_of(lines, "folder");
    ASSERT_FALSE(folder.empty()) << coffertest::read_file(m_log);
    EXPECT_EQ(folder.rfind(g_coffer.temp_prefix, 0), 0u) << folder;
    EXPECT_EQ(value_of(lines, "args"), "\"" + folder + "\\*.*\" /s");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "file a.txt"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "file sub\\b.txt"), lines.end());
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(temp_entries().empty());
    ASSERT_FALSE(ops_recorded_calls().empty());
    EXPECT_EQ(ops_recorded_calls().back(), "open_file " + s_archive);
    EXPECT_TRUE(m_prompts.boxes().empty());
}

// A console scanner runs through a batch file made in the temporary folder and deleted after;
// a found signature still counts as a completed scan.
TEST_F(ScanFixture, ConsoleScannerRunsThroughABatchFile)
{
    configure(testenv::bin_dir() + "\\cyscand.exe", "%d");
    const std::string folder = std::string(g_coffer.temp_prefix) + "direct";
    CreateDirectoryA(folder.c_str(), nullptr);
    write_text(folder + "\\eicar.com", "X5O!P%@AP[4\\PZX54(P^)7CC)7}");
    EXPECT_TRUE(run_virus_scanner(folder.c_str(), true));
    auto lines = lines_of(coffertest::read_file(m_log));
    EXPECT_EQ(value_of(lines, "folder"), folder) << coffertest::read_file(m_log);
    EXPECT_EQ(value_of(lines, "result"), "1");
    EXPECT_EQ(temp_entries(), std::vector<std::string>{"direct"});
    EXPECT_TRUE(m_prompts.boxes().empty()) << m_prompts.boxes()[0].text;
}

// Refusals: no scanner found (61751, nothing extracted); a running "Norton AntiVirus" (625);
// the result dialog cancelled is no failure message.
TEST_F(ScanFixture, ScannerRefusals)
{
    configure(m_dir + "noscanner.exe", "*.*");
    virus_scan_command(m_main);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_EQ(m_prompts.boxes()[0].text.find("Programa no encontrado: " + m_dir + "noscanner.exe"), 0u);
    EXPECT_TRUE(ops_recorded_calls().empty());

    const std::string navw = m_dir + "NAVW32.EXE";
    ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\cyscan.exe").c_str(), navw.c_str(), FALSE));
    configure(navw, "*.* /s");
    HWND norton = CreateWindowA("STATIC", "Norton AntiVirus", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    EXPECT_FALSE(run_virus_scanner(m_dir.c_str(), true));
    DestroyWindow(norton);
    ASSERT_EQ(m_prompts.boxes().size(), 2u);
    EXPECT_EQ(m_prompts.boxes()[1].text.find("Norton AntiVirus ya est\xe1 en marcha"), 0u);
    EXPECT_FALSE(exists(m_log));

    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_SCAN_DONE).Click(IDCANCEL).ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return INT_PTR(run_virus_scanner(m_dir.c_str(), true)); }), 0);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(m_prompts.boxes().size(), 2u);   // no 61752 after a cancel
    EXPECT_TRUE(exists(m_log));
}

// The shell road (ShellExecuteEx with "Open") waits for the program as CreateProcess does; the
// program's path holds no blank here but is quoted, as a configured path may be.
TEST_F(RunFixture, ShellRoadWaitsToo)
{
    const std::string stop = m_dir + "stop";
    std::atomic<bool> seen_running{false};
    std::thread helper([&] {
        seen_running = wait_for(shows_running_child);
        touch(stop);
    });
    EXPECT_TRUE(run_program_and_wait(true, m_main, child("hidden \"" + stop + "\"").c_str(), m_dir.c_str(),
                                     SW_SHOWNORMAL));
    helper.join();
    EXPECT_TRUE(seen_running);
    EXPECT_EQ(g_coffer.busy_count, 0);
}

namespace {

std::vector<std::string> g_exec_calls;

UINT WINAPI record_win_exec(LPCSTR command, UINT)
{
    g_exec_calls.push_back(command);
    return 33;
}

}  // namespace

// Viewing an extracted file: a plain-text ".doc" goes to the configured viewer under "SmartDoc"
// (quoted paths); notepad on a non-text file asks 1279 first (Cancel: nothing runs); without a
// viewer the association opens it.
TEST_F(RunFixture, ViewerChoices)
{
    auto saved_exec = g_win_exec;
    auto saved_shell = g_shell_execute;
    g_win_exec = record_win_exec;
    g_shell_execute = record_shell_execute;
    const std::string text_doc = m_dir + "nota.doc", binary = m_dir + "image.bin";
    write_text(text_doc, "Querido amigo, hola.\r\n");
    write_text(binary, std::string("\x89PNG\r\n\x1a\n\0\0", 10));

    g_options.smart_doc = 1;
    lstrcpynA(g_settings.viewer, "C:\\Program Files\\Visor\\visor.exe", MAX_PATH);
    view_file_with_viewer(m_main, text_doc.c_str(), true);
    ASSERT_EQ(g_exec_calls.size(), 1u);
    EXPECT_EQ(g_exec_calls[0], "\"C:\\Program Files\\Visor\\visor.exe\" " + text_doc);

    lstrcpynA(g_settings.viewer, "notepad", MAX_PATH);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CAUTION).Click(IDCANCEL).ExpectClosed();
    driver.Run([&] {
        view_file_with_viewer(m_main, binary.c_str(), false);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(g_exec_calls.size(), 1u) << "nothing ran after Cancel";

    g_settings.viewer[0] = 0;
    g_shell_calls.clear();
    view_file_with_viewer(m_main, binary.c_str(), false);
    EXPECT_EQ(g_shell_calls, std::vector<std::string>{"(default) " + binary});

    g_win_exec = saved_exec;
    g_shell_execute = saved_shell;
}

// The child ends while the wait dialog is up: its end reaches the window through the dialog's
// loop, and the wait ends as soon as the dialog closes (it does not wait for an end already gone).
TEST_F(RunFixture, EndWhileTheWaitDialogIsUp)
{
    const std::string stop = m_dir + "stop";
    const UINT noted_before = run_last_noted_end();
    testenv::DialogDriver driver;
    driver.WaitUntil([](testenv::DialogDriver &) { return g_coffer.busy_count > 0; }, "the wait began")
        .Check([&](testenv::DialogDriver &) { PostMessageA(m_main, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)); },
               "a right click")
        .WaitDialogId(IDD_WAIT)
        .Check([&](testenv::DialogDriver &) { touch(stop); }, "the child ends")
        .WaitUntil([&](testenv::DialogDriver &) { return run_last_noted_end() != noted_before; },
                   "its end reached the window")
        .Click(IDCANCEL)   // "Activado": bring the program forward, go on waiting
        .ExpectClosed();
    INT_PTR started = driver.Run([&] {
        return INT_PTR(run_program_and_wait(false, nullptr, child("hidden \"" + stop + "\"").c_str(), nullptr,
                                            SW_SHOWNORMAL));
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(g_coffer.busy_count, 0);
}
