// OpenSessionTable on a real session database, with a connection double that records how it
// was closed; BusyCounterGuard nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/session_database.h"
#include "ftp/connection.h"
#include "ftp/ops/connection_session.h"
#include "open_session_table.h"
#include "shell_harness.h"

using shelltest::ShellTest;

namespace {

// Shared log of what happened to the connection doubles. It lives outside them because the last
// entry for a double is written by its own destructor. Tests compare the whole vector, so both the
// order and the absence of extra entries matter.
std::vector<std::string> g_events;

class FakeConnection : public Connection
{
public:
    explicit FakeConnection(const char* name) : m_name(name) {}
    ~FakeConnection() override { g_events.push_back(m_name + " deleted"); }
    BOOL IsConnected() override { return TRUE; }
    BOOL Create(ConnectionSession*) override { return TRUE; }
    FtpResult Connect() override { return 0; }
    FtpResult Disconnect(int atOnce) override
    {
        // The callback state is sampled at the moment of the call, so an entry ending in "without
        // callback" proves that the callback was cleared before the disconnect, not after it.
        g_events.push_back(m_name + " disconnected " + std::to_string(atOnce) +
                           (m_clientCallback == nullptr ? " without callback" : " with callback"));
        return 0;
    }
    FtpResult Reconnect() override { return 0; }
    FtpResult Rename(LPCSTR, LPCSTR) override { return 0; }
    FtpResult MakeDirectory(LPCSTR) override { return 0; }
    FtpResult List(int, LPCSTR) override { return 0; }
    FtpResult NextEntry(FileObject*) override { return 0; }
    FtpResult RemoveDirectory(LPCSTR) override { return 0; }
    FtpResult ChangeDirectory(LPCSTR) override { return 0; }
    FtpResult PrintDirectory() override { return 0; }
    FtpResult DiscardListing() override { return 0; }
    FtpResult Unsupported(DWORD_PTR, DWORD_PTR) override { return 0; }
    FtpResult WriteData(const void*, int, int*) override { return 0; }
    FtpResult Delete(LPCSTR) override { return 0; }
    FtpResult EndTransfer() override { return 0; }
    FtpResult ListItem(LPCSTR, DWORD_PTR, int) override { return 0; }
    FtpResult Abort(int) override { return 0; }
    bool HasCallback() const { return m_clientCallback != nullptr; }

private:
    std::string m_name;
};

// Does nothing; the tests need a non-null function to pass to SetCallback, so that clearing it can
// be observed.
void Callback(DWORD_PTR, int, FtpResult, DWORD_PTR) {}

class OpenSessionTableTest : public ShellTest
{
protected:
    // The base fixture is set up and Start() must succeed before the database is opened. The
    // database object is local, so it is gone before a test body creates its table; the sessions
    // are found again by path.
    void SetUp() override
    {
        ShellTest::SetUp();
        g_events.clear();
        ASSERT_TRUE(Start());
        SessionDatabase database;
        ASSERT_TRUE(database.IsUsable());
        const DWORD work = database.CreateFolder(database.GetRootId(), "Work", FALSE);
        for (const char* name : { "Alpha", "Beta" }) {
            SessionConfiguration session(0);
            session.m_name = name;
            // The host is derived from the name, "Alpha" giving "Alpha.example", so a test can
            // tell from the host which saved session was loaded.
            session.m_hostAddress = (std::string(name) + ".example").c_str();
            ASSERT_NE(database.CreateSession(work, session, FALSE), 0u);
        }
    }
};

}  // namespace

TEST_F(OpenSessionTableTest, OpensEachSavedSessionOnce)
{
    OpenSessionTable table;
    ConnectionSession* alpha = nullptr;
    DWORD alphaId = 0;
    ASSERT_EQ(table.OpenSession("/Work/Alpha", alpha, alphaId), 0u);
    ASSERT_NE(alpha, nullptr);
    EXPECT_NE(alphaId, 0u);
    EXPECT_EQ(std::string(alpha->m_configuration.m_hostAddress), "Alpha.example");

    // The same path in another case: the same id and session.
    ConnectionSession* again = nullptr;
    DWORD againId = 0;
    EXPECT_EQ(table.OpenSession("/WORK/alpha", again, againId), 0u);
    EXPECT_EQ(again, alpha);
    EXPECT_EQ(againId, alphaId);

    ConnectionSession* beta = nullptr;
    DWORD betaId = 0;
    ASSERT_EQ(table.OpenSession("/Work/Beta", beta, betaId), 0u);
    // Consecutive ids show that reopening Alpha in another case used up no id.
    EXPECT_EQ(betaId, alphaId + 1);
    EXPECT_EQ(table.LookupSession(betaId), beta);
    EXPECT_EQ(table.FindByName("/work/beta"), betaId);
    // Three successful opens, but two distinct sessions.
    EXPECT_EQ(table.GetCount(), 2);

    // Refused: empty, relative, missing, and a folder (a folder is no session).
    for (const char* refused : { "", "Work/Alpha", "/Work/Gamma", "/Work", "/Work\\Alpha", "\\Work\\Alpha" }) {
        SCOPED_TRACE(refused);
        // Both outputs start with non-empty values, so the checks below prove that a refused open
        // resets them.
        ConnectionSession* session = alpha;
        DWORD id = 99;
        EXPECT_EQ(table.OpenSession(refused, session, id), OpenSessionTable::kInvalidArgument);
        EXPECT_EQ(session, nullptr);
        EXPECT_EQ(id, 0u);
    }
    ConnectionSession* session = alpha;
    DWORD id = 99;
    EXPECT_EQ(table.OpenSession(nullptr, session, id), OpenSessionTable::kInvalidArgument);
    EXPECT_EQ(table.GetCount(), 2);
}

TEST_F(OpenSessionTableTest, LendsOneConnectionPerSession)
{
    {
        // The inner block ends the table's life before the last expectation, which checks what its
        // destructor did.
        OpenSessionTable table;
        ConnectionSession* session = nullptr;
        DWORD id = 0;
        ASSERT_EQ(table.OpenSession("/Work/Alpha", session, id), 0u);
        EXPECT_EQ(table.TakeConnection(id), nullptr);
        EXPECT_FALSE(table.ReturnConnection(id, nullptr));

        // Ownership passes to the table with ReturnConnection, so the test deletes none of the
        // doubles itself.
        auto* first = new FakeConnection("first");
        first->SetCallback(1, Callback);
        EXPECT_TRUE(table.ReturnConnection(id, first));
        EXPECT_FALSE(first->HasCallback()) << "the callback is cleared when it is parked";
        EXPECT_TRUE(g_events.empty());

        // A second one for the same session is closed at once.
        auto* second = new FakeConnection("second");
        second->SetCallback(1, Callback);
        // TRUE although the connection is not kept: the slot already holds the first one. The
        // pointer is dangling after this call.
        EXPECT_TRUE(table.ReturnConnection(id, second));
        EXPECT_EQ(g_events, (std::vector<std::string>{ "second disconnected 1 without callback", "second deleted" }));

        // An unknown id: the connection is closed too (nobody else holds it).
        g_events.clear();
        auto* stray = new FakeConnection("stray");
        stray->SetCallback(1, Callback);
        EXPECT_FALSE(table.ReturnConnection(id + 1000, stray));
        EXPECT_EQ(g_events, (std::vector<std::string>{ "stray disconnected 1 without callback", "stray deleted" }));

        g_events.clear();
        // Getting the first one back shows that the second did not replace it. Taking it empties
        // the slot, hence the null on the next call.
        EXPECT_EQ(table.TakeConnection(id), first);
        EXPECT_EQ(table.TakeConnection(id), nullptr);
        EXPECT_TRUE(table.ReturnConnection(id, first));
    }
    // The table closes what it holds when it goes.
    EXPECT_EQ(g_events, (std::vector<std::string>{ "first disconnected 1 without callback", "first deleted" }));
}

TEST(BusyCounterGuard, NestedGuardsRestoreTheCount)
{
    // Starting above zero shows that the guards restore the earlier value instead of resetting it:
    // 3, 4, 5, 4, 3.
    LONG counter = 3;
    {
        BusyCounterGuard outer(&counter);
        EXPECT_EQ(counter, 4);
        {
            BusyCounterGuard inner(&counter);
            EXPECT_EQ(counter, 5);
        }
        EXPECT_EQ(counter, 4);
    }
    EXPECT_EQ(counter, 3);
}
