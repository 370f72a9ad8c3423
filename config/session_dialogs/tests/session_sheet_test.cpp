// The Session Configuration sheet under the dialog driver: caption and pages, the OK button and
// the host, the login set-ups (machine policy through a redirected HKEY_LOCAL_MACHINE), URLs in
// the host field, refusals, the Advanced page's lists and boxes, and the name checks against a
// real session database.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "testing/dialog_driver_prompts.h"
#include "ftp/timezone_table.h"
#include "host_fields.h"
#include "session_configuration_dlg.h"
#include "session_dialogs_ids.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

using cfgtest::PredefRedirect;

namespace {

// Drives the real property sheet with scripted input and then checks the record it was given. A
// test first queues its steps on a DialogDriver (wait, type, click, inspect), and nothing happens
// until Run opens the sheet modally and the steps are played against it. Checks inside the script
// see the live controls; checks after Run see what OK wrote or Cancel left. In a saved session's
// sheet tab 0 is General, 1 is Site and 2 is Advanced. The database from the base fixture matters
// mainly to the name checks.
class SheetTest : public DatabaseTest
{
protected:
    // Runs the sheet over the record with the driver's script; the sheet's result.
    INT_PTR Run(testenv::DialogDriver& driver, SessionConfiguration& record, LPCSTR title = "Title",
                UINT start = 0)
    {
        // Has to live as long as the sheet is open, so that message boxes raised meanwhile reach
        // the driver, where ExpectPrompt answers them.
        DriverPrompts prompts;
        const INT_PTR result = driver.Run([&] {
            SessionConfigurationDlg sheet(record, title, nullptr, start);
            return sheet.DoModal();
        });
        // A step that failed or never ran shows up here, so callers that ignore the result still
        // have their script verified.
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        return result;
    }
    // Built with 0, which gives the sheet its saved-session form with the General page;
    // CaptionAndPages passes 1 for the quick-connect form.
    static SessionConfiguration Saved(const char* name, const char* host = "ftp.example.org")
    {
        SessionConfiguration r(0);
        r.m_name = name;
        r.m_hostAddress = host;
        return r;
    }
};


char PasswordChar(testenv::DialogDriver& d, int id)
{
    // An edit control answers 0 when it shows its text in clear, so '\0' means unmasked.
    return static_cast<char>(SendMessageA(d.Control(id), EM_GETPASSWORDCHAR, 0, 0));
}

bool SheetOkEnabled(testenv::DialogDriver& d)
{
    // OK belongs to the sheet window and not to a page, so it is looked up there whichever page is
    // active.
    return IsWindowEnabled(GetDlgItem(d.Dialog(), IDOK)) != FALSE;
}

}  // namespace

// Caption: " - <Quick Connect>" for quick-connect records (and no General page), " - title"
// otherwise, the bare caption without a title.
TEST_F(SheetTest, CaptionAndPages)
{
    SessionConfiguration quick(1), saved(0);
    // The title "x" is ignored for a quick-connect record.
    EXPECT_STREQ("Session Configuration - <Quick Connect>", SessionConfigurationDlg::CaptionFor(quick, "x"));
    EXPECT_STREQ("Session Configuration - My Site", SessionConfigurationDlg::CaptionFor(saved, "My Site"));
    EXPECT_STREQ("Session Configuration", SessionConfigurationDlg::CaptionFor(saved, ""));
    EXPECT_STREQ("Session Configuration", SessionConfigurationDlg::CaptionFor(saved, nullptr));

    quick.m_hostAddress = "quick.example";
    testenv::DialogDriver driver;
    driver.WaitDialog("Session Configuration - <Quick Connect>")
        .Check(
            [](testenv::DialogDriver& d) {
                // Without General the Site page moves to tab 0 and Advanced to tab 1.
                EXPECT_EQ(static_cast<UINT>(IDD_SESSION_SITE), d.ActivePageTemplate());
                HWND tabs = FindWindowExA(d.Dialog(), nullptr, "SysTabControl32", nullptr);
                EXPECT_EQ(2, SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
                testenv::save_screenshot(d.Dialog(), "session-sheet-quick-site");
            },
            "two pages")
        .SelectTab(1)
        .WaitPage(IDD_SESSION_ADVANCED)
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, Run(driver, quick));
    // An index within the sheet that was open: Advanced is 1 here but would be 2 in a saved
    // session's sheet. It is read after the sheet object is gone, so the value is kept outside it.
    EXPECT_EQ(1u, SessionConfigurationDlg::LastActivePage()) << "the page active at closing is kept";
}

// OK is enabled only while the host, without leading blanks, is not empty.
TEST_F(SheetTest, OkNeedsAHost)
{
    // The sheet opens on General, so the first check shows that OK follows the record's host even
    // before the Site page has been visited.
    SessionConfiguration record = Saved("Site", "");
    testenv::DialogDriver driver;
    driver.WaitDialog("Session Configuration - Title")
        .Check([](testenv::DialogDriver& d) { EXPECT_FALSE(SheetOkEnabled(d)); }, "no host")
        .Check(
            [](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "session-sheet-general"); },
            "general")
        .SelectTab(1)
        .WaitPage(IDD_SESSION_SITE)
        .Type(IDC_HOST, "   ")
        .Check([](testenv::DialogDriver& d) { EXPECT_FALSE(SheetOkEnabled(d)); }, "blanks")
        .Type(IDC_HOST, "  h.example")
        .Check([](testenv::DialogDriver& d) { EXPECT_TRUE(SheetOkEnabled(d)); }, "host")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, Run(driver, record));
    // The two leading blanks typed before the name are not stored.
    EXPECT_STREQ("h.example", record.m_hostAddress);
}

// The three login set-ups: anonymous (its remembered password, kept across a click), named,
// and named under the machine policy that forbids saved passwords.
TEST_F(SheetTest, LoginSetUps)
{
    // The first sheet is cancelled, since it only looks at how the fields change between anonymous
    // and named. The second runs under the policy and is closed with OK, to see what reaches the
    // record.
    SessionConfiguration record = Saved("Site");
    record.m_anonymous = 1;
    record.m_userName = "anonymous";
    record.m_password = "saved@anon";
    record.m_account = "";
    testenv::DialogDriver driver;
    driver.WaitDialog("Session Configuration - Title")
        .SelectTab(1)
        .WaitPage(IDD_SESSION_SITE)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("saved@anon", d.Text(IDC_PASSWORD));
                EXPECT_FALSE(d.IsEnabled(IDC_USER));
                EXPECT_FALSE(d.IsEnabled(IDC_ACCOUNT));
                // The anonymous password is shown in clear, while the account field keeps its mask
                // even though it is disabled.
                EXPECT_EQ('\0', PasswordChar(d, IDC_PASSWORD));
                EXPECT_EQ('*', PasswordChar(d, IDC_ACCOUNT));
                testenv::save_screenshot(d.Dialog(), "session-sheet-site");
            },
            "anonymous")
        .Type(IDC_PASSWORD, "edited@anon")
        .SetCheck(IDC_ANONYMOUS, BST_UNCHECKED)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_TRUE(d.IsEnabled(IDC_USER));
                EXPECT_TRUE(d.IsEnabled(IDC_ACCOUNT));
                // The same password field gets its mask once the login is named.
                EXPECT_EQ('*', PasswordChar(d, IDC_PASSWORD));
                EXPECT_EQ("anonymous", d.Text(IDC_USER)) << "refilled from the record";
            },
            "named")
        .SetCheck(IDC_ANONYMOUS, BST_CHECKED)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("edited@anon", d.Text(IDC_PASSWORD)); }, "remembered")
        .Click(IDCANCEL)
        .ExpectClosed();
    Run(driver, record);

    // Set up only after the first sheet has closed, so that one ran without the policy; it stays
    // in force to the end of the test.
    PredefRedirect hklm(HKEY_LOCAL_MACHINE, "sessdlg-policy");
    ASSERT_TRUE(hklm.ok());
    hklm.SetDword("Software\\Ostrand Works\\Quillon\\Global", "Disable Passwords", 1);
    SessionConfiguration named = Saved("Named");
    named.m_userName = "bob";
    named.m_password = "secret";
    named.m_account = "acct";
    testenv::DialogDriver policy;
    policy.WaitDialog("Session Configuration - Title")
        .SelectTab(1)
        .WaitPage(IDD_SESSION_SITE)
        .Check(
            [](testenv::DialogDriver& d) {
                // Under the policy the user name is the only one of the three login fields left
                // open; the labels of the other two are greyed with them.
                EXPECT_TRUE(d.IsEnabled(IDC_USER));
                EXPECT_FALSE(d.IsEnabled(IDC_PASSWORD));
                EXPECT_FALSE(d.IsEnabled(IDC_PASSWORD_LABEL));
                EXPECT_FALSE(d.IsEnabled(IDC_ACCOUNT));
                EXPECT_FALSE(d.IsEnabled(IDC_ACCOUNT_LABEL));
            },
            "policy")
        .SetCheck(IDC_ANONYMOUS, BST_CHECKED)
        .SetCheck(IDC_ANONYMOUS, BST_UNCHECKED)
        .Check(
            [](testenv::DialogDriver& d) {
                // Ticking and unticking Anonymous makes the page refill its fields. The name comes
                // back from the record, but "secret" and "acct" must not, although the record
                // still holds them at this point.
                EXPECT_EQ("bob", d.Text(IDC_USER));
                EXPECT_EQ("", d.Text(IDC_PASSWORD));
                EXPECT_EQ("", d.Text(IDC_ACCOUNT));
            },
            "refilled under policy")
        .Click(IDOK)
        .ExpectClosed();
    Run(policy, named);
    // OK removes the stored password and turns on asking for password and account, as both fields
    // are empty. The user name "bob" is filled in, so it is not asked for.
    EXPECT_STREQ("", named.m_password);
    EXPECT_EQ(1, named.m_promptForPassword);
    EXPECT_EQ(1, named.m_promptForAccount);
    EXPECT_EQ(0, named.m_promptForUserName);
}

// URLs in the host field: a paste fills the page at once; another scheme is refused when the
// field loses the focus to a field, and not checked when Cancel takes it.
TEST_F(SheetTest, UrlInHostField)
{
    SessionConfiguration record = Saved("Site");
    // Gives the account field a value that the pasted URL does not mention, so that its clearing
    // can be seen.
    record.m_account = "old account";
    testenv::DialogDriver driver;
    driver.WaitDialog("Session Configuration - Title")
        .SelectTab(1)
        .WaitPage(IDD_SESSION_SITE)
        .Check([](testenv::DialogDriver& d) { d.PasteInto(IDC_HOST, "ftp://ann:pw@files.example:2121/pub/in"); },
               "paste")
        .Check(
            [](testenv::DialogDriver& d) {
                // The URL is taken apart into user "ann", password "pw", host, port 2121 and
                // directory "/pub/in"; the host field keeps only the host. A URL has no account
                // part, so "old account" is cleared.
                EXPECT_EQ("files.example", d.Text(IDC_HOST));
                EXPECT_EQ("2121", d.Text(IDC_PORT));
                EXPECT_EQ("ann", d.Text(IDC_USER));
                EXPECT_EQ("pw", d.Text(IDC_PASSWORD));
                EXPECT_EQ(BST_UNCHECKED, d.CheckState(IDC_ANONYMOUS));
                EXPECT_EQ("", d.Text(IDC_ACCOUNT));
                EXPECT_EQ("/pub/in", d.Text(IDC_INITIAL_DIRECTORY));
            },
            "named URL")
        .Check([](testenv::DialogDriver& d) { d.PasteInto(IDC_HOST, "ftp://:only@files.example/"); }, "paste 2")
        .Check(
            [](testenv::DialogDriver& d) {
                // With nothing before the colon the login becomes anonymous, yet the password
                // "only" is kept. The second URL names no port, so the 2121 left by the first one
                // goes back to 21.
                EXPECT_EQ("Anonymous", d.Text(IDC_USER));
                EXPECT_EQ("only", d.Text(IDC_PASSWORD));
                EXPECT_EQ(BST_CHECKED, d.CheckState(IDC_ANONYMOUS));
                EXPECT_EQ("21", d.Text(IDC_PORT));
            },
            "password without user")
        .Type(IDC_HOST, "http://www.example.org/")
        .Type(IDC_PORT, "21")
        .ExpectPrompt(kUrlSchemeMessage, IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_HOST, d.FocusId()); }, "focus back")
        .Check([](testenv::DialogDriver& d) { SetFocus(GetDlgItem(d.Dialog(), IDCANCEL)); }, "to Cancel")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, Run(driver, record));
    int boxes = 0;
    // Counts message boxes only, leaving dialogs out. Exactly one means that the http URL was
    // refused on the way to the port field, and that moving to Cancel with the same text still in
    // place raised no second box.
    for (const auto& seen : driver.Prompts())
        boxes += seen.prompt.isDialog ? 0 : 1;
    EXPECT_EQ(1, boxes);
}

// Leaving the Site page refuses a host with an illegal character (selected) and ports 0 and
// 65536; 65535 passes. OK writes the page into the record.
TEST_F(SheetTest, SiteRefusalsAndRecord)
{
    SessionConfiguration record = Saved("Site");
    testenv::DialogDriver driver;
    driver.WaitDialog("Session Configuration - Title")
        .SelectTab(1)
        .WaitPage(IDD_SESSION_SITE)
        .Type(IDC_HOST, "bad host")
        .SelectTab(2)
        .ExpectPrompt(kIllegalHostMessage, IDOK)
        .Check(
            [](testenv::DialogDriver& d) {
                // The refused page change leaves Site active.
                EXPECT_EQ(static_cast<UINT>(IDD_SESSION_SITE), d.ActivePageTemplate());
                DWORD start = 0, end = 0;
                SendMessageA(d.Control(IDC_HOST), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
                // In "bad host" the blank is at index 3 and the selection's end is exclusive, so 3
                // to 4 marks just that character.
                EXPECT_EQ(3u, start);
                EXPECT_EQ(4u, end);
            },
            "blank selected")
        .Type(IDC_HOST, "good.example")
        .Type(IDC_PORT, "0")
        .SelectTab(2)
        .ExpectPrompt(kPortRangeMessage, IDOK)
        .Type(IDC_PORT, "65536")
        .Click(IDOK)
        .ExpectPrompt(kPortRangeMessage, IDOK)
        .Type(IDC_PORT, "65535")
        .SetCheck(IDC_ANONYMOUS, BST_UNCHECKED)
        .Type(IDC_USER, "")
        .Type(IDC_PASSWORD, "pw")
        .Type(IDC_ACCOUNT, "")
        .Type(IDC_INITIAL_DIRECTORY, "/home")
        .Click(IDOK)
        .ExpectClosed();
    // Port 0 is refused on a page change and 65536 on OK, so both ways of leaving the page run the
    // same check. The sheet stays open after each refusal, which lets the script go on typing.
    EXPECT_EQ(IDOK, Run(driver, record));
    EXPECT_STREQ("good.example", record.m_hostAddress);
    EXPECT_EQ(65535, record.m_hostPort);
    EXPECT_EQ(1, record.m_useSpecifiedHostPort);
    EXPECT_EQ(1, record.m_useInitialDirectory);
    EXPECT_EQ(0, record.m_anonymous);
    // Each prompt flag follows its field: the empty user name and account are to be asked for, the
    // typed password "pw" is not.
    EXPECT_EQ(1, record.m_promptForUserName);
    EXPECT_EQ(0, record.m_promptForPassword);
    EXPECT_EQ(1, record.m_promptForAccount);
}

// Advanced page: the system list in its order (an unknown code selects "Automatic detect"), the
// zone found by key name in any case, the LIST bits, the PASV box's three states both ways.
TEST_F(SheetTest, AdvancedPageListsAndBoxes)
{
    TimeZoneTable zones;
    // The rows below use the table's first zone, so an empty table has to stop the test here.
    ASSERT_GT(zones.GetCount(), 0);
    const std::string zoneName = zones.GetName(0);
    std::string lower = zoneName;
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast through unsigned char.
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

    // Each row reads from left to right as one round trip: what the record holds, what the page
    // shows for it, what the user changes, and what OK saves. The rows are filled by position, so
    // the order of the members must match them.
    struct Case
    {
        int os;
        std::string zone;
        int listOptions;
        int useType, type;
        std::string shownOs, shownZone;
        int shownPasv;
        // Called before the sheet runs, so it only queues steps, which land between the "shown"
        // check and the click on OK.
        std::function<void(testenv::DialogDriver&)> act;
        int savedOs;
        std::string savedZone;
        int savedList, savedUse, savedType;
    };
    const std::vector<Case> cases = {
        { 3, lower, 1 | 512 | 1024 | 4, 1, 2, "Windows NT", zones.GetDisplayName(0), BST_CHECKED,
          [](testenv::DialogDriver& d) {
              // Row one saves zoneName although the record held it in lower case, so the table's
              // spelling wins. Of the list options, bit 4 has no box checked here and is gone
              // after saving: 1541 goes in and 1537 comes out.
              d.PickCombo(IDC_OPERATING_SYSTEM, "MacOS");
              d.SetCheck(IDC_PASV, BST_UNCHECKED);
          },
          5, zoneName, 1 | 512 | 1024, 1, 1 },
        { 42, "No Such Zone", 0, 1, 1, "Automatic detect", "Automatic detect", BST_UNCHECKED,
          [](testenv::DialogDriver& d) {
              // The third state means no choice of data connection: it saves a use flag of 0, and
              // in the next row a record with that flag shows the third state whatever its type
              // says. Otherwise type 2 is ticked and type 1 unticked.
              d.SetCheck(IDC_PASV, BST_INDETERMINATE);
              d.SetCheck(IDC_LONG_FORMAT, BST_CHECKED);
          },
          0, "", 512, 0, 2 },
        { 11, "", 1, 0, 1, "OS/400", "Automatic detect", BST_INDETERMINATE,
          [](testenv::DialogDriver& d) {
              d.SetCheck(IDC_PASV, BST_CHECKED);
              // Entry 0 of the combo is "Automatic detect", so entry 1 is the table's zone 0.
              d.PickComboIndex(IDC_TIME_ZONE, 1);
          },
          11, zoneName, 1, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownOs);
        SessionConfiguration record = Saved("Site");
        record.m_operatingSystem = c.os;
        record.m_timeZone = c.zone.c_str();
        record.m_listOptions = c.listOptions;
        record.m_useDataConnectionType = c.useType;
        record.m_dataConnectionType = c.type;
        testenv::DialogDriver driver;
        driver.WaitDialog("Session Configuration - Title").SelectTab(2).WaitPage(IDD_SESSION_ADVANCED);
        driver.Check(
            [&](testenv::DialogDriver& d) {
                EXPECT_EQ(c.shownOs, d.Selection(IDC_OPERATING_SYSTEM));
                EXPECT_EQ(c.shownZone, d.Selection(IDC_TIME_ZONE));
                EXPECT_EQ(c.shownPasv, d.CheckState(IDC_PASV));
                // The boxes are two-state here, and 1 and 0 equal BST_CHECKED and BST_UNCHECKED.
                EXPECT_EQ((c.listOptions & 1) ? 1 : 0, d.CheckState(IDC_ALL_ENTRIES));
                EXPECT_EQ((c.listOptions & 512) ? 1 : 0, d.CheckState(IDC_LONG_FORMAT));
                EXPECT_EQ((c.listOptions & 1024) ? 1 : 0, d.CheckState(IDC_RESOLVE_LINKS));
                if (c.os == 3)
                    testenv::save_screenshot(d.Dialog(), "session-sheet-advanced");
            },
            "shown");
        c.act(driver);
        driver.Click(IDOK).ExpectClosed();
        EXPECT_EQ(IDOK, Run(driver, record));
        EXPECT_EQ(c.savedOs, record.m_operatingSystem);
        EXPECT_EQ(c.savedZone, std::string(record.m_timeZone));
        EXPECT_EQ(c.savedList, record.m_listOptions);
        EXPECT_EQ(c.savedUse, record.m_useDataConnectionType);
        EXPECT_EQ(c.savedType, record.m_dataConnectionType);
    }

    // The order of the system list.
    const char* order[] = { "Automatic detect", "UNIX", "VMS",     "MSDOS", "MacOS", "Windows NT",
                            "pSOS",             "MVS",  "NetWare", "VOS",   "VM",    "OS/400" };
    // List position and stored code differ: "Windows NT" is at position 5 but has code 3, and
    // "MacOS" is at 4 with code 5. Reordering the list must therefore not change the codes.
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(order[i], kOperatingSystems[i].text);
}

// Octal masks: empty and 775 pass; a non-octal digit, an out-of-range value and 1000 are refused
// with their own messages, and the page stays.
TEST_F(SheetTest, FileCreationMask)
{
    struct Case
    {
        const char* mask;
        const char* message;
    };
    // A null message means the mask is accepted. Octal 777 is the largest value that passes and
    // 1000 is one above it. The minus sign in "-1" counts as an illegal digit, and the long run of
    // sevens, too big to convert, has its own message.
    const Case cases[] = {
        { "", nullptr },
        { "775", nullptr },
        { "777", nullptr },
        { "778", "Invalid octal digit used in file creation mask." },
        { "-1", "Invalid octal digit used in file creation mask." },
        { "1000", "Invalid mask value in file creation mask." },
        { "77777777777777777777777", "Value out of range in file creation mask." },
    };
    // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so
    // accepted masks need no separate branch.
    for (const Case& c : cases)
        EXPECT_STREQ(c.message, AdvancedPage::CheckMask(c.mask)) << c.mask;

    SessionConfiguration record = Saved("Site");
    testenv::DialogDriver driver;
    driver.WaitDialog("Session Configuration - Title")
        .SelectTab(2)
        .WaitPage(IDD_SESSION_ADVANCED)
        .Type(IDC_FILE_CREATION_MASK, "1000")
        .Click(IDOK)
        .ExpectPrompt("Invalid mask value in file creation mask.", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_FILE_CREATION_MASK, d.FocusId()); }, "focus")
        .Type(IDC_FILE_CREATION_MASK, "022")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, Run(driver, record));
    // The mask is kept as typed text, so the leading zero survives.
    EXPECT_STREQ("022", record.m_fileCreationMask);
}

// Session names against a real database: a sibling's name is refused, the same name in another
// folder and the unchanged name pass; "/" and an empty name are refused first.
TEST_F(SheetTest, SessionNameChecks)
{
    const DWORD folder = MakeFolder(0, "Folder");
    MakeSession(folder, "Taken");
    const DWORD mine = MakeSession(folder, "Mine");
    MakeSession(0, "Elsewhere");
    ASSERT_NE(0u, mine);

    // Loaded from the database, so the record knows which stored item it is; that is how " Mine ",
    // trimmed to its own present name, can pass while "Taken" clashes.
    SessionConfiguration saved = Load("/Folder/Mine");
    SessionConfiguration fresh(0);
    // A session not stored yet has only its parent folder to be checked against. "Elsewhere"
    // exists in the root alone and is therefore free in this folder.
    fresh.m_parentKeyId = folder;
    struct Case
    {
        const SessionConfiguration* record;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        { &saved, "Taken", kSessionNameUniqueMessage },
        { &saved, " Mine ", nullptr },
        { &saved, "Elsewhere", nullptr },
        { &saved, "a/b", kSessionNameSlashMessage },
        { &saved, "   ", kSessionNameEmptyMessage },
        { &fresh, "Taken", kSessionNameUniqueMessage },
        { &fresh, "Elsewhere", nullptr },
    };
    for (const Case& c : cases) {
        CString name = c.name;
        EXPECT_STREQ(c.message, GeneralPage::CheckName(*c.record, name)) << c.name;
    }

    testenv::DialogDriver driver;
    // General is the page the sheet opens on, so the name field is reached without choosing a tab.
    driver.WaitDialog("Session Configuration - Mine")
        .Type(IDC_SESSION_NAME, "Taken")
        .Click(IDOK)
        .ExpectPrompt(kSessionNameUniqueMessage, IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_SESSION_NAME, d.FocusId()); }, "focus")
        .Type(IDC_SESSION_NAME, "  Renamed ")
        .Type(IDC_DESCRIPTION, "about it")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, Run(driver, saved, "Mine"));
    // The name is stored without the blanks typed around it.
    EXPECT_STREQ("Renamed", saved.m_name);
    EXPECT_STREQ("about it", saved.m_description);
}
