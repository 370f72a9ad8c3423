// The File Types page and the file-type dialogs over a table seeded from a planted
// HKEY_CLASSES_ROOT: the list and its details, Search, New, Edit (each change with its own
// refusal), Delete, Reset All, the Edit File Type dialog, Change Icon on the test icon library,
// and Open With.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "config/mime_type_manager.h"
#include "dialog_test_support.h"
#include "edit_file_type_dialog.h"
#include "global_config_dialog.h"
#include "open_with_dialog.h"
#include "options_dialogs_ids.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"

using dlgtest::AppTest;
using dlgtest::PromptRouter;
using testenv::DialogDriver;

namespace {

// Drives the File Types page and its dialogs as real windows and checks both what they show and
// what they leave in the table and settings. A test queues steps on a DialogDriver first and opens
// the dialog modally inside Run, so lambdas in the script execute while the dialog is up, and
// checks after Run see the finished state. Page tests share RunPage; the others build their dialog
// themselves. The PromptRouter must be alive during Run, because message boxes and file dialogs
// reach the script through it.
class FileTypes : public AppTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: m_app starts out null, and Config() and App() dereference it
        // without a check.
        AppTest::SetUp();
        PlantClass("txt", "txtfile", "Text Document", "notepad.exe %1");
        PlantClass("htm", "htmlfile", "HTML Document", "\"C:\\Program Files\\Browser\\browse.exe\" %1");
        // Same class as "htm", so both extensions end up in one type, "htm, html". The empty
        // command leaves the value out instead of blanking it, which is why the page still shows
        // browse.exe for this type.
        PlantClass("html", "htmlfile", "HTML Document", "");
        PlantClass("gif", "giffile", "GIF Image", "");
        PlantClass("zip", "zipfile", "ZIP Archive", "");
        // Must follow the planting, since the table is seeded from the shell's classes at this
        // moment. Classes that a test plants later are seen only by code that reads the registry
        // again, as Open With does.
        LoadFileTypes();
        m_folder = std::make_unique<dlgtest::TempFolder>("filetypes");
        Config().m_cacheDirectory.Set(m_folder->path().c_str());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the folder goes while the app whose cache directory names it
        // still exists.
        m_folder.reset();
        AppTest::TearDown();
    }
    MIMETypeManager& Table() { return *App().GetMIMETypeManager(); }
    // The result is below 0 when no type has the name, so check it before passing it to GetAt.
    int TypeIndex(const char* name) { return Table().FindByName(name, TRUE); }

    // Runs the sheet on the File Types page with the script.
    void RunPage(DialogDriver& driver)
    {
        // Appends the closing OK to the caller's script. The caller must therefore leave the sheet
        // in front, with no child dialog open, and must not press OK on the sheet itself.
        driver.Click(IDOK).ExpectClosed();
        GlobalConfigDlg sheet(&Config(), "Global Configuration", nullptr, GlobalConfigDlg::kFileTypesPage);
        driver.Run([&] { return sheet.DoModal(); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The sheet is a local and dies with this method, so its flag is copied to the fixture for
        // the test to check afterwards.
        m_iconsChanged = sheet.FileTypeIconsChanged();
    }

    std::unique_ptr<dlgtest::TempFolder> m_folder;
    BOOL m_iconsChanged = FALSE;
};

HWND TypeList(DialogDriver& d)
{
    return d.Control(IDC_FT_LIST);
}

// Searches from the top for the first selected item and reads its first column. No selection gives
// "", which differs from the names the tests expect, so a lost selection shows up as a failure.
std::string SelectedName(DialogDriver& d)
{
    HWND list = TypeList(d);
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (item < 0)
        return "";
    char text[256] = "";
    ListView_GetItemText(list, item, 0, text, sizeof text);
    return text;
}

// Reads the first column from top to bottom, so comparing the result with the table checks order
// as well as content.
std::vector<std::string> Names(DialogDriver& d)
{
    std::vector<std::string> names;
    HWND list = TypeList(d);
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        char text[256] = "";
        ListView_GetItemText(list, i, 0, text, sizeof text);
        names.push_back(text);
    }
    return names;
}


}  // namespace

// The list in table order with the first item selected, and the details of the selected type.
TEST_F(FileTypes, PageListAndDetails)
{
    PromptRouter router;
    DialogDriver driver;
    driver.WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FILE_TYPES)
        .Check(
            [this](DialogDriver& d) {
                // Built inside the step, from the table as it is while the page is showing, so it
                // doesn't depend on how many types the seeding yields.
                std::vector<std::string> expected;
                for (int i = 0; i < Table().GetCount(); ++i)
                    expected.push_back(static_cast<LPCSTR>(Table().GetAt(i)->m_name));
                EXPECT_EQ(Names(d), expected);
                EXPECT_EQ(SelectedName(d), expected.front());
                // The list must use the app's own image list, not a copy, so the handles
                // themselves are compared.
                EXPECT_EQ(ListView_GetImageList(TypeList(d), LVSIL_SMALL), App().m_smallImages.GetSafeHandle());
            },
            "list")
        .Check([](DialogDriver& d) { ListView_SetItemState(TypeList(d), -1, 0, LVIS_SELECTED); }, "unselect")
        .Check(
            [](DialogDriver& d) {
                // The step before passes item -1, which makes the list view change the state of
                // all items. With nothing selected, the details have to go blank rather than keep
                // those of the last type.
                EXPECT_EQ(d.Text(IDC_FT_EXTENSIONS), "");
                EXPECT_EQ(d.Text(IDC_FT_TRANSFER_TYPE), "");
                EXPECT_EQ(d.Text(IDC_FT_OPEN_WITH), "");
            },
            "cleared")
        .Type(IDC_FT_SEARCH_TEXT, "html")
        .Click(IDC_FT_SEARCH)
        .Check(
            [](DialogDriver& d) {
                // The search text is "html", yet the type is the one that also owns "htm". The
                // program is shown without its quotes and without the "%1" of the planted command.
                EXPECT_EQ(SelectedName(d), "HTML Document");
                EXPECT_EQ(d.Text(IDC_FT_EXTENSIONS), "htm, html");
                EXPECT_EQ(d.Text(IDC_FT_TRANSFER_TYPE), "Unknown: ask user");
                EXPECT_EQ(d.Text(IDC_FT_OPEN_WITH), "C:\\Program Files\\Browser\\browse.exe");
                testenv::save_screenshot(d.Dialog(), "filetypes-page");
            },
            "details");
    RunPage(driver);
    // Selecting and searching alone must not report changed icons.
    EXPECT_FALSE(m_iconsChanged);
}

// Search: capitals and a leading dot find the owner; blank and unknown extensions are refused;
// Enter in the field searches without closing the sheet.
TEST_F(FileTypes, Search)
{
    PromptRouter router;
    DialogDriver driver;
    driver.WaitDialog("Global Configuration").WaitPage(IDD_GLOBAL_FILE_TYPES);
    struct Case
    {
        const char* text;
        const char* prompt;  // null: found
        // The name selected after the search. A refused search leaves the selection alone, so its
        // value is the one from the case before.
        const char* selected;
    };
    // The order matters: "zip" is the last search that succeeds, so the three refused ones after
    // it expect "ZIP Archive". Blanks are trimmed and the part after the last dot counts: "
    // photo.gif  " searches for "gif", while "txt." leaves nothing and is refused as blank.
    const Case cases[] = {
        { "GIF", nullptr, "GIF Image" },         { ".TxT", nullptr, "Text Document" },
        { "  photo.gif  ", nullptr, "GIF Image" }, { "zip", nullptr, "ZIP Archive" },
        { "txt.", "Invalid extension: file extensions cannot be blank.", "ZIP Archive" },
        { "   ", "Invalid extension: file extensions cannot be blank.", "ZIP Archive" },
        { ".nope", "The extension 'nope' could not be found.", "ZIP Archive" },
    };
    for (const Case& c : cases) {
        driver.Type(IDC_FT_SEARCH_TEXT, c.text).Click(IDC_FT_SEARCH);
        if (c.prompt != nullptr)
            driver.ExpectPrompt(c.prompt, IDOK);
        // The case is captured by value because the step runs in RunPage, after this loop has
        // ended. Its text pointers refer to string literals and stay valid.
        driver.Check([c](DialogDriver& d) { EXPECT_EQ(SelectedName(d), c.selected) << c.text; }, c.text);
    }
    // The selection is still "ZIP Archive" here, so its change to "HTML Document" can only come
    // from Enter. The visibility check then shows that the key did not press the sheet's OK as
    // well.
    driver.Type(IDC_FT_SEARCH_TEXT, "htm")
        .PressKey(VK_RETURN)
        .WaitUntil([](DialogDriver& d) { return SelectedName(d) == "HTML Document"; }, "enter searches")
        .Check([](DialogDriver& d) { EXPECT_TRUE(IsWindowVisible(d.Dialog())); }, "sheet open");
    RunPage(driver);
}

// New: a fresh type is appended and selected; the name of an existing type merges into it and
// says so; a name the table cannot store is refused.
TEST_F(FileTypes, NewTypes)
{
    PromptRouter router;
    const int before = Table().GetCount();
    // The page's message comes as soon as the dialog has closed.
    auto newType = [](DialogDriver& driver, const char* name, const char* extension, const char* prompt) {
        // Queues one round of New. A null extension skips the Add Extension dialog and a null
        // prompt expects no message. Each round ends by waiting for the page again, so that rounds
        // can be chained.
        driver.Click(IDC_FT_NEW).WaitDialogId(IDD_EDIT_FILE_TYPE).Type(IDC_EFT_DESCRIPTION, name);
        if (extension != nullptr)
            driver.Click(IDC_EFT_ADD).WaitDialogId(IDD_ADD_EXTENSION).Type(IDC_ADDEXT_TEXT, extension).Click(IDOK).ExpectClosed().WaitDialogId(IDD_EDIT_FILE_TYPE);
        driver.Click(IDOK);
        if (prompt != nullptr)
            driver.ExpectPrompt(prompt, IDOK);
        driver.WaitDialog("Global Configuration").WaitPage(IDD_GLOBAL_FILE_TYPES);
    };
    DialogDriver driver;
    driver.WaitDialog("Global Configuration").WaitPage(IDD_GLOBAL_FILE_TYPES);
    // Only the part after the dot is stored, and lookups ignore case: the checks below find the
    // type by both "BAK" and "bak".
    newType(driver, "Backup File", "x.BAK", nullptr);
    driver.Check([](DialogDriver& d) { EXPECT_EQ(SelectedName(d), "Backup File"); }, "appended");
    // Differs from the planted "Text Document" in case only, so it counts as the same name. The
    // extension "log" moves into the existing type, which keeps its own spelling.
    newType(driver, "text document", "log", "The new file type already exists.");
    newType(driver, "a\\b", nullptr, "The new file type could not be added.");
    RunPage(driver);
    EXPECT_TRUE(m_iconsChanged);
    // Three rounds add just one type: "Backup File" is new, "text document" merges, and the name
    // with a backslash is refused.
    EXPECT_EQ(Table().GetCount(), before + 1);
    ASSERT_NE(Table().FindByExtension("BAK"), nullptr);
    EXPECT_STREQ(Table().FindByExtension("bak")->m_name, "Backup File");
    ASSERT_NE(Table().FindByExtension("log"), nullptr);
    EXPECT_STREQ(Table().FindByExtension("log")->m_name, "Text Document");
}

// Edit: each change applied on its own; a refused one warns and the others stay.
TEST_F(FileTypes, EditAppliesEachChange)
{
    PromptRouter router;
    DialogDriver driver;
    driver.WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FILE_TYPES)
        .Type(IDC_FT_SEARCH_TEXT, "txt")
        .Click(IDC_FT_SEARCH)
        .Click(IDC_FT_EDIT)
        .WaitDialogId(IDD_EDIT_FILE_TYPE)
        .Check(
            [](DialogDriver& d) {
                // The state before any change. The planted class carries no transfer type or
                // remote action, so both show their "Prompt for" choice.
                EXPECT_EQ(d.Text(IDC_EFT_DESCRIPTION), "Text Document");
                EXPECT_EQ(d.Selection(IDC_EFT_EXTENSIONS), "txt");
                EXPECT_EQ(d.Selection(IDC_EFT_TRANSFER_TYPE), "Prompt for type");
                EXPECT_EQ(d.Selection(IDC_EFT_REMOTE_OPEN), "Prompt for open action");
                EXPECT_TRUE(d.IsEnabled(IDC_EFT_REMOVE));
                testenv::save_screenshot(d.Dialog(), "filetypes-edit");
            },
            "opening")
        .Type(IDC_EFT_DESCRIPTION, "Plain\\Text")
        .Click(IDC_EFT_ADD)
        .WaitDialogId(IDD_ADD_EXTENSION)
        .Check([](DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "filetypes-add-extension"); }, "picture")
        .Type(IDC_ADDEXT_TEXT, "gif")
        .Click(IDOK)
        .ExpectClosed()
        .WaitDialogId(IDD_EDIT_FILE_TYPE)
        .Click(IDC_EFT_ADD)
        .WaitDialogId(IDD_ADD_EXTENSION)
        .Type(IDC_ADDEXT_TEXT, ".text")
        .Click(IDOK)
        .ExpectClosed()
        .WaitDialogId(IDD_EDIT_FILE_TYPE)
        .PickCombo(IDC_EFT_TRANSFER_TYPE, "ASCII")
        .PickCombo(IDC_EFT_REMOTE_OPEN, "Save to disk")
        .Type(IDC_EFT_OPEN_WITH, "wordpad.exe \"%1\"")
        .Click(IDOK)
        .ExpectPrompt("The type name was not changed!", IDOK)
        .ExpectPrompt("The new extension gif could not be added!", IDOK)
        .WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FILE_TYPES)
        .Check(
            [](DialogDriver& d) {
                // Two extensions were entered. "gif" already belongs to "GIF Image" and is
                // refused, while ".text" loses its dot and is appended after "txt". The refusals
                // did not hold back the transfer type or the program.
                EXPECT_EQ(SelectedName(d), "Text Document");
                EXPECT_EQ(d.Text(IDC_FT_EXTENSIONS), "txt, text");
                EXPECT_EQ(d.Text(IDC_FT_TRANSFER_TYPE), "ASCII");
                EXPECT_EQ(d.Text(IDC_FT_OPEN_WITH), "wordpad.exe");
            },
            "details")
        // An empty name is refused the same way; removing an extension gives it up.
        .Click(IDC_FT_EDIT)
        .WaitDialogId(IDD_EDIT_FILE_TYPE)
        .Type(IDC_EFT_DESCRIPTION, "")
        .PickList(IDC_EFT_EXTENSIONS, "txt")
        .Click(IDC_EFT_REMOVE)
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Selection(IDC_EFT_EXTENSIONS), "text"); }, "next selected")
        .Click(IDOK)
        .ExpectPrompt("The type name was not changed!", IDOK)
        .WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FILE_TYPES);
    RunPage(driver);
    EXPECT_TRUE(m_iconsChanged);
    // Finding the type under its old name shows that both renames, to "Plain\Text" and to an empty
    // name, were refused. The assertion guards GetAt below against a negative index.
    const int index = TypeIndex("Text Document");
    ASSERT_GE(index, 0);
    FileTypeRecord* record = Table().GetAt(index);
    // A removed extension has no owner any more, whereas "text", added in the first edit, still
    // leads to the same record.
    EXPECT_EQ(Table().FindByExtension("txt"), nullptr);
    EXPECT_EQ(Table().FindByExtension("text"), record);
    EXPECT_STREQ(Table().FindByExtension("gif")->m_name, "GIF Image");
    // The stored numbers behind the choices made in the script: "ASCII" is 1 and "Save to disk" is
    // 4.
    EXPECT_EQ(static_cast<int>(record->m_transferType), 1);
    EXPECT_EQ(static_cast<int>(record->m_remoteOpenAction), 4);
    // The record keeps the whole command line with its quoted "%1"; the page shows only
    // "wordpad.exe" out of it.
    EXPECT_STREQ(record->m_application.m_value, "wordpad.exe \"%1\"");
}

// Delete asks first; the last type deleted selects the new last one. Reset All asks, then
// rebuilds table, image lists and list.
TEST_F(FileTypes, DeleteAndResetAll)
{
    PromptRouter router;
    const int count = Table().GetCount();
    // Copied into strings, because the script deletes the last entry and then rebuilds the table
    // while the sheet is open. Reading count - 2 below needs at least two types, which the planted
    // classes provide.
    const std::string last = static_cast<LPCSTR>(Table().GetAt(count - 1)->m_name);
    const std::string beforeLast = static_cast<LPCSTR>(Table().GetAt(count - 2)->m_name);
    HIMAGELIST oldImages = App().m_smallImages.GetSafeHandle();
    DialogDriver driver;
    driver.WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FILE_TYPES)
        .Check([count](DialogDriver& d) { ListView_SetItemState(TypeList(d), count - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); }, "select last")
        .Click(IDC_FT_DELETE)
        .ExpectPrompt("Are you sure you want to delete this file type definition?", IDNO)
        .Check([last](DialogDriver& d) { EXPECT_EQ(SelectedName(d), last); }, "kept")
        .Click(IDC_FT_DELETE)
        .ExpectPrompt("Are you sure you want to delete this file type definition?", IDYES)
        .Check(
            [beforeLast, count](DialogDriver& d) {
                // Deleting index count - 1 leaves count - 2 as the last item, and the selection
                // must move there. The answer IDNO earlier must have left both list and selection
                // as they were.
                EXPECT_EQ(SelectedName(d), beforeLast);
                EXPECT_EQ(ListView_GetItemCount(TypeList(d)), count - 1);
            },
            "deleted")
        .Click(IDC_FT_NEW)
        .WaitDialogId(IDD_EDIT_FILE_TYPE)
        .Type(IDC_EFT_DESCRIPTION, "Scratch")
        .Click(IDOK)
        .WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FILE_TYPES)
        .Click(IDC_FT_RESET_ALL)
        .ExpectPrompt("Are you sure you want to replace all existing file type definitions?", IDNO)
        .Check([](DialogDriver& d) { EXPECT_EQ(SelectedName(d), "Scratch"); }, "not reset")
        .Click(IDC_FT_RESET_ALL)
        .ExpectPrompt("Are you sure you want to replace all existing file type definitions?", IDYES)
        .Check(
            [this, count, oldImages](DialogDriver& d) {
                // Deleting one type and adding "Scratch" had already brought the number back to
                // count, so this alone doesn't prove a reset. The first item being selected, and
                // the name checks after RunPage, do.
                EXPECT_EQ(ListView_GetItemCount(TypeList(d)), count);
                EXPECT_EQ(ListView_GetNextItem(TypeList(d), -1, LVNI_SELECTED), 0);
                // Compares with the handle the app holds at this moment, since Reset All rebuilds
                // the image lists and the list must show the current one.
                EXPECT_EQ(ListView_GetImageList(TypeList(d), LVSIL_SMALL), App().m_smallImages.GetSafeHandle());
                (void)oldImages;
                EXPECT_TRUE(d.IsEnabled(IDC_FT_RESET_ALL));
            },
            "reset");
    RunPage(driver);
    EXPECT_TRUE(m_iconsChanged);
    EXPECT_EQ(Table().GetCount(), count);
    // The real proof of the reset: the type added by hand is gone and the deleted one is back from
    // the shell's classes.
    EXPECT_LT(TypeIndex("Scratch"), 0);
    EXPECT_GE(TypeIndex(last.c_str()), 0);
}

// The Edit File Type dialog on its own: button states, Load Defaults, Browse for the program,
// the disabled Change Icon for "%1", and what OK writes.
TEST_F(FileTypes, EditFileTypeDialogFields)
{
    PromptRouter router;
    // A record of its own, not an entry of the table, so the test can choose its starting values.
    // It has no extensions, hence the disabled Remove button.
    FileTypeRecord record;
    record.SetName("Custom");
    record.m_defaultIconPath.Set("%1");
    // The opening check ties these numbers to their labels: transfer type 2 shows as "Binary" and
    // remote action 2 as "Open".
    record.m_transferType.Set(2);
    record.m_remoteOpenAction.Set(2);
    DialogDriver driver;
    const std::string program = m_folder->File("viewer.exe");
    // Answers are used up in order, one per file dialog that really opens. The first Browse is
    // cancelled at the warning and takes none; the second gets missing.exe, which was never
    // created, and is refused; the third gets the program, which File has created.
    router.AnswerPath(m_folder->path() + "\\missing.exe");
    router.AnswerPath(program);
    driver.WaitDialogId(IDD_EDIT_FILE_TYPE)
        .Check(
            [](DialogDriver& d) {
                EXPECT_FALSE(d.IsEnabled(IDC_EFT_REMOVE));
                EXPECT_FALSE(d.IsEnabled(IDC_EFT_LOAD_DEFAULTS));
                EXPECT_FALSE(d.IsEnabled(IDC_EFT_CHANGE_ICON));
                EXPECT_EQ(d.Selection(IDC_EFT_TRANSFER_TYPE), "Binary");
                EXPECT_EQ(d.Selection(IDC_EFT_REMOTE_OPEN), "Open");
            },
            "opening")
        .Type(IDC_EFT_OPEN_WITH, "just words")
        .Click(IDC_EFT_BROWSE)
        .ExpectPrompt("A program file could not be found in the command line.", IDCANCEL)
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_EFT_OPEN_WITH), "just words"); }, "stopped")
        .Click(IDC_EFT_BROWSE)
        .ExpectPrompt("A program file could not be found in the command line.", IDOK)
        .ExpectPrompt("Invalid filename.", IDOK)
        .Click(IDC_EFT_BROWSE)
        .ExpectPrompt("A program file could not be found in the command line.", IDOK)
        .Check([program](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_EFT_OPEN_WITH), program); }, "chosen")
        .Click(IDC_EFT_ADD)
        .WaitDialogId(IDD_ADD_EXTENSION)
        .Type(IDC_ADDEXT_TEXT, "name.")
        .Click(IDOK)
        .ExpectClosed()
        .WaitDialogId(IDD_EDIT_FILE_TYPE)
        .Check([](DialogDriver& d) { EXPECT_EQ(SendMessageA(d.Control(IDC_EFT_EXTENSIONS), LB_GETCOUNT, 0, 0), 0); }, "nothing added")
        .Click(IDC_EFT_ADD)
        .WaitDialogId(IDD_ADD_EXTENSION)
        .Type(IDC_ADDEXT_TEXT, "page.htm ")
        .Click(IDOK)
        .ExpectClosed()
        .WaitDialogId(IDD_EDIT_FILE_TYPE)
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Selection(IDC_EFT_EXTENSIONS), "htm"); }, "added")
        // Load Defaults: the shell's description, program and transfer type; the extensions and the
        // remote open action stay.
        .Check([](DialogDriver& d) { EnableWindow(d.Control(IDC_EFT_LOAD_DEFAULTS), TRUE); }, "enable")
        .Click(IDC_EFT_LOAD_DEFAULTS)
        .Check(
            [](DialogDriver& d) {
                // Loaded from the class of "htm", the one extension added so far. The transfer
                // type goes from "Binary" back to "Prompt for type", the remote action stays
                // "Open", and Change Icon, disabled at first for "%1", is now available.
                EXPECT_EQ(d.Text(IDC_EFT_DESCRIPTION), "HTML Document");
                EXPECT_EQ(d.Text(IDC_EFT_OPEN_WITH), "\"C:\\Program Files\\Browser\\browse.exe\" %1");
                EXPECT_EQ(d.Selection(IDC_EFT_TRANSFER_TYPE), "Prompt for type");
                EXPECT_EQ(d.Selection(IDC_EFT_REMOTE_OPEN), "Open");
                EXPECT_TRUE(d.IsEnabled(IDC_EFT_CHANGE_ICON));
            },
            "defaults")
        .Click(IDOK)
        .ExpectClosed();
    EditFileTypeDialog dialog(&record, &Table());
    EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_STREQ(record.m_name, "HTML Document");
    // Of the two extensions typed, "name." has nothing after its dot and adds nothing, while
    // "page.htm " is cut down to "htm". Asserted first because GetAt(0) needs an entry.
    ASSERT_EQ(record.GetSize(), 1);
    EXPECT_STREQ(record.GetAt(0), "htm");
    EXPECT_EQ(static_cast<int>(record.m_transferType), 0);
    EXPECT_EQ(static_cast<int>(record.m_remoteOpenAction), 2);
    EXPECT_EQ(router.lastFilter, "Exe files|*.exe|");
}

// Change Icon on the test icon library: a negative index is found by group id (or falls back to
// the first icon), a picked icon gives its position, a new file starts at 0.
TEST_F(FileTypes, ChangeIconByGroupIdAndPosition)
{
    const std::string dll = testenv::bin_dir() + "\\cfg_test_icons.dll";
    // Stops here if the icon library is not beside the test program, instead of failing in each
    // dialog below.
    ASSERT_NE(GetFileAttributesA(dll.c_str()), INVALID_FILE_ATTRIBUTES) << dll;
    PromptRouter router;
    struct Case
    {
        int index;
        int selected;
    };
    // The library has four icons. -20 names a group that is found at position 2, and -99 matches
    // no group, so it shows the first. 3 is the last valid position, and 17 lies past the end and
    // also shows the first.
    for (const Case& c : { Case{ -20, 2 }, Case{ -99, 0 }, Case{ 3, 3 }, Case{ 17, 0 } }) {
        SCOPED_TRACE(c.index);
        CString path = dll.c_str();
        int index = c.index;
        DialogDriver driver;
        driver.WaitDialogId(IDD_CHANGE_ICON)
            .Check(
                [c](DialogDriver& d) {
                    EXPECT_EQ(SendMessageA(d.Control(IDC_ICON_LIST), LB_GETCOUNT, 0, 0), 4);
                    EXPECT_EQ(SendMessageA(d.Control(IDC_ICON_LIST), LB_GETCURSEL, 0, 0), c.selected);
                    // One row of columns a cell and a half wide, each item as high as the box.
                    RECT client, item;
                    GetClientRect(d.Control(IDC_ICON_LIST), &client);
                    // Item 1 is measured because its top of 0 proves that it stands beside the
                    // first icon and not below it; item 0 would start at 0 in either layout.
                    SendMessageA(d.Control(IDC_ICON_LIST), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
                    EXPECT_EQ(item.right - item.left, IconListBox::kCell * 3 / 2);
                    EXPECT_EQ(item.bottom - item.top, client.bottom);
                    EXPECT_EQ(item.top, 0);
                    if (c.index == -20)
                        testenv::save_screenshot(d.Dialog(), "filetypes-change-icon");
                },
                "opening")
            .Click(IDOK)
            .ExpectClosed();
        ChangeIconDialog dialog(&path, &index);
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // Holds for the fallbacks too: -99 and 17 show the first icon, but OK alone does not turn
        // them into 0.
        EXPECT_EQ(index, c.index);  // nothing picked: the index stays
    }
    CString path = dll.c_str();
    // Starts as a group id, so the final 3 shows that a picked icon replaces it with a plain
    // position.
    int index = -10;
    DialogDriver driver;
    driver.WaitDialogId(IDD_CHANGE_ICON)
        .PickListIndex(IDC_ICON_LIST, 3)
        .Click(IDOK)
        .ExpectClosed();
    ChangeIconDialog dialog(&path, &index);
    driver.Run([&] { return dialog.DoModal(); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(index, 3);

    // Another file typed (one character at a time, so also through folder names, for which the
    // shell answers an error count): index 0 and the list of that file; Browse checks the file
    // exists.
    const std::string exe = testenv::bin_dir() + "\\options_dialogs_tests.exe";
    router.AnswerPath(m_folder->path() + "\\gone.dll");
    CString path2 = dll.c_str();
    // Differs from both the 0 that a new file starts with and the 1 picked at the end, so a
    // leftover value can't pass for the right result.
    int index2 = 2;
    DialogDriver again;
    again.WaitDialogId(IDD_CHANGE_ICON)
        .Type(IDC_ICON_FILE, exe)
        .Check([](DialogDriver& d) { EXPECT_EQ(SendMessageA(d.Control(IDC_ICON_LIST), LB_GETCURSEL, 0, 0), LB_ERR); }, "no icons")
        .Click(IDC_ICON_BROWSE)
        .ExpectPrompt("Invalid filename.", IDOK)
        .Type(IDC_ICON_FILE, dll)
        .PickListIndex(IDC_ICON_LIST, 1)
        .Click(IDOK)
        .ExpectClosed();
    ChangeIconDialog dialog2(&path2, &index2);
    again.Run([&] { return dialog2.DoModal(); });
    EXPECT_TRUE(again.Succeeded()) << again.Report();
    EXPECT_STRCASEEQ(path2, dll.c_str());
    EXPECT_EQ(index2, 1);
    EXPECT_EQ(router.lastFilter, "Exe files|*.exe|DLL files|*.dll|Icon files|*.ico|");
}

// Open With: one entry per program title, the stored title (or Notepad) preselected near the
// middle, Other... appends, OK stores the title and the transfer type.
TEST_F(FileTypes, OpenWithProgramList)
{
    // 40 programs, each named by two classes; one missing file; one "*" key; one short name.
    std::vector<std::string> programs;
    for (int i = 0; i < 40; ++i) {
        char name[32];
        snprintf(name, sizeof name, "prog%02d.exe", i);
        programs.push_back(m_folder->File(name));
        // Each program is named twice, once quoted with "%1" and once bare with a switch. Both
        // forms must be reduced to the same path for the list to show it once.
        PlantClass("e" + std::to_string(i), "class" + std::to_string(i) + "a", "A", "\"" + programs.back() + "\" %1");
        PlantClass("f" + std::to_string(i), "class" + std::to_string(i) + "b", "B", programs.back() + " /open %1");
    }
    // Never created on disk, so it must not appear in the list.
    PlantClass("m1", "missingclass", "M", "\"" + m_folder->path() + "\\absent.exe\" %1");
    // Repeats the first program, so this key may not add an entry either. The "notepad.exe" below
    // has no folder and is the same command as the one planted in SetUp; together they give the
    // single Notepad entry.
    PlantClass("s1", "*", "S", "\"" + programs[0] + "\" %1");
    PlantClass("w1", "wordclass", "W", "notepad.exe %1");
    PromptRouter router;
    auto titles = [](DialogDriver& d) {
        std::vector<std::string> out;
        HWND list = d.Control(IDC_OW_LIST);
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            char text[MAX_PATH] = "";
            ListView_GetItemText(list, i, 0, text, sizeof text);
            out.push_back(text);
        }
        return out;
    };
    auto selected = [](DialogDriver& d) {
        HWND list = d.Control(IDC_OW_LIST);
        const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        char text[MAX_PATH] = "";
        if (item >= 0)
            ListView_GetItemText(list, item, 0, text, sizeof text);
        return std::string(text);
    };
    {
        CString program;
        int type = 0;
        // Written in capitals to show that the stored title is matched without regard to case: the
        // list selects "prog20".
        Config().m_openWithProgramTitle.Set("PROG20");
        Config().m_openWithTransferType.Set(7);
        DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_WITH_TYPE)
            .Check(
                [&](DialogDriver& d) {
                    const std::vector<std::string> t = titles(d);
                    EXPECT_EQ(t.size(), 41u);  // 40 programs and Notepad
                    // Compares each pair of titles once, ignoring case; with 41 titles that is 820
                    // comparisons.
                    for (size_t i = 0; i < t.size(); ++i)
                        for (size_t j = i + 1; j < t.size(); ++j)
                            EXPECT_STRCASENE(t[i].c_str(), t[j].c_str());
                    EXPECT_EQ(selected(d), "prog20");
                    HWND list = d.Control(IDC_OW_LIST);
                    const int top = ListView_GetTopIndex(list);
                    const int perPage = ListView_GetCountPerPage(list);
                    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
                    // Allows one row either way. With top 15 and 10 rows per page the middle is
                    // row 20, so items 19 to 21 pass.
                    EXPECT_LE(std::abs(item - (top + perPage / 2)), 1) << "top " << top << " per page " << perPage;
                    EXPECT_EQ(d.CheckState(IDC_OW_ASCII), BST_CHECKED);  // 7 counts as ASCII
                    testenv::save_screenshot(d.Dialog(), "filetypes-open-with-type");
                },
                "list")
            .Click(IDC_OW_BINARY)
            .Click(IDOK)
            .ExpectClosed();
        // Passing a type pointer brings up the dialog with the transfer type choice. The block
        // below leaves it out and gets the plain one.
        OpenWithDialog dialog(&program, &type);
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The caller receives the full path, while the setting checked below keeps only the title,
        // now in the list's spelling instead of "PROG20". The Binary choice reaches both the
        // caller's variable and the setting as 2.
        EXPECT_STRCASEEQ(program, programs[20].c_str());
        EXPECT_EQ(type, 2);
        EXPECT_EQ(static_cast<int>(Config().m_openWithTransferType), 2);
        EXPECT_STREQ(Config().m_openWithProgramTitle.m_value, "prog20");
    }
    {
        // An empty setting preselects Notepad; Other... appends a chosen program.
        Config().m_openWithProgramTitle.Set("");
        // The blank in the name checks that the title is the whole file name without its
        // extension, not just its first word.
        const std::string other = m_folder->File("Other Tool.exe");
        router.AnswerPath(other);
        CString program;
        DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_WITH)
            .Check([&](DialogDriver& d) { EXPECT_STRCASEEQ(selected(d).c_str(), "notepad"); }, "notepad")
            .Check([](DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "filetypes-open-with"); }, "picture")
            .Click(IDC_OW_OTHER)
            .Check(
                [&](DialogDriver& d) {
                    EXPECT_EQ(titles(d).back(), "Other Tool");
                    EXPECT_EQ(selected(d), "Other Tool");
                },
                "appended")
            .Click(IDOK)
            .ExpectClosed();
        OpenWithDialog dialog(&program);
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_STRCASEEQ(program, other.c_str());
        EXPECT_STREQ(Config().m_openWithProgramTitle.m_value, "Other Tool");
        EXPECT_EQ(router.lastFilter, "Program files (*.exe)|*.exe|All files (*.*)|*.*|");
    }
}

// A class's open command stored without a closing NUL and filling the whole read buffer (1024
// characters): Open With reads exactly what is stored, lists the program once, and Enter picks it.
TEST_F(FileTypes, OpenWithReadsACommandStoredWithoutItsEnd)
{
    const std::string program = m_folder->File("fullcmd.exe");
    std::string command = "\"" + program + "\" ";
    // Fills up to exactly 1024 characters, quotes and blank included. A path of 50 characters
    // makes 53 so far and gets 971 more. The path must stay short enough for this, because the
    // subtraction is unsigned and would wrap.
    command.append(1024 - command.size(), 'x');
    // Creates the class in the usual way; the raw write below then replaces the placeholder
    // command.
    PlantClass("fc", "fullcmdclass", "Full", "placeholder");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(m_classes, "fullcmdclass\\shell\\open\\command", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // No NUL stored: the byte after the counted ones is no NUL either (the registry counts a
    // NUL that follows the text as the text's end).
    const std::string stored = command + "y";
    // The size is that of command, so neither the "y" nor a closing NUL is counted. A REG_SZ size
    // normally includes the NUL, and leaving it out is what makes this value unterminated.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.data()),
                                            static_cast<DWORD>(command.size())));
    RegCloseKey(key);

    CStringArray commands;
    OpenWithDialog::ReadCandidateCommands(commands);
    int found = 0;
    for (INT_PTR i = 0; i < commands.GetSize(); ++i) {
        const std::string text = static_cast<LPCSTR>(commands.GetAt(i));
        // True only when the text begins with the quoted path, since rfind from position 0 can
        // match nowhere else. The other planted commands are skipped.
        if (text.rfind("\"" + program, 0) == 0) {
            ++found;
            // The length is checked apart from the content, so that a read past the end is
            // reported as such.
            EXPECT_EQ(text.size(), command.size()) << "read past the stored text";
            EXPECT_EQ(text, command);
        }
    }
    EXPECT_EQ(found, 1);

    Config().m_openWithProgramTitle.Set("fullcmd");
    CString picked;
    DialogDriver driver;
    driver.WaitDialogId(IDD_OPEN_WITH)
        .Check(
            [](DialogDriver& d) {
                HWND list = d.Control(IDC_OW_LIST);
                const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
                char text[MAX_PATH] = "";
                if (item >= 0)
                    ListView_GetItemText(list, item, 0, text, sizeof text);
                EXPECT_STREQ(text, "fullcmd");
                // The key in the next step has to reach the list itself, as the test is about
                // Enter picking the selected program there.
                SetFocus(list);
            },
            "listed and preselected")
        .PressKey(VK_RETURN)
        .ExpectClosed();
    OpenWithDialog dialog(&picked);
    EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The filler after the closing quote is treated as arguments, so only the program's path comes
    // back.
    EXPECT_STRCASEEQ(picked, program.c_str());
}
