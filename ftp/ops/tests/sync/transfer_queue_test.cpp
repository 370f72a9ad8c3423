// TransferQueue against the two open vsftpd of the sync fixture: an upload, a download and a
// server-to-server request run in order with their outcomes, a failing request that does not stop
// the queue, one post however many requests are added, a cancel that stops after the running
// request and keeps the rest, the "for all" transfer type carried to the next request, and a
// request whose operation cannot be created giving back the connections it borrowed.
#include "sync_harness.h"

#include "config/global_configuration.h"
#include "ftp_connection.h"
#include "transfer_operation.h"
#include "transfer_queue.h"

#include <cstring>
#include <map>

using namespace synctest;

namespace {

// The open-session table: handle 1 the source server, 2 the destination server; at most one
// connection parked per handle (a second one given back is closed), as the shell's table does.
class Sessions : public TransferQueueSessions {
public:
    Sessions() : source(ServerSession("open-source")), destination(ServerSession("open-destination")) {}
    ~Sessions() override
    {
        for (auto &parked : connections)
            Close(parked.second);
    }
    ConnectionSession *LookupSession(DWORD handle) override
    {
        return handle == 1 ? &source : handle == 2 ? &destination : nullptr;
    }
    FTPConnection *TakeConnection(DWORD handle) override
    {
        ++taken[handle];
        FTPConnection *c = connections[handle];
        connections[handle] = nullptr;
        return c;
    }
    void ReturnConnection(DWORD handle, FTPConnection *connection) override
    {
        ++returned[handle];
        connection->SetCallback(0, nullptr);
        if (connections[handle])
            Close(connection);
        else
            connections[handle] = connection;
    }
    static void Close(FTPConnection *c)
    {
        if (c) {
            c->Disconnect(1);
            delete c;
        }
    }
    ConnectionSession source, destination;
    std::map<DWORD, FTPConnection *> connections;
    std::map<DWORD, int> taken, returned;
};

class Listener : public TransferQueueObserver {
public:
    std::vector<std::pair<TransferNode *, int>> finished;   // the entry, the outcome
    std::vector<int> stopped;
    std::vector<std::string> statuses;
    std::vector<std::string> log;   // the operations' log lines, side first
    int progress = 0, lines = 0;
    int goOn = 1;
    std::function<void()> onProgress;

    void SetStatusText(LPCSTR text) override { statuses.push_back(text ? text : ""); }
    void LogLines(const LineEntry *entries, int count, int side) override
    {
        lines += count;
        for (int i = 0; i < count; ++i)
            if (entries[i].text)
                log.push_back(std::to_string(side) + "> " +
                              std::string(entries[i].text, entries[i].length < 0 ? std::strlen(entries[i].text)
                                                                                 : size_t(entries[i].length)));
    }
    void UpdateProgress(TransferRequest *, BOOL) override
    {
        ++progress;
        if (onProgress)
            onProgress();
    }
    int EntryFinished(TransferRequest *entry, int outcome) override
    {
        finished.emplace_back(entry->entry, outcome);
        return goOn;
    }
    void RequestAttention(BOOL) override {}
    void QueueStopped(BOOL flag) override { stopped.push_back(flag ? 1 : 0); }
    std::vector<int> Outcomes() const
    {
        std::vector<int> out;
        for (const auto &f : finished)
            out.push_back(f.second);
        return out;
    }
    std::string Describe() const
    {
        std::string out;
        for (const std::string &s : statuses)
            out += "  status " + s + "\n";
        for (const std::string &s : log)
            out += "  log " + s + "\n";
        return out;
    }
};

// Posted WM_USER+1 messages waiting for the queue's sink, taken off the message queue.
int TakeStartPosts()
{
    HWND sink = FindWindowA(nullptr, "Transfer Queue Sink");
    return sink ? testenv::take_messages(sink, TransferQueue::WM_START_NEXT, TransferQueue::WM_START_NEXT) : 0;
}

class TransferQueueTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Global().m_disableServerToServerTransfers.Set(0);
        Global().m_overwriteAction.Set(1);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        name = std::string("queue-") + std::to_string(GetCurrentProcessId()) + "-" + info->name();
        local = std::string(temp) + name;
        CreateDirectoryA(local.c_str(), nullptr);
    }
    // A file of this test in the source server's root (readable by the server; only folders the
    // server's own account made, such as /dst, take its writes).
    std::string SourceFile(const std::string &suffix, const std::string &bytes)
    {
        std::ofstream out(ServerHome("open-source") + "\\" + name + suffix, std::ios::binary);
        out << bytes;
        return name + suffix;
    }
    std::string Written(const char *server, const std::string &file)
    {
        return ReadText(ServerHome(server) + "\\dst\\" + file);
    }
    void TearDown() override
    {
        for (FileObject *item : items)
            delete item;
        // The local folder holds only files.
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((local + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA((local + "\\" + found.cFileName).c_str());
            while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(local.c_str());
        AppTest::TearDown();
    }
    FileObject *Item(const std::string &folder, const char *item, bool directory, ULONGLONG size = 0)
    {
        items.push_back(RemoteItem(folder.c_str(), item, directory, size));
        return items.back();
    }
    TransferRequest Request(int kind, DWORD from, FileObject *source, DWORD to, FileObject *destination, int type = 2)
    {
        TransferRequest r;
        r.entry = reinterpret_cast<TransferNode *>(UINT_PTR(0x100 + items.size()));
        r.kind = kind;
        r.sourceHandle = from;
        r.source = source;
        r.destinationHandle = to;
        r.destination = destination;
        r.transferType = type;
        return r;
    }
    bool RunUntilIdle(TransferQueue &queue, Listener &listener, size_t stops = 1)
    {
        return testenv::pump_until([&] { return listener.stopped.size() >= stops && queue.IsIdle(); }, 60000);
    }

    ::ScriptedPrompts boxes{{}, IDOK};
    std::string name, local;
    std::vector<FileObject *> items;
};

// Upload (kind 2), download (kind 3), server to server (kind 2) and a download into a local
// folder that does not exist: outcomes 2, 3, 2, 1 in order, the failure not stopping the queue,
// every borrowed connection given back, and the files where they belong.
TEST_F(TransferQueueTest, RequestsRunInOrderWithTheirOutcomes)
{
    std::string upBytes = "uploaded by the queue\n", s2sBytes = "copied between servers\n";
    {
        std::ofstream out(local + "\\" + name + ".up", std::ios::binary);
        out << upBytes;
    }
    std::string s2sFile = SourceFile(".s2s", s2sBytes);
    Sessions sessions;
    Listener listener;
    TransferQueue queue(&sessions);
    ASSERT_TRUE(queue.Create());
    queue.SetListener(&listener);
    EXPECT_TRUE(queue.IsIdle());
    EXPECT_EQ(queue.GetCurrentTransfer(), nullptr);

    std::string parent = local.substr(0, local.rfind('\\'));
    TransferRequest requests[] = {
        Request(2, 0, Item(local, (name + ".up").c_str(), false, upBytes.size()), 1, Item("/", "dst", true)),
        Request(3, 1, Item("/src", "a.txt", false, 10), 0, Item(parent, name.c_str(), true)),
        Request(2, 1, Item("/", s2sFile.c_str(), false, s2sBytes.size()), 2, Item("/", "dst", true)),
        Request(3, 1, Item("/src", "a.txt", false, 10), 0, Item(local, "no-such-folder", true)),
    };
    std::vector<TransferOperationBase *> running;
    listener.onProgress = [&] {
        if (running.empty() || running.back() != queue.GetCurrentTransfer())
            running.push_back(queue.GetCurrentTransfer());
    };
    for (const TransferRequest &r : requests)
        queue.Add(r);
    EXPECT_FALSE(queue.IsIdle());
    ASSERT_TRUE(RunUntilIdle(queue, listener)) << listener.Describe();

    ASSERT_EQ(listener.finished.size(), 4u) << listener.Describe();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(listener.finished[i].first, requests[i].entry) << i;
    EXPECT_EQ(listener.Outcomes(), (std::vector<int>{2, 3, 2, 1})) << listener.Describe();
    EXPECT_EQ(listener.stopped, std::vector<int>{0});
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.GetCurrentTransfer(), nullptr);
    ASSERT_FALSE(running.empty());   // progress came while an operation was current
    for (TransferOperationBase *op : running)
        EXPECT_NE(op, nullptr);
    EXPECT_GT(listener.lines, 0);

    EXPECT_EQ(Written("open-source", name + ".up"), upBytes);
    EXPECT_EQ(ReadText(local + "\\a.txt"), "hello s2s\n");
    EXPECT_EQ(Written("open-destination", s2sFile), s2sBytes);
    EXPECT_EQ(boxes.requests().size(), 1u);   // the missing destination folder's box
    // Each borrowing of a session's connection is matched by a giving back; the connection made
    // by the first request is parked and lent to the next.
    EXPECT_EQ(sessions.taken[1], 4);
    EXPECT_EQ(sessions.taken[2], 1);
    EXPECT_EQ(sessions.returned[1], 4);
    EXPECT_EQ(sessions.returned[2], 1);
    EXPECT_NE(sessions.connections[1], nullptr);
}

// Add on an idle queue posts once; adds while it runs and Start post nothing more.
TEST_F(TransferQueueTest, OnlyTheFirstAddPosts)
{
    Sessions sessions;
    Listener listener;
    TransferQueue queue(&sessions);
    ASSERT_TRUE(queue.Create());
    queue.SetListener(&listener);
    EXPECT_FALSE(queue.Cancel());   // nothing runs: no status either
    EXPECT_TRUE(listener.statuses.empty());

    std::string file = SourceFile(".txt", "posted once\n");
    FileObject *source = Item("/", file.c_str(), false, 12);
    FileObject *target = Item("/", "dst", true);
    queue.Add(Request(2, 1, source, 2, target));
    queue.Add(Request(2, 1, source, 2, target));
    EXPECT_TRUE(queue.Start());
    EXPECT_EQ(TakeStartPosts(), 1);
    EXPECT_EQ(queue.GetCount(), 2);

    queue.StartNext(0);   // the one post, delivered
    ASSERT_NE(queue.GetCurrentTransfer(), nullptr);
    queue.Add(Request(2, 1, source, 2, target));
    EXPECT_TRUE(queue.Start());
    EXPECT_EQ(TakeStartPosts(), 0);
    ASSERT_TRUE(RunUntilIdle(queue, listener)) << listener.Describe();
    EXPECT_EQ(listener.Outcomes(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(Written("open-destination", file), "posted once\n");
}

// A cancel during the first request: outcome 0, the cancel and stop statuses, QueueStopped(1),
// the rest still queued; a later Start runs it.
TEST_F(TransferQueueTest, CancelStopsAfterTheRunningRequestAndKeepsTheRest)
{
    std::string big(8 << 20, 'q');
    {
        std::ofstream out(local + "\\" + name + ".big", std::ios::binary);
        out << big;
    }
    std::string file = SourceFile(".txt", "after the cancel\n");
    Sessions sessions;
    Listener listener;
    TransferQueue queue(&sessions);
    ASSERT_TRUE(queue.Create());
    queue.SetListener(&listener);
    bool cancelled = false;
    listener.onProgress = [&] {
        if (!cancelled) {
            cancelled = true;
            EXPECT_TRUE(queue.Cancel());
        }
    };
    queue.Add(Request(2, 0, Item(local, (name + ".big").c_str(), false, big.size()), 1, Item("/", "dst", true)));
    queue.Add(Request(2, 1, Item("/", file.c_str(), false, 17), 2, Item("/", "dst", true)));
    ASSERT_TRUE(RunUntilIdle(queue, listener)) << listener.Describe();

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(listener.Outcomes(), std::vector<int>{0});
    EXPECT_EQ(listener.stopped, std::vector<int>{1});
    EXPECT_TRUE(std::find(listener.statuses.begin(), listener.statuses.end(),
                          "Transfer operation canceled.  Closing connections...") != listener.statuses.end());
    ASSERT_FALSE(listener.statuses.empty());
    EXPECT_EQ(listener.statuses.back(), "Transfer operation stopped.");
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.GetCurrentTransfer(), nullptr);
    EXPECT_EQ(sessions.returned[1], sessions.taken[1]);
    EXPECT_TRUE(Written("open-destination", file).empty());

    listener.onProgress = nullptr;
    queue.Start();
    ASSERT_TRUE(RunUntilIdle(queue, listener, 2)) << listener.Describe();
    EXPECT_EQ(listener.Outcomes(), (std::vector<int>{0, 2}));
    EXPECT_EQ(listener.stopped, (std::vector<int>{1, 0}));
    EXPECT_EQ(Written("open-destination", file), "after the cancel\n") << listener.Describe();
}

// Answered "for all" during the first request, the transfer type is not asked again in the next
// one, which asks with -1 and gets the remembered choice.
TEST_F(TransferQueueTest, TransferTypeForAllCarriesToTheNextRequest)
{
    class Questions : public opstest::ScriptedPrompts {
    public:
        int AskTransferType(TransferTypePrompt &prompt) override
        {
            asked.push_back(static_cast<LPCSTR>(prompt.fileName));
            prompt.transferType = 1;
            prompt.useForAll = TRUE;
            return IDOK;
        }
        std::vector<std::string> asked;
    } questions;
    Global().m_transferType.Set(0);

    Sessions sessions;
    Listener listener;
    TransferQueue queue(&sessions);
    ASSERT_TRUE(queue.Create());
    queue.SetListener(&listener);
    EXPECT_EQ(queue.GetRememberedFallbackType(), -1);
    std::string first = SourceFile("-1.txt", "first\n"), second = SourceFile("-2.txt", "second\n");
    FileObject *target = Item("/", "dst", true);
    queue.Add(Request(2, 1, Item("/", first.c_str(), false, 6), 2, target, 0));
    queue.Add(Request(2, 1, Item("/", second.c_str(), false, 7), 2, target, 0));
    ASSERT_TRUE(RunUntilIdle(queue, listener)) << listener.Describe();
    EXPECT_EQ(listener.Outcomes(), (std::vector<int>{2, 2})) << listener.Describe();
    EXPECT_EQ(questions.asked, std::vector<std::string>{first});
    EXPECT_EQ(Written("open-destination", second), "second\n");
    EXPECT_EQ(queue.GetRememberedFallbackType(), 1);
}

// An operation that cannot be created (the destination handle names no session) gives back both
// connections it took from the table, stays at the head, and leaves the queue idle; once the table
// knows the session a Start runs it.
TEST_F(TransferQueueTest, FailedCreationGivesTheConnectionsBack)
{
    class Unknown : public Sessions {
    public:
        ConnectionSession *LookupSession(DWORD handle) override
        {
            return handle == 7 && !known ? nullptr : Sessions::LookupSession(handle == 7 ? 2 : handle);
        }
        bool known = false;
    } sessions;
    FTPConnection *first = new FTPConnection, *second = new FTPConnection;
    sessions.connections[1] = first;
    sessions.connections[7] = second;

    Listener listener;
    TransferQueue queue(&sessions);
    ASSERT_TRUE(queue.Create());
    queue.SetListener(&listener);
    std::string file = SourceFile(".txt", "retried\n");
    queue.Add(Request(2, 1, Item("/", file.c_str(), false, 8), 7, Item("/", "dst", true)));
    ASSERT_TRUE(testenv::pump_until([&] { return sessions.taken[7] > 0 && queue.IsIdle(); }, 10000));

    EXPECT_EQ(sessions.returned[1], 1);
    EXPECT_EQ(sessions.returned[7], 1);
    EXPECT_EQ(sessions.connections[1], first);
    EXPECT_EQ(sessions.connections[7], second);
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.GetCurrentTransfer(), nullptr);
    EXPECT_TRUE(listener.finished.empty());

    // Parked connections that were never logged in are dropped; the operation makes its own.
    sessions.connections[1] = sessions.connections[7] = nullptr;
    delete first;
    delete second;
    sessions.known = true;
    queue.Start();
    ASSERT_TRUE(RunUntilIdle(queue, listener)) << listener.Describe();
    EXPECT_EQ(listener.Outcomes(), std::vector<int>{2});
    EXPECT_EQ(Written("open-destination", file), "retried\n");
}

}  // namespace
