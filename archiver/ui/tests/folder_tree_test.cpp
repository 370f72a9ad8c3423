// The shell folder tree in a window of the test process: filled from the desktop, a path
// selected by opening the branches along it, the selected item's path read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "../../core/tests/core_test_util.h"
#include "folder_tree.h"
#include "testing/screenshot.h"

namespace {

// Hosts a real tree control in a visible window and drives the folder tree through it: fill,
// select a path, read the path back, then try a missing path. The host's window procedure takes
// part, since the tree reports to its parent and treeview_notify must get those messages. COM and
// the test folders are set up before the window and released after it.
const int kTreeId = 100;

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NOTIFY) {
        const NMHDR *nm = reinterpret_cast<const NMHDR *>(lp);
        // Notifications that treeview_notify does not take fall through to the default procedure.
        if (treeview_notify(nm->hwndFrom, nm))
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(FolderTree, SelectsAPathAndReadsItBack)
{
    coffertest::reset_program_state();
    coffertest::ScratchSettings settings("ui-tree");
    CoInitialize(nullptr);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA returns a path ending in a backslash, so the name is appended directly.
    const std::string folder = std::string(temp) + "CofferTree";
    const std::string leaf = folder + "\\Carpeta de prueba";
    // CreateDirectoryA makes one level at a time, so the parent comes first. The results are not
    // checked, which lets folders left by an earlier run serve again.
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA(leaf.c_str(), nullptr);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = host_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "CofferTreeHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowA("CofferTreeHost", "Arbol de carpetas", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 360,
                              420, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    HWND tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_SHOWSELALWAYS,
                                8, 8, 330, 360, host, reinterpret_cast<HMENU>(kTreeId), wc.hInstance, nullptr);
    ASSERT_NE(tree, nullptr);

    // The control is found through its parent and id, so it must already exist as a child of host.
    ASSERT_TRUE(treeview_init(host, kTreeId));
    EXPECT_NE(TreeView_GetRoot(tree), nullptr);
    ASSERT_TRUE(treeview_select_path(tree, leaf.c_str()));
    char path[MAX_PATH] = "";
    ASSERT_TRUE(treeview_item_path(tree, TreeView_GetSelection(tree), path));
    // Compared without regard to case, because Windows paths that differ only in case name the
    // same folder.
    EXPECT_EQ(lstrcmpiA(path, leaf.c_str()), 0) << path;
    testenv::pump_idle();
    testenv::save_screenshot(host, "coffer_ui_folder_tree");

    // A path that does not exist selects nothing new.
    EXPECT_FALSE(treeview_select_path(tree, (folder + "\\no existe\\tampoco").c_str()));

    // Destroying the host also destroys the tree, and a class can be unregistered only once its
    // windows are gone.
    DestroyWindow(host);
    UnregisterClassA("CofferTreeHost", wc.hInstance);
    // RemoveDirectoryA takes only empty folders, hence the leaf before its parent.
    RemoveDirectoryA(leaf.c_str());
    RemoveDirectoryA(folder.c_str());
    CoUninitialize();
}

}  // namespace
