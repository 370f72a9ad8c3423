// The New Session wizard under the dialog driver: a whole run, the host page's URL handling and
// refusals, the login page's remembered password, Back keeping what was typed, the button layout
// and masks read from the window, and the name check against a real database.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "database_fixture.h"
#include "testing/dialog_driver_prompts.h"
#include "host_fields.h"
#include "new_session_wizard.h"
#include "session_configuration_dlg.h"
#include "session_dialogs_ids.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

namespace {

// Drives the modal wizard from scripts. A test queues its steps on a DialogDriver, Run opens the
// wizard over the test's SessionConfiguration and plays them, and the record is checked
// afterwards. The steps are queued before the wizard exists, so the Check lambdas run later and
// read the live window through the driver they are handed.
class WizardTest : public DatabaseTest
{
protected:
    // Builds the wizard inside the driver's callback and returns what DoModal gave, so callers
    // compare it with ID_WIZFINISH or IDCANCEL. A failed script is reported as a non-fatal
    // expectation, and the checks on the record still run.
    INT_PTR Run(testenv::DialogDriver& driver, SessionConfiguration& record)
    {
        // Stays in scope until the wizard has closed, so it covers the whole modal run.
        DriverPrompts prompts;
        const INT_PTR result = driver.Run([&] {
            NewSessionWizard wizard(record);
            return wizard.DoModal();
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        return result;
    }
    std::string AnonymousPassword() { return static_cast<LPCSTR>(app().GetAnonymousPassword()); }
};

// Screen coordinates, so edges of different buttons can be compared directly. A control that does
// not exist gives an all-zero rectangle.
RECT Rect(HWND sheet, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(sheet, id), &r);
    return r;
}

// IsWindowVisible also takes the parents into account, so the sheet itself must be on screen. A
// control that does not exist counts as not visible.
bool Visible(HWND sheet, int id)
{
    return IsWindowVisible(GetDlgItem(sheet, id)) != FALSE;
}

// Looks only at the control's own enabled state. A hidden button can still be enabled, which is
// why Buttons asks Visible first.
bool Enabled(HWND sheet, int id)
{
    return IsWindowEnabled(GetDlgItem(sheet, id)) != FALSE;
}

// Shown and enabled wizard buttons as masks (1 Back, 2 Next, 4 Finish).
std::pair<int, int> Buttons(HWND sheet)
{
    // Bit i stands for ids[i]. Back and Next shown with only Next enabled gives shown 1 + 2 = 3
    // and enabled 2, the pair {3, 2}. A hidden button enters neither mask.
    int shown = 0, enabled = 0;
    const int ids[] = { ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH };
    for (int i = 0; i < 3; ++i) {
        if (Visible(sheet, ids[i])) {
            shown |= 1 << i;
            if (Enabled(sheet, ids[i]))
                enabled |= 1 << i;
        }
    }
    return { shown, enabled };
}

bool AnyDefaultButton(HWND sheet)
{
    for (int id : { ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL }) {
        // The low four bits of a button's style hold its type, so they are masked out before the
        // comparison; the other style bits would make it fail.
        if ((GetWindowLongA(GetDlgItem(sheet, id), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON)
            return true;
    }
    return false;
}


}  // namespace

// Intro, Login, Directories, Finish: the record the caller gets; the buttons each page shows;
// Back from Directories keeps the login typed; the layout of the buttons.
TEST_F(WizardTest, WholeRunYieldsRecord)
{
    const DWORD folder = MakeFolder(0, "Work");
    SessionConfiguration record(0);
    record.m_parentKeyId = folder;
    testenv::DialogDriver driver;
    driver.WaitDialog("New Session")
        .WaitPage(IDD_WIZARD_INTRO)
        .Check(
            [](testenv::DialogDriver& d) {
                HWND s = d.Dialog();
                EXPECT_FALSE(Visible(s, IDHELP));
                // Cancel on the right where Help was, Back and Next beside it, Finish over Next.
                const RECT cancel = Rect(s, IDCANCEL), next = Rect(s, ID_WIZNEXT), back = Rect(s, ID_WIZBACK);
                const RECT finish = Rect(s, ID_WIZFINISH);
                EXPECT_GT(cancel.left, next.right);
                EXPECT_GT(next.left, back.left);
                // Finish occupies the same place as Next, so the pages show one or the other: the
                // masks expected in this test are 3 (with Next) and 5 (with Finish), not 7.
                EXPECT_EQ(next.left, finish.left);
                EXPECT_EQ(next.top, finish.top);
                // Back and Next are shown but both disabled: there is no page before this one and
                // the host is still empty. Typing a host turns the second mask into 2.
                EXPECT_EQ(std::make_pair(3, 0), Buttons(s)) << "Next waits for a host";
                EXPECT_FALSE(AnyDefaultButton(s));
                testenv::save_screenshot(s, "wizard-intro");
            },
            "intro")
        .Type(IDC_HOST, " files.example.net ")
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(std::make_pair(3, 2), Buttons(d.Dialog())); }, "host")
        .Type(IDC_PORT, "2121")
        .Click(IDC_WIZARD_TEST)
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZARD_LOGIN)
        .Check(
            [&](testenv::DialogDriver& d) {
                // Back has joined Next in the enabled mask, 1 + 2 = 3, as there is now a page to
                // return to.
                EXPECT_EQ(std::make_pair(3, 3), Buttons(d.Dialog()));
                EXPECT_EQ(BST_CHECKED, d.CheckState(IDC_ANONYMOUS));
                // A new record starts as an anonymous login, with the application's own anonymous
                // password already filled in and the user field locked.
                EXPECT_EQ(AnonymousPassword(), d.Text(IDC_PASSWORD));
                EXPECT_FALSE(d.IsEnabled(IDC_USER));
                testenv::save_screenshot(d.Dialog(), "wizard-login");
            },
            "login")
        .SetCheck(IDC_ANONYMOUS, BST_UNCHECKED)
        .Check([](testenv::DialogDriver& d) {
                   // EM_GETPASSWORDCHAR gives zero for an edit control that shows its text, so '*'
                   // proves that masking is on once the login is no longer anonymous.
                   EXPECT_EQ('*', static_cast<char>(SendMessageA(d.Control(IDC_PASSWORD), EM_GETPASSWORDCHAR, 0, 0)));
               },
               "masked")
        .Type(IDC_USER, "carol")
        .Type(IDC_PASSWORD, "s3cret")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZARD_DIRECTORIES)
        .Check(
            [](testenv::DialogDriver& d) {
                // Neither option starts checked, so the choice found in the record at the end
                // comes from the clicks below.
                EXPECT_EQ(0, d.CheckState(IDC_DEFAULT_DIRECTORY));
                EXPECT_EQ(0, d.CheckState(IDC_SPECIFIC_DIRECTORY));
                testenv::save_screenshot(d.Dialog(), "wizard-directories");
            },
            "directories")
        .Click(IDC_DEFAULT_DIRECTORY)
        .Check([](testenv::DialogDriver& d) { EXPECT_FALSE(d.IsEnabled(IDC_INITIAL_DIRECTORY)); }, "disabled")
        .Click(IDC_SPECIFIC_DIRECTORY)
        .Type(IDC_INITIAL_DIRECTORY, "/srv/ftp")
        .SetCheck(IDC_REMEMBER_DIRECTORY, BST_CHECKED)
        .Click(ID_WIZBACK)
        .WaitPage(IDD_WIZARD_LOGIN)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("carol", d.Text(IDC_USER));
                EXPECT_EQ("s3cret", d.Text(IDC_PASSWORD));
                EXPECT_EQ(BST_UNCHECKED, d.CheckState(IDC_ANONYMOUS));
            },
            "back keeps")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZARD_DIRECTORIES)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("/srv/ftp", d.Text(IDC_INITIAL_DIRECTORY)); }, "kept")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZARD_FINISH)
        .Check(
            [](testenv::DialogDriver& d) {
                // The host was typed with a space on each side; the proposed name has neither.
                EXPECT_EQ("files.example.net", d.Text(IDC_WIZARD_NAME)) << "the host names the session";
                // 1 for Back plus 4 for Finish makes 5. Clearing the name below disables Finish
                // alone and leaves an enabled mask of 1.
                EXPECT_EQ(std::make_pair(5, 5), Buttons(d.Dialog()));
                EXPECT_EQ(512, SendMessageA(d.Control(IDC_DESCRIPTION), EM_GETLIMITTEXT, 0, 0));
                testenv::save_screenshot(d.Dialog(), "wizard-finish");
            },
            "finish")
        .Type(IDC_WIZARD_NAME, "")
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(std::make_pair(5, 1), Buttons(d.Dialog())); }, "no name")
        .Type(IDC_WIZARD_NAME, "  Carol's files ")
        .Type(IDC_DESCRIPTION, "build artefacts")
        .Click(ID_WIZFINISH)
        .ExpectClosed();
    // Up to here steps were only queued; the wizard opens and plays them in this call.
    EXPECT_EQ(ID_WIZFINISH, Run(driver, record));
    // Typed with two leading spaces and one trailing space; the record gets the trimmed name.
    EXPECT_STREQ("Carol's files", record.m_name);
    EXPECT_STREQ("build artefacts", record.m_description);
    EXPECT_STREQ("files.example.net", record.m_hostAddress);
    EXPECT_EQ(2121, record.m_hostPort);
    // 2121 is not the standard FTP port, so the flag is set. HostPageAndLoginMemory covers port
    // 21, where it stays 0.
    EXPECT_EQ(1, record.m_useSpecifiedHostPort);
    EXPECT_EQ(0, record.m_anonymous);
    EXPECT_STREQ("carol", record.m_userName);
    EXPECT_STREQ("s3cret", record.m_password);
    EXPECT_EQ(0, record.m_promptForUserName);
    EXPECT_EQ(0, record.m_promptForPassword);
    // Typed before going Back to the login page, so this also shows that the detour lost nothing.
    EXPECT_STREQ("/srv/ftp", record.m_initialDirectory);
    EXPECT_EQ(1, record.m_useInitialDirectory);
    EXPECT_EQ(1, record.m_saveLastDirectory);
    // The wizard hands back the parent folder it was given.
    EXPECT_EQ(folder, record.m_parentKeyId);
}

// The host page: a pasted URL fills host, port, login and directory at once; another scheme is
// refused; "host:21" is refused with the colon selected; ports 0 and 65536 are refused; port 21
// leaves "Use Specified Host Port" at 0. Unchecking anonymous after editing the password keeps it.
TEST_F(WizardTest, HostPageAndLoginMemory)
{
    SessionConfiguration record(0);
    testenv::DialogDriver driver;
    driver.WaitDialog("New Session")
        .WaitPage(IDD_WIZARD_INTRO)
        .Check([](testenv::DialogDriver& d) { d.PasteInto(IDC_HOST, "ftp://dave:pw@ftp.example.org:2100/in"); },
               "paste")
        .Check(
            [](testenv::DialogDriver& d) {
                // Only the host name stays in the host field and 2100 moves to the port field. The
                // user dave shows up on the login page, and /in in the record at the end.
                EXPECT_EQ("ftp.example.org", d.Text(IDC_HOST));
                EXPECT_EQ("2100", d.Text(IDC_PORT));
            },
            "filled")
        .Check([](testenv::DialogDriver& d) { d.PasteInto(IDC_HOST, "http://www.example.org/"); }, "http")
        .ExpectPrompt(kUrlSchemeMessage, IDOK)
        .Type(IDC_HOST, "ftp.example.org:21")
        .Click(ID_WIZNEXT)
        .ExpectPrompt(kIllegalHostMessage, IDOK)
        .Check(
            [](testenv::DialogDriver& d) {
                // A refused Next leaves the intro page active.
                EXPECT_EQ(static_cast<UINT>(IDD_WIZARD_INTRO), d.ActivePageTemplate());
                DWORD start = 0, end = 0;
                SendMessageA(d.Control(IDC_HOST), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
                // "ftp.example.org" has 15 characters, so the colon is at position 15. The end of
                // a selection is one past its last character, hence 16.
                EXPECT_EQ(15u, start);
                EXPECT_EQ(16u, end);
            },
            "colon selected")
        .Type(IDC_HOST, "ftp.example.org")
        .Type(IDC_PORT, "0")
        .Click(ID_WIZNEXT)
        .ExpectPrompt(kPortRangeMessage, IDOK)
        .Type(IDC_PORT, "65536")
        .Click(ID_WIZNEXT)
        .ExpectPrompt(kPortRangeMessage, IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_PORT, d.FocusId()); }, "focus port")
        .Type(IDC_PORT, "21")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZARD_LOGIN)
        .Check(
            [](testenv::DialogDriver& d) {
                // The login taken from the URL survives the later retyping of host and port.
                EXPECT_EQ(BST_UNCHECKED, d.CheckState(IDC_ANONYMOUS)) << "the pasted URL named dave";
                EXPECT_EQ("dave", d.Text(IDC_USER));
            },
            "login from URL")
        .SetCheck(IDC_ANONYMOUS, BST_CHECKED)
        .Type(IDC_PASSWORD, "me@example.org")
        .SetCheck(IDC_ANONYMOUS, BST_UNCHECKED)
        .SetCheck(IDC_ANONYMOUS, BST_CHECKED)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("me@example.org", d.Text(IDC_PASSWORD)); }, "kept")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZARD_DIRECTORIES)
        .Click(IDCANCEL)
        .ExpectClosed();
    // Cancel does not undo what the pages have already stored: the record checked below holds
    // values from the pages left with Next.
    EXPECT_EQ(IDCANCEL, Run(driver, record));
    EXPECT_EQ(21, record.m_hostPort);
    EXPECT_EQ(0, record.m_useSpecifiedHostPort);
    EXPECT_EQ(1, record.m_anonymous);
    // Edited while anonymous was checked, and still there after unchecking and checking it again.
    EXPECT_STREQ("me@example.org", record.m_password);
    // The directories page was cancelled and nothing was typed there, so this value can only stem
    // from the pasted URL.
    EXPECT_STREQ("/in", record.m_initialDirectory);
}

// Finish refuses a name taken in the same folder (and "/"); the same name in another folder passes.
TEST_F(WizardTest, FinishNameChecks)
{
    const DWORD work = MakeFolder(0, "Work");
    const DWORD home = MakeFolder(0, "Home");
    MakeSession(work, "Shared");
    // The same path is walked twice with a fresh record; only the parent folder differs, and just
    // Work already holds a session named "Shared".
    for (DWORD folder : { work, home }) {
        SessionConfiguration record(0);
        record.m_parentKeyId = folder;
        // Host and name are set beforehand, so the script can click Next through every page
        // without typing.
        record.m_hostAddress = "h.example";
        record.m_name = "Shared";
        testenv::DialogDriver driver;
        driver.WaitDialog("New Session")
        .WaitPage(IDD_WIZARD_INTRO)
            .Click(ID_WIZNEXT)
            .WaitPage(IDD_WIZARD_LOGIN)
            .Click(ID_WIZNEXT)
            .WaitPage(IDD_WIZARD_DIRECTORIES)
            .Click(ID_WIZNEXT)
            .WaitPage(IDD_WIZARD_FINISH);
        // Two refusals in one run: first the slash, then the name taken in Work. After each the
        // wizard stays open and accepts another try.
        if (folder == work) {
            driver.Type(IDC_WIZARD_NAME, "a/b")
                .Click(ID_WIZFINISH)
                .ExpectPrompt(kWizardNameSlashMessage, IDOK)
                .Type(IDC_WIZARD_NAME, "Shared")
                .Click(ID_WIZFINISH)
                .ExpectPrompt(kSessionNameUniqueMessage, IDOK)
                .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_WIZARD_NAME, d.FocusId()); }, "focus")
                .Click(IDCANCEL)
                .ExpectClosed();
            // Finish never succeeded in this folder, so the script has to end the run with Cancel.
            EXPECT_EQ(IDCANCEL, Run(driver, record));
        } else {
            driver.Click(ID_WIZFINISH).ExpectClosed();
            EXPECT_EQ(ID_WIZFINISH, Run(driver, record));
            EXPECT_STREQ("Shared", record.m_name);
        }
    }
}

// A pasted URL with a password but no user is an anonymous login named "anonymous", with the
// URL's password.
TEST_F(WizardTest, UrlWithoutUserIsLowerCaseAnonymous)
{
    SessionConfiguration record(0);
    testenv::DialogDriver driver;
    driver.WaitDialog("New Session")
        .WaitPage(IDD_WIZARD_INTRO)
        .Check([](testenv::DialogDriver& d) { d.PasteInto(IDC_HOST, "ftp://:secret@ftp.example.org/pub"); }, "paste")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZARD_LOGIN)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ(BST_CHECKED, d.CheckState(IDC_ANONYMOUS));
                // The comparison is case-sensitive: "Anonymous" would fail.
                EXPECT_EQ("anonymous", d.Text(IDC_USER));
                // Nothing stands before the colon in ":secret@", so the user is empty, yet the
                // password is used instead of the application's anonymous one.
                EXPECT_EQ("secret", d.Text(IDC_PASSWORD));
            },
            "login from URL")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, Run(driver, record));
}
