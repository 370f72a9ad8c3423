// The Connect dialog on a seeded session database under the dialog driver: the saved path
// preselected and sessions loaded only on expansion, the root's protections, rename refusals,
// the selection after Delete, Cut and Paste through the OLE clipboard, pick mode, resizing,
// info tips, New Session on a never-expanded folder, Import through the file dialog, and what
// closing stores.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "connect_dialog.h"
#include "new_session_wizard.h"
#include "database_fixture.h"
#include "framework/commdialogs.h"
#include "framework/oledata.h"
#include "session_dialogs_ids.h"
#include "testing/dialog_driver.h"
#include "testing/key_input.h"
#include "testing/screenshot.h"

namespace {

// Message boxes go to the running driver; dialogs named in answers are answered by the given
// function instead of being shown; other dialogs are shown for the driver.
class RoutedPrompts
{
public:
    using Answer = std::function<int(const PromptRequest&)>;
    explicit RoutedPrompts(std::function<int(const PromptRequest&)> dialogs = {}) : m_dialogs(std::move(dialogs))
    {
        m_previous = SetPromptHandler([this](const PromptRequest& request) {
            if (request.kind == PromptKind::Dialog && m_dialogs) {
                const int answer = m_dialogs(request);
                if (answer != kPromptShowReal)
                    return answer;
            }
            testenv::DialogDriver* driver = testenv::DialogDriver::Active();
            if (driver == nullptr)
                return kPromptShowReal;
            testenv::DialogDriver::Prompt prompt;
            prompt.text = static_cast<LPCSTR>(request.text);
            prompt.type = request.type;
            prompt.id = request.id;
            prompt.isDialog = request.kind == PromptKind::Dialog;
            const int answer = driver->AnswerPrompt(prompt);
            return answer == testenv::DialogDriver::kShowReal ? kPromptShowReal : answer;
        });
    }
    ~RoutedPrompts() { SetPromptHandler(std::move(m_previous)); }

private:
    std::function<int(const PromptRequest&)> m_dialogs;
    PromptHandler m_previous;
};

class ConnectTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        OleInitialize(nullptr);
        InitCommonControls();
        // Work/ (Inner/ (Deep), A, B, C), Empty/, Top
        m_work = MakeFolder(0, "Work");
        m_inner = MakeFolder(m_work, "Inner");
        m_deep = MakeSession(m_inner, "Deep", "deep.example");
        m_a = MakeSession(m_work, "A", "a.example");
        m_b = MakeSession(m_work, "B", "b.example");
        m_c = MakeSession(m_work, "C", "c.example");
        m_empty = MakeFolder(0, "Empty");
        m_top = MakeSession(0, "Top", "top.example");
        CKeyRegistry::Shutdown();
    }
    void TearDown() override
    {
        OleUninitialize();
        DatabaseTest::TearDown();
    }
    GlobalConfiguration& Global() { return *app().GetGlobalConfiguration(); }

    INT_PTR Run(testenv::DialogDriver& driver, ConnectDialog& dialog, RoutedPrompts::Answer dialogs = {})
    {
        RoutedPrompts prompts(std::move(dialogs));
        const INT_PTR result = driver.Run([&] { return dialog.DoModal(); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        return result;
    }

    DWORD m_work = 0, m_inner = 0, m_deep = 0, m_a = 0, m_b = 0, m_c = 0, m_empty = 0, m_top = 0;
};

HWND TreeOf(testenv::DialogDriver& d)
{
    return GetDlgItem(d.Dialog(), IDC_SESSION_TREE);
}

std::string ItemText(HWND tree, HTREEITEM item)
{
    char text[256] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

std::string SelectedText(testenv::DialogDriver& d)
{
    HWND tree = TreeOf(d);
    return ItemText(tree, TreeView_GetSelection(tree));
}

// The children's texts of an item.
std::vector<std::string> ChildTexts(HWND tree, HTREEITEM item)
{
    std::vector<std::string> texts;
    for (HTREEITEM c = TreeView_GetChild(tree, item); c != nullptr; c = TreeView_GetNextSibling(tree, c))
        texts.push_back(ItemText(tree, c));
    return texts;
}

HTREEITEM Child(HWND tree, HTREEITEM parent, const std::string& name)
{
    for (HTREEITEM c = TreeView_GetChild(tree, parent); c != nullptr; c = TreeView_GetNextSibling(tree, c))
        if (ItemText(tree, c) == name)
            return c;
    return nullptr;
}

bool ToolEnabled(testenv::DialogDriver& d, int id)
{
    HWND bar = GetDlgItem(d.Dialog(), IDR_CONNECT_TOOLBAR);
    return SendMessageA(bar, TB_ISBUTTONENABLED, id, 0) != 0;
}

bool ToolPresent(testenv::DialogDriver& d, int id)
{
    HWND bar = GetDlgItem(d.Dialog(), IDR_CONNECT_TOOLBAR);
    return SendMessageA(bar, TB_COMMANDTOINDEX, id, 0) >= 0;
}

void Select(testenv::DialogDriver& d, std::vector<std::string> path)
{
    HWND tree = TreeOf(d);
    HTREEITEM item = TreeView_GetRoot(tree);
    for (const std::string& part : path) {
        TreeView_Expand(tree, item, TVE_EXPAND);
        item = Child(tree, item, part);
        ASSERT_NE(nullptr, item) << part;
    }
    TreeView_SelectItem(tree, item);
}

void Command(testenv::DialogDriver& d, int id)
{
    PostMessageA(d.Dialog(), WM_COMMAND, id, 0);
}

// Renames the selected item in place as a user would: edit, type, Enter.
void RenameSelected(testenv::DialogDriver& d, const std::string& text)
{
    HWND tree = TreeOf(d);
    SetFocus(tree);
    HWND edit = TreeView_EditLabel(tree, TreeView_GetSelection(tree));
    ASSERT_NE(nullptr, edit);
    SetWindowTextA(edit, text.c_str());
    // Ends inside the dialog's loop, where the driver answers the message boxes it brings.
    PostMessageA(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
}

RECT ControlRect(HWND dialog, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

// The saved expand path is walked and selected; folders are in the tree from the start, sessions
// only once their folder was expanded; the root cannot be cut, copied, deleted or renamed.
TEST_F(ConnectTest, OpensOnSavedPathFoldersFirst)
{
    Global().m_connectDialogExpandPath.Set("/Work/Inner/Deep");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [&](testenv::DialogDriver& d) {
                HWND tree = TreeOf(d);
                EXPECT_EQ("Deep", SelectedText(d));
                HTREEITEM root = TreeView_GetRoot(tree);
                EXPECT_EQ("FTP Sites", ItemText(tree, root));
                EXPECT_EQ((std::vector<std::string>{ "Empty", "Work", "Top" }), ChildTexts(tree, root));
                HTREEITEM empty = Child(tree, root, "Empty");
                EXPECT_TRUE(ChildTexts(tree, empty).empty());
                EXPECT_TRUE(d.IsEnabled(IDC_CONNECT));
                EXPECT_TRUE(ToolEnabled(d, 2002));
                EXPECT_FALSE(ToolEnabled(d, 2005)) << "Paste waits for Cut or Copy";
                testenv::save_screenshot(d.Dialog(), "connect-dialog");
                // The root: no cut, copy, delete, connect, and no rename.
                TreeView_SelectItem(tree, root);
                EXPECT_FALSE(ToolEnabled(d, 2003));
                EXPECT_FALSE(ToolEnabled(d, 2004));
                EXPECT_FALSE(ToolEnabled(d, 2006));
                EXPECT_FALSE(d.IsEnabled(IDC_CONNECT));
                SetFocus(tree);
                EXPECT_EQ(nullptr, TreeView_EditLabel(tree, root));
            },
            "opened")
        .Check([](testenv::DialogDriver& d) { PostMessageA(d.Dialog(), WM_COMMAND, 2006, 0); }, "delete root")
        .Check([](testenv::DialogDriver& d) { PostMessageA(d.Dialog(), WM_COMMAND, 2003, 0); }, "cut root")
        .Check([](testenv::DialogDriver& d) { EXPECT_FALSE(ToolEnabled(d, 2005)); }, "nothing cut")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Work", "A" }); }, "pick A")
        .Click(IDC_CONNECT)
        .ExpectClosed();
    EXPECT_EQ(IDOK, Run(driver, dialog));
    EXPECT_STREQ("A", result.m_name);
    EXPECT_STREQ("a.example", result.m_hostAddress);
    EXPECT_STREQ("/Work/A", CString(Global().m_connectDialogExpandPath)) << "closing stores the selection";
    EXPECT_NE(0u, Find("/Work/A"));
}

// A saved path naming a deleted session selects the root.
TEST_F(ConnectTest, MissingSavedPathSelectsRoot)
{
    Global().m_connectDialogExpandPath.Set("/Work/Gone");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("FTP Sites", SelectedText(d)); }, "root")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, Run(driver, dialog));
}

// Rename in place: blank and "/" texts are refused with their messages, a sibling's name with the
// failure text; each time the item keeps its stored name. A good name is stored trimmed.
TEST_F(ConnectTest, RenameRefusals)
{
    Global().m_connectDialogExpandPath.Set("/Work/A");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check([](testenv::DialogDriver& d) { RenameSelected(d, "   "); }, "blank")
        .ExpectPrompt("Folder/Session name must be non-empty.", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("A", SelectedText(d)); }, "kept 1")
        .Check([](testenv::DialogDriver& d) { RenameSelected(d, "x/y"); }, "slash")
        .ExpectPrompt("Folder/Session name cannot contain: '/'", IDOK)
        .Check([](testenv::DialogDriver& d) { RenameSelected(d, "B"); }, "sibling")
        .ExpectPrompt("ERROR: session rename failed", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("A", SelectedText(d)); }, "kept 2")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Work", "Inner" }); }, "folder")
        .Check([](testenv::DialogDriver& d) { RenameSelected(d, "Empty"); }, "name used in another folder")
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "Empty"; }, "renamed folder")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Work", "A" }); }, "A again")
        .Check([](testenv::DialogDriver& d) { RenameSelected(d, "  Alpha "); }, "good")
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "Alpha"; }, "renamed")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    EXPECT_NE(0u, Find("/Work/Alpha"));
    EXPECT_NE(0u, Find("/Work/B"));
    EXPECT_NE(0u, Find("/Work/Empty/Deep")) << "renaming Inner to Empty inside Work is allowed";
}

// Delete asks, then selects the next sibling, else the previous one, else the parent.
TEST_F(ConnectTest, DeleteSelectsNextPreviousParent)
{
    Global().m_connectDialogExpandPath.Set("/Work/B");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check([](testenv::DialogDriver& d) { Command(d, 2006); }, "delete B")
        .ExpectPrompt("Are you sure you want to delete this session?", IDYES)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("C", SelectedText(d)); }, "next")
        .Check([](testenv::DialogDriver& d) { Command(d, 2006); }, "delete C")
        .ExpectPrompt("Are you sure you want to delete this session?", IDYES)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("A", SelectedText(d)); }, "previous")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Work", "Inner", "Deep" }); }, "deep")
        .Check([](testenv::DialogDriver& d) { Command(d, 2006); }, "delete Deep")
        .ExpectPrompt("Are you sure you want to delete this session?", IDYES)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("Inner", SelectedText(d)); }, "parent")
        .Check([](testenv::DialogDriver& d) { Command(d, 2006); }, "delete Inner: No")
        .ExpectPrompt("Are you sure you want to delete this folder and all of its contents?", IDNO)
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    EXPECT_EQ(0u, Find("/Work/B"));
    EXPECT_EQ(0u, Find("/Work/C"));
    EXPECT_EQ(0u, Find("/Work/Inner/Deep"));
    EXPECT_NE(0u, Find("/Work/Inner"));
}

// Cut and Paste through the OLE clipboard moves a session into another folder; Copy and Paste
// into the session's own folder makes "Copy of"; the clipboard block is the 20-byte record.
TEST_F(ConnectTest, CutCopyPasteThroughClipboard)
{
    Global().m_connectDialogExpandPath.Set("/Work/A");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check([](testenv::DialogDriver& d) { Command(d, 2003); }, "cut A")
        .Check(
            [&](testenv::DialogDriver& d) {
                EXPECT_TRUE(ToolEnabled(d, 2005));
                const UINT format = RegisterClipboardFormatA("FolderTree");
                ASSERT_TRUE(OpenClipboard(d.Dialog()));
                HANDLE block = GetClipboardData(format);
                ASSERT_NE(nullptr, block);
                EXPECT_EQ(20u, GlobalSize(block));
                const auto* words = static_cast<const uint32_t*>(GlobalLock(block));
                EXPECT_EQ(m_a, words[1]);
                EXPECT_EQ(m_work, words[2]);
                EXPECT_EQ(0u, words[3]);
                EXPECT_EQ(1u, words[4]);
                GlobalUnlock(block);
                CloseClipboard();
                HWND tree = TreeOf(d);
                EXPECT_TRUE(TreeView_GetItemState(tree, TreeView_GetSelection(tree), TVIS_CUT) & TVIS_CUT);
            },
            "on the clipboard")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Empty" }); }, "target")
        .Check([](testenv::DialogDriver& d) { Command(d, 2005); }, "paste")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("A", SelectedText(d));
                HWND tree = TreeOf(d);
                EXPECT_EQ("Empty", ItemText(tree, TreeView_GetParent(tree, TreeView_GetSelection(tree))));
                EXPECT_EQ(nullptr, Child(tree, Child(tree, TreeView_GetRoot(tree), "Work"), "A"));
                EXPECT_FALSE(ToolEnabled(d, 2005));
            },
            "moved")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Work", "B" }); }, "B")
        .Check([](testenv::DialogDriver& d) { Command(d, 2004); }, "copy B")
        .Check([](testenv::DialogDriver& d) { Command(d, 2005); }, "paste on B")
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("Copy of B", SelectedText(d)); }, "copied")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    EXPECT_EQ(0u, Find("/Work/A"));
    EXPECT_EQ(m_a, Find("/Empty/A") != 0 ? m_a : 0u);
    EXPECT_NE(0u, Find("/Work/Copy of B"));
}

// Pick mode: "OK" and "Cancel", the startup box hidden and the details box in its place, no
// Connect on the toolbar; OK picks the session; the expand path is not stored.
TEST_F(ConnectTest, PickMode)
{
    Global().m_connectDialogExpandPath.Set("/Top");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    dialog.SetPickMode("/Work/B", TRUE);
    testenv::DialogDriver driver;
    RECT startupPlace = {};
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [&](testenv::DialogDriver& d) {
                EXPECT_EQ("B", SelectedText(d));
                EXPECT_EQ("OK", d.Text(IDC_CONNECT));
                EXPECT_EQ("Cancel", d.Text(IDCANCEL));
                EXPECT_FALSE(d.IsVisible(IDC_SHOW_ON_STARTUP));
                EXPECT_TRUE(d.IsVisible(IDC_SHOW_DETAILS));
                startupPlace = ControlRect(d.Dialog(), IDC_SHOW_ON_STARTUP);
                const RECT details = ControlRect(d.Dialog(), IDC_SHOW_DETAILS);
                EXPECT_EQ(startupPlace.top, details.top);
                EXPECT_FALSE(ToolPresent(d, 2000));
                EXPECT_TRUE(ToolPresent(d, 2001));
                testenv::save_screenshot(d.Dialog(), "connect-dialog-pick");
            },
            "pick mode")
        .Click(IDC_CONNECT)
        .ExpectClosed();
    EXPECT_EQ(IDOK, Run(driver, dialog));
    EXPECT_STREQ("B", result.m_name);
    EXPECT_STREQ("/Top", CString(Global().m_connectDialogExpandPath));
}

// Resizing moves and stretches by the layout table; the minimum track size; closing stores the
// placement, which the next dialog opens with.
TEST_F(ConnectTest, ResizeLayoutAndPlacement)
{
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    RECT tree0 = {}, connect0 = {}, details0 = {}, bar0 = {};
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [&](testenv::DialogDriver& d) {
                tree0 = ControlRect(d.Dialog(), IDC_SESSION_TREE);
                connect0 = ControlRect(d.Dialog(), IDC_CONNECT);
                details0 = ControlRect(d.Dialog(), IDC_SHOW_DETAILS);
                bar0 = ControlRect(d.Dialog(), IDR_CONNECT_TOOLBAR);
                RECT w = {};
                GetWindowRect(d.Dialog(), &w);
                SetWindowPos(d.Dialog(), nullptr, 0, 0, w.right - w.left + 60, w.bottom - w.top + 40,
                             SWP_NOMOVE | SWP_NOZORDER);
            },
            "grow")
        .Check(
            [&](testenv::DialogDriver& d) {
                const RECT tree = ControlRect(d.Dialog(), IDC_SESSION_TREE);
                const RECT connect = ControlRect(d.Dialog(), IDC_CONNECT);
                const RECT details = ControlRect(d.Dialog(), IDC_SHOW_DETAILS);
                const RECT bar = ControlRect(d.Dialog(), IDR_CONNECT_TOOLBAR);
                EXPECT_EQ(tree0.left, tree.left);
                EXPECT_EQ(tree0.right + 60, tree.right);
                EXPECT_EQ(tree0.bottom + 40, tree.bottom);
                EXPECT_EQ(connect0.left + 60, connect.left);
                EXPECT_EQ(connect0.top + 40, connect.top);
                EXPECT_EQ(details0.left, details.left);
                EXPECT_EQ(details0.top + 40, details.top);
                RECT client = {};
                GetClientRect(d.Dialog(), &client);
                EXPECT_GE(bar.right, client.right - 2) << "the toolbar spans the dialog";
                (void)bar0;
                MINMAXINFO info = {};
                SendMessageA(d.Dialog(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
                RECT units = { 0, 0, 230, 125 };
                MapDialogRect(d.Dialog(), &units);
                EXPECT_GE(info.ptMinTrackSize.x, units.right);
                EXPECT_EQ(units.bottom, info.ptMinTrackSize.y);
            },
            "layout")
        .Check(
            [](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "connect-dialog-resized"); },
            "picture (a step later: painted)")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    const RECT saved = Global().m_connectDialogSize.m_placement.rcNormalPosition;
    EXPECT_GT(saved.right - saved.left, 0);

    ConnectDialog again(result);
    testenv::DialogDriver second;
    second.WaitDialogId(IDD_CONNECT)
        .Check(
            [&](testenv::DialogDriver& d) {
                RECT w = {};
                GetWindowRect(d.Dialog(), &w);
                EXPECT_EQ(saved.right - saved.left, w.right - w.left);
                EXPECT_EQ(saved.bottom - saved.top, w.bottom - w.top);
            },
            "size kept")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(second, again);
}

// Info tips: with details on, a session's tip is its host and description; folders get none.
TEST_F(ConnectTest, InfoTips)
{
    {
        SessionDatabase db;
        SessionConfiguration a(0);
        db.LoadSession(m_a, a);
        a.m_description = "first site";
        ASSERT_TRUE(db.UpdateSession(a));
    }
    CKeyRegistry::Shutdown();
    Global().m_showDetailOnTooltip.Set(1);
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    auto tipOf = [](testenv::DialogDriver& d, DWORD key) {
        char text[256] = "";
        NMTVGETINFOTIPA tip = {};
        tip.hdr.hwndFrom = TreeOf(d);
        tip.hdr.idFrom = IDC_SESSION_TREE;
        tip.hdr.code = TVN_GETINFOTIPA;
        tip.pszText = text;
        tip.cchTextMax = sizeof text;
        tip.lParam = key;
        SendMessageA(d.Dialog(), WM_NOTIFY, IDC_SESSION_TREE, reinterpret_cast<LPARAM>(&tip));
        return std::string(text);
    };
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [&](testenv::DialogDriver& d) {
                EXPECT_EQ(BST_CHECKED, d.CheckState(IDC_SHOW_DETAILS));
                EXPECT_EQ("Host Address: a.example\r\nDescription: first site", tipOf(d, m_a));
                EXPECT_EQ("Host Address: b.example", tipOf(d, m_b));
                EXPECT_EQ("", tipOf(d, m_work));
            },
            "tips")
        .SetCheck(IDC_SHOW_DETAILS, BST_UNCHECKED)
        .Check([&](testenv::DialogDriver& d) { EXPECT_EQ("", tipOf(d, m_a)); }, "off")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    EXPECT_EQ(0, static_cast<int>(Global().m_showDetailOnTooltip)) << "the box writes its setting when clicked";
}

// New Session on a folder never expanded shows its sessions and the new one once; the sheet is
// answered through the prompt seam with its preset name.
TEST_F(ConnectTest, NewSessionOnNeverExpandedFolder)
{
    Global().m_connectDialogExpandPath.Set("");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [](testenv::DialogDriver& d) {
                HWND tree = TreeOf(d);
                HTREEITEM work = Child(tree, TreeView_GetRoot(tree), "Work");
                EXPECT_EQ(std::vector<std::string>{ "Inner" }, ChildTexts(tree, work)) << "sessions not loaded";
                TreeView_SelectItem(tree, work);
            },
            "select Work")
        .Check([](testenv::DialogDriver& d) { Command(d, 2001); }, "new session")
        .WaitUntil(
            [](testenv::DialogDriver& d) { return SelectedText(d) == "New Session"; },
            "new item selected")
        .Check(
            [](testenv::DialogDriver& d) {
                HWND tree = TreeOf(d);
                HTREEITEM work = Child(tree, TreeView_GetRoot(tree), "Work");
                EXPECT_EQ((std::vector<std::string>{ "Inner", "A", "B", "C", "New Session" }), ChildTexts(tree, work));
            },
            "once")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog, [](const PromptRequest& request) {
        if (request.text == "NewSessionWizard") {
            SessionConfiguration& record = static_cast<NewSessionWizard*>(request.subject)->Configuration();
            record.m_name = "New Session";
            return ID_WIZFINISH;
        }
        return request.text == "SessionConfigurationDlg" ? IDOK : kPromptShowReal;
    });
    EXPECT_NE(0u, Find("/Work/New Session"));
}

// Import Session Data through the file dialog (answered through the prompt seam): a WS_FTP file
// becomes "WS_FTP Sites" under the selected folder, selected and expanded.
TEST_F(ConnectTest, ImportThroughFileDialog)
{
    const std::string ini = m_folder + "\\sites.ini";
    FILE* f = fopen(ini.c_str(), "wb");
    fputs("[Imported]\r\nHOST=imported.example\r\n", f);
    fclose(f);
    Global().m_connectDialogExpandPath.Set("/Empty");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check([](testenv::DialogDriver& d) { Command(d, 2008); }, "import")
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "WS_FTP Sites"; }, "imported")
        .Check(
            [](testenv::DialogDriver& d) {
                HWND tree = TreeOf(d);
                EXPECT_EQ(std::vector<std::string>{ "Imported" }, ChildTexts(tree, TreeView_GetSelection(tree)));
            },
            "contents")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog, [&](const PromptRequest& request) {
        if (request.text != "CFileDialog")
            return kPromptShowReal;
        static_cast<CFileDialog*>(request.subject)->SetResultPath(ini.c_str());
        return IDOK;
    });
    EXPECT_NE(0u, Find("/Empty/WS_FTP Sites/Imported"));
}

namespace {

// The client point of an item's label in the tree.
CPoint ItemPoint(HWND tree, HTREEITEM item)
{
    RECT r = {};
    TreeView_GetItemRect(tree, item, &r, TRUE);
    return CPoint(r.left + 3, (r.top + r.bottom) / 2);
}

}  // namespace

// The drop side of a drag inside the tree, fed the "FolderTree" data a drag of session A
// carries: effects by target and keys (a plain drag moves, Ctrl copies, nothing onto the source's
// own folder), the drop highlight, then a plain drop that moves A and a Ctrl drop that copies B.
TEST_F(ConnectTest, DropMovesAndCopies)
{
    Global().m_connectDialogExpandPath.Set("/Work/A");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    const CLIPFORMAT format = AfxRegisterClipboardFormat(kFolderTreeFormat);
    auto dataFor = [&](DWORD key, DWORD parent) {
        FolderTreeRecord record;
        record.keyId = key;
        record.parentKeyId = parent;
        record.moveFlag = 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof record);
        memcpy(GlobalLock(block), &record, sizeof record);
        GlobalUnlock(block);
        auto* source = new COleDataSource;
        source->CacheGlobalData(format, block);
        return source;
    };
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [&](testenv::DialogDriver& d) {
                HWND tree = TreeOf(d);
                HTREEITEM root = TreeView_GetRoot(tree);
                HTREEITEM empty = Child(tree, root, "Empty");
                HTREEITEM work = Child(tree, root, "Work");
                COleDataSource* source = dataFor(m_a, m_work);
                COleDataObject data;
                data.Attach(static_cast<IDataObject*>(source), FALSE);
                EXPECT_EQ(DROPEFFECT_MOVE, dialog.DragOver(&data, MK_LBUTTON, ItemPoint(tree, empty)));
                EXPECT_EQ(empty, TreeView_GetDropHilight(tree));
                EXPECT_EQ(DROPEFFECT_COPY, dialog.DragOver(&data, MK_LBUTTON | MK_CONTROL, ItemPoint(tree, empty)));
                EXPECT_EQ(DROPEFFECT_NONE, dialog.DragOver(&data, MK_LBUTTON, ItemPoint(tree, work)));
                EXPECT_EQ(DROPEFFECT_NONE, dialog.DragOver(&data, MK_LBUTTON, ItemPoint(tree, Child(tree, work, "B"))));
                dialog.DragOver(&data, MK_LBUTTON, ItemPoint(tree, empty));
                EXPECT_TRUE(dialog.Drop(&data, DROPEFFECT_MOVE, ItemPoint(tree, empty)));
                EXPECT_EQ(nullptr, TreeView_GetDropHilight(tree));
                EXPECT_EQ("A", SelectedText(d));
                EXPECT_EQ(nullptr, Child(tree, work, "A"));
                data.Release();
                delete source;

                COleDataSource* second = dataFor(m_b, m_work);
                COleDataObject copy;
                copy.Attach(static_cast<IDataObject*>(second), FALSE);
                HTREEITEM target = Child(tree, root, "Empty");
                EXPECT_EQ(DROPEFFECT_COPY, dialog.DragOver(&copy, MK_LBUTTON | MK_CONTROL, ItemPoint(tree, target)));
                EXPECT_TRUE(dialog.Drop(&copy, DROPEFFECT_COPY, ItemPoint(tree, target)));
                EXPECT_EQ("B", SelectedText(d));
                EXPECT_NE(nullptr, Child(tree, work, "B"));
                copy.Release();
                delete second;
            },
            "drops")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    EXPECT_NE(0u, Find("/Empty/A"));
    EXPECT_EQ(0u, Find("/Work/A"));
    EXPECT_NE(0u, Find("/Empty/B"));
    EXPECT_NE(0u, Find("/Work/B"));
}

namespace {

// Input as a user's hand gives it, through the system's input queue: the pointer to a client
// point of a window (absolute, on the desktop), the left button, a key.
void MouseTo(HWND window, CPoint client)
{
    POINT p = { client.x, client.y };
    ClientToScreen(window, &p);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

// The left button pressed or let go; with a window, at its client point (the event carries the
// point, so a late pointer motion cannot move the press or the drop elsewhere).
void LeftButton(bool down, HWND window = nullptr, CPoint client = CPoint(0, 0))
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    if (window != nullptr) {
        POINT p = { client.x, client.y };
        ClientToScreen(window, &p);
        in.mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        in.mi.dwFlags |= MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    SendInput(1, &in, sizeof in);
}

void Key(WORD vk, bool down)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof in);
}

// True when the pointer is at the client point of the window.
bool PointerAt(HWND window, CPoint client)
{
    POINT p = { client.x, client.y };
    ClientToScreen(window, &p);
    POINT at = {};
    GetCursorPos(&at);
    return at.x == p.x && at.y == p.y;
}

HTREEITEM ItemAt(HWND tree, const std::vector<std::string>& path)
{
    HTREEITEM item = TreeView_GetRoot(tree);
    for (const std::string& part : path) {
        if (item != nullptr)
            item = Child(tree, item, part);
    }
    return item;
}

// A drag left hanging by a failed step (the button held inside the tree's or the system's drag
// loop, which the driver's Cancel cannot end) is let go once the driver has given up: the button
// and Ctrl go up, which ends the drag, so the driver's report comes out. Only then: a slow but
// sound run is never cut short, and no key of the watchdog's reaches the next test's dialog.
class DragWatchdog
{
public:
    explicit DragWatchdog(const testenv::DialogDriver& driver)
        : m_driver(driver), m_done(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = CreateThread(nullptr, 0, &DragWatchdog::Watch, this, 0, nullptr);
    }
    ~DragWatchdog()
    {
        SetEvent(m_done);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_done);
    }

private:
    static DWORD WINAPI Watch(void* self)
    {
        auto* watchdog = static_cast<DragWatchdog*>(self);
        while (WaitForSingleObject(watchdog->m_done, 100) == WAIT_TIMEOUT) {
            if (!watchdog->m_driver.GaveUp())
                continue;
            // The driver's own cancel first; then the held input.
            if (WaitForSingleObject(watchdog->m_done, 2000) == WAIT_TIMEOUT) {
                LeftButton(false);
                Key(VK_CONTROL, false);
            }
            break;
        }
        return 0;
    }
    const testenv::DialogDriver& m_driver;
    HANDLE m_done;
    HANDLE m_thread;
};

}  // namespace

// Real drags with the mouse: session A dragged onto the folder Empty moves there; session B
// dragged there with Ctrl held is copied; the dragged item's image follows the pointer. The pointer and buttons go through the input queue, the
// tree starts the drag and the system's drag loop calls the tree's drop target; every step waits
// on what it caused (the pointer's place, the drop highlight, the tree), never on time.
TEST_F(ConnectTest, MouseDragMovesAndCtrlDragCopies)
{
    Global().m_connectDialogExpandPath.Set("/Work/A");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    // A drag is many round trips through Wine's input and drag loops: on a loaded machine a step
    // can take far longer than the default bound.
    driver.SetStepTimeout(60000);
    // Wine turns pointer motion it sent to the X server back into input now and then, a while
    // later: the pointer may land on an earlier place again (a drag that does not start, or a
    // drop beside the target), and Wine takes the modifier keys' state from the X server with
    // every motion, where SendInput never pressed Ctrl. So each wait puts back what it waits for
    // (the pointer, Ctrl) until the dialog shows the state the next step needs.
    auto pointerOn = [](const std::vector<std::string>& path) {
        return [path](testenv::DialogDriver& d) {
            HWND tree = TreeOf(d);
            const CPoint point = ItemPoint(tree, ItemAt(tree, path));
            if (PointerAt(tree, point))
                return true;
            MouseTo(tree, point);
            return false;
        };
    };
    // One drag: the pointer onto the source, the button down, the pointer onto the target until
    // the target is highlighted, with ctrl the Ctrl key down, the button up.
    auto drag = [&](const std::vector<std::string>& from, const std::vector<std::string>& to, bool ctrl,
                    const std::string& name) {
        driver
            .Check([from](testenv::DialogDriver& d) { TreeView_EnsureVisible(TreeOf(d), ItemAt(TreeOf(d), from)); },
                   name + ": source in view")
            .WaitUntil(pointerOn(from), name + ": pointer on the source")
            .Check(
                [from](testenv::DialogDriver& d) {
                    HWND tree = TreeOf(d);
                    LeftButton(true, tree, ItemPoint(tree, ItemAt(tree, from)));
                },
                name + ": button down")
            .WaitUntil(
                [to, on = pointerOn(to)](testenv::DialogDriver& d) {
                    const bool there = on(d);
                    return there && TreeView_GetDropHilight(TreeOf(d)) == ItemAt(TreeOf(d), to);
                },
                name + ": dragged onto the target");
        if (ctrl) {
            driver.WaitUntil(
                [to, on = pointerOn(to)](testenv::DialogDriver& d) {
                    if ((GetKeyState(VK_CONTROL) & 0x8000) == 0) {
                        Key(VK_CONTROL, true);
                        return false;
                    }
                    return on(d) && TreeView_GetDropHilight(TreeOf(d)) == ItemAt(TreeOf(d), to);
                },
                name + ": Ctrl held over the target");
        }
        // The dragged item's image follows the pointer over the tree.
        driver.Check(
            [name](testenv::DialogDriver& d) {
                POINT at = {}, hotSpot = {};
                EXPECT_NE(nullptr, ImageList_GetDragImage(&at, &hotSpot)) << name;
                testenv::save_screenshot(d.Dialog(), "connect-drag-" + name.substr(0, name.find(' ')));
            },
            name + ": drag image");
        driver.Check(
            [to](testenv::DialogDriver& d) {
                HWND tree = TreeOf(d);
                LeftButton(false, tree, ItemPoint(tree, ItemAt(tree, to)));
            },
            name + ": button up");
    };
    driver.WaitDialogId(IDD_CONNECT);
    drag({ "Work", "A" }, { "Empty" }, false, "plain drag");
    driver.WaitUntil(
        [](testenv::DialogDriver& d) {
            HWND tree = TreeOf(d);
            return ItemAt(tree, { "Empty", "A" }) != nullptr && ItemAt(tree, { "Work", "A" }) == nullptr;
        },
        "A moved");
    driver.Check([](testenv::DialogDriver&) { EXPECT_EQ(nullptr, ImageList_GetDragImage(nullptr, nullptr)); },
                 "no drag image after the drop");
    drag({ "Work", "B" }, { "Empty" }, true, "Ctrl drag");
    // Ctrl is let go once the drop is done: the drag loop reads the keys when it sees the button.
    driver
        .WaitUntil([](testenv::DialogDriver& d) { return ItemAt(TreeOf(d), { "Empty", "B" }) != nullptr; }, "B dropped")
        .Check([](testenv::DialogDriver&) { Key(VK_CONTROL, false); }, "Ctrl up")
        .Check([](testenv::DialogDriver& d) { EXPECT_NE(nullptr, ItemAt(TreeOf(d), { "Work", "B" })) << "copied"; },
               "B copied")
        .Click(IDCANCEL)
        .ExpectClosed();
    {
        DragWatchdog watchdog(driver);
        Run(driver, dialog);
    }
    EXPECT_NE(0u, Find("/Empty/A"));
    EXPECT_EQ(0u, Find("/Work/A"));
    EXPECT_NE(0u, Find("/Empty/B"));
    EXPECT_NE(0u, Find("/Work/B"));
}

namespace {

// Opens an item's context menu as a right click on it does: WM_CONTEXTMENU from the tree at the
// item's point on the screen (the cursor plays no part), posted so that the menu runs inside the
// dialog's loop. An empty path is the root; keyboard: the selected item's menu (Shift+F10).
void OpenMenu(testenv::DialogDriver& d, const std::vector<std::string>& path, bool keyboard = false)
{
    HWND tree = TreeOf(d);
    LPARAM where = -1;
    if (!keyboard) {
        HTREEITEM item = TreeView_GetRoot(tree);
        for (const std::string& part : path) {
            TreeView_Expand(tree, item, TVE_EXPAND);
            item = Child(tree, item, part);
            ASSERT_NE(nullptr, item) << part;
        }
        const CPoint point = ItemPoint(tree, item);
        POINT screen = { point.x, point.y };
        ClientToScreen(tree, &screen);
        where = MAKELPARAM(screen.x, screen.y);
    }
    PostMessageA(d.Dialog(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), where);
}

// The popup menu being tracked (its window visible); null when none is open.
HMENU TrackedMenu()
{
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32768", nullptr); w != nullptr;
         w = FindWindowExA(nullptr, w, "#32768", nullptr)) {
        if (IsWindowVisible(w))
            return reinterpret_cast<HMENU>(SendMessageA(w, MN_GETHMENU, 0, 0));
    }
    return nullptr;
}

// The tracked menu's items: texts without "&", disabled ones marked "(off)", separators "-".
std::vector<std::string> TrackedItems()
{
    std::vector<std::string> items;
    HMENU menu = TrackedMenu();
    for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            items.push_back("-");
            continue;
        }
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string plain;
        for (const char* c = text; *c != '\0'; ++c)
            if (*c != '&')
                plain += *c;
        items.push_back(plain + ((state & (MF_GRAYED | MF_DISABLED)) ? " (off)" : ""));
    }
    return items;
}

bool MenuOpen(testenv::DialogDriver&) { return TrackedMenu() != nullptr; }
bool MenuClosed(testenv::DialogDriver&) { return TrackedMenu() == nullptr; }

std::string ToolTip(testenv::DialogDriver& d, UINT id)
{
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(d.Dialog(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return info.szText;
}

}  // namespace

// Context menus: a session's (Copy chosen from it, nothing to paste before), a folder's (Paste
// now enabled and chosen: the copy lands there), the root's (Delete, Rename, Cut and Copy
// disabled, Paste too once pasted; New Folder chosen), and the selected item's menu from the
// keyboard.
TEST_F(ConnectTest, ContextMenus)
{
    using Items = std::vector<std::string>;
    Global().m_connectDialogExpandPath.Set("/Work/A");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check([](testenv::DialogDriver& d) { OpenMenu(d, { "Work", "A" }); }, "menu of A")
        .WaitUntil(MenuOpen, "session menu")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("A", SelectedText(d)) << "the item clicked is selected";
                EXPECT_EQ(Items({ "Connect", "-", "Edit...", "-", "Cut", "Copy", "Paste (off)", "-", "Delete",
                                  "Rename", "-", "Create Desktop Shortcut..." }),
                          TrackedItems());
                testenv::save_screenshot(GetDesktopWindow(), "connect-session-menu");
            },
            "session items")
        .PickMenuItem("Copy")
        .WaitUntil(MenuClosed, "menu closed")
        .WaitUntil([](testenv::DialogDriver& d) { return ToolEnabled(d, 2005); }, "copied: Paste enabled")
        .Check([](testenv::DialogDriver& d) { OpenMenu(d, { "Empty" }); }, "menu of Empty")
        .WaitUntil(MenuOpen, "folder menu")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("Empty", SelectedText(d));
                EXPECT_EQ(Items({ "New Session...", "New Folder", "-", "Cut", "Copy", "Paste", "-", "Delete",
                                  "Rename", "-", "Import Session Data..." }),
                          TrackedItems());
            },
            "folder items")
        .PickMenuItem("Paste")
        .WaitUntil(MenuClosed, "menu closed 2")
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "A"; }, "pasted into Empty")
        .Check([](testenv::DialogDriver& d) { OpenMenu(d, {}); }, "menu of the root")
        .WaitUntil(MenuOpen, "root menu")
        .Check(
            [](testenv::DialogDriver&) {
                EXPECT_EQ(Items({ "New Session...", "New Folder", "-", "Cut (off)", "Copy (off)", "Paste (off)", "-",
                                  "Delete (off)", "Rename (off)", "-", "Import Session Data..." }),
                          TrackedItems());
            },
            "root items")
        .PickMenuItem("New Folder")
        .WaitUntil(MenuClosed, "menu closed 3")
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "New Folder"; }, "new folder")
        .Check([](testenv::DialogDriver& d) { TreeView_EndEditLabelNow(TreeOf(d), TRUE); }, "leave the name")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Top" }); }, "select Top")
        .Check([](testenv::DialogDriver& d) { OpenMenu(d, {}, true); }, "keyboard menu")
        .WaitUntil(MenuOpen, "menu of the selection")
        .Check([](testenv::DialogDriver&) { EXPECT_EQ("Connect", TrackedItems().at(0)); }, "Top's menu")
        .Check([](testenv::DialogDriver&) { PostMessageA(FindWindowExA(nullptr, nullptr, "#32768", nullptr), WM_KEYDOWN, VK_ESCAPE, 0); },
               "escape")
        .WaitUntil(MenuClosed, "menu closed 4")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    EXPECT_NE(0u, Find("/Empty/A"));
    EXPECT_NE(0u, Find("/Work/A"));
    EXPECT_NE(0u, Find("/New Folder"));
}

// In pick mode a session's menu has no Connect (nor the separator behind it).
TEST_F(ConnectTest, PickModeSessionMenu)
{
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    dialog.SetPickMode("/Work/B", TRUE);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check([](testenv::DialogDriver& d) { OpenMenu(d, { "Work", "B" }); }, "menu of B")
        .WaitUntil(MenuOpen, "session menu")
        .Check([](testenv::DialogDriver&) { EXPECT_EQ("Edit...", TrackedItems().at(0)); }, "no Connect")
        .PickMenuItem("Copy")
        .WaitUntil(MenuClosed, "menu closed")
        .WaitUntil([](testenv::DialogDriver& d) { return ToolEnabled(d, 2005); }, "copied")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, Run(driver, dialog));
}

// Tool tips of the toolbar come from the string table by command id.
TEST_F(ConnectTest, ToolTips)
{
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("Connect", ToolTip(d, 2000));
                EXPECT_EQ("Delete", ToolTip(d, 2006));
                EXPECT_EQ("Create Desktop Shortcut", ToolTip(d, 2009));
                EXPECT_EQ("Import Session Data", ToolTip(d, 2008));
            },
            "tool tips")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
}

namespace {

using testenv::PressKeys;

// The texts of the items of the tree (expanded ones only) that carry the cut mark.
std::vector<std::string> CutItems(HWND tree, HTREEITEM from = nullptr)
{
    std::vector<std::string> cut;
    for (HTREEITEM item = from != nullptr ? from : TreeView_GetRoot(tree); item != nullptr;
         item = TreeView_GetNextSibling(tree, item)) {
        if (TreeView_GetItemState(tree, item, TVIS_CUT) & TVIS_CUT)
            cut.push_back(ItemText(tree, item));
        if (HTREEITEM child = TreeView_GetChild(tree, item)) {
            const std::vector<std::string> below = CutItems(tree, child);
            cut.insert(cut.end(), below.begin(), below.end());
        }
    }
    return cut;
}

}  // namespace

// From the keyboard: Ctrl+X marks a session cut; Delete removes the folder that holds it; Ctrl+C
// and Ctrl+V on another session then copy it, and no item is left marked (the cut item's handle
// went with its folder and is never used again).
TEST_F(ConnectTest, CutItemGoneWithItsFolderFromTheKeyboard)
{
    Global().m_connectDialogExpandPath.Set("/Work/Inner/Deep");
    SessionConfiguration result(0);
    ConnectDialog dialog(result);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONNECT)
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "Deep"; }, "Deep selected")
        .Check(
            [](testenv::DialogDriver& d) {
                SetForegroundWindow(d.Dialog());
                SetFocus(TreeOf(d));
                PressKeys({ VK_CONTROL, 'X' });
            },
            "Ctrl+X")
        .WaitUntil([](testenv::DialogDriver& d) { return CutItems(TreeOf(d)) == std::vector<std::string>{ "Deep" }; },
                   "Deep marked cut")
        .Check([](testenv::DialogDriver&) { PressKeys({ VK_LEFT }); }, "to the folder")
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "Inner"; }, "Inner selected")
        .Check([](testenv::DialogDriver&) { PressKeys({ VK_DELETE }); }, "Delete")
        .ExpectPrompt("Are you sure you want to delete this folder and all of its contents?", IDYES)
        .WaitUntil([](testenv::DialogDriver& d) { return Child(TreeOf(d), TreeView_GetRoot(TreeOf(d)), "Work") != nullptr &&
                                                         Child(TreeOf(d), Child(TreeOf(d), TreeView_GetRoot(TreeOf(d)), "Work"), "Inner") == nullptr; },
                   "Inner gone")
        .Check([](testenv::DialogDriver& d) { Select(d, { "Work", "A" }); }, "A")
        .Check([](testenv::DialogDriver&) { PressKeys({ VK_CONTROL, 'C' }); }, "Ctrl+C")
        .WaitUntil([](testenv::DialogDriver& d) { return ToolEnabled(d, 2005); }, "paste offered")
        .Check([](testenv::DialogDriver&) { PressKeys({ VK_CONTROL, 'V' }); }, "Ctrl+V")
        .WaitUntil([](testenv::DialogDriver& d) { return SelectedText(d) == "Copy of A"; }, "copied")
        .Check([](testenv::DialogDriver& d) { EXPECT_TRUE(CutItems(TreeOf(d)).empty()); }, "nothing marked cut")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, dialog);
    EXPECT_EQ(0u, Find("/Work/Inner"));
    EXPECT_NE(0u, Find("/Work/Copy of A"));
    EXPECT_NE(0u, Find("/Work/A"));
}
