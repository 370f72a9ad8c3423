// Quillon.exe end to end, driven from outside as a user would: a fresh registry key and session
// database, a saved session on a vsftpd in upload mode, the program started with "/S <session>";
// commands are posted to its windows and its dialogs are filled through their controls. What it
// did is checked on disk, on the server, in the registry and in the session database after it
// has ended.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "e2e_input.h"
#include "e2e_session.h"
#include "framework/cmdids.h"
#include "resource.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

using e2e::Poll;

// Bytes that a text-mode transfer would change: line ends, a NUL, every byte value.
std::string BinaryBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    for (size_t i = 0; i + 1 < size; i += 97) {
        bytes[i] = '\r';
        bytes[i + 1] = '\n';
    }
    return bytes;
}

// Plain files directly in a folder.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(data.cFileName);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return names;
}

// Processes whose image is the test editor.
int EditorProcesses()
{
    int count = 0;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, "test_editor.exe") == 0)
            ++count;
    ::CloseHandle(snapshot);
    return count;
}

// The comma-separated numbers of a stored state.
std::vector<int> Numbers(const std::string& text)
{
    std::vector<int> numbers;
    size_t at = 0;
    while (at < text.size()) {
        const size_t comma = text.find(',', at);
        numbers.push_back(std::atoi(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at).c_str()));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return numbers;
}

// Every string value below a key, as "path\name=value" lines (for the profile check).
void CollectStrings(HKEY key, const std::string& path, std::vector<std::string>& out)
{
    char name[256];
    BYTE data[2048];
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
        if (::RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ) {
            data[dataSize] = 0;
            out.push_back(path + "\\" + name + "=" + reinterpret_cast<const char*>(data));
        }
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name;
        if (::RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (::RegOpenKeyExA(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            CollectStrings(child, path + "\\" + name, out);
            ::RegCloseKey(child);
        }
    }
}

}  // namespace

TEST_F(QuillonSession, ScriptedSession)
{
    WriteSettings();
    WriteSession();
    const std::string payload = BinaryBytes(300 * 1024 + 7);
    e2e::WriteBytes(Join(m_remote, "data.bin"), payload);
    e2e::WriteBytes(Join(m_remote, "notes.txt"), "first line\r\n");
    const std::string local = Join(m_base, "sync");
    e2e::WriteBytes(Join(local, "one.txt"), "one\r\n");
    e2e::WriteBytes(Join(local, "two.bin"), BinaryBytes(70000));
    e2e::WriteBytes(Join(local, "sub\\three.txt"), "three\r\n");
    for (const char* name : { "one.txt", "two.bin", "sub\\three.txt" })
        e2e::SetMinutesAgo(Join(local, name), 120);

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe", std::string("/S /") + kSessionName));
    e2e::Program quillon(app);
    HWND main = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(main, nullptr) << "no main frame";
    ASSERT_TRUE(quillon.Attach(main));
    int shot = 0;
    auto screenshot = [&](const char* what) {
        app.wait_until_painted(main, 5000);
        char name[64];
        std::snprintf(name, sizeof name, "e2e-%02d-%s", ++shot, what);
        EXPECT_FALSE(testenv::save_screenshot(main, name).empty()) << name;
    };

    // The session's window shows the served folder.
    HWND remote = nullptr, list = nullptr;
    ASSERT_TRUE(Poll([&] {
        remote = quillon.MdiChildWithCaption(kSessionName);
        list = remote != nullptr ? quillon.ListShowing(remote, "notes.txt") : nullptr;
        return list != nullptr && quillon.RowOf(list, "data.bin") >= 0;
    })) << quillon.Describe();
    screenshot("listing");
    quillon.Activate(remote);

    // Each row shows what it is: the text file its type's icon (after the 14 standard icons) and
    // name, the other file the standard file icon and "File".
    EXPECT_EQ(quillon.Cell(list, quillon.RowOf(list, "notes.txt"), 2), "E2E Text");
    EXPECT_GE(quillon.RowImage(list, quillon.RowOf(list, "notes.txt")), 14);
    EXPECT_EQ(quillon.Cell(list, quillon.RowOf(list, "data.bin"), 2), "File");
    EXPECT_EQ(quillon.RowImage(list, quillon.RowOf(list, "data.bin")), 9);
    // The session's initial local folder is shown in the local window.
    EXPECT_TRUE(Poll([&] {
        for (HWND child : quillon.MdiChildren())
            if (child != remote && quillon.ListShowing(child, "two.bin") != nullptr)
                return true;
        return false;
    })) << quillon.Describe();

    // Download into the chosen download folder: the folder dialog opens on it; OK takes it.
    ASSERT_TRUE(quillon.ClickRow(list, quillon.RowOf(list, "data.bin")))
        << quillon.ClickFailure() << quillon.Describe() << "\n" << testenv::save_screenshot(main, "e2e-fail-click");
    ::PostMessageA(main, WM_COMMAND, ID_FILE_DOWNLOAD, 0);
    HWND browse = nullptr;
    ASSERT_TRUE(Poll([&] { return (browse = quillon.DialogWith("SysTreeView32")) != nullptr; }))
        << quillon.Describe() << testenv::save_screenshot(main, "e2e-fail-download");
    HWND tree = quillon.ControlOf(browse, "SysTreeView32");
    EXPECT_TRUE(Poll([&] { return quillon.SelectedTreeItem(tree) == "download"; }, 10000))
        << "selected: " << quillon.SelectedTreeItem(tree);
    app.wait_until_painted(browse, 5000);
    EXPECT_FALSE(testenv::save_screenshot(browse, "e2e-02b-download-folder").empty());
    quillon.Press(browse, IDOK);
    const std::string downloaded = Join(Join(m_base, "download"), "data.bin");
    EXPECT_TRUE(Poll([&] { return e2e::ReadBytes(downloaded) == payload; }))
        << "downloaded " << e2e::ReadBytes(downloaded).size() << " bytes; " << quillon.Describe();
    // The whole file is on disk before the server confirms it: the transfer window closes once
    // the server's reply and the data connection's close have both come, in milliseconds.
    ASSERT_TRUE(Poll([&] { return quillon.TransferFrame() == nullptr; }, 20000))
        << "the transfer window stayed open after the whole file had come" << quillon.Describe() << "\n"
        << testenv::save_screenshot(main, "e2e-fail-transfer-window");
    screenshot("downloaded");

    // Open the text file: its type's program appends a line; the copy goes back to the server.
    ASSERT_TRUE(quillon.ClickRow(list, quillon.RowOf(list, "notes.txt")))
        << quillon.ClickFailure() << quillon.Describe() << "\n" << testenv::save_screenshot(main, "e2e-fail-click");
    ::PostMessageA(main, WM_COMMAND, ID_FILE_OPEN_ITEM, 0);
    EXPECT_TRUE(Poll([&] { return e2e::ReadBytes(Join(m_remote, "notes.txt")) == "first line\r\nedited line\r\n"; },
                     60000))
        << "server copy: " << e2e::ReadBytes(Join(m_remote, "notes.txt")) << quillon.Describe();
    screenshot("edited");

    // Quick Synchronize the local folder into the served "mirror", upload only.
    ::PostMessageA(main, WM_COMMAND, ID_TOOLS_QUICK_SYNCHRONIZE, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(Poll([&] { return (dialog = quillon.DialogCaptioned("Quick Synchronize")) != nullptr; }))
        << quillon.Describe();
    quillon.SetText(dialog, IDC_QS_LOCAL_PATH, local);
    quillon.SetText(dialog, IDC_QS_SESSION, std::string("/") + kSessionName);
    quillon.SetText(dialog, IDC_QS_REMOTE_PATH, m_remoteUnix + "/mirror");
    ::SendMessageA(::GetDlgItem(dialog, IDC_QS_DIRECTION), CB_SETCURSEL, 0, 0);
    ::SendMessageA(::GetDlgItem(dialog, IDC_QS_SUBDIRECTORIES), BM_SETCHECK, BST_CHECKED, 0);
    app.wait_until_painted(dialog, 5000);
    EXPECT_FALSE(testenv::save_screenshot(dialog, "e2e-05b-quick-synchronize").empty());
    quillon.Press(dialog, IDOK);

    HWND sync = nullptr;
    ASSERT_TRUE(Poll([&] { return (sync = quillon.SyncFrame()) != nullptr && quillon.SyncStatus(sync) == "Ready."; },
                     60000))
        << quillon.Describe();
    HWND rows = quillon.ListIn(sync);
    ASSERT_NE(rows, nullptr);
    EXPECT_GE(quillon.RowOf(rows, "one.txt"), 0) << quillon.DescribeList(rows);
    EXPECT_GE(quillon.RowOf(rows, "two.bin"), 0) << quillon.DescribeList(rows);
    screenshot("compared");

    ::PostMessageA(sync, WM_COMMAND, ID_SYNC_ALL, 0);
    const std::string mirror = Join(m_remote, "mirror");
    EXPECT_TRUE(Poll([&] {
        return e2e::ReadBytes(Join(mirror, "one.txt")) == "one\r\n" &&
               e2e::ReadBytes(Join(mirror, "two.bin")) == BinaryBytes(70000) &&
               e2e::ReadBytes(Join(mirror, "sub\\three.txt")) == "three\r\n";
    }, 60000)) << quillon.DescribeList(rows);
    EXPECT_TRUE(Poll([&] { return quillon.SyncStatus(sync) == "Ready." && quillon.CountRowsWith(rows, 2, "Transferred") == 3; },
                     60000))
        << quillon.DescribeList(rows);
    // Every uploaded file is on the server with its size; the server dates it by the upload.
    EXPECT_TRUE(Poll([&] { return quillon.CountRowsWith(rows, 1, "Target is more recent, Identical sizes") == 3; }))
        << quillon.DescribeList(rows);
    screenshot("synchronized");
    ::PostMessageA(sync, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Poll([&] { return !::IsWindow(sync); })) << quillon.Describe();

    // A second comparison, from the stored profile, finds nothing left to upload.
    ::PostMessageA(main, WM_COMMAND, ID_TOOLS_QUICK_SYNCHRONIZE, 0);
    ASSERT_TRUE(Poll([&] { return (dialog = quillon.DialogCaptioned("Quick Synchronize")) != nullptr; }));
    EXPECT_EQ(quillon.GetText(dialog, IDC_QS_LOCAL_PATH), local);
    quillon.Press(dialog, IDOK);
    ASSERT_TRUE(Poll([&] { return (sync = quillon.SyncFrame()) != nullptr && quillon.SyncStatus(sync) == "Ready."; },
                     60000))
        << quillon.Describe();
    rows = quillon.ListIn(sync);
    ASSERT_NE(rows, nullptr);
    // Upload only lists what it would act on: no file is left, and no row differs.
    for (const char* name : { "one.txt", "two.bin", "three.txt" })
        EXPECT_LT(quillon.RowOf(rows, name), 0) << name << quillon.DescribeList(rows);
    for (const char* code : { "Source", "Target", "Invalid" })
        EXPECT_EQ(quillon.CountRowsWith(rows, 1, code), 0) << code << quillon.DescribeList(rows);
    screenshot("in-sync");

    // File Exit with the synchronize window still open; the connection's question is answered Yes.
    ::PostMessageA(main, WM_COMMAND, ID_APP_EXIT, 0);
    HWND question = nullptr;
    EXPECT_TRUE(Poll([&] { return (question = quillon.MessageBoxWith("close the connection")) != nullptr; }))
        << quillon.Describe();
    if (question != nullptr) {
        app.wait_until_painted(question, 5000);
        EXPECT_FALSE(testenv::save_screenshot(question, "e2e-08b-exit-question").empty());
        quillon.Press(question, IDYES);
    }
    EXPECT_EQ(app.wait_for_exit(60000), 0) << quillon.Describe();
    EXPECT_TRUE(quillon.Windows().empty());
    EXPECT_TRUE(Poll([] { return EditorProcesses() == 0; }));

    // What the session left in the registry and in the database.
    for (const char* value : { "MainFrame Window Size", "Local ExplorerFrame State", "Remote ExplorerFrame State",
                               "Synchronize ExplorerFrame State", "Synchronize Window Placement" })
        EXPECT_FALSE(e2e::GetString("Global", value).empty()) << value;
    // Placements of windows that were shown: right and bottom edges past the left and top ones.
    for (const char* value : { "MainFrame Window Size", "Synchronize Window Placement" }) {
        const std::vector<int> numbers = Numbers(e2e::GetString("Global", value));
        ASSERT_EQ(numbers.size(), 6u) << value;
        EXPECT_GT(numbers[4], numbers[2]) << value;
        EXPECT_GT(numbers[5], numbers[3]) << value;
    }
    // The synchronize window closed with its status line and its log row: the list's height.
    const std::vector<int> syncState = Numbers(e2e::GetString("Global", "Synchronize ExplorerFrame State"));
    ASSERT_GE(syncState.size(), 2u);
    EXPECT_EQ(syncState[0], 1);
    EXPECT_GT(syncState[1], 0);
    EXPECT_EQ(e2e::GetString("Recent File List", "File1"), std::string("/") + kSessionName);
    std::vector<std::string> profile;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\Global\\Quick Synchronize").c_str(), 0,
                        KEY_READ, &key) == ERROR_SUCCESS) {
        CollectStrings(key, "", profile);
        ::RegCloseKey(key);
    }
    std::string joined;
    for (const std::string& line : profile)
        joined += line + "\n";
    EXPECT_NE(joined.find("FileObjectPath=" + local), std::string::npos) << joined;
    EXPECT_NE(joined.find("FileObjectPath=" + m_remoteUnix + "/mirror"), std::string::npos) << joined;
    EXPECT_NE(joined.find(std::string("SessionPath=/") + kSessionName), std::string::npos) << joined;
    EXPECT_EQ(ReadLastDirectory(), m_remoteUnix);
    EXPECT_TRUE(FilesIn(Join(m_base, "cache")).empty());
}

// Windows made for a remote window and a synchronize window all go with them: ten rounds of
// opening and closing both leave the process with the windows it had.
TEST_F(QuillonSession, OpeningAndClosingWindowsLeavesNoWindows)
{
    WriteSettings();
    WriteSession();
    e2e::WriteBytes(Join(m_remote, "a.txt"), "a\r\n");
    const std::string local = Join(m_base, "sync");
    e2e::WriteBytes(Join(local, "a.txt"), "a\r\n");
    // The stored Quick Synchronize profile: the local folder against the served folder.
    const std::string profile = "Global\\Quick Synchronize\\Task 1";
    e2e::SetString(profile, "Name", "Task 1");
    e2e::SetDword(profile, "Type", 0);
    e2e::SetString(profile + "\\Sources\\Source0", "FileObjectPath", local);
    e2e::SetDword(profile + "\\Sources\\Source0", "IncludeSubdirectories", 1);
    e2e::SetString(profile + "\\Targets\\Target0", "SessionPath", std::string("/") + kSessionName);
    e2e::SetString(profile + "\\Targets\\Target0", "FileObjectPath", m_remoteUnix);

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    e2e::Program quillon(app);
    HWND main = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(quillon.Attach(main));
    // The served folder from the server's root: a URL's path is otherwise the login folder's.
    const std::string url =
        "ftp://127.0.0.1:" + std::to_string(testenv::fixture_port(kFixture)) + "/%2F" + m_remoteUnix.substr(1);

    auto openAndCloseRemote = [&](int round) {
        ::PostMessageA(main, WM_COMMAND, ID_FILE_OPEN_URL, 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(Poll([&] { return (dialog = quillon.DialogCaptioned("Open URL")) != nullptr; })) << quillon.Describe();
        quillon.SetText(dialog, IDC_HOST, url);
        quillon.Press(dialog, IDOK);
        HWND window = nullptr;
        ASSERT_TRUE(Poll([&] {
            window = quillon.MdiChildWithCaption("127.0.0.1");
            return window != nullptr && quillon.ListShowing(window, "a.txt") != nullptr;
        })) << "round " << round << quillon.Describe();
        if (round == 0) {
            app.wait_until_painted(main, 5000);
            EXPECT_FALSE(testenv::save_screenshot(main, "e2e-windows-remote").empty());
        }
        ::PostMessageA(window, WM_CLOSE, 0, 0);
        HWND question = nullptr;
        ASSERT_TRUE(Poll([&] { return !::IsWindow(window) || (question = quillon.MessageBoxWith("close the connection")); }))
            << quillon.Describe();
        if (question != nullptr)
            quillon.Press(question, IDYES);
        ASSERT_TRUE(Poll([&] { return !::IsWindow(window); })) << "round " << round << quillon.Describe();
    };
    auto openAndCloseSync = [&](int round) {
        ::PostMessageA(main, WM_COMMAND, ID_TOOLS_QUICK_SYNCHRONIZE, 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(Poll([&] { return (dialog = quillon.DialogCaptioned("Quick Synchronize")) != nullptr; }))
            << quillon.Describe();
        quillon.Press(dialog, IDOK);
        HWND sync = nullptr;
        ASSERT_TRUE(Poll([&] { return (sync = quillon.SyncFrame()) != nullptr && quillon.SyncStatus(sync) == "Ready."; }))
            << "round " << round << quillon.Describe();
        if (round == 0) {
            app.wait_until_painted(main, 5000);
            EXPECT_FALSE(testenv::save_screenshot(main, "e2e-windows-sync").empty());
        }
        ::PostMessageA(sync, WM_CLOSE, 0, 0);
        ASSERT_TRUE(Poll([&] { return !::IsWindow(sync); })) << "round " << round << quillon.Describe();
    };

    ASSERT_TRUE(app.wait_until_painted(main));
    const size_t before = quillon.Windows().size();
    ASSERT_GT(before, 3u);
    for (int round = 0; round < 10; ++round) {
        ASSERT_NO_FATAL_FAILURE(openAndCloseRemote(round));
        ASSERT_NO_FATAL_FAILURE(openAndCloseSync(round));
    }
    ASSERT_TRUE(app.wait_until_painted(main));
    EXPECT_EQ(quillon.Windows().size(), before) << quillon.Describe();

    ::PostMessageA(main, WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(app.wait_for_exit(30000), 0) << quillon.Describe();
}

// The Explorer views as a user meets them: a folder opened from the list takes the tree and the
// caption along; a tree folder never listed opens on demand; the view modes come from the
// toolbar, the View menu and the list's own menu; Tab, Ctrl+A and Backspace work in the panes.
// The window's place is kept across a restart, and the session comes back from the File menu's
// recent list.
TEST_F(QuillonSession, ExplorerViewsFollowTheUserAndSurviveARestart)
{
    WriteSettings();
    WriteSession();
    for (const char* folder : { "data", "data\\tree", "data\\tree\\leaf", "data\\tree\\leaf\\deep" })
        ::CreateDirectoryA(Join(m_remote, folder).c_str(), nullptr);
    e2e::WriteBytes(Join(m_remote, "top.txt"), "top\r\n");
    e2e::WriteBytes(Join(m_remote, "data\\in-data.txt"), "data\r\n");
    e2e::WriteBytes(Join(m_remote, "data\\tree\\in-tree.txt"), "tree\r\n");

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe", std::string("/S /") + kSessionName));
    e2e::Program quillon(app);
    e2e::ControlReader reader(app.process_id());
    HWND main = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(main, nullptr) << "no main frame";
    ASSERT_TRUE(quillon.Attach(main));
    HWND remote = nullptr, list = nullptr;
    ASSERT_TRUE(Poll([&] {
        remote = quillon.MdiChildWithCaption(kSessionName);
        list = remote != nullptr ? quillon.ListShowing(remote, "top.txt") : nullptr;
        return list != nullptr && quillon.RowOf(list, "data") >= 0;
    })) << quillon.Describe();
    HWND tree = quillon.ControlOf(remote, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    quillon.Activate(remote);
    // A plain window the test can place: not maximised.
    ::SendMessageA(::GetParent(remote), WM_MDIRESTORE, reinterpret_cast<WPARAM>(remote), 0);
    ASSERT_TRUE(::SetWindowPos(remote, HWND_TOP, 24, 16, 820, 520, SWP_SHOWWINDOW));
    auto shot = [&](const char* name) {
        app.wait_until_painted(main, 5000);
        EXPECT_FALSE(testenv::save_screenshot(main, name).empty()) << name;
    };
    int doubleClicks = 0;
    auto doubleClick = [&](const std::string& name) {
        POINT at = {};
        // The list may still be filling from the last listing: wait until the row holds still.
        ASSERT_TRUE(Poll([&] { return reader.RowPoint(list, quillon.RowOf(list, name), at); }))
            << name << quillon.DescribeList(list);
        // The next folder's row lies where the last double-click was: clicked there again at
        // once, its first click would pair with the last one. Every other double-click lands
        // further along the name, beyond the double-click distance.
        if (++doubleClicks % 2 == 0)
            at.x += 4 * ::GetSystemMetrics(SM_CXDOUBLECLK);
        ::SetForegroundWindow(main);
        ASSERT_TRUE(Poll([&] { return ::WindowFromPoint(at) == list; })) << name << " is covered" << quillon.Describe();
        e2e::ClickAt(at, false, 2);
    };

    // Folders opened from the list: the tree selects each one under its parent, and the
    // caption names it.
    doubleClick("data");
    ASSERT_TRUE(Poll([&] { return quillon.RowOf(list, "in-data.txt") >= 0 && quillon.SelectedTreeItem(tree) == "data"; }))
        << "tree at \"" << quillon.SelectedTreeItem(tree) << "\"" << quillon.DescribeList(list);
    doubleClick("tree");
    EXPECT_TRUE(Poll([&] { return quillon.RowOf(list, "in-tree.txt") >= 0 && quillon.SelectedTreeItem(tree) == "tree"; }))
        << "tree at \"" << quillon.SelectedTreeItem(tree) << "\"" << quillon.DescribeList(list);
    EXPECT_EQ(reader.TreeChildren(tree, "data"), std::vector<std::string>{ "tree" });
    const std::string caption = e2e::Program::TextOf(remote);
    EXPECT_EQ(caption.substr(caption.size() - 4), "tree") << caption;
    EXPECT_EQ(caption.find(kSessionName), 0u) << caption;

    // The "+" of "tree" opens its listed children; the "+" of "leaf", never listed, asks the
    // server and opens on "deep".
    auto visibleTree = [&] {
        std::string out;
        for (const std::string& text : reader.VisibleTreeItems(tree))
            out += " [" + text + "]";
        return out;
    };
    POINT button = {};
    ASSERT_TRUE(reader.TreeButton(tree, "tree", button)) << "no expand button on \"tree\"" << visibleTree();
    ::SetForegroundWindow(main);
    ASSERT_TRUE(Poll([&] { return ::WindowFromPoint(button) == tree; })) << quillon.Describe();
    e2e::ClickAt(button);
    ASSERT_TRUE(Poll([&] { return reader.TreeChildren(tree, "tree") == std::vector<std::string>{ "leaf" }; }));
    ASSERT_TRUE(Poll([&] { return reader.TreeButton(tree, "leaf", button); }))
        << "no expand button on \"leaf\":" << visibleTree() << testenv::save_screenshot(main, "e2e-fail-tree");
    e2e::ClickAt(button);
    EXPECT_TRUE(Poll([&] {
        const std::vector<std::string> visible = reader.VisibleTreeItems(tree);
        return std::find(visible.begin(), visible.end(), "deep") != visible.end();
    })) << "leaf did not open on its folder";
    shot("e2e-views-01-tree-on-demand");

    // View modes: the toolbar's four buttons, then the View menu from the keyboard, then the
    // list's own menu on its empty space.
    HWND toolbar = quillon.ControlOf(main, "ToolbarWindow32");
    ASSERT_NE(toolbar, nullptr);
    const struct
    {
        UINT command;
        DWORD mode;
        const char* shot;
    } buttons[] = {
        { ID_VIEW_LARGEICON, LVS_ICON, "e2e-views-02-large-icons" },
        { ID_VIEW_LIST, LVS_LIST, "e2e-views-03-list" },
        { ID_VIEW_DETAILS, LVS_REPORT, "e2e-views-04-details" },
        { ID_VIEW_SMALLICON, LVS_SMALLICON, "e2e-views-05-small-icons" },
    };
    for (const auto& step : buttons) {
        POINT at = {};
        ASSERT_TRUE(reader.ToolbarButton(toolbar, step.command, at)) << step.shot;
        ::SetForegroundWindow(main);
        e2e::ClickAt(at);
        EXPECT_TRUE(Poll([&] { return ListMode(list) == step.mode; })) << step.shot << " mode " << ListMode(list);
        shot(step.shot);
    }
    ::SetForegroundWindow(main);
    e2e::PressKeys({ VK_MENU, 'V' });
    ASSERT_TRUE(Poll([&] { return MenuOpen(quillon); })) << "the View menu did not open";
    e2e::PressKeys({ 'G' });  // Lar&ge Icons
    EXPECT_TRUE(Poll([&] { return ListMode(list) == LVS_ICON && !MenuOpen(quillon); })) << ListMode(list);
    e2e::ClickAt(e2e::ControlReader::ListWhitespace(list), true);
    ASSERT_TRUE(Poll([&] { return MenuOpen(quillon); })) << "no menu on the list's empty space";
    e2e::PressKeys({ 'V' });  // &View
    e2e::PressKeys({ 'D' });  // &Details
    EXPECT_TRUE(Poll([&] { return ListMode(list) == LVS_REPORT && !MenuOpen(quillon); })) << ListMode(list);
    shot("e2e-views-06-details-again");

    // Tab moves between the panes; Ctrl+A selects every row; Backspace goes up one level.
    ASSERT_TRUE(quillon.ClickRow(list, quillon.RowOf(list, "deep"))) << quillon.ClickFailure() << quillon.DescribeList(list);
    e2e::PressKeys({ VK_TAB });
    EXPECT_TRUE(Poll([&] { return FocusOf(main) == tree; }));
    e2e::PressKeys({ VK_SHIFT, VK_TAB });
    EXPECT_TRUE(Poll([&] { return FocusOf(main) == list; }));
    e2e::PressKeys({ VK_CONTROL, 'A' });
    EXPECT_TRUE(Poll([&] {
        DWORD_PTR selected = 0;
        ::SendMessageTimeoutA(list, LVM_GETSELECTEDCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &selected);
        return static_cast<int>(selected) == quillon.RowCount(list) && selected > 0;
    }));
    e2e::PressKeys({ VK_BACK });
    EXPECT_TRUE(Poll([&] { return quillon.RowOf(list, "in-tree.txt") >= 0 && quillon.SelectedTreeItem(tree) == "tree"; }))
        << "tree at \"" << quillon.SelectedTreeItem(tree) << "\"" << quillon.DescribeList(list);

    // Exit from the File menu; the connection's question is answered Yes.
    RECT placed = {};
    {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        ASSERT_TRUE(::GetWindowPlacement(remote, &placement));
        placed = placement.rcNormalPosition;
    }
    ::SetForegroundWindow(main);
    e2e::PressKeys({ VK_MENU, 'F' });
    ASSERT_TRUE(Poll([&] { return MenuOpen(quillon); }));
    e2e::PressKeys({ 'X' });
    HWND question = nullptr;
    EXPECT_TRUE(Poll([&] { return (question = quillon.MessageBoxWith("close the connection")) != nullptr; }))
        << quillon.Describe();
    if (question != nullptr)
        quillon.Press(question, IDYES);
    ASSERT_EQ(app.wait_for_exit(60000), 0) << quillon.Describe();
    const std::vector<int> stored = Numbers(e2e::GetString("Global", "RemoteFrame Window Size"));
    ASSERT_EQ(stored.size(), 6u) << e2e::GetString("Global", "RemoteFrame Window Size");
    // Where the window was put (in the main window's client area).
    EXPECT_EQ(std::vector<int>(stored.begin() + 2, stored.end()), (std::vector<int>{ 24, 16, 24 + 820, 16 + 520 }));
    EXPECT_EQ(Numbers(e2e::GetString("Global", "LocalFrame Window Size")).size(), 6u);
    // The list came back to Details; that is what the next window starts with.
    EXPECT_EQ(e2e::GetString("Recent File List", "File1"), std::string("/") + kSessionName);

    // A new run without a session: the File menu's first recent entry opens it again, in the
    // place the window had.
    testenv::ProgramRunner again;
    ASSERT_TRUE(again.start("Quillon.exe"));
    e2e::Program second(again);
    main = again.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(second.Attach(main));
    ASSERT_TRUE(again.wait_until_painted(main));
    ::SetForegroundWindow(main);
    e2e::PressKeys({ VK_MENU, 'F' });
    ASSERT_TRUE(Poll([&] { return MenuOpen(second); })) << second.Describe();
    again.wait_until_painted(main, 5000);
    EXPECT_FALSE(testenv::save_screenshot(main, "e2e-views-07-recent-sessions").empty());
    e2e::PressKeys({ '1' });
    ASSERT_TRUE(Poll([&] {
        remote = second.MdiChildWithCaption(kSessionName);
        return remote != nullptr && second.ListShowing(remote, "top.txt") != nullptr;
    })) << second.Describe();
    WINDOWPLACEMENT reopened = {};
    reopened.length = sizeof reopened;
    ASSERT_TRUE(::GetWindowPlacement(remote, &reopened));
    EXPECT_TRUE(::EqualRect(&reopened.rcNormalPosition, &placed))
        << reopened.rcNormalPosition.left << "," << reopened.rcNormalPosition.top << ","
        << reopened.rcNormalPosition.right << "," << reopened.rcNormalPosition.bottom;
    EXPECT_EQ(ListMode(second.ListShowing(remote, "top.txt")), static_cast<DWORD>(LVS_REPORT));
    again.wait_until_painted(main, 5000);
    EXPECT_FALSE(testenv::save_screenshot(main, "e2e-views-08-reopened").empty());
    ::PostMessageA(main, WM_COMMAND, ID_APP_EXIT, 0);
    question = nullptr;
    EXPECT_TRUE(Poll([&] { return (question = second.MessageBoxWith("close the connection")) != nullptr; }))
        << second.Describe();
    if (question != nullptr)
        second.Press(question, IDYES);
    EXPECT_EQ(again.wait_for_exit(60000), 0) << second.Describe();
}

namespace {

BOOL CALLBACK TakeLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found)
{
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// A copy of the program in the program folder whose icon group names an icon image it does not
// hold: the program cannot load that icon at any size.
std::string CopyWithBrokenIcon(const std::string& name, int iconGroup)
{
    const std::string copy = testenv::bin_dir() + "\\" + name;
    if (!::CopyFileA((testenv::bin_dir() + "\\Quillon.exe").c_str(), copy.c_str(), FALSE))
        return std::string();
    WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    if (HMODULE image = ::LoadLibraryExA(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        ::EnumResourceLanguagesA(image, RT_GROUP_ICON, MAKEINTRESOURCEA(iconGroup), TakeLanguage,
                                 reinterpret_cast<LONG_PTR>(&language));
        ::FreeLibrary(image);
    }
#pragma pack(push, 2)
    struct GroupIcon
    {
        WORD reserved, type, count;
        BYTE width, height, colours, zero;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    } group = { 0, 1, 1, 16, 16, 0, 0, 1, 32, 1128, 0x7F00 };
#pragma pack(pop)
    HANDLE update = ::BeginUpdateResourceA(copy.c_str(), FALSE);
    if (update == nullptr)
        return std::string();
    const BOOL replaced = ::UpdateResourceA(update, RT_GROUP_ICON, MAKEINTRESOURCEA(iconGroup), language, &group, sizeof group);
    if (!::EndUpdateResourceA(update, !replaced) || !replaced)
        return std::string();
    HMODULE image = ::LoadLibraryExA(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const bool broken = image != nullptr && ::LoadImageA(image, MAKEINTRESOURCEA(iconGroup), IMAGE_ICON, 16, 16, 0) == nullptr;
    if (image != nullptr)
        ::FreeLibrary(image);
    return broken ? copy : std::string();
}

}  // namespace

// A standard icon the program cannot load (here the file picture, broken in a copy of the
// program) is left out: start-up goes on, a file of no known type shows no picture (index -1)
// while a typed file keeps its type's icon, and File Exit ends the program normally.
TEST_F(QuillonSession, StartsWithoutAStandardIcon)
{
    WriteSettings();
    WriteSession();
    e2e::WriteBytes(Join(m_remote, "plain.bin"), "plain");
    e2e::WriteBytes(Join(m_remote, "typed.txt"), "typed\r\n");
    const std::string name = "Quillon-noicon-" + std::to_string(::GetCurrentProcessId()) + ".exe";
    struct RemovedAfterwards
    {
        std::string path;
        ~RemovedAfterwards() { ::DeleteFileA(path.c_str()); }
    } copy{ CopyWithBrokenIcon(name, 141) };
    ASSERT_FALSE(copy.path.empty()) << "the icon could not be broken in a copy of the program";

    long exitCode = -2;
    {
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start(name, std::string("/S /") + kSessionName));
        e2e::Program quillon(app);
        HWND main = app.wait_for_window("Quillon_MainFrame");
        ASSERT_NE(main, nullptr) << "start-up ended before the main window";
        ASSERT_TRUE(quillon.Attach(main));
        HWND remote = nullptr, list = nullptr;
        ASSERT_TRUE(Poll([&] {
            remote = quillon.MdiChildWithCaption(kSessionName);
            list = remote != nullptr ? quillon.ListShowing(remote, "plain.bin") : nullptr;
            return list != nullptr && quillon.RowOf(list, "typed.txt") >= 0;
        })) << quillon.Describe();
        EXPECT_EQ(quillon.RowImage(list, quillon.RowOf(list, "plain.bin")), -1);
        EXPECT_GE(quillon.RowImage(list, quillon.RowOf(list, "typed.txt")), 0);
        EXPECT_EQ(quillon.Cell(list, quillon.RowOf(list, "typed.txt"), 2), "E2E Text");
        // Four columns, Name to Date Modified; the band right of the last is the header's own
        // empty rest, no column.
        HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
        EXPECT_EQ(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 4);
        app.wait_until_painted(main, 5000);
        EXPECT_FALSE(testenv::save_screenshot(main, "e2e-no-file-icon").empty());

        ::PostMessageA(main, WM_COMMAND, ID_APP_EXIT, 0);
        HWND question = nullptr;
        if (Poll([&] { return (question = quillon.MessageBoxWith("close the connection")) != nullptr; }, 10000))
            quillon.Press(question, IDYES);
        exitCode = app.wait_for_exit(30000);
    }
    EXPECT_EQ(exitCode, 0);
}

namespace {

// A loopback port nothing listens on: bound once by the test and closed again.
int RefusingPort()
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 0;
    int port = 0;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (s != INVALID_SOCKET && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s != INVALID_SOCKET)
        ::closesocket(s);
    ::WSACleanup();
    return port;
}

}  // namespace

// A server that refuses the connection, reached from a saved session, from a URL on the command
// line and from File > Open URL beside a connected window: while the failure's box is up the
// window is captioned with the session's name (the URL's host), by which the Window menu lists
// it; answered, the box takes the never-connected window with it.
TEST_F(QuillonSession, RefusedConnectionKeepsTheWindowsTitle)
{
    WriteSettings();
    e2e::SetDword("Global", "Retry Attempts", 1);
    e2e::SetDword("Global", "Retry Delay", 1);
    const int port = RefusingPort();
    ASSERT_GT(port, 0);
    WriteSession("Refused", port);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(port) + "/";
    const struct
    {
        std::string arguments, typedUrl, title;
    } cases[] = {
        { "/S /Refused", "", "Refused" },
        { url, "", "127.0.0.1" },
        { std::string("/S /") + kSessionName, url, "127.0.0.1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.typedUrl);
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("Quillon.exe", c.arguments));
        e2e::Program quillon(app);
        HWND main = app.wait_for_window("Quillon_MainFrame");
        ASSERT_NE(main, nullptr) << "no main frame";
        ASSERT_TRUE(quillon.Attach(main));
        if (!c.typedUrl.empty()) {
            HWND connected = nullptr;
            ASSERT_TRUE(Poll([&] {
                connected = quillon.MdiChildWithCaption(kSessionName);
                return connected != nullptr && quillon.ListIn(connected) != nullptr;
            })) << quillon.Describe();
            ::SetForegroundWindow(main);
            e2e::PressKeys({ VK_MENU, 'F' });
            ASSERT_TRUE(Poll([&] { return MenuOpen(quillon); })) << quillon.Describe();
            e2e::PressKeys({ 'P' });  // O&pen URL
            HWND dialog = nullptr;
            ASSERT_TRUE(Poll([&] { return (dialog = quillon.DialogCaptioned("Open URL")) != nullptr; })) << quillon.Describe();
            quillon.SetText(dialog, IDC_HOST, c.typedUrl);
            quillon.Press(dialog, IDOK);
        }
        // The window of the refused session: any but the local window and the connected one.
        auto refusedWindows = [&] {
            std::vector<HWND> found;
            for (HWND child : quillon.MdiChildren()) {
                const std::string caption = e2e::Program::TextOf(child);
                if (::IsWindow(child) && caption.rfind("Local", 0) != 0 && caption.rfind(kSessionName, 0) != 0)
                    found.push_back(child);
            }
            return found;
        };
        HWND failure = nullptr;
        ASSERT_TRUE(Poll([&] { return (failure = quillon.MessageBoxWith("Attempt to connect to 127.0.0.1 failed.")) != nullptr; }))
            << quillon.Describe();
        // While the box is up the window is there, named.
        const std::vector<HWND> refused = refusedWindows();
        EXPECT_EQ(refused.size(), 1u) << quillon.Describe();
        for (HWND window : refused)
            EXPECT_EQ(e2e::Program::TextOf(window), c.title) << quillon.Describe();
        app.wait_until_painted(main, 5000);
        EXPECT_FALSE(testenv::save_screenshot(main, "e2e-refused-connection").empty());
        quillon.Press(failure, IDOK);
        // A session whose first connection fails closes its window; nothing untitled is left.
        EXPECT_TRUE(Poll([&] { return refusedWindows().empty(); })) << quillon.Describe();
        ::PostMessageA(main, WM_COMMAND, ID_APP_EXIT, 0);
        HWND question = nullptr;
        if (Poll([&] { return (question = quillon.MessageBoxWith("close the connection")) != nullptr; }, 10000))
            quillon.Press(question, IDYES);
        EXPECT_EQ(app.wait_for_exit(30000), 0) << quillon.Describe();
    }
}
