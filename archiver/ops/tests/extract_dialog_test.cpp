// The extract dialog 5016 driven as a user would through Actions/Extract: folder typed or made
// with "Nueva Carpeta" (1300), all, selected or a pattern (456 when nothing matches), "." beside
// the archive, 364 for a folder that is not there, "->" with 405, the tree expanding on OK, and
// the command line's pending request that extracts without a dialog.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "ops_test_support.h"
#include "resource_ids.h"
#include "archiver/core/settings/retlist.h"
#include "testing/screenshot.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::diff_trees;
using opstest::fixture;
using opstest::read_file;
using opstest::scratch_dir;

namespace {

std::map<std::string, std::string> tree_of(const std::string &root)
{
    std::map<std::string, std::string> files;
    opstest::collect_tree(root, "", &files);
    return files;
}


}  // namespace

TEST(ExtractDialog, PatternAllAndNoMatch)
{
    OpsWorld world("xdialog");
    g_coffer.chicago = true;   // the new shell, as Wine is to the program: Extract shows 5016
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(fixture("zip\\plain.zip").c_str(), false));
    const struct {
        const char *pattern;       // null: all entries
        int result;
        const char *message;       // a box expected, or null
        std::vector<std::string> files;
    } cases[] = {
        {"*.bin c.TXT", 0, nullptr, {"sub", "sub\\b.bin", "sub\\deep", "sub\\deep\\c.txt"}},
        {nullptr, 0, nullptr, {"Read Me.txt", "a.txt", "sub", "sub\\b.bin", "sub\\deep", "sub\\deep\\c.txt"}},
        {"*.xyz", 2, "Ning\xfan fichero del archivo abierto coincide con los ficheros indicados", {}},
    };
    bool shot = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern ? c.pattern : "(all)");
        std::string target = scratch_dir("xdialog-out");
        boxes.clear();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_EXTRACT)
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_EQ(d.CheckState(IDC_EX_ALL), BST_CHECKED) << "nothing selected: all";
                EXPECT_FALSE(d.IsEnabled(IDC_EX_SELECTED));
                EXPECT_TRUE(d.IsEnabled(IDC_EX_SKIP_OLDER)) << "a zip";
            }, "defaults")
            .Type(IDC_EX_FOLDER, target)
            .SetCheck(IDC_EX_USE_FOLDERS, BST_CHECKED);
        if (c.pattern) {
            driver.Type(IDC_EX_PATTERN_TEXT, c.pattern).Check([](testenv::DialogDriver &d) {
                EXPECT_EQ(d.CheckState(IDC_EX_PATTERN), BST_CHECKED) << "typing a pattern chooses it";
                EXPECT_EQ(d.CheckState(IDC_EX_ALL), BST_UNCHECKED);
                EXPECT_EQ(d.CheckState(IDC_EX_OVERWRITE), BST_UNCHECKED) << "the check boxes are not radio buttons";
            }, "pattern chosen");
        }
        if (!shot) {
            shot = true;
            driver.Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_ops_extract_5016"); },
                         "screenshot");
        }
        driver.Click(IDOK);
        if (c.message)
            driver.ExpectPrompt(c.message, IDOK);
        else
            driver.ExpectClosed();
        INT_PTR result = driver.Run([&] { return INT_PTR(extract_command(world.main(), true)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(result, c.result) << boxes.all();
        std::vector<std::string> got;
        for (const auto &[name, data] : tree_of(target))
            got.push_back(name);
        EXPECT_EQ(got, c.files);
        if (!c.pattern) {
            EXPECT_EQ(diff_trees(fixture("zip\\plain.tree"), target), "");
        }
        g_list.select_all(false);
    }
    // The folder went to the head of the "extract" list and became the last extract folder.
    std::string folder = scratch_dir("xdialog-out") + "\\";
    EXPECT_EQ(std::string(g_folders.extract_to.folder), folder);
    char first[MAX_PATH] = "";
    settings_get_string("extract", "extract1", "", first, sizeof first, kSettingsFile);
    EXPECT_EQ(std::string(first), folder);
}

// "." means the archive's folder; a folder that does not exist gives 364 and the dialog stays;
// "->" to a missing folder gives 405.
TEST(ExtractDialog, DotMissingFolderAndArrow)
{
    OpsWorld world("xdot");
    g_coffer.chicago = true;   // the new shell, as Wine is to the program: Extract shows 5016
    PromptRecorder boxes;
    std::string dir = scratch_dir("xdot");
    std::string archive = dir + "\\copy.zip";
    ASSERT_TRUE(CopyFileA(fixture("zip\\plain.zip").c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    std::string missing = dir + "\\not-there";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_EXTRACT)
        .Type(IDC_EX_FOLDER, missing)
        .Click(IDC_EX_GO)
        .ExpectPrompt("No se encontr\xf3 la carpeta \"" + missing + "\"", IDOK)
        .Click(IDOK)
        .ExpectPrompt("Nombre de carpeta no v\xe1lido o inexistente: " + missing, IDOK)
        .Type(IDC_EX_FOLDER, ".")
        .SetCheck(IDC_EX_USE_FOLDERS, BST_CHECKED)
        .Click(IDOK)
        .ExpectClosed();
    INT_PTR result = driver.Run([&] { return INT_PTR(extract_command(world.main(), true)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(dir + "\\sub\\deep\\c.txt"), read_file(fixture("zip\\plain.tree\\sub\\deep\\c.txt")));
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

// "Nueva Carpeta" makes the folder under the one shown and extracts there; OK with the focus on
// a collapsed folder of the tree that has subfolders expands it and the dialog stays.
TEST(ExtractDialog, NewFolderAndTreeExpandsOnOk)
{
    OpsWorld world("xnew");
    g_coffer.chicago = true;   // the new shell, as Wine is to the program: Extract shows 5016
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(fixture("zip\\plain.zip").c_str(), false));
    std::string base = scratch_dir("xnew-base");
    CreateDirectoryA((base + "\\inner").c_str(), nullptr);
    CreateDirectoryA((base + "\\inner\\deeper").c_str(), nullptr);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_EXTRACT)
        .Type(IDC_EX_FOLDER, base)
        .Click(IDC_EX_GO)
        .Check([&](testenv::DialogDriver &d) {
            HWND tree = d.Control(IDC_EX_TREE);
            char path[MAX_PATH] = "";
            ASSERT_TRUE(treeview_selected_path(tree, path));
            EXPECT_EQ(std::string(path), base + "\\");
            // down to "inner", collapsed, with a subfolder: OK expands it and the dialog stays
            HTREEITEM item = TreeView_GetSelection(tree);
            TreeView_Expand(tree, item, TVE_EXPAND);
            HTREEITEM inner = TreeView_GetChild(tree, item);
            ASSERT_NE(inner, nullptr);
            TreeView_SelectItem(tree, inner);
            SetFocus(tree);
            SendMessageA(d.Dialog(), WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(IsWindow(d.Dialog()));
            EXPECT_NE(TreeView_GetItemState(tree, inner, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
            EXPECT_EQ(d.Text(IDC_EX_FOLDER), base + "\\inner\\");
            RedrawWindow(d.Dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            testenv::save_screenshot(d.Dialog(), "coffer_ops_extract_5016_tree");
        }, "tree")
        .Click(IDC_EX_NEW_FOLDER)
        .WaitDialogId(IDD_NEW_FOLDER)
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_NF_CURRENT), base + "\\inner\\");
            testenv::save_screenshot(d.Dialog(), "coffer_ops_new_folder_1300");
        }, "new folder dialog")
        .Type(IDC_NF_NAME, "made here")
        .Click(IDOK)
        .WaitDialogId(IDD_EXTRACT)
        .Check([&](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(IDC_EX_FOLDER), base + "\\inner\\made here"); },
               "the new folder is chosen")
        .SetCheck(IDC_EX_USE_FOLDERS, BST_UNCHECKED)
        .Click(IDOK)
        .ExpectClosed();
    INT_PTR result = driver.Run([&] { return INT_PTR(extract_command(world.main(), true)); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(result, 0) << boxes.all();
    std::vector<std::string> got;
    for (const auto &[name, data] : tree_of(base + "\\inner\\made here"))
        got.push_back(name);
    EXPECT_EQ(got, (std::vector<std::string>{"Read Me.txt", "a.txt", "b.bin", "c.txt"})) << "folder names not used";
}

// The command line's request: no dialog, all entries, its folder, junk paths and overwrite; the
// main window is destroyed after a successful extraction only.
TEST(ExtractDialog, PendingCommandLineRequest)
{
    OpsWorld world("xpending");
    g_coffer.chicago = true;   // the new shell, as Wine is to the program: Extract shows 5016
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(fixture("zip\\plain.zip").c_str(), false));
    std::string target = scratch_dir("xpending-out");
    g_pending_extract = pending_extract();
    g_pending_extract.set = true;
    strcpy(g_pending_extract.folder, target.c_str());
    g_pending_extract.junk_paths = true;
    g_pending_extract.overwrite = true;
    HWND main = world.main();
    EXPECT_EQ(extract_command(main, true), 0) << boxes.all();
    EXPECT_FALSE(g_pending_extract.set) << "consumed";
    EXPECT_EQ(read_file(target + "\\c.txt"), read_file(fixture("zip\\plain.tree\\sub\\deep\\c.txt")));
    EXPECT_FALSE(IsWindow(main)) << "the program ends after a successful extraction";
}

// The toolbar's Extract without the dialog (its mode 0): the selection, or every entry, to the
// last extract folder.
TEST(ExtractDialog, WithoutTheDialogTheSelectionGoesToTheLastFolder)
{
    OpsWorld world("xnodialog");
    g_coffer.chicago = true;   // the new shell, as Wine is to the program: Extract shows 5016
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(fixture("zip\\plain.zip").c_str(), false));
    std::string target = scratch_dir("xnodialog-out");
    g_folders.extract_to.mode = 0;
    strcpy(g_folders.extract_to.folder, (target + "\\").c_str());
    g_options.extract_use_path = 0;
    g_list.select_only(0);   // the first row in the list's order
    ListEntry *chosen = g_list.entry_of_item(0);
    ASSERT_NE(chosen, nullptr);
    g_ops.extract(world.main(), 0);
    std::vector<std::string> got;
    for (const auto &[name, data] : tree_of(target))
        got.push_back(name);
    EXPECT_EQ(got, std::vector<std::string>{chosen->name()}) << boxes.all();
}

// The folder chosen in the dialog becomes the last extract folder only when ExtractTo's mode is
// 0, the wizard is not active and the folder is not on drive A: or B: (removable drives made for
// the test); it goes to the "extract" history in every case.
TEST(ExtractDialog, LastExtractFolderRule)
{
    OpsWorld world("xlast");
    g_coffer.chicago = true;   // the new shell, as Wine is to the program: Extract shows 5016
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(fixture("zip\\plain.zip").c_str(), false));
    std::string disk = scratch_dir("xlast-disk");
    opstest::WineDrive a('A', scratch_dir("xlast-a")), b('B', scratch_dir("xlast-b"));
    ASSERT_TRUE(a.ok() && b.ok()) << GetLastError();
    ASSERT_EQ(GetDriveTypeA("A:\\"), UINT(DRIVE_REMOVABLE));
    const std::string previous = "C:\\previous\\";
    const struct {
        std::string folder;
        int mode;
        bool wizard;
        bool becomes_last;
    } cases[] = {
        {disk + "\\", 0, false, true},
        {"A:\\", 0, false, false},
        {"b:\\", 0, false, false},
        {disk + "\\", 1, false, false},
        {disk + "\\", 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder + " mode " + std::to_string(c.mode) + (c.wizard ? " wizard" : ""));
        g_folders.extract_to.mode = c.mode;
        strcpy(g_folders.extract_to.folder, previous.c_str());
        g_coffer.wizard_mode = c.wizard;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_EXTRACT).Type(IDC_EX_FOLDER, c.folder).SetCheck(IDC_EX_OVERWRITE, BST_CHECKED).Click(IDOK)
            .ExpectClosed();
        INT_PTR result = driver.Run([&] { return INT_PTR(extract_command(world.main(), true)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report() << boxes.all();
        EXPECT_EQ(result, 0) << boxes.all();
        EXPECT_EQ(read_file(c.folder + "Read Me.txt"), "read me\n") << "extracted there";
        std::string expected_last = c.becomes_last ? c.folder : previous;
        EXPECT_STRCASEEQ(g_folders.extract_to.folder, expected_last.c_str());
        retlist history = {};
        retlist_init(&history, 10);
        retlist_load("extract", &history);
        const retlist_entry *head = retlist_first(&history);
        ASSERT_NE(head, nullptr);
        EXPECT_STRCASEEQ(head->text, c.folder.c_str()) << "the history's head";
        retlist_clear(&history);
    }
    g_coffer.wizard_mode = false;
    g_folders.extract_to.mode = 0;
}
