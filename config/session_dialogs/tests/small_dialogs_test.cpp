// Quick Connect, Open URL and the Shortcut Name dialog under the dialog driver, with message
// boxes routed to it.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "client/client_app.h"
#include "config_test_support.h"
#include "testing/dialog_driver_prompts.h"
#include "host_fields.h"
#include "open_url_dialog.h"
#include "quick_connect_dialog.h"
#include "session_dialogs_ids.h"
#include "shortcut_name_dialog.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

namespace {

class SmallDialogsTest : public cfgtest::ProfileTest
{
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        ASSERT_TRUE(app().CreateGlobalConfiguration());
        QuickConnectDialog::ForgetLastHost();
    }
    void TearDown() override
    {
        QuickConnectDialog::ForgetLastHost();
        ProfileTest::TearDown();
    }
    ClientApp& app() { return static_cast<ClientApp&>(App()); }
    std::string AnonymousPassword() { return static_cast<LPCSTR>(app().GetAnonymousPassword()); }
};


std::pair<int, int> Selection(testenv::DialogDriver& d, int id)
{
    DWORD start = 0, end = 0;
    SendMessageA(d.Control(id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return { static_cast<int>(start), static_cast<int>(end) };
}

char PasswordChar(testenv::DialogDriver& d, int id)
{
    return static_cast<char>(SendMessageA(d.Control(id), EM_GETPASSWORDCHAR, 0, 0));
}

// Runs the dialog built from args under the driver: the dialog's result; the driver's script
// must have gone through.
template <class Dialog, class... Args>
INT_PTR RunDialog(testenv::DialogDriver& driver, Args&... args)
{
    const INT_PTR result = driver.Run([&] {
        Dialog dialog(args...);
        return dialog.DoModal();
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    return result;
}

// What Quick Connect leaves in the record at OK: the login and the initial directory.
struct QuickConnectRecord
{
    const char* host;
    int port;
    int useSpecifiedPort;
    int anonymous;
    const char* user;
    std::string password;
    int promptForUserName;
    int promptForPassword;
    int promptForAccount = -1;                // -1: not checked
    const char* initialDirectory = nullptr;   // null: not checked
    int useInitialDirectory = 0;
};

void ExpectRecord(const QuickConnectRecord& want, const SessionConfiguration& got)
{
    EXPECT_STREQ(want.host, got.m_hostAddress);
    EXPECT_EQ(want.port, got.m_hostPort);
    EXPECT_EQ(want.useSpecifiedPort, got.m_useSpecifiedHostPort);
    EXPECT_EQ(want.anonymous, got.m_anonymous);
    EXPECT_STREQ(want.user, got.m_userName);
    EXPECT_EQ(want.password, std::string(got.m_password));
    EXPECT_EQ(want.promptForUserName, got.m_promptForUserName);
    EXPECT_EQ(want.promptForPassword, got.m_promptForPassword);
    if (want.promptForAccount >= 0) {
        EXPECT_EQ(want.promptForAccount, got.m_promptForAccount);
    }
    if (want.initialDirectory) {
        EXPECT_STREQ(want.initialDirectory, got.m_initialDirectory);
    }
    EXPECT_EQ(want.useInitialDirectory, got.m_useInitialDirectory);
}

}  // namespace

// Opening: anonymous login filled in, port 21, the record's initial directory; OK on a host alone
// fills an anonymous record; the second Quick Connect of the run offers the first one's host.
TEST_F(SmallDialogsTest, QuickConnectAnonymousAndLastHost)
{
    DriverPrompts prompts;
    SessionConfiguration record;
    record.m_hostAddress = "from.record";
    record.m_hostPort = 990;
    record.m_useSpecifiedHostPort = 1;
    record.m_initialDirectory = "/start";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_QUICK_CONNECT)
        .Check(
            [&](testenv::DialogDriver& d) {
                EXPECT_EQ("Quick Connect", testenv::DialogDriver::WindowText(d.Dialog()));
                EXPECT_EQ("from.record", d.Text(IDC_HOST));
                EXPECT_EQ("21", d.Text(IDC_PORT));
                EXPECT_EQ(BST_CHECKED, d.CheckState(IDC_ANONYMOUS));
                EXPECT_EQ("anonymous", d.Text(IDC_USER));
                EXPECT_FALSE(d.IsEnabled(IDC_USER));
                EXPECT_EQ(AnonymousPassword(), d.Text(IDC_PASSWORD));
                EXPECT_EQ('\0', PasswordChar(d, IDC_PASSWORD));
                EXPECT_EQ("/start", d.Text(IDC_INITIAL_DIRECTORY));
                EXPECT_EQ(5, SendMessageA(d.Control(IDC_PORT), EM_GETLIMITTEXT, 0, 0));
                testenv::save_screenshot(d.Dialog(), "quick-connect");
            },
            "opened")
        .Type(IDC_HOST, "  ftp.first.example  ")
        .Type(IDC_INITIAL_DIRECTORY, "")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, RunDialog<QuickConnectDialog>(driver, record));
    ExpectRecord({ .host = "ftp.first.example",
                   .port = 21,
                   .useSpecifiedPort = 0,
                   .anonymous = 1,
                   .user = "anonymous",
                   .password = AnonymousPassword(),
                   .promptForUserName = 0,
                   .promptForPassword = 0,
                   .promptForAccount = 1,
                   .useInitialDirectory = 0 },
                 record);

    SessionConfiguration second;
    second.m_hostAddress = "ignored.example";
    testenv::DialogDriver again;
    again.WaitDialogId(IDD_QUICK_CONNECT)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("ftp.first.example", d.Text(IDC_HOST)); }, "last host")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, RunDialog<QuickConnectDialog>(again, second));
}

// A named login typed by hand, a port other than 21, an initial directory: the record at OK.
// Unchecking the box keeps the edited password as the anonymous one for when it is checked again.
TEST_F(SmallDialogsTest, QuickConnectNamedLoginRecord)
{
    DriverPrompts prompts;
    SessionConfiguration record;
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_QUICK_CONNECT)
        .Type(IDC_HOST, "files.example.net")
        .Type(IDC_PORT, "2121")
        .Type(IDC_PASSWORD, "me@home")
        .SetCheck(IDC_ANONYMOUS, BST_UNCHECKED)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_TRUE(d.IsEnabled(IDC_USER));
                EXPECT_EQ('*', PasswordChar(d, IDC_PASSWORD));
            },
            "named login")
        .SetCheck(IDC_ANONYMOUS, BST_CHECKED)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("me@home", d.Text(IDC_PASSWORD)); }, "kept password")
        .SetCheck(IDC_ANONYMOUS, BST_UNCHECKED)
        .Type(IDC_USER, "bob")
        .Type(IDC_PASSWORD, "")
        .Type(IDC_INITIAL_DIRECTORY, "/pub/incoming")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, RunDialog<QuickConnectDialog>(driver, record));
    ExpectRecord({ .host = "files.example.net",
                   .port = 2121,
                   .useSpecifiedPort = 1,
                   .anonymous = 0,
                   .user = "bob",
                   .password = "",
                   .promptForUserName = 0,
                   .promptForPassword = 1,
                   .initialDirectory = "/pub/incoming",
                   .useInitialDirectory = 1 },
                 record);
}

// URLs in the host field: a pasted ftp URL with a user fills the login and clears the box; a
// URL of another scheme is refused when the field loses the focus (not when Cancel takes it).
TEST_F(SmallDialogsTest, QuickConnectUrlInHostField)
{
    DriverPrompts prompts;
    SessionConfiguration record;
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_QUICK_CONNECT)
        .Check([](testenv::DialogDriver& d) { d.PasteInto(IDC_HOST, "ftp://joe:secret@ftp.example.org:2121/pub/x"); },
               "paste")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("ftp.example.org", d.Text(IDC_HOST));
                EXPECT_EQ("2121", d.Text(IDC_PORT));
                EXPECT_EQ(BST_UNCHECKED, d.CheckState(IDC_ANONYMOUS));
                EXPECT_EQ("joe", d.Text(IDC_USER));
                EXPECT_EQ("secret", d.Text(IDC_PASSWORD));
                EXPECT_EQ('*', PasswordChar(d, IDC_PASSWORD));
                EXPECT_EQ("/pub/x", d.Text(IDC_INITIAL_DIRECTORY));
            },
            "filled")
        .Type(IDC_HOST, "http://www.example.org/")
        .Type(IDC_INITIAL_DIRECTORY, "/elsewhere")
        .ExpectPrompt("Invalid URL scheme.\n\nURL's must represent an FTP resource.", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_HOST, d.FocusId()); }, "focus back")
        .Check([](testenv::DialogDriver& d) { SetFocus(d.Control(IDCANCEL)); }, "focus to Cancel")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, RunDialog<QuickConnectDialog>(driver, record));
    int boxes = 0;
    for (const auto& seen : driver.Prompts())
        boxes += seen.prompt.isDialog ? 0 : 1;
    EXPECT_EQ(1, boxes) << "only the focus loss to a field checks the URL";
}

// OK refuses an empty host, a host with an illegal character (that character selected) and a
// port outside 1-65535, each with its message and the offending field focused; 65535 is accepted.
TEST_F(SmallDialogsTest, QuickConnectRefusals)
{
    struct Refusal
    {
        const char* host;
        const char* port;
        const char* message;
        int focus;
        int selected;  // the character selected in the host field, -1: not checked
    };
    const Refusal refusals[] = {
        { "   ", "21", kEmptyHostMessage, IDC_HOST, -1 },
        { "host.example:21", "21", kIllegalHostMessage, IDC_HOST, 12 },
        { "host/example", "21", kIllegalHostMessage, IDC_HOST, 4 },
        { "host;example", "21", kIllegalHostMessage, IDC_HOST, 4 },
        { "two words", "21", kIllegalHostMessage, IDC_HOST, 3 },
        { "host.example", "0", kPortRangeMessage, IDC_PORT, -1 },
        { "host.example", "65536", kPortRangeMessage, IDC_PORT, -1 },
        { "host.example", "", kPortRangeMessage, IDC_PORT, -1 },
    };
    DriverPrompts prompts;
    SessionConfiguration record;
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_QUICK_CONNECT);
    for (const Refusal& r : refusals) {
        const std::string name = std::string("'") + r.host + "' port '" + r.port + "'";
        driver.Type(IDC_HOST, r.host)
            .Type(IDC_PORT, r.port)
            .Click(IDOK)
            .ExpectPrompt(r.message, IDOK)
            .Check(
                [r, name](testenv::DialogDriver& d) {
                    EXPECT_EQ(r.focus, d.FocusId()) << name;
                    if (r.selected >= 0) {
                        EXPECT_EQ(std::make_pair(r.selected, r.selected + 1), Selection(d, IDC_HOST)) << name;
                    }
                },
                name);
    }
    driver.Type(IDC_HOST, "host.example").Type(IDC_PORT, "65535").Click(IDOK).ExpectClosed();
    EXPECT_EQ(IDOK, RunDialog<QuickConnectDialog>(driver, record));
    EXPECT_EQ(65535, record.m_hostPort);
}

// Colours: before version 4 of the system the dialog colours its edit fields itself (window
// colours when enabled, grey text on the button face when disabled); from version 4 on (either
// family) the framework's colouring stays.
TEST_F(SmallDialogsTest, QuickConnectColoursOnOldSystems)
{
    struct Platform
    {
        DWORD id;
        DWORD major;
        bool own;
    };
    const Platform platforms[] = {
        { VER_PLATFORM_WIN32_NT, 3, true },
        { VER_PLATFORM_WIN32s, 3, true },
        { VER_PLATFORM_WIN32_NT, 4, false },
        { VER_PLATFORM_WIN32_WINDOWS, 4, false },
    };
    OSVERSIONINFOA real = {};
    real.dwOSVersionInfoSize = sizeof real;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExA(&real));
#pragma GCC diagnostic pop
    struct Answer
    {
        COLORREF text;
        COLORREF brush;
    };
    // What the dialog answers for a control's WM_CTLCOLOR* message: the text colour it set and
    // the colour of the brush it returned.
    auto ask = [](testenv::DialogDriver& d, UINT message, int id) {
        HDC dc = CreateCompatibleDC(nullptr);
        SetTextColor(dc, RGB(1, 2, 3));
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(d.Dialog(), message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(d.Control(id))));
        LOGBRUSH lb = {};
        Answer a{ GetTextColor(dc), brush != nullptr && GetObjectA(brush, sizeof lb, &lb) ? lb.lbColor : CLR_INVALID };
        DeleteDC(dc);
        return a;
    };
    for (const Platform& p : platforms) {
        SCOPED_TRACE(std::to_string(p.id) + "." + std::to_string(p.major));
        app().SetPlatform(p.id, p.major);
        DriverPrompts prompts;
        SessionConfiguration record;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_QUICK_CONNECT)
            .Check(
                [&](testenv::DialogDriver& d) {
                    ASSERT_FALSE(d.IsEnabled(IDC_USER)) << "anonymous: the user field is disabled";
                    const Answer host = ask(d, WM_CTLCOLOREDIT, IDC_HOST);
                    const Answer user = ask(d, WM_CTLCOLORSTATIC, IDC_USER);
                    if (p.own) {
                        EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), host.text);
                        EXPECT_EQ(GetSysColor(COLOR_WINDOW), host.brush);
                        EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), user.text);
                        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), user.brush);
                        testenv::save_screenshot(d.Dialog(), "quick-connect-old-system");
                    } else {
                        EXPECT_NE(GetSysColor(COLOR_GRAYTEXT), user.text) << "the framework's colouring";
                    }
                },
                "colours")
            .Click(IDCANCEL)
            .ExpectClosed();
        EXPECT_EQ(IDCANCEL, RunDialog<QuickConnectDialog>(driver, record));
    }
    app().SetPlatform(real.dwPlatformId, real.dwMajorVersion);
}

// Open URL accepts a plain host name and an ftp URL unchanged, refuses an empty text, another
// scheme (its own "URL" wording) and a text with a blank that is no URL.
TEST_F(SmallDialogsTest, OpenUrlChecks)
{
    struct Case
    {
        const char* text;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        { "ftp.example.org", nullptr },
        { "ftp://user:pw@ftp.example.org:2121/pub", nullptr },
        { "", kOpenUrlEmptyMessage },
        { "http://www.example.org/", kOpenUrlSchemeMessage },
        { "ftp example.org", kOpenUrlInvalidMessage },
        { "host:21", kOpenUrlInvalidMessage },
    };
    for (const Case& c : cases) {
        const char* got = OpenURLDialog::CheckText(c.text);
        EXPECT_STREQ(c.message, got) << c.text;
    }
    EXPECT_STRNE(kOpenUrlSchemeMessage, kUrlSchemeMessage);

    DriverPrompts prompts;
    CString text = "start.example";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_OPEN_URL)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("Open URL", testenv::DialogDriver::WindowText(d.Dialog()));
                EXPECT_EQ("start.example", d.Text(IDC_HOST));
                EXPECT_EQ("Enter the World Wide Web location of an FTP resource.", d.Text(IDC_PROMPT_TEXT));
                testenv::save_screenshot(d.Dialog(), "open-url");
            },
            "opened")
        .Type(IDC_HOST, "ftp example.org")
        .Click(IDOK)
        .ExpectPrompt("Invalid URL or host address.", IDOK)
        .Type(IDC_HOST, "ftp://ftp.example.org/pub")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, RunDialog<OpenURLDialog>(driver, text));
    EXPECT_STREQ("ftp://ftp.example.org/pub", text);
}

// Shortcut Name: caption and both lines from the caller; a label of blanks is refused, a label
// with blanks around it comes back trimmed.
TEST_F(SmallDialogsTest, ShortcutNameTrimsAndRefusesEmpty)
{
    DriverPrompts prompts;
    CString name = "My Site";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_SHORTCUT_NAME)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("Create Shortcut", testenv::DialogDriver::WindowText(d.Dialog()));
                EXPECT_EQ("My Site", d.Text(IDC_SHORTCUT_LABEL));
                EXPECT_EQ("My Site", d.Text(IDC_SHORTCUT_SESSION));
                testenv::save_screenshot(d.Dialog(), "shortcut-name");
            },
            "opened")
        .Type(IDC_SHORTCUT_LABEL, "   ")
        .Click(IDOK)
        .ExpectPrompt("Shortcut name error.\n\nShortcut name must be non-empty.", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_SHORTCUT_LABEL, d.FocusId()); }, "focus")
        .Type(IDC_SHORTCUT_LABEL, "  Work server  ")
        .Click(IDOK)
        .ExpectClosed();
    const char* caption = "Create Shortcut";
    EXPECT_EQ(IDOK, RunDialog<ShortcutNameDialog>(driver, name, caption));
    EXPECT_STREQ("Work server", name);
}
