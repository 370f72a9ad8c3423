// coffer32.exe with the working archivers beside it, driven from outside as a user drives it
// (keys, accelerators and clicks through SendInput): an .lzh made by Debian's jlha and an .arj made
// by Debian's arj opened from the command line, extracted whole through the Extract dialog, tested
// (Shift+T, the output shown), a file added through the Add dialog and an entry deleted through the
// Delete dialog; the archive left behind is then tested clean by Debian's own tool, which lists
// exactly the expected entries and gives the added file back byte for byte. An .arc made by
// Debian's arc is extracted the same way; a damaged .lzh and .arj are tested and the program says
// so. Screenshots: artifacts/screenshots/archivers_window_*.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coffer_driver.h"
#include "resource_ids.h"
#include "testing/coffer_settings.h"
#include "testing/files.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"
#include "testing/unix_tools.h"

namespace {

using e2e::Coffer;
using e2e::poll;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(tolower(c)); });
    return s;
}

// The names (lower case, '/' between folders) a Debian tool's listing shows from the set given.
std::set<std::string> listed_of(const std::string &listing, const std::set<std::string> &candidates)
{
    std::set<std::string> found;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::string low = lower(line);
        for (const auto &name : candidates) {
            size_t at = low.find(name);
            /* the whole name: at the end of its column, not a part of a longer one */
            if (at != std::string::npos && (at == 0 || low[at - 1] == ' ' || low[at - 1] == '/') &&
                (at + name.size() == low.size() || isspace((unsigned char)low[at + name.size()])))
                found.insert(name);
        }
    }
    return found;
}

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}

// A fresh settings root naming the stand-ins, in a short work folder on C: of their own (the DOS
// command lines hold at most 128 characters), the temporary folder on C: too.
class ArchiversWindowE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures = testenv::fixture_dir("archivers");
        work = "C:\\AWE2E";
        testenv::remove_tree(work);
        CreateDirectoryA(work.c_str(), nullptr);
        for (const char *exe : {"LHA.EXE", "ARJ.EXE", "ARC.EXE"})
            ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\" + exe).c_str(), (work + "\\" + exe).c_str(), FALSE))
                << exe;
        settings.set("Programs", "lha", work + "\\LHA.EXE");
        settings.set("Programs", "arj", work + "\\ARJ.EXE");
        settings.set("Programs", "arc", work + "\\ARC.EXE");
        settings.use_temp_folder(work + "\\TMP");
    }
    void TearDown() override
    {
        program.reset();
        testenv::remove_tree(work);
    }

    Coffer &start(const std::string &archive)
    {
        EXPECT_TRUE(app.start("coffer32.exe", "\"" + archive + "\""));
        HWND main = app.wait_for_window("CofferWClass", 60000);
        EXPECT_NE(main, nullptr) << "no main window";
        program.reset(new Coffer(app.process_id()));
        EXPECT_TRUE(main && program->attach(main));
        return *program;
    }

    // Alt+F4 (again when a first one was not taken); a program that stays is ended and fails the
    // test, so that it cannot take the next start as its second instance.
    void close_program(const std::string &step)
    {
        long code = -1;
        for (int attempt = 0; attempt < 3 && code == -1; ++attempt) {
            program->bring_to_front(program->main());
            Coffer::key(VK_F4, {VK_MENU});
            code = app.wait_for_exit(20000);
        }
        if (code == -1) {
            testenv::save_screenshot(program->main(), "archivers_window_" + step + "_not_closed");
            ADD_FAILURE() << "Alt+F4 did not end the program" << program->describe();
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, app.process_id())) {
                TerminateProcess(process, 99);
                CloseHandle(process);
            }
            app.wait_for_exit(20000);
        }
        EXPECT_EQ(code, 0) << step;
        program.reset();
    }

    void shot(HWND window, const std::string &name)
    {
        app.wait_until_painted(window, 20000);
        testenv::save_screenshot(window, "archivers_window_" + name);
    }

    // Presses the dialog's button with the mouse until the dialog is gone (a click that only
    // brought an inactive box forward is repeated).
    void press(HWND dialog, int id)
    {
        auto gone = [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); };
        for (int attempt = 0; attempt < 3 && !gone(); ++attempt) {
            program->bring_to_front(dialog);
            Coffer::click_control(GetDlgItem(dialog, id));
            poll(gone, 10000);
        }
        EXPECT_TRUE(gone()) << "dialog \"" << Coffer::text_of(dialog) << "\" stayed after button " << id
                            << program->describe();
    }

    void set_check(HWND dialog, int id, bool checked)
    {
        HWND box = GetDlgItem(dialog, id);
        if (!IsWindowEnabled(box))
            return;   /* not offered for this type (folder names for arc) */
        /* the click is awaited where it lands (the box has the focus) */
        if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked)
            program->click_to_focus(box);
        EXPECT_TRUE(poll([&] { return (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked; }, 5000))
            << program->input_state();
    }

    // Shift+E and the Extract dialog: every entry, with folder names, overwriting.
    void extract_all_to(const std::string &folder, const std::string &step)
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        program->bring_to_front(program->main());
        Coffer::key('E', {VK_SHIFT});
        HWND dialog = program->wait_dialog("Extraer");
        ASSERT_NE(dialog, nullptr) << "Shift+E showed no Extract dialog" << program->describe();
        Coffer::click_control(GetDlgItem(dialog, IDC_EX_ALL));
        set_check(dialog, IDC_EX_USE_FOLDERS, true);
        set_check(dialog, IDC_EX_OVERWRITE, true);
        HWND field = FindWindowExA(GetDlgItem(dialog, IDC_EX_FOLDER), nullptr, "Edit", nullptr);
        program->replace_text(field, folder);
        shot(dialog, step + "_extract_dialog");
        press(dialog, IDOK);
    }

    // An external run shows "Coffer ejecutando <program>" in the status bar until it has ended;
    // keys that come before are not taken as commands.
    bool wait_until_idle() const
    {
        HWND status = FindWindowExA(program->main(), nullptr, STATUSCLASSNAMEA, nullptr);
        return status && poll([&] { return Coffer::text_of(status).find("ejecutando") == std::string::npos; }, 60000);
    }

    // Shift+T: the text of the output window it shows, or of the box it raises (which is
    // answered), or empty when neither came.
    std::string test_archive(const std::string &step, bool *boxed)
    {
        program->bring_to_front(program->main());
        Coffer::key('T', {VK_SHIFT});
        HWND shown = nullptr;
        *boxed = false;
        poll([&] {
            if ((shown = program->dialog("Ver Ultima Salida", true)) != nullptr)
                return true;
            return (*boxed = (shown = program->message_box("")) != nullptr);
        }, 60000);
        if (!shown)
            return "";
        shot(shown, step + "_test");
        std::string text;
        if (*boxed) {
            text = Coffer::text_of(GetDlgItem(shown, 0xFFFF));
            press(shown, IDOK);
            /* then the program's output, which says what failed */
            HWND output = program->wait_dialog("Ver Ultima Salida", true);
            EXPECT_NE(output, nullptr) << "no output after the failed test" << program->describe();
            if (output) {
                poll([&] { return !Coffer::text_of(GetDlgItem(output, IDC_VIEWER_TEXT)).empty(); }, 10000);
                text += "\n" + Coffer::text_of(GetDlgItem(output, IDC_VIEWER_TEXT));
                PostMessageA(output, WM_CLOSE, 0, 0);
                EXPECT_TRUE(poll([&] { return !IsWindow(output); }));
            }
        } else {
            poll([&] { return !Coffer::text_of(GetDlgItem(shown, IDC_VIEWER_TEXT)).empty(); }, 10000);
            text = Coffer::text_of(GetDlgItem(shown, IDC_VIEWER_TEXT));
            PostMessageA(shown, WM_CLOSE, 0, 0);
            EXPECT_TRUE(poll([&] { return !IsWindow(shown); }));
        }
        return text;
    }

    // Shift+A and the Add dialog: the file's full name typed into its name field.
    void add_file(const std::string &file, const std::string &step)
    {
        program->bring_to_front(program->main());
        Coffer::key('A', {VK_SHIFT});
        HWND dialog = program->wait_dialog("adir", true);
        ASSERT_NE(dialog, nullptr) << "Shift+A showed no Add dialog" << program->describe();
        HWND field = Coffer::descendant(dialog, 0x480, "Edit");
        if (!field)
            field = Coffer::descendant(dialog, 0x47C, "Edit");
        ASSERT_NE(field, nullptr) << "the Add dialog has no name field" << Coffer::describe_children(dialog);
        program->replace_text(field, file);
        shot(dialog, step + "_add_dialog");
        Coffer::key(VK_RETURN);
        EXPECT_TRUE(poll([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
            << "the Add dialog stayed" << program->describe();
    }

    // The entry selected with a click, Shift+D and "Seleccionados" in the Delete dialog.
    void delete_entry(const std::string &name, const std::string &step)
    {
        ASSERT_TRUE(program->click_row(program->row_of(name))) << name << " could not be selected";
        program->bring_to_front(program->main());
        Coffer::key('D', {VK_SHIFT});
        HWND dialog = program->wait_dialog("Borrar");
        ASSERT_NE(dialog, nullptr) << "Shift+D showed no Delete dialog" << program->describe();
        Coffer::click_control(GetDlgItem(dialog, IDC_DEL_SELECTED));
        shot(dialog, step + "_delete_dialog");
        press(dialog, IDOK);
        if (HWND sure = program->wait_message_box(name, 3000))
            press(sure, IDYES);
    }

    bool listed(const std::string &name) const
    {
        for (const auto &n : program->names())
            if (lower(n) == name)
                return true;
        return false;
    }

    testenv::CofferSettings settings{"archivers_window_e2e"};
    testenv::ProgramRunner app;
    std::unique_ptr<Coffer> program;
    std::string fixtures, work;
};

}  // namespace

// Open, extract, test, add and delete on an .lzh and an .arj, the result judged by Debian's tools.
TEST_F(ArchiversWindowE2E, LzhAndArjExtractedTestedAddedToAndDeletedFrom)
{
    const struct {
        const char *fixture, *as;
        std::vector<std::string> tester, lister;   // Debian's test and list commands
        const char *tested;                       // what the tester says of each sound entry
        const char *extract;                      // Debian's extract into the current folder
    } cases[] = {
        {"lzh\\level2.lzh", "LEVEL2.LZH", {"lhasa", "t"}, {"lhasa", "l"}, "- Tested", "lhasa eq "},
        {"arj\\m1.arj", "M1.ARJ", {"arj", "t"}, {"arj", "l"}, "OK", "arj e -y "},
    };
    const std::set<std::string> all = {"text.txt", "rand.bin", "zeros.bin", "small.txt",
                                       "empty.txt", "inner.txt", "nuevo.txt"};
    const std::string added_bytes = "archivo nuevo para el archivador\r\n" + std::string(3000, 'x') + "\r\n";
    int step = 10;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.as);
        const std::string archive = work + "\\" + k.as;
        ASSERT_TRUE(CopyFileA((fixtures + "\\" + k.fixture).c_str(), archive.c_str(), FALSE)) << "fixture missing";
        const std::string tag = std::to_string(step) + "_" + lower(k.as).substr(0, lower(k.as).find('.'));
        Coffer &c = start(archive);
        ASSERT_TRUE(poll([&] { return c.row_of("small.txt") >= 0 && c.row_of("inner.txt") >= 0; }))
            << "not listed" << c.describe();
        shot(c.main(), tag + "_listed");

        /* extract all: the tree Debian's tool packed */
        const std::string out = work + "\\OUT" + std::to_string(step);
        extract_all_to(out, tag);
        EXPECT_TRUE(poll([&] { return e2e::diff_trees(fixtures + "\\src", out).empty(); }, 60000))
            << e2e::diff_trees(fixtures + "\\src", out) << c.describe();
        EXPECT_TRUE(wait_until_idle()) << "the extract did not end" << c.describe();
        EXPECT_EQ(c.message_box(""), nullptr) << "a box after extracting" << c.describe();

        /* test: the program's output window names every entry tested */
        bool boxed = false;
        std::string tested = test_archive(tag, &boxed);
        EXPECT_FALSE(boxed) << "the test of a sound archive raised a box: " << tested;
        EXPECT_NE(tested.find("6 file(s) tested"), std::string::npos) << "[" << tested << "]" << c.describe();
        EXPECT_EQ(tested.find("error"), std::string::npos) << tested;

        /* add a file from a folder of its own */
        const std::string source = work + "\\ADD" + std::to_string(step);
        CreateDirectoryA(source.c_str(), nullptr);
        e2e::write_bytes(source + "\\nuevo.txt", added_bytes);
        add_file(source + "\\nuevo.txt", tag);
        EXPECT_TRUE(poll([&] { return listed("nuevo.txt"); }, 60000)) << "the added file is not listed" << c.describe();
        shot(c.main(), tag + "_added");

        /* delete one */
        delete_entry("small.txt", tag);
        EXPECT_TRUE(poll([&] { return c.row_of("small.txt") < 0; }, 60000))
            << "the deleted entry is still listed" << c.describe();
        EXPECT_TRUE(listed("nuevo.txt") && c.row_of("text.txt") >= 0) << "other entries went" << c.describe();
        shot(c.main(), tag + "_deleted");
        EXPECT_EQ(c.message_box(""), nullptr) << "a box after the changes" << c.describe();
        close_program(tag);

        /* Debian's tool: tested clean, the expected entries listed, the added file given back */
        std::vector<std::string> args(k.tester.begin() + 1, k.tester.end());
        args.push_back(testenv::unix_path(archive));
        const std::string verdict = testenv::run_unix_tool(k.tester[0], args);
        EXPECT_EQ(occurrences(verdict, k.tested), 6u) << verdict;
        EXPECT_EQ(lower(verdict).find("error"), std::string::npos) << verdict;
        args.assign(k.lister.begin() + 1, k.lister.end());
        args.push_back(testenv::unix_path(archive));
        std::set<std::string> expected = all;
        expected.erase("small.txt");
        EXPECT_EQ(listed_of(testenv::run_unix_tool(k.lister[0], args), all), expected)
            << testenv::run_unix_tool(k.lister[0], args);
        const std::string again = work + "\\AGAIN" + std::to_string(step);
        CreateDirectoryA(again.c_str(), nullptr);
        testenv::run_unix_tool("sh", {"-c", "cd " + testenv::shell_quoted(testenv::unix_path(again)) + " && " +
                                                k.extract +
                                                testenv::shell_quoted(testenv::unix_path(archive))});
        std::string back;
        for (const auto &f : e2e::tree_files(again))
            if (lower(f.first).find("nuevo.txt") != std::string::npos)
                back = f.second;
        EXPECT_EQ(back, added_bytes) << "the added file did not come back whole";
        step += 10;
    }
}

// An .arc made by Debian's arc (stored and crunched entries), extracted through the Extract dialog.
TEST_F(ArchiversWindowE2E, ArcExtractedByteIdentical)
{
    const std::string archive = work + "\\PLAIN.ARC";
    ASSERT_TRUE(CopyFileA((fixtures + "\\arc\\plain.arc").c_str(), archive.c_str(), FALSE)) << "fixture missing";
    Coffer &c = start(archive);
    ASSERT_TRUE(poll([&] { return listed("small.txt") && listed("text.txt"); })) << "not listed" << c.describe();
    shot(c.main(), "30_arc_listed");
    const std::string out = work + "\\OUTARC";
    extract_all_to(out, "30_arc");
    std::vector<std::string> want;
    for (const char *name : {"empty.txt", "rand.bin", "small.txt", "text.txt", "zeros.bin"})
        want.push_back(name);
    auto same = [&] {
        for (const auto &name : want)
            if (e2e::read_bytes(out + "\\" + name) != e2e::read_bytes(fixtures + "\\src\\" + name))
                return false;
        return true;
    };
    EXPECT_TRUE(poll(same, 60000)) << c.describe();
    EXPECT_TRUE(wait_until_idle()) << "the extract did not end" << c.describe();
    for (const auto &f : e2e::tree_files(out))
        EXPECT_NE(std::find(want.begin(), want.end(), lower(f.first)), want.end()) << "unexpected " << f.first;
    EXPECT_EQ(c.message_box(""), nullptr) << "a box after extracting" << c.describe();
    close_program("30_arc");
}

// A damaged entry: Test says so in the exit code's box, and an extract does not leave the
// damaged file as if it were good.
TEST_F(ArchiversWindowE2E, DamagedArchiveTestAndExtractAreReported)
{
    const struct {
        const char *fixture, *as, *code;
    } cases[] = {{"lzh\\damaged.lzh", "DAMAGED.LZH", "Error 1:"}, {"arj\\damaged.arj", "DAMAGED.ARJ", "Error 3:"}};
    int step = 40;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.as);
        const std::string archive = work + "\\" + k.as;
        ASSERT_TRUE(CopyFileA((fixtures + "\\" + k.fixture).c_str(), archive.c_str(), FALSE)) << "fixture missing";
        const std::string tag = std::to_string(step) + "_" + lower(k.as).replace(7, 1, "_");
        Coffer &c = start(archive);
        ASSERT_TRUE(poll([&] { return c.row_of("text.txt") >= 0; })) << "not listed" << c.describe();
        bool boxed = false;
        std::string said = test_archive(tag, &boxed);
        EXPECT_TRUE(boxed) << "no box for a damaged archive: " << said;
        EXPECT_NE(said.find(k.code), std::string::npos) << said;
        EXPECT_NE(said.find("text.txt: CRC error"), std::string::npos) << said;

        const std::string out = work + "\\OUT" + std::to_string(step);
        extract_all_to(out, tag);
        HWND box = c.wait_message_box("", 60000);
        EXPECT_NE(box, nullptr) << "the damaged extract was not reported" << c.describe();
        if (box) {
            EXPECT_NE(Coffer::text_of(GetDlgItem(box, 0xFFFF)).find(k.code), std::string::npos)
                << Coffer::text_of(GetDlgItem(box, 0xFFFF));
            shot(box, tag + "_extract_box");
            press(box, IDOK);
        }
        /* the sound entries came out whole; of the damaged one nothing, not even a part */
        auto expected = e2e::tree_files(fixtures + "\\src");
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [](const auto &f) { return f.first == "text.txt"; }),
                       expected.end());
        EXPECT_TRUE(e2e::tree_files(out) == expected) << e2e::diff_trees(fixtures + "\\src", out);
        close_program(tag);
        step += 10;
    }
}
