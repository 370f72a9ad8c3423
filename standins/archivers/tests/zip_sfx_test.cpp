// The zip self-extractor makers (cysepe32.exe, its copies, ZIP2EXE.EXE) on zips made by Debian's
// zip: the made program is still a sound zip to Debian's unzip (its offsets moved by the stub),
// and run, it extracts every file byte-identical; damage, hostile input and failures are
// reported and leave nothing behind. Through coffer32's Make .EXE: the default maker started
// from the program folder and the old DOS maker run through cy.com.
#include <gtest/gtest.h>

#include <windows.h>

#include "archiver_test_support.h"
#include "add_test_support.h"
#include "dos_test_support.h"

namespace {

// Copies a fixture into a new scratch folder and returns the copy's path.
std::string scratch_copy(const std::string &fixture, const std::string &case_name)
{
    std::string dir = arctest::scratch(case_name);
    std::string path = dir + "\\" + arctest::file_name(fixture);
    EXPECT_TRUE(CopyFileA(arctest::fixture(fixture).c_str(), path.c_str(), FALSE)) << path;
    return path;
}

std::string made_program(const std::string &zip)
{
    return zip.substr(0, zip.rfind('.')) + ".EXE";
}

// Debian's unzip -t on a file: its output and status.
std::string unzip_test(const std::string &path)
{
    return addtest::run_tool("sh", {"-c", "unzip -t \"$0\" 2>&1; echo status=$?", addtest::unix_path(path)});
}

// Waits (bounded: a loaded machine) until a file exists.
bool wait_for_file(const std::string &path, DWORD ms = 60000)
{
    for (DWORD waited = 0; waited < ms; waited += 100) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

// Every maker name on a plain zip and on one whose offsets do not count bytes in front of it:
// the program passes unzip -t without a warning and extracts the source tree exactly.
TEST(ZipSelfExtractor, MadeProgramIsAZipAndExtractsExactly)
{
    const struct {
        const char *maker, *fixture, *arguments;
    } cases[] = {{"cysepe32.exe", "zip\\plain.zip", ""},
                 {"cyipsepe.exe", "zip\\plain.zip", " -32"},
                 {"cysepe16.exe", "zip\\prefixed.zip", " -32"},
                 {"ZIP2EXE.EXE", "zip\\prefixed.zip", ""}};
    int n = 0;
    for (const auto &c : cases) {
        std::string zip = scratch_copy(c.fixture, "zs" + std::to_string(n++));
        std::string before = arctest::read_file(zip);
        arctest::ProgramRun made = arctest::run_program(c.maker, arctest::file_name(zip) + c.arguments,
                                                        zip.substr(0, zip.rfind('\\')));
        EXPECT_EQ(made.exit_code, 0u) << c.maker << "\n" << made.output;
        std::string exe = made_program(zip);
        ASSERT_NE(GetFileAttributesA(exe.c_str()), INVALID_FILE_ATTRIBUTES) << c.maker << "\n" << made.output;
        EXPECT_EQ(arctest::read_file(zip), before) << "the zip itself is left as it was";
        std::string tested = unzip_test(exe);
        EXPECT_NE(tested.find("status=0"), std::string::npos) << c.maker << "\n" << tested;
        EXPECT_EQ(tested.find("extra bytes"), std::string::npos) << c.maker << "\n" << tested;

        std::string out = arctest::scratch("zo" + std::to_string(n));
        arctest::ProgramRun run = arctest::run_program(exe, out);
        EXPECT_EQ(run.exit_code, 0u) << c.maker << "\n" << run.output;
        EXPECT_EQ(arctest::diff_trees(arctest::fixture("src"), out), "") << c.maker << "\n" << run.output;
    }
}

// A non-ASCII name written as UTF-8 by Debian's zip comes out under that name; an existing file
// is kept unless "-o" is given.
TEST(ZipSelfExtractor, NamesAndOverwrite)
{
    std::string zip = scratch_copy("zip\\names.zip", "zn");
    ASSERT_EQ(arctest::run_program("cysepe32.exe", zip).exit_code, 0u);
    std::string out = arctest::scratch("zn-out");
    std::wstring wide_name = std::wstring(L"\\a\u00f1o.txt");
    int n = MultiByteToWideChar(CP_ACP, 0, out.c_str(), -1, nullptr, 0);
    std::wstring wide_out(size_t(n - 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, out.c_str(), -1, &wide_out[0], n);
    std::wstring path = wide_out + wide_name;

    arctest::ProgramRun run = arctest::run_program(made_program(zip), out);
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << run.output;

    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, "mine", 4, &put, nullptr);
    CloseHandle(h);
    run = arctest::run_program(made_program(zip), out);
    EXPECT_NE(run.output.find("kept"), std::string::npos) << run.output;
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 4u) << "kept without -o";
    run = arctest::run_program(made_program(zip), out + " -o");
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 16u) << "replaced with -o";
}

// A damaged entry is reported by the made program's exit code and never written (the others
// are); what is no zip gives the maker's exit code 1 and no program; a missing archive too.
TEST(ZipSelfExtractor, DamageAndRefusals)
{
    std::string zip = scratch_copy("zip\\damaged.zip", "zd");
    ASSERT_EQ(arctest::run_program("ZIP2EXE.EXE", zip).exit_code, 0u);
    std::string out = arctest::scratch("zd-out");
    arctest::ProgramRun run = arctest::run_program(made_program(zip), out);
    EXPECT_EQ(run.exit_code, 1u) << run.output;
    EXPECT_NE(run.output.find("text.txt: not extracted"), std::string::npos) << run.output;
    EXPECT_EQ(arctest::files_in(out), (std::vector<std::string>{"empty.txt", "rand.bin", "small.txt", "sub", "zeros.bin"}))
        << run.output;
    EXPECT_EQ(arctest::read_file(out + "\\rand.bin"), arctest::read_file(arctest::fixture("src\\rand.bin")));

    for (const char *fixture : {"lzh\\level1.lzh", "arj\\m1.arj"}) {
        std::string other = scratch_copy(fixture, "zr");
        arctest::ProgramRun refused = arctest::run_program("ZIP2EXE.EXE", other);
        EXPECT_EQ(refused.exit_code, 1u) << fixture << "\n" << refused.output;
        EXPECT_EQ(arctest::files_in(other.substr(0, other.rfind('\\'))),
                  (std::vector<std::string>{arctest::file_name(fixture)}))
            << fixture;
    }
    arctest::ProgramRun missing = arctest::run_program("ZIP2EXE.EXE", arctest::scratch("zm") + "\\NONE.ZIP");
    EXPECT_EQ(missing.exit_code, 1u) << missing.output;
    EXPECT_EQ(arctest::run_program("ZIP2EXE.EXE", "").exit_code, 1u);
}

// Make .EXE of an open zip in coffer32: the default maker (cysepe32.exe in the program folder,
// started and not waited for) and the old ZIP2EXE run through cy.com both leave a program that
// extracts the zip's files exactly.
TEST(ZipSelfExtractor, MakeExeThroughCoffer)
{
    for (const char *maker : {"", "ZIP2EXE.EXE"}) {
        dostest::DosWorld w(std::string("zx") + (maker[0] ? "old" : "new"));
        opstest::PromptRecorder boxes;
        std::string zip = w.dir + "\\plain.zip";
        ASSERT_TRUE(CopyFileA(arctest::fixture("zip\\plain.zip").c_str(), zip.c_str(), FALSE));
        ASSERT_TRUE(open_archive_file(zip.c_str(), false)) << zip;
        if (maker[0]) {
            std::string old = w.dir + "\\" + maker;
            CopyFileA((testenv::bin_dir() + "\\" + maker).c_str(), old.c_str(), FALSE);
            settings_write_string("Programs", "zip2exe", old.c_str(), kSettingsFile);
        } else {
            settings_write_string("Programs", "zip2exe", "", kSettingsFile);
        }
        make_exe_command(w.world.main());
        EXPECT_EQ(boxes.count("Archivo auto-extra\xed" "ble plain.exe creado"), 1) << maker << boxes.all();
        std::string exe = w.dir + "\\plain.exe";
        ASSERT_TRUE(wait_for_file(exe)) << maker << " made no program within 60 s\n" << opstest::output_log_text();
        std::string out = arctest::scratch(std::string("zx-out") + (maker[0] ? "1" : "2"));
        arctest::ProgramRun run = arctest::run_program(exe, out);
        EXPECT_EQ(run.exit_code, 0u) << maker << "\n" << run.output;
        EXPECT_EQ(arctest::diff_trees(arctest::fixture("src"), out), "") << maker << "\n" << run.output;
        w.expect_nothing_left(maker);
    }
}
