// The View command over a zip opened through the real cy32.dll: the selected entry, stored in a
// subfolder, is extracted without its folders into the temporary folder, byte for byte what
// unzip -d made, and handed to the file's program (recorded) as a tracked copy.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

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
