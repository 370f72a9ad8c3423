// Utility functions that show windows, under Xvfb: a path compacted to a real static control
// (looked at in a screenshot), and the two folder pickers driven by the dialog driver.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <string>

#include "client/client_app.h"
#include "config/path_utils.h"
#include "config/text_utils.h"
#include "testing/dialog_driver.h"
#include "testing/message_pump.h"
#include "testing/screenshot.h"

namespace {

// A window with one static control of a fixed width in the dialog font.
class LabelWindow
{
public:
    explicit LabelWindow(int width)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "CfgLabelWindow";
        RegisterClassA(&wc);
        m_frame = CreateWindowExA(0, "CfgLabelWindow", "Compacted paths", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                  40, width + 60, 160, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        for (int i = 0; i < 2; ++i) {
            m_labels[i] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 10,
                                          10 + 30 * i, width, 20, m_frame, nullptr, GetModuleHandleA(nullptr),
                                          nullptr);
            SendMessageA(m_labels[i], WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
        }
    }
    ~LabelWindow() { DestroyWindow(m_frame); }
    HWND frame() const { return m_frame; }
    HWND label(int i) const { return m_labels[i]; }

    // Width of a text in the label's font.
    int Measure(int i, const CString& text) const
    {
        HDC dc = GetDC(m_labels[i]);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(m_labels[i], WM_GETFONT, 0, 0)));
        SIZE size = {};
        GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
        SelectObject(dc, old);
        ReleaseDC(m_labels[i], dc);
        return size.cx;
    }

private:
    HWND m_frame = nullptr;
    HWND m_labels[2] = {};
};

// The text of the selected item of the first tree view in the dialog ("" when none).
std::string SelectedTreeItem(HWND dialog)
{
    HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
    if (tree == nullptr)
        return "";
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (item == nullptr)
        return "";
    char text[MAX_PATH] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

std::string TempFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + "cfg-ui-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

}  // namespace

TEST(Pickers, CompactPathToAStatic)
{
    const int width = 220;
    LabelWindow window(width);
    const char* paths[] = {
        "C:\\Program Files\\Ostrand Works\\Quillon\\Downloads\\Archive\\2026\\December\\report-final.txt",
        "\\\\fileserver\\projects\\quillon\\builds\\nightly\\x86\\Quillon-setup.exe",
    };
    // The head stays (drive and first level, or the server), the name stays, the middle goes.
    const char* expectedStarts[] = { "C:\\Program Files\\...\\", "\\\\fileserver\\" };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i]);
        const CString compact = CompactPathToControl(paths[i], window.label(i));
        SetWindowTextA(window.label(i), compact);
        RECT client;
        GetClientRect(window.label(i), &client);
        EXPECT_LE(window.Measure(i, compact), client.right);
        EXPECT_EQ(std::string(compact).rfind(expectedStarts[i], 0), 0u) << compact;
        EXPECT_NE(std::string(compact).find("\\...\\"), std::string::npos) << compact;
        const std::string full(paths[i]);
        const std::string name = full.substr(full.rfind('\\'));
        EXPECT_EQ(std::string(compact).substr(compact.GetLength() - name.size()), name);
    }
    // A path that fits stays as it is.
    EXPECT_STREQ(CompactPathToControl("C:\\a.txt", window.label(0)), "C:\\a.txt");
    UpdateWindow(window.frame());
    testenv::pump_idle();
    EXPECT_FALSE(testenv::save_screenshot(window.frame(), "config-compact-path").empty());
}

TEST(Pickers, BrowseForFolderWithTheShellAndWithAnOpenDialog)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ClientApp app("QuillonPickers");
    const std::string folder = TempFolder("pick");
    {
        testenv::DialogDriver driver;
        const std::string leaf = folder.substr(folder.rfind('\\') + 1);
        driver.WaitDialog("Browse for Folder")
            // The program asks for the starting folder when the browser opens. Wine's browser
            // sometimes drops that request while it reads the drives, so the wait asks again.
            .WaitUntil(
                [&](testenv::DialogDriver& d) {
                    if (SelectedTreeItem(d.Dialog()) == leaf)
                        return true;
                    SendMessageA(d.Dialog(), BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
                    return false;
                },
                "starting folder selected")
            .Check([](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "config-browse-folder"); },
                   "picture")
            .Click(IDOK)
            .ExpectClosed();
        CString path(folder.c_str());
        bool picked = false;
        driver.Run([&] {
            picked = BrowseForFolder(nullptr, "Select the local directory path:", path);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_TRUE(picked);
        EXPECT_STREQ(path, folder.c_str());  // the preselected folder comes back
    }
    {
        // Without the shell's browser: an Open dialog, whose full path is taken.
        app.SetPlatform(VER_PLATFORM_WIN32_NT, 3);
        ASSERT_FALSE(app.HasShellNamespace());
        const std::string file = folder + "\\chosen.txt";
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
        testenv::DialogDriver driver;
        driver.WaitDialog("Pick a folder")
            .Type(0x47c, file)  // the file name field
            .Click(IDOK)
            .ExpectClosed();
        CString path(folder.c_str());
        bool picked = false;
        driver.Run([&] {
            picked = BrowseForFolder(nullptr, "Pick a folder", path);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_TRUE(picked);
        EXPECT_STRCASEEQ(path, file.c_str());
        DeleteFileA(file.c_str());
    }
    RemoveDirectoryA(folder.c_str());
    OleUninitialize();
}
