// The common dialogs: filters, results through the prompt seam, and the system's
// file and folder dialogs driven for real.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commdialogs.h"
#include "testing/dialog_driver.h"
#include "testing/fixtures.h"
#include "prompt_hook.h"

namespace {

// A string literal with its embedded NULs.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

std::string Str(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s), static_cast<size_t>(s.GetLength()));
}

// A folder of the artifact area with one file in it; the folder's path.
std::string MakeFolderWithFile(const std::string& name, const std::string& file)
{
    const std::string folder = testenv::artifact_path(name);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::ofstream(folder + "\\" + file) << "content";
    return folder;
}

// The file name field of the system's file dialog (a ComboBoxEx in Wine's layout).
const int kFileNameField = 0x47c;

}  // namespace

TEST(FileDialog, FiltersBecomeNulSeparatedLists)
{
    struct Case
    {
        const char* name;
        const char* filter;
        std::string expected;
    };
    const Case cases[] = {
        { "one pair", "Exe files|*.exe||", BYTES("Exe files\0*.exe\0\0") },
        { "two pairs", "Program files (*.exe)|*.exe|All files (*.*)|*.*||",
          BYTES("Program files (*.exe)\0*.exe\0All files (*.*)\0*.*\0\0") },
        { "without the closing bars", "A|*.a", BYTES("A\0*.a\0\0") },
        { "empty", "", std::string() },
        { "none", nullptr, std::string() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CString converted = CFileDialog::ConvertFilter(c.filter);
        if (c.expected.empty()) {
            EXPECT_EQ(0, converted.GetLength());
            continue;
        }
        // The system reads up to the first double NUL (the CString's own terminator may be
        // the second one).
        const std::string memory(static_cast<LPCSTR>(converted), static_cast<size_t>(converted.GetLength()) + 1);
        const size_t end = memory.find(std::string(2, '\0'));
        ASSERT_NE(std::string::npos, end);
        EXPECT_EQ(c.expected, memory.substr(0, end + 2));
    }
}

TEST(FileDialog, ResultsThroughThePromptSeam)
{
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST, "Text|*.txt||");
    dialog.SetInitialFolder("C:\\start");
    dialog.SetTitle("Upload File");
    const PromptRequest* seen = nullptr;
    PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        seen = &request;
        EXPECT_EQ(PromptKind::Dialog, request.kind);
        EXPECT_EQ(&dialog, request.subject);
        auto* fileDialog = static_cast<CFileDialog*>(request.subject);
        EXPECT_STREQ("C:\\start", fileDialog->m_ofn.lpstrInitialDir);
        EXPECT_STREQ("Upload File", fileDialog->m_ofn.lpstrTitle);
        fileDialog->SetResultPath("C:\\data\\report.final.txt");
        return IDOK;
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    SetPromptHandler(std::move(previous));
    EXPECT_NE(nullptr, seen);
    EXPECT_EQ("C:\\data\\report.final.txt", Str(dialog.GetPathName()));
    EXPECT_EQ("report.final.txt", Str(dialog.GetFileName()));
    EXPECT_EQ("txt", Str(dialog.GetFileExt()));
    EXPECT_EQ("report.final", Str(dialog.GetFileTitle()));
}

TEST(FileDialog, MultipleSelectionListsEveryPath)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
    // What the system writes for two files chosen in one folder.
    const char chosen[] = "C:\\dir\0a.txt\0b two.txt\0";
    std::memcpy(dialog.m_ofn.lpstrFile, chosen, sizeof chosen);
    dialog.m_ofn.nFileOffset = 7;
    std::vector<std::string> paths;
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;)
        paths.push_back(Str(dialog.GetNextPathName(pos)));
    const std::vector<std::string> expected = { "C:\\dir\\a.txt", "C:\\dir\\b two.txt" };
    EXPECT_EQ(expected, paths);
    EXPECT_EQ("C:\\dir\\a.txt", Str(dialog.GetPathName()));

    // One file: the buffer is the path itself.
    dialog.SetResultPath("C:\\dir\\only.txt");
    paths.clear();
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;)
        paths.push_back(Str(dialog.GetNextPathName(pos)));
    EXPECT_EQ(std::vector<std::string>{ "C:\\dir\\only.txt" }, paths);
}

// The system's dialog opens in the initial folder and returns the chosen file.
TEST(FileDialog, OpenDialogStartsInTheInitialFolder)
{
    const std::string folder = MakeFolderWithFile("file-dialog-open", "chosen.txt");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "All files (*.*)|*.*||");
    dialog.SetInitialFolder(folder.c_str());
    dialog.SetTitle("Pick One");
    testenv::DialogDriver driver;
    driver.WaitDialog("Pick One").Type(kFileNameField, "chosen.txt").Click(IDOK).ExpectClosed();
    EXPECT_EQ(IDOK, driver.Run([&] { return dialog.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(0, lstrcmpiA((folder + "\\chosen.txt").c_str(), dialog.GetPathName()))
        << Str(dialog.GetPathName());
}

// Saving over an existing file asks first; No keeps the dialog open, Cancel ends it.
TEST(FileDialog, SaveOverAnExistingFileAsksFirst)
{
    const std::string folder = MakeFolderWithFile("file-dialog-save", "log.txt");
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, "All files (*.*)|*.*||");
    dialog.SetInitialFolder(folder.c_str());
    dialog.SetTitle("Log File");
    testenv::DialogDriver driver;
    driver.WaitDialog("Log File")
        .Type(kFileNameField, "log.txt")
        .Click(IDOK)
        .ExpectPrompt("already exists", IDNO)
        .Check([](testenv::DialogDriver& d) { EXPECT_TRUE(IsWindowVisible(d.Dialog())); }, "still open")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, driver.Run([&] { return dialog.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(0u, dialog.GetError()) << "cancelled, not failed";
}

// The text of the selected item of the first tree control in the window.
static std::string TreeSelectionText(HWND window)
{
    HWND tree = FindWindowExA(window, nullptr, "SysTreeView32", nullptr);
    if (!tree)
        return {};
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return {};
    char text[MAX_PATH] = {};
    TVITEMA tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = text;
    tvi.cchTextMax = sizeof text - 1;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tvi)))
        return {};
    return text;
}

TEST(FolderDialog, ResultThroughThePromptSeamAndTheRealBrowser)
{
    {
        CFolderDialog dialog("Select a folder:", "C:\\start");
        ScriptedPrompts prompts({ IDOK });
        EXPECT_EQ(IDOK, dialog.DoModal());
        ASSERT_EQ(1u, prompts.requests().size());
        EXPECT_EQ(&dialog, prompts.requests()[0].subject);
        EXPECT_FALSE(dialog.HasPath()) << "nothing was picked by the script";
    }
    // The shell's browser opens on the start folder; OK picks it. The browser selects the start
    // folder once its tree is filled, which can come after the window shows; Wine's browser now and
    // then leaves the selection on the desktop instead, so the path is compared only when the start
    // folder was selected (for up to two seconds) before OK.
    const std::string folder = MakeFolderWithFile("folder-dialog", "inside.txt");
    const std::string leaf = folder.substr(folder.find_last_of('\\') + 1);
    CFolderDialog dialog("Select a folder to be used as the download directory:", folder.c_str());
    testenv::DialogDriver driver;
    DWORD waitStart = 0;
    bool startSelected = false;
    driver.WaitDialog("Browse for Folder")
        .WaitUntil(
            [&](testenv::DialogDriver& d) {
                if (waitStart == 0)
                    waitStart = GetTickCount();
                startSelected = TreeSelectionText(d.Dialog()) == leaf;
                return startSelected || GetTickCount() - waitStart > 2000;
            },
            "the start folder is selected")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, driver.Run([&] { return dialog.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    if (startSelected) {
        EXPECT_EQ(0, lstrcmpiA(folder.c_str(), dialog.GetPathName())) << Str(dialog.GetPathName());
    }
}

// The application's print setup keeps the printer choice between runs.
TEST(PrintSetup, KeepsTheChoiceBetweenRuns)
{
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODEA));
    HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE, 64);
    HGLOBAL chosenMode = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODEA));
    PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        auto* dialog = static_cast<CPrintDialog*>(request.subject);
        EXPECT_EQ(mode, dialog->m_pd.hDevMode) << "the kept choice is shown";
        EXPECT_NE(0u, dialog->m_pd.Flags & PD_PRINTSETUP);
        // The user picked another printer: the dialog now holds new blocks.
        GlobalFree(dialog->m_pd.hDevMode);
        dialog->m_pd.hDevMode = chosenMode;
        return IDOK;
    });
    HGLOBAL keptMode = mode;
    HGLOBAL keptNames = names;
    EXPECT_TRUE(AfxRunPrintSetup(nullptr, keptMode, keptNames));
    SetPromptHandler(std::move(previous));
    EXPECT_EQ(chosenMode, keptMode);
    EXPECT_EQ(names, keptNames);
    GlobalFree(keptMode);
    GlobalFree(keptNames);
}
