// The real coffer32.exe started with an archive on its command line lists it in the main window:
// zip through cy32.dll, arj, lzh and tar through the header readers. Screenshots of each.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "archiver/ops/readers/readers.h"
#include "ops_test_support.h"
#include "testing/message_pump.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

// The rows the readers give for a file, folders left out as the window shows them.
int reader_rows(int type, const std::string &path)
{
    std::string bytes = opstest::read_file(path);
    memory_source src(bytes.data(), bytes.size());
    int rows = 0;
    lister_io io;
    io.ctx = &rows;
    io.row = [](void *ctx, const archive_row &row) {
        if (!row.folder)
            ++*static_cast<int *>(ctx);
        return true;
    };
    list_archive_of_type(type, src, io);
    return rows;
}

std::string window_title(HWND window)
{
    char text[MAX_PATH + 32] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace

TEST(Coffer32Program, ListsArjLzhTarAndZipInTheMainWindow)
{
    std::string root = "Software\\CofferOpsTests\\program\\Coffer";
    settings_set_root(root.c_str());
    delete_settings_key();
    settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
    settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", root.c_str());
    const struct {
        const char *shot;
        std::string path;
        int type;
        int rows;
    } cases[] = {
        {"coffer_ops_main_zip", opstest::fixture("zip\\plain.zip"), 1, 4},
        {"coffer_ops_main_arj", opstest::fixture("arj\\plain.arj"), 3, -1},
        {"coffer_ops_main_lzh", opstest::source_corpus("lzh/test_read_format_lha_header1.lzh"), 2, -1},
        {"coffer_ops_main_tar", opstest::fixture("tar\\plain.tar"), 5, -1},
    };
    // An 8.3 folder: arj and lzh would otherwise open under their short names and say so (610).
    std::string folder = "C:\\CYOPS";
    testenv::remove_tree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shot);
        int rows = c.rows >= 0 ? c.rows : reader_rows(c.type, c.path);
        EXPECT_GT(rows, 0);
        const char *base = strrchr(c.path.c_str(), '.');
        std::string copy = folder + "\\SAMPLE" + base;
        ASSERT_TRUE(CopyFileA(c.path.c_str(), copy.c_str(), FALSE));
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("coffer32.exe", "\"" + copy + "\""));
        HWND main = app.wait_for_window("CofferWClass");
        ASSERT_NE(main, nullptr);
        HWND list = GetDlgItem(main, 9999);
        std::string last = copy.substr(folder.size() + 1);
        bool listed = testenv::pump_until(
            [&] {
                return window_title(main).find(last) != std::string::npos &&
                       SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == rows;
            },
            20000);
        EXPECT_TRUE(listed) << window_title(main) << " rows " << SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
        EXPECT_TRUE(app.wait_until_painted(main));
        EXPECT_FALSE(testenv::save_screenshot(main, c.shot).empty());
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
    testenv::remove_tree(folder);
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
    delete_settings_key();
    settings_set_root(nullptr);
}

// "coffer32 -e -o -j archive folder": the archive opens, every entry is extracted into the folder
// without folder names, and the program ends after the successful extraction.
TEST(Coffer32Program, CommandLineExtractEndsAfterSuccess)
{
    std::string root = "Software\\CofferOpsTests\\program-e\\Coffer";
    settings_set_root(root.c_str());
    delete_settings_key();
    settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
    settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", root.c_str());
    std::string target = opstest::scratch_dir("program-e");
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe", "-e -o -j \"" + opstest::fixture("zip\\plain.zip") + "\" \"" + target + "\""));
    EXPECT_EQ(app.wait_for_exit(30000), 0);
    std::map<std::string, std::string> files;
    opstest::collect_tree(target, "", &files);
    std::vector<std::string> names;
    for (const auto &[name, data] : files)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Read Me.txt", "a.txt", "b.bin", "c.txt"}));
    EXPECT_EQ(files["c.txt"], opstest::read_file(opstest::fixture("zip\\plain.tree\\sub\\deep\\c.txt")));
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
    delete_settings_key();
    settings_set_root(nullptr);
}

// "coffer32 -e -s<password> archive folder": the command line's password opens an encrypted zip
// (the one zip -e made with the password typed at its question) without asking; the tree equals
// unzip -P's and the program ends.
TEST(Coffer32Program, CommandLinePasswordExtractsAnEncryptedZip)
{
    std::string root = "Software\\CofferOpsTests\\program-s\\Coffer";
    settings_set_root(root.c_str());
    delete_settings_key();
    settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
    settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", root.c_str());
    std::string target = opstest::scratch_dir("program-s");
    std::string archive = opstest::fixture("zip\\variants\\typed.zip");
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe", "-e -o -s\"tecleada\" \"" + archive + "\" \"" + target + "\""));
    EXPECT_EQ(app.wait_for_exit(30000), 0);
    EXPECT_EQ(opstest::diff_trees(archive + ".tree", target), "");
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
    delete_settings_key();
    settings_set_root(nullptr);
}
