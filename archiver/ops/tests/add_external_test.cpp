// Add to and delete from lzh and arj archives through the external archivers: the program's run
// goes through cy.com to fakearc installed as LHA.EXE and ARJ.EXE, which records its command
// line and the list and response files it was given.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dos_archivers.h"
#include "ops_test_support.h"
#include "resource_ids.h"

using opstest::PromptRecorder;

namespace {

// What fakearc recorded of its runs: the command lines and every file's lines, in order.
struct Runs {
    std::vector<std::string> cmdlines;
    std::vector<std::vector<std::string>> files;   // the lines of each run's files, joined
};

Runs parse(const std::string &text)
{
    Runs runs;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("run ", 0) == 0) {
            runs.cmdlines.emplace_back();
            runs.files.emplace_back();
        } else if (runs.cmdlines.empty()) {
            continue;
        } else if (line.rfind("cmdline ", 0) == 0) {
            runs.cmdlines.back() = line.substr(8);
        } else if (line.rfind("| ", 0) == 0) {
            runs.files.back().push_back(line.substr(2));
        }
    }
    return runs;
}

bool has_line(const std::vector<std::string> &lines, const std::string &text)
{
    for (const std::string &l : lines)
        if (l == text)
            return true;
    return false;
}

// Short folders on C: (the runs' files go into C:\'s root), fakearc as the archivers.
struct ExternalWorld {
    explicit ExternalWorld(const std::string &name) : world(name)
    {
        dir = "C:\\ca-" + name;
        testenv::remove_tree(dir);
        CreateDirectoryA(dir.c_str(), nullptr);
        std::string temp = dir + "\\t\\";
        CreateDirectoryA(temp.c_str(), nullptr);
        lstrcpynA(g_coffer.temp_prefix, temp.c_str(), MAX_PATH);
        log = opstest::scratch_dir("ext-" + name) + "\\fakearc.log";
        SetEnvironmentVariableA("FAKEARC_LOG", log.c_str());
        SetEnvironmentVariableA("FAKEARC_SCRIPT", (dir + "\\fakearc.script").c_str());
        for (const char *program : {"LHA.EXE", "ARJ.EXE"}) {
            CopyFileA((testenv::bin_dir() + "\\fakearc\\" + program).c_str(), (dir + "\\" + program).c_str(), FALSE);
        }
        settings_write_string("Programs", "lha", (dir + "\\LHA.EXE").c_str(), kSettingsFile);
        settings_write_string("Programs", "arj", (dir + "\\ARJ.EXE").c_str(), kSettingsFile);
    }
    ~ExternalWorld()
    {
        SetEnvironmentVariableA("FAKEARC_LOG", nullptr);
        SetEnvironmentVariableA("FAKEARC_SCRIPT", nullptr);
        g_options = g_default_options;
        close_archive();
        testenv::remove_tree(dir);
    }
    Runs runs() const { return parse(opstest::read_file(log)); }
    opstest::OpsWorld world;
    std::string dir, log;
};

}  // namespace

// LHA: the add verb by the action, the names in the list file (relative to the base folder with
// subfolders and without full paths); delete of the selection lists the entry's stored name.
TEST(ExternalAdd, LhaAddAndDeleteThroughTheArchiver)
{
    ExternalWorld w("lzh");
    PromptRecorder boxes;
    std::string archive = w.dir + "\\h.lzh";
    opstest::write_file(archive, opstest::read_file(opstest::source_corpus("lzh/test_read_format_lha_header1.lzh")));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_EQ(g_current_archive.type, 2);
    CreateDirectoryA((w.dir + "\\src").c_str(), nullptr);
    opstest::write_file(w.dir + "\\src\\a.txt", "a");
    opstest::write_file(w.dir + "\\src\\b.txt", "b");

    g_options.add_action = 3;   // update
    g_options.add_recurse = 1;
    g_options.add_save_path = 0;
    add_names_to_archive(w.world.main(), {w.dir + "\\src\\a.txt", w.dir + "\\src\\b.txt"});
    Runs runs = w.runs();
    ASSERT_EQ(runs.cmdlines.size(), 1u) << boxes.all();
    EXPECT_NE(runs.cmdlines[0].find(" u /m1 /n1 /r1x1 "), std::string::npos) << runs.cmdlines[0];
    std::string lower = runs.cmdlines[0];
    for (char &c : lower)
        c = char(tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("\\src\\ @"), std::string::npos) << "the base folder: " << runs.cmdlines[0];
    EXPECT_TRUE(has_line(runs.files[0], "a.txt") && has_line(runs.files[0], "b.txt")) << runs.cmdlines[0];

    // delete of the selected entry: its name in the list, "d"
    ASSERT_GT(g_list.entry_count(), 0);
    std::string first = g_list.entry_at(0)->path;
    select_matching_entries(first.c_str());
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_DELETE).Click(IDOK).ExpectClosed();
    driver.Run([&] {
        delete_entries_command(w.world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    runs = w.runs();
    ASSERT_EQ(runs.cmdlines.size(), 2u) << boxes.all();
    EXPECT_NE(runs.cmdlines[1].find(" d /m1 "), std::string::npos) << runs.cmdlines[1];
    std::string stored = first;
    for (char &c : stored)
        if (c == '/')
            c = '\\';
    EXPECT_TRUE(has_line(runs.files[1], stored) || has_line(runs.files[1], first)) << first;
}

// ARJ: the add goes through a response file holding the list; full paths keep the names whole.
TEST(ExternalAdd, ArjAddThroughAResponseFile)
{
    ExternalWorld w("arj");
    PromptRecorder boxes;
    std::string archive = w.dir + "\\s.arj";
    opstest::write_file(archive, opstest::read_file(opstest::source_corpus("arj/Arj.store.arj")));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_EQ(g_current_archive.type, 3);
    opstest::write_file(w.dir + "\\new.txt", "new");
    g_options.add_action = 0;
    g_options.add_recurse = 0;
    g_options.add_save_path = 1;
    add_names_to_archive(w.world.main(), {w.dir + "\\new.txt"});
    Runs runs = w.runs();
    ASSERT_EQ(runs.cmdlines.size(), 1u) << boxes.all();
    EXPECT_NE(runs.cmdlines[0].find(" @"), std::string::npos) << "a response file: " << runs.cmdlines[0];
    bool listed = false;
    for (const std::string &line : runs.files[0])
        listed = listed || _stricmp(line.c_str(), (w.dir + "\\new.txt").c_str()) == 0 ||
                 _stricmp(line.c_str(), (w.dir + "\\NEW.TXT").c_str()) == 0;
    EXPECT_TRUE(listed) << runs.cmdlines[0];
}
