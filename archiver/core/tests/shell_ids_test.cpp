// Shell item-id lists of a real folder: sizes, the first id, joining, display names and icons.
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>

#include "core_test_util.h"
#include "archiver/core/paths/paths.h"

// Parses the Windows folder into an item-id list, takes the list apart and joins it again, then
// asks the shell for its name and icon. The real list is the reference throughout, so no id
// contents are assumed. COM stays initialised until the lists and the desktop folder are released.
TEST(ShellIdsTest, ItemIdListsOfARealFolder)
{
    CoInitialize(nullptr);
    IShellFolder *desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    char windows_dir[MAX_PATH];
    GetWindowsDirectoryA(windows_dir, sizeof windows_dir);
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windows_dir, -1, wide, MAX_PATH);
    ITEMIDLIST *pidl = nullptr;
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &pidl, nullptr), S_OK);

    // Its ids: the drive, then the folder.
    UINT expected = sizeof(USHORT);
    int ids = 0;
    // The total starts with the two-byte terminator and adds each id's cb, so ids of 20 and 60
    // bytes would give 82. A terminator reached by the walk has cb 0 and changes neither figure.
    for (const ITEMIDLIST *id = pidl; id; id = pidl_next(id)) {
        if (id->mkid.cb)
            ids++;
        expected += id->mkid.cb;
    }
    EXPECT_GE(ids, 2);
    EXPECT_EQ(pidl_size(pidl), expected);
    EXPECT_EQ(pidl_size(nullptr), 0u);

    ITEMIDLIST *first = pidl_copy_first(pidl);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pidl_size(first), pidl->mkid.cb + sizeof(USHORT));
    ITEMIDLIST *joined = pidl_append(first, pidl_next(pidl));
    ASSERT_NE(joined, nullptr);
    // Equal sizes are required first, so the comparison cannot read past the joined list.
    ASSERT_EQ(pidl_size(joined), pidl_size(pidl));
    EXPECT_EQ(memcmp(joined, pidl, pidl_size(pidl)), 0) << "the first id and the rest make the list again";
    ITEMIDLIST *alone = pidl_append(nullptr, first);
    EXPECT_EQ(memcmp(alone, first, pidl_size(first)), 0);

    char name[MAX_PATH];
    ASSERT_TRUE(strret_to_text(desktop, pidl, SHGDN_FORPARSING, name, sizeof name));
    EXPECT_EQ(lstrcmpiA(name, windows_dir), 0) << name;
    char tiny[4];
    // Truncation still counts as success.
    ASSERT_TRUE(strret_to_text(desktop, pidl, SHGDN_FORPARSING, tiny, sizeof tiny));
    EXPECT_EQ(strlen(tiny), 3u) << "cut to the buffer";
    EXPECT_GE(shell_icon_index(pidl, 0x4009), 0);

    CoTaskMemFree(alone);
    CoTaskMemFree(joined);
    CoTaskMemFree(first);
    CoTaskMemFree(pidl);
    desktop->Release();
    CoUninitialize();
}
