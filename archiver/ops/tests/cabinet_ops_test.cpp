// Cabinets made by Debian's gcab open in the archive list through the real cabinet helper, list
// their members in order with their sizes and extract to cabextract's tree, whole or one entry
// without its folders; the real program lists one in its window and extracts it from its command
// line.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "ops_test_support.h"
#include "resource_ids.h"
#include "testing/message_pump.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::diff_trees;
using opstest::read_file;
using opstest::scratch_dir;

namespace {

// The fixture's members in gcab's order (it stores them as given).
const char *const kMembers[] = {"a.txt", "Read Me.txt", "sub\\b.bin", "sub\\deep\\c.txt"};

}  // namespace

// Both cabinets take the same round in one OpsWorld: open, compare the list with kMembers, extract
// everything, extract one entry, close. Each kMembers name is the expected list path and also the
// path of the source file under src, so the two have to stay in step.
TEST(CabinetOps, OpensListsAndExtractsGcabCabinets)
{
    OpsWorld world("cabinets");
    PromptRecorder boxes;
    for (const char *cab : {"mszip", "stored"}) {
        SCOPED_TRACE(cab);
        std::string path = opstest::fixture(std::string("cab\\") + cab + ".cab");
        ASSERT_TRUE(open_archive_file(("\"" + path + "\"").c_str(), false)) << boxes.all();
        EXPECT_EQ(g_current_archive.type, 9);
        // Stops the test on a wrong count, since the loop below asks for entries 0 to 3.
        ASSERT_EQ(g_list.entry_count(), 4);
        for (int i = 0; i < 4; i++) {
            ListEntry *e = g_list.entry_at(i);
            ASSERT_NE(e, nullptr);
            EXPECT_STREQ(e->path, kMembers[i]);
            EXPECT_EQ(e->original_size, int64_t(read_file(opstest::fixture(std::string("src\\") + kMembers[i])).size()))
                << kMembers[i];
        }
        std::string target = scratch_dir(std::string("cab-") + cab);
        // Starts as true so that a call which never writes the flag fails the check below.
        bool failed = true;
        EXPECT_EQ(extract_entries(false, nullptr, target.c_str(), true, false, &failed), 1);
        EXPECT_FALSE(failed) << opstest::output_log_text();
        EXPECT_EQ(diff_trees(opstest::fixture(std::string("cab\\") + cab + ".tree"), target), "");

        // one entry without its folders
        std::string flat = scratch_dir(std::string("cab-flat-") + cab);
        failed = true;
        // The result is 1 here and for the four-member extract above, so it is not a count of
        // files.
        EXPECT_EQ(extract_entries(false, "sub\\deep\\c.txt", flat.c_str(), false, false, &failed), 1);
        EXPECT_FALSE(failed) << opstest::output_log_text();
        std::map<std::string, std::string> got;
        opstest::collect_tree(flat, "", &got);
        // With exactly one file in the map, finding it under "c.txt" rules out a sub\deep folder
        // in the target.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got["c.txt"] == read_file(opstest::fixture("src\\sub\\deep\\c.txt")));
        close_archive();
    }
    // The recorder outlives both rounds, so this covers both cabinets.
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
}


// An existing file is asked about with the window's overwrite dialog: yes to all replaces every
// file after one question.
TEST(CabinetOps, OverwriteAskedWithTheWindowsDialog)
{
    OpsWorld world("cab-overwrite");
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(("\"" + opstest::fixture("cab\\mszip.cab") + "\"").c_str(), false)) << boxes.all();
    std::string target = scratch_dir("cab-overwrite");
    bool failed = true;
    // Fills the empty folder first, which gives the second extract files to collide with.
    extract_entries(false, nullptr, target.c_str(), true, false, &failed);
    ASSERT_FALSE(failed);
    // The "old" text makes a file that was skipped show up in the tree comparison at the end.
    for (const char *name : kMembers)
        ASSERT_TRUE(opstest::write_file(target + "\\" + name, "old"));
    int asked = 0;
    testenv::DialogDriver driver;
    // The steps are laid down before Run because the extract waits inside the dialog until it is
    // answered.
    driver.WaitDialogId(IDD_CONFIRM_OVERWRITE)
        .Check([&](testenv::DialogDriver &) { asked++; }, "asked")
        .Click(IDC_OW_ALL)
        .ExpectClosed();
    driver.Run([&] { return INT_PTR(extract_entries(false, nullptr, target.c_str(), true, false, &failed)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(failed) << opstest::output_log_text();
    EXPECT_EQ(diff_trees(opstest::fixture("cab\\mszip.tree"), target), "");
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
}

// The program settings of one program run, removed afterwards.
class ProgramSettings {
public:
    // The root is switched first, so the delete and the writes act on the test's own key:
    // "program-cab" gives Software\CofferOpsTests\program-cab\Coffer. The environment variable
    // passes the same root to child processes, which inherit it when they start, so this object
    // must exist before the program is launched.
    explicit ProgramSettings(const std::string &name) : m_root("Software\\CofferOpsTests\\" + name + "\\Coffer")
    {
        settings_set_root(m_root.c_str());
        // Clears what an interrupted run may have left; the two values have to be written after
        // it.
        delete_settings_key();
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", m_root.c_str());
    }
    // The key is deleted while the root still points at it; after the reset the delete would act
    // on another key.
    ~ProgramSettings()
    {
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
        delete_settings_key();
        settings_set_root(nullptr);
    }

private:
    std::string m_root;
};

TEST(CabinetOps, ProgramListsACabinetAndExtractsItFromTheCommandLine)
{
    ProgramSettings settings("program-cab");
    std::string archive = opstest::fixture("cab\\mszip.cab");
    {
        // The inner block ends this runner before the second one starts.
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("coffer32.exe", "\"" + archive + "\""));
        HWND main = app.wait_for_window("CofferWClass");
        ASSERT_NE(main, nullptr);
        HWND list = GetDlgItem(main, 9999);
        // The rows may arrive after the window does, so the count is polled. This message carries
        // no pointers and so works across processes.
        bool listed = testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 4; }, 20000);
        EXPECT_TRUE(listed) << "rows " << SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
        EXPECT_TRUE(app.wait_until_painted(main));
        EXPECT_FALSE(testenv::save_screenshot(main, "coffer_ops_main_cab").empty());
        // Posted, not sent, so the test does not block while the program closes.
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
    std::string target = scratch_dir("program-cab");
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe", "-e -o \"" + archive + "\" \"" + target + "\""));
    // The comparison has to wait for the exit, as files may still be being written until then.
    EXPECT_EQ(app.wait_for_exit(30000), 0);
    EXPECT_EQ(diff_trees(opstest::fixture("cab\\mszip.tree"), target), "");
}
