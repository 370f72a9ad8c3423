// Extract and test through the real cy32.dll on archives made by Debian's tools: the trees equal
// what unzip -d, tar -x, gunzip -c and msexpand make; hostile names write nothing outside the
// target; the overwrite (4400) and read-only (15500) questions, the password, the log question
// after a failure (450), and the external test command's rules.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recording_hooks.h"
#include "ops_test_support.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::diff_trees;
using opstest::fixture;
using opstest::read_file;
using opstest::scratch_dir;

namespace {

bool open_fixture(const std::string &relative)
{
    return open_archive_file(("\"" + fixture(relative) + "\"").c_str(), false);
}

}  // namespace

// Every supported type extracted whole equals the native tool's tree.
TEST(Extract, TreesEqualTheNativeTools)
{
    OpsWorld world("trees");
    PromptRecorder boxes;
    const struct {
        const char *archive;
        const char *row;        // the single-file row's name (gzip, SZDD)
        const char *expected;   // a tree, or a file named `row`
        bool file;
        int type;
    } cases[] = {
        {"zip\\plain.zip", nullptr, "zip\\plain.tree", false, 1},
        {"tar\\plain.tar", nullptr, "tar\\plain.tree", false, 5},
        {"gz\\a.txt.gz", "a.txt", "gz\\a.txt.expected", true, 6},
        {"ms\\a.txt_", "a.txt", "ms\\a.txt.expected", true, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        if (strstr(c.archive, "ms\\")) {
            // mscompress leaves byte 9 empty: the name is asked, the proposal taken.
            testenv::DialogDriver driver;
            driver.WaitDialogId(IDD_INPUT)
                .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(IDC_INPUT_TEXT), "a.txt_"); }, "proposal")
                .Type(IDC_INPUT_TEXT, "a.txt")
                .Click(IDOK)
                .ExpectClosed();
            EXPECT_TRUE(driver.Run([&] { return INT_PTR(open_fixture(c.archive)); }));
            EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        } else {
            ASSERT_TRUE(open_fixture(c.archive)) << boxes.all();
        }
        EXPECT_EQ(g_current_archive.type, c.type);
        std::string target = scratch_dir("trees-out");
        bool failed = true;
        EXPECT_EQ(extract_entries(false, nullptr, target.c_str(), true, false, &failed), 1);
        EXPECT_FALSE(failed) << boxes.all() << opstest::output_log_text();
        if (c.file)
            EXPECT_EQ(read_file(target + "\\" + c.row), read_file(fixture(c.expected)));
        else
            EXPECT_EQ(diff_trees(fixture(c.expected), target), "");
        close_archive();
    }
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
}

// Names that climb out of the target, or are rooted, are skipped: the target's parent holds the
// target alone, and the one good entry is written.
TEST(Extract, HostileNamesWriteNothingOutsideTheTarget)
{
    OpsWorld world("hostile");
    PromptRecorder boxes;
    for (const char *archive : {"zip\\hostile.zip", "tar\\hostile.tar"}) {
        SCOPED_TRACE(archive);
        ASSERT_TRUE(open_fixture(archive)) << boxes.all();
        std::string outer = scratch_dir("hostile-outer");
        std::string target = outer + "\\target";
        CreateDirectoryA(target.c_str(), nullptr);
        bool failed = false;
        extract_entries(false, nullptr, (target + "\\").c_str(), true, true, &failed);
        std::map<std::string, std::string> outside, inside;
        opstest::collect_tree(outer, "", &outside);
        EXPECT_EQ(outside.size(), 3u) << "only the target and what is inside it";
        opstest::collect_tree(target, "", &inside);
        EXPECT_EQ(inside.size(), 2u);
        EXPECT_EQ(inside["ok.txt"], "fine");
        EXPECT_EQ(inside["abs.txt"], "abs") << "a rooted name lands below the target";
        EXPECT_EQ(GetFileAttributesA("C:\\abs.txt"), INVALID_FILE_ATTRIBUTES);
        close_archive();
        boxes.clear();
    }
}

// A single-file row whose stored name cannot be a file name (a device) is refused with a log
// line; nothing is written.
TEST(Extract, SingleFileRowNamesPassTheNameCheck)
{
    OpsWorld world("device");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("gz\\device.gz")) << boxes.all();
    ASSERT_EQ(g_list.entry_count(), 1);
    std::string target = scratch_dir("device-out");
    bool failed = false;
    output_log_clear();
    EXPECT_EQ(extract_entries(false, nullptr, target.c_str(), true, true, &failed), 1);
    EXPECT_TRUE(failed);
    EXPECT_NE(opstest::output_log_text().find("CON: nombre no permitido como fichero, omitido"), std::string::npos)
        << opstest::output_log_text();
    EXPECT_EQ(diff_trees(target, target + "-none"), "") << "nothing written";
}

// The confirm-overwrite dialog's answers, for zip and tar: yes to all replaces every file after one question,
// no keeps each, cancel stops the run (a failure, and the log question 450).
TEST(Extract, OverwriteAnswers)
{
    OpsWorld world("overwrite");
    PromptRecorder boxes;
    // zip asks through the unzip table (answers 0/1/2/5), tar through the uncompress table (1-4)
    for (const char *archive : {"zip\\plain.zip", "tar\\plain.tar"}) {
        SCOPED_TRACE(archive);
        ASSERT_TRUE(open_fixture(archive)) << boxes.all();
        const struct {
            int button;
            int questions;
            bool replaced;
            bool failed;
        } cases[] = {
            {IDC_OW_ALL, 1, true, false},
            {IDC_OW_NO, 4, false, false},
            {IDC_OW_YES, 4, true, false},
            {IDCANCEL, 1, false, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.button);
            std::string target = scratch_dir("overwrite-out");
            bool failed = true;
            extract_entries(false, nullptr, target.c_str(), true, false, &failed);
            ASSERT_FALSE(failed);
            for (const char *name : {"a.txt", "Read Me.txt", "sub\\b.bin", "sub\\deep\\c.txt"})
                ASSERT_TRUE(opstest::write_file(target + "\\" + name, "old"));
            boxes.clear();
            int asked = 0;
            testenv::DialogDriver driver;
            for (int i = 0; i < c.questions; i++) {
                driver.WaitDialogId(IDD_CONFIRM_OVERWRITE)
                    .Check([&](testenv::DialogDriver &d) {
                        if (asked++ == 0 && c.button == IDC_OW_ALL && strstr(archive, "zip"))
                            testenv::save_screenshot(d.Dialog(), "coffer_ops_overwrite_4400");
                    }, "asked")
                    .Click(c.button);
                if (!c.failed)
                    driver.ExpectClosed();   // after a cancel the log question follows at once
            }
            if (c.failed)
                driver.ExpectPrompt("Coffer encuentra problemas", IDNO);
            driver.Run([&] { return INT_PTR(extract_entries(false, nullptr, target.c_str(), true, false, &failed)); });
            EXPECT_TRUE(driver.Succeeded()) << driver.Report();
            EXPECT_EQ(asked, c.questions);
            EXPECT_EQ(failed, c.failed);
            EXPECT_EQ(read_file(target + "\\a.txt") != "old", c.replaced);
            if (!c.failed) {
                EXPECT_EQ(read_file(target + "\\sub\\deep\\c.txt") != "old", c.replaced);
            }
        }
        close_archive();
    }
}

// A read-only file is asked about with 15500 even when overwriting without asking; No keeps it.
TEST(Extract, ReadOnlyTargetAsksTheReplaceQuestion)
{
    OpsWorld world("readonly");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("zip\\plain.zip"));
    std::string target = scratch_dir("readonly-out");
    std::string ro = target + "\\a.txt";
    ASSERT_TRUE(opstest::write_file(ro, "old"));
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    for (int button : {IDC_OW_NO, IDC_OW_YES}) {
        bool failed = true;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_REPLACE)
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_NE(d.Text(IDC_OW_TEXT).find("es un fichero de s\xf3lo lectura, de sistema u oculto"), std::string::npos);
                if (button == IDC_OW_NO)
                    testenv::save_screenshot(d.Dialog(), "coffer_ops_replace_15500");
            }, "the read-only question")
            .Click(button)
            .ExpectClosed();
        driver.Run([&] { return INT_PTR(extract_entries(false, nullptr, target.c_str(), true, true, &failed)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_FALSE(failed);
        EXPECT_EQ(read_file(ro) == "old", button == IDC_OW_NO);
    }
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// An encrypted zip: the password is asked for all entries; cancel fails and writes nothing; the
// right password gives unzip -P's tree.
TEST(Extract, EncryptedZipAsksThePassword)
{
    OpsWorld world("password");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("zip\\secret.zip"));
    EXPECT_TRUE(g_current_archive.encrypted);
    static int asked;
    static const char *answer;
    asked = 0;
    g_extract_handlers.ask_password = [](HWND) {
        asked++;
        if (!answer)
            return false;
        strcpy(g_current_archive.password, answer);
        return true;
    };
    std::string target = scratch_dir("password-out");
    bool failed = false;
    answer = nullptr;
    extract_entries(false, nullptr, target.c_str(), true, false, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(diff_trees(target, target + "-none"), "") << "nothing written";
    answer = "secret";
    extract_entries(false, nullptr, target.c_str(), true, false, &failed);
    EXPECT_FALSE(failed) << boxes.all();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(diff_trees(fixture("zip\\secret.tree"), target), "");
    // The password is kept for the archive: no further question.
    extract_entries(false, nullptr, scratch_dir("password-again").c_str(), true, false, &failed);
    EXPECT_EQ(asked, 2);
}

// A damaged archive: the library's failure asks 450 once; Yes shows the log.
TEST(Extract, FailedExtractAsksToSeeTheLog)
{
    OpsWorld world("damaged");
    PromptRecorder boxes;
    std::string damaged = scratch_dir("damaged") + "\\bad.zip";
    std::string bytes = read_file(fixture("zip\\plain.zip"));
    bytes[300] ^= 0x55;   // inside sub/b.bin's deflated data (Debian's zip puts it at 122..718)
    bytes[301] ^= 0x55;
    ASSERT_TRUE(opstest::write_file(damaged, bytes));
    ASSERT_TRUE(open_archive_file(damaged.c_str(), false)) << boxes.all();
    ops_recorded_calls().clear();
    boxes.clear();
    boxes.answer_next(IDOK);   // the library's error box, if any
    bool failed = false;
    testenv::DialogDriver driver;
    driver.ExpectPrompt("Coffer encuentra problemas", IDYES);
    driver.Run([&] {
        return INT_PTR(extract_entries(false, nullptr, scratch_dir("damaged-out").c_str(), true, true, &failed));
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(boxes.count("Coffer encuentra problemas"), 1) << boxes.all();
    EXPECT_EQ(ops_recorded_calls(), std::vector<std::string>{"view_last_output"});
}

// Many small files: every file is named in the output log, but the status text is drawn at a
// pace the eye can follow (one drawing each 150 ms at most, plus the run's first and last),
// and the last drawing names the last file logged, as an unpaced run would leave it.
TEST(Extract, ManyFilesDrawTheStatusAtAPace)
{
    OpsWorld world("many");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("zip\\many.zip")) << boxes.all();
    static std::vector<std::string> drawn;
    drawn.clear();
    auto saved = g_coffer.hooks.set_status_text;
    g_coffer.hooks.set_status_text = [](const char *text) { drawn.push_back(text ? text : ""); };
    std::string target = scratch_dir("many-out");
    output_log_clear();
    bool failed = true;
    DWORD started = GetTickCount();
    EXPECT_EQ(extract_entries(false, nullptr, target.c_str(), true, false, &failed), 1);
    DWORD elapsed = GetTickCount() - started;
    g_coffer.hooks.set_status_text = saved;
    EXPECT_FALSE(failed) << boxes.all() << opstest::output_log_text();
    EXPECT_EQ(diff_trees(fixture("zip\\many.tree"), target), "");
    std::string log = opstest::output_log_text();
    for (int i = 0; i < 400; i += 57) {
        char line[64];
        snprintf(line, sizeof line, "Extrayendo f%03d.txt\n", i);
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    size_t per_file = 0;
    for (const std::string &text : drawn)
        if (text.rfind("Extrayendo ", 0) == 0)
            per_file++;
    EXPECT_LE(per_file, 2 + elapsed / 150) << per_file << " drawings in " << elapsed << " ms";
    size_t last = log.rfind("Extrayendo ");
    ASSERT_NE(last, std::string::npos) << log;
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), log.substr(last, log.find('\n', last) - last)) << "the last file's text was drawn";
    close_archive();
}

// Test: zip, tar, SZDD and gzip (tested as tar is, not an internal error) show the log; a flipped
// byte is reported there.
TEST(Test, EngineTypesShowTheLog)
{
    OpsWorld world("test");
    PromptRecorder boxes;
    for (const char *archive : {"zip\\plain.zip", "tar\\plain.tar", "ms\\named.tx_", "gz\\a.txt.gz"}) {
        SCOPED_TRACE(archive);
        ASSERT_TRUE(open_fixture(archive));
        ops_recorded_calls().clear();
        test_archive_command(world.main());
        EXPECT_EQ(ops_recorded_calls(), std::vector<std::string>{"view_last_output"});
        EXPECT_EQ(std::string(output_log_first() ? output_log_first() : ""), "Testeando...");
        close_archive();
    }
    std::string damaged = scratch_dir("test-damaged") + "\\bad.zip";
    std::string bytes = read_file(fixture("zip\\plain.zip"));
    bytes[300] ^= 0x55;
    ASSERT_TRUE(opstest::write_file(damaged, bytes));
    ASSERT_TRUE(open_archive_file(damaged.c_str(), false));
    test_archive_command(world.main());
    std::string log;
    for (const char *line = output_log_first(); line; line = output_log_next())
        log += std::string(line) + "\n";
    EXPECT_NE(log.find("error"), std::string::npos) << log;
    EXPECT_EQ(boxes.count("Coffer encuentra problemas"), 0) << "testing never asks 450";
}

// lzh and arj go to the external archiver exactly; without the LHA program 318; a command
// over 128 characters names the archive alone, and one that still does not fit gives 395.
TEST(Test, ExternalArchiversGetTheirCommandLines)
{
    OpsWorld world("external");
    PromptRecorder boxes;
    static std::vector<std::string> commands;
    static std::string program;
    commands.clear();
    g_extract_handlers.run_external_checked = [](const char *command) {
        commands.push_back(command);
        return true;
    };
    g_extract_handlers.archiver_program = [](int, char *out) {
        strcpy(out, program.c_str());
        return !program.empty();
    };
    std::string dir = scratch_dir("external");
    std::string lzh = dir + "\\a.lzh", arj = dir + "\\a.arj";
    opstest::write_file(lzh, read_file(opstest::source_corpus("lzh/test_read_format_lha_lh0.lzh")));
    opstest::write_file(arj, read_file(opstest::source_corpus("arj/Arj.store.arj")));
    program = "";
    ASSERT_TRUE(open_archive_file(lzh.c_str(), false)) << boxes.all();
    test_archive_command(world.main());
    EXPECT_EQ(boxes.count("LHA no est\xe1 indicado en el cuadro Opciones/Ubicaci\xf3n Programas"), 1) << boxes.all();
    EXPECT_TRUE(commands.empty());
    program = "C:\\LHA.EXE";
    test_archive_command(world.main());
    ASSERT_TRUE(open_archive_file(arj.c_str(), false)) << boxes.all();
    program = "C:\\ARJ.EXE";
    strcpy(g_current_archive.password, "pw");
    test_archive_command(world.main());
    char short_lzh[MAX_PATH], short_arj[MAX_PATH];
    GetShortPathNameA(lzh.c_str(), short_lzh, MAX_PATH);
    GetShortPathNameA(arj.c_str(), short_arj, MAX_PATH);
    ASSERT_EQ(commands.size(), 2u);
    auto oem = [](std::string s) {
        CharToOemA(&s[0], &s[0]);
        return s;
    };
    EXPECT_EQ(commands[0], oem("C:\\LHA.EXE t /m1 /n1 " + std::string(short_lzh)));
    EXPECT_EQ(commands[1], oem("C:\\ARJ.EXE t -i -gpw " + std::string(short_arj)));
    program = "C:\\" + std::string(130, 'p') + ".EXE";
    boxes.clear();
    test_archive_command(world.main());
    EXPECT_EQ(boxes.count("Orden DOS demasiado larga"), 1) << boxes.all();
    EXPECT_EQ(commands.size(), 2u);
}
