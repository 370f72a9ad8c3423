// Version checks against fixture libraries, and the restart-time removal: the wininit.ini road
// on files of a scratch "Windows folder", the NT road on the real registry of the Wine prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "archiver/core/system/system.h"
#include "testing/fixtures.h"

using coffertest::PromptRecorder;

namespace {

// The tests steer the code through two globals, g_version_program_path and g_restart_env. Both are
// put back after each test, so the order in which the tests run does not matter.
class VersionTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }
    void TearDown() override
    {
        // The tests point this at the text of a local string, which is gone once the loop that
        // holds it ends; null keeps a later test from reading it.
        g_version_program_path = nullptr;
        // Replaces a forced Windows 9x or NT choice and a scratch folder with what
        // restart_environment() returns.
        g_restart_env = restart_environment();
    }
};

std::string bin(const char *name)
{
    return testenv::bin_dir() + "\\" + name;
}

// CreateDirectoryA fails when an earlier run left the folder behind, which does no harm. The old
// wininit.ini is deleted so that the first case really starts without one.
std::string scratch_windows_folder()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string folder = std::string(dir) + "coffer_windows";
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA((folder + "\\wininit.ini").c_str());
    return folder;
}

// Writes the bytes as they are, without line-end translation, because the tests compare "\r\n"
// exactly. An existing file is replaced whole.
void write_text(const std::string &path, const std::string &text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr);
    CloseHandle(h);
}

// Returns the raw bytes of the value, embedded terminators included, so two snapshots compare
// exactly. A missing value reads as "<absent>", which differs from one that exists but is empty.
std::string pending_operations()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key))
        return "<no key>";
    DWORD type = 0, size = 0;
    std::string value = "<absent>";
    // The first query passes no buffer and only learns the size; the second one fills the string.
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        value.assign(size, '\0');
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE *>(value.data()),
                         &size);
        value.resize(size);
    }
    RegCloseKey(key);
    return value;
}

}  // namespace

TEST_F(VersionTest, ProgramAndModuleAcceptEachOthersMajorVersion)
{
    struct Case {
        const char *program, *module;
        int outcome;   // 0 accepted, 1 first message, 2 second message
    } cases[] = {
        {"fx_prog7.dll", "fx_mod56.dll", 0},
        {"fx_prog7.dll", "fx_mod8.dll", 1},        // the module's 8 is outside the program's "5,6"
        {"fx_prog7.dll", "fx_modnarrow.dll", 2},   // the module takes programs 5.x and 6.x, not 7.0
        {"fx_prog6.dll", "fx_modnarrow.dll", 0},   // ... and takes 6.9
        {"fx_prog7.dll", "fx_nores.dll", 1},       // no version resource
        {"fx_prog6.dll", "fx_mod56.dll", 1},       // the program names no range for the module
    };
    for (const Case &c : cases) {
        std::string program = bin(c.program);
        g_version_program_path = program.c_str();
        // A new recorder for each case, so the count below covers the boxes of this pair alone.
        PromptRecorder boxes;
        bool ok = check_module_version(bin(c.module).c_str(), 313, 644);
        EXPECT_EQ(ok, c.outcome == 0) << c.program << " " << c.module;
        if (c.outcome == 0) {
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.program << " " << c.module;
        // The escapes are the single-byte codes of the accented letters. Each ends where it should
        // because the next letter, n or m, is not a hexadecimal digit.
        const char *expected = c.outcome == 1 ? "fichero necesario" : "validaci\xf3n de par\xe1metros";
        EXPECT_NE(boxes.boxes()[0].text.find(expected), std::string::npos) << boxes.boxes()[0].text;
    }
    int min = 0, max = 0;
    // The program does name a range, 1 to 9, for this module, so its refusal in the table comes
    // from the missing version resource and not from the range.
    ASSERT_TRUE(read_version_range(bin("fx_prog7.dll").c_str(), "fx_nores.dll", &min, &max));
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 9);

    // The program itself: version 7.0, accepting the compression library 5.x to 6.x.
    g_version_program_path = nullptr;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    WORD v[4];
    ASSERT_TRUE(read_file_version(self, v));
    EXPECT_EQ(v[0], 7);
    ASSERT_TRUE(read_version_range(self, "cy32.dll", &min, &max));
    EXPECT_EQ(min, 5);
    EXPECT_EQ(max, 6);

    DllVersion comctl;
    ASSERT_TRUE(comctl.set_dll("comctl32.dll", 0));
    EXPECT_TRUE(comctl.at_least_4_70());
    EXPECT_STREQ(comctl.name(), "comctl32.dll");
}

TEST_F(VersionTest, WininitLinesOnTheWindows9xRoad)
{
    // Forces the wininit.ini road on any system; the folder set below keeps the real Windows
    // folder untouched.
    g_restart_env.windows_9x = true;
    const std::string folder = scratch_windows_folder();
    strcpy(g_restart_env.windows_folder, folder.c_str());
    const std::string wininit = folder + "\\wininit.ini";
    const char *atom = "coffer test wininit";
    // Global atoms are counted and can outlive the process that added them. One deletion only
    // lowers the count, so the loop runs until the name is no longer found.
    while (GlobalFindAtomA(atom))
        GlobalDeleteAtom(GlobalFindAtomA(atom));

    struct Case {
        const char *name;
        std::string before;
        std::vector<std::pair<std::string, bool>> schedule;   // path, also-folder
        std::string after;
    } cases[] = {
        {"missing file", "", {{"c:/coffer/coffer32.exe", false}}, "[rename]\r\nnul=c:\\coffer\\coffer32.exe\r\n"},
        {"no [rename] line", "[other]\r\nx=1\r\n", {{"c:\\a\\b.dll", false}},
         "[rename]\r\nnul=c:\\a\\b.dll\r\n[other]\r\nx=1\r\n"},
        {"newest first, folder after its file", "[Rename]\r\nnul=c:\\old\r\n",
         {{"c:\\a\\b.dll", false}, {"c:\\dir\\f.exe", true}},
         "[Rename]\r\nnul=c:\\dir\\f.exe\r\nnul=c:\\dir\r\nnul=c:\\a\\b.dll\r\nnul=c:\\old\r\n"},
        {"a root file has no folder line", "", {{"c:\\f.exe", true}}, "[rename]\r\nnul=c:\\f.exe\r\n"},
        {"twice, twice", "", {{"c:\\x\\y.exe", false}, {"c:\\x\\y.exe", false}},
         "[rename]\r\nnul=c:\\x\\y.exe\r\nnul=c:\\x\\y.exe\r\n"},
    };
    // Every case starts from its own file: the old one is deleted, and an empty "before" means
    // that no file exists at all. In the third case f.exe is scheduled last and so goes on top,
    // its folder directly below it, then b.dll and the line that was there before.
    for (const Case &c : cases) {
        DeleteFileA(wininit.c_str());
        if (!c.before.empty())
            write_text(wininit, c.before);
        for (const auto &[path, also_folder] : c.schedule)
            ASSERT_TRUE(schedule_file_at_restart(path.c_str(), also_folder, atom)) << c.name;
        EXPECT_EQ(coffertest::read_file(wininit), c.after) << c.name;
    }

    // Cancelling removes every entry of the file and its folder, in any case, below [rename].
    write_text(wininit, "nul=c:\\x\\y.exe\r\n[RENAME]\r\nNUL=C:\\X\\Y.EXE\r\nnul=c:\\keep\r\nnul=c:\\x\\y.exe\r\n"
                        "nul=c:\\x\r\n[other]\r\nz=2\r\n");
    // The forward slashes of the argument match the backslashes in the file. The first line
    // survives although it names the same file, because it stands above [RENAME].
    ASSERT_TRUE(cancel_file_at_restart("c:/x/y.exe", atom));
    EXPECT_EQ(coffertest::read_file(wininit), "nul=c:\\x\\y.exe\r\n[RENAME]\r\nnul=c:\\keep\r\n[other]\r\nz=2\r\n");

    // Without the atom nothing is touched.
    GlobalDeleteAtom(GlobalFindAtomA(atom));
    // The file does hold a matching line, so only the missing atom explains that it stays. The
    // call still returns true: nothing to cancel is no failure.
    write_text(wininit, "[rename]\r\nnul=c:\\x\\y.exe\r\n");
    EXPECT_TRUE(cancel_file_at_restart("c:\\x\\y.exe", atom));
    EXPECT_EQ(coffertest::read_file(wininit), "[rename]\r\nnul=c:\\x\\y.exe\r\n");
    EXPECT_EQ(GetFileAttributesA((wininit + ".cy$").c_str()), INVALID_FILE_ATTRIBUTES) << "no temporary file left";
}

// Works on the real machine-wide value, so the process needs the right to change it. Three
// snapshots guide the test: before, with the foreign entry, and after scheduling.
TEST_F(VersionTest, DelayedDeletionsOnTheNtRoadTouchOnlyOurPairs)
{
    g_restart_env.windows_9x = false;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string folder = std::string(dir) + "coffer_pending";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string ours = folder + "\\ours.exe";
    std::string foreign = std::string(dir) + "coffer_foreign.tmp";
    write_text(ours, "x");
    write_text(foreign, "y");
    const char *atom = "coffer test pending";
    while (GlobalFindAtomA(atom))
        GlobalDeleteAtom(GlobalFindAtomA(atom));

    const std::string before = pending_operations();
    // Registered directly through Windows and not through schedule_file_at_restart, so it stands
    // for another program's pending deletion.
    ASSERT_TRUE(MoveFileExA(foreign.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    const std::string with_foreign = pending_operations();

    EXPECT_TRUE(cancel_file_at_restart(ours.c_str(), atom)) << "no atom: nothing to do";
    EXPECT_EQ(pending_operations(), with_foreign);

    ASSERT_TRUE(schedule_file_at_restart(ours.c_str(), true, atom));
    EXPECT_NE(GlobalFindAtomA(atom), 0);
    std::string scheduled = pending_operations();
    EXPECT_NE(scheduled.find(ours), std::string::npos);
    // The folder's path is also the beginning of the file's path, so a plain search would succeed
    // on the file's entry alone. The terminator in the pattern makes it match only an entry that
    // ends with the folder.
    EXPECT_NE(scheduled.find(folder + std::string(1, '\0')), std::string::npos);

    ASSERT_TRUE(cancel_file_at_restart(ours.c_str(), atom));
    EXPECT_EQ(pending_operations(), with_foreign) << "only our pairs removed";
    // With a null atom name the cancel goes ahead without looking for an atom. If the value was
    // absent at the start it must be absent again, not left empty.
    ASSERT_TRUE(cancel_file_at_restart(foreign.c_str(), nullptr));
    EXPECT_EQ(pending_operations(), before) << "the value is left as found";
    GlobalDeleteAtom(GlobalFindAtomA(atom));
    DeleteFileA(ours.c_str());
    DeleteFileA(foreign.c_str());
    // The folder goes last, since only an empty one can be removed.
    RemoveDirectoryA(folder.c_str());
}
