// fakearc under each installed name: what it records (command line, arguments, response and
// list files byte for byte) and how it answers (scripted exit code and output).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testing/files.h"
#include "testing/fixtures.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison and not as an error of its own. Binary mode keeps CR LF pairs as they lie on disk.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode writes "\r\n" as the two bytes 0d 0a, which the hex expectations below count on. The
// temporary stream closes at the end of the statement, so a program started next can open the
// file.
void write_file(const std::string &path, const std::string &data) { std::ofstream(path, std::ios::binary) << data; }

// Gives each test a folder of its own and points fakearc at a log and a script inside it. The
// script file does not exist until a test writes it, so by default fakearc answers exit 0 and no
// output.
class FakeArc : public ::testing::Test {
protected:
    std::string dir, log, script;
    // Numbers the captured output files, so a second run in one test gets stdout2.txt and leaves
    // stdout1.txt as it was.
    int runs = 0;
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = testenv::artifact_path("fakearc/" + name + "/x");
        // Cuts the "/x" off again, leaving the test's folder without a trailing separator. The
        // recorded "cwd" line is compared with this string, so it must have the form
        // GetCurrentDirectoryA returns.
        dir.resize(dir.size() - 2);
        // fakearc appends to its log, so a log left by an earlier run would break the comparisons
        // of the whole text.
        testenv::remove_tree(dir);
        CreateDirectoryA(dir.c_str(), nullptr);
        log = dir + "\\run.log";
        script = dir + "\\answers.script";
        // Set in the test process itself; run() passes no environment block, so the child inherits
        // these values.
        SetEnvironmentVariableA("FAKEARC_LOG", log.c_str());
        SetEnvironmentVariableA("FAKEARC_SCRIPT", script.c_str());
    }
    void TearDown() override
    {
        // A null value deletes the variable, so nothing carries over into the next test.
        SetEnvironmentVariableA("FAKEARC_LOG", nullptr);
        SetEnvironmentVariableA("FAKEARC_SCRIPT", nullptr);
    }

    /* Runs bin\<program> (or a program given by its full path) with the arguments in dir; its
     * exit code, standard output in *out. */
    DWORD run(const std::string &program, const std::string &args, std::string *out = nullptr)
    {
        std::string exe = program.find('\\') == std::string::npos ? testenv::bin_dir() + "\\fakearc\\" + program : program;
        // The program path is quoted because it may hold blanks. The arguments follow untouched,
        // since fakearc records the raw command line.
        std::string command = "\"" + exe + "\" " + args;
        std::string out_path = dir + "\\stdout" + std::to_string(++runs) + ".txt";
        // The handle must be inheritable, and CreateProcessA must be told to inherit, or the child
        // could not write to the output file.
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE h = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = h;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION pi = {};
        // The child starts in dir, so relative names such as @CYT1.tmp are found there. The
        // command goes in as a writable buffer, as CreateProcessA asks.
        if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, dir.c_str(),
                            &si, &pi)) {
            CloseHandle(h);
            ADD_FAILURE() << program << " does not start: " << GetLastError();
            return (DWORD)-1;
        }
        // The child holds its own inherited copy, so this one is not needed while waiting.
        CloseHandle(h);
        DWORD code = (DWORD)-1;
        // After a timeout the test is marked failed but goes on: the exit code is then
        // STILL_ACTIVE (259) and the child is not ended here.
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0) << program;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        if (out)
            *out = read_file(out_path);
        return code;
    }
};

}  // namespace

TEST_F(FakeArc, EveryInstalledNameRecordsItselfAndSucceedsUnscripted)
{
    std::string expected;
    for (const char *name : {"LHA.EXE", "ARJ.EXE", "ARC.EXE", "ARCE.COM", "ARC-E.COM", "PKXARC.COM", "PKXARC.EXE",
                             "PKUNPAK.EXE", "ZIP2EXE.EXE", "cysepe32.exe", "cyipsepe.exe", "cysepe16.exe"}) {
        // Starts as "x" so that an empty result proves run() really replaced it.
        std::string out = "x";
        EXPECT_EQ(run(name, "x a.zip", &out), 0u) << name;
        EXPECT_EQ(out, "") << name;
        // fakearc logs its name in upper case, so cysepe32.exe is expected as "run CYSEPE32.EXE".
        std::string upper = name;
        for (char &c : upper)
            c = (char)toupper((unsigned char)c);
        expected += "run " + upper + "\n";
    }
    std::string runs;
    std::istringstream in(read_file(log));
    // Keeps only the "run " lines, in order, which leaves out command lines and folders that
    // differ by machine.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("run ", 0) == 0)
            runs += line + "\n";
    EXPECT_EQ(runs, expected);
}

TEST_F(FakeArc, RecordsArgumentsResponseAndListFilesAsGiven)
{
    // An ARJ response file in OEM bytes (0x82 is "é" in code page 850) and a list file.
    write_file(dir + "\\CYT1.tmp", "a -i -r\r\n-@\r\nC:\\ARCH IVO\\x.arj\r\ncaf\x82.txt\r\n");
    write_file(dir + "\\CYT2.tmp", "uno.txt\r\ndos tres.txt\r\n");
    EXPECT_EQ(run("ARJ.EXE", "@CYT1.tmp !CYT2.tmp \"C:\\con blanco\\a.arj\" -g\"x y\""), 0u);
    std::string record = read_file(log);
    std::string exe = testenv::bin_dir() + "\\fakearc\\ARJ.EXE";
    // The "| " lines come without their line ends, while the hex line shows them as 0d0a. Quotes
    // inside an argument only group, so -g"x y" is recorded as "-gx y".
    std::string expected = "run ARJ.EXE\n"
                           "cmdline \"" + exe + "\" @CYT1.tmp !CYT2.tmp \"C:\\con blanco\\a.arj\" -g\"x y\"\n"
                           "cwd " + dir + "\n"
                           "arg 1 @CYT1.tmp\n"
                           "arg 2 !CYT2.tmp\n"
                           "arg 3 C:\\con blanco\\a.arj\n"
                           "arg 4 -gx y\n"
                           "file @CYT1.tmp CYT1.tmp\n"
                           "| a -i -r\n| -@\n| C:\\ARCH IVO\\x.arj\n| caf\x82.txt\n"
                           // and the file's bytes in hex, for the exact comparisons of the callers
                           "hex 61202d69202d720d0a2d400d0a433a5c415243482049564f5c782e61726a0d0a636166822e7478740d0a\n"
                           "file !CYT2.tmp CYT2.tmp\n"
                           "| uno.txt\n| dos tres.txt\n"
                           "hex 756e6f2e7478740d0a646f7320747265732e7478740d0a\n"
                           "exit 0\nend\n";
    EXPECT_EQ(record, expected);
}

TEST_F(FakeArc, AnswersAsScripted)
{
    // The first matching line wins, so "*" stands last. In the ARJ line the first 0 is the exit
    // code and the rest is output, where the two characters \n become CR LF. A closing CR LF is
    // added only to output that is not empty, hence "" for lha.
    write_file(script, "# program exit output\r\n"
                       "ARJ 0 ARJ 2.60 Copyright (c) 1990-97\\nListo.\r\n"
                       "lha 3\r\n"
                       "* 11 otro\r\n");
    struct {
        const char *program;
        DWORD code;
        const char *output;
    } cases[] = {
        {"ARJ.EXE", 0, "ARJ 2.60 Copyright (c) 1990-97\r\nListo.\r\n"},
        {"LHA.EXE", 3, ""},   // names match without case or extension
        {"PKUNPAK.EXE", 11, "otro\r\n"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(run(c.program, "t a", &out), c.code) << c.program;
        EXPECT_EQ(out, c.output) << c.program;
    }
    EXPECT_NE(read_file(log).find("run LHA.EXE\ncmdline"), std::string::npos);
    EXPECT_NE(read_file(log).find("exit 3\nend\n"), std::string::npos);
}

TEST_F(FakeArc, AMissingResponseFileIsRecordedAsMissing)
{
    // A missing response file does not change the exit code.
    EXPECT_EQ(run("ARJ.EXE", "@nowhere.tmp"), 0u);
    EXPECT_NE(read_file(log).find("file @nowhere.tmp nowhere.tmp\n| <missing>\n"), std::string::npos);
}

TEST_F(FakeArc, WithoutTheEnvironmentTheScriptAndLogLieBesideIt)
{
    SetEnvironmentVariableA("FAKEARC_LOG", nullptr);
    SetEnvironmentVariableA("FAKEARC_SCRIPT", nullptr);
    // A copy in the test's folder keeps the default script and log, which lie beside the program,
    // out of the shared bin folder. The backslash in the path makes run() use it as given.
    std::string exe = dir + "\\LHA.EXE";
    ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\fakearc\\LHA.EXE").c_str(), exe.c_str(), FALSE));
    write_file(dir + "\\fakearc.script", "LHA 2 LHA version 2.55\r\n");
    std::string out;
    EXPECT_EQ(run(exe, "l x.lzh", &out), 2u);
    EXPECT_EQ(out, "LHA version 2.55\r\n");
    // Position 0 means the log begins with this run.
    EXPECT_EQ(read_file(dir + "\\fakearc.log").rfind("run LHA.EXE\n", 0), 0u);
}
