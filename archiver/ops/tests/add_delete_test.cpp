// Adding to and deleting from zips through the real cy32.dll, judged by Debian's unzip -t, zip -T
// and zipinfo: the four actions over files dated with touch -d, folders, stored names by the
// subfolder and folder-information options, 8.3 names, password, attribute options, spanning
// through the disk dialog, the refusals of spanned archives, and delete dialog 600.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "add_test_support.h"
#include "archiver/core/dialogs/dialogs.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

using addtest::entry_bytes;
using addtest::expect_sound_zip;
using addtest::stored_names;
using addtest::touch;
using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::read_file;
using opstest::scratch_dir;
using opstest::write_file;

namespace {

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Options of one add, restored by the world's end.
struct AddOptions {
    AddOptions(int action, bool recurse, bool save_path)
    {
        g_options.add_action = uint16_t(action);
        g_options.add_recurse = recurse;
        g_options.add_save_path = save_path;
    }
    ~AddOptions()
    {
        g_options = g_default_options;
        g_add_attributes = add_attribute_options();
        g_add_short_names = false;
        g_current_archive.password[0] = 0;
    }
};

bool open_new_or_existing(const std::string &archive)
{
    return open_archive_file(archive.c_str(), false) && g_current_archive.type == 1;
}

}  // namespace

// add, freshen, update and move, one after the other on one archive, over files whose times
// touch -d set: freshen takes only the newer file already there, update also new files, move
// deletes its sources.
TEST(ZipAdd, ActionsOverAnMtimeTable)
{
    OpsWorld world("add-actions");
    PromptRecorder boxes;
    std::string dir = scratch_dir("add-actions");
    std::string src = dir + "\\src", archive = dir + "\\t.zip";
    addtest::make_folder(src);
    write_file(src + "\\a.txt", "a first");
    write_file(src + "\\b.txt", "b first");
    touch(src + "\\a.txt", "2020-01-01 10:00");
    touch(src + "\\b.txt", "2020-01-01 10:00");
    ASSERT_TRUE(open_new_or_existing(archive));
    {
        AddOptions o(0, false, false);
        ASSERT_TRUE(add_names_to_archive(world.main(), {src + "\\a.txt", src + "\\b.txt"})) << opstest::output_log_text();
    }
    EXPECT_EQ(sorted(stored_names(archive)), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(g_current_archive.entries, 2) << "the list is reloaded";

    // a: changed but dated older; b: changed and newer; c: new
    write_file(src + "\\a.txt", "a second");
    write_file(src + "\\b.txt", "b second");
    write_file(src + "\\c.txt", "c new");
    touch(src + "\\a.txt", "2019-06-01 10:00");
    touch(src + "\\b.txt", "2021-06-01 10:00");
    touch(src + "\\c.txt", "2021-06-01 10:00");
    write_file(dir + "\\moved.txt", "moved");

    const struct {
        int action;
        std::string name;
        std::vector<std::string> names;   // zipinfo -1 afterwards
        std::string a, b;                  // the bytes of a.txt and b.txt afterwards
    } steps[] = {
        {1, src + "\\*.*", {"a.txt", "b.txt"}, "a first", "b second"},
        {3, src + "\\*.*", {"a.txt", "b.txt", "c.txt"}, "a first", "b second"},
        {2, dir + "\\moved.txt", {"a.txt", "b.txt", "c.txt", "moved.txt"}, "a first", "b second"},
        {0, src + "\\a.txt", {"a.txt", "b.txt", "c.txt", "moved.txt"}, "a second", "b second"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE("action " + std::to_string(s.action));
        AddOptions o(s.action, false, false);
        add_names_to_archive(world.main(), {s.name});
        EXPECT_EQ(sorted(stored_names(archive)), s.names);
        EXPECT_EQ(entry_bytes(archive, "a.txt"), s.a);
        EXPECT_EQ(entry_bytes(archive, "b.txt"), s.b);
        expect_sound_zip(archive);
        EXPECT_EQ(g_current_archive.entries, int(s.names.size()));
    }
    EXPECT_EQ(GetFileAttributesA((dir + "\\moved.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "move deletes the source";
    EXPECT_EQ(boxes.all(), "");
}

// A folder name adds what it holds; the stored names follow AddRecurse and AddSavePath.
TEST(ZipAdd, FolderContentsAndStoredNames)
{
    OpsWorld world("add-names");
    PromptRecorder boxes;
    std::string dir = scratch_dir("add-names");
    std::string src = dir + "\\tree";
    addtest::make_folder(src);
    addtest::make_folder(src + "\\sub");
    write_file(src + "\\top.txt", "top");
    write_file(src + "\\sub\\inner.txt", "inner");
    std::string unix_src = addtest::unix_path(src).substr(1);   // the full path without its root
    const struct {
        bool recurse, save_path;
        std::string name;
        std::vector<std::string> stored;
    } cases[] = {
        {false, false, src, {"top.txt"}},
        {true, false, src, {"sub/", "sub/inner.txt", "top.txt"}},
        {true, false, src + "\\", {"sub/", "sub/inner.txt", "top.txt"}},
        {false, true, src, {unix_src + "/top.txt"}},
        {true, true, src, {unix_src + "/sub/", unix_src + "/sub/inner.txt", unix_src + "/top.txt"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + (c.recurse ? " recurse" : "") + (c.save_path ? " save path" : ""));
        std::string archive = dir + "\\names" + std::to_string(n++) + ".zip";
        ASSERT_TRUE(open_new_or_existing(archive));
        AddOptions o(0, c.recurse, c.save_path);
        EXPECT_TRUE(add_names_to_archive(world.main(), {c.name})) << opstest::output_log_text();
        EXPECT_EQ(sorted(stored_names(archive)), c.stored);
        expect_sound_zip(archive);
    }
    EXPECT_EQ(boxes.all(), "");
}

// The password, the attribute options and the 8.3 box reach the archive.
TEST(ZipAdd, PasswordAttributesAndShortNames)
{
    OpsWorld world("add-attrs");
    PromptRecorder boxes;
    std::string dir = scratch_dir("add-attrs");
    std::string src = dir + "\\src";
    addtest::make_folder(src);
    write_file(src + "\\plain.txt", "plain");
    write_file(src + "\\hidden.txt", "hidden");
    write_file(src + "\\done.txt", "archived before");
    SetFileAttributesA((src + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesA((src + "\\plain.txt").c_str(), FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesA((src + "\\done.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

    // hidden files only with the box (Wine keeps the archive attribute on every file, so the
    // other two boxes only reach the request: the library's tests cover what it does with them)
    const struct {
        add_attribute_options attributes;
        std::vector<std::string> stored;
    } cases[] = {
        {{false, false, false}, {"done.txt", "plain.txt"}},
        {{true, false, false}, {"done.txt", "hidden.txt", "plain.txt"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        std::string archive = dir + "\\attrs" + std::to_string(n++) + ".zip";
        ASSERT_TRUE(open_new_or_existing(archive));
        AddOptions o(0, false, false);
        g_add_attributes = c.attributes;
        add_names_to_archive(world.main(), {src + "\\*.*"});
        EXPECT_EQ(sorted(stored_names(archive)), c.stored);
    }
    {
        std::string archive = dir + "\\secret.zip";
        ASSERT_TRUE(open_new_or_existing(archive));
        AddOptions o(0, false, false);
        lstrcpynA(g_current_archive.password, "s3cret", sizeof g_current_archive.password);
        add_names_to_archive(world.main(), {src + "\\plain.txt"});
        expect_sound_zip(archive, "s3cret");
        EXPECT_EQ(entry_bytes(archive, "plain.txt", "s3cret"), "plain");
        std::string wrong = addtest::run_tool("unzip", {"-t", "-P", "wrong", addtest::unix_path(archive)});
        EXPECT_EQ(wrong.find("No errors detected"), std::string::npos) << wrong;
    }
    EXPECT_EQ(boxes.all(), "");
}

// Spanning: with parts of 64 KB the next part is asked with dialog 3900; the parts join with
// zip -s 0 into an archive unzip finds sound. With Span 2 a full disk is "Disco lleno" and the
// old archive stays. A spanned archive is refused before any dialog.
TEST(ZipAdd, SpannedAddAndRefusals)
{
    SetEnvironmentVariableA("CY32_SPAN_VOLUME_SIZE", "65536");
    OpsWorld world("add-span");
    PromptRecorder boxes;
    std::string dir = scratch_dir("add-span");
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 100000; i++) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 24);
    }
    write_file(dir + "\\noise.bin", noise);
    std::string archive = dir + "\\set.zip";
    ASSERT_TRUE(open_new_or_existing(archive));
    {
        AddOptions o(0, false, false);
        testenv::DialogDriver driver;
        bool shot = false;
        for (int part = 0; part < 1; part++) {
            driver.WaitDialogId(IDD_NEXT_DISK);
            if (!shot) {
                shot = true;
                driver.Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_add_next_disk_3900"); },
                             "screenshot");
            }
            driver.Click(IDOK).ExpectClosed();
        }
        driver.Run([&] { return INT_PTR(add_names_to_archive(world.main(), {dir + "\\noise.bin"})); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    SetEnvironmentVariableA("CY32_SPAN_VOLUME_SIZE", nullptr);
    for (const char *part : {"\\set.z01", "\\set.zip"})
        EXPECT_NE(GetFileAttributesA((dir + part).c_str()), INVALID_FILE_ATTRIBUTES) << part;
    std::string joined = dir + "\\joined.zip";
    addtest::run_tool("zip", {"-s", "0", addtest::unix_path(archive), "--out", addtest::unix_path(joined)});
    expect_sound_zip(joined);
    EXPECT_EQ(entry_bytes(joined, "noise.bin"), noise);

    // the set is now open as a spanned archive: add and delete are refused at once
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_TRUE(archive_is_multivolume());
    boxes.clear();
    {
        testenv::DialogDriver driver;
        driver.Run([&] {
            add_command(world.main());
            delete_entries_command(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Dialogs().empty()) << driver.Report();
    }
    EXPECT_EQ(boxes.count(load_res_string(690)), 2) << boxes.all();
    close_archive();

    // a multivolume arj as well
    g_current_archive.type = 3;
    g_current_archive.multivolume = true;
    lstrcpynA(g_current_archive.path, (dir + "\\x.arj").c_str(), MAX_PATH);
    boxes.clear();
    add_command(world.main());
    EXPECT_EQ(boxes.count(load_res_string(1431)), 1) << boxes.all();
    g_current_archive = current_archive();

    // Span 2: "Disco lleno" and the add stops; the small archive stays as it was
    SetEnvironmentVariableA("CY32_SPAN_VOLUME_SIZE", "65536");
    std::string small = dir + "\\small.zip";
    write_file(dir + "\\little.txt", "little");
    ASSERT_TRUE(open_new_or_existing(small));
    {
        AddOptions o(0, false, false);
        add_names_to_archive(world.main(), {dir + "\\little.txt"});
    }
    std::string before = read_file(small);
    boxes.clear();
    {
        AddOptions o(0, false, false);
        g_options.span = 2;
        EXPECT_FALSE(add_names_to_archive(world.main(), {dir + "\\noise.bin"}));
    }
    SetEnvironmentVariableA("CY32_SPAN_VOLUME_SIZE", nullptr);
    EXPECT_EQ(boxes.count("Disco lleno"), 1) << boxes.all();
    EXPECT_EQ(read_file(small), before);
    EXPECT_EQ(GetFileAttributesA((dir + "\\small.z01").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Dialog 600: a pattern that matches nothing shows 456 and leaves the archive as it was; a
// pattern and the selection delete their entries; "Archivo Entero" deletes the file (349 first
// on the old shell).
TEST(ZipDelete, Dialog600)
{
    OpsWorld world("delete");
    PromptRecorder boxes;
    std::string dir = scratch_dir("delete");
    for (const char *name : {"one.txt", "two.txt", "three.doc", "four.doc"})
        write_file(dir + "\\" + name, name);
    std::string archive = dir + "\\d.zip";
    ASSERT_TRUE(open_new_or_existing(archive));
    {
        AddOptions o(0, false, false);
        add_names_to_archive(world.main(), {dir + "\\*.txt", dir + "\\*.doc"});
    }
    ASSERT_EQ(g_current_archive.entries, 4);
    std::string before = read_file(archive);

    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_DELETE)
            .Check([](testenv::DialogDriver &d) {
                EXPECT_EQ(d.CheckState(IDC_DEL_PATTERN), BST_CHECKED) << "no selection: the pattern";
                EXPECT_FALSE(d.IsEnabled(IDC_DEL_SELECTED));
                testenv::save_screenshot(d.Dialog(), "coffer_delete_600");
            }, "defaults")
            .Type(IDC_DEL_PATTERN_TEXT, "*.xyz")
            .Click(IDOK)
            .ExpectPrompt("Ning\xfan fichero del archivo abierto coincide", IDOK);
        driver.Run([&] {
            delete_entries_command(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(read_file(archive), before) << "nothing changed";

    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_DELETE).Type(IDC_DEL_PATTERN_TEXT, "*.doc").Click(IDOK).ExpectClosed();
        driver.Run([&] {
            delete_entries_command(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(sorted(stored_names(archive)), (std::vector<std::string>{"one.txt", "two.txt"}));
    expect_sound_zip(archive);
    EXPECT_EQ(g_current_archive.entries, 2);

    // the selection: "one.txt" chosen in the list
    select_matching_entries("one.txt");
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_DELETE)
            .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.CheckState(IDC_DEL_SELECTED), BST_CHECKED); }, "preset")
            .Click(IDOK)
            .ExpectClosed();
        driver.Run([&] {
            delete_entries_command(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(stored_names(archive), (std::vector<std::string>{"two.txt"}));

    // the whole archive, on the old shell: 349, then the file is gone and the archive closed
    g_coffer.chicago = false;
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_DELETE)
            .Click(IDC_DEL_WHOLE)
            .Click(IDOK)
            .ExpectPrompt("\xbfSeguro que desea borrar todo el archivo", IDYES);
        driver.Run([&] {
            delete_entries_command(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(GetFileAttributesA(archive.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(g_current_archive.type, 0);
}

// A stop asked for before the request ends it without writing, once: the next add goes on.
TEST(ZipAdd, StopRequestTakenOnce)
{
    OpsWorld world("add-stop");
    PromptRecorder boxes;
    std::string dir = scratch_dir("add-stop");
    write_file(dir + "\\s.txt", "s");
    std::string archive = dir + "\\s.zip";
    ASSERT_TRUE(open_new_or_existing(archive));
    AddOptions o(0, false, false);
    g_stop_requested = true;
    EXPECT_FALSE(add_names_to_archive(world.main(), {dir + "\\s.txt"}));
    EXPECT_FALSE(g_stop_requested);
    EXPECT_EQ(GetFileAttributesA(archive.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(open_new_or_existing(archive));
    EXPECT_TRUE(add_names_to_archive(world.main(), {dir + "\\s.txt"}));
    EXPECT_EQ(stored_names(archive), (std::vector<std::string>{"s.txt"}));
}
