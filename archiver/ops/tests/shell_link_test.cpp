// Shell links among the names given at start-up (the command line, "/addx" lists: drops without
// a point) stand for their targets, read through Wine's own shell link object; links made here
// through IShellLink. A drop with a point (a real drop on the window) keeps its names as given.
// A viewed copy dropped back on the window is no longer followed by the viewer's tracking.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "archiver/ui/viewer/viewer.h"
#include "ops_test_support.h"
#include "whole_archive.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

bool make_link(const std::string &link, const std::string &target)
{
    IShellLinkA *sl = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void **>(&sl))))
        return false;
    IPersistFile *file = nullptr;
    bool ok = SUCCEEDED(sl->SetPath(target.c_str())) &&
              SUCCEEDED(sl->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)));
    if (ok) {
        std::wstring wide(link.begin(), link.end());   // ASCII paths
        ok = SUCCEEDED(file->Save(wide.c_str(), TRUE));
        file->Release();
    }
    sl->Release();
    return ok && GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> s_added;   // the names the add of dropped names received
std::string s_added_folder;

class StartupAndDroppedNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        world = std::make_unique<OpsWorld>("shell-links");
        dir = opstest::scratch_dir("shell-links");
        archive = dir + "\\a.zip";
        other = dir + "\\otro.txt";
        folder = dir + "\\carpeta";
        ASSERT_TRUE(CopyFileA((testenv::fixture_dir("arcdrop") + "\\drop\\a.zip").c_str(), archive.c_str(), FALSE));
        ASSERT_TRUE(opstest::write_file(other, "otro"));
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(make_link(dir + "\\archivo.lnk", archive));
        ASSERT_TRUE(make_link(dir + "\\texto.lnk", other));
        ASSERT_TRUE(make_link(dir + "\\carpeta.lnk", folder));
        s_added.clear();
        s_added_folder = "<none>";
        g_ops.add_dropped = [](HWND, const char *const *names, int count, const char *drop_folder, int, bool, bool,
                               const char *) {
            s_added.assign(names, names + count);
            s_added_folder = drop_folder;
        };
        g_options.prompt_drop = 0;
    }
    void TearDown() override
    {
        world.reset();
        CoUninitialize();
    }
    std::unique_ptr<OpsWorld> world;
    std::string dir, archive, other, folder;
};

}  // namespace

// A link to an archive named alone on the command line opens the archive, by the start-up entry
// and by the start-up names.
TEST_F(StartupAndDroppedNames, ALinkToAnArchiveOpensTheArchive)
{
    PromptRecorder boxes;
    EXPECT_TRUE(g_ops.open_file((dir + "\\archivo.lnk").c_str(), true)) << boxes.all();
    EXPECT_EQ(std::string(g_current_archive.path), archive);
    close_archive();
    open_startup_names(world->main(), (dir + "\\archivo.lnk").c_str());
    EXPECT_EQ(std::string(g_current_archive.path), archive);
    EXPECT_TRUE(s_added.empty());
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.all();
}

// Links among names to add go to the add as their targets (a folder's as the drop folder with
// "\*.*"); an "/addx" list resolves them too. A drop with a point keeps the link's own name.
TEST_F(StartupAndDroppedNames, LinksAmongNamesToAddAreTheirTargets)
{
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    open_startup_names(world->main(), (dir + "\\texto.lnk " + dir + "\\carpeta.lnk").c_str());
    EXPECT_EQ(s_added, (std::vector<std::string>{other, folder + "\\*.*"})) << boxes.all();
    EXPECT_EQ(s_added_folder, folder);

    s_added.clear();
    std::string list = dir + "\\lista.txt";
    ASSERT_TRUE(opstest::write_file(list, dir + "\\texto.lnk\r\n" + other + "\r\n"));
    g_ops.add_list_file(list.c_str());
    EXPECT_EQ(s_added, (std::vector<std::string>{other, other})) << boxes.all();
    EXPECT_EQ(GetFileAttributesA(list.c_str()), INVALID_FILE_ATTRIBUTES) << "the list file is deleted";

    s_added.clear();
    POINT pt = {5, 5};
    HGLOBAL drop = engine_drag_create_files(&pt, FALSE);
    drop = engine_drag_append_file(drop, (dir + "\\texto.lnk").c_str());
    drop = engine_drag_append_file(drop, other.c_str());
    ASSERT_NE(drop, nullptr);
    on_drop_files(world->main(), WM_DROPFILES, drop);
    EXPECT_EQ(s_added, (std::vector<std::string>{dir + "\\texto.lnk", other})) << boxes.all();
}

// Dropped names that the viewer follows (copies handed to a program) are closed there first; a
// followed file not dropped stays followed.
TEST_F(StartupAndDroppedNames, AViewedCopyDroppedBackIsNoLongerFollowed)
{
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    const std::string kept = dir + "\\visto.txt";
    ASSERT_TRUE(opstest::write_file(kept, "visto"));
    ASSERT_TRUE(view_track_file(other.c_str(), false, "otro.txt"));
    ASSERT_TRUE(view_track_file(kept.c_str(), false, "visto.txt"));
    POINT pt = {5, 5};
    HGLOBAL drop = engine_drag_create_files(&pt, FALSE);
    drop = engine_drag_append_file(drop, other.c_str());
    ASSERT_NE(drop, nullptr);
    on_drop_files(world->main(), WM_DROPFILES, drop);
    EXPECT_EQ(s_added, std::vector<std::string>{other}) << boxes.all();
    EXPECT_FALSE(view_is_tracked(other.c_str()));
    EXPECT_TRUE(view_is_tracked(kept.c_str()));
    view_stop_tracking(false);
}
