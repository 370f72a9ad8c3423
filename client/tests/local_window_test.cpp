// The local window: shell items and path services on a temporary folder, the row texts and the
// local order as tables, and the window itself under Xvfb (title, status forms, change
// notification with its throttle, the refused close and the remembered folder).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client_app.h"
#include "config/global_configuration.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "file_system_document.h"
#include "framework/cmdids.h"
#include "framework/oledata.h"
#include "ftp/fileobject.h"
#include "local_document.h"
#include "local_test_files.h"
#include "shell_harness.h"
#include "shell_item.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;
using localtest::LongPath;
using localtest::MakeShortcut;
using localtest::WriteFile;

namespace {

// Sets a file's last write time.
void SetWriteTime(const std::string& path, const FILETIME& time)
{
    HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
    ::CloseHandle(file);
}

// The children of a folder by file-system name (their ids' names: no facts are read).
struct Listing
{
    std::vector<ShellItem*> items;
    ~Listing() { DeleteItemArray(items); }
    ShellItem* Find(const std::string& name)
    {
        for (ShellItem* item : items) {
            if (lstrcmpiA(item->GetEntryName(), name.c_str()) == 0)
                return item;
        }
        return nullptr;
    }
};

// A temporary folder with a plain file, a folder, a hidden read-only file, a shortcut and a
// file just over 4 GB (sparse).
class LocalFolderTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ::CoInitialize(nullptr);
        m_folder = LongPath(m_folder);
        WriteFile(m_folder + "\\plain.txt", "hello");
        ::CreateDirectoryA((m_folder + "\\sub").c_str(), nullptr);
        WriteFile(m_folder + "\\secret.dat", "xy");
        ::SetFileAttributesA((m_folder + "\\secret.dat").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
        MakeShortcut(m_folder + "\\jump.lnk", m_folder + "\\plain.txt");
        // Wine reports the archive bit on every file whatever is set: both forms show it.
        ::SetFileAttributesA((m_folder + "\\plain.txt").c_str(), FILE_ATTRIBUTE_ARCHIVE);
        ::SetFileAttributesA((m_folder + "\\jump.lnk").c_str(), FILE_ATTRIBUTE_ARCHIVE);
        HANDLE big = ::CreateFileA((m_folder + "\\big.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                   nullptr);
        ASSERT_NE(big, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = 0x100000010LL;
        ::SetFilePointerEx(big, size, nullptr, FILE_BEGIN);
        ::SetEndOfFile(big);
        ::CloseHandle(big);
    }
    void TearDown() override
    {
        ::SetFileAttributesA((m_folder + "\\secret.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
        // The window makes the shown folder current: leave it, or it cannot be removed.
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        ::SetCurrentDirectoryA(temp);
        ShellTest::TearDown();
        ::CoUninitialize();
    }
};

TEST_F(LocalFolderTest, PathsResolveAsTheTableSays)
{
    const std::string longName(261, 'n');
    const struct
    {
        std::string path;
        const char* expect;  // "null", "desktop", "drives", "network" or "path"
    } cases[] = {
        { m_folder, "path" },
        { m_folder + "\\plain.txt", "path" },
        { m_folder + "\\no such file", "null" },
        { m_folder + "\\" + longName, "null" },  // over 260 characters: fails, never cut
        { "\\" + m_folder.substr(3), "null" },   // one leading backslash
        { "\\\\\\x", "null" },                  // three
        { "\\\\\\\\", "null" },                 // nothing but backslashes
        { "", "null" },
        { "\\\\x", "desktop" },                 // exactly two: the desktop
        { "\\\\\\\\\\", "desktop" },
        { "\\\\\\\\\\D", "drives" },
        { "\\\\\\\\\\Dwhatever", "drives" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ShellItem* item = CreateLocalItemFromPath(c.path.c_str());
        const std::string expect = c.expect;
        if (expect == "null") {
            EXPECT_EQ(item, nullptr);
            if (item != nullptr)
                item->Release();
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->IsDesktop() != FALSE, expect == "desktop");
        EXPECT_EQ(item->IsMyComputer() != FALSE, expect == "drives");
        EXPECT_EQ(item->IsNetworkNeighborhood() != FALSE, expect == "network");
        CString path;
        GetShellItemPath(item, path);
        if (expect == "path") {
            EXPECT_EQ(lstrcmpiA(path, c.path.c_str()), 0) << static_cast<LPCSTR>(path);
            CString folder, name;
            EXPECT_TRUE(SplitShellItemPath(item, folder, name));
            EXPECT_EQ(lstrcmpiA(folder + name, c.path.c_str()), 0);
        }
        // Markers written for the folder read back as the same item.
        ShellItem* again = CreateLocalItemFromPath(LocalFolderMarker(item));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->IsSameShellItem(*item));
        again->Release();
        item->Release();
    }
}

// A listing's children share their folder's list: each, and a copy of it, still names the item
// its path names, with the folder's list before its own id, and its facts read as a find would.
TEST_F(LocalFolderTest, ListedItemsAreTheItemsTheirPathsName)
{
    ShellItem* folder = CreateLocalItemFromPath(m_folder.c_str());
    ASSERT_NE(folder, nullptr);
    Listing listing;
    ASSERT_TRUE(EnumerateShellFolder(folder, listing.items));
    ASSERT_EQ(listing.items.size(), 5u);
    for (ShellItem* listed : listing.items) {
        ShellItem* copy = listed->Clone();
        for (ShellItem* item : { listed, copy }) {
            CString path;
            ASSERT_TRUE(GetShellItemPath(item, path));
            SCOPED_TRACE(static_cast<LPCSTR>(path));
            ShellItem* byPath = CreateLocalItemFromPath(path);
            ASSERT_NE(byPath, nullptr);
            EXPECT_TRUE(item->IsSameShellItem(*byPath));
            EXPECT_TRUE(byPath->IsSameShellItem(*item));
            EXPECT_TRUE(::ILIsEqual(item->GetIdList(), byPath->GetIdList()));
            LPITEMIDLIST parent = item->GetParentIdList();
            EXPECT_TRUE(::ILIsEqual(parent, folder->GetIdList()));
            ::CoTaskMemFree(parent);
            const UINT own = IdListSize(item->GetRelativeId());
            EXPECT_EQ(IdListSize(item->GetIdList()), IdListSize(folder->GetIdList()) + own);
            ASSERT_TRUE(item->LoadFindData());
            WIN32_FILE_ATTRIBUTE_DATA facts = {};
            ASSERT_TRUE(::GetFileAttributesExA(path, GetFileExInfoStandard, &facts));
            const WIN32_FIND_DATAA find = item->GetFindData();
            EXPECT_STREQ(find.cFileName, item->GetEntryName());
            EXPECT_EQ(find.dwFileAttributes, facts.dwFileAttributes);
            EXPECT_EQ(find.nFileSizeHigh, facts.nFileSizeHigh);
            EXPECT_EQ(find.nFileSizeLow, facts.nFileSizeLow);
            EXPECT_EQ(::CompareFileTime(&find.ftLastWriteTime, &facts.ftLastWriteTime), 0);
            EXPECT_EQ(::CompareFileTime(&item->GetFindWriteTime(), &facts.ftLastWriteTime), 0);
            byPath->Release();
        }
        // Two different children of the folder are not the same item.
        ShellItem* other = listed == listing.items.front() ? listing.items.back() : listing.items.front();
        EXPECT_FALSE(copy->IsSameShellItem(*other));
        copy->Release();
    }
    folder->Release();
}

TEST(LocalPathText, AppendAndSplitAsTables)
{
    const struct
    {
        const char* path;
        const char* component;
        const char* expect;
    } appends[] = {
        { "C:\\a", "b", "C:\\a\\b" }, { "C:\\a\\", "b", "C:\\a\\b" }, { "", "b", "b" },
        { "C:\\a", "", "C:\\a" },     { "C:\\a", nullptr, "C:\\a" },  { "C:", "x", "C:\\x" },
    };
    for (const auto& c : appends) {
        CString path = c.path;
        EXPECT_EQ(AppendPathComponent(path, c.component), static_cast<int>(std::string(c.expect).size()));
        EXPECT_STREQ(path, c.expect) << c.path;
    }
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
    } splits[] = {
        { "C:\\dir\\sub\\file.txt", "C:\\dir\\sub\\", "file.txt" },
        { "C:\\file", "C:\\", "file" },
        { "D:\\dir\\", "D:\\dir\\", "" },
    };
    for (const auto& c : splits) {
        CString folder, name;
        EXPECT_TRUE(SplitLocalPath(c.path, folder, name));
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    CString folder = "x", name = "y";
    EXPECT_FALSE(SplitLocalPath("", folder, name));
    EXPECT_TRUE(folder.IsEmpty() && name.IsEmpty());

    std::vector<FileObject*> objects = { new FileObject, nullptr, new FileObject };
    DeleteFileObjects(objects);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(objects[0] == nullptr && objects[2] == nullptr);
}

TEST_F(LocalFolderTest, RowTextsOfEveryKind)
{
    ShellItem* folder = CreateLocalItemFromPath(m_folder.c_str());
    ASSERT_NE(folder, nullptr);
    Listing listing;
    ASSERT_TRUE(EnumerateShellFolder(folder, listing.items));
    EXPECT_EQ(listing.items.size(), 5u);  // hidden items are enumerated too
    const struct
    {
        const char* file;
        bool explorerNames;
        const char* name;
        const char* size;
        const char* attributes;
    } cases[] = {
        { "plain.txt", false, "plain.txt", "5", "A" },
        { "sub", false, "sub", "", nullptr },
        { "secret.dat", false, "secret.dat", "2", "RHSA" },
        { "big.bin", false, "big.bin", "unknown", nullptr },
        { "jump.lnk", false, "jump", nullptr, "A" },
        { "jump.lnk", true, nullptr, nullptr, "A" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.explorerNames ? " explorer names" : ""));
        ShellItem* item = listing.Find(c.file);
        ASSERT_NE(item, nullptr);
        ItemInfo info;
        FillLocalRowTexts(item, info, c.explorerNames);
        if (c.name != nullptr) {
            EXPECT_STREQ(info.texts[0], c.name);
        }
        if (c.size != nullptr) {
            EXPECT_STREQ(info.texts[1], c.size);
        }
        if (c.attributes != nullptr) {
            EXPECT_STREQ(info.texts[4], c.attributes);
        }
        EXPECT_FALSE(info.texts[3].IsEmpty());  // the date
    }
    EXPECT_TRUE(listing.Find("secret.dat")->IsHiddenFile());
    EXPECT_TRUE(listing.Find("secret.dat")->IsSystemFile());
    EXPECT_FALSE(listing.Find("plain.txt")->IsHiddenFile());
    EXPECT_TRUE(listing.Find("jump.lnk")->IsLink());
    EXPECT_EQ(LocalAttributeLetters(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE),
              CString("RHSA"));

    // A copy keeps what the original learnt and lives on after it.
    ShellItem* copy = listing.Find("plain.txt")->Clone();
    ItemInfo info;
    FillLocalRowTexts(copy, info, false);
    EXPECT_STREQ(info.texts[0], "plain.txt");
    copy->Release();
    folder->Release();
}

TEST_F(LocalFolderTest, LocalOrderAsATable)
{
    WriteFile(m_folder + "\\alpha.zzz", "123456789");
    ShellItem* folder = CreateLocalItemFromPath(m_folder.c_str());
    ASSERT_NE(folder, nullptr);
    Listing listing;
    ASSERT_TRUE(EnumerateShellFolder(folder, listing.items));
    folder->Release();
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    const DWORD descending = 0x80000000u;
    const struct
    {
        const char* a;
        const char* b;
        DWORD key;
        int expect;
    } cases[] = {
        { "sub", "jump.lnk", 0, -1 },              // folders before links
        { "jump.lnk", "plain.txt", 0, -1 },        // links before plain files
        { "sub", "plain.txt", 1, -1 },             // the group wins over the key
        { "plain.txt", "alpha.zzz", 1, -1 },       // 5 bytes before 9
        { "alpha.zzz", "big.bin", 1, -1 },         // sizes by their low 32 bits: 9 before 16
        { "alpha.zzz", "plain.txt", 0, -1 },       // names by the folder's order
        { "plain.txt", "plain.txt", 0, 0 },
        { "sub", "plain.txt", descending, 1 },     // descending negates the group order too
        { "plain.txt", "alpha.zzz", 1 | descending, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " key " + std::to_string(c.key));
        EXPECT_EQ(sign(CompareLocalItems(listing.Find(c.a), listing.Find(c.b), c.key)), c.expect);
    }
    EXPECT_EQ(CompareLocalItems(nullptr, listing.Find("sub"), 0), 0);
}

TEST_F(LocalFolderTest, FactsAreReadLazilyAndAlikeOneByOneOrInOneScan)
{
    ShellItem* folder = CreateLocalItemFromPath(m_folder.c_str());
    ASSERT_NE(folder, nullptr);
    Listing single, scanned;
    ASSERT_TRUE(EnumerateShellFolder(folder, single.items));
    ASSERT_TRUE(EnumerateShellFolder(folder, scanned.items));
    ASSERT_EQ(single.items.size(), 5u);
    // The listing itself reads no facts, yet knows every child's kind and hidden bits.
    for (ShellItem* item : scanned.items)
        EXPECT_FALSE(item->HasFindData()) << static_cast<LPCSTR>(item->GetEntryName());
    EXPECT_TRUE(scanned.Find("sub")->IsFileSystemFolderNoAncestor());
    EXPECT_TRUE(scanned.Find("plain.txt")->IsPlainFile());
    EXPECT_TRUE(scanned.Find("secret.dat")->IsHiddenFile() && scanned.Find("secret.dat")->IsSystemFile());
    for (ShellItem* item : scanned.items)
        EXPECT_FALSE(item->HasFindData()) << static_cast<LPCSTR>(item->GetEntryName());

    EXPECT_EQ(ReadFolderFindData(scanned.items), 5);
    EXPECT_EQ(ReadFolderFindData(scanned.items), 0);  // read once
    for (ShellItem* item : single.items) {
        const std::string name = static_cast<LPCSTR>(item->GetEntryName());
        SCOPED_TRACE(name);
        ASSERT_TRUE(item->LoadFindData());
        ShellItem* other = scanned.Find(name);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(other->HasFindData());
        const WIN32_FIND_DATAA& a = item->GetFindData();
        const WIN32_FIND_DATAA& b = other->GetFindData();
        EXPECT_STREQ(a.cFileName, b.cFileName);
        EXPECT_EQ(a.dwFileAttributes, b.dwFileAttributes);
        EXPECT_EQ(a.nFileSizeHigh, b.nFileSizeHigh);
        EXPECT_EQ(a.nFileSizeLow, b.nFileSizeLow);
        EXPECT_EQ(::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime), 0);
    }
    EXPECT_EQ(single.Find("big.bin")->GetFindData().nFileSizeHigh, 1u);

    // A file gone after the listing shows its display name and no facts.
    Listing fresh;
    ASSERT_TRUE(EnumerateShellFolder(folder, fresh.items));
    ShellItem* plain = fresh.Find("plain.txt");
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(::DeleteFileA((m_folder + "\\plain.txt").c_str()));
    ItemInfo info;
    FillLocalRowTexts(plain, info, false);
    EXPECT_STREQ(info.texts[0], "plain.txt");
    EXPECT_TRUE(info.texts[1].IsEmpty() && info.texts[3].IsEmpty() && info.texts[4].IsEmpty());
    folder->Release();
}

TEST_F(LocalFolderTest, IconsAreTheShellsOwnForEveryKind)
{
    // Folders and files take their icons from caches by kind; each must be the one the shell
    // gives the item itself. The profile's folders (Desktop, Documents, ...) are among them.
    ::CreateDirectoryA((m_folder + "\\marked").c_str(), nullptr);
    ::SetFileAttributesA((m_folder + "\\marked").c_str(), FILE_ATTRIBUTE_READONLY);
    char profile[MAX_PATH] = "";
    ASSERT_TRUE(::GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH));
    for (const std::string& path : { m_folder, std::string(profile) }) {
        SCOPED_TRACE(path);
        ShellItem* folder = CreateLocalItemFromPath(path.c_str());
        ASSERT_NE(folder, nullptr);
        Listing listing;
        ASSERT_TRUE(EnumerateShellFolder(folder, listing.items));
        folder->Release();
        for (ShellItem* item : listing.items) {
            SHFILEINFOA info = {};
            ASSERT_TRUE(::SHGetFileInfoA(reinterpret_cast<LPCSTR>(item->GetIdList()), 0, &info, sizeof(info),
                                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
            EXPECT_EQ(item->GetIconIndex(), info.iIcon) << static_cast<LPCSTR>(item->GetEntryName());
        }
    }
    ::SetFileAttributesA((m_folder + "\\marked").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(LocalFolderTest, SizeAndDateOrdersUseTheExactFacts)
{
    // Within one two-second step (all an item id keeps of a time) and past 4 GB (an id keeps
    // 32 bits): only the disk's facts order these.
    WriteFile(m_folder + "\\a-later.txt", "1");
    WriteFile(m_folder + "\\b-earlier.txt", "1");
    SYSTEMTIME st = { 2020, 6, 0, 15, 12, 0, 10, 0 };
    FILETIME base;
    ASSERT_TRUE(::SystemTimeToFileTime(&st, &base));
    ULARGE_INTEGER later;
    later.LowPart = base.dwLowDateTime;
    later.HighPart = base.dwHighDateTime;
    later.QuadPart += 10000000;  // one second
    const FILETIME laterTime = { later.LowPart, later.HighPart };
    SetWriteTime(m_folder + "\\b-earlier.txt", base);
    SetWriteTime(m_folder + "\\a-later.txt", laterTime);
    ShellItem* folder = CreateLocalItemFromPath(m_folder.c_str());
    ASSERT_NE(folder, nullptr);
    Listing listing;
    ASSERT_TRUE(EnumerateShellFolder(folder, listing.items));
    folder->Release();
    EXPECT_GT(CompareLocalItems(listing.Find("a-later.txt"), listing.Find("b-earlier.txt"), 3), 0);
    EXPECT_LT(CompareLocalItems(listing.Find("a-later.txt"), listing.Find("b-earlier.txt"), 0), 0);
    EXPECT_GT(CompareLocalItems(listing.Find("big.bin"), listing.Find("plain.txt"), 1), 0);  // 16 after 5
}

// The local window opened at start-up on the temporary folder.
class LocalWindowTest : public LocalFolderTest
{
protected:
    void SetUp() override
    {
        LocalFolderTest::SetUp();
        SetString("Global", "Initial Local Folder", "  " + m_folder);
    }
    bool StartLocal()
    {
        if (!Start())
            return false;
        m_document = dynamic_cast<LocalDocument*>(m_app->GetLocalDocument());
        if (m_document == nullptr || m_document->GetFrame() == nullptr)
            return false;
        m_list = dynamic_cast<ExplorerListView*>(m_document->GetFrame()->GetListView());
        return m_list != nullptr;
    }
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < m_list->GetRowCount(); ++row) {
            char text[MAX_PATH] = "";
            LVITEMA item = {};
            item.iSubItem = 0;
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            ::SendMessageA(m_list->GetSafeHwnd(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            names.push_back(text);
        }
        return names;
    }
    bool HasRow(const std::string& name) const
    {
        for (const std::string& row : RowNames()) {
            if (row == name)
                return true;
        }
        return false;
    }
    std::string StatusText() const
    {
        char text[256] = "";
        ::SendMessageA(m_document->GetFrame()->m_statusBar.GetSafeHwnd(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }
    std::string FrameTitle() const
    {
        char text[256] = "";
        ::GetWindowTextA(m_document->GetFrame()->GetSafeHwnd(), text, sizeof text);
        return text;
    }

    LocalDocument* m_document = nullptr;
    ExplorerListView* m_list = nullptr;
};

TEST_F(LocalWindowTest, OpensOnTheInitialFolderWithTitleAndCounts)
{
    ASSERT_TRUE(StartLocal());
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    ::GetComputerNameA(computer, &length);
    EXPECT_EQ(FrameTitle().rfind("Local (" + std::string(computer) + ")", 0), 0u) << FrameTitle();
    EXPECT_EQ(m_list->GetRowCount(), 5);
    EXPECT_EQ(StatusText(), "5 entries");
    EXPECT_TRUE(HasRow("jump") && HasRow("big.bin") && HasRow("sub"));
    // Sorted by name as the default list state says: the folder first, then the link, then
    // the files; a click on the name column reverses that.
    EXPECT_EQ(RowNames().front(), "sub");
    EXPECT_EQ(RowNames()[1], "jump");
    m_list->ClickColumn(0);
    EXPECT_EQ(RowNames().back(), "sub");
    m_list->ClickColumn(0);
    EXPECT_EQ(RowNames().front(), "sub");
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-local-window").empty());

    // Hidden files hidden: the second status form; the view follows the setting change.
    GlobalConfiguration previous = *m_app->GetGlobalConfiguration();
    m_app->GetGlobalConfiguration()->m_hideHiddenFiles.m_value = 1;
    m_app->NotifySettingsChanged(previous);
    testenv::pump_idle();
    EXPECT_EQ(StatusText(), "4 entries (plus 1 hidden entry)");
    EXPECT_FALSE(HasRow("secret.dat"));
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-local-window-hidden").empty());
    EXPECT_EQ(Exit(), 0);
}

TEST_F(LocalWindowTest, ShownRowsReadTheirFactsAndASizeOrDateSortReadsAll)
{
    // Sizes that run against the names, so a size sort that compared unread facts would show.
    for (int i = 0; i < 300; ++i)
        WriteFile(m_folder + "\\many" + std::to_string(1000 + i) + ".txt", std::string(static_cast<size_t>(300 - i), 'x'));
    ASSERT_TRUE(StartLocal());
    ASSERT_EQ(m_list->GetRowCount(), 305);
    auto itemAt = [&](int row) { return m_list->GetRowItem(row)->GetShellItem(); };
    auto withFacts = [&] {
        int count = 0;
        for (int row = 0; row < m_list->GetRowCount(); ++row)
            count += itemAt(row)->HasFindData() ? 1 : 0;
        return count;
    };
    const int perPage = static_cast<int>(::SendMessageA(m_list->GetSafeHwnd(), LVM_GETCOUNTPERPAGE, 0, 0));
    const int shown = withFacts();
    EXPECT_GT(shown, 0);
    EXPECT_LE(shown, perPage + 2) << "a name-order listing reads only the rows it shows";
    EXPECT_EQ(StatusText(), "305 entries");

    for (int column : { 1, 3 }) {
        SCOPED_TRACE(column);
        m_list->ClickColumn(column);
        EXPECT_EQ(withFacts(), 305);
        EXPECT_EQ(RowNames().front(), "sub");
        for (int row = 3; row < m_list->GetRowCount(); ++row) {  // the files, after the folder and the link
            ShellItem* a = itemAt(row - 1);
            ShellItem* b = itemAt(row);
            if (column == 1) {
                EXPECT_LE(a->GetFindData().nFileSizeLow, b->GetFindData().nFileSizeLow) << row;
            } else {
                EXPECT_LE(::CompareFileTime(&a->GetFindWriteTime(), &b->GetFindWriteTime()), 0)
                    << row;
            }
        }
    }
    EXPECT_EQ(Exit(), 0);
}

// The child node of a tree node by its text, or null.
HTREEITEM TreeChild(HWND tree, HTREEITEM parent, const std::string& name)
{
    for (HTREEITEM node = TreeView_GetChild(tree, parent); node != nullptr; node = TreeView_GetNextSibling(tree, node)) {
        char text[MAX_PATH] = "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = node;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        TreeView_GetItem(tree, &item);
        if (name == text)
            return node;
    }
    return nullptr;
}

TEST_F(LocalWindowTest, AFolderChosenInTheTreeIsListed)
{
    WriteFile(m_folder + "\\sub\\inner.txt", "i");
    ASSERT_TRUE(StartLocal());
    HWND tree = m_document->GetFrame()->GetTreeView()->GetSafeHwnd();
    auto next = [tree](HTREEITEM item, UINT code) {
        return reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    };
    HTREEITEM selected = next(nullptr, TVGN_CARET);
    ASSERT_NE(selected, nullptr);
    HTREEITEM sub = TreeChild(tree, selected, "sub");
    ASSERT_NE(sub, nullptr) << "the tree holds the shown folder's subfolders";
    ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(sub));
    testenv::pump_idle();
    EXPECT_EQ(RowNames(), std::vector<std::string>{ "inner.txt" });
    EXPECT_EQ(StatusText(), "1 entry");
    EXPECT_EQ(lstrcmpiA(m_document->GetFolderPathForSaving(), (m_folder + "\\sub").c_str()), 0);
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-local-tree-choice").empty());
    EXPECT_EQ(Exit(), 0);
}

// A navigation lists each folder of its chain once: re-filling an ancestor in the tree must not
// hand the selection from one deleted sibling to the next, listing each of them on the way.
TEST_F(LocalWindowTest, NavigationListsOnlyTheFoldersOfItsChain)
{
    ::CreateDirectoryA((m_folder + "\\sub\\deeper").c_str(), nullptr);
    ASSERT_TRUE(StartLocal());
    // The chain: the desktop, My Computer, then one folder per component of the drive path.
    auto levels = [](const std::string& path) {
        return 2 + static_cast<int>(std::count(path.begin(), path.end(), '\\')) + (path.back() == '\\' ? 0 : 1);
    };
    for (const std::string& path : { m_folder + "\\sub\\deeper", m_folder, m_folder + "\\sub", m_folder }) {
        SCOPED_TRACE(path);
        const int listings = m_document->GetListingCount();
        ASSERT_TRUE(m_document->Navigate(path.c_str()));
        testenv::pump_idle();
        EXPECT_EQ(m_document->GetListingCount() - listings, levels(path));
        EXPECT_EQ(lstrcmpiA(m_document->GetFolderPathForSaving(), path.c_str()), 0);
    }
    EXPECT_EQ(RowNames(), (std::vector<std::string>{ "sub", "jump", "big.bin", "plain.txt", "secret.dat" }));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(LocalWindowTest, ListLayoutReadAndWrittenBackWithFiveColumns)
{
    SetString("Global", "Local ListView State v2", "2,3,7,0,4,100,1,3,90,1,2,80,1,1,70,1,0");
    ASSERT_TRUE(StartLocal());
    const ListViewState& state = m_document->GetListViewState();
    EXPECT_EQ(state.columnCount, 4);
    EXPECT_EQ(state.columns[0].order, 3);
    EXPECT_EQ(state.columns[3].width, 70);
    EXPECT_EQ(state.columns[4].order, 4);
    EXPECT_EQ(Exit(), 0);
    std::string stored;
    ASSERT_TRUE(GetString("Global", "Local ListView State v2", stored));
    EXPECT_EQ(stored, "2,3,7,0,5,100,1,3,90,1,2,80,1,1,70,1,0,-1,1,4");
}

// The header's order array and texts of the list pane.
std::vector<int> HeaderOrder(HWND list)
{
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    std::vector<int> order(static_cast<size_t>(count));
    if (count > 0)
        ::SendMessageA(list, LVM_GETCOLUMNORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
    return order;
}

std::string CellText(HWND list, int row, int column)
{
    char text[MAX_PATH] = "";
    ListView_GetItemText(list, row, column, text, MAX_PATH);
    return text;
}

// Stored orders put the shown columns in the header in their relative order: a hidden
// Attributes column is left out whatever its order, a negative order goes last.
TEST_F(LocalWindowTest, HeaderOrderFromTheStoredStateAsATable)
{
    const struct
    {
        const char* stored;
        int attributes;
        std::vector<int> header;
    } cases[] = {
        { "1,0,1,0,5,100,1,3,90,1,2,80,1,1,70,1,0,60,1,4", 0, { 3, 2, 1, 0 } },
        { "1,0,1,0,5,100,1,3,90,1,2,80,1,1,70,1,0,60,1,4", 1, { 3, 2, 1, 0, 4 } },
        { "1,0,1,0,5,100,1,4,90,1,-1,80,1,1,70,1,0,60,1,2", 1, { 3, 2, 4, 0, 1 } },
        { "1,0,1,0,5,100,1,4,90,1,1,80,1,2,70,1,3,60,1,0", 0, { 1, 2, 3, 0 } },
        { "1,0,1,0,3,100,1,2,90,1,1,80,1,0", 1, { 0, 1, 2, 3, 4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " attributes " + std::to_string(c.attributes));
        SetString("Global", "Local ListView State v2", c.stored);
        SetDword("Global", "Display Attributes Column", static_cast<DWORD>(c.attributes));
        ASSERT_TRUE(StartLocal());
        EXPECT_EQ(HeaderOrder(m_list->GetSafeHwnd()), c.header);
        EXPECT_EQ(m_list->GetColumnCount(), c.attributes != 0 ? 5 : 4);
        EXPECT_EQ(Exit(), 0);
    }
}

// The user's layout goes back into the setting when the window closes: widths, header order
// and sort; the Attributes column follows its setting while the window is open, with its texts.
TEST_F(LocalWindowTest, ColumnLayoutFollowsTheUserAndTheAttributesSetting)
{
    SetString("Global", "Local ListView State v2", "1,1,1,0,5,100,1,0,90,1,1,80,1,2,70,1,3,60,1,4");
    ASSERT_TRUE(StartLocal());
    HWND list = m_list->GetSafeHwnd();
    ASSERT_EQ(m_list->GetColumnCount(), 4);
    EXPECT_EQ(RowNames().front(), "sub") << "sorted by name from the stored state";

    GlobalConfiguration previous = *m_app->GetGlobalConfiguration();
    m_app->GetGlobalConfiguration()->m_displayAttributesColumn.m_value = 1;
    m_app->NotifySettingsChanged(previous);
    testenv::pump_idle();
    ASSERT_EQ(m_list->GetColumnCount(), 5);
    const std::vector<std::string> names = RowNames();
    const size_t secret = static_cast<size_t>(std::find(names.begin(), names.end(), "secret.dat") - names.begin());
    ASSERT_LT(secret, names.size());
    EXPECT_EQ(CellText(list, static_cast<int>(secret), 4), "RHSA");
    EXPECT_EQ(m_document->GetListViewState().columnCount, 5);
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-local-attributes-column").empty());

    // The user widens Name, puts Date first and sorts by size, descending.
    ::SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, 150);
    ::SendMessageA(list, LVM_SETCOLUMNWIDTH, 4, 55);
    int order[] = { 3, 0, 1, 2, 4 };
    ::SendMessageA(list, LVM_SETCOLUMNORDERARRAY, 5, reinterpret_cast<LPARAM>(order));
    m_list->ClickColumn(1);
    m_list->ClickColumn(1);
    EXPECT_EQ(Exit(), 0);
    std::string stored;
    ASSERT_TRUE(GetString("Global", "Local ListView State v2", stored));
    EXPECT_EQ(stored, "1,2,1,1,5,150,1,1,90,1,2,80,1,3,70,1,0,55,1,4");

    // Hidden again while open: the column goes, its order is written as -1, and the next
    // start without the setting shows four columns.
    SetDword("Global", "Display Attributes Column", 1);
    ASSERT_TRUE(StartLocal());
    ASSERT_EQ(m_list->GetColumnCount(), 5);
    previous = *m_app->GetGlobalConfiguration();
    m_app->GetGlobalConfiguration()->m_displayAttributesColumn.m_value = 0;
    m_app->NotifySettingsChanged(previous);
    testenv::pump_idle();
    EXPECT_EQ(m_list->GetColumnCount(), 4);
    EXPECT_EQ(HeaderOrder(m_list->GetSafeHwnd()), (std::vector<int>{ 3, 0, 1, 2 }));
    EXPECT_EQ(Exit(), 0);
    ASSERT_TRUE(GetString("Global", "Local ListView State v2", stored));
    EXPECT_EQ(stored, "1,2,1,1,5,150,1,1,90,1,2,80,1,3,70,1,0,55,1,-1");
}

// The caption: the title, " - " and the shown folder's name, or its path with "Display Path
// in Title Bar"; the setting's change shows at once.
TEST_F(LocalWindowTest, TitleShowsTheFolderByNameOrPath)
{
    ASSERT_TRUE(StartLocal());
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    ::GetComputerNameA(computer, &length);
    const std::string title = "Local (" + std::string(computer) + ") - ";
    const std::string name = m_folder.substr(m_folder.rfind('\\') + 1);
    EXPECT_EQ(lstrcmpiA(FrameTitle().c_str(), (title + name).c_str()), 0) << FrameTitle();

    GlobalConfiguration previous = *m_app->GetGlobalConfiguration();
    m_app->GetGlobalConfiguration()->m_displayPathInTitleBar.m_value = 1;
    m_app->NotifySettingsChanged(previous);
    testenv::pump_idle();
    EXPECT_EQ(lstrcmpiA(FrameTitle().c_str(), (title + m_folder).c_str()), 0) << FrameTitle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-local-title-path").empty());

    // A folder chosen later is in the caption too.
    ASSERT_TRUE(m_document->Navigate((m_folder + "\\sub").c_str()));
    testenv::pump_idle();
    EXPECT_EQ(lstrcmpiA(FrameTitle().c_str(), (title + m_folder + "\\sub").c_str()), 0) << FrameTitle();
    EXPECT_EQ(Exit(), 0);
}

TEST_F(LocalWindowTest, AllHiddenShowsZeroWithTheHiddenCount)
{
    SetDword("Global", "Hide Hidden Files", 1);
    const std::string inner = m_folder + "\\sub";
    WriteFile(inner + "\\h1", "a");
    WriteFile(inner + "\\s1", "b");
    ::SetFileAttributesA((inner + "\\h1").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesA((inner + "\\s1").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetString("Global", "Initial Local Folder", inner);
    ASSERT_TRUE(StartLocal());
    EXPECT_EQ(m_list->GetRowCount(), 0);
    EXPECT_EQ(StatusText(), "0 entries (plus 2 hidden entries)");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(LocalWindowTest, MissingOrMarkerInitialFolderStartsAtTheDesktop)
{
    for (const std::string& initial : { m_folder + "\\gone", std::string("\\\\\\\\\\") }) {
        SCOPED_TRACE(initial);
        SetString("Global", "Initial Local Folder", initial);
        ASSERT_TRUE(StartLocal());
        ASSERT_NE(m_document->GetCurrentFolder(), nullptr);
        EXPECT_TRUE(m_document->GetCurrentFolder()->GetShellItem()->IsDesktop());
        EXPECT_EQ(m_document->GetFolderPathForSaving(), CString("\\\\\\\\\\"));
        EXPECT_EQ(Exit(), 0);
    }
}

TEST_F(LocalWindowTest, FileMadeOutsideShowsAndListingsAreThrottled)
{
    ASSERT_TRUE(StartLocal());
    EXPECT_GE(m_app->GetChangeNotificationCount(), 1);
    EXPECT_NE(m_app->GetTimerId(), 0u);  // the timer keeps idle passes coming

    WriteFile(m_folder + "\\arrived.txt", "new");
    testenv::pump_until([&] { return HasRow("arrived.txt"); }, 20000, [&] { Idle(); });
    EXPECT_TRUE(HasRow("arrived.txt"));
    EXPECT_EQ(StatusText(), "6 entries");

    // Within the interval of the last listing a change waits; after it, it lists once.
    const int listings = m_document->GetListingCount();
    m_document->SetLastListingTime(::GetTickCount64());
    EXPECT_EQ(m_document->RefreshOnChange(), 0);
    EXPECT_EQ(m_document->GetListingCount(), listings);
    m_document->SetLastListingTime(::GetTickCount64() - LocalDocument::kRefreshInterval - 1000);
    EXPECT_EQ(m_document->RefreshOnChange(), 1);
    EXPECT_EQ(m_document->GetListingCount(), listings + 1);
    EXPECT_EQ(Exit(), 0);
}

TEST_F(LocalWindowTest, VanishedFolderListsItsNearestParent)
{
    const std::string deep = m_folder + "\\sub\\deeper";
    ::CreateDirectoryA(deep.c_str(), nullptr);
    SetString("Global", "Initial Local Folder", deep);
    ASSERT_TRUE(StartLocal());
    // The watch holds the folder open (the system refuses to remove it meanwhile).
    m_app->WatchLocalFolder(nullptr);
    ::SetCurrentDirectoryA(m_folder.c_str());
    RemoveFolder(m_folder + "\\sub");
    ASSERT_EQ(::GetFileAttributesA(deep.c_str()), INVALID_FILE_ATTRIBUTES) << ::GetLastError();
    EXPECT_TRUE(m_document->RefreshFolder());
    EXPECT_EQ(lstrcmpiA(m_document->GetFolderPathForSaving(), m_folder.c_str()), 0)
        << static_cast<LPCSTR>(m_document->GetFolderPathForSaving());
    EXPECT_FALSE(HasRow("sub"));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(LocalWindowTest, CloseIsRefusedAndTheFolderRemembered)
{
    ASSERT_TRUE(StartLocal());
    ExplorerFrame* frame = m_document->GetFrame();
    testenv::DialogDriver driver;
    driver.ExpectPrompt("You cannot close the window for the local machine.", IDOK);
    driver.Run([&] {
        frame->SendMessage(WM_CLOSE, 0, 0);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
    EXPECT_EQ(lstrcmpiA(m_app->GetGlobalConfiguration()->m_lastLocalDirectory.m_value, m_folder.c_str()), 0);

    // File Close: greyed in the menu, and a disabled command does not run when sent; the
    // document's own handler refuses it too.
    HMENU file = ::GetSubMenu(::GetMenu(m_main->m_hWnd), 0);
    m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_TRUE(::GetMenuState(file, ID_FILE_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    Command(ID_FILE_CLOSE);
    testenv::pump_idle();
    EXPECT_EQ(m_app->GetLocalDocument(), m_document);
    testenv::DialogDriver again;
    again.ExpectPrompt("You cannot close the window for the local machine.", IDOK);
    again.Run([&] {
        m_document->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
        return 0;
    });
    EXPECT_TRUE(again.Succeeded()) << again.Report();
    EXPECT_EQ(m_app->GetLocalDocument(), m_document);
    EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
    EXPECT_EQ(Exit(), 0);
    std::string stored;
    ASSERT_TRUE(GetString("Global", "Last Local Directory", stored));
    EXPECT_EQ(lstrcmpiA(stored.c_str(), m_folder.c_str()), 0) << stored;
}

}  // namespace

// --- User operations on the local window -------------------------------------------------------

namespace {

class LocalOperationsTest : public LocalWindowTest
{
protected:
    FileSystemCacheNode* Row(const std::string& name) const
    {
        const std::vector<std::string> names = RowNames();
        for (size_t row = 0; row < names.size(); ++row) {
            if (names[row] == name)
                return m_list->GetRowItem(static_cast<int>(row));
        }
        return nullptr;
    }
    bool Exists(const std::string& relative) const
    {
        return ::GetFileAttributesA((m_folder + "\\" + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

TEST_F(LocalOperationsTest, RenameInPlaceAndWithABackslash)
{
    ASSERT_TRUE(StartLocal());
    ASSERT_NE(Row("plain.txt"), nullptr);
    EXPECT_EQ(m_document->RenameItem(Row("plain.txt"), ""), static_cast<HRESULT>(0xE0000001));
    EXPECT_EQ(m_document->RenameItem(Row("plain.txt"), "renamed.txt"), S_OK);
    EXPECT_TRUE(Exists("renamed.txt"));
    EXPECT_FALSE(Exists("plain.txt"));
    EXPECT_TRUE(HasRow("renamed.txt")) << "the folder is listed again";

    // A name with "\" is a path: the item moves there.
    ASSERT_NE(Row("renamed.txt"), nullptr);
    EXPECT_EQ(m_document->RenameItem(Row("renamed.txt"), (m_folder + "\\sub\\moved.txt").c_str()), S_OK);
    EXPECT_TRUE(Exists("sub\\moved.txt"));
    EXPECT_FALSE(HasRow("renamed.txt"));
    EXPECT_EQ(StatusText(), "4 entries");
    EXPECT_EQ(Exit(), 0);
}

// Wine's recycle bin is the desktop trash of the user ($XDG_DATA_HOME or ~/.local/share).
std::string TrashFolder()
{
    char buffer[MAX_PATH] = "";
    std::string path;
    if (::GetEnvironmentVariableA("XDG_DATA_HOME", buffer, MAX_PATH) != 0 && buffer[0] == '/')
        path = "Z:" + std::string(buffer);
    else if (::GetEnvironmentVariableA("HOME", buffer, MAX_PATH) != 0 && buffer[0] == '/')
        path = "Z:" + std::string(buffer) + "/.local/share";
    else if (::GetEnvironmentVariableA("WINEHOMEDIR", buffer, MAX_PATH) != 0)  // "\\??\\Z:\\home\\user"
        path = std::string(buffer).substr(std::string(buffer).find(':') - 1) + "/.local/share";
    path += "/Trash/files";
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

// Entries of the trash whose name begins with prefix (the trash may add a suffix).
int TrashEntries(const std::string& prefix)
{
    int count = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((TrashFolder() + "\\" + prefix + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do
            ++count;
        while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    return count;
}

TEST_F(LocalOperationsTest, DeleteToTheTrashAndWithShift)
{
    const std::string tag = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
    WriteFile(m_folder + "\\trashed-" + tag, "t");
    WriteFile(m_folder + "\\erased-" + tag, "e");
    ASSERT_TRUE(StartLocal());
    for (bool shift : { false, true }) {
        const std::string name = (shift ? "erased-" : "trashed-") + tag;
        SCOPED_TRACE(name);
        FileSystemCacheNode* node = Row(name);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(m_document->CanDelete({ node }));
        testenv::DialogDriver driver;
        driver.ExpectPrompt("", IDYES);  // the shell's own confirmation
        BOOL deleted = FALSE;
        driver.Run([&] {
            deleted = m_document->DeleteItems({ node }, shift);
            return 0;
        });
        EXPECT_TRUE(deleted) << driver.Report();
        EXPECT_FALSE(Exists(name));
        EXPECT_FALSE(HasRow(name));
        // Sent to the trash unless Shift was held, although "Move Files To Recycle Bin" is on.
        EXPECT_EQ(TrashEntries(name), shift ? 0 : 1) << TrashFolder();
    }
    EXPECT_FALSE(m_document->CanDelete({}));
    EXPECT_EQ(Exit(), 0);
    const std::string trashed = TrashFolder() + "\\trashed-" + tag;
    ::DeleteFileA(trashed.c_str());
    ::DeleteFileA((TrashFolder() + "\\..\\info\\trashed-" + tag + ".trashinfo").c_str());
}

TEST_F(LocalOperationsTest, CreateFolderAndItsRefusal)
{
    ASSERT_TRUE(StartLocal());
    EXPECT_EQ(m_document->CreateFolderNamed("fresh"), 0u);
    EXPECT_TRUE(Exists("fresh"));
    EXPECT_TRUE(HasRow("fresh"));
    testenv::DialogDriver driver;
    driver.ExpectPrompt("exists", IDOK);
    DWORD error = 0;
    driver.Run([&] {
        error = m_document->CreateFolderNamed("fresh");
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(LocalOperationsTest, CopyThenPasteLocalFiles)
{
    ASSERT_TRUE(StartLocal());
    std::vector<FileSystemCacheNode*> selection = { Row("plain.txt"), Row("jump") };
    ASSERT_TRUE(selection[0] != nullptr && selection[1] != nullptr);
    ASSERT_TRUE(m_document->CopyToClipboard(selection));

    // Both formats are on the clipboard: the file-drop list and the item-id array.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    auto drop = static_cast<HDROP>(::GetClipboardData(CF_HDROP));
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char first[MAX_PATH] = "";
    ::DragQueryFileA(drop, 0, first, MAX_PATH);
    EXPECT_EQ(lstrcmpiA(first, (m_folder + "\\plain.txt").c_str()), 0) << first;
    HGLOBAL ids = ::GetClipboardData(m_app->m_localClipboardFormat);
    ASSERT_NE(ids, nullptr);
    const auto* cida = static_cast<const CIDA*>(::GlobalLock(ids));
    EXPECT_EQ(cida->cidl, 2u);
    EXPECT_EQ(cida->aoffset[0], sizeof(UINT) * 4);
    ::GlobalUnlock(ids);
    ::CloseClipboard();

    ASSERT_TRUE(m_document->PasteFromClipboard(Row("sub")));
    EXPECT_TRUE(Exists("sub\\plain.txt"));
    EXPECT_TRUE(Exists("sub\\jump.lnk"));
    EXPECT_TRUE(Exists("plain.txt")) << "a copy, not a move";

    // A block whose offsets point outside it is refused with its message.
    HGLOBAL bad = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    auto* words = static_cast<UINT*>(::GlobalLock(bad));
    words[0] = 1;
    words[1] = 4000;
    ::GlobalUnlock(bad);
    testenv::DialogDriver driver;
    driver.ExpectPrompt("Failed to form the list of selected items.", IDOK);
    BOOL accepted = TRUE;
    driver.Run([&] {
        accepted = m_document->AcceptItemIdArray(bad, Row("sub"), false);
        return 0;
    });
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    ::GlobalFree(bad);
    EXPECT_EQ(Exit(), 0);
}

TEST(OpenWithCommand, BuiltAsTheTableSays)
{
    ::SetEnvironmentVariableA("QUILLON_TEST_DIR", "C:\\tools");
    const std::string longProgram(250, 'p');
    const struct
    {
        std::string program;
        const char* path;
        const char* expect;  // null: refused
    } cases[] = {
        { "edit.exe", "C:\\a.txt", "edit.exe C:\\a.txt" },
        { "edit.exe", "C:\\my files\\a.txt", "edit.exe \"C:\\my files\\a.txt\"" },
        { "edit.exe -f %1 -g %1", "C:\\a.txt", "edit.exe -f C:\\a.txt -g %1" },  // the first only
        { "%QUILLON_TEST_DIR%\\edit.exe", "C:\\a.txt", "C:\\tools\\edit.exe C:\\a.txt" },
        { longProgram, "C:\\a-rather-long-name.txt", nullptr },  // over 260: never cut
    };
    for (const auto& c : cases) {
        CString command;
        const BOOL built = BuildOpenWithCommand(c.program.c_str(), c.path, command);
        EXPECT_EQ(built != FALSE, c.expect != nullptr) << c.program;
        if (c.expect != nullptr) {
            EXPECT_STREQ(command, c.expect);
        }
    }
}

TEST_F(LocalOperationsTest, OpenWithStartsTheProgramAndNoAssociationAsksForOne)
{
    ASSERT_TRUE(StartLocal());
    ASSERT_EQ(m_document->OpenWith(Row("plain.txt"), "%ComSpec% /c copy %1 opened.txt"), 0u);
    const ULONGLONG start = ::GetTickCount64();
    while (!Exists("opened.txt") && ::GetTickCount64() - start < 30000)
        ::Sleep(100);  // polling for the program's result, bounded
    EXPECT_TRUE(Exists("opened.txt")) << "the program ran in the item's folder with the path";

    WriteFile(m_folder + "\\orphan.qqzx", "no program for this");
    ASSERT_TRUE(m_document->RefreshFolder());
    ASSERT_NE(Row("orphan.qqzx"), nullptr);
    testenv::DialogDriver driver;
    driver.WaitDialogId(172).Click(IDCANCEL).ExpectClosed();
    DWORD result = 0;
    driver.Run([&] {
        result = m_document->OpenItem(Row("orphan.qqzx"));
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(result, static_cast<DWORD>(ERROR_CANCELLED));
    EXPECT_EQ(Exit(), 0);
}

// --- The window's commands, keys and item menus ----------------------------------------------

BOOL CALLBACK FindMenuWindow(HWND hWnd, LPARAM lParam)
{
    char name[16] = "";
    ::GetClassNameA(hWnd, name, sizeof name);
    if (std::string(name) == "#32768" && ::IsWindowVisible(hWnd)) {
        *reinterpret_cast<HWND*>(lParam) = hWnd;
        return FALSE;
    }
    return TRUE;
}

// The popup menu being tracked now by this thread, or null.
HMENU TrackedMenu()
{
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindMenuWindow, reinterpret_cast<LPARAM>(&found));
    return found != nullptr ? reinterpret_cast<HMENU>(::SendMessageA(found, MN_GETHMENU, 0, 0)) : nullptr;
}

// The item texts of a menu without their '&' marks ("" for a separator).
std::vector<std::string> MenuTexts(HMENU menu)
{
    std::vector<std::string> texts;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[128] = "";
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string plain;
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p != '&')
                plain += *p;
        }
        texts.push_back(plain);
    }
    return texts;
}

class LocalCommandsTest : public LocalOperationsTest
{
protected:
    // Selects exactly the named rows (the first focused).
    void Select(const std::vector<std::string>& names)
    {
        HWND list = m_list->GetSafeHwnd();
        LVITEMA state = {};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        const std::vector<std::string> rows = RowNames();
        for (size_t i = 0; i < names.size(); ++i) {
            for (size_t row = 0; row < rows.size(); ++row) {
                if (rows[row] == names[i]) {
                    state.state = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0);
                    ::SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
                }
            }
        }
    }
    // As the menu or toolbar sends it to the window.
    void FrameCommand(UINT id) { m_document->GetFrame()->SendMessage(WM_COMMAND, id, 0); }
    bool PressKey(UINT vk, const std::function<bool()>& done)
    {
        return localtest::PressKey(m_app, m_list->GetSafeHwnd(), vk, done);
    }
    bool PumpUntil(const std::function<bool()>& done) { return localtest::PumpUntil(m_app, m_list->GetSafeHwnd(), done); }
    // The middle of the row's name in screen coordinates.
    POINT RowPoint(const std::string& name) const
    {
        const std::vector<std::string> rows = RowNames();
        POINT point = { 0, 0 };
        for (size_t row = 0; row < rows.size(); ++row) {
            RECT bounds = {};
            bounds.left = LVIR_LABEL;
            if (rows[row] == name &&
                ::SendMessageA(m_list->GetSafeHwnd(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds))) {
                point = { (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2 };
                ::ClientToScreen(m_list->GetSafeHwnd(), &point);
            }
        }
        return point;
    }
    HWND LabelEditor() const
    {
        return reinterpret_cast<HWND>(::SendMessageA(m_list->GetSafeHwnd(), LVM_GETEDITCONTROL, 0, 0));
    }
    bool StartLocalFocused()
    {
        if (!StartLocal())
            return false;
        ::MoveWindow(m_document->GetFrame()->GetSafeHwnd(), 0, 0, 760, 420, TRUE);
        ::SetForegroundWindow(m_main->GetSafeHwnd());
        m_list->SetFocus();
        testenv::pump_idle();
        return ::GetFocus() == m_list->GetSafeHwnd();
    }
};

// Shift+Delete from the keyboard erases past the trash; the Delete command sends to the trash.
// Both ask the shell's confirmation; with nothing selected the command is greyed.
TEST_F(LocalCommandsTest, DeleteKeyAndDeleteCommand)
{
    const std::string tag = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
    WriteFile(m_folder + "\\erased-" + tag, "e");
    WriteFile(m_folder + "\\trashed-" + tag, "t");
    ASSERT_TRUE(StartLocalFocused());

    Select({ "erased-" + tag });
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    testenv::DialogDriver keyDriver;
    keyDriver.ExpectPrompt("", IDYES);
    keyDriver.Run([&] {
        PressKey(VK_DELETE, [&] { return !Exists("erased-" + tag) && !HasRow("erased-" + tag); });
        return 0;
    });
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_TRUE(keyDriver.Succeeded()) << keyDriver.Report();
    EXPECT_FALSE(Exists("erased-" + tag));
    EXPECT_FALSE(HasRow("erased-" + tag));
    EXPECT_EQ(TrashEntries("erased-" + tag), 0);

    // While the shell works (here: asks), the list shows the wait cursor; afterwards the arrow.
    auto waitCursor = [&] {
        HWND list = m_list->GetSafeHwnd();
        ::SendMessageA(list, WM_SETCURSOR, reinterpret_cast<WPARAM>(list), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return ::GetCursor() == ::LoadCursorA(nullptr, IDC_WAIT);
    };
    Select({ "trashed-" + tag });
    bool waitWhileAsked = false;
    testenv::DialogDriver commandDriver;
    commandDriver.Check([&](testenv::DialogDriver&) { waitWhileAsked = waitCursor(); }, "the list's cursor")
        .ExpectPrompt("", IDYES);
    commandDriver.Run([&] {
        FrameCommand(ID_FILE_DELETE);
        return 0;
    });
    EXPECT_TRUE(commandDriver.Succeeded()) << commandDriver.Report();
    EXPECT_TRUE(waitWhileAsked);
    EXPECT_FALSE(waitCursor());
    EXPECT_FALSE(Exists("trashed-" + tag));
    EXPECT_FALSE(HasRow("trashed-" + tag));
    EXPECT_EQ(TrashEntries("trashed-" + tag), 1);

    // Delete while the tree is the active pane asks about the tree's folder and leaves the
    // files selected in the list alone (declined here: nothing goes).
    Select({ "plain.txt" });
    m_document->GetFrame()->GetTreeView()->SetFocus();
    ASSERT_EQ(m_document->GetFrame()->GetActiveView(), m_document->GetFrame()->GetTreeView());
    testenv::DialogDriver inTree;
    inTree.ExpectPrompt("", IDNO);
    inTree.Run([&] {
        FrameCommand(ID_FILE_DELETE);
        return 0;
    });
    EXPECT_TRUE(inTree.Succeeded()) << inTree.Report();
    EXPECT_TRUE(Exists("plain.txt"));
    EXPECT_TRUE(::GetFileAttributesA(m_folder.c_str()) != INVALID_FILE_ATTRIBUTES);
    m_list->SetFocus();

    // Nothing selected: the command is refused and nothing is asked.
    Select({});
    testenv::DialogDriver idle;
    idle.Run([&] {
        FrameCommand(ID_FILE_DELETE);
        return 0;
    });
    EXPECT_TRUE(idle.Prompts().empty());
    EXPECT_TRUE(Exists("plain.txt"));
    EXPECT_EQ(Exit(), 0);
    ::DeleteFileA((TrashFolder() + "\\trashed-" + tag).c_str());
    ::DeleteFileA((TrashFolder() + "\\..\\info\\trashed-" + tag + ".trashinfo").c_str());
}

// F2 edits the name in place: Enter renames through the document, Escape leaves the item.
TEST_F(LocalCommandsTest, F2RenamesInPlace)
{
    ASSERT_TRUE(StartLocalFocused());
    Select({ "plain.txt" });
    ASSERT_TRUE(PressKey(VK_F2, [&] { return LabelEditor() != nullptr; }));
    EXPECT_FALSE(testenv::save_screenshot(m_main->GetSafeHwnd(), "quillon-local-rename-in-place").empty());
    ::SetWindowTextA(LabelEditor(), "renamed.txt");
    ::SetFocus(LabelEditor());
    ASSERT_TRUE(PressKey(VK_RETURN, [&] { return HasRow("renamed.txt"); }));
    EXPECT_TRUE(Exists("renamed.txt"));
    EXPECT_FALSE(Exists("plain.txt"));
    EXPECT_FALSE(HasRow("plain.txt"));
    EXPECT_EQ(LabelEditor(), nullptr);

    m_list->SetFocus();
    Select({ "renamed.txt" });
    ASSERT_TRUE(PressKey(VK_F2, [&] { return LabelEditor() != nullptr; }));
    ::SetWindowTextA(LabelEditor(), "never.txt");
    ::SetFocus(LabelEditor());
    ASSERT_TRUE(PressKey(VK_ESCAPE, [&] { return LabelEditor() == nullptr; }));
    EXPECT_TRUE(Exists("renamed.txt"));
    EXPECT_FALSE(Exists("never.txt"));
    EXPECT_TRUE(HasRow("renamed.txt"));
    EXPECT_EQ(Exit(), 0);
}

// Typing a name's first letter moves the focus to the next row whose name starts with it (the
// list asks the window for the row: the control keeps no texts of its own).
TEST_F(LocalCommandsTest, TypedLetterFocusesTheMatchingRow)
{
    ASSERT_TRUE(StartLocalFocused());
    Select({ "sub" });
    auto focused = [&] {
        const int row = static_cast<int>(
            ::SendMessageA(m_list->GetSafeHwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        const std::vector<std::string> rows = RowNames();
        return row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : std::string();
    };
    ASSERT_EQ(focused(), "sub");
    EXPECT_TRUE(PressKey('P', [&] { return focused() == "plain.txt"; })) << focused();
    EXPECT_EQ(Exit(), 0);
}

// Copy of two selected rows, Paste onto a selected folder, Enter opens that folder in the list.
TEST_F(LocalCommandsTest, CopyPasteAndEnterOpensAFolder)
{
    ASSERT_TRUE(StartLocalFocused());
    Select({ "plain.txt", "jump" });
    FrameCommand(ID_EDIT_COPY);
    ASSERT_TRUE(::IsClipboardFormatAvailable(CF_HDROP));
    Select({ "sub" });
    FrameCommand(ID_EDIT_PASTE);
    EXPECT_TRUE(Exists("sub\\plain.txt"));
    EXPECT_TRUE(Exists("sub\\jump.lnk"));
    EXPECT_TRUE(Exists("plain.txt")) << "a copy, not a move";

    Select({ "sub" });
    ASSERT_TRUE(PressKey(VK_RETURN, [&] { return !HasRow("sub"); }));
    std::vector<std::string> rows = RowNames();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{ "jump", "plain.txt" }));
    EXPECT_EQ(Exit(), 0);
}

// The right-click menu: "File" on a file (the row selected alone), "Folder" on a folder and
// "Whitespace" below the rows; from the keyboard (-1, -1) the menu of the focused selected row.
// The chosen item's command is carried out.
TEST_F(LocalCommandsTest, ContextMenusOfRowsAndWhitespace)
{
    ASSERT_TRUE(StartLocalFocused());
    Select({ "sub" });
    const std::vector<std::string> folderItems = { "Open", "", "Download", "", "Copy", "Paste", "", "Delete", "Rename",
                                                   "", "Properties" };
    const struct
    {
        std::string row;  // "" for the whitespace below the rows
        bool fromKeyboard;  // the row selected and focused, the menu asked at (-1, -1)
        std::vector<std::string> items;
    } menus[] = {
        { "big.bin", false,
          { "Open", "Open With...", "", "Download", "Manual Download...", "", "Copy", "", "Delete", "Rename", "",
            "Properties" } },
        { "sub", false, folderItems },
        { "", false,
          { "View", "", "Arrange Icons", "Line up Icons", "", "Paste", "Refresh", "", "New Folder", "", "Properties" } },
        { "sub", true, folderItems },
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.row + (menu.fromKeyboard ? " from the keyboard" : ""));
        POINT at = RowPoint(menu.row);
        if (menu.fromKeyboard) {
            Select({ menu.row });
            at = { -1, -1 };
        } else if (menu.row.empty()) {
            RECT client;
            ::GetClientRect(m_list->GetSafeHwnd(), &client);
            at = { client.right / 2, client.bottom - 5 };
            ::ClientToScreen(m_list->GetSafeHwnd(), &at);
        }
        std::vector<std::string> seen;
        size_t selectedWhileShown = 0;
        testenv::DialogDriver driver;
        driver.WaitUntil([](testenv::DialogDriver&) { return TrackedMenu() != nullptr; }, "menu shown")
            .Check(
                [&](testenv::DialogDriver&) {
                    seen = MenuTexts(TrackedMenu());
                    // The rows the list shows selected (the empty space's menu acts on the
                    // shown folder, so its items are not the selection).
                    selectedWhileShown = static_cast<size_t>(
                        ::SendMessageA(m_list->GetSafeHwnd(), LVM_GETSELECTEDCOUNT, 0, 0));
                    if (!menu.fromKeyboard)
                        testenv::save_screenshot(m_main->GetSafeHwnd(), "quillon-local-menu-" +
                                                                            (menu.row.empty() ? "whitespace" : menu.row));
                },
                "read the items")
            .PickMenuItem(menu.row.empty() ? "Refresh" : "Copy");
        const int listings = m_document->GetListingCount();
        driver.Run([&] {
            ::SendMessageA(m_list->GetSafeHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_list->GetSafeHwnd()),
                           MAKELPARAM(at.x, at.y));
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(seen, menu.items);
        if (!menu.row.empty()) {
            std::vector<FileSystemCacheNode*> selected = m_list->GetSelectedItems();
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_EQ(selectedWhileShown, 1u);
            EXPECT_EQ(selected[0], Row(menu.row));
            // Copy from the menu put the row on the clipboard.
            ASSERT_TRUE(::OpenClipboard(nullptr));
            auto drop = static_cast<HDROP>(::GetClipboardData(CF_HDROP));
            char first[MAX_PATH] = "";
            if (drop != nullptr)
                ::DragQueryFileA(drop, 0, first, MAX_PATH);
            ::CloseClipboard();
            EXPECT_EQ(lstrcmpiA(first, (m_folder + "\\" + menu.row).c_str()), 0) << first;
        } else {
            EXPECT_EQ(m_document->GetListingCount(), listings + 1) << "Refresh lists the folder again";
            EXPECT_EQ(selectedWhileShown, 0u) << "whitespace clears the selection";
        }
    }

    // Open With... from a file's menu asks for the program.
    testenv::DialogDriver openWith;
    openWith.PickMenuItem("Open With...").WaitDialogId(172).Click(IDCANCEL).ExpectClosed();
    const POINT at = RowPoint("plain.txt");
    openWith.Run([&] {
        ::SendMessageA(m_list->GetSafeHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_list->GetSafeHwnd()),
                       MAKELPARAM(at.x, at.y));
        return 0;
    });
    EXPECT_TRUE(openWith.Succeeded()) << openWith.Report();
    EXPECT_EQ(Exit(), 0);
}

// The panes draw the shell's icons: both hold the system's small image list.
TEST_F(LocalCommandsTest, PanesShowTheSystemIcons)
{
    ASSERT_TRUE(StartLocalFocused());
    SHFILEINFOA info = {};
    const auto system = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(m_list->GetSafeHwnd(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)),
              system);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(m_document->GetFrame()->GetTreeView()->GetSafeHwnd(),
                                                          TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
              system);
    m_main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->GetSafeHwnd(), "quillon-local-icons").empty());
    EXPECT_EQ(Exit(), 0);
}

// The tree's "Folder" menu acts on the node under the cursor (not on the selected one):
// Properties asks the shell for the folder's sheet, Rename edits the node's name in place,
// Delete (Shift held) removes the folder; the menu's texts are those of the list's folders.
TEST_F(LocalCommandsTest, TreeFolderMenuActsOnItsNode)
{
    ::CreateDirectoryA((m_folder + "\\sub\\inner").c_str(), nullptr);
    ASSERT_TRUE(StartLocalFocused());
    auto* tree = dynamic_cast<ExplorerTreeView*>(m_document->GetFrame()->GetTreeView());
    ASSERT_NE(tree, nullptr);
    HWND hwnd = tree->GetSafeHwnd();
    auto child = [&](const std::string& name) { return TreeChild(hwnd, TreeView_GetSelection(hwnd), name); };
    auto pointOf = [&](HTREEITEM node) {
        TreeView_EnsureVisible(hwnd, node);
        RECT bounds = {};
        TreeView_GetItemRect(hwnd, node, &bounds, TRUE);
        POINT point = { (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2 };
        ::ClientToScreen(hwnd, &point);
        return point;
    };
    std::vector<std::string> shown;
    auto menuOn = [&](HTREEITEM node, const std::string& pick, const std::string& screenshot, int confirm = 0) {
        testenv::DialogDriver driver;
        driver.WaitUntil([](testenv::DialogDriver&) { return TrackedMenu() != nullptr; }, "menu shown")
            .Check(
                [&](testenv::DialogDriver&) {
                    shown = MenuTexts(TrackedMenu());
                    if (!screenshot.empty())
                        testenv::save_screenshot(m_main->GetSafeHwnd(), screenshot);
                },
                "read the items")
            .PickMenuItem(pick);
        if (confirm != 0)
            driver.ExpectPrompt("", confirm);  // the shell's question
        const POINT at = pointOf(node);
        driver.Run([&] {
            ::SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x, at.y));
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    };
    HTREEITEM selected = TreeView_GetSelection(hwnd);
    HTREEITEM sub = child("sub");
    ASSERT_NE(sub, nullptr);

    std::string asked;
    std::string verb;
    m_document->m_shellExecute = [&](SHELLEXECUTEINFOA* info) {
        char path[MAX_PATH] = "";
        ::SHGetPathFromIDListA(static_cast<LPCITEMIDLIST>(info->lpIDList), path);
        asked = path;
        verb = info->lpVerb != nullptr ? info->lpVerb : "";
        return (info->fMask & SEE_MASK_INVOKEIDLIST) != 0 ? TRUE : FALSE;
    };
    menuOn(sub, "Properties", "quillon-local-tree-menu");
    EXPECT_EQ(shown, (std::vector<std::string>{ "Open", "", "Download", "", "Copy", "Paste", "", "Delete", "Rename", "",
                                                "Properties" }));
    EXPECT_EQ(verb, "properties");
    EXPECT_EQ(lstrcmpiA(asked.c_str(), (m_folder + "\\sub").c_str()), 0) << asked;
    EXPECT_EQ(TreeView_GetSelection(hwnd), selected) << "the menu does not move the selection";
    EXPECT_EQ(TreeView_GetDropHilight(hwnd), nullptr) << "the node's mark goes with the menu";

    // Properties of a list row asks the same of the row's item.
    m_list->SetFocus();
    Select({ "plain.txt" });
    FrameCommand(ID_FILE_PROPERTIES);
    EXPECT_EQ(lstrcmpiA(asked.c_str(), (m_folder + "\\plain.txt").c_str()), 0) << asked;

    menuOn(sub, "Rename", "");
    HWND editor = TreeView_GetEditControl(hwnd);
    ASSERT_NE(editor, nullptr) << "the node's name is edited in place";
    ::SetWindowTextA(editor, "moved");
    ::SetFocus(editor);
    ASSERT_TRUE(PressKey(VK_RETURN, [&] { return Exists("moved\\inner"); }));
    EXPECT_FALSE(Exists("sub"));
    testenv::pump_idle();

    HTREEITEM moved = child("moved");
    ASSERT_NE(moved, nullptr) << "the tree lists the renamed folder";
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    menuOn(moved, "Delete", "", IDYES);
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_FALSE(Exists("moved"));
    EXPECT_TRUE(Exists("plain.txt"));
    EXPECT_EQ(Exit(), 0);
}

// A plain folder gets its expand button without the shell enumerating it; its first listing
// takes the button away when it holds no folders.
TEST_F(LocalCommandsTest, TreeButtonOfAFolderFollowsItsFirstListing)
{
    ASSERT_TRUE(StartLocalFocused());
    HWND hwnd = m_document->GetFrame()->GetTreeView()->GetSafeHwnd();
    HTREEITEM sub = TreeChild(hwnd, TreeView_GetSelection(hwnd), "sub");
    ASSERT_NE(sub, nullptr);
    auto children = [&] {
        TVITEMA item = {};
        item.mask = TVIF_CHILDREN;
        item.hItem = sub;
        TreeView_GetItem(hwnd, &item);
        return item.cChildren;
    };
    EXPECT_EQ(children(), 1);
    TreeView_SelectItem(hwnd, sub);
    testenv::pump_idle();
    EXPECT_EQ(RowNames().size(), 0u) << "sub is listed";
    EXPECT_EQ(children(), 0);
    EXPECT_EQ(Exit(), 0);
}

// Open with nothing selected says so and opens nothing.
TEST_F(LocalCommandsTest, OpenWithNothingSelectedSaysSo)
{
    ASSERT_TRUE(StartLocalFocused());
    Select({});
    testenv::DialogDriver driver;
    driver.ExpectPrompt("Nothing selected to open.", IDOK);
    driver.Run([&] {
        m_document->OnCmdMsg(ID_FILE_OPEN_ITEM, CN_COMMAND, nullptr, nullptr);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(m_document->GetLastStartedProcess(), 0u);
    EXPECT_EQ(Exit(), 0);
}

// Open is offered for one item only, and never for the folder the window shows: with two rows
// selected, or with the tree active on the shown folder, the menu item is greyed and Enter does
// nothing; one row is opened.
TEST_F(LocalCommandsTest, OpenIsForOneItemOtherThanTheShownFolder)
{
    ASSERT_TRUE(StartLocalFocused());
    HMENU file = ::GetSubMenu(::GetMenu(m_main->m_hWnd), 0);
    auto openGreyed = [&] {
        m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        return (::GetMenuState(file, ID_FILE_OPEN_ITEM, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    auto keysTaken = [&] {
        MSG msg;
        return !::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE);
    };

    Select({ "sub", "plain.txt" });
    EXPECT_TRUE(openGreyed()) << "two rows selected";
    ASSERT_TRUE(PressKey(VK_RETURN, keysTaken));
    EXPECT_TRUE(HasRow("sub") && HasRow("plain.txt")) << "Enter on two rows opened one of them";
    EXPECT_EQ(m_document->GetLastStartedProcess(), 0u);

    m_document->GetFrame()->GetTreeView()->SetFocus();
    ASSERT_EQ(m_document->GetFrame()->GetActiveView(), m_document->GetFrame()->GetTreeView());
    EXPECT_TRUE(openGreyed()) << "the tree's node is the shown folder";

    m_list->SetFocus();
    Select({ "sub" });
    EXPECT_FALSE(openGreyed());
    ASSERT_TRUE(PressKey(VK_RETURN, [&] { return !HasRow("sub"); }));
    EXPECT_FALSE(HasRow("plain.txt")) << "the list shows sub";
    EXPECT_EQ(Exit(), 0);
}

// Shortcuts stand for what they point to: Enter on a shortcut to a file runs the program of the
// file's type on the file itself (here a ".txt" program that copies what it is given), and a
// shortcut whose file is gone opens nothing and says nothing.
TEST_F(LocalCommandsTest, ShortcutToAFileOpensThatFile)
{
    WriteFile(m_folder + "\\gone.txt", "gone");
    MakeShortcut(m_folder + "\\gone.lnk", m_folder + "\\gone.txt");
    ::DeleteFileA((m_folder + "\\gone.txt").c_str());
    ASSERT_TRUE(StartLocalFocused());
    ASSERT_TRUE(HasRow("jump") && HasRow("gone"));
    // The shell's associations for this process only: ".txt" copies its file to "opened.txt".
    struct Classes
    {
        std::string path = "Software\\QuillonShortcutTest-" + std::to_string(::GetCurrentProcessId());
        HKEY root = nullptr;
        ~Classes()
        {
            ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
            if (root != nullptr)
                ::RegCloseKey(root);
            ::RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
        }
    } classes;
    ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, classes.path.c_str(), &classes.root), ERROR_SUCCESS);
    const std::string command = "cmd.exe /c copy \"%1\" opened.txt";
    ::RegSetValueA(classes.root, ".txt", REG_SZ, "QuillonTestText", 0);
    ::RegSetValueA(classes.root, "QuillonTestText\\shell\\open\\command", REG_SZ, command.c_str(), 0);
    ASSERT_EQ(::RegOverridePredefKey(HKEY_CLASSES_ROOT, classes.root), ERROR_SUCCESS);

    auto opened = [&] {
        char text[64] = "";
        DWORD read = 0;
        HANDLE file = ::CreateFileA((m_folder + "\\opened.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::string();
        ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
        ::CloseHandle(file);
        return std::string(text, read);
    };
    // Enter on the row, with no question or dialog on the way.
    auto enterAsksNothing = [&](const std::string& row) {
        Select({ row });
        testenv::DialogDriver driver;
        driver.Run([&] {
            PressKey(VK_RETURN, [] { return true; });
            return 0;
        });
        EXPECT_TRUE(driver.Prompts().empty() && driver.Dialogs().empty()) << row << " asked: " << driver.Report();
    };
    enterAsksNothing("jump");
    const ULONGLONG start = ::GetTickCount64();
    while (opened() != "hello" && ::GetTickCount64() - start < 30000)
        ::Sleep(100);  // polling for the program's result, bounded
    EXPECT_EQ(opened(), "hello") << "the program was not given the shortcut's file";

    enterAsksNothing("gone");
    EXPECT_TRUE(HasRow("gone") && HasRow("plain.txt"));

    EXPECT_EQ(Exit(), 0);
}

// --- Drops onto the local window ----------------------------------------------------------------

// A file-drop list as other programs offer it (wide names).
HGLOBAL WideFileDropList(const std::vector<std::string>& paths)
{
    std::wstring names;
    for (const std::string& path : paths) {
        WCHAR wide[MAX_PATH];
        ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        names += wide;
        names += L'\0';
    }
    names += L'\0';
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(WCHAR));
    auto* header = static_cast<DROPFILES*>(::GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(header + 1, names.data(), names.size() * sizeof(WCHAR));
    ::GlobalUnlock(block);
    return block;
}

COleDataSource* SourceWith(CLIPFORMAT format, HGLOBAL block)
{
    auto* source = new COleDataSource;
    source->CacheGlobalData(format, block);
    return source;
}

class LocalDropTest : public LocalCommandsTest
{
protected:
    void SetUp() override
    {
        LocalCommandsTest::SetUp();
        m_outside = m_folder + "-outside";
        ::CreateDirectoryA(m_outside.c_str(), nullptr);
        WriteFile(m_folder + "\\a.txt", "a");
        WriteFile(m_folder + "\\b.txt", "b");
    }
    void TearDown() override
    {
        LocalCommandsTest::TearDown();
        RemoveFolder(m_outside);
    }
    // Enter and move over point (screen) with keys; the effect the pane answers.
    DWORD DragOver(IDropTarget* target, IDataObject* data, POINT point, DWORD keys)
    {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        const POINTL at = { point.x, point.y };
        target->DragEnter(data, keys, at, &effect);
        DWORD over = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        target->DragOver(keys, at, &over);
        EXPECT_EQ(effect, over) << "enter and over agree";
        return over;
    }
    DWORD DropAt(IDropTarget* target, IDataObject* data, POINT point, DWORD keys)
    {
        DragOver(target, data, point, keys);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        target->Drop(data, keys, POINTL{ point.x, point.y }, &effect);
        testenv::pump_idle();
        return effect;
    }
    IDropTarget* ListTarget() { return &m_list->GetDropTarget(); }
    // A point of the list's whitespace, below the rows.
    POINT Whitespace() const
    {
        RECT client;
        ::GetClientRect(m_list->GetSafeHwnd(), &client);
        POINT point = { client.right / 2, client.bottom - 10 };
        ::ClientToScreen(m_list->GetSafeHwnd(), &point);
        return point;
    }
    int RowIndex(const std::string& name) const
    {
        const std::vector<std::string> rows = RowNames();
        return static_cast<int>(std::find(rows.begin(), rows.end(), name) - rows.begin());
    }
    bool ExistsAt(const std::string& path) const { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string m_outside;
};

// Another program's files dropped on the list: on whitespace they are copied into the shown
// folder, on a folder row with Shift moved into it (the row highlighted meanwhile); a plain
// file row means its folder; plain text is not taken at all.
TEST_F(LocalDropTest, OtherProgramsFilesCopyOrMoveByKeys)
{
    WriteFile(m_outside + "\\ext1.txt", "1");
    WriteFile(m_outside + "\\ext2.txt", "2");
    ASSERT_TRUE(StartLocalFocused());
    COleDataSource* files = SourceWith(CF_HDROP, WideFileDropList({ m_outside + "\\ext1.txt" }));
    EXPECT_EQ(DropAt(ListTarget(), files, Whitespace(), MK_LBUTTON), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(ExistsAt(m_folder + "\\ext1.txt"));
    EXPECT_TRUE(ExistsAt(m_outside + "\\ext1.txt")) << "a copy";
    EXPECT_TRUE(HasRow("ext1.txt")) << "the folder is listed again";
    delete files;

    files = SourceWith(CF_HDROP, WideFileDropList({ m_outside + "\\ext2.txt" }));
    EXPECT_EQ(DragOver(ListTarget(), files, RowPoint("sub"), MK_LBUTTON | MK_SHIFT), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(m_list->GetDropHighlight(), RowIndex("sub"));
    EXPECT_TRUE(ListView_GetItemState(m_list->GetSafeHwnd(), RowIndex("sub"), LVIS_DROPHILITED) & LVIS_DROPHILITED);
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-local-drop-highlight").empty());
    // Over a plain file: its folder is meant, nothing is highlighted.
    EXPECT_EQ(DragOver(ListTarget(), files, RowPoint("a.txt"), MK_LBUTTON), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(m_list->GetDropHighlight(), -1);
    ListTarget()->DragLeave();
    EXPECT_EQ(DropAt(ListTarget(), files, RowPoint("sub"), MK_LBUTTON | MK_SHIFT), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_TRUE(ExistsAt(m_folder + "\\sub\\ext2.txt"));
    EXPECT_FALSE(ExistsAt(m_outside + "\\ext2.txt")) << "moved";
    EXPECT_EQ(m_list->GetDropHighlight(), -1);
    delete files;

    HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    COleDataSource* plain = SourceWith(CF_TEXT, text);
    EXPECT_EQ(DragOver(ListTarget(), plain, RowPoint("sub"), MK_LBUTTON), static_cast<DWORD>(DROPEFFECT_NONE));
    delete plain;
    EXPECT_EQ(Exit(), 0);
}

// The window's own items: no drop into the folder they come from; into another folder the
// keys decide (none or Ctrl copy, Shift or Alt move, other mixes nothing), as a table.
TEST_F(LocalDropTest, OwnItemsByKeysAsATable)
{
    ASSERT_TRUE(StartLocalFocused());
    const struct
    {
        const char* name;
        const char* where;  // "sub" row or whitespace ("")
        DWORD keys;
        DWORD effect;
    } cases[] = {
        { "a.txt", "", MK_LBUTTON, DROPEFFECT_NONE },
        { "a.txt", "a.txt", MK_LBUTTON, DROPEFFECT_NONE },
        { "a.txt", "sub", MK_LBUTTON, DROPEFFECT_COPY },
        { "a.txt", "sub", MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY },
        { "a.txt", "sub", MK_LBUTTON | MK_SHIFT, DROPEFFECT_MOVE },
        { "a.txt", "sub", MK_LBUTTON | MK_ALT, DROPEFFECT_MOVE },
        { "a.txt", "sub", MK_LBUTTON | MK_CONTROL | MK_SHIFT, DROPEFFECT_NONE },
        { "a.txt", "sub", MK_RBUTTON | MK_ALT | MK_SHIFT, DROPEFFECT_NONE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " keys " + std::to_string(c.keys));
        std::unique_ptr<COleDataSource> items(m_document->CreateDataSource({ Row(c.name) }));
        ASSERT_NE(items, nullptr);
        const POINT at = *c.where != '\0' ? RowPoint(c.where) : Whitespace();
        EXPECT_EQ(DragOver(ListTarget(), items.get(), at, c.keys), c.effect);
        ListTarget()->DragLeave();
    }
    // Dropped with Ctrl: copied; with Shift: moved; each into sub.
    for (const auto& drop : { std::make_pair(std::string("a.txt"), static_cast<DWORD>(MK_CONTROL)),
                              std::make_pair(std::string("b.txt"), static_cast<DWORD>(MK_SHIFT)) }) {
        std::unique_ptr<COleDataSource> items(m_document->CreateDataSource({ Row(drop.first) }));
        DropAt(ListTarget(), items.get(), RowPoint("sub"), MK_LBUTTON | drop.second);
        EXPECT_TRUE(Exists("sub\\" + drop.first)) << drop.first;
    }
    EXPECT_TRUE(Exists("a.txt")) << "copied";
    EXPECT_FALSE(Exists("b.txt")) << "moved";
    EXPECT_FALSE(HasRow("b.txt"));
    EXPECT_EQ(Exit(), 0);
}

// Onto the tree: a folder node takes the files; empty tree space takes nothing.
TEST_F(LocalDropTest, TreeFoldersTakeDropsEmptySpaceDoesNot)
{
    WriteFile(m_outside + "\\tree.txt", "t");
    ASSERT_TRUE(StartLocalFocused());
    auto* tree = dynamic_cast<ExplorerTreeView*>(m_document->GetFrame()->GetTreeView());
    ASSERT_NE(tree, nullptr);
    HWND hwnd = tree->GetSafeHwnd();
    HTREEITEM sub = TreeChild(hwnd, TreeView_GetSelection(hwnd), "sub");
    ASSERT_NE(sub, nullptr);
    TreeView_EnsureVisible(hwnd, sub);
    RECT bounds = {};
    ASSERT_TRUE(TreeView_GetItemRect(hwnd, sub, &bounds, TRUE));
    POINT onSub = { (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2 };
    ::ClientToScreen(hwnd, &onSub);
    RECT client;
    ::GetClientRect(hwnd, &client);
    POINT empty = { client.right - 5, client.bottom - 5 };
    ::ClientToScreen(hwnd, &empty);

    COleDataSource* files = SourceWith(CF_HDROP, WideFileDropList({ m_outside + "\\tree.txt" }));
    IDropTarget* target = &tree->GetDropTarget();
    if (TreeView_HitTest(hwnd, &empty) == nullptr) {
        EXPECT_EQ(DropAt(target, files, empty, MK_LBUTTON), static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_FALSE(ExistsAt(m_folder + "\\tree.txt"));
    }
    EXPECT_EQ(DragOver(target, files, onSub, MK_LBUTTON), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(tree->GetDropHighlight(), sub);
    EXPECT_EQ(DropAt(target, files, onSub, MK_LBUTTON), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(ExistsAt(m_folder + "\\sub\\tree.txt"));
    EXPECT_TRUE(ExistsAt(m_outside + "\\tree.txt"));
    EXPECT_EQ(tree->GetDropHighlight(), nullptr);
    delete files;
    EXPECT_EQ(Exit(), 0);
}

// Blocks that lie about their sizes are refused with the message, nothing copied or read
// past their end: a file-drop list whose names start outside it or never end, an item-id
// array whose id runs past it.
TEST_F(LocalDropTest, MalformedBlocksAreRefused)
{
    ASSERT_TRUE(StartLocalFocused());
    auto dropList = [](DWORD offset, const std::string& tail) {
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + tail.size());
        auto* header = static_cast<DROPFILES*>(::GlobalLock(block));
        header->pFiles = offset;
        std::memcpy(header + 1, tail.data(), tail.size());
        ::GlobalUnlock(block);
        return block;
    };
    HGLOBAL overrun = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
    auto* words = static_cast<UINT*>(::GlobalLock(overrun));
    words[0] = 1;          // one item
    words[1] = 12;         // the parent: an empty list at 12
    words[2] = 16;         // the item's id at 16 claims 200 bytes
    reinterpret_cast<BYTE*>(words)[16] = 200;
    ::GlobalUnlock(overrun);
    const struct
    {
        const char* what;
        CLIPFORMAT format;
        HGLOBAL block;
    } cases[] = {
        { "names past the end", CF_HDROP, dropList(4000, std::string("x.txt\0\0", 7)) },
        { "a name without its NUL", CF_HDROP, dropList(sizeof(DROPFILES), std::string(8, 'x')) },
        { "an id past the end", static_cast<CLIPFORMAT>(m_app->m_localClipboardFormat), overrun },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COleDataSource* source = SourceWith(c.format, c.block);
        testenv::DialogDriver driver;
        driver.ExpectPrompt("Failed to form the list of selected items.", IDOK);
        BOOL accepted = TRUE;
        COleDataObject data;
        data.Attach(source, FALSE);
        driver.Run([&] {
            accepted = m_document->AcceptData(&data, Row("sub"), 0, -1);
            return 0;
        });
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(DragOver(ListTarget(), source, RowPoint("sub"), MK_LBUTTON), static_cast<DWORD>(DROPEFFECT_NONE));
        ListTarget()->DragLeave();
        delete source;
    }
    EXPECT_EQ(Exit(), 0);
}

// A drag with the right button ends in the drop menu: Copy Here (the default), Move Here,
// Cancel; the choice is carried out, Cancel does nothing. Move Here is greyed where a move
// cannot go.
TEST_F(LocalDropTest, RightButtonDropAsksWhatToDo)
{
    ASSERT_TRUE(StartLocalFocused());
    auto rightDrop = [&](const std::string& name, const std::string& pick, std::vector<std::string>* texts,
                         bool* moveEnabled) {
        std::unique_ptr<COleDataSource> items(m_document->CreateDataSource({ Row(name) }));
        const POINT at = RowPoint("sub");
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        ListTarget()->DragEnter(items.get(), MK_RBUTTON, POINTL{ at.x, at.y }, &effect);
        testenv::DialogDriver driver;
        driver.WaitUntil([](testenv::DialogDriver&) { return TrackedMenu() != nullptr; }, "drop menu shown")
            .Check(
                [&](testenv::DialogDriver&) {
                    HMENU menu = TrackedMenu();
                    *texts = MenuTexts(menu);
                    *moveEnabled = !(::GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);
                    testenv::save_screenshot(m_main->GetSafeHwnd(), "quillon-local-drop-menu");
                },
                "read the items")
            .PickMenuItem(pick);
        DWORD dropped = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        driver.Run([&] {
            ListTarget()->Drop(items.get(), 0, POINTL{ at.x, at.y }, &dropped);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        testenv::pump_idle();
        return dropped;
    };
    const struct
    {
        std::string name;
        std::string pick;
        DWORD effect;
        bool inSub;     // the item is in sub afterwards
        bool stillHere;  // and still in the shown folder
    } cases[] = {
        { "a.txt", "Cancel", DROPEFFECT_NONE, false, true },
        { "a.txt", "Move Here", DROPEFFECT_MOVE, true, false },
        { "b.txt", "Copy Here", DROPEFFECT_COPY, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.pick);
        std::vector<std::string> texts;
        bool moveEnabled = false;
        EXPECT_EQ(rightDrop(c.name, c.pick, &texts, &moveEnabled), c.effect);
        EXPECT_EQ(texts, (std::vector<std::string>{ "Copy Here", "Move Here", "", "Cancel" }));
        EXPECT_TRUE(moveEnabled);
        EXPECT_EQ(Exists("sub\\" + c.name), c.inSub);
        EXPECT_EQ(Exists(c.name), c.stillHere);
    }
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
