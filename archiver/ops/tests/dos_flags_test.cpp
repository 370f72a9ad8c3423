// The DOS runs' program-wide flags, the debug batch and the short-name copy, end to end: the
// program's batch runs through cy.com to fakearc (as LHA.EXE, ARJ.EXE, ARC.EXE), which records
// what it was given and, asked to, changes the archive it was named.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "dos_archivers.h"
#include "dos_test_support.h"
#include "ops_test_support.h"

using opstest::PromptRecorder;
using namespace dostest;

namespace {

bool plain_ascii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// The recorded "changed <path>" lines: the archive fakearc was named and changed.
std::vector<std::string> changed_paths(const std::string &log)
{
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = log.find("\nchanged ", at)) != std::string::npos) {
        size_t end = log.find('\n', at + 1);
        out.push_back(log.substr(at + 9, end - at - 9));
        at = end;
    }
    return out;
}

// Debug mode on for one test; the debug batch read back and removed.
struct DebugMode {
    DebugMode() { settings_write_string("Coffer", "DebugX", "1", kSettingsFile); }
    ~DebugMode() { settings_write_string("Coffer", "DebugX", "0", kSettingsFile); }
    std::string take()
    {
        std::string text = opstest::read_file(debug_batch_path());
        DeleteFileA(debug_batch_path().c_str());
        return text;
    }
};

}  // namespace

// ARJ's "-b5" (restore no attributes) stays only when the options do not restore attributes
// ([Coffer] "ExtractRestoreAttr"): the response file's switch line, whole.
TEST(DosFlags, ArjB5FollowsTheRestoreAttributesOption)
{
    DosWorld w("b5");
    PromptRecorder boxes;
    w.open_copy("arj/Arj.store.arj", "store.arj");
    std::string target = w.dir + "\\out";
    CreateDirectoryA(target.c_str(), nullptr);
    const struct {
        int restore;
        const char *switches;
    } cases[] = {
        {0, "x -i -jyco -p -v -b5  -@"},
        {1, "x -i -jyco -p -v  -@"},
    };
    separate_settings saved = g_settings;
    for (const auto &c : cases) {
        g_settings.extract_restore_attr = c.restore;
        w.forget_runs();
        g_list.select_all(true);
        EXPECT_EQ(external_extract_with_retry(selected_entry_names(), target.c_str(), true, true), 0) << boxes.all();
        std::vector<Recorded> runs = w.runs();
        ASSERT_EQ(runs.size(), 1u) << opstest::read_file(w.log);
        ASSERT_EQ(runs[0].args.size(), 1u) << runs[0].cmdline;
        const std::vector<std::string> &lines = runs[0].files[runs[0].args[0]];
        ASSERT_FALSE(lines.empty()) << runs[0].cmdline;
        EXPECT_EQ(lines[0], c.switches) << "ExtractRestoreAttr " << c.restore;
        EXPECT_EQ(g_arj_without_b5, c.restore != 0);
    }
    g_settings = saved;
    w.expect_nothing_left("after the ARJ runs");
}

// In debug mode each run's batch text is kept as "cydebug.bat" in the temporary folder (never
// in a drive's root), the password masked. Its first lines show the flag of the folder change:
// none for a line of full paths; the drive and "cd" to the 8.3 form of the current folder when
// the line names the archive alone (the retry) or the ARC family extracts into the current
// folder.
TEST(DosFlags, TheBatchChangesFolderWhenItsLineNamesRelativeNames)
{
    DosWorld w("cdline");
    PromptRecorder boxes;
    bool root_debug_before = GetFileAttributesA("C:\\cydebug.bat") != INVALID_FILE_ATTRIBUTES;
    std::string target = w.dir + "\\out";
    CreateDirectoryA(target.c_str(), nullptr);
    {
        w.open_copy("lzh/test_read_format_lha_header1.lzh", "h.lzh");
        EXPECT_EQ(external_extract_with_retry({}, target.c_str(), false, false), 0) << boxes.all();
        EXPECT_EQ(GetFileAttributesA(debug_batch_path().c_str()), INVALID_FILE_ATTRIBUTES) << "not in debug mode";
    }
    DebugMode debug;
    std::string deep = w.dir;
    while (deep.size() < 120) {
        deep += "\\deepfolder";
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    std::string lha = short_of(w.bin + "LHA.EXE");
    const struct {
        const char *what;
        std::string corpus, archive;
        bool with_target;
        std::string first_lines;   // the batch up to the archiver's line
        std::string program;
        std::string folder;        // where the archiver runs, when the batch moves there
    } cases[] = {
        {"full paths", "lzh/test_read_format_lha_header1.lzh", w.dir + "\\h.lzh", true, "@echo off\n", lha, ""},
        {"the archive named alone", "lzh/test_read_format_lha_header1.lzh", deep + "\\h.lzh", false,
         "@echo off\nC:\ncd " + short_of(deep) + "\n", lha, deep},
        {"ARC into the target", "arc/Arc.uncompressed.arc", w.dir + "\\u.arc", true,
         "@echo off\nC:\ncd " + short_of(target) + "\n", short_of(w.bin + "ARC.EXE"), target},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        opstest::write_file(c.archive, opstest::read_file(opstest::source_corpus(c.corpus)));
        ASSERT_TRUE(open_archive_file(c.archive.c_str(), false));
        EXPECT_EQ(external_extract_with_retry({}, c.with_target ? target.c_str() : nullptr, false, false), 0)
            << boxes.all();
        std::string batch = debug.take();
        EXPECT_EQ(batch.substr(0, c.first_lines.size()), c.first_lines) << batch;
        EXPECT_EQ(batch.substr(c.first_lines.size(), c.program.size()), c.program) << batch;
        if (!c.folder.empty()) {
            char ran_in[MAX_PATH] = "";
            GetLongPathNameA(w.runs().back().cwd.c_str(), ran_in, sizeof ran_in);
            EXPECT_EQ(lstrcmpiA(ran_in, c.folder.c_str()), 0) << w.runs().back().cwd;
        }
    }

    // the ARJ test line carries the password: masked in the kept batch
    w.open_copy("arj/Arj.store.arj", "s.arj");
    strcpy(g_current_archive.password, "s3cret");
    test_archive_command(w.world.main());
    std::string batch = debug.take();
    EXPECT_EQ(batch.find("s3cret"), std::string::npos) << batch;
    EXPECT_NE(batch.find(" t -i -g*** "), std::string::npos) << batch;
    EXPECT_EQ(w.runs().back().args, words("t -i -gs3cret " + std::string(g_current_archive.path)))
        << "ARJ itself gets the password";
    EXPECT_EQ(GetFileAttributesA("C:\\cydebug.bat") != INVALID_FILE_ATTRIBUTES, root_debug_before)
        << "nothing in the drive's root";
    w.expect_nothing_left("after the debug runs");
}

// An archive whose name, as the DOS program would get it, holds bytes of 0x80 and above runs
// through a plain 8.3 copy in the temporary folder: a delete or add the program made on the copy
// replaces the archive (an archive it removed goes), an extract or a test leaves it as it was,
// Make .EXE puts what the maker made beside the archive under its name; no copy is left behind.
TEST(DosFlags, NonAsciiArchiveNamesRunThroughAShortNameCopy)
{
    DosWorld w("oemname");
    PromptRecorder boxes;
    const int long_names = archive_type_table[2]->long_names, arj_long_names = archive_type_table[3]->long_names;
    archive_type_table[2]->long_names = 1;   // an LHA that takes long names: the name goes as it is
    std::string folder = w.dir + "\\a\xf1o";          // "año"
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string archive = folder + "\\ca\xf1" "a.lzh";   // "caña.lzh"
    std::string original = opstest::read_file(opstest::source_corpus("lzh/test_read_format_lha_header1.lzh"));
    ASSERT_TRUE(opstest::write_file(archive, original));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_GT(g_list.entry_count(), 0);
    std::string first = g_list.entry_at(0)->path;
    SetEnvironmentVariableA("FAKEARC_APPEND", "CAMBIO");
    auto copies = [&] { return files_named(w.temp_folder, {"CYA"}); };

    // delete: the program gets the copy; its change reaches the archive
    EXPECT_EQ(external_delete_with_retry({first}), 0) << boxes.all();
    std::vector<Recorded> runs = w.runs();
    ASSERT_EQ(runs.size(), 1u) << opstest::read_file(w.log);
    EXPECT_TRUE(plain_ascii(runs[0].cmdline)) << runs[0].cmdline;
    std::vector<std::string> changed = changed_paths(opstest::read_file(w.log));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(_strnicmp(changed[0].c_str(), short_of(w.temp_folder).c_str(), short_of(w.temp_folder).size()), 0)
        << changed[0];
    EXPECT_EQ(std::string(file_name_part(changed[0].c_str())).substr(0, 3), "CYA") << changed[0];
    EXPECT_EQ(opstest::read_file(archive), original + "CAMBIO") << "the changed copy replaced the archive";
    EXPECT_TRUE(copies().empty());

    // extract: the archive stays as it was, whatever the program did to the copy
    std::string before = opstest::read_file(archive);
    std::string target = w.dir + "\\out";
    CreateDirectoryA(target.c_str(), nullptr);
    EXPECT_EQ(external_extract_with_retry({}, target.c_str(), false, false), 0) << boxes.all();
    EXPECT_EQ(opstest::read_file(archive), before);
    EXPECT_TRUE(copies().empty());

    // test: the line names the copy; the archive stays as it was
    w.forget_runs();
    test_archive_command(w.world.main());
    runs = w.runs();
    ASSERT_EQ(runs.size(), 1u) << boxes.all();
    EXPECT_EQ(runs[0].args.size(), 4u) << runs[0].cmdline;
    EXPECT_TRUE(plain_ascii(runs[0].cmdline)) << runs[0].cmdline;
    EXPECT_NE(runs[0].cmdline.find("CYA"), std::string::npos) << runs[0].cmdline;
    EXPECT_EQ(opstest::read_file(archive), before);
    EXPECT_TRUE(copies().empty());

    // Make .EXE of an arj that keeps long names (its name goes whole): the maker works on the
    // copy; what it made lands beside the archive, named after it
    SetEnvironmentVariableA("FAKEARC_APPEND", nullptr);
    std::string arj = folder + "\\ca\xf1" "a.arj";
    std::string arj_bytes = opstest::read_file(opstest::source_corpus("arj/Arj.store.arj"));
    ASSERT_TRUE(opstest::write_file(arj, arj_bytes));
    archive_type_table[3]->long_names = 1;   // as the fake ARJ's date gives outside NT: opened by its long name
    ASSERT_TRUE(open_archive_file(arj.c_str(), false));
    ASSERT_EQ(std::string(g_current_archive.path), arj);
    SetEnvironmentVariableA("FAKEARC_EXE", "SFX");
    boxes.clear();
    w.forget_runs();
    make_exe_command(w.world.main());
    SetEnvironmentVariableA("FAKEARC_EXE", nullptr);
    EXPECT_TRUE(archive_type_table[3]->long_names);
    EXPECT_EQ(opstest::read_file(folder + "\\ca\xf1" "a.exe"), "SFX") << boxes.all();
    EXPECT_EQ(boxes.count("ca\xf1" "a.exe"), 1) << boxes.all();
    EXPECT_EQ(opstest::read_file(arj), arj_bytes);
    EXPECT_TRUE(files_named(w.temp_folder, {"CYA"}).empty());
    runs = w.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args.size(), 3u) << runs[0].cmdline;
    EXPECT_TRUE(plain_ascii(runs[0].cmdline)) << runs[0].cmdline;
    w.forget_runs();
    SetEnvironmentVariableA("FAKEARC_APPEND", "CAMBIO");

    // add to an archive that does not exist yet: the program makes the copy, which becomes it
    std::string fresh = folder + "\\nuevo \xf1.lzh";
    ASSERT_TRUE(open_archive_file(fresh.c_str(), false)) << boxes.all();
    opstest::write_file(w.dir + "\\n.txt", "n");
    external_add_request rq;
    rq.names = {w.dir + "\\n.txt"};
    EXPECT_EQ(external_add_with_retry(rq), 0) << boxes.all();
    EXPECT_EQ(opstest::read_file(fresh), "CAMBIO");
    EXPECT_TRUE(copies().empty());
    runs = w.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(plain_ascii(runs[0].cmdline)) << runs[0].cmdline;

    // a delete that empties the archive: the program removes the copy, and so the archive goes
    std::string emptied = folder + "\\vac\xed" "o.lzh";   // "vacío.lzh"
    ASSERT_TRUE(opstest::write_file(emptied, original));
    ASSERT_TRUE(open_archive_file(emptied.c_str(), false));
    SetEnvironmentVariableA("FAKEARC_APPEND", nullptr);
    SetEnvironmentVariableA("FAKEARC_REMOVE", "1");
    EXPECT_EQ(external_delete_with_retry({first}), 0) << boxes.all();
    SetEnvironmentVariableA("FAKEARC_REMOVE", nullptr);
    EXPECT_EQ(GetFileAttributesA(emptied.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(copies().empty());

    archive_type_table[2]->long_names = long_names;
    archive_type_table[3]->long_names = arj_long_names;
    close_archive();
    w.expect_nothing_left("after the runs on copies");
}
