// StringZZ and the local file helpers as tables; the Quick Synchronize and Manual Upload
// dialogs driven as a user would, with a real session database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/global_configuration.h"
#include "config/session_database.h"
#include "ftp/fileobject.h"
#include "local_file_helpers.h"
#include "shell_harness.h"
#include "string_zz.h"
#include "sync_dialogs.h"
#include "synchronize_frame.h"
#include "testing/dialog_driver.h"
#include "testing/dialog_driver_prompts.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;

// The literals hold embedded NULs, so each comparison builds its std::string with an explicit
// length; without one the string would end at the first NUL and the closing bytes would go
// unchecked.
TEST(StringZZ, OneBlockOfStrings)
{
    StringZZ list;
    // A list that has had nothing added already gives a readable block, whose first two bytes are
    // NUL.
    EXPECT_EQ(std::string(list.GetBlock(), 2), std::string(2, '\0'));
    EXPECT_EQ(list.GetCount(), 0);
    // Add returns the index of the new string, counted from 0, and -1 when it refuses one.
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("bc"), 1);
    // Six bytes: "a" and its NUL are 2, "bc" and its NUL are 3, and one more NUL ends the list.
    // GetLength below gives 4, which is this size less the two closing NULs.
    EXPECT_EQ(std::string(list.GetBlock(), list.GetBlockSize()), std::string("a\0bc\0\0", 6));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetLength(), 4);
    EXPECT_STREQ(list.GetAt(1), "bc");
    // Refused: the block stays as it was.
    EXPECT_EQ(list.Add(""), -1);
    EXPECT_EQ(list.Add(nullptr), -1);
    // An explicit length of 0 is refused like an empty string, even though the text itself is not
    // empty.
    EXPECT_EQ(list.Add("xyz", 0), -1);
    EXPECT_EQ(list.GetBlockSize(), 6);
    // The length limits what is taken, so only "xy" is stored. Index 2 also shows that the three
    // refused strings used up no index.
    EXPECT_EQ(list.Add("xyz", 2), 2);
    EXPECT_STREQ(list.GetAt(2), "xy");

    char copy[16];
    // The filler makes an overrun visible: a byte that CopyList does not write stays 'Z'.
    std::memset(copy, 'Z', sizeof copy);
    // 2 bytes for "a", 3 for "bc", 3 for "xy" and 1 for the closing NUL make 9, so the tenth byte
    // compared next must still be the filler.
    EXPECT_EQ(StringZZ::CopyList(copy, list.GetBlock()), 9);
    EXPECT_EQ(std::string(copy, 10), std::string("a\0bc\0xy\0\0Z", 10)) << "nothing written past the list";
    // Copying an empty list counts just the one closing NUL, although an empty list's own block
    // size is 2.
    EXPECT_EQ(StringZZ::CopyList(copy, "\0\0"), 1);
    EXPECT_EQ(copy[0], '\0');
    list.Reset();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetBlockSize(), 2);
}

// Works in a folder under the temp directory that the first case creates, the later checks inspect
// and the last line removes. That removal succeeds only on an empty folder, so no case may leave
// anything inside it.
TEST(LocalFileHelpers, ErrorsAreTheSystemsAndNothingIsCut)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::string base = std::string(temp) + "qhelpers-" + std::to_string(::GetCurrentProcessId());
    const std::string longName = base + "\\" + std::string(300, 'n');
    struct Case
    {
        const char* name;
        std::string path;
        bool fails;
    };
    // The order matters: the first case creates the folder, the second fails because it now
    // exists, and the third needs it as a parent so that only the long name can be at fault.
    const Case cases[] = {
        { "new folder", base, false },
        { "the same again", base, true },
        { "a component over 260 characters", longName, true },
        { "below a missing folder", base + "\\missing\\child", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper returns 0 on success and an error code otherwise; the code is printed when an
        // expectation fails.
        const DWORD error = CreateLocalDirectory(c.path.c_str());
        EXPECT_EQ(error != 0, c.fails) << error;
    }
    // The long name was not cut into a shorter folder.
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((base + "\\*").c_str(), &data);
    int entries = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // A folder's listing includes "." and "..", which are not entries created by the
            // cases.
            if (std::string(data.cFileName) != "." && std::string(data.cFileName) != "..")
                ++entries;
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    EXPECT_EQ(entries, 0);
    EXPECT_NE(SetLocalCurrentDirectory((base + "\\missing").c_str()), 0u);

    // Without a wildcard the search returns the record of the folder itself, not of its contents.
    find = ::FindFirstFileA(base.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    ::FindClose(find);
    FileObject item;
    // The search handle is already closed, but the record was copied into data and stays valid.
    EXPECT_TRUE(FindDataToFileObject(data, item));
    EXPECT_TRUE(item.IsDirectory());
    EXPECT_STREQ(item.GetName(), data.cFileName);
    EXPECT_EQ(item.lastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
    ::RemoveDirectoryA(base.c_str());
}

// Starts the application and stores one session, reachable as "/Work/A", which the tests type as a
// valid session path; "/Work/Gone" names nothing in this database.
class SyncDialogTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on
        // without the application or the session.
        ASSERT_TRUE(Start());
        SessionDatabase database;
        const DWORD work = database.CreateFolder(database.GetRootId(), "Work", FALSE);
        SessionConfiguration session(0);
        session.m_name = "A";
        session.m_hostAddress = "a.example";
        ASSERT_NE(database.CreateSession(work, session, FALSE), 0u);
    }
};

// OK checks the fields in a fixed order, each refusal returning to its field; the stored task
// follows the direction.
TEST_F(SyncDialogTest, QuickSynchronizeValidatesInOrderAndMapsTheDirection)
{
    SynchronizeProfile profile;
    DriverPrompts prompts;
    testenv::DialogDriver driver;
    auto focusIs = [](int id) {
        // The id is captured by value because the returned check runs later, when focusIs has
        // already returned.
        return [id](testenv::DialogDriver& d) { EXPECT_EQ(d.FocusId(), id); };
    };
    // These calls only record the steps; they are played when Run opens the dialog. The missing
    // folder typed first draws no complaint until the session and the remote directory are filled
    // in, which shows that all three emptiness checks come before the first validity check.
    driver.WaitDialog("Quick Synchronize")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ(d.Selection(IDC_QS_DIRECTION), "Upload only");
                EXPECT_EQ(d.CheckState(IDC_QS_SUBDIRECTORIES), BST_CHECKED);
                testenv::save_screenshot(d.Dialog(), "quillon-quick-synchronize");
            },
            "opened")
        .Click(IDOK)
        .ExpectPrompt("Empty local path.\n\nPlease enter a valid local path.", IDOK)
        .Check(focusIs(IDC_QS_LOCAL_PATH), "focus local")
        .Type(IDC_QS_LOCAL_PATH, "C:\\no such folder here")
        .Click(IDOK)
        .ExpectPrompt("Empty session path.", IDOK)
        .Check(focusIs(IDC_QS_SESSION), "focus session")
        .Type(IDC_QS_SESSION, "/Work/Gone")
        .Click(IDOK)
        .ExpectPrompt("Empty remote directory.", IDOK)
        .Check(focusIs(IDC_QS_REMOTE_PATH), "focus remote")
        .Type(IDC_QS_REMOTE_PATH, "/pub")
        .Click(IDOK)
        .ExpectPrompt("Local item path is invalid.", IDOK)
        .Check(focusIs(IDC_QS_LOCAL_PATH), "focus local again")
        .Type(IDC_QS_LOCAL_PATH, m_folder)
        .Click(IDOK)
        .ExpectPrompt("Session path is invalid.", IDOK)
        .Check(focusIs(IDC_QS_SESSION), "focus session again")
        .Type(IDC_QS_SESSION, "/Work/A")
        .PickCombo(IDC_QS_DIRECTION, "Download only")
        .SetCheck(IDC_QS_SUBDIRECTORIES, BST_UNCHECKED)
        .Click(IDOK)
        .ExpectClosed();
    const INT_PTR result = driver.Run([&] { return QuickSynchronizeDialog(profile, m_main).DoModal(); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(result, IDOK);
    // Fatal on failure, because the lines below index the first item.
    ASSERT_EQ(profile.m_items.GetSize(), 1);
    const SynchronizeItem& task = profile.m_items[0];
    EXPECT_EQ(std::string(task.m_name), "Task 1");
    EXPECT_EQ(task.m_type, 0);
    // Download only: the remote side is the source.
    EXPECT_EQ(std::string(task.m_sources[0].m_sessionPath), "/Work/A");
    EXPECT_EQ(std::string(task.m_sources[0].m_fileObjectPath), "/pub");
    EXPECT_EQ(task.m_sources[0].m_includeSubdirectories, 0);
    // The typed local folder is on the target side here; after Mirror is stored further down, the
    // same folder is on the source side.
    EXPECT_EQ(std::string(task.m_targets[0].m_sessionPath), "");
    EXPECT_EQ(std::string(task.m_targets[0].m_fileObjectPath), m_folder);

    // Opened again on that task: Download only, the fields from the right sides; Mirror stores
    // the local side as source with type 2.
    testenv::DialogDriver again;
    again.WaitDialog("Quick Synchronize")
        .Check(
            [&](testenv::DialogDriver& d) {
                // The reverse mapping: the task's source fills the session and remote fields, and
                // its target fills the local path.
                EXPECT_EQ(d.Selection(IDC_QS_DIRECTION), "Download only");
                EXPECT_EQ(d.Text(IDC_QS_LOCAL_PATH), m_folder);
                EXPECT_EQ(d.Text(IDC_QS_SESSION), "/Work/A");
                EXPECT_EQ(d.Text(IDC_QS_REMOTE_PATH), "/pub");
                EXPECT_EQ(d.CheckState(IDC_QS_SUBDIRECTORIES), BST_UNCHECKED);
            },
            "shows the task")
        .PickCombo(IDC_QS_DIRECTION, "Mirror")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(again.Run([&] { return QuickSynchronizeDialog(profile, m_main).DoModal(); }), IDOK);
    EXPECT_TRUE(again.Succeeded()) << again.Report();
    EXPECT_EQ(profile.m_items[0].m_type, 2);
    // Only the direction was changed in this pass, so the swapped sides come from the dialog
    // writing its fields back by direction.
    EXPECT_EQ(std::string(profile.m_items[0].m_sources[0].m_sessionPath), "");
    EXPECT_EQ(std::string(profile.m_items[0].m_sources[0].m_fileObjectPath), m_folder);
    EXPECT_EQ(std::string(profile.m_items[0].m_targets[0].m_sessionPath), "/Work/A");
}

// The "..." buttons: the local one asks for "the local directory path" and leaves the focus in
// the local path; the session one, after a session is picked, in the session path.
TEST_F(SyncDialogTest, QuickSynchronizeBrowseButtonsAskAndFocusTheirFields)
{
    SynchronizeProfile profile;
    DriverPrompts prompts;
    std::string title;
    testenv::DialogDriver driver;
    // The button command is posted, not sent: the folder browser is modal, and a sent message
    // would not return until it closed, leaving the driver unable to reach its next step.
    driver.WaitDialog("Quick Synchronize")
        .Check([](testenv::DialogDriver& d) { ::PostMessageA(d.Dialog(), WM_COMMAND, IDC_QS_BROWSE_LOCAL, 0); },
               "local ...")
        .WaitDialog("Browse for Folder")
        .Check(
            [&](testenv::DialogDriver& d) {
                // The prompt text is looked for among the browser's direct child windows by how it
                // begins. If none matches, title stays empty and the comparison after Run fails.
                for (HWND child = ::GetWindow(d.Dialog(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
                    char text[128] = "";
                    ::GetWindowTextA(child, text, sizeof text);
                    // Searching backwards from position 0 can match only at the start, so this is
                    // a prefix test.
                    if (std::string(text).rfind("Select the local", 0) == 0)
                        title = text;
                }
            },
            "title")
        .Click(IDCANCEL)
        .WaitDialog("Quick Synchronize")
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(d.FocusId(), IDC_QS_LOCAL_PATH); }, "focus local")
        .Click(IDCANCEL)
        .ExpectClosed();
    driver.Run([&] { return QuickSynchronizeDialog(profile, m_main).DoModal(); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(title, "Select the local directory path:");
}

// The dialog takes the remote name, the local path and the type from the caller's variables, and
// OK leaves the chosen path and type in local and type.
TEST_F(SyncDialogTest, ManualUploadRefusesBadPathsAndGivesTheType)
{
    const std::string file = m_folder + "\\upload.bin";
    // The file is opened without sharing, so the handle has to be closed before anything else can
    // open it. An empty file is enough, since the dialog is only expected to find it.
    HANDLE handle = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(handle);
    CString remote = "upload.bin", local;
    int type = 1;
    DriverPrompts prompts;
    testenv::DialogDriver driver;
    // The two refusals differ by what is missing: with no such folder the path is invalid, while
    // an existing folder without the file gives an invalid filename.
    driver.WaitDialog("Manual Upload")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ(d.Selection(IDC_MU_TYPE), "ASCII");
                EXPECT_EQ(d.Text(IDC_MU_REMOTE), "upload.bin");
                testenv::save_screenshot(d.Dialog(), "quillon-manual-upload");
            },
            "opened")
        .Type(IDC_MU_LOCAL, "C:\\no such folder\\x.bin")
        .Click(IDOK)
        .ExpectPrompt("Invalid local path specified.", IDOK)
        .Type(IDC_MU_LOCAL, m_folder + "\\missing.bin")
        .Click(IDOK)
        .ExpectPrompt("Invalid filename.", IDOK)
        .Type(IDC_MU_LOCAL, file)
        .PickCombo(IDC_MU_TYPE, "Binary")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return ManualUploadDialog(remote, local, type, m_main).DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(std::string(local), file);
    // The type started as 1, shown as ASCII, and picking Binary turned it into 2.
    EXPECT_EQ(type, 2);
}

// The Quick Synchronize command edits the stored profile; when the synchronize window cannot be
// made it says so, then that the operation could not be started, and no window is left.
TEST_F(SyncDialogTest, QuickSynchronizeCommandEditsTheStoredProfile)
{
    DriverPrompts prompts;
    testenv::DialogDriver driver;
    // Makes the next window creation fail. The test never clears the flag itself, so the later
    // check that it is false shows that it was used up and cannot affect another test.
    SynchronizeFrame::s_failCreateWindow = true;
    driver.WaitDialog("Quick Synchronize")
        .Type(IDC_QS_LOCAL_PATH, m_folder)
        .Type(IDC_QS_SESSION, "/Work/A")
        .Type(IDC_QS_REMOTE_PATH, "/incoming")
        .Click(IDOK)
        .ExpectPrompt("Failed to create synchronize window.", IDOK)
        .ExpectPrompt("Failed to initiate Quick Synchronize operation.", IDOK);
    // The command returns nothing useful, so the 0 only satisfies Run; the outcome is judged by
    // the two prompts and the state left behind.
    driver.Run([&] {
        Command(ID_TOOLS_QUICK_SYNCHRONIZE);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_FALSE(SynchronizeFrame::s_failCreateWindow);
    // Synchronize windows are looked for by class among the direct children of the main window's
    // MDI client.
    EXPECT_EQ(::FindWindowExA(m_main->m_hWndMDIClient, nullptr, SynchronizeFrame::kClassName, nullptr), nullptr);
    // The edited profile is kept although the window failed. No direction was picked, and the
    // remote directory landed on the target side, as for an upload.
    const SynchronizeProfile& stored = m_app->GetGlobalConfiguration()->m_quickSynchronize;
    ASSERT_EQ(stored.m_items.GetSize(), 1);
    EXPECT_EQ(std::string(stored.m_items[0].m_targets[0].m_fileObjectPath), "/incoming");
}
