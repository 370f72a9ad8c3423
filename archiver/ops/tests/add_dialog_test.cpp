// Actions/Add's dialogs driven as a user would: the Explorer-style dialog of the new shell (a
// chosen file, a typed wildcard and 675, the wildcard button, the action's captions), the option
// panel per target type, and the classic dialog of the old shell (439, 603, ';' and blanks
// between names, the 8.3 box).
#include <gtest/gtest.h>

#include <windows.h>
#include <dlgs.h>

#include <algorithm>
#include <string>
#include <vector>

#include "add_test_support.h"
#include "archiver/core/paths/paths.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

using addtest::stored_names;
using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::scratch_dir;
using opstest::write_file;

namespace {

// Takes its own copy to sort, so a test can compare an archive's names with a list in alphabetical
// order without depending on the order in which they were stored.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Picks the shell for one test: true leads add_command to the Explorer-style dialog, false to the
// classic one. The destructor puts the old flag back and resets the options, the 8.3 choice and
// the attribute options that a dialog may have changed. It leaves g_folders and g_current_archive
// alone, so tests set those themselves. Declared after the world, it is undone before the world
// ends.
struct ShellChoice {
    explicit ShellChoice(bool chicago) : m_saved(g_coffer.chicago) { g_coffer.chicago = chicago; }
    ~ShellChoice()
    {
        g_coffer.chicago = m_saved;
        g_options = g_default_options;
        g_add_short_names = false;
        g_add_attributes = add_attribute_options();
    }
    bool m_saved;
};

// Runs add_command under a driver whose steps are already queued, since the dialogs are modal and
// the call returns only when they have closed. The zero handed back to Run carries no result; what
// the add did is judged from the archive afterwards. A failed step is reported without ending the
// test.
void run_add(testenv::DialogDriver &driver, HWND owner)
{
    driver.Run([&] {
        add_command(owner);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

}  // namespace

// Four adds go into one archive, and each expected list is the one before plus the new names, so
// the blocks depend on their order. Each block uses files no other block touches: five.bin, then
// one.txt and two.txt, then the two .doc files, then six.dat.
TEST(AddDialog, ExplorerStyle)
{
    OpsWorld world("add-explorer");
    PromptRecorder boxes;
    ShellChoice shell(true);
    std::string dir = scratch_dir("add-explorer");
    // Each file holds its own name as its content. The extensions are spread so that *.doc matches
    // two files and *.dat exactly one.
    for (const char *name : {"one.txt", "two.txt", "three.doc", "four.doc", "five.bin", "six.dat"})
        write_file(dir + "\\" + name, name);
    std::string archive = dir + "\\e.zip";
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    // The bare names and patterns typed below are found only if the dialog works in dir, so the
    // current directory is set before mode 2 is chosen.
    SetCurrentDirectoryA(dir.c_str());
    g_folders.add_dir.mode = 2;
    // Fixes the value that the compression combo must show as its "M\xe1ximo" entry in the panel
    // check.
    g_options.zip_compression = 0;

    {   // one chosen file; the panel of a zip on a fixed drive; the action's captions
        testenv::DialogDriver driver;
        // The literal is split after \xf1 because a hex escape takes in every hex digit that
        // follows, and the "ad" of "adir" would be read as part of it. Action 2 is picked just to
        // read its captions; the chain returns to action 0 before OK, as a move would delete
        // five.bin from the disk.
        driver.WaitDialog("A\xf1" "adir")
            .Check([](testenv::DialogDriver &d) {
                EXPECT_TRUE(d.IsEnabled(IDC_ADD_COMPRESSION));
                EXPECT_EQ(d.Selection(IDC_ADD_COMPRESSION), "M\xe1ximo");
                EXPECT_FALSE(d.IsEnabled(IDC_ADD_SPAN)) << "not a removable drive";
                EXPECT_TRUE(d.IsEnabled(IDC_ADD_SHORT_NAMES));
                EXPECT_TRUE(d.IsEnabled(IDC_ADD_PASSWORD));
                EXPECT_EQ(d.Text(IDC_ADD_PASSWORD), "A\xf1" "adir");
                EXPECT_EQ(d.Text(IDOK), "&A\xf1" "adir");
                EXPECT_EQ(d.Text(IDC_ADD_WILDCARDS), "A\xf1" "adir con &comodines");
            }, "zip panel")
            .PickComboIndex(IDC_ADD_ACTION, 2)
            .Check([](testenv::DialogDriver &d) {
                EXPECT_EQ(d.Text(IDOK), "&Mover");
                EXPECT_EQ(d.Text(IDC_ADD_WILDCARDS), "Mover con &comodines");
                testenv::save_screenshot(d.Dialog(), "coffer_add_explorer_1900");
            }, "move captions")
            .PickComboIndex(IDC_ADD_ACTION, 0)
            .Type(cmb13, dir + "\\five.bin")
            .Click(IDOK)
            .ExpectClosed();
        run_add(driver, world.main());
    }
    // The full path was typed, yet the bare name is stored: the folder is left out with the
    // default options.
    EXPECT_EQ(stored_names(archive), (std::vector<std::string>{"five.bin"}));

    {   // two chosen files, joined to the dialog's folder
        testenv::DialogDriver driver;
        // Several names in one box are each put in quotes with a blank between them, the form the
        // Explorer-style common dialog uses for a multiple choice.
        driver.WaitDialog("A\xf1" "adir").Type(cmb13, "\"one.txt\" \"two.txt\"").Click(IDOK).ExpectClosed();
        run_add(driver, world.main());
    }
    EXPECT_EQ(sorted(stored_names(archive)), (std::vector<std::string>{"five.bin", "one.txt", "two.txt"}));

    {   // a typed wildcard, confirmed with 675
        testenv::DialogDriver driver;
        driver.WaitDialog("A\xf1" "adir")
            .Type(cmb13, "*.doc")
            .Click(IDOK)
            .ExpectPrompt("A\xf1" "adir *.doc?", IDYES);
        run_add(driver, world.main());
    }
    EXPECT_EQ(sorted(stored_names(archive)),
              (std::vector<std::string>{"five.bin", "four.doc", "one.txt", "three.doc", "two.txt"}));
    // The recorder also keeps prompts that the driver answers. It has not been cleared since the
    // test began, so a count of 1 also shows that the two earlier adds did not ask.
    EXPECT_EQ(boxes.count("A\xf1" "adir con comodines"), 1) << "675 names the button: " << boxes.all();

    {   // the wildcard button takes the pattern without asking
        // Drops the recorded wildcard question of the block before; otherwise the check for no
        // prompts at all would fail on it.
        boxes.clear();
        testenv::DialogDriver driver;
        driver.WaitDialog("A\xf1" "adir").Type(cmb13, "*.dat").Click(IDC_ADD_WILDCARDS).ExpectClosed();
        run_add(driver, world.main());
        EXPECT_EQ(boxes.all(), "");
    }
    EXPECT_EQ(sorted(stored_names(archive)),
              (std::vector<std::string>{"five.bin", "four.doc", "one.txt", "six.dat", "three.doc", "two.txt"}));
    addtest::expect_sound_zip(archive);
}

// The panel by the target's type: what each type can take is enabled, the rest not; a type
// that takes nothing gets no dialog.
TEST(AddDialog, PanelPerTargetType)
{
    OpsWorld world("add-panel");
    PromptRecorder boxes;
    ShellChoice shell(true);
    std::string dir = scratch_dir("add-panel");
    SetCurrentDirectoryA(dir.c_str());
    g_folders.add_dir.mode = 2;
    const struct {
        const char *name;
        int type;
        // The 8.3 box needs two columns because enabled and ticked differ: for lzh and arj it is
        // ticked but disabled, so short names are fixed, while for zip it starts unticked and the
        // user may change it.
        bool compression, password, save_path, attributes, short_names_enabled, short_names_ticked, action;
    } cases[] = {
        {"a.zip", 1, true, true, true, true, true, false, true},
        {"a.lzh", 2, false, false, false, false, false, true, true},
        {"a.arj", 3, true, true, true, false, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty record, so nothing carries over from the previous type.
        // Path and type are filled in by hand with no file behind them, which is enough because
        // the dialog is cancelled before anything is written.
        g_current_archive = current_archive();
        lstrcpynA(g_current_archive.path, (dir + "\\" + c.name).c_str(), MAX_PATH);
        g_current_archive.type = c.type;
        testenv::DialogDriver driver;
        driver.WaitDialog("A\xf1" "adir")
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_EQ(d.IsEnabled(IDC_ADD_COMPRESSION), c.compression);
                EXPECT_EQ(d.IsEnabled(IDC_ADD_PASSWORD), c.password);
                EXPECT_EQ(d.IsEnabled(IDC_ADD_SAVE_PATH), c.save_path);
                EXPECT_EQ(d.IsEnabled(IDC_ADD_HIDDEN_SYSTEM), c.attributes);
                EXPECT_EQ(d.IsEnabled(IDC_ADD_SHORT_NAMES), c.short_names_enabled);
                EXPECT_EQ(d.CheckState(IDC_ADD_SHORT_NAMES), c.short_names_ticked ? BST_CHECKED : BST_UNCHECKED);
                EXPECT_EQ(d.IsEnabled(IDC_ADD_ACTION), c.action);
                // Kept out of the table since it is the same for all three rows: the target folder
                // is not on a removable drive.
                EXPECT_FALSE(d.IsEnabled(IDC_ADD_SPAN));
            }, "panel")
            .Click(IDCANCEL)
            .ExpectClosed();
        run_add(driver, world.main());
    }
    EXPECT_EQ(boxes.all(), "");

    // a type that takes no additions (tar) is refused before the dialog, and so is delete
    boxes.clear();
    g_current_archive = current_archive();
    lstrcpynA(g_current_archive.path, (dir + "\\a.tar").c_str(), MAX_PATH);
    g_current_archive.type = 5;
    // This driver has no steps queued. It serves to record any dialog that opens, so an empty list
    // proves that both commands stopped earlier; the count of 2 below is one refusal from each.
    testenv::DialogDriver driver;
    driver.Run([&] {
        add_command(world.main());
        delete_entries_command(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Dialogs().empty()) << driver.Report();
    EXPECT_EQ(boxes.count("No se pueden crear ni ampliar ficheros ARC, TAR"), 2) << boxes.all();
    // Clears the hand-made tar record so that nothing later takes it for an open archive.
    g_current_archive = current_archive();
}

// On a removable drive (A:) the spanning combo is offered; its choice reaches the add (Span 2: a
// full disk is "Disco lleno" and the add stops), and so do the attribute boxes; a folder on A:
// does not become the last add folder.
TEST(AddDialog, SpanOnRemovableDrive)
{
    OpsWorld world("add-removable");
    PromptRecorder boxes;
    ShellChoice shell(true);
    std::string dir = scratch_dir("add-removable");
    std::string noise;
    uint32_t x = 777;
    for (int i = 0; i < 100000; i++) {
        // A linear congruential step that wraps at 32 bits; the top byte is used because the low
        // bits repeat after short periods. From 777 the first x is 2732865806, giving byte 162.
        // The fixed seed makes every run alike, and data this irregular hardly compresses, so
        // 100000 bytes cannot fit in a part of 65536.
        x = x * 1103515245u + 12345u;
        noise += char(x >> 24);
    }
    write_file(dir + "\\noise.bin", noise);
    // Maps A: onto dir, so the dialog sees a removable drive while the test can still look at the
    // same files through dir.
    opstest::WineDrive drive('A', dir);
    ASSERT_TRUE(drive.ok());
    ASSERT_TRUE(open_archive_file("A:\\r.zip", false));
    g_folders.add_dir.mode = 0;
    // A marker folder that differs from A:, so that the check after the add can tell whether the
    // last add folder was overwritten.
    lstrcpynA(g_folders.add_dir.folder, "C:\\previous", MAX_PATH);
    // Must be set before the add, which then meets a full disk at 65536 bytes. The variable
    // belongs to the whole process, so it is removed as soon as the add returns.
    SetEnvironmentVariableA("CY32_SPAN_VOLUME_SIZE", "65536");
    testenv::DialogDriver driver;
    driver.WaitDialog("A\xf1" "adir")
        .Check([](testenv::DialogDriver &d) { EXPECT_TRUE(d.IsEnabled(IDC_ADD_SPAN)); }, "span offered")
        .PickComboIndex(IDC_ADD_SPAN, 2)
        .SetCheck(IDC_ADD_HIDDEN_SYSTEM, BST_CHECKED)
        .Type(cmb13, "A:\\noise.bin")
        .Click(IDOK)
        .ExpectPrompt("Disco lleno", IDOK);
    run_add(driver, world.main());
    SetEnvironmentVariableA("CY32_SPAN_VOLUME_SIZE", nullptr);
    EXPECT_TRUE(g_add_attributes.hidden_system);
    EXPECT_STREQ(g_folders.add_dir.folder, "C:\\previous") << "a folder on A: is not kept";
    // The condition is a double negative: it holds when the attributes cannot be read, that is,
    // when the file is absent. Neither the zip nor a first part, r.z01, may remain after the stop.
    EXPECT_FALSE(GetFileAttributesA((dir + "\\r.zip").c_str()) != INVALID_FILE_ATTRIBUTES) << "the add stopped";
    EXPECT_FALSE(GetFileAttributesA((dir + "\\r.z01").c_str()) != INVALID_FILE_ATTRIBUTES);
    // The archive's path lies on A:, so it is closed while the drive is still mapped; the mapping
    // ends with the test's scope.
    close_archive();
}

// The classic dialog: its own checks of the typed text, names split at blanks and ';' in the
// dialog's folder, and the 8.3 box storing short names.
TEST(AddDialog, ClassicOldShell)
{
    OpsWorld world("add-classic");
    PromptRecorder boxes;
    ShellChoice shell(false);
    std::string dir = scratch_dir("add-classic");
    for (const char *name : {"one.txt", "two.txt", "three.txt", "LongFileName.text"})
        write_file(dir + "\\" + name, name);
    std::string archive = dir + "\\c.zip";
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    SetCurrentDirectoryA(dir.c_str());
    g_folders.add_dir.mode = 0;   // the last add folder
    lstrcpynA(g_folders.add_dir.folder, dir.c_str(), MAX_PATH);
    {
        testenv::DialogDriver driver;
        // The dialog stays open after each refused text, so one chain covers both refusals, the
        // password and the add itself. The second wait for IDD_ADD_CLASSIC brings the driver back
        // from the password dialog before it reads the caption and types the names.
        driver.WaitDialogId(IDD_ADD_CLASSIC)
            .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_add_classic_500"); },
                   "screenshot")
            .Check([](testenv::DialogDriver &d) { SetWindowTextA(d.Control(edt1), ""); }, "empty name")
            .Click(IDOK)
            .ExpectPrompt("No se indic\xf3 ning\xfan fichero", IDOK)
            .Type(edt1, "a\"b")
            .Click(IDOK)
            .ExpectPrompt("No se permiten comillas", IDOK)
            .Click(IDC_ADD_PASSWORD)
            .WaitDialogId(IDD_PASSWORD)
            .SetCheck(IDC_PW_MASK, BST_UNCHECKED)
            .Type(IDC_PW_EDIT, "clave")
            .Click(IDOK)
            .WaitDialogId(IDD_ADD_CLASSIC)
            .Check([](testenv::DialogDriver &d) {
                // The button's caption is the visible sign that a password is set; without one it
                // reads "A\xf1" "adir", as the Explorer-style test checks.
                EXPECT_EQ(d.Text(IDC_ADD_PASSWORD), "A\xf1" "adido con Password");
            }, "password caption")
            .Type(edt1, "one.txt;two.txt three.txt")
            .Click(IDOK)
            .ExpectClosed();
        run_add(driver, world.main());
    }
    EXPECT_EQ(sorted(stored_names(archive)), (std::vector<std::string>{"one.txt", "three.txt", "two.txt"}));
    addtest::expect_sound_zip(archive, "clave");
    // The content equals the name because the files were written that way. Reading it with "clave"
    // shows that the password typed in the dialog reached the archive.
    EXPECT_EQ(addtest::entry_bytes(archive, "two.txt", "clave"), "two.txt");
    EXPECT_EQ(std::string(g_folders.add_dir.folder), dir) << "the dialog's folder is the last add folder";
    // Empties the password so that the adds below run without one.
    g_current_archive.password[0] = 0;

    char short_form[MAX_PATH] = "";
    ASSERT_TRUE(GetShortPathNameA((dir + "\\LongFileName.text").c_str(), short_form, MAX_PATH));
    std::string short_name = file_name_part(short_form);
    // Guards the test's premise: both the 12-character base and the 4-character extension exceed
    // 8.3, so a file system that makes short names must give another one. Were they equal, the two
    // searches below would contradict each other.
    ASSERT_NE(short_name, "LongFileName.text");
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_ADD_CLASSIC)
            .SetCheck(IDC_ADD_SHORT_NAMES, BST_CHECKED)
            .Type(edt1, "LongFileName.text")
            .Click(IDOK)
            .ExpectClosed();
        run_add(driver, world.main());
    }
    std::vector<std::string> names = stored_names(archive);
    // The short name is looked up rather than written out, since its exact form is up to the file
    // system. The long name must be missing as well, or the file could have been stored under
    // both.
    EXPECT_NE(std::find(names.begin(), names.end(), short_name), names.end()) << short_name;
    EXPECT_EQ(std::find(names.begin(), names.end(), "LongFileName.text"), names.end());

    // more than 1990 characters: 467 tells that some names may be lost, and the add goes on
    {
        // 7 + 1980 + 9 characters make 1996, which is above the 1990 that triggers the warning and
        // still below 2000.
        std::string many = "two.txt" + std::string(1980, ' ') + "three.txt";   // 1996 of the 2000
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_ADD_CLASSIC)
            .Check([&](testenv::DialogDriver &d) { SetWindowTextA(d.Control(edt1), many.c_str()); }, "long text")
            .Click(IDOK)
            .ExpectPrompt("Por limitaciones de Windows, algunos de los ficheros seleccionados pueden no tenerse en cuenta", IDOK)
            .ExpectClosed();
        run_add(driver, world.main());
    }

    // a folder opened in the dialog's folder list: its names are taken from there, and it
    // becomes the last add folder
    addtest::make_folder(dir + "\\sub");
    write_file(dir + "\\sub\\inner.txt", "inner");
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_ADD_CLASSIC)
            .Check([](testenv::DialogDriver &d) {
                HWND folders = d.Control(lst2);
                // Starting at -1 searches the list from its first item, and folders stand in
                // brackets in such a list. A missing entry gives LB_ERR, which is -1, so the check
                // for 0 or more catches it.
                LRESULT item = SendMessageA(folders, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("[sub]"));
                ASSERT_GE(item, 0);
                SendMessageA(folders, LB_SETCURSEL, WPARAM(item), 0);
                // Selecting an item by message sends the dialog no notification, so the double
                // click is sent by hand. SendMessageA returns after the dialog has handled it, so
                // the folder is already open when inner.txt is typed.
                SendMessageA(d.Dialog(), WM_COMMAND, MAKEWPARAM(lst2, LBN_DBLCLK), LPARAM(folders));
            }, "open sub")
            .Type(edt1, "inner.txt")
            .Click(IDOK)
            .ExpectClosed();
        run_add(driver, world.main());
    }
    names = stored_names(archive);
    EXPECT_NE(std::find(names.begin(), names.end(), "inner.txt"), names.end()) << boxes.all();
    EXPECT_EQ(std::string(g_folders.add_dir.folder), dir + "\\sub");
}

// An add that writes nothing to an archive that did not exist closes it again.
TEST(AddDialog, NothingAddedToANewArchiveClosesIt)
{
    OpsWorld world("add-nothing");
    PromptRecorder boxes;
    std::string dir = scratch_dir("add-nothing");
    std::string archive = dir + "\\never.zip";
    // Opening succeeds although the file does not exist yet; the archive is then current but has
    // nothing on disk.
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    // Calls the add directly, without a dialog, with a pattern that matches no file. The result is
    // false, no file appears, and type 0 shows that no archive is open any more.
    EXPECT_FALSE(add_names_to_archive(world.main(), {dir + "\\*.none"}));
    EXPECT_EQ(GetFileAttributesA(archive.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(g_current_archive.type, 0) << boxes.all();
}
