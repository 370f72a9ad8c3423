// The remote window against a real vsftpd on loopback: a saved session opened from the command
// line shows the server's folder in tree and list and the login in the log pane; Refresh,
// Change Directory, Quote, Stop, Disconnect and Reconnect; a URL naming a file opens its parent
// and offers the file; URLs that name no FTP server give their messages.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "config/global_configuration.h"
#include "config/options_dialogs/options_dialogs_ids.h"
#include "config/session_database.h"
#include "debug_view.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "config/mime_type_manager.h"
#include "framework/oledata.h"
#include "local_document.h"
#include "resource.h"
#include "testing/dialog_driver.h"
#include "transfer_frame.h"
#include "framework/doctemplate.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/ftp_connection.h"
#include "remote_document.h"
#include "shell_harness.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"
#include "testing/unix_tools.h"

using shelltest::ShellTest;

namespace {

class RemoteNetTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RemoteDocument::SetSessionHandler(nullptr);  // these windows connect
        m_port = testenv::fixture_port("client-remote");
    }

    RemoteDocument* FirstRemote()
    {
        CMultiDocTemplate* remote = m_app->GetRemoteTemplate();
        POSITION pos = remote->GetFirstDocPosition();
        return pos != nullptr ? dynamic_cast<RemoteDocument*>(remote->GetNextDoc(pos)) : nullptr;
    }
    int RemoteCount()
    {
        int count = 0;
        CMultiDocTemplate* remote = m_app->GetRemoteTemplate();
        for (POSITION pos = remote->GetFirstDocPosition(); pos != nullptr; remote->GetNextDoc(pos))
            ++count;
        return count;
    }
    ExplorerTriFrame* FrameOf(RemoteDocument* document)
    {
        POSITION pos = document->GetFirstViewPosition();
        CView* view = pos != nullptr ? document->GetNextView(pos) : nullptr;
        return view != nullptr ? dynamic_cast<ExplorerTriFrame*>(view->GetParentFrame()) : nullptr;
    }
    static std::string Names(ExplorerListView* list)
    {
        std::string names;
        for (int row = 0; row < list->GetRowCount(); ++row) {
            FileSystemCacheNode* item = list->GetRowItem(row);
            names += std::string(row != 0 ? " " : "") + (item != nullptr ? item->GetItem().GetName() : "?");
        }
        return names;
    }
    static std::string Log(ExplorerTriFrame* frame)
    {
        auto* log = dynamic_cast<DebugView*>(frame->GetLogView());
        return log != nullptr ? log->GetStore().CopyText() : std::string();
    }
    bool Idle(RemoteDocument* document)
    {
        return document->GetPendingRequest() == kRequestNone && !document->IsBusy();
    }
    void SaveSession(const char* name, const std::string& localFolder = std::string())
    {
        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        SessionConfiguration session(0);
        session.m_name = name;
        session.m_hostAddress = "127.0.0.1";
        session.m_useSpecifiedHostPort = 1;
        session.m_hostPort = m_port;
        session.m_userName = "anonymous";
        session.m_password = "quillon@";
        session.m_anonymous = 1;
        session.m_promptForUserName = session.m_promptForPassword = session.m_promptForAccount = 0;
        session.m_initialLocalDirectory = localFolder.c_str();
        ASSERT_NE(database.CreateSession(database.GetRootId(), session, FALSE), 0u);
    }

    // The server's folder of the anonymous login (the fixture's root, not chrooted), as PWD
    // answers it.
    static std::string ServerHome()
    {
        std::string path = testenv::fixture_dir("client-remote");
        if (path.size() > 2 && path[1] == ':')
            path = path.substr(2);
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return path + "/root";
    }

    // A window of the saved session "Loop" (made here) showing the server's first folder.
    RemoteDocument* OpenLoop(ExplorerTriFrame*& frame, ExplorerListView*& list)
    {
        frame = nullptr;
        list = nullptr;
        auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenDocumentFile("/Loop"));
        if (document == nullptr)
            return nullptr;
        frame = FrameOf(document);
        list = frame != nullptr ? dynamic_cast<ExplorerListView*>(frame->GetListView()) : nullptr;
        if (list == nullptr || !testenv::pump_until_settled([&] { return document->IsSessionReady() && Idle(document) && list->GetRowCount() > 0; }))
            return nullptr;
        return document;
    }
    // A folder of the test's own under the served "incoming" folder (the test removes it): its
    // Windows path; name is its name there.
    std::string MakeWorkFolder(const std::string& prefix, std::string& name)
    {
        name = prefix + "-" + std::to_string(::GetCurrentProcessId());
        const std::string folder = ServedFolder("incoming\\" + name);
        ::CreateDirectoryA(folder.c_str(), nullptr);
        return folder;
    }
    // The saved session's window (OpenLoop) showing the work folder once it lists its rows.
    RemoteDocument* OpenWorkFolder(const std::string& name, int rows, ExplorerTriFrame*& frame, ExplorerListView*& list)
    {
        RemoteDocument* document = OpenLoop(frame, list);
        if (document == nullptr || !document->ChangeDirectory((ServerHome() + "/incoming/" + name).c_str()))
            return nullptr;
        if (!testenv::pump_until_settled([&] { return Idle(document) && list->GetRowCount() == rows; })) {
            ADD_FAILURE() << "the work folder shows " << Names(list);
            return nullptr;
        }
        return document;
    }
    // Whether the main menu shows the command greyed (its pop-up prepared as when opened).
    bool Greyed(UINT id)
    {
        HMENU bar = ::GetMenu(m_main->m_hWnd);
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
            HMENU popup = ::GetSubMenu(bar, i);
            if (popup == nullptr || ::GetMenuState(popup, id, MF_BYCOMMAND) == static_cast<UINT>(-1))
                continue;
            m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), i);
            return (::GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
        }
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }
    static int RowOf(ExplorerListView* list, const char* name)
    {
        for (int row = 0; row < list->GetRowCount(); ++row) {
            FileSystemCacheNode* item = list->GetRowItem(row);
            if (item != nullptr && std::string(item->GetItem().GetName()) == name)
                return row;
        }
        return -1;
    }
    // What the list control shows in a row: its image and a column's text.
    static int RowImage(ExplorerListView* list, int row)
    {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        ::SendMessageA(list->GetSafeHwnd(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    static std::string RowText(ExplorerListView* list, int row, int column)
    {
        char text[260] = "";
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(list->GetSafeHwnd(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // The fixture's served folder as this process sees it.
    static std::string ServedFolder(const std::string& relative)
    {
        return testenv::fixture_dir("client-remote") + "\\root\\" + relative;
    }

    int m_port = 0;
};

TEST_F(RemoteNetTest, SavedSessionShowsTheServerFolderAndAnswersItsCommands)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    Exit();
    SetString("Global", "Remote ExplorerFrame State", "1,280,200");  // the log pane in view
    m_arguments = { "Quillon.exe", "/S", "/Loop" };
    ScriptedPrompts prompts({}, IDOK);
    ASSERT_TRUE(Start());
    RemoteDocument* document = FirstRemote();
    ASSERT_NE(document, nullptr);
    ExplorerTriFrame* frame = FrameOf(document);
    ASSERT_NE(frame, nullptr);
    auto* list = dynamic_cast<ExplorerListView*>(frame->GetListView());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return document->IsSessionReady() && Idle(document) && list->GetRowCount() == 2; }))
        << static_cast<LPCSTR>(document->GetStatusText()) << " rows " << list->GetRowCount();
    EXPECT_EQ(std::string(document->GetCurrentPath()), ServerHome());
    EXPECT_EQ(Names(list), "incoming pub");
    EXPECT_EQ(std::string(document->GetStatusText()), "2 entries");
    HWND tree = frame->GetTreeView()->GetSafeHwnd();
    EXPECT_NE(TreeView_GetRoot(tree), nullptr);
    const std::string log = Log(frame);
    EXPECT_NE(log.find("> USER anonymous"), std::string::npos) << log;
    EXPECT_NE(log.find("< 230"), std::string::npos) << log;
    EXPECT_TRUE(prompts.requests().empty());
    m_main->MDIMaximize(frame);
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-connected").empty());

    // Refresh lists again (LIST in the log once more).
    const size_t lists = Log(frame).find("> LIST");
    ASSERT_NE(lists, std::string::npos);
    Command(ID_VIEW_REFRESH);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && Log(frame).find("> LIST", lists + 1) != std::string::npos; }));
    EXPECT_EQ(Names(list), "incoming pub");

    // Change Directory to a relative name, and to one that does not exist.
    ASSERT_TRUE(document->ChangeDirectory("pub"));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && std::string(document->GetCurrentPath()) == ServerHome() + "/pub"; }));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Names(list) == "readme.txt"; })) << Names(list);
    // Back to the first folder: its listing is complete, so no command reaches the server.
    const size_t logBefore = Log(frame).size();
    ASSERT_EQ(document->ShowPath(ServerHome().c_str()), 1);
    EXPECT_TRUE(Idle(document));
    EXPECT_EQ(Names(list), "incoming pub");
    EXPECT_EQ(Log(frame).size(), logBefore);
    ASSERT_TRUE(document->ChangeDirectory("/nowhere"));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && !prompts.requests().empty(); }));
    EXPECT_EQ(std::string(prompts.requests()[0].text), "Change directory operation failed with '/nowhere'.");
    // The typed path is relative to the shown folder, which the server entered first; it stays.
    EXPECT_EQ(std::string(document->GetCurrentPath()), ServerHome());
    EXPECT_EQ(Names(list), "incoming pub");

    // Quote SYST: the reply dialog, then the folder confirmed and listed again.
    const size_t before = prompts.requests().size();
    ASSERT_TRUE(document->QuoteCommand("SYST"));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && document->IsCurrentPathValid(); }));
    ASSERT_GT(prompts.requests().size(), before);
    EXPECT_EQ(prompts.requests()[before].kind, PromptKind::Dialog);
    EXPECT_EQ(prompts.requests()[before].id, static_cast<UINT>(IDD_QUOTE_RESPONSE));
    EXPECT_NE(Log(frame).find("< 215"), std::string::npos);
    EXPECT_EQ(std::string(document->GetCurrentPath()), ServerHome());

    // Stop while a listing runs: the window stays and takes commands again.
    document->RefreshFolder();
    EXPECT_EQ(document->GetPendingRequest(), kRequestList);
    document->CancelRequest();
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document); })) << static_cast<LPCSTR>(document->GetStatusText());
    EXPECT_EQ(RemoteCount(), 1);

    // Disconnect keeps the window; Reconnect logs in again.
    document->Disconnect();
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !document->IsConnected() && Idle(document); }));
    EXPECT_EQ(std::string(document->GetStatusText()), "Not connected");
    EXPECT_EQ(RemoteCount(), 1);
    ASSERT_TRUE(document->Reconnect());
    ASSERT_TRUE(testenv::pump_until_settled([&] { return document->IsConnected() && Idle(document); }))
        << static_cast<LPCSTR>(document->GetStatusText());
    EXPECT_EQ(RemoteCount(), 1);
}

// A URL's path is relative to the login folder (the fixture's root, not "/"); "%2F" at its
// start makes it absolute. A URL naming a file opens the file's folder and offers the file; one
// naming a folder shows it.
TEST_F(RemoteNetTest, UrlPathsStartAtTheLoginFolder)
{
    ASSERT_TRUE(Start());
    const std::string server = "ftp://127.0.0.1:" + std::to_string(m_port);
    struct Case
    {
        std::string url;
        std::string folder;
        bool file;
    };
    const Case cases[] = {
        { server + "/pub/readme.txt", ServerHome() + "/pub", true },
        { server + "/%2F" + ServerHome().substr(1) + "/pub/readme.txt", ServerHome() + "/pub", true },
        { server + "/pub/", ServerHome() + "/pub", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ScriptedPrompts prompts({}, IDOK);
        auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenUrlWindow(c.url.c_str()));
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(testenv::pump_until_settled([&] { return document->IsSessionReady() && Idle(document) && document->GetShownFolder() != nullptr &&
                                         document->GetShownFolder()->GetChildCount() == 1; }))
            << static_cast<LPCSTR>(document->GetStatusText()) << " in " << static_cast<LPCSTR>(document->GetCurrentPath())
            << "\n" << Log(FrameOf(document)) << (prompts.requests().empty() ? "" : static_cast<LPCSTR>(prompts.requests()[0].text));
        EXPECT_EQ(std::string(document->GetCurrentPath()), c.folder);
        EXPECT_EQ(std::string(document->GetTitle()), "127.0.0.1");
        char caption[64] = "";
        ::GetWindowTextA(FrameOf(document)->m_hWnd, caption, sizeof caption);
        EXPECT_EQ(std::string(caption), "127.0.0.1 - pub");
        if (!c.file) {
            EXPECT_TRUE(document->GetOfferedFiles().empty());
            EXPECT_TRUE(prompts.requests().empty()) << static_cast<LPCSTR>(prompts.requests()[0].text);
            continue;
        }
        ASSERT_EQ(document->GetOfferedFiles().size(), 1u);
        EXPECT_EQ(std::string(document->GetOfferedFiles()[0].GetName()), "readme.txt");
        EXPECT_EQ(std::string(document->GetOfferedFiles()[0].GetPath()), ServerHome() + "/pub");
        // The file was offered through an open dialog (of its type, or of an unknown type), and
        // nothing else was asked.
        ASSERT_EQ(prompts.requests().size(), 1u) << static_cast<LPCSTR>(prompts.requests()[0].text);
        EXPECT_EQ(prompts.requests()[0].kind, PromptKind::Dialog);
        EXPECT_TRUE(prompts.requests()[0].id == 192 || prompts.requests()[0].id == 193) << prompts.requests()[0].id;
    }
}

// URLs that name no FTP server: their messages, and no window left behind.
TEST_F(RemoteNetTest, BadUrlsGiveTheirMessages)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* url;
        const char* message;
    };
    const Case cases[] = {
        { "", "Invalid host address." },
        { "ftp:///pub", "Invalid host address." },
        { "http://127.0.0.1/pub", "Invalid URL scheme given ('http').\n\nURL's must represent an FTP resource." },
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts({}, IDOK);
        EXPECT_EQ(m_app->OpenUrlWindow(c.url), nullptr) << c.url;
        ASSERT_EQ(prompts.requests().size(), 1u) << c.url;
        EXPECT_EQ(std::string(prompts.requests()[0].text), c.message) << c.url;
        testenv::pump_idle();
        EXPECT_EQ(RemoteCount(), 0) << c.url;
    }
}

// Rows show what the items are: a file of a known type its type's icon and name, another file
// the file icon and "File", a folder the folder icon and "Directory"; dates as the local list
// writes them; the permissions text and the tool-tip detail (permissions, owner, group). The
// list and the tree draw from the application's image lists.
TEST_F(RemoteNetTest, RowsShowIconsTypesDatesAndPermissions)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    std::string work;
    const std::string folder = MakeWorkFolder("items", work);
    ::CreateDirectoryA((folder + "\\folder").c_str(), nullptr);
    std::ofstream(folder + "\\sample.qlt", std::ios::binary) << "typed";
    std::ofstream(folder + "\\plain.zzq", std::ios::binary) << "untyped!";
    std::ofstream(folder + "\\folder\\only.txt", std::ios::binary) << "1";

    // A file type whose icon is an icon file.
    const std::string icon = testenv::bin_dir() + "\\..\\art\\icons\\141.ico";
    MIMETypeManager* types = m_app->GetMIMETypeManager();
    FileTypeRecord type;
    type.SetName("Quillon Net Test");
    type.Add("qlt");
    const int typeIndex = types->Merge(type);
    ASSERT_GE(typeIndex, 0);
    types->GetAt(typeIndex)->m_defaultIconPath.m_value = icon.c_str();
    types->GetAt(typeIndex)->m_defaultIconIndex.m_value = 0;
    types->GetAt(typeIndex)->m_imageIndex = -1;

    ScriptedPrompts prompts({}, IDOK);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    RemoteDocument* document = OpenWorkFolder(work, 3, frame, list);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(std::string(document->GetStatusText()), "3 entries");

    const auto small = reinterpret_cast<LRESULT>(m_app->m_smallImages.GetSafeHandle());
    ASSERT_NE(small, 0);
    EXPECT_EQ(::SendMessageA(list->GetSafeHwnd(), LVM_GETIMAGELIST, LVSIL_SMALL, 0), small);
    EXPECT_EQ(::SendMessageA(list->GetSafeHwnd(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0),
              reinterpret_cast<LRESULT>(m_app->m_largeImages.GetSafeHandle()));
    EXPECT_EQ(::SendMessageA(frame->GetTreeView()->GetSafeHwnd(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0), small);

    const int typeIcon = m_app->GetFileTypeIconIndex(typeIndex);
    EXPECT_GE(typeIcon, ClientApp::kStandardIconCount) << "the type's icon was not loaded";
    struct Row
    {
        const char* name;
        int image;
        const char* size;
        const char* type;
    };
    const Row rows[] = {
        { "sample.qlt", typeIcon, "5", "Quillon Net Test" },
        { "plain.zzq", m_app->GetStandardIconIndex(9), "8", "File" },
        { "folder", m_app->GetStandardIconIndex(7), "", "Directory" },
    };
    const std::regex date("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int row = RowOf(list, r.name);
        ASSERT_GE(row, 0) << Names(list);
        EXPECT_EQ(RowImage(list, row), r.image);
        EXPECT_EQ(RowText(list, row, 1), r.size);
        EXPECT_EQ(RowText(list, row, 2), r.type);
        EXPECT_TRUE(std::regex_match(RowText(list, row, 3), date)) << RowText(list, row, 3);
        FileSystemCacheNode* node = list->GetRowItem(row);
        ItemInfo info;
        document->GetItemInfo(node, info);
        const std::string permissions = static_cast<LPCSTR>(info.texts[4]);
        EXPECT_TRUE(std::regex_match(permissions, std::regex("r[-w][-xsS][-r][-w][-xsS][-r][-w][-xtT]"))) << permissions;
        const FileObject& item = node->GetItem();
        EXPECT_NE(std::string(item.GetOwner()), "");
        EXPECT_EQ(std::string(document->GetItemDetail(node, RemoteDocument::kDetailToolTip)),
                  permissions + " " + item.GetOwner() + " " + item.GetGroup());
        EXPECT_EQ(std::string(document->GetItemDetail(node, 1)), "");
    }
    // The default column widths share the list's width: no empty band after the last column,
    // and the dates fit.
    {
        HWND header = reinterpret_cast<HWND>(::SendMessageA(list->GetSafeHwnd(), LVM_GETHEADER, 0, 0));
        const int columns = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
        int total = 0;
        for (int column = 0; column < columns; ++column)
            total += static_cast<int>(::SendMessageA(list->GetSafeHwnd(), LVM_GETCOLUMNWIDTH, column, 0));
        RECT client = {};
        ::GetClientRect(list->GetSafeHwnd(), &client);
        EXPECT_LE(total, client.right);
        EXPECT_GE(total, client.right - columns) << "an empty band after the last column";
        const std::string dateText = RowText(list, RowOf(list, "plain.zzq"), 3);
        const int needed = static_cast<int>(
            ::SendMessageA(list->GetSafeHwnd(), LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(dateText.c_str())));
        EXPECT_GE(static_cast<int>(::SendMessageA(list->GetSafeHwnd(), LVM_GETCOLUMNWIDTH, 3, 0)), needed + 12);
    }
    // The program's icons keep their masks: where an image's mask says transparent, the image
    // drawn from the list on white leaves the white.
    for (int image : { rows[0].image, rows[1].image, m_app->GetStandardIconIndex(0) }) {
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 32, 16);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        RECT all = { 0, 0, 32, 16 };
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::ImageList_Draw(m_app->m_smallImages.GetSafeHandle(), image, dc, 0, 0, ILD_TRANSPARENT);
        ::ImageList_Draw(m_app->m_smallImages.GetSafeHandle(), image, dc, 16, 0, ILD_MASK);
        int transparent = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (::GetPixel(dc, 16 + x, y) == RGB(255, 255, 255)) {
                    ++transparent;
                    EXPECT_EQ(::GetPixel(dc, x, y), RGB(255, 255, 255)) << "image " << image << " at " << x << "," << y;
                }
        EXPECT_GT(transparent, 0) << "image " << image << " has no transparent part";
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    }
    m_main->MDIMaximize(frame);
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-icons").empty());

    // One entry is one entry.
    ASSERT_TRUE(document->ChangeDirectory("folder"));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && Names(list) == "only.txt"; })) << Names(list);
    EXPECT_EQ(std::string(document->GetStatusText()), "1 entry");
    EXPECT_TRUE(prompts.requests().empty()) << static_cast<LPCSTR>(prompts.requests()[0].text);
    shelltest::DeleteTree(folder);
}

// The real pointer resting on a row shows the row's detail (permissions, owner, group) in the
// list's tip; moving onto another row shows that row's detail, and empty space shows none.
TEST_F(RemoteNetTest, ThePointerOnARowShowsItsDetailInATip)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    std::string work;
    const std::string folder = MakeWorkFolder("tips", work);
    std::ofstream(folder + "\\open.txt", std::ios::binary) << "1";
    std::ofstream(folder + "\\private.txt", std::ios::binary) << "2";
    testenv::run_unix_tool("chmod", { "644", testenv::unix_path(folder + "\\open.txt") });
    testenv::run_unix_tool("chmod", { "600", testenv::unix_path(folder + "\\private.txt") });

    ScriptedPrompts prompts({}, IDOK);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    RemoteDocument* document = OpenWorkFolder(work, 2, frame, list);
    ASSERT_NE(document, nullptr);
    m_main->MDIMaximize(frame);
    ::SetForegroundWindow(m_main->m_hWnd);
    testenv::pump_idle();
    HWND tip = list->GetTipWindow();
    ASSERT_NE(tip, nullptr);

    auto tipText = [&] {
        char text[300] = "";
        ::SendMessageA(tip, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    // The pointer moved in two steps (a move onto the point it is at already is no move).
    auto moveTo = [&](POINT client) {
        ::ClientToScreen(list->GetSafeHwnd(), &client);
        for (LONG dx : { 3L, 0L }) {
            INPUT input = {};
            input.type = INPUT_MOUSE;
            input.mi.dx = ::MulDiv(client.x + dx, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
            input.mi.dy = ::MulDiv(client.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
            input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            ::SendInput(1, &input, sizeof input);
            testenv::pump_idle();
        }
    };
    auto rowPoint = [&](const char* name) {
        RECT bounds = {};
        bounds.left = LVIR_LABEL;
        ::SendMessageA(list->GetSafeHwnd(), LVM_GETITEMRECT, RowOf(list, name), reinterpret_cast<LPARAM>(&bounds));
        return POINT{ bounds.left + 8, (bounds.top + bounds.bottom) / 2 };
    };
    std::string seen[2];
    const char* names[] = { "open.txt", "private.txt" };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string detail = static_cast<LPCSTR>(
            document->GetItemDetail(list->GetRowItem(RowOf(list, names[i])), FileSystemDocument::kDetailToolTip));
        ASSERT_NE(detail, "");
        moveTo(rowPoint(names[i]));
        EXPECT_TRUE(testenv::pump_until_settled([&] { return ::IsWindowVisible(tip) && tipText() == detail; }))
            << "the tip " << (::IsWindowVisible(tip) ? "shows \"" + tipText() + "\"" : std::string("stayed hidden"))
            << ", the row's detail is \"" << detail << "\"";
        seen[i] = tipText();
        if (i == 0) {
            EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-row-tip").empty());
        }
    }
    EXPECT_EQ(seen[0].substr(0, 9), "rw-r--r--");
    EXPECT_EQ(seen[1].substr(0, 9), "rw-------");

    // Below the last row: no tip.
    RECT client = {};
    ::GetClientRect(list->GetSafeHwnd(), &client);
    moveTo(POINT{ 40, client.bottom - 10 });
    EXPECT_TRUE(testenv::pump_until_settled([&] { return !::IsWindowVisible(tip); })) << "the tip stayed: \"" << tipText() << "\"";
    EXPECT_TRUE(prompts.requests().empty()) << static_cast<LPCSTR>(prompts.requests()[0].text);
    shelltest::DeleteTree(folder);
}

// WM_REFRESH_REMOTE_VIEWS (sent to the main window when settings change) draws every remote
// window's panes again.
TEST_F(RemoteNetTest, RefreshMessageRedrawsEveryRemoteWindow)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    ScriptedPrompts prompts({}, IDOK);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    RemoteDocument* first = OpenLoop(frame, list);
    ASSERT_NE(first, nullptr);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(m_port) + "/pub/";
    auto* second = dynamic_cast<RemoteDocument*>(m_app->OpenUrlWindow(url.c_str()));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return second->IsSessionReady() && Idle(second) && RemoteCount() == 2; }));
    std::vector<HWND> panes;
    for (RemoteDocument* document : { first, second }) {
        panes.push_back(FrameOf(document)->GetListView()->GetSafeHwnd());
        panes.push_back(FrameOf(document)->GetTreeView()->GetSafeHwnd());
    }
    for (HWND pane : panes) {
        ::ValidateRect(pane, nullptr);
        ASSERT_FALSE(::GetUpdateRect(pane, nullptr, FALSE));
    }
    m_main->SendMessage(WM_REFRESH_REMOTE_VIEWS, 0, 0);
    for (size_t i = 0; i < panes.size(); ++i)
        EXPECT_TRUE(::GetUpdateRect(panes[i], nullptr, FALSE)) << "window " << i / 2 << (i % 2 ? " tree" : " list");
}

// The application's image lists made anew (as the file types page's Reset All does): the refresh
// message puts the new lists on every remote pane, whose old handles are gone.
TEST_F(RemoteNetTest, RefreshMessageGivesThePanesTheNewImageLists)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    ScriptedPrompts prompts({}, IDOK);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    RemoteDocument* document = OpenLoop(frame, list);
    ASSERT_NE(document, nullptr);
    HWND listWindow = list->GetSafeHwnd();
    HWND treeWindow = frame->GetTreeView()->GetSafeHwnd();
    const HIMAGELIST oldSmall = m_app->m_smallImages.GetSafeHandle();
    ASSERT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(treeWindow, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), oldSmall);
    ASSERT_TRUE(m_app->RebuildImageLists());
    const HIMAGELIST small = m_app->m_smallImages.GetSafeHandle();
    const HIMAGELIST large = m_app->m_largeImages.GetSafeHandle();
    ASSERT_NE(small, oldSmall);
    m_main->SendMessage(WM_REFRESH_REMOTE_VIEWS, 0, 0);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(listWindow, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), small);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(listWindow, LVM_GETIMAGELIST, LVSIL_NORMAL, 0)), large);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageA(treeWindow, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), small);
}

// With the tree pane active, the item commands act on the tree's folder; with the list active
// and nothing selected there, they are greyed.
TEST_F(RemoteNetTest, ItemCommandsActOnTheTreeFolderWhileTheTreeIsActive)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    ScriptedPrompts prompts({}, IDOK);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    RemoteDocument* document = OpenLoop(frame, list);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->ChangeDirectory("pub"));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && Names(list) == "readme.txt"; })) << Names(list);

    frame->SetActiveView(list);
    ASSERT_EQ(::SendMessageA(list->GetSafeHwnd(), LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_TRUE(Greyed(ID_EDIT_COPY_PATH));
    frame->SetActiveView(static_cast<CView*>(frame->GetTreeView()));
    EXPECT_FALSE(Greyed(ID_EDIT_COPY_PATH));
    const std::vector<FileSystemCacheNode*> items = document->GetSelectedItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], document->GetShownFolder());
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    Command(ID_EDIT_COPY_PATH);
    testenv::pump_idle();
    EXPECT_EQ(shelltest::ClipboardText(), ServerHome() + "/pub");
    Command(ID_EDIT_COPY_URL);
    testenv::pump_idle();
    EXPECT_EQ(shelltest::ClipboardText(), "ftp://127.0.0.1:" + std::to_string(m_port) + ServerHome() + "/pub");
    EXPECT_TRUE(prompts.requests().empty()) << static_cast<LPCSTR>(prompts.requests()[0].text);
}

// A session's "Initial Local Directory" is shown in the local window when the session opens.
TEST_F(RemoteNetTest, SessionShowsItsInitialLocalDirectory)
{
    const std::string local = m_folder + "\\session-local";
    ::CreateDirectoryA(local.c_str(), nullptr);
    ASSERT_TRUE(Start());
    SaveSession("Loop", local);
    ScriptedPrompts prompts({}, IDOK);
    auto* localDocument = dynamic_cast<LocalDocument*>(m_app->GetLocalDocument());
    ASSERT_NE(localDocument, nullptr);
    EXPECT_NE(lstrcmpiA(localDocument->GetFolderPathForSaving(), local.c_str()), 0);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    ASSERT_NE(OpenLoop(frame, list), nullptr);
    EXPECT_EQ(lstrcmpiA(localDocument->GetFolderPathForSaving(), local.c_str()), 0)
        << static_cast<LPCSTR>(localDocument->GetFolderPathForSaving());
}

// Create Directory, Manual Download and Manual Upload need the connection: greyed while
// disconnected. A refused directory shows the server's reply.
TEST_F(RemoteNetTest, ConnectionCommandsAndTheServersReplyToMakeDirectory)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    ScriptedPrompts prompts({}, IDOK);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    RemoteDocument* document = OpenLoop(frame, list);
    ASSERT_NE(document, nullptr);
    const UINT commands[] = { ID_FILE_CREATE_DIRECTORY, ID_FILE_MANUAL_DOWNLOAD, ID_FILE_MANUAL_UPLOAD };
    for (UINT id : commands)
        EXPECT_FALSE(Greyed(id)) << id;

    // Anonymous users may not make folders here.
    ASSERT_EQ(document->MakeDirectory("refused"), kRequestStarted);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && !prompts.requests().empty(); }));
    const std::string text = static_cast<LPCSTR>(prompts.requests()[0].text);
    EXPECT_EQ(text.rfind("Create directory failed!\n\n550 ", 0), 0u) << text;

    document->Disconnect();
    ASSERT_TRUE(testenv::pump_until_settled([&] { return !document->IsConnected() && Idle(document); }));
    for (UINT id : commands)
        EXPECT_TRUE(Greyed(id)) << id;
}

// The window's own items dragged onto another of its folders: Copy copies them within the
// server, Move Here (the right-button drop menu) moves one there; never onto their own folder
// or into themselves.
TEST_F(RemoteNetTest, OwnItemsCopyAndMoveIntoAnotherFolder)
{
    ASSERT_TRUE(Start());
    SaveSession("Loop");
    std::string work;
    const std::string folder = MakeWorkFolder("own", work);
    ::CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    std::ofstream(folder + "\\a.txt", std::ios::binary) << "alpha\r\n";
    std::ofstream(folder + "\\b.txt", std::ios::binary) << "beta";
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    m_app->GetGlobalConfiguration()->m_transferType.m_value = 2;  // binary, without asking
    ScriptedPrompts prompts({}, IDOK);
    ExplorerTriFrame* frame = nullptr;
    ExplorerListView* list = nullptr;
    RemoteDocument* document = OpenWorkFolder(work, 3, frame, list);
    ASSERT_NE(document, nullptr);
    auto node = [&](const char* name) { return list->GetRowItem(RowOf(list, name)); };
    auto dataOf = [&](FileSystemCacheNode* item, COleDataObject& data) {
        COleDataSource* source = document->CreateDataSource({ item });
        ASSERT_NE(source, nullptr);
        source->AddRef();
        data.Attach(source);
    };

    COleDataObject a;
    dataOf(node("a.txt"), a);
    EXPECT_EQ(document->GetDropMenuIndex(&a), 4);
    EXPECT_EQ(document->GetRemoteDropEffect(&a, document->GetShownFolder()), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(document->GetRemoteDropEffect(&a, node("b.txt")), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(document->GetRemoteDropEffect(&a, node("sub")), static_cast<DWORD>(DROPEFFECT_COPY));
    COleDataObject sub;
    dataOf(node("sub"), sub);
    EXPECT_EQ(document->GetRemoteDropEffect(&sub, node("sub")), static_cast<DWORD>(DROPEFFECT_NONE));

    // A left-button drop copies.
    ASSERT_TRUE(document->Drop(node("sub"), &a, 0));
    ASSERT_TRUE(testenv::pump_until_settled([&] {
        return ::FindWindowExA(m_main->m_hWndMDIClient, nullptr, TransferFrame::kWindowClass, nullptr) == nullptr &&
               document->GetTransferCount() == 0 && Idle(document) && document->IsConnected();
    })) << static_cast<LPCSTR>(document->GetStatusText());
    EXPECT_EQ(read(folder + "\\sub\\a.txt"), "alpha\r\n");
    EXPECT_EQ(read(folder + "\\a.txt"), "alpha\r\n");

    // Move Here from the drop menu.
    COleDataObject b;
    dataOf(node("b.txt"), b);
    testenv::DialogDriver driver;
    driver.WaitUntil([](testenv::DialogDriver&) { return ::FindWindowA("#32768", nullptr) != nullptr; }, "drop menu")
        .PickMenuItem("Move Here");
    UINT command = 0;
    driver.Run([&] {
        command = document->ShowDropMenu(m_main->m_hWnd, &b, node("sub"), POINT{ 300, 300 });
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(command, static_cast<UINT>(ID_REMOTE_DROP_MOVE_HERE));
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Idle(document) && RowOf(list, "b.txt") < 0; })) << Names(list);
    EXPECT_EQ(read(folder + "\\sub\\b.txt"), "beta");
    EXPECT_EQ(::GetFileAttributesA((folder + "\\b.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(prompts.requests().empty()) << static_cast<LPCSTR>(prompts.requests()[0].text);
    shelltest::DeleteTree(folder);
}

}  // namespace
