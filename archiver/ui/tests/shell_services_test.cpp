// The shell services as tables: long path names over a temporary tree, version overrides and
// version resources, the list styles from the folder options, and the browser type list.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "../../core/tests/core_test_util.h"
#include "shell/shell.h"
#include "ui_test_util.h"

namespace {

// Builds the small tree the path test looks up and returns its root without a trailing backslash,
// so callers append "\\...". Results of the directory calls are ignored, so folders left from an
// interrupted run are reused; the caller removes the tree.
std::string temp_root()
{
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    std::string root = std::string(path) + "CofferLongNames";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\Long Folder Name").c_str(), nullptr);
    // CREATE_ALWAYS truncates a file left over from before. The handle has share mode 0, so it
    // must be closed before the test can delete the file.
    HANDLE h = CreateFileA((root + "\\Long Folder Name\\Some File.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    return root;
}

// Each component becomes the name found; a wildcard last component and the root stay as given;
// a missing component or a small buffer fails and leaves the caller's text alone.
TEST(LongPath, Table)
{
    const std::string root = temp_root();
    // The short forms are asked of the system instead of written out, because the generated names
    // depend on the volume and on what else is in the folder.
    char short_root[MAX_PATH];
    ASSERT_TRUE(GetShortPathNameA(root.c_str(), short_root, sizeof short_root));
    char short_file[MAX_PATH];
    ASSERT_TRUE(GetShortPathNameA((root + "\\Long Folder Name\\Some File.txt").c_str(), short_file, sizeof short_file));
    std::string long_file = root + "\\Long Folder Name\\Some File.txt";
    char short_folder[MAX_PATH];
    ASSERT_TRUE(GetShortPathNameA((root + "\\Long Folder Name").c_str(), short_folder, sizeof short_folder));

    // The wildcard row mixes both rules: the short folder part is expanded, while "*.TXT" stays as
    // typed even though it would match "Some File.txt". The two missing rows fail at a middle and
    // at a last component; their empty out is not compared.
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {short_file, true, long_file},
        {root + "\\long folder name\\some file.txt", true, long_file},
        {root + "\\Long Folder Name\\", true, root + "\\Long Folder Name\\"},
        {std::string(short_folder) + "\\*.TXT", true, root + "\\Long Folder Name\\*.TXT"},
        {root + "\\Missing\\Some File.txt", false, ""},
        {root + "\\Long Folder Name\\Missing.txt", false, ""},
    };
    for (const Case &c : cases) {
        // Refilled for each row, so a failing call that had written part of a path would show up.
        // Successful results are compared without regard to case, so the lower-case row checks
        // that the path resolves, not how its letters are cased.
        char out[MAX_PATH] = "unchanged";
        EXPECT_EQ(get_long_path(c.in.c_str(), out, sizeof out), c.ok) << c.in;
        if (c.ok)
            EXPECT_EQ(lstrcmpiA(out, c.out.c_str()), 0) << c.in << " -> " << out;
        else
            EXPECT_STREQ(out, "unchanged") << c.in;
    }
    // The path exists and resolves in the table above, so only the 8-byte buffer can make this
    // call fail.
    char tiny[8] = "keep";
    EXPECT_FALSE(get_long_path(short_file, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "keep");
    // A bare drive root has no component to look up and comes back as given.
    char drive_only[MAX_PATH];
    EXPECT_TRUE(get_long_path("C:\\", drive_only, sizeof drive_only));
    EXPECT_STREQ(drive_only, "C:\\");

    // Innermost first: RemoveDirectoryA only removes an empty directory.
    DeleteFileA(long_file.c_str());
    RemoveDirectoryA((root + "\\Long Folder Name").c_str());
    RemoveDirectoryA(root.c_str());
}

// The [Coffer] override "a.b.c.d" wins unless forced; a malformed one falls back to the
// module's own resource.
TEST(FileVersion, OverrideAndResource)
{
    // Each part fills 16 bits, the first two in high and the last two in low: 4.72 gives 0x0004
    // and 0x0048, 3110.1 gives 0x0C26 and 0x0001. So 65535 is the largest part accepted; three
    // parts, trailing text and an empty string are refused.
    struct Case {
        const char *text;
        bool ok;
        DWORD high, low;
    } cases[] = {
        {"4.72.3110.1", true, 0x00040048, 0x0C260001},
        {"5.80.0.0", true, 0x00050050, 0},
        {"65535.0.0.65535", true, 0xFFFF0000, 0x0000FFFF},
        {"65536.0.0.0", false, 0, 0},
        {"4.72.3110", false, 0, 0},
        {"4.72.3110.1x", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        DWORD high = 0, low = 0;
        EXPECT_EQ(parse_version_override(c.text, &high, &low), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(high, c.high) << c.text;
            EXPECT_EQ(low, c.low) << c.text;
        }
    }

    coffertest::ScratchSettings settings("ui-version");
    // The forced read comes first to get the baseline for the later comparisons. The library's
    // version differs between systems, so it is only checked to be nonzero.
    DWORD real_high = 0, real_low = 0;
    ASSERT_TRUE(get_file_version("comctl32.dll", true, &real_high, &real_low));
    EXPECT_NE(real_high, 0u);
    // 70 is 0x46, so this override must read back as high 0x00040046.
    settings_write_string("Coffer", "comctl32.dll", "4.70.0.0", kSettingsFile);
    DWORD high = 0, low = 0;
    ASSERT_TRUE(get_file_version("comctl32.dll", false, &high, &low));
    EXPECT_EQ(high, 0x00040046u);
    ASSERT_TRUE(get_file_version("comctl32.dll", true, &high, &low));
    EXPECT_EQ(high, real_high) << "forced: the resource";
    // The call still succeeds here: an override that does not parse counts as none.
    settings_write_string("Coffer", "comctl32.dll", "junk", kSettingsFile);
    ASSERT_TRUE(get_file_version("comctl32.dll", false, &high, &low));
    EXPECT_EQ(high, real_high);
}

// IconUnderline and the browser's "Anchor Underline" choose the styles; classic view or
// double-click, or no shell-settings call, give none.
TEST(ListStyles, FromFolderOptions)
{
    // The values are sums of bits: 72, then 2120 = 72 + 2048, then 6216 = 2120 + 4096. With
    // underline 3 the anchor text decides, and an empty or unknown word counts as "yes"; with 1 or
    // -1 the result is 0.
    struct Case {
        int underline;
        const char *anchor;
        DWORD styles;
    } cases[] = {
        {2, "", 2120}, {3, "", 6216}, {3, "hover", 2120}, {3, "yes", 6216},
        {3, "no", 72}, {3, "maybe", 6216}, {1, "no", 0}, {-1, "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list_styles_for(c.underline, c.anchor), c.styles) << c.underline << " " << c.anchor;

    uitest::ScratchHives hives("ListStyles");
    HKEY key;
    RegCreateKeyExA(g_shell.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", 0, nullptr, 0,
                    KEY_SET_VALUE, nullptr, &key, nullptr);
    // The setting is stored as four binary bytes, low byte first, so this is 3. Together with the
    // anchor "no" it selects the 72 row of the table.
    BYTE value[4] = {3, 0, 0, 0};
    RegSetValueExA(key, "IconUnderline", 0, REG_BINARY, value, sizeof value);
    RegCloseKey(key);
    uitest::set_string(g_shell.user, "Software\\Microsoft\\Internet Explorer\\Main", "Anchor Underline", "no");

    // Static, so the replacement below can read it without a capture while the test changes it
    // between calls.
    static shell_view_flags s_flags;
    // The hook is global and must be put back at the end, or later tests would run with the
    // replacement.
    auto saved = g_shell_get_settings;
    g_shell_get_settings = [](shell_view_flags *flags) {
        *flags = s_flags;
        return true;
    };
    // With both flags clear the registry values decide; either flag alone is enough to give 0.
    s_flags = {false, false};
    EXPECT_EQ(ieopts_listview_styles(), 72u);
    s_flags = {true, false};
    EXPECT_EQ(ieopts_listview_styles(), 0u);
    s_flags = {false, true};
    EXPECT_EQ(ieopts_listview_styles(), 0u);
    // A call that fails is not the same as a call that is absent: failure still yields 72, a null
    // pointer yields 0.
    g_shell_get_settings = [](shell_view_flags *) { return false; };
    EXPECT_EQ(ieopts_listview_styles(), 72u) << "a fault leaves the flags clear";
    g_shell_get_settings = nullptr;
    EXPECT_EQ(ieopts_listview_styles(), 0u);
    g_shell_get_settings = saved;
}

// The old helper's types leave the "TYPE%d" list, which is written back without gaps; the
// viewer entries naming the helper go, others stay.
TEST(BrowserHelper, TypeListRenumbered)
{
    coffertest::ScratchSettings settings("ui-browser");
    uitest::ScratchHives hives("BrowserHelper");
    const std::string viewers = "Software\\Netscape\\Netscape Navigator\\Viewers";
    // Viewer entries are matched by their value, the helper's file name, so x-gzip goes as well
    // while x-tar, handled by another program, stays.
    uitest::set_string(g_shell.user, viewers, "application/x-coffer", "C:\\CY\\COFFERNH.EXE");
    uitest::set_string(g_shell.user, viewers, "application/x-gzip", "C:\\CY\\COFFERNH.EXE");
    uitest::set_string(g_shell.user, viewers, "application/x-tar", "C:\\OTHER\\TAR.EXE");
    // The numbers have gaps on purpose: TYPE2 is absent, so a scan stopping at the first missing
    // number would never reach TYPE3, TYPE7 or TYPE9.
    uitest::set_string(g_shell.user, viewers, "TYPE0", "text/plain");
    uitest::set_string(g_shell.user, viewers, "TYPE1", "application/zip");
    uitest::set_string(g_shell.user, viewers, "TYPE3", "image/gif");
    uitest::set_string(g_shell.user, viewers, "TYPE7", "application/x-coffer");
    uitest::set_string(g_shell.user, viewers, "TYPE9", "audio/wav");
    uitest::set_string(g_shell.user, "Software\\Netscape\\Netscape Navigator\\Suffixes", "application/x-coffer", "zip");

    browser_helper_remove();

    // TYPE1 and TYPE7 held the helper's types. The three others keep their order and move up: 0
    // stays, 3 becomes 1, 9 becomes 2.
    EXPECT_EQ(uitest::get_string(g_shell.user, viewers, "TYPE0"), "text/plain");
    EXPECT_EQ(uitest::get_string(g_shell.user, viewers, "TYPE1"), "image/gif");
    EXPECT_EQ(uitest::get_string(g_shell.user, viewers, "TYPE2"), "audio/wav");
    // The old higher numbers must be deleted too, or image/gif and audio/wav would be listed
    // twice.
    for (const char *gone : {"TYPE3", "TYPE7", "TYPE9"})
        EXPECT_EQ(uitest::get_string(g_shell.user, viewers, gone), "(none)") << gone;
    EXPECT_EQ(uitest::get_string(g_shell.user, viewers, "application/x-gzip"), "(none)");
    EXPECT_EQ(uitest::get_string(g_shell.user, viewers, "application/x-coffer"), "(none)");
    EXPECT_EQ(uitest::get_string(g_shell.user, viewers, "application/x-tar"), "C:\\OTHER\\TAR.EXE");
    EXPECT_EQ(uitest::get_string(g_shell.user, "Software\\Netscape\\Netscape Navigator\\Suffixes",
                                 "application/x-coffer"),
              "(none)");
    // The default is empty, so "0" shows that the value was really written and is not just
    // missing.
    char value[8];
    settings_get_string("Internet", "NetscapeHelperInstalled", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "0");
}

}  // namespace
