// The remote command dialogs on the test desktop: the text dialogs as one table, the current
// directory line, Delete and Rename item lists, the Quote reply, Manual Download's checks and
// folder button, and the two Open Remote File questions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "config/file_type_record.h"
#include "dialog_test_support.h"
#include "ftp/fileobject.h"
#include "ftp/line_splitter.h"
#include "options_dialogs_ids.h"
#include "remote_command_dialogs.h"
#include "testing/screenshot.h"

using dlgtest::AppTest;
using dlgtest::PromptRouter;
using testenv::DialogDriver;

namespace {

class RemoteCommands : public AppTest
{
};

// A local item of the stand-in reader: a name, or none when its data cannot be read.
struct LocalStandIn
{
    // Borrowed, not owned; the string literals used in this file outlive the arrays that hold
    // these items.
    const char* name;
};

}  // namespace

// Change Directory, Create Directory and Quote Command hand back what was typed, as typed
// (blanks and empty text included); Cancel leaves the caller's text.
TEST_F(RemoteCommands, TextDialogsReturnTheTextAsTyped)
{
    // Being the first local, the router is destroyed last, so it stays in place while each dialog
    // of the test runs.
    PromptRouter router;
    struct Case
    {
        const char* name;
        UINT templateId;
        int edit;
        // The three dialogs have different constructors, so a factory hides them behind CDialog.
        // The dialog keeps the address it is given, so the string must outlive the object that
        // comes back.
        std::function<std::unique_ptr<CDialog>(CString*)> make;
    };
    const Case dialogs[] = {
        { "cd", IDD_CHANGE_DIRECTORY, IDC_CMD_DIRECTORY_NAME,
          [](CString* out) { return std::make_unique<ChangeDirectoryDialog>("/home/ann", out); } },
        { "mkdir", IDD_CREATE_DIRECTORY, IDC_CMD_NEW_DIRECTORY,
          [](CString* out) { return std::make_unique<CreateDirectoryDialog>("/home/ann", out); } },
        { "quote", IDD_QUOTE_COMMAND, IDC_CMD_QUOTE_TEXT,
          [](CString* out) { return std::make_unique<QuoteCommandDialog>(out); } },
    };
    for (const Case& d : dialogs) {
        // The surrounding blanks would expose trimming, and the empty text would expose a dialog
        // that treats "nothing typed" as "nothing to return".
        for (const char* typed : { "  docs/new dir ", "", "SITE CHMOD 644 a" }) {
            SCOPED_TRACE(std::string(d.name) + " '" + typed + "'");
            // Preset to a text that is never typed, so the empty case proves that the dialog
            // really wrote an empty string.
            CString out = "before";
            // Declared after the string it points to, so the dialog is destroyed first.
            std::unique_ptr<CDialog> dialog = d.make(&out);
            DialogDriver driver;
            driver.WaitDialogId(d.templateId).Type(d.edit, typed);
            // One picture per dialog: the file name is built from the dialog's name alone, so
            // further pictures in this loop would share it.
            if (std::string(typed).empty())
                driver.Check([&](DialogDriver& dd) { testenv::save_screenshot(dd.Dialog(), std::string("command-") + d.name); },
                             "picture");
            driver.Click(IDOK).ExpectClosed();
            // Nothing queued above has happened yet; this call opens the window and the steps play
            // out inside it. Run returns DoModal's own result, which is how IDOK reaches the
            // check.
            EXPECT_EQ(driver.Run([&] { return dialog->DoModal(); }), IDOK);
            EXPECT_TRUE(driver.Succeeded()) << driver.Report();
            EXPECT_STREQ(out, typed);
        }
        SCOPED_TRACE(std::string(d.name) + " cancel");
        CString out = "before";
        std::unique_ptr<CDialog> dialog = d.make(&out);
        DialogDriver driver;
        // Something different from "before" is typed first. A dialog that wrote its edit back on
        // Cancel would leave "x" in the caller's string.
        driver.WaitDialogId(d.templateId).Type(d.edit, "x").Click(IDCANCEL).ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return dialog->DoModal(); }), IDCANCEL);
        EXPECT_STREQ(out, "before");
    }
}

// The current directory line: "&" shows as itself, a long path is shortened to fit.
TEST_F(RemoteCommands, CurrentDirectoryLineEscapedAndShortened)
{
    PromptRouter router;
    const std::string amp = "/pub/R&D";
    // Long enough to need more room than the label has, and without "&", so the text measured
    // further down has the same characters as the text drawn.
    const std::string longPath =
        "/srv/ftp/projects/quillon/releases/nightly/x86_64/2026/december/twelfth/build-artifacts/logs";
    for (const std::string& path : { amp, longPath }) {
        SCOPED_TRACE(path);
        CString out;
        ChangeDirectoryDialog dialog(path.c_str(), &out);
        DialogDriver driver;
        driver.WaitDialogId(IDD_CHANGE_DIRECTORY)
            .Check(
                [&](DialogDriver& d) {
                    // This is the raw window text. A static control takes a single "&" as a
                    // shortcut mark and does not draw it, so "/pub/R&D" has to be stored as
                    // "/pub/R&&D" to look right.
                    const std::string shown = d.Text(IDC_CMD_CURRENT_DIRECTORY);
                    if (path == amp) {
                        EXPECT_EQ(shown, "/pub/R&&D");
                        testenv::save_screenshot(d.Dialog(), "command-cd-ampersand");
                    } else {
                        // Shortening drops whole directories from the middle and puts "..." in
                        // their place, so the marker stands between two slashes.
                        EXPECT_NE(shown.find("/.../"), std::string::npos) << shown;
                        // Five characters is the length of "/logs": the last directory must
                        // survive uncut, since it tells the user where they are.
                        EXPECT_EQ(shown.substr(shown.size() - 5), "/logs");
                        HWND label = d.Control(IDC_CMD_CURRENT_DIRECTORY);
                        RECT client;
                        GetClientRect(label, &client);
                        HDC dc = GetDC(label);
                        // A fresh device context has the system font selected, which would give
                        // the wrong width. The label's own font is selected for measuring, and the
                        // previous one goes back in before the context is released.
                        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
                        SIZE size = {};
                        GetTextExtentPoint32A(dc, shown.c_str(), int(shown.size()), &size);
                        SelectObject(dc, old);
                        ReleaseDC(label, dc);
                        // A client rectangle starts at 0, so its right edge is the width available
                        // to the text.
                        EXPECT_LE(size.cx, client.right);
                        testenv::save_screenshot(d.Dialog(), "command-cd-long");
                    }
                },
                "line")
            .Click(IDCANCEL)
            .ExpectClosed();
        driver.Run([&] { return dialog.DoModal(); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
}

// Delete and Rename list the items by name, remote items from their own data and local items
// through the reader; unreadable items are left out; Rename hands back the new name.
TEST_F(RemoteCommands, DeleteAndRenameListTheItems)
{
    PromptRouter router;
    // The pointer arrays below store only addresses and own nothing, so these objects must live
    // until the last dialog that lists them has closed.
    FileObject a, b;
    a.SetName("alpha.txt");
    // The attributes tell a file from a directory: 0x80 is a normal file and 0x10, set on the
    // other item, a directory. Both kinds must appear in the lists.
    a.attributes = 0x80;
    b.SetName("beta dir");
    b.attributes = 0x10;
    CPtrArray remote;
    remote.Add(&a);
    remote.Add(&b);

    // The unreadable item stands between two good ones, so the lists must skip it and carry on,
    // not stop at it.
    LocalStandIn one{ "one.doc" }, unreadable{ nullptr }, two{ "two.doc" };
    // The reader stays installed after this statement, and the local Delete block below depends on
    // it. Returning false means the item has no usable data and is left out of the list.
    SetLocalFindDataReader([](void* item, WIN32_FIND_DATAA& data) {
        auto* local = static_cast<LocalStandIn*>(item);
        if (local->name == nullptr)
            return false;
        // lstrcpynA copies at most MAX_PATH - 1 characters and adds the terminator, which matches
        // the size of cFileName.
        lstrcpynA(data.cFileName, local->name, MAX_PATH);
        return true;
    });
    CPtrArray local;
    local.Add(&one);
    local.Add(&unreadable);
    local.Add(&two);

    // Joins all rows with commas so that one comparison covers the names, their number and their
    // order, as in "alpha.txt,beta dir". An empty list box gives "".
    auto listed = [](DialogDriver& d, int list) {
        std::string names;
        HWND box = d.Control(list);
        const int count = int(SendMessageA(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT is not told the buffer size, so the buffer has to be larger than the
            // longest row; the names listed here are short.
            char text[MAX_PATH] = "";
            SendMessageA(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            names += std::string(i ? "," : "") + text;
        }
        return names;
    };

    {
        // The arrays hold untyped pointers, so the last argument has to match their content: TRUE
        // for FileObject items, FALSE for local items that go through the reader.
        DeleteDialog dialog(&remote, "/home/ann", TRUE);
        DialogDriver driver;
        driver.WaitDialogId(IDD_DELETE)
            .Check(
                [&](DialogDriver& d) {
                    EXPECT_EQ(listed(d, IDC_CMD_DELETE_LIST), "alpha.txt,beta dir");
                    // The dialog opens with its first row selected.
                    EXPECT_EQ(d.Selection(IDC_CMD_DELETE_LIST), "alpha.txt");
                    testenv::save_screenshot(d.Dialog(), "command-delete");
                },
                "list")
            .Click(IDOK)
            .ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    {
        DeleteDialog dialog(&local, "C:\\work", FALSE);
        DialogDriver driver;
        driver.WaitDialogId(IDD_DELETE)
            .Check([&](DialogDriver& d) { EXPECT_EQ(listed(d, IDC_CMD_DELETE_LIST), "one.doc,two.doc"); }, "list")
            .Click(IDCANCEL)
            .ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDCANCEL);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    {
        // The string goes in as "alpha.txt" and must come out as "gamma.txt", so the check after
        // Run cannot pass on an untouched value.
        CString name = "alpha.txt";
        RenameDialog dialog(TRUE, "/home/ann", &remote, &name);
        DialogDriver driver;
        driver.WaitDialogId(IDD_RENAME)
            .Check(
                [&](DialogDriver& d) {
                    EXPECT_EQ(listed(d, IDC_CMD_RENAME_LIST), "alpha.txt,beta dir");
                    EXPECT_EQ(d.Text(IDC_CMD_RENAME_TO), "alpha.txt");
                },
                "list")
            .Type(IDC_CMD_RENAME_TO, "gamma.txt")
            .Check([](DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "command-rename"); }, "picture")
            .Click(IDOK)
            .ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_STREQ(name, "gamma.txt");
    }
    {
        // Without a reader (no shell yet) local items cannot be named.
        SetLocalFindDataReader(nullptr);
        CString name;
        RenameDialog dialog(FALSE, "C:\\work", &local, &name);
        DialogDriver driver;
        driver.WaitDialogId(IDD_RENAME)
            .Check([&](DialogDriver& d) { EXPECT_EQ(listed(d, IDC_CMD_RENAME_LIST), ""); }, "list")
            .Click(IDCANCEL)
            .ExpectClosed();
        driver.Run([&] { return dialog.DoModal(); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
}

// The reply lines in order, one per line; a record without text (length -1) is an empty line;
// the edit is painted in the window colours.
TEST_F(RemoteCommands, QuoteReplyLinesAndColours)
{
    const char* l1 = "214-The following commands are recognized.";
    const char* l3 = "214 Help OK.trailing";
    // The records only point at their texts; the array and the literals must stay valid while the
    // dialog is open, since the dialog is built from these records.
    LineEntry lines[3];
    lines[0] = { l1, int(strlen(l1)), LINE_RECEIVED };
    // A null pointer with length -1 must not be read as text. It adds only a line end, which is
    // the second of the two "\r\n" in the middle of the expected reply.
    lines[1] = { nullptr, -1, LINE_NONE };
    // Eleven characters cover "214 Help OK", so ".trailing" must not appear even though the NUL
    // comes after it.
    lines[2] = { l3, 11, LINE_RECEIVED };  // the length counts, not the NUL
    // Every record is closed with "\r\n", the last one included; a multi-line edit control needs
    // that pair to break a line.
    EXPECT_STREQ(QuoteCommandResponseDialog::JoinReplyLines(lines, 3),
                 "214-The following commands are recognized.\r\n\r\n214 Help OK\r\n");
    // With a count of zero the null array is not touched and the result is empty.
    EXPECT_STREQ(QuoteCommandResponseDialog::JoinReplyLines(nullptr, 0), "");

    PromptRouter router;
    QuoteCommandResponseDialog dialog(lines, 3);
    DialogDriver driver;
    driver.WaitDialogId(IDD_QUOTE_RESPONSE)
        .Check(
            [&](DialogDriver& d) {
                EXPECT_EQ(d.Text(IDC_CMD_QUOTE_REPLY), std::string(QuoteCommandResponseDialog::JoinReplyLines(lines, 3)));
                HWND edit = d.Control(IDC_CMD_QUOTE_REPLY);
                EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 4);  // three lines and the empty last
                HDC dc = GetDC(edit);
                // An unlikely colour is planted first, so a handler that forgets to set the text
                // colour is caught.
                SetTextColor(dc, RGB(1, 2, 3));
                // The test plays the part of the edit control here. A read-only edit asks its
                // parent for colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT, and the parent
                // answers by setting up the device context and returning the background brush.
                auto brush = reinterpret_cast<HBRUSH>(
                    SendMessageA(d.Dialog(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit)));
                EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
                EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
                ReleaseDC(edit, dc);
                LOGBRUSH info = {};
                // ASSERT_NE leaves only this lambda, not the whole test; the queued steps that
                // close the dialog still follow.
                ASSERT_NE(brush, nullptr);
                // The brush is compared by its colour, not its handle, so the dialog may use a
                // system brush or one of its own.
                GetObjectA(brush, sizeof info, &info);
                EXPECT_EQ(info.lbColor, GetSysColor(COLOR_WINDOW));
                testenv::save_screenshot(d.Dialog(), "command-quote-reply");
            },
            "reply")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// Manual Download: the type combo both ways, the local path check (message, focus, dialog stays)
// and the "..." button's folder.
TEST_F(RemoteCommands, ManualDownloadTypePathCheckAndFolderButton)
{
    PromptRouter router;
    dlgtest::TempFolder folder("manual");
    struct Case
    {
        int typeIn;
        const char* shown;
        const char* pick;  // "" leaves the selection
        int typeOut;
    };
    // The default is returned as -1, not as the 0 that may go in. An unknown type such as 7 is
    // shown as the default as well, and picking "ASCII" from there gives 1. Types 1 and 2 are
    // ASCII and Binary, and an untouched ASCII comes back as 1.
    for (const Case& c : { Case{ 0, "Use default transfer types", "", -1 }, Case{ 1, "ASCII", "", 1 },
                           Case{ 2, "Binary", "Use default transfer types", -1 }, Case{ 7, "Use default transfer types", "ASCII", 1 } }) {
        SCOPED_TRACE(c.typeIn);
        // The temporary folder exists, although file.bin is not created here; that is enough for
        // the local path check to let OK through.
        CString remote = "/pub/file.bin", local = (folder.path() + "\\file.bin").c_str();
        int type = c.typeIn;
        ManualDownloadDialog dialog(&remote, &local, &type);
        DialogDriver driver;
        driver.WaitDialogId(IDD_MANUAL_DOWNLOAD).Check(
            [&](DialogDriver& d) { EXPECT_EQ(d.Selection(IDC_CMD_TRANSFER_TYPE), c.shown); }, "type shown");
        if (*c.pick)
            driver.PickCombo(IDC_CMD_TRANSFER_TYPE, c.pick);
        driver.Type(IDC_CMD_FROM, "/pub/other.bin").Click(IDOK).ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(type, c.typeOut);
        EXPECT_STREQ(remote, "/pub/other.bin");
    }

    // The parent folders are missing, so the first OK must be refused.
    CString remote = "/pub/file.bin", local = "C:\\no such folder\\deeper\\file.bin";
    int type = 2;
    ManualDownloadDialog dialog(&remote, &local, &type);
    DialogDriver driver;
    driver.WaitDialogId(IDD_MANUAL_DOWNLOAD)
        .Click(IDOK)
        .ExpectPrompt("Invalid local path specified.", IDOK)
        .Check(
            [](DialogDriver& d) {
                // After the refusal the focus is put on the field to correct, and the dialog stays
                // open for the steps that follow.
                EXPECT_EQ(d.FocusId(), IDC_CMD_TO);
                EXPECT_TRUE(IsWindowVisible(d.Dialog()));
            },
            "stays")
        .Click(IDC_CMD_BROWSE);
    // Adds the steps for the folder browser to the same driver. That browser is a window of its
    // own, so the driver must wait for the download dialog again before checking it.
    dlgtest::PickFolderInBrowser(driver, folder.path());
    driver.WaitDialogId(IDD_MANUAL_DOWNLOAD)
        .Check(
            [&](DialogDriver& d) {
                // The chosen folder replaces the whole field, file name included. Case is ignored
                // because Windows paths do not depend on it.
                EXPECT_STRCASEEQ(d.Text(IDC_CMD_TO).c_str(), folder.path().c_str());
                testenv::save_screenshot(d.Dialog(), "command-manual-download");
            },
            "folder taken")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_STRCASEEQ(local, folder.path().c_str());
    // Binary survives both the refused OK and the trip through the folder browser.
    EXPECT_EQ(type, 2);
}

// Open Remote File: no program or no usable command disables "Open it"; a usable one may be
// chosen; the remember box comes back. The unknown-type question gives 3, 4 or leaves the action.
TEST_F(RemoteCommands, OpenRemoteFileQuestions)
{
    PromptRouter router;
    struct Case
    {
        const char* application;
        bool openEnabled;
        const char* programLine;  // null: not checked beyond being non-empty
        bool chooseOpen;
        bool remember;
        int action;
    };
    // The first two rows cannot be opened, so only saving (4) is left. The third is opened and
    // remembered, giving 2. The fourth could be opened too, but the preselected saving is kept;
    // its row mainly checks that "&" is doubled for display.
    const Case cases[] = {
        { "", false, "", false, false, 4 },
        { "viewer %1", false, "<invalid open command>", false, true, 4 },
        { "notepad.exe \"%1\"", true, "notepad.exe \"%1\"", true, true, 2 },
        { "\"C:\\Tools & More\\view.exe\" %1", true, "\"C:\\Tools && More\\view.exe\" %1", false, false, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        FileTypeRecord record;
        record.SetName("Text Document");
        record.m_application.Set(c.application);
        // Neither start value is a valid outcome. Action 0 is no expected answer, and -1 counts as
        // "not FALSE", so the rows without the remember box prove that the dialog wrote FALSE.
        int action = 0;
        BOOL remember = -1;
        OpenRemoteFileDialog dialog(&record, &action, &remember);
        DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_REMOTE_FILE).Check(
            [&](DialogDriver& d) {
                EXPECT_EQ(d.Text(IDC_CMD_FILE_TYPE), "Text Document");
                EXPECT_EQ(d.Text(IDC_CMD_PROGRAM), c.programLine);
                EXPECT_EQ(d.IsEnabled(IDC_CMD_OPEN_IT), c.openEnabled);
                // Saving is preselected even when opening is possible, which is why the rows that
                // click no radio button return 4.
                EXPECT_EQ(d.CheckState(IDC_CMD_SAVE_IT), BST_CHECKED);
                EXPECT_EQ(d.CheckState(IDC_CMD_REMEMBER), BST_UNCHECKED);
                if (c.chooseOpen)
                    testenv::save_screenshot(d.Dialog(), "command-open-remote-file");
            },
            "opening");
        if (c.chooseOpen)
            driver.Click(IDC_CMD_OPEN_IT);
        if (c.remember)
            driver.SetCheck(IDC_CMD_REMEMBER, BST_CHECKED);
        driver.Click(IDOK).ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(remember != FALSE, c.remember);
    }

    struct Unknown
    {
        int button;
        INT_PTR result;
        int action;
    };
    for (const Unknown& c : { Unknown{ IDC_CMD_OPEN_WITH, IDOK, 3 }, Unknown{ IDC_CMD_SAVE_AS, IDOK, 4 },
                              Unknown{ IDCANCEL, IDCANCEL, 9 } }) {
        SCOPED_TRACE(c.button);
        // 9 is neither of the two answers, so finding it again after Cancel shows that the action
        // was not written.
        int action = 9;
        OpenUnknownRemoteFileDialog dialog(&action);
        DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_UNKNOWN_REMOTE);
        if (c.button == IDCANCEL)
            driver.Check([](DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "command-open-unknown"); }, "pic");
        driver.Click(c.button).ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), c.result);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(action, c.action);
    }
}
