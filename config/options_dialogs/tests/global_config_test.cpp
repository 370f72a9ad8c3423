// The Global Configuration sheet on the test desktop: every control of the pages against its
// setting (one table), the firewall kinds both ways, the Firewall checks, the domain list, the
// folder and buffer-size checks, Cancel, and the page remembered for the next opening.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "dialog_test_support.h"
#include "global_config_dialog.h"
#include "options_dialogs_ids.h"
#include "testing/screenshot.h"

using dlgtest::AppTest;
using dlgtest::PromptRouter;
using testenv::DialogDriver;

namespace {

// Fixture for the tests that open the sheet. They share one pattern: seed Config(), queue the
// steps and checks on a DialogDriver, then let driver.Run open the modal sheet and play the steps
// against it, and finally compare Config() with what was entered. Because the sheet does not exist
// while the steps are queued, whatever a step needs from a window has to be looked up inside its
// lambda.
class GlobalOptions : public AppTest
{
protected:
    // The base set-up has to come first, because the lines below already use Config(). TearDown
    // goes the other way round and lets go of the folder before the base cleans up.
    void SetUp() override
    {
        AppTest::SetUp();
        LoadFileTypes();
        m_folder = std::make_unique<dlgtest::TempFolder>("options");
        // Start-up fills the cache directory; the Advanced page refuses an empty one.
        Config().m_cacheDirectory.Set(m_folder->path().c_str());
    }
    void TearDown() override
    {
        m_folder.reset();
        AppTest::TearDown();
    }
    std::string Folder() const { return m_folder->path(); }
    // Held by pointer so that the folder lives from SetUp to TearDown rather than as long as the
    // fixture object. Folder() dereferences it, so it may be called between those two only.
    std::unique_ptr<dlgtest::TempFolder> m_folder;
};

// Reads column 0 of the rows from top to bottom, so the index in the result is the item index in
// the list. An empty list gives an empty vector.
std::vector<std::string> ListTexts(HWND list)
{
    std::vector<std::string> texts;
    const int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
        // Room for 255 characters and the terminator; a longer entry would come back cut off and
        // fail a comparison.
        char text[256] = "";
        ListView_GetItemText(list, i, 0, text, sizeof text);
        texts.push_back(text);
    }
    return texts;
}

// Starting at -1 makes the search include item 0. The result is -1 when no item has the focus.
// Focus is a separate state from selection, which is why the domain list test sets both flags when
// it moves to an entry.
int FocusedItem(HWND list)
{
    return ListView_GetNextItem(list, -1, LVNI_FOCUSED);
}

}  // namespace

// Each control shows its stored setting (with the replacements for values out of range) and
// writes the changed value back on OK.
TEST_F(GlobalOptions, EveryControlLoadsAndWritesItsSetting)
{
    using IntMember = ProfileInt GlobalConfiguration::*;
    using TextMember = ProfileString GlobalConfiguration::*;
    // Decides how a row is read back and how its new value is entered; both switches below must
    // handle a kind that is added here.
    enum Kind { Check, Text, Combo };
    // One control with its setting. Exactly one of intSetting and textSetting is set: the loops
    // test intSetting and otherwise dereference textSetting without a check, so a row with both
    // null would crash.
    struct Row
    {
        int page;
        UINT templateId;
        int control;
        Kind kind;
        IntMember intSetting;
        TextMember textSetting;
        // Integer rows pass this through std::stoi, which throws on text that does not start with
        // a number.
        std::string stored;    // the seeded value (decimal for integers)
        // Differs from stored where the page replaces a value out of range: 40000 retries show as
        // 10, a delay of 61 as 5 and a log buffer of 20 as 500.
        std::string shown;     // check state "0"/"1", text, or combo item
        std::string entered;   // new text or combo item; for checks: click once
        // The value expected in the setting after OK. For a combo this is the number behind the
        // picked item, so "Never overwrite" is written as 2. It differs from stored in every row,
        // so a control that is not written back fails the test.
        std::string written;
    };
    const std::string a = Folder() + "\\a", b = Folder() + "\\b";
    // Both folders must exist before the sheet opens, since the pages refuse to be left with a
    // folder that does not exist.
    CreateDirectoryA(a.c_str(), nullptr);
    CreateDirectoryA(b.c_str(), nullptr);
    GlobalConfiguration& c = Config();
    (void)c;
    // Rows of a page stand together so that its tab is selected once. Within the Advanced page the
    // log file box must come before the log file name: its click turns the stored 0 into 1 and so
    // enables the edit that the last row types into.
    const std::vector<Row> rows = {
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_TRANSFER_TYPE, Combo, &GlobalConfiguration::m_transferType, nullptr, "2", "Binary", "Prompt for type", "0" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_OVERWRITE_ACTION, Combo, &GlobalConfiguration::m_overwriteAction, nullptr, "3", "Overwrite if older", "Never overwrite", "2" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_PROMPT_RESUME, Check, &GlobalConfiguration::m_promptToResumeOnConnect, nullptr, "1", "1", "", "0" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_PROMPT_ON_CLOSE, Check, &GlobalConfiguration::m_promptOnClose, nullptr, "0", "0", "", "1" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_CLOSE_ON_DISCONNECT, Check, &GlobalConfiguration::m_closeOnDisconnect, nullptr, "1", "1", "", "0" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_RESTORE_DIRECTORY, Check, &GlobalConfiguration::m_restoreSessionDirectory, nullptr, "0", "0", "", "1" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_ANONYMOUS_PASSWORD, Text, nullptr, &GlobalConfiguration::m_anonymousPassword, "guest@", "guest@", "me@example.org", "me@example.org" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_DOWNLOAD_DIRECTORY, Text, nullptr, &GlobalConfiguration::m_defaultDownloadDirectory, a, a, b, b },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_RETRY_ATTEMPTS, Text, &GlobalConfiguration::m_retryAttempts, nullptr, "40000", "10", "32000", "32000" },
        { 0, IDD_GLOBAL_GENERAL, IDC_GEN_RETRY_DELAY, Text, &GlobalConfiguration::m_retryDelay, nullptr, "61", "5", "0", "0" },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_HIDE_DOT_FILES, Check, &GlobalConfiguration::m_hideDotFiles, nullptr, "1", "1", "", "0" },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_PATH_IN_TITLE, Check, &GlobalConfiguration::m_displayPathInTitleBar, nullptr, "0", "0", "", "1" },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_HIDE_HIDDEN, Check, &GlobalConfiguration::m_hideHiddenFiles, nullptr, "1", "1", "", "0" },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_EXPLORER_NAMES, Check, &GlobalConfiguration::m_displayExplorerFilenames, nullptr, "0", "0", "", "1" },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_ATTRIBUTES_COLUMN, Check, &GlobalConfiguration::m_displayAttributesColumn, nullptr, "1", "1", "", "0" },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_LOCAL_TIME, Check, &GlobalConfiguration::m_displayLocalTimeForRemoteFiles, nullptr, "0", "0", "", "1" },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_INITIAL_FOLDER, Text, nullptr, &GlobalConfiguration::m_initialLocalFolder, "", "", a, a },
        { 1, IDD_GLOBAL_VIEW, IDC_VIEW_LOG_BUFFER, Text, &GlobalConfiguration::m_logBufferSize, nullptr, "20", "500", "5000", "5000" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_CACHE_DIRECTORY, Text, nullptr, &GlobalConfiguration::m_cacheDirectory, b, b, a, a },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_NEW_SESSION_WIZARD, Check, &GlobalConfiguration::m_newSessionUsesWizard, nullptr, "1", "1", "", "0" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_TRANSFER_LOG, Check, &GlobalConfiguration::m_enableTransferLog, nullptr, "0", "0", "", "1" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_RECYCLE_BIN, Check, &GlobalConfiguration::m_moveFilesToRecycleBin, nullptr, "1", "1", "", "0" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_KEEP_ALIVE, Check, &GlobalConfiguration::m_keepAlive, nullptr, "0", "0", "", "1" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_PASV, Check, &GlobalConfiguration::m_dataConnectionType, nullptr, "2", "1", "", "1" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_NO_SERVER_TO_SERVER, Check, &GlobalConfiguration::m_disableServerToServerTransfers, nullptr, "0", "0", "", "1" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_ENABLE_LOG_FILE, Check, &GlobalConfiguration::m_enableLogFile, nullptr, "0", "0", "", "1" },
        { 4, IDD_GLOBAL_ADVANCED, IDC_ADV_LOG_FILE, Text, nullptr, &GlobalConfiguration::m_logFile, "old.log", "old.log", "C:\\new.log", "C:\\new.log" },
    };
    // Seeding is done before the sheet is constructed, so the pages load these values.
    for (const Row& row : rows) {
        if (row.intSetting != nullptr)
            (Config().*row.intSetting).Set(std::stoi(row.stored));
        else
            (Config().*row.textSetting).Set(row.stored.c_str());
    }
    PromptRouter router;
    DialogDriver driver;
    driver.WaitDialog("Global Configuration");
    // No row has page -1, so the first row also selects its tab and waits for its page.
    int page = -1;
    for (const Row& row : rows) {
        // Changing the tab also leaves the previous page and runs its checks, so the entered
        // values of a page have to be valid ones.
        if (row.page != page) {
            page = row.page;
            driver.SelectTab(page).WaitPage(row.templateId);
        }
        const std::string name = "control " + std::to_string(row.control);
        // The lambda runs later, inside driver.Run, when this pass of the loop is long over. It
        // therefore holds copies; a reference to name would dangle.
        driver.Check(
            [row, name](DialogDriver& d) {
                // The trace has to be set inside the step, because one set in the queuing loop
                // would be gone by the time the step runs.
                SCOPED_TRACE(name);
                switch (row.kind) {
                case Check:
                    EXPECT_EQ(d.CheckState(row.control), row.shown == "1" ? BST_CHECKED : BST_UNCHECKED);
                    break;
                case Text:
                    EXPECT_EQ(d.Text(row.control), row.shown);
                    break;
                case Combo:
                    EXPECT_EQ(d.Selection(row.control), row.shown);
                    break;
                }
            },
            name + " shown");
        // The change is queued right behind the check of the same control, so the loaded value is
        // read before it is overwritten.
        switch (row.kind) {
        case Check:
            // A click toggles the box, which is why the check rows leave entered empty. The PASV
            // box stores 2 when checked and 1 when clear: the stored 2 shows as checked, and the
            // click leaves 1.
            driver.Click(row.control);
            break;
        case Text:
            driver.Type(row.control, row.entered);
            break;
        case Combo:
            driver.PickCombo(row.control, row.entered);
            break;
        }
    }
    // Must be queued before Run, as DoModal does not return until a step closes the sheet.
    driver.Click(IDOK).ExpectClosed();
    // The sheet gets the address of the live configuration, so the results can be read from
    // Config() after it has closed.
    GlobalConfigDlg sheet(&Config(), "Global Configuration");
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    // IDOK alone would not show a step that went wrong on the way, so the state of the script is
    // checked separately and its report printed.
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    for (const Row& row : rows) {
        SCOPED_TRACE("control " + std::to_string(row.control));
        if (row.intSetting != nullptr)
            EXPECT_EQ(static_cast<int>(Config().*row.intSetting), std::stoi(row.written));
        else
            EXPECT_EQ(std::string((Config().*row.textSetting).m_value), row.written);
    }
}

// Needs no fixture and no window: it tests the table kFirewallKinds and the lookup
// FirewallKindIndex directly.
TEST(FirewallKinds, SettingsToItemAndBack)
{
    // Opening: by type, and for SOCKS by version.
    struct Opening
    {
        // The item is the index into kFirewallKinds that the pair of type and version must lead
        // to.
        int type, version, item;
    };
    // For type 1, version 4 gives item 1 and version 5 gives item 2, while the other versions
    // tried (6, -1 and 0) fall to item 3. Type 3 with version 9 still gives 5, so the version does
    // not count there. The types 7 and -1 lie outside the table and give item 0.
    for (const Opening& o : { Opening{ 0, -1, 0 }, Opening{ 1, 4, 1 }, Opening{ 1, 5, 2 }, Opening{ 1, 6, 3 },
                              Opening{ 1, -1, 3 }, Opening{ 1, 0, 3 }, Opening{ 2, -1, 4 }, Opening{ 3, 9, 5 },
                              Opening{ 4, -1, 6 }, Opening{ 5, -1, 7 }, Opening{ 6, -1, 8 }, Opening{ 7, -1, 0 },
                              Opening{ -1, 4, 0 } }) {
        SCOPED_TRACE(std::to_string(o.type) + "/" + std::to_string(o.version));
        EXPECT_EQ(FirewallKindIndex(o.type, o.version), o.item);
    }
    // Every item stores settings that open on itself again.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(kFirewallKinds[i].text);
        // Feeds the stored pair of item i back into the lookup. Two items with the same type and
        // version would fail here, since the lookup can return just one of them.
        EXPECT_EQ(FirewallKindIndex(kFirewallKinds[i].type, kFirewallKinds[i].version), i);
        // Item 0 is the one kind that switches the firewall off.
        EXPECT_EQ(kFirewallKinds[i].useFirewall, i == 0 ? 0 : 1);
    }
    EXPECT_STREQ(kFirewallKinds[3].text, "SOCKS version 5 (username/password)");
    // Pins the positions of the kinds with a login; inserting an item in the middle of the table
    // would shift them and the indexes used above.
    EXPECT_TRUE(kFirewallKinds[3].loginRequired && kFirewallKinds[7].loginRequired && kFirewallKinds[8].loginRequired);
    EXPECT_EQ(kFirewallKinds[2].defaultPort, 1080);
    EXPECT_EQ(kFirewallKinds[6].defaultPort, 21);
}

// Opening keeps the stored port; a new kind sets its port and enables the fields it needs.
TEST_F(GlobalOptions, FirewallKindChangesPortAndFields)
{
    // Type 1 with version 4 opens on item 1, "SOCKS version 4".
    Config().m_firewallType.Set(1);
    Config().m_firewallVersion.Set(4);
    Config().m_useFirewall.Set(1);
    // Deliberately not the 1080 that picking this kind would set, so the opening check can tell a
    // kept port from a default one.
    Config().m_firewallPort.Set(1234);
    // An address is needed because OK would refuse the page with a blank one.
    Config().m_firewallAddress.Set("proxy.example");
    PromptRouter router;
    DialogDriver driver;
    // Makes a check that writes one digit per field in the order address, port, user, password.
    // "1100" thus means that address and port are enabled while user and password are not.
    auto fields = [](const char* expected) {
        return [expected](DialogDriver& d) {
            std::string state;
            for (int id : { IDC_FW_ADDRESS, IDC_FW_PORT, IDC_FW_USER, IDC_FW_PASSWORD })
                state += d.IsEnabled(id) ? '1' : '0';
            EXPECT_EQ(state, expected);
        };
    };
    // The kinds are picked so that each change is visible: the port goes from 1234 to 21, then to
    // 1080 and not back to 1234, so the stored port is given up at the first change. "None"
    // empties the port and disables all four fields, and the last kind has to bring address and
    // port back.
    driver.WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FIREWALL)
        .Check(
            [](DialogDriver& d) {
                EXPECT_EQ(d.Selection(IDC_FW_KIND), "SOCKS version 4");
                EXPECT_EQ(d.Text(IDC_FW_PORT), "1234");
            },
            "opening")
        .Check(fields("1100"), "socks 4 fields")
        .PickCombo(IDC_FW_KIND, "OPEN host")
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_FW_PORT), "21"); }, "21")
        .PickCombo(IDC_FW_KIND, "SOCKS version 4")
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_FW_PORT), "1080"); }, "1080")
        .PickCombo(IDC_FW_KIND, "USER user@host login")
        .Check(fields("1111"), "login fields")
        .PickCombo(IDC_FW_KIND, "None")
        .Check(fields("0000"), "none")
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_FW_PORT), ""); }, "emptied")
        .PickCombo(IDC_FW_KIND, "USER user@host port")
        .Check(fields("1100"), "no login")
        .Check([](DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "options-firewall"); }, "picture")
        .Click(IDOK)
        .ExpectClosed();
    // The last argument is the page to open on, so the script can wait for the Firewall page
    // without selecting its tab.
    GlobalConfigDlg sheet(&Config(), "Global Configuration", nullptr, GlobalConfigDlg::kFirewallPage);
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(static_cast<int>(Config().m_useFirewall), 1);
    // Type 4 with version -1 is item 6, the kind picked last.
    EXPECT_EQ(static_cast<int>(Config().m_firewallType), 4);
    EXPECT_EQ(static_cast<int>(Config().m_firewallVersion), -1);
    // Not typed by any step: it is the default port of item 6, put into the field by the pick.
    EXPECT_EQ(static_cast<int>(Config().m_firewallPort), 21);
}

// Leaving the Firewall page: address, port, user, password in this order, each with its text
// and focus; a kind without login may be left with both empty.
TEST_F(GlobalOptions, FirewallChecksInOrder)
{
    // Each row is refused in turn; its valid text (if any) goes in before the next row.
    struct Refusal
    {
        int control;
        const char* bad;
        const char* message;
        // After a null the refused text stays in the field. Port "0" is then overwritten by the
        // next row, and the empty password is acceptable to the kind picked after the loop.
        const char* good;   // null: left as it is
    };
    // The order of the rows is the order of the checks. While the address is blank, user and
    // password are empty too, yet the address is reported; each later field is reached once the
    // ones before it are valid. The ports 0 and 65536 lie just outside the two ends of the range.
    const std::vector<Refusal> refusals = {
        { IDC_FW_ADDRESS, "   ", "You must fill in the firewall address field with a hostname or IP address.", "  socks.example  " },
        { IDC_FW_PORT, "0", "The firewall port must be between 1 and 65535.", nullptr },
        { IDC_FW_PORT, "65536", "The firewall port must be between 1 and 65535.", "1081" },
        { IDC_FW_USER, "", "You must fill in the user field with a valid firewall login ID.", "bob" },
        { IDC_FW_PASSWORD, "", "You must fill in the password field with a valid password.", nullptr },
    };
    PromptRouter router;
    DialogDriver driver;
    driver.WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FIREWALL)
        .PickCombo(IDC_FW_KIND, "SOCKS version 5 (username/password)");
    for (const Refusal& r : refusals) {
        const std::string name = "control " + std::to_string(r.control) + " '" + r.bad + "'";
        // OK has to bring up the message and leave the sheet open, as the following steps go on
        // working in it.
        driver.Type(r.control, r.bad)
            .Click(IDOK)
            .ExpectPrompt(r.message, IDOK)
            .Check(
                [r, name](DialogDriver& d) {
                    SCOPED_TRACE(name);
                    // The focus must already be back on the field when the message has been
                    // answered, so the user can correct it at once.
                    EXPECT_EQ(d.FocusId(), r.control);
                    EXPECT_EQ(d.ActivePageTemplate(), static_cast<UINT>(IDD_GLOBAL_FIREWALL));
                },
                name);
        if (r.good)
            driver.Type(r.control, r.good);
    }
    // Empty user and password are fine without authentication.
    driver.Type(IDC_FW_USER, "")
        .PickCombo(IDC_FW_KIND, "SOCKS version 5 (no authentication)")
        .Type(IDC_FW_PORT, "1081")
        .SelectTab(0)
        .WaitPage(IDD_GLOBAL_GENERAL)
        .SelectTab(3)
        .WaitPage(IDD_GLOBAL_FIREWALL)
        .PickCombo(IDC_FW_KIND, "SOCKS version 5 (username/password)")
        .Type(IDC_FW_PORT, "1081")
        .Type(IDC_FW_USER, "bob")
        .Type(IDC_FW_PASSWORD, "s3cret")
        .Click(IDOK)
        .ExpectClosed();
    GlobalConfigDlg sheet(&Config(), "Global Configuration", nullptr, GlobalConfigDlg::kFirewallPage);
    // The script also leaves the page by its tab while a kind without login is picked, which shows
    // that the empty user and password are accepted on that way out too.
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // Typed with two blanks on either side; the stored address has none.
    EXPECT_STREQ(Config().m_firewallAddress.m_value, "socks.example");
    // The script types 1081 again after each pick, because a new kind replaces the port with its
    // own default.
    EXPECT_EQ(static_cast<int>(Config().m_firewallPort), 1081);
    EXPECT_STREQ(Config().m_firewallUser.m_value, "bob");
    EXPECT_STREQ(Config().m_firewallPassword.m_value, "s3cret");
    EXPECT_EQ(static_cast<int>(Config().m_firewallType), 1);
    // Version 6 marks item 3, the kind with user name and password.
    EXPECT_EQ(static_cast<int>(Config().m_firewallVersion), 6);
}

// The domain list: Add appends "*" and edits it, Edit edits the focused entry, an edit that is
// cancelled keeps the text, Remove focuses the entry that took the place (or the one before).
TEST_F(GlobalOptions, DomainExclusionList)
{
    // A reference to the configuration's own list, not a copy, so the checks at the end see what
    // OK wrote back.
    CStringArray& entries = Config().m_firewallDomainExclusionList.m_entries;
    entries.Add("*.lan");
    entries.Add("10.*");
    entries.Add("intranet");
    PromptRouter router;
    DialogDriver driver;
    // Looks the list up at the moment a step runs; there is no window yet when this line is
    // reached.
    auto list = [](DialogDriver& d) { return d.Control(IDC_FW_EXCLUSIONS); };
    // Makes a step that fills the open label edit and ends it, with Escape to cancel or Enter to
    // accept. A label edit must be open when the step runs, so it follows a click on Add or Edit.
    auto finishEdit = [list](const char* text, bool cancel) {
        return [list, text, cancel](DialogDriver& d) {
            HWND edit = ListView_GetEditControl(list(d));
            // ASSERT_NE returns from this step alone, but that is enough to keep the two calls
            // below from using a null handle.
            ASSERT_NE(edit, nullptr) << "no label edit";
            SetWindowTextA(edit, text);
            // Sent straight to the edit's window procedure. The key does not pass through the
            // message loop, where the dialog would take Enter or Escape as its OK or Cancel
            // button.
            SendMessageA(edit, WM_KEYDOWN, cancel ? VK_ESCAPE : VK_RETURN, 0);
        };
    };
    // The waits for the edit to disappear keep the next step from reading the list while a label
    // is still being edited. With "10.*" at index 1 the cancelled edit must leave it as it was,
    // the accepted one turns it into "192.168.*", and Remove then takes that entry out.
    driver.WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_FIREWALL)
        .Check(
            [list](DialogDriver& d) {
                EXPECT_EQ(ListTexts(list(d)), (std::vector<std::string>{ "*.lan", "10.*", "intranet" }));
                EXPECT_EQ(FocusedItem(list(d)), 0);
                RECT client;
                GetClientRect(list(d), &client);
                // Integer arithmetic in this order: a client width of 200 gives 175, whereas
                // dividing first would lose the remainder before the multiplication.
                EXPECT_EQ(ListView_GetColumnWidth(list(d), 0), client.right * 7 / 8);
            },
            "opening")
        .Click(IDC_FW_ADD)
        .Check(
            [list](DialogDriver& d) {
                // The new entry goes to the end, and its label edit is open without a further
                // click.
                EXPECT_EQ(ListTexts(list(d)).back(), "*");
                EXPECT_NE(ListView_GetEditControl(list(d)), nullptr);
            },
            "added")
        .Check(finishEdit("*.example.org", false), "typed")
        .WaitUntil([list](DialogDriver& d) { return ListView_GetEditControl(list(d)) == nullptr; }, "edit ended")
        .Check([list](DialogDriver& d) { EXPECT_EQ(ListTexts(list(d))[3], "*.example.org"); }, "entry")
        .Check([list](DialogDriver& d) { ListView_SetItemState(list(d), 1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED); }, "focus 10.*")
        .Click(IDC_FW_EDIT)
        .Check(finishEdit("ignored", true), "cancelled")
        .WaitUntil([list](DialogDriver& d) { return ListView_GetEditControl(list(d)) == nullptr; }, "edit ended")
        .Check([list](DialogDriver& d) { EXPECT_EQ(ListTexts(list(d))[1], "10.*"); }, "kept")
        .Click(IDC_FW_EDIT)
        .Check(finishEdit("192.168.*", false), "edited")
        .WaitUntil([list](DialogDriver& d) { return ListView_GetEditControl(list(d)) == nullptr; }, "edit ended")
        .Click(IDC_FW_REMOVE)
        .Check(
            [list](DialogDriver& d) {
                EXPECT_EQ(ListTexts(list(d)), (std::vector<std::string>{ "*.lan", "intranet", "*.example.org" }));
                // Index 1 is now "intranet", which moved up into the gap.
                EXPECT_EQ(FocusedItem(list(d)), 1);
                // Moves to the last of the three entries, so the next Remove has nothing to move
                // up and must fall back to index 1.
                ListView_SetItemState(list(d), 2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
            },
            "removed")
        .Click(IDC_FW_REMOVE)
        .Check([list](DialogDriver& d) { EXPECT_EQ(FocusedItem(list(d)), 1); }, "last removed")
        .Click(IDOK)
        .ExpectClosed();
    GlobalConfigDlg sheet(&Config(), "Global Configuration", nullptr, GlobalConfigDlg::kFirewallPage);
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // An assertion, because GetAt below must not be called with an index beyond the size.
    ASSERT_EQ(entries.GetSize(), 2);
    EXPECT_STREQ(entries.GetAt(0), "*.lan");
    EXPECT_STREQ(entries.GetAt(1), "intranet");
}

// Folder checks keep their page with the focus on the field; the range check of the retries.
TEST_F(GlobalOptions, FieldChecksKeepThePage)
{
    // No part of this path below the test folder is created, so the folder checks must refuse it.
    const std::string missing = Folder() + "\\no\\such\\folder";
    // Each row: its page is brought up, the bad text typed, the page left (by a tab, or by OK),
    // and the refusal must keep the page with the focus on the field; then the good text goes in.
    struct Refusal
    {
        const char* name;
        int tab;
        UINT page;
        int control;
        std::string bad;
        int leaveTo;   // the tab selected to leave the page; -1: OK
        const char* message;
        // Empty for the download directory, which may be left blank, in contrast to the cache
        // directory of the last row, where the empty text is the refused one.
        std::string good;
        const char* screenshot;   // null: none
    };
    // The first two rows share the General page: the refused tab change leaves the sheet there, so
    // the second row can type at once. The third row tries to leave by OK, the others by a tab.
    const std::vector<Refusal> refusals = {
        { "retries", 0, IDD_GLOBAL_GENERAL, IDC_GEN_RETRY_ATTEMPTS, "40000", 1, "between 0 and 32000", "3", nullptr },
        { "download", 0, IDD_GLOBAL_GENERAL, IDC_GEN_DOWNLOAD_DIRECTORY, missing, 1, "Invalid directory specified.", "", "options-general" },
        { "initial folder", 1, IDD_GLOBAL_VIEW, IDC_VIEW_INITIAL_FOLDER, missing, -1, "Invalid directory specified.", Folder(), "options-view" },
        { "empty cache", 4, IDD_GLOBAL_ADVANCED, IDC_ADV_CACHE_DIRECTORY, "", 0, "Invalid directory specified.", Folder(), nullptr },
    };
    PromptRouter router;
    DialogDriver driver;
    driver.WaitDialog("Global Configuration").WaitPage(IDD_GLOBAL_GENERAL);
    // Follows the page that the script will be on at this point. It stays right without an update
    // after the refusals because a refused change does not move the sheet.
    UINT page = IDD_GLOBAL_GENERAL;
    for (const Refusal& r : refusals) {
        // Selecting the next page also leaves the previous one, now with its good text, and so
        // proves that this text is accepted.
        if (r.page != page) {
            page = r.page;
            driver.SelectTab(r.tab).WaitPage(r.page);
        }
        driver.Type(r.control, r.bad);
        if (r.leaveTo >= 0)
            driver.SelectTab(r.leaveTo);
        else
            driver.Click(IDOK);
        driver.ExpectPrompt(r.message, IDOK)
            .Check(
                [r](DialogDriver& d) {
                    SCOPED_TRACE(r.name);
                    // Compares the page actually on top, which catches a refusal that shows its
                    // message but lets the tab change go through.
                    EXPECT_EQ(d.ActivePageTemplate(), r.page);
                    EXPECT_EQ(d.FocusId(), r.control);
                },
                r.name);
        if (r.screenshot) {
            // A std::string of its own, so the step that runs later holds the name by value.
            const std::string shot = r.screenshot;
            // Queued before the good text, so the picture shows the field with the refused entry.
            driver.Check([shot](DialogDriver& d) { testenv::save_screenshot(d.Dialog(), shot); }, "picture");
        }
        // Has to follow the refusal, or the next attempt to leave the page would be refused again.
        driver.Type(r.control, r.good);
    }
    driver.Click(IDOK).ExpectClosed();
    GlobalConfigDlg sheet(&Config(), "Global Configuration");
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The accepted 3, not the refused 40000 or the value shown at the opening.
    EXPECT_EQ(static_cast<int>(Config().m_retryAttempts), 3);
    EXPECT_STREQ(Config().m_initialLocalFolder.m_value, Folder().c_str());
}

// Buffer sizes: the radios enable their edits, 8192 shows for the default, 1023 and 65537 are
// refused with the edit's text selected, 1024 and 65536 pass.
TEST_F(GlobalOptions, BufferSizes)
{
    // Zero and a negative size both stand for the default: both edits open with 8192.
    Config().m_receiveBufferSize.Set(0);
    Config().m_sendBufferSize.Set(-5);
    // The Save As dialog of the log file must start in this folder. It is another setting than
    // m_defaultDownloadDirectory, which the General page edits.
    Config().m_downloadDirectory.Set(Folder().c_str());
    PromptRouter router;
    DialogDriver driver;
    driver.WaitDialog("Global Configuration")
        .WaitPage(IDD_GLOBAL_ADVANCED)
        .Check(
            [](DialogDriver& d) {
                EXPECT_EQ(d.CheckState(IDC_ADV_RECEIVE_DEFAULT), BST_CHECKED);
                EXPECT_EQ(d.Text(IDC_ADV_RECEIVE_SIZE), "8192");
                EXPECT_FALSE(d.IsEnabled(IDC_ADV_RECEIVE_SIZE));
                EXPECT_EQ(d.Text(IDC_ADV_SEND_SIZE), "8192");
                // The log file name is disabled as long as its box is not checked.
                EXPECT_FALSE(d.IsEnabled(IDC_ADV_LOG_FILE));
                testenv::save_screenshot(d.Dialog(), "options-advanced");
            },
            "opening")
        .Click(IDC_ADV_RECEIVE_SIZED)
        .Check([](DialogDriver& d) { EXPECT_TRUE(d.IsEnabled(IDC_ADV_RECEIVE_SIZE)); }, "enabled");
    // One below the lower bound, one above the upper bound, and no number at all.
    for (const char* bad : { "1023", "65537", "" }) {
        driver.Type(IDC_ADV_RECEIVE_SIZE, bad)
            .Click(IDOK)
            .ExpectPrompt("Please enter a buffer size between 1024 and 65536.", IDOK)
            .Check(
                [](DialogDriver& d) {
                    EXPECT_EQ(d.FocusId(), IDC_ADV_RECEIVE_SIZE);
                    // EM_GETSEL returns the start of the selection in the low word and its end in
                    // the high word. Start 0 and end at the text length mean that everything is
                    // selected: 0 and 5 for "65537", 0 and 0 for the empty text.
                    const DWORD sel = static_cast<DWORD>(SendMessageA(d.Control(IDC_ADV_RECEIVE_SIZE), EM_GETSEL, 0, 0));
                    EXPECT_EQ(LOWORD(sel), 0);
                    EXPECT_EQ(HIWORD(sel), static_cast<WORD>(d.Text(IDC_ADV_RECEIVE_SIZE).size()));
                },
                std::string("refused ") + bad);
    }
    // The log file: enabled by its box, picked with a Save As dialog in the download folder.
    router.AnswerPath(Folder() + "\\transfer.log");
    // The name typed here does two jobs: its last part must be offered by the Save As dialog, and
    // its whole path must be replaced by the scripted answer.
    driver.Click(IDC_ADV_ENABLE_LOG_FILE)
        .Check([](DialogDriver& d) { EXPECT_TRUE(d.IsEnabled(IDC_ADV_LOG_FILE)); }, "log enabled")
        .Type(IDC_ADV_LOG_FILE, "C:\\old\\q.log")
        .Click(IDC_ADV_BROWSE_LOG_FILE)
        .Check([this](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_ADV_LOG_FILE), Folder() + "\\transfer.log"); }, "log picked");
    // The send size is typed, switched to the default and switched back without being typed again,
    // so its edit has to keep the text while it is disabled.
    driver.Type(IDC_ADV_RECEIVE_SIZE, "1024")
        .Click(IDC_ADV_SEND_SIZED)
        .Type(IDC_ADV_SEND_SIZE, "65536")
        .Click(IDC_ADV_SEND_DEFAULT)
        .Check([](DialogDriver& d) { EXPECT_FALSE(d.IsEnabled(IDC_ADV_SEND_SIZE)); }, "disabled again")
        .Click(IDC_ADV_SEND_SIZED)
        .Click(IDOK)
        .ExpectClosed();
    GlobalConfigDlg sheet(&Config(), "Global Configuration", nullptr, GlobalConfigDlg::kAdvancedPage);
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // Just the file name is passed on; the folder C:\old of the typed path is dropped in favour of
    // the download folder.
    EXPECT_EQ(router.lastFileName, "q.log");
    EXPECT_EQ(router.lastInitialFolder, Folder());
    EXPECT_EQ(router.lastFilter, "All files (*.*)|*.*|");
    EXPECT_STREQ(Config().m_logFile.m_value, (Folder() + "\\transfer.log").c_str());
    EXPECT_EQ(static_cast<int>(Config().m_receiveBufferSize), 1024);
    // The upper bound itself, kept through the change to the default and back.
    EXPECT_EQ(static_cast<int>(Config().m_sendBufferSize), 65536);
}

// Cancel writes nothing; the page on top when the sheet closed is shown first next time; after
// OK with a new data connection type the sessions may follow it.
TEST_F(GlobalOptions, CancelAndTheRememberedPage)
{
    // These seeds differ from what the script enters (7 against 30, "kept" against "changed"), so
    // a write on Cancel would show.
    Config().m_retryDelay.Set(7);
    Config().m_hideDotFiles.Set(0);
    Config().m_firewallAddress.Set("kept");
    PromptRouter router;
    {
        DialogDriver driver;
        // Three pages are visited and changed before Cancel, so the test covers pages that were
        // already left as well as the one on top.
        driver.WaitDialog("Global Configuration")
            .WaitPage(IDD_GLOBAL_GENERAL)
            .Type(IDC_GEN_RETRY_DELAY, "30")
            .SelectTab(1)
            .WaitPage(IDD_GLOBAL_VIEW)
            .Click(IDC_VIEW_HIDE_DOT_FILES)
            .SelectTab(3)
            .WaitPage(IDD_GLOBAL_FIREWALL)
            .PickCombo(IDC_FW_KIND, "OPEN host")
            .Type(IDC_FW_ADDRESS, "changed")
            .Click(IDCANCEL)
            .ExpectClosed();
        // Passes page 0 explicitly, so the start does not depend on the page an earlier test left
        // behind.
        EXPECT_EQ(driver.Run([&] { return RunGlobalOptions(nullptr, 0); }), IDCANCEL);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(static_cast<int>(Config().m_retryDelay), 7);
    EXPECT_EQ(static_cast<int>(Config().m_hideDotFiles), 0);
    EXPECT_STREQ(Config().m_firewallAddress.m_value, "kept");
    EXPECT_EQ(static_cast<int>(Config().m_firewallType), 0);
    // The page is remembered on Cancel too. It is read through the class, as the sheet itself is
    // gone by now.
    EXPECT_EQ(GlobalConfigDlg::GetLastActivePage(), static_cast<UINT>(GlobalConfigDlg::kFirewallPage));
    {
        // With 2 stored the PASV box opens checked, so one click changes the setting to 1 and
        // gives a reason for the question about the session profiles.
        Config().m_dataConnectionType.Set(2);
        DialogDriver driver;
        driver.WaitDialog("Global Configuration")
            .Check([](DialogDriver& d) { EXPECT_EQ(d.ActivePageIndex(), GlobalConfigDlg::kFirewallPage); }, "remembered")
            .SelectTab(4)
            .WaitPage(IDD_GLOBAL_ADVANCED)
            .Click(IDC_ADV_PASV)
            .Click(IDOK)
            .ExpectPrompt("Would you like to change all session profiles to use the new, global, PASV setting?", IDNO)
            .ExpectClosed();
        // Called without a page, so the remembered one is used. Answering the question with No
        // does not change the result, which stays IDOK.
        EXPECT_EQ(driver.Run([&] { return RunGlobalOptions(nullptr); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(static_cast<int>(Config().m_dataConnectionType), 1);
        EXPECT_EQ(GlobalConfigDlg::GetLastActivePage(), static_cast<UINT>(GlobalConfigDlg::kAdvancedPage));
    }
}
