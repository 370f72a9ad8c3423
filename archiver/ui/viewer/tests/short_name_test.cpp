// 8.3 names, as a table, and the volume rule through its seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer.h"

namespace {

TEST(ShortName, Table)
{
    // The rows cover both cuts (8 and 3), dots inside the base, replaced characters, relative
    // parts, an empty extension, an empty base and an empty path.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"my file.text", "MYFILE.TEX"},
        {"C:\\Temp dir\\long name.html", "C:\\TEMPDIR\\LONGNAME.HTM"},
        {"verylongname", "VERYLONG"},
        {"a.b.c", "AB.C"},
        {"x+y;z[1].t|t", "X_Y_Z_1_.T_T"},
        {"..\\up/./file.c", "..\\UP/./FILE.C"},
        {"trailing.", "TRAILING."},
        {".profile", ".PRO"},
        {"", ""},
    };
    for (const auto &[in, want] : table) {
        char buf[MAX_PATH];
        // The function writes into its argument, so each row needs a writable copy.
        lstrcpynA(buf, in.c_str(), sizeof buf);
        make_short_name(buf);
        EXPECT_EQ(std::string(buf), want) << in;
    }
}

static DWORD s_longest;
static DWORD fake_volume(const char *)
{
    return s_longest;
}

TEST(ShortName, OnlyOnVolumesWithoutLongNames)
{
    // The pointer is global; it is put back below, before the real volume is queried.
    DWORD (*saved)(const char *) = g_volume_max_component;
    g_volume_max_component = fake_volume;
    // 12 and 13 are the two sides of the limit: at 12 the whole path is shortened, folders
    // included, and from 13 it stays untouched.
    for (auto [longest, want] : {std::pair<DWORD, const char *>{12, "C:\\T\\MYFILE.TEX"}, {13, "C:\\t\\my file.text"},
                                 {255, "C:\\t\\my file.text"}}) {
        s_longest = longest;
        char buf[MAX_PATH] = "C:\\t\\my file.text";
        make_short_name_if_needed(buf);
        EXPECT_STREQ(buf, want) << longest;
    }
    g_volume_max_component = saved;
    // The real volume of the temporary folder takes long names.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    EXPECT_GE(g_volume_max_component(temp), 13u);
}

}  // namespace
