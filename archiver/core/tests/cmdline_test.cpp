// The command line as text to state: one table over the switches and the action syntax, and
// list files read from small fixtures.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recording_hooks.h"
#include "archiver/core/app/startup.h"
#include "cmdline/cmdline.h"
#include "core_test_util.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"

namespace {

// Checks how command-line text becomes a request and a command_line_state, how list files become
// name lists, what the windowless add does with such a state, and which Windows versions are
// accepted. Most tests run a table of cases through one program function. The list-file tests
// write a fixture to the temp folder, read it directly or pass it as "@path", and remove it
// afterwards. The action test depends on global records (the prompt boxes, the recorded operation
// calls, the exit code), so it resets them first and clears the calls before each run.
struct Expect {
    cmdline_request request;
    const char *text;
};

}  // namespace

// Every table line is parsed into a fresh state, so no case depends on the one before it. Only the
// returned request and text are compared here; the state's fields have their own test.
TEST(CommandLine, RequestsAndRemainingText)
{
    struct Case {
        const char *line;
        cmdline_request request;
        // For an archive action this is the archive name alone, without the file specification.
        // The default extension goes inside a closing quote: "my arc" becomes "my arc.zip", while
        // "my arc".zip already has one and stays as typed. A syntax error leaves the text empty.
        const char *text;
    } cases[] = {
        {"", cl_open, ""},
        {"  c:\\a\\b.zip  ", cl_open, "c:\\a\\b.zip"},
        {"/inichange whatever", cl_inichange, ""},
        {"/nobmp /wizard x.zip", cl_open, "x.zip"},
        {"/addx list.txt", cl_addx, "list.txt"},
        {"/fmc", cl_fm_config, ""},
        {"/fma", cl_fm_about, ""},
        {"/fm x.zip", cl_open, "x.zip"},
        {"/vscan /NI x.zip", cl_open, "x.zip"},
        {"/dump", cl_dump, ""},
        {"/auninstall MyAddOn", cl_addon_uninstall, "MyAddOn"},
        {"/inetconfig", cl_inet_config, ""},
        {"/extractx \"c:\\out", cl_done, ""},
        {"-x something", cl_open, "-x something"},
        // the action syntax
        {"-a arc", cl_open, "arc.zip"},
        {"-a \"my arc\" *.txt", cl_open, "\"my arc.zip\""},
        {"-a \"my arc\".zip", cl_open, "\"my arc\".zip"},
        {"-f -ex -r -p arc.lzh a b", cl_open, "arc.lzh"},
        {"-e arc", cl_open, "arc.zip"},
        {"-e -o -j -ssecret arc.zip \"c:\\my out\"", cl_open, "arc.zip"},
        {"-ex -a arc", cl_syntax_error, ""},          // an option before the action letter
        {"-a -eq arc", cl_syntax_error, ""},          // level letter outside x, n, f, s, 0
        {"-a -ex", cl_syntax_error, ""},              // no archive
        {"-a", cl_syntax_error, ""},
        {"-e", cl_syntax_error, ""},
        {"-a -z arc", cl_syntax_error, ""},
        {"-a \"unclosed arc", cl_syntax_error, ""},
        {"-e -k arc", cl_syntax_error, ""},
    };
    for (const Case &c : cases) {
        command_line_state st;
        command_line_result r = parse_command_line_text(c.line, &st);
        EXPECT_EQ(r.request, c.request) << "[" << c.line << "]";
        EXPECT_EQ(r.text, c.text) << "[" << c.line << "]";
    }
    // The password limit from both sides: 100 characters are a syntax error, and substr(1) drops
    // one to give 99, which passes and is stored whole.
    std::string pw100(100, 'p');
    command_line_state st;
    EXPECT_EQ(parse_command_line_text(("-a -s" + pw100 + " arc").c_str(), &st).request, cl_syntax_error);
    EXPECT_EQ(parse_command_line_text(("-a -s" + pw100.substr(1) + " arc").c_str(), &st).request, cl_open);
    EXPECT_EQ(st.password.size(), 99u);
}

// One state serves all the parses without being reset here, so the later checks also show that old
// values do not linger: the first line sets level 3, and "-u arc" must bring it back to 1.
TEST(CommandLine, StateOfActions)
{
    command_line_state st;
    parse_command_line_text("-m -es -hs -s\"two words\" -r -p backup c:\\data\\*.doc", &st);
    EXPECT_TRUE(st.action);
    EXPECT_TRUE(st.no_forwarding);
    EXPECT_EQ(st.add_mode, 2);
    EXPECT_EQ(st.level, 3);
    EXPECT_TRUE(st.hidden_system);
    EXPECT_TRUE(st.recurse);
    EXPECT_TRUE(st.store_folders);
    EXPECT_EQ(st.password, "two words");
    EXPECT_EQ(st.archive, "backup.zip");
    EXPECT_EQ(st.file_spec, "c:\\data\\*.doc");

    parse_command_line_text("-u arc", &st);
    EXPECT_EQ(st.add_mode, 3);
    EXPECT_EQ(st.level, 1) << "normal by default";
    EXPECT_EQ(st.file_spec, "*.*");

    parse_command_line_text("-e -o arc", &st);
    EXPECT_TRUE(st.extract_at_start);
    EXPECT_TRUE(st.overwrite);
    // No folder follows the archive on this line, so the current folder is expected.
    EXPECT_EQ(st.extract_folder, ".");

    // These two switches stand before the action letter, a place where "-ex" is a syntax error in
    // the table above.
    parse_command_line_text("-% -* -a arc @list.txt", &st);
    EXPECT_TRUE(st.run_minimized);
    EXPECT_TRUE(st.delete_list_file);
    // The "@" stays in the specification; run_command_line_action is given the list in this same
    // form below.
    EXPECT_EQ(st.file_spec, "@list.txt");

    parse_command_line_text("/extractx \"c:\\my out\" a.zip", &st);
    EXPECT_EQ(st.extract_folder, "c:\\my out");
    EXPECT_TRUE(st.no_forwarding);

    // Prefixes and endings combine, as in /cleaninstallrun, and /installd turns on both debug
    // flags. An unknown ending is not skipped: /installx leaves even setup false.
    struct Setup {
        const char *line;
        bool setup, clean, automatic, run, debug, debugx;
    } setups[] = {
        {"/install", true, false, false, false, false, false},
        {"/installs", true, false, false, false, false, false},
        {"/cleaninstallrun", true, true, false, true, false, false},
        {"/autoinstall", true, false, true, false, false, false},
        {"/installd", true, false, false, false, true, true},
        {"/DEBUGX", false, false, false, false, true, true},
        {"/installx", false, false, false, false, false, false},
    };
    for (const Setup &c : setups) {
        // The state is still shared: /autoinstall follows /cleaninstallrun, so its false clean and
        // run show that those flags were cleared.
        parse_command_line_text(c.line, &st);
        EXPECT_EQ(st.setup, c.setup) << c.line;
        EXPECT_EQ(st.clean_install, c.clean) << c.line;
        EXPECT_EQ(st.auto_install, c.automatic) << c.line;
        EXPECT_EQ(st.run_after, c.run) << c.line;
        EXPECT_EQ(st.debug, c.debug) << c.line;
        EXPECT_EQ(st.debugx, c.debugx) << c.line;
    }
}

namespace {

// Copies the texts in list order, so the result stays valid after the list is freed. The caller
// keeps the list; null gives an empty vector.
std::vector<std::string> names_of(NameNode *list)
{
    std::vector<std::string> out;
    for (NameNode *n = list; n; n = name_node_next(n))
        out.push_back(n->text);
    return out;
}

// Replaces any file of that name in the temp folder and returns its full path; the caller deletes
// it.
std::string temp_file(const char *name, const std::string &content)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + name;
    // Binary mode keeps the line ends as given. Text mode would write each LF as CR LF, and the
    // mix of both that the tests need would be lost.
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return path;
}

}  // namespace

// Quotes, blanks, CRLF, empty lines, folders and over-long lines.
TEST(ListFile, Lines)
{
    coffertest::reset_program_state();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "listdir";
    // Created before the list is read, so that its line names a real folder, which is expected
    // back with "\*.*" added.
    CreateDirectoryA(folder.c_str(), nullptr);
    // The 400 x's exceed MAX_PATH (260); that line must be dropped without failing the read. The
    // last name has no line end and must still be found.
    std::string content = "a.txt\r\n\"b c.txt\"  \r\n\r\n   \n" + folder + "\n" + std::string(400, 'x') + "\nlast.doc";
    std::string path = temp_file("names.lst", content);
    NameNode *list = nullptr;
    ASSERT_TRUE(read_list_file(path.c_str(), &list));
    std::vector<std::string> expected = {"a.txt", "b c.txt", folder + "\\*.*", "last.doc"};
    EXPECT_EQ(names_of(list), expected);
    name_list_free(&list);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(ListFile, MissingFileGives314)
{
    coffertest::reset_program_state();
    coffertest::PromptRecorder prompts;
    NameNode *list = nullptr;
    EXPECT_FALSE(read_list_file("c:\\no\\such\\list.txt", &list));
    EXPECT_EQ(list, nullptr);
    // An ASSERT, because the next line indexes the first box.
    ASSERT_EQ(prompts.boxes().size(), 1u);
    EXPECT_NE(prompts.boxes()[0].text.find("c:\\no\\such\\list.txt"), std::string::npos);
}

// The windowless add with a list file: a zip takes its names one by one (quoted), LZH the file
// whole, a tar refuses (1417); "-* " deletes the list afterwards; a plain spec goes as it is.
TEST(CommandLineAction, ListFiles)
{
    coffertest::reset_program_state();
    coffertest::PromptRecorder prompts;
    ops_reset_hooks();
    struct Case {
        const char *archive;
        bool delete_list;
        // Compared as the start of the recorded call. A final "@" marks where the loop appends the
        // list's path, known only at run time.
        std::string expected_call;   // empty: nothing added
    } cases[] = {
        {"C:\\t\\x.zip", false, "command_line_add C:\\t\\x.zip \"a.txt\" \"b c.txt\" 0 1 1 0"},
        {"C:\\t\\x.zip", true, "command_line_add C:\\t\\x.zip \"a.txt\" \"b c.txt\" 0 1 1 0"},
        {"C:\\t\\x.lzh", true, "command_line_add C:\\t\\x.lzh @"},
        {"C:\\t\\x.tar", true, ""},
    };
    for (const Case &c : cases) {
        // Written anew for each case, since the action may delete it.
        const std::string list = temp_file("add.lst", "a.txt\r\n\"b c.txt\"\r\n");
        command_line_state st{};
        st.archive = c.archive;
        st.file_spec = "@" + list;
        st.delete_list_file = c.delete_list;
        // Level 1 and recursion show up as the ones in "0 1 1 0"; the plain state further down
        // sets neither and expects "0 0 0 0".
        st.level = 1;
        st.recurse = true;
        ops_recorded_calls().clear();
        // The recorder keeps the boxes of earlier cases, so each case compares with the count
        // before its own run.
        const size_t boxes = prompts.boxes().size();
        run_command_line_action(st);
        EXPECT_EQ(g_coffer.exit_code, c.expected_call.empty() ? 2 : 1) << "1 after an add, 2 when nothing was added";
        if (c.expected_call.empty()) {
            EXPECT_TRUE(ops_recorded_calls().empty()) << c.archive;
            ASSERT_EQ(prompts.boxes().size(), boxes + 1);
            // The literal is split because "a" and "d" are hex digits and would otherwise be read
            // as part of the \xf1 escape.
            EXPECT_EQ(prompts.boxes().back().text, "Lo siento, no se pueden a\xf1" "adir ficheros a este tipo de archivo.");
        } else {
            ASSERT_EQ(ops_recorded_calls().size(), 1u) << c.archive;
            std::string expected = c.expected_call;
            if (expected.back() == '@')
                expected += list;
            EXPECT_EQ(ops_recorded_calls()[0].substr(0, expected.size()), expected) << c.archive;
            EXPECT_EQ(prompts.boxes().size(), boxes);
        }
        // The list goes whenever its deletion was asked for, even for the tar, where nothing was
        // added.
        EXPECT_EQ(GetFileAttributesA(list.c_str()) == INVALID_FILE_ATTRIBUTES, c.delete_list) << c.archive;
        DeleteFileA(list.c_str());
    }
    command_line_state plain{};
    plain.archive = "C:\\t\\y.zip";
    plain.file_spec = "*.txt";
    ops_recorded_calls().clear();
    run_command_line_action(plain);
    ASSERT_EQ(ops_recorded_calls().size(), 1u);
    // Without "@" the specification is passed on unquoted, unlike the names taken from a list.
    EXPECT_EQ(ops_recorded_calls()[0], "command_line_add C:\\t\\y.zip *.txt 0 0 0 0");
    ops_reset_hooks();
}

// The Windows version decision: platform, version and the "chicago" setting.
TEST(WindowsVersion, DecisionTable)
{
    struct Case {
        DWORD platform, major, minor;
        // -1 leaves the decision to the version, 0 turns chicago off, and 1 turns it on: NT 3.51
        // gives false with -1 and true with 1.
        int chicago_setting;
        UINT refusal;
        bool chicago, win98, nt;
    } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, -1, 0, true, false, false},     // Windows 95
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, -1, 0, true, true, false},     // Windows 98
        {VER_PLATFORM_WIN32_NT, 4, 0, -1, 0, true, false, true},           // NT 4
        {VER_PLATFORM_WIN32_NT, 10, 0, -1, 0, true, false, true},
        {VER_PLATFORM_WIN32_NT, 3, 51, -1, 0, false, false, true},         // NT 3.51: old shell
        {VER_PLATFORM_WIN32_NT, 3, 50, -1, 798, false, false, false},
        {VER_PLATFORM_WIN32s, 3, 11, -1, 798, false, false, false},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, 0, false, false, false},    // chicago=0 clears 98 too
        {VER_PLATFORM_WIN32_NT, 3, 51, 1, 0, true, false, true},
    };
    for (const Case &c : cases) {
        version_flags f;
        UINT refusal = decide_windows_version(c.platform, c.major, c.minor, c.chicago_setting, &f);
        SCOPED_TRACE(std::to_string(c.platform) + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(refusal, c.refusal);
        // For a refused version only the refusal is compared, so the three flags in those rows are
        // not checked.
        if (refusal)
            continue;
        EXPECT_EQ(f.chicago, c.chicago);
        EXPECT_EQ(f.win98, c.win98);
        EXPECT_EQ(f.win_nt, c.nt);
        EXPECT_EQ(f.win_nt_common_controls, c.nt);
    }
}
