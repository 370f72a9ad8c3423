// SynchronizeOperation end to end against the open vsftpd of the sync fixture: a server folder
// (the source) against a local folder with controlled modification times; the comparison, the
// qualifying rows transferred through the queue, each folder read again after its transfers,
// and a second comparison that finds every row identical.
#include "sync_harness.h"

#include "compare_item.h"
#include "config/global_configuration.h"
#include "ftp_connection.h"
#include "synchronize_operation.h"

#include <algorithm>
#include <map>

using namespace synctest;

namespace {

// The open-session table of one saved session ("/Remote", handle 1): at most one connection
// parked, lent to the comparison and the queue in turn.
class Sessions : public CompareSessions, public TransferQueueSessions {
public:
    explicit Sessions(const SessionConfiguration &config) : session(config) {}
    ~Sessions() override { Close(parked); }
    ConnectionSession *LookupSession(DWORD handle) override { return handle == 1 ? &session : nullptr; }
    BOOL OpenSession(LPCSTR path, DWORD &handle, ConnectionSession *&out, FTPConnection *&connection) override
    {
        if (std::string(path) != "/Remote")
            return FALSE;
        handle = 1;
        out = &session;
        connection = TakeConnection(1);
        return TRUE;
    }
    void GiveBack(DWORD handle, FTPConnection *connection) override { ReturnConnection(handle, connection); }
    FTPConnection *TakeConnection(DWORD) override
    {
        FTPConnection *c = parked;
        parked = nullptr;
        return c;
    }
    void ReturnConnection(DWORD, FTPConnection *connection) override
    {
        connection->SetCallback(0, nullptr);
        if (parked)
            Close(connection);
        else
            parked = connection;
    }
    static void Close(FTPConnection *c)
    {
        if (c) {
            c->Disconnect(1);
            delete c;
        }
    }
    ConnectionSession session;
    FTPConnection *parked = nullptr;
};

class Observer : public RecordingObserver {
public:
    std::vector<TransferNode *> rows;
    int ended = 0, compared = 0;
    void AddCompareItem(void *item) override { rows.push_back(static_cast<TransferNode *>(item)); }
    void ComparisonFinished() override { ++compared; }
    void CompareStopped() override { ++ended; }
};

class SynchronizeTest : public SyncTreesTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Global().m_transferType.Set(2);
        Global().m_overwriteAction.Set(1);   // replace
        // The server folder is the source.
        MakeTrees("sync", "sync-", {{Side::Both, "sub"}, {Side::Remote, "new-dir"}},
                  {
                      {Side::Both, "same.txt", 5, 0},
                      {Side::Remote, "newer.txt", 9, 60},
                      {Side::Local, "newer.txt", 5, 0},
                      {Side::Remote, "only-remote.txt", 3, 10},
                      {Side::Remote, "sub\\inner.txt", 4, 30},
                      {Side::Local, "sub\\inner.txt", 2, 0},
                      {Side::Remote, "new-dir\\deep.txt", 6, 20},
                  });
    }

    SynchronizeProfile Profile() const
    {
        return OneItemProfile(0, "/Remote", remoteName, 1, "", local);   // source to target
    }

    // A synchronisation or a comparison of Profile(), started and reporting to the observer.
    template <class Operation>
    ::testing::AssertionResult Start(Operation &operation, Observer &observer) const
    {
        if (!operation.Create(Profile()))
            return ::testing::AssertionFailure() << "Create failed";
        operation.SetObserver(&observer);
        operation.Start();
        return ::testing::AssertionSuccess();
    }

    // The rows as "relative path" = "code|comparison text".
    static std::map<std::string, std::string> Rows(const std::vector<TransferNode *> &rows)
    {
        std::map<std::string, std::string> out;
        for (TransferNode *node : rows) {
            CString text;
            int code = CompareItem::Compare(node, text);
            out[RowPath(node)] = std::to_string(code) + "|" + static_cast<LPCSTR>(text);
        }
        return out;
    }

    Sessions sessions{ServerSession("open-source")};
    ::ScriptedPrompts boxes{{}, IDOK};
};

TEST_F(SynchronizeTest, RunThenASecondCompareFindsEverythingIdentical)
{
    Observer observer;
    SynchronizeOperation run(&sessions, &sessions);
    ASSERT_TRUE(Start(run, observer));
    ASSERT_TRUE(testenv::pump_until([&] { return observer.ended > 0; }, 60000)) << observer.Describe();
    EXPECT_TRUE(run.IsFinished());
    EXPECT_EQ(observer.ended, 1);
    EXPECT_TRUE(BoxTexts(boxes).empty());
    // newer.txt, only-remote.txt, sub\inner.txt and the folder new-dir, all downloads.
    EXPECT_EQ(run.GetQueuedCount(), 4);
    EXPECT_EQ(run.GetCompletedCount(), 4) << observer.Describe();
    EXPECT_EQ(run.GetFailedCount() + run.GetCancelledCount(), 0);
    for (const char *name : {"\\newer.txt", "\\only-remote.txt", "\\sub\\inner.txt", "\\new-dir\\deep.txt"})
        EXPECT_EQ(ReadText(local + name), ReadText(remote + name)) << name;

    // The refreshed rows already show the outcome: every transferred row is identical now.
    const std::map<std::string, std::string> identical = {
        {".", "1|"},
        {".\\same.txt", "1|Identical times, Identical sizes"},
        {".\\newer.txt", "1|Identical times, Identical sizes"},
        {".\\only-remote.txt", "1|Identical times, Identical sizes"},
        {".\\sub", "1|"},
        {".\\sub\\inner.txt", "1|Identical times, Identical sizes"},
        {".\\new-dir", "1|"},
    };
    EXPECT_EQ(Rows(observer.rows), identical) << Describe(Rows(observer.rows));
    for (TransferNode *node : observer.rows) {
        if (node->m_parent && node->GetName() != std::string("same.txt") && node->GetName() != std::string("sub")) {
            EXPECT_EQ(node->m_transferState, CompareState::Transferred) << node->GetName();
        }
    }

    // A second comparison from scratch: nothing left to do, and the folder copied whole is entered.
    Observer second;
    CompareOperation compare(&sessions);
    ASSERT_TRUE(Start(compare, second));
    ASSERT_TRUE(testenv::pump_until([&] { return second.compared > 0; }, 30000)) << second.Describe();
    std::map<std::string, std::string> again = identical;
    again[".\\new-dir\\deep.txt"] = "1|Identical times, Identical sizes";
    EXPECT_EQ(Rows(second.rows), again) << Describe(Rows(second.rows));
    for (TransferNode *node : second.rows)
        EXPECT_EQ(SynchronizeOperation::TransferKindFor(node), 0) << node->GetName();
}

// Stopped while comparing: the run ends (its end reported once) and nothing is transferred.
TEST_F(SynchronizeTest, StopWhileComparingTransfersNothing)
{
    Observer observer;
    SynchronizeOperation run(&sessions, &sessions);
    ASSERT_TRUE(Start(run, observer));
    ASSERT_TRUE(testenv::pump_until([&] { return observer.HasStatus("Reading remote site directory..."); }, 20000))
        << observer.Describe();
    run.Stop();
    ASSERT_TRUE(testenv::pump_until([&] { return observer.ended > 0; }, 15000)) << observer.Describe();
    EXPECT_TRUE(run.IsFinished());
    EXPECT_EQ(run.GetQueuedCount(), 0);
    EXPECT_TRUE(run.GetQueue().IsIdle());
    EXPECT_EQ(run.GetQueue().GetCount(), 0);
    EXPECT_EQ(ReadText(local + "\\newer.txt").size(), 5u);
    EXPECT_FALSE(FileExists(local + "\\only-remote.txt"));
    EXPECT_EQ(observer.ended, 1);
}

}  // namespace
