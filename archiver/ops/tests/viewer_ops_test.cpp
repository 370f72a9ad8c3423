// The View command over a zip opened through the real cy32.dll: the selected entry, stored in a
// subfolder, is extracted without its folders into the temporary folder, byte for byte what
// unzip -d made, and handed to the file's program (recorded) as a tracked copy.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "archiver/ui/viewer/viewer.h"
#include "ops_test_support.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::fixture;
using opstest::read_file;

namespace {

std::vector<std::string> s_started;

HINSTANCE WINAPI recorded_shell(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT)
{
    s_started.push_back(std::string(verb ? verb : "") + " " + file);
    return reinterpret_cast<HINSTANCE>(42);
}

}  // namespace

TEST(ViewerOps, ViewExtractsTheSelectedZipEntryWithoutItsFolders)
{
    OpsWorld world("view");
    viewer_install();
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(("\"" + fixture("zip\\plain.zip") + "\"").c_str(), false)) << boxes.all();
    int item = -1;
    int items = int(SendMessageA(g_list.window(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < items; i++) {
        const ListEntry *e = g_list.entry_at(g_list.entry_index_of_item(i));
        if (e && !strcmp(e->path, "sub\\deep\\c.txt"))
            item = i;
    }
    ASSERT_GE(item, 0);
    g_list.select_all(false);
    LVITEMA it = {};
    it.stateMask = it.state = LVIS_SELECTED;
    SendMessageA(g_list.window(), LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&it));
    ASSERT_EQ(g_list.selected_count(), 1);

    g_options.prompt_view = 0;   // no choice dialog: the file's associated program
    s_started.clear();
    auto saved = g_shell_execute;
    g_shell_execute = recorded_shell;
    g_ops.view(world.main());
    g_shell_execute = saved;

    const std::string copy = std::string(g_coffer.temp_prefix) + "c.txt";
    ASSERT_EQ(s_started.size(), 1u) << boxes.all() << opstest::output_log_text();
    EXPECT_NE(s_started[0].find(copy), std::string::npos) << s_started[0];
    EXPECT_TRUE(read_file(copy) == read_file(fixture("zip\\plain.tree\\sub\\deep\\c.txt")));
    EXPECT_TRUE(view_is_tracked(copy.c_str()));
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    view_untrack_file(copy.c_str());
    DeleteFileA(copy.c_str());
}

// The viewed copy of an entry in a subfolder, edited, goes back into a zip when the check offers
// it and the user agrees: the entry keeps its stored path and now holds the edit.
TEST(ViewerOps, AnEditedCopyFreshensItsEntry)
{
    OpsWorld world("view-back");
    viewer_install();
    PromptRecorder boxes;
    std::string dir = opstest::scratch_dir("view-back-zip");
    std::string archive = dir + "\\plain.zip";
    ASSERT_TRUE(CopyFileA(fixture("zip\\plain.zip").c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(open_archive_file(("\"" + archive + "\"").c_str(), false)) << boxes.all();
    int index = -1;
    for (int i = 0; i < g_list.entry_count(); i++)
        if (!strcmp(g_list.entry_at(i)->path, "sub\\deep\\c.txt"))
            index = i;
    ASSERT_GE(index, 0);
    const int entries = g_list.entry_count();
    std::string copy, shown;
    ASSERT_TRUE(view_extract_entry(world.main(), index, &copy, &shown)) << boxes.all();
    ASSERT_TRUE(view_track_file(copy.c_str(), true, "sub\\deep\\c.txt"));

    const std::string edited = "editado\r\n";
    ASSERT_TRUE(opstest::write_file(copy, edited));
    boxes.answer_next(IDYES);   // put the changed copy back
    EXPECT_TRUE(view_check_changed_files(true, copy.c_str()));
    EXPECT_EQ(boxes.boxes().size(), 2u) << "the offer and the note on the folder; " << boxes.all();

    std::string out = opstest::scratch_dir("view-back-out");
    bool failed = true;
    extract_entries(false, "sub\\deep\\c.txt", out.c_str(), true, false, &failed);
    EXPECT_FALSE(failed) << opstest::output_log_text();
    EXPECT_EQ(read_file(out + "\\sub\\deep\\c.txt"), edited);
    EXPECT_EQ(g_list.entry_count(), entries) << "no entry added";
    view_untrack_file(copy.c_str());
    DeleteFileA(copy.c_str());
}

// A changed copy staged at its stored path freshens that entry alone: the list shows its new
// size and CRC, it extracts as the copy, and the other entries stay as unzip -d made them.
TEST(ViewerOps, FreshenFromAStagedFolderReplacesTheEntry)
{
    OpsWorld world("freshen");
    PromptRecorder boxes;
    std::string dir = opstest::scratch_dir("freshen-zip");
    std::string archive = dir + "\\plain.zip";
    ASSERT_TRUE(CopyFileA(fixture("zip\\plain.zip").c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(open_archive_file(("\"" + archive + "\"").c_str(), false)) << boxes.all();
    EXPECT_TRUE(g_viewer_ops.can_update());

    std::string staged = opstest::scratch_dir("freshen-stage");
    CreateDirectoryA((staged + "\\sub").c_str(), nullptr);
    CreateDirectoryA((staged + "\\sub\\deep").c_str(), nullptr);
    const std::string changed = "cambiado\r\n";
    ASSERT_TRUE(opstest::write_file(staged + "\\sub\\deep\\c.txt", changed));
    ASSERT_TRUE(g_viewer_ops.freshen_from_folder(staged.c_str(), "sub\\deep\\c.txt"))
        << boxes.all() << opstest::output_log_text();

    uint64_t size = 0;
    uint32_t crc = 0, want_crc = 0;
    uint64_t want_size = 0;
    ASSERT_TRUE(file_crc32((staged + "\\sub\\deep\\c.txt").c_str(), &want_size, &want_crc));
    ASSERT_TRUE(g_viewer_ops.entry_facts("sub\\deep\\c.txt", &size, &crc));
    EXPECT_EQ(size, changed.size());
    EXPECT_EQ(crc, want_crc);

    std::string out = opstest::scratch_dir("freshen-out");
    bool failed = true;
    extract_entries(false, nullptr, out.c_str(), true, false, &failed);
    EXPECT_FALSE(failed) << opstest::output_log_text();
    std::map<std::string, std::string> got, want;
    opstest::collect_tree(out, "", &got);
    opstest::collect_tree(fixture("zip\\plain.tree"), "", &want);
    want["sub\\deep\\c.txt"] = changed;
    EXPECT_TRUE(got == want);
    close_archive();

    // a tar is listed by the readers and never updated
    ASSERT_TRUE(open_archive_file(("\"" + fixture("tar\\plain.tar") + "\"").c_str(), false)) << boxes.all();
    EXPECT_FALSE(g_viewer_ops.can_update());
    EXPECT_FALSE(g_viewer_ops.freshen_from_folder(staged.c_str(), "sub\\deep\\c.txt"));
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
}
