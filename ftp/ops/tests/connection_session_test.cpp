// ConnectionSession: settled and asked credentials through scripted prompts, the Enter and
// Verify forms, time zones, list options, the data connection type and EnsureConnected; the
// firewall exclusion rule; finding the item of a single-item listing.
#include "ops_test_support.h"

#include "connection_session.h"
#include "config/session_database.h"
#include "firewall_exclusion.h"

using namespace opstest;

namespace {

class SessionTest : public AppTest {};

// A connection that never touches the network: counts what EnsureConnected asks of it.
class StubConnection : public FTPConnection {
public:
    BOOL connected = FALSE;
    int callbacks = 0, reconnects = 0;
    BOOL IsConnected() override { return connected; }
    FtpResult Reconnect() override { ++reconnects; return FTP_PENDING; }
    DWORD_PTR SetCallback(DWORD_PTR context, ConnectionCallback callback) override
    {
        ++callbacks;
        return Connection::SetCallback(context, callback);
    }
};

void NoEvents(DWORD_PTR, int, FtpResult, DWORD_PTR) {}

}  // namespace

// Which credentials start settled: prompt flag off and a stored text.
TEST_F(SessionTest, SettledCredentialsAtConstruction)
{
    struct Case { int promptUser; const char *user; int promptPassword; const char *password; BOOL user_settled, password_settled; };
    const Case cases[] = {
        {0, "bob", 0, "pw", TRUE, TRUE},
        {1, "bob", 0, "pw", FALSE, TRUE},   // prompt flag set: asked although stored
        {0, "", 0, "", FALSE, FALSE},       // nothing stored: asked although the flag is off
    };
    for (const Case &c : cases) {
        SessionConfiguration config = LoopbackSession(21, c.user, c.password);
        config.m_promptForUserName = c.promptUser;
        config.m_promptForPassword = c.promptPassword;
        ConnectionSession session(config);
        EXPECT_EQ(session.m_userNameSettled, c.user_settled) << c.promptUser << c.user;
        EXPECT_EQ(session.m_passwordSettled, c.password_settled) << c.promptPassword << c.password;
        EXPECT_FALSE(session.m_userNameAsked || session.m_passwordAsked || session.m_accountAsked);
    }
}

// The Enter form starts empty and replaces the stored value for this session only; a cancel
// changes nothing and the next prompt is the Enter form again; once asked, a refused value
// comes back in the Verify form, pre-filled, and a settled credential is never shown.
TEST_F(SessionTest, EnterAndVerifyPrompts)
{
    ScriptedPrompts prompts;
    SessionConfiguration config = LoopbackSession(21, "stored", "");
    config.m_promptForUserName = 1;
    ConnectionSession session(config);

    EXPECT_EQ(session.PromptForUserName(), FTP_E_CANCELLED);   // empty script: cancel
    EXPECT_FALSE(session.m_userNameAsked);
    EXPECT_EQ(session.m_userName, CString("stored"));

    prompts.answers.push_back({IDOK, "typed"});
    EXPECT_EQ(session.PromptForUserName(), FTP_OK);
    EXPECT_EQ(session.m_userName, CString("typed"));
    EXPECT_EQ(session.m_configuration.m_userName, CString("stored"));
    EXPECT_TRUE(session.m_userNameSettled && session.m_userNameAsked);
    EXPECT_EQ(session.PromptForUserName(), FTP_OK);             // settled: nothing shown

    session.m_userNameSettled = FALSE;                           // as after a refused login
    prompts.answers.push_back({IDCANCEL, ""});
    EXPECT_EQ(session.PromptForUserName(), FTP_E_CANCELLED);
    EXPECT_EQ(session.m_userName, CString("typed"));
    prompts.answers.push_back({IDOK, "typed"});
    EXPECT_EQ(session.PromptForUserName(), FTP_OK);

    ASSERT_EQ(prompts.shown.size(), 4u);
    EXPECT_FALSE(prompts.shown[0].verify);
    EXPECT_EQ(prompts.shown[0].initial, "");
    EXPECT_FALSE(prompts.shown[1].verify);                       // after a cancel: Enter again
    EXPECT_TRUE(prompts.shown[2].verify);
    EXPECT_EQ(prompts.shown[2].initial, "typed");
    EXPECT_TRUE(prompts.shown[3].verify);
    EXPECT_EQ(session.GetCurrentPrompt(), nullptr);
}

// The password field is masked in the Enter form unless the session is anonymous, and always
// in the Verify form. Without registered prompts every prompt is a cancel.
TEST_F(SessionTest, PasswordMasking)
{
    for (int anonymous : {0, 1}) {
        ScriptedPrompts prompts;
        SessionConfiguration config = LoopbackSession(21, "anonymous", "");
        config.m_anonymous = anonymous;
        ConnectionSession session(config);
        prompts.answers.push_back({IDOK, "me@"});
        prompts.answers.push_back({IDOK, "me@"});
        ASSERT_EQ(session.PromptForPassword(), FTP_OK);
        session.m_passwordSettled = FALSE;
        ASSERT_EQ(session.PromptForPassword(), FTP_OK);
        ASSERT_EQ(prompts.shown.size(), 2u);
        EXPECT_EQ(prompts.shown[0].masked, anonymous == 0) << anonymous;
        EXPECT_TRUE(prompts.shown[1].masked) << anonymous;
        EXPECT_EQ(prompts.shown[0].kind, CREDENTIAL_PASSWORD);
    }
    ConnectionSession alone(LoopbackSession(21, "", ""));
    EXPECT_EQ(alone.PromptForAccount(), FTP_E_CANCELLED);
}

TEST_F(SessionTest, AnonymousListOptionsAndDataConnectionType)
{
    for (const char *name : {"anonymous", "ANONYMOUS", "Ftp", "ftp"})
        EXPECT_TRUE(ConnectionSession(LoopbackSession(21, name)).IsAnonymous()) << name;
    for (const char *name : {"anon", "ftpuser", ""})
        EXPECT_FALSE(ConnectionSession(LoopbackSession(21, name)).IsAnonymous()) << name;

    SessionConfiguration config = LoopbackSession(21);
    config.m_listOptions = 0x601;
    ConnectionSession session(config);
    EXPECT_EQ(session.GetListOptions(0), 0x601);
    EXPECT_EQ(session.GetListOptions(0x201), 0x201);
    EXPECT_EQ(session.GetListOptions(0x10), 0);

    Global().m_dataConnectionType.Set(1);
    session.m_configuration.m_useDataConnectionType = 0;
    session.m_configuration.m_dataConnectionType = 2;
    EXPECT_EQ(session.GetDataConnectionType(), 1);   // the global one
    session.m_configuration.m_useDataConnectionType = 1;
    EXPECT_EQ(session.GetDataConnectionType(), 2);   // the session's own
}

// An unknown zone name leaves the session on the local zone with no zone name, but the
// configuration copy keeps the stored name, so a save does not erase it.
TEST_F(SessionTest, TimeZones)
{
    SessionConfiguration config = LoopbackSession(21);
    config.m_timeZone = "No Such Zone Anywhere";
    ConnectionSession session(config);
    EXPECT_TRUE(session.m_timeZoneName.IsEmpty());
    EXPECT_EQ(session.m_configuration.m_timeZone, CString("No Such Zone Anywhere"));
    EXPECT_TRUE(session.m_dialect.IsSameZoneAsLocal());

    session.SetTimeZone("Tokyo Standard Time");
    EXPECT_EQ(session.m_timeZoneName, CString("Tokyo Standard Time"));
    EXPECT_EQ(session.m_dialect.GetServerZone().Bias, -540);
    session.SetTimeZone("");
    EXPECT_TRUE(session.m_timeZoneName.IsEmpty());
}

// A connected slot is left alone (no new callback); an unconnected one gets the callback and
// reconnects; an empty one gets a new connection.
TEST_F(SessionTest, EnsureConnected)
{
    ConnectionSession session(LoopbackSession(1));
    StubConnection *stub = new StubConnection;
    ASSERT_TRUE(stub->Create(&session));
    Connection *slot = stub;
    stub->connected = TRUE;
    EXPECT_EQ(session.EnsureConnected(&slot, NoEvents, 7), FTP_OK);
    EXPECT_EQ(stub->callbacks, 0);
    stub->connected = FALSE;
    EXPECT_EQ(session.EnsureConnected(&slot, NoEvents, 7), FTP_PENDING);
    EXPECT_EQ(stub->callbacks, 1);
    EXPECT_EQ(stub->reconnects, 1);
    delete slot;

    slot = nullptr;
    ASSERT_EQ(session.CreateConnection(&slot), FTP_OK);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->IsKindOf(RUNTIME_CLASS(FTPConnection)));
    EXPECT_FALSE(slot->IsConnected());
    delete slot;
}

TEST_F(SessionTest, QuickConnectSessionIsNeverSaved)
{
    SessionConfiguration config = LoopbackSession(21);
    config.m_quickConnect = 1;
    ConnectionSession session(config);
    EXPECT_EQ(session.SaveConfiguration(), 0);
    EXPECT_EQ(session.SaveToDatabase(), 0);
    ScriptedPrompts prompts;
    EXPECT_EQ(session.EditConfiguration(), IDOK);
    EXPECT_EQ(session.m_configuration.m_description, CString("edited"));
}

// A saved session is written back to its record; a zone name the table did not know is kept in
// the record, not erased by the save.
TEST_F(SessionTest, SaveWritesTheRecordAndKeepsAnUnknownZone)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "ops-sessions-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));   // the record engine's status log goes here
    Global().m_sessionDatabasePath.Set((folder + "\\Quillon").c_str());

    SessionConfiguration record = LoopbackSession(21);
    record.m_name = "saved";
    record.m_timeZone = "Zone Of Another Machine";
    DWORD id = 0;
    {
        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        id = database.CreateSession(database.GetRootId(), record, FALSE);
        ASSERT_NE(id, 0u);
    }
    SessionConfiguration loaded(0);
    {
        SessionDatabase database;
        database.LoadSession(id, loaded);
    }
    ASSERT_EQ(loaded.m_quickConnect, 0);
    ConnectionSession session(loaded);
    EXPECT_TRUE(session.m_timeZoneName.IsEmpty());
    session.m_configuration.m_lastDirectory = "/pub/last";
    EXPECT_EQ(session.SaveToDatabase(), 1);
    SessionConfiguration again(0);
    {
        SessionDatabase database;
        database.LoadSession(id, again);
    }
    EXPECT_EQ(again.m_lastDirectory, CString("/pub/last"));
    EXPECT_EQ(again.m_timeZone, CString("Zone Of Another Machine"));

    CKeyRegistry::Shutdown();
    SetCurrentDirectoryA(previous);
    for (const char *name : {"\\Quillon.dat", "\\Quillon.idx", "\\PLSTATUS.QDS"})
        DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(FirewallExclusion, Table)
{
    struct Case { const char *entries; const char *host; BOOL excluded; };
    const Case cases[] = {
        {"*", "anything.example", TRUE},
        {"*.example.com", "ftp.example.com", TRUE},
        {"*.example.com", "FTP.EXAMPLE.COM", FALSE},     // wildcards compare with case
        {"*.Example.com", "ftp.example.com", FALSE},
        {"10.1.*", "10.1.2.3", TRUE},
        {"10.1.*", "10.2.1.1", FALSE},
        {"Intranet*", "intranet.local", FALSE},
        {"ftp.example.com", "FTP.Example.COM", TRUE},   // exact entries ignore case
        {"ftp.example.com", "ftp.example.co", FALSE},
        {"\n\nother\nhost.local", "HOST.local", TRUE},   // empty entries are skipped
        {"*.verylongsuffix.example", "x.example", FALSE}, // suffix longer than the host
        {"", "host", FALSE},
    };
    for (const Case &c : cases) {
        CStringArray entries;
        std::string all = c.entries;
        size_t start = 0;
        for (;;) {
            size_t end = all.find('\n', start);
            entries.Add(CString(all.substr(start, end - start).c_str()));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        EXPECT_EQ(IsFirewallExcluded(c.host, entries), c.excluded) << c.entries << " / " << c.host;
    }
}

// The item of a single-item listing: the rules for lines from the data connection and from a
// control reply, that a line that does not parse never counts as found, and that a name to
// check passes over the other files a server's pattern matched.
TEST(ListedItem, FindListedItemTable)
{
    ServerDialect unix;
    unix.SetSystemType(SystemType::Unix);
    const char *file = "-rw-r--r--   1 ftp      ftp          12 Jan  5 12:30 readme.txt";
    const char *underscore = "-rw-r--r--   1 ftp      ftp          12 Jan  5 12:30 x_y.txt";
    const char *blank = "-rw-r--r--   1 ftp      ftp          12 Jan  5 12:30 x y.txt";
    const char *inPath = "-rw-r--r--   1 ftp      ftp          12 Jan  5 12:30 pub/x y.txt";
    const char *globbed = "-rw-r--r--   1 ftp      ftp          12 Jan  5 12:30 nostar1.txt";
    struct Case {
        const char *id;
        std::vector<const char *> lines;
        BOOL control;
        FtpResult expected;
        const char *wanted;   // the name to check, or null
        const char *name;     // the item found
    };
    const Case cases[] = {
        {"data, one entry", {file}, FALSE, FTP_OK, nullptr, "readme.txt"},
        {"data, no lines", {}, FALSE, FTP_E_REPLY_550, nullptr, nullptr},
        {"data, total then entry", {"total 1", file}, FALSE, FTP_OK, nullptr, "readme.txt"},
        {"data, not found text", {"ls: /x: No such file or directory"}, FALSE, FTP_E_REPLY_550, nullptr, nullptr},
        {"data, options read as path", {"-rw-r--r-- bogus"}, FALSE, FTP_E_ITEM_NOT_FOUND, nullptr, nullptr},
        {"control, two lines", {"211-status", "211 end"}, TRUE, FTP_E_REPLY_550, nullptr, nullptr},
        {"control, three lines", {"211-status of readme.txt:", file, "211 End of status"}, TRUE, FTP_OK, nullptr,
         "readme.txt"},
        {"control, one line", {"211 nothing"}, TRUE, FTP_E_FAILED, nullptr, nullptr},
        {"control, four lines", {"211-a", file, file, "211 b"}, TRUE, FTP_E_FAILED, nullptr, nullptr},
        {"blank matched as a wildcard only", {underscore}, FALSE, FTP_E_ITEM_NOT_FOUND, "x y.txt", nullptr},
        {"wildcard matched two, the asked one second", {underscore, blank}, FALSE, FTP_OK, "x y.txt", "x y.txt"},
        {"brackets matched as a class", {globbed}, FALSE, FTP_E_ITEM_NOT_FOUND, "nostar[1].txt", nullptr},
        {"name shown with its folder", {inPath}, FALSE, FTP_OK, "x y.txt", "x y.txt"},
        {"control reply with another file", {"211-status:", underscore, "211 End"}, TRUE, FTP_E_ITEM_NOT_FOUND,
         "x y.txt", nullptr},
    };
    for (const Case &c : cases) {
        std::vector<LineEntry> entries;
        for (const char *text : c.lines) {
            LineEntry e;
            e.text = text;
            e.length = int(strlen(text));
            e.kind = LINE_RECEIVED;
            entries.push_back(e);
        }
        FileObject item;
        FtpResult result = FindListedItem(unix, entries.data(), int(entries.size()), c.control, item, c.wanted);
        EXPECT_EQ(Hex(result), Hex(c.expected)) << c.id;
        if (c.name)
            EXPECT_STREQ(item.GetName(), c.name) << c.id;
        else
            EXPECT_EQ(item.name, nullptr) << c.id;
    }
}
