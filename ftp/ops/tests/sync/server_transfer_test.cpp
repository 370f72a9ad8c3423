// ServerTransferOperation between two vsftpd on their own loopback addresses: a tree copied
// directly (the destination listening), the fall-back to a relay through the client when both
// servers refuse foreign data connections (3 MiB + 17 bytes, byte-exact, through a small send
// buffer), the relay forced by the global setting, one session on both sides, the overwrite
// actions, a refused MKD that drops only its directory; and a cancel against a destination that
// stops answering, ended by destroying the connection.
#include "sync_harness.h"

#include "config/global_configuration.h"
#include "ftp_connection.h"
#include "server_transfer_operation.h"
#include "connection_prompts.h"

#include "client/client_app.h"

using namespace synctest;

namespace {

const char *const LogPrefix = "2x Transfer(%08X): ";

// The operation with its sessions and item lists; the connections it hands back are closed.
struct S2S {
    std::unique_ptr<ConnectionSession> source, destination;
    CPtrArray items, target;
    RecordingObserver observer;
    ServerTransferOperation op;
    TransferOperationRequest request;
    DWORD elapsedMs = 0;

    S2S(const SessionConfiguration &from, const SessionConfiguration *to)
    {
        source = std::make_unique<ConnectionSession>(from);
        if (to)
            destination = std::make_unique<ConnectionSession>(*to);
        request.sourceSession = source.get();
        request.destinationSession = to ? destination.get() : source.get();
        request.sourceItems = &items;
        request.destinationItems = &target;
        request.transferType = 2;
        request.overwriteAction = 1;
    }
    ~S2S()
    {
        for (FTPConnection *c : {observer.finished.sourceConnection, observer.finished.destinationConnection}) {
            if (c) {
                c->SetCallback(0, nullptr);
                c->Disconnect(1);
                delete c;
            }
        }
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            delete static_cast<FileObject *>(items[i]);
        for (INT_PTR i = 0; i < target.GetSize(); ++i)
            delete static_cast<FileObject *>(target[i]);
    }
    void Add(const char *folder, const char *name, bool directory = false, ULONGLONG size = 0)
    {
        items.Add(RemoteItem(folder, name, directory, size));
    }
    void To(const char *folder, const char *name) { target.Add(RemoteItem(folder, name, true)); }

    // Makes the operation, reporting to the observer, and starts it.
    ::testing::AssertionResult Begin()
    {
        if (!op.Create(request))
            return ::testing::AssertionFailure() << "Create failed";
        op.SetObserver(&observer);
        op.Start();
        return ::testing::AssertionSuccess();
    }
    // Runs the operation to its end.
    ::testing::AssertionResult Run(DWORD limitMs = 60000)
    {
        ULONGLONG start = GetTickCount64();
        if (::testing::AssertionResult begun = Begin(); !begun)
            return begun;
        if (!testenv::pump_until([&] { return !observer.results.empty(); }, limitMs))
            return ::testing::AssertionFailure() << "no end within " << limitMs << " ms\n" << observer.Describe();
        elapsedMs = DWORD(GetTickCount64() - start);
        return ::testing::AssertionSuccess();
    }
    std::string Prefix() const { return observer.Prefix(LogPrefix); }
    bool Sent(int side, const std::string &command) const
    {
        return observer.LoggedStarting(side, Prefix(), command);
    }
    // Where the first line of the side that starts with `command` stands in the log; -1: none.
    long SentAt(int side, const std::string &command) const
    {
        for (size_t i = 0; i < observer.lines.size(); ++i)
            if (observer.lines[i].side == side && observer.lines[i].text.rfind(Prefix() + command, 0) == 0)
                return long(i);
        return -1;
    }
};

class ServerTransferTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Global().m_enableTransferLog.Set(1);   // the connections' lines show which commands went out
        Global().m_disableServerToServerTransfers.Set(0);
    }
    ::ScriptedPrompts boxes{{}, IDOK};
};

bool SameFile(const std::string &a, const std::string &b, std::string *why)
{
    std::string x = ReadText(a), y = ReadText(b);
    if (x == y && FileExists(b))
        return true;
    *why = a + " (" + std::to_string(x.size()) + " bytes) differs from " + b + " (" + std::to_string(y.size()) + " bytes)";
    return false;
}

// Side states count as closed by bit 0x20 alone: 0x27 (finished) is closed, every open state is
// not, so a file ends once both sides have finished or closed in either order.
TEST(ServerTransferStates, ClosedByBit)
{
    const struct { int state; bool closed; } cases[] = {
        {0x20, true}, {0x27, true}, {0x02, false}, {0x13, false}, {0x14, false}, {0x15, false}, {0x16, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerTransferOperation::IsSideClosed(c.state) != FALSE, c.closed) << std::hex << c.state;
}

TEST_F(ServerTransferTest, TreeCopiedDirectlyWithTheDestinationListening)
{
    SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
    S2S t(from, &to);
    t.Add("/src", "a.txt");
    t.Add("/src", "sub", true);
    t.To("/", "dst");
    ASSERT_TRUE(t.Run()) << t.observer.Describe();
    EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
    EXPECT_TRUE(BoxTexts(boxes).empty());

    std::string why, src = ServerHome("open-source"), dst = ServerHome("open-destination");
    for (const char *path : {"\\a.txt", "\\sub\\inner.txt", "\\sub\\deeper\\x.bin"})
        EXPECT_TRUE(SameFile(src + "\\src" + path, dst + "\\dst" + path, &why)) << why;
    EXPECT_TRUE(GetFileAttributesA((dst + "\\dst\\sub\\empty").c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    // Mode 1: the destination listens (PASV there), the source connects (PORT), no relay.
    EXPECT_TRUE(t.Sent(2, "PASV")) << t.observer.Describe();
    EXPECT_TRUE(t.Sent(1, "PORT 127,0,0,3,"));
    EXPECT_EQ(t.observer.statistics, std::vector<int>(3, 0)) << t.observer.Describe();
    EXPECT_EQ(t.op.GetFilesDone(), 3u);
    EXPECT_EQ(t.op.GetTotalFiles(), 3u);
    for (int side : {1, 2})
        EXPECT_TRUE(t.observer.Logged(side, t.Prefix() + "Opening file 'a.txt' for transfer as 'a.txt'."));
    EXPECT_TRUE(t.observer.LoggedStarting(1, t.Prefix(), "10 bytes transferred in "));
    for (const char *status : {"Establishing destination server connection...", "Beginning transfer.",
                               "Changing directories...", "Checking source file status...",
                               "Transferring file ...", "Remote files closed.", "Creating remote site directory...",
                               "Reading remote site directory...", "Directory listing completed."})
        EXPECT_TRUE(t.observer.HasStatus(status)) << status;
    EXPECT_NE(t.observer.finished.sourceConnection, nullptr);
    EXPECT_NE(t.observer.finished.destinationConnection, nullptr);
    EXPECT_EQ(t.observer.finished.rememberedType, -1);
}

// Both servers refuse data connections to and from a foreign address: PORT at the source fails
// (mode 1), then PORT at the destination (mode 2), and the client relays the file (mode 3),
// without a single question. The destination's small send buffer makes writes block and come
// back partly done, so every pending block must be written once, in order.
TEST_F(ServerTransferTest, RefusedDirectTransferIsRelayedByteExact)
{
    SessionConfiguration from = ServerSession("strict-source"), to = ServerSession("strict-destination");
    S2S t(from, &to);
    t.Add("/src", "large.bin");
    t.Add("/src", "a.txt");
    t.To("/", "dst");
    ASSERT_TRUE(t.op.Create(t.request));
    // The operation makes the destination's connection: shrink its data sockets once it exists.
    t.observer.onProgress = [&] {
        if (FTPConnection *c = t.op.GetConnection(2))
            c->SetOption(2, 4096);
    };
    // 3 MiB through a 4 KiB send buffer: hundreds of blocks, each a few socket calls; on a machine
    // busy with other tests that alone has taken close to 20 s.
    ASSERT_TRUE(t.Run(60000));
    EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
    EXPECT_TRUE(BoxTexts(boxes).empty());
    std::string why;
    EXPECT_TRUE(SameFile(ServerHome("strict-source") + "\\src\\large.bin", ServerHome("strict-destination") + "\\dst\\large.bin", &why)) << why;
    EXPECT_TRUE(SameFile(ServerHome("strict-source") + "\\src\\a.txt", ServerHome("strict-destination") + "\\dst\\a.txt", &why)) << why;
    EXPECT_TRUE(t.Sent(1, "PORT 127,0,0,5,")) << t.observer.Describe();
    EXPECT_TRUE(t.Sent(2, "PORT 127,0,0,4,"));
    EXPECT_EQ(t.observer.statistics, std::vector<int>({1, 1}));
    EXPECT_EQ(t.op.GetBytesDone(), 3u * 1024 * 1024 + 17 + 10);
    EXPECT_GT(t.op.GetHeldBlocks(), 0u);   // the destination did fall behind
    EXPECT_TRUE(t.observer.Logged(2, t.Prefix() + "Opening file 'large.bin' for transfer as 'large.bin'."));
}

// One file between a pair of servers, each case a way the data connection is made:
//   the source refuses PORT to the destination (mode 1) but lets it connect to its passive port:
//   the file goes directly with the source listening (mode 2);
//   "Disable Server To Server Transfers" relays at once: no PORT goes to either server;
//   one session on both sides: the destination side gets a second connection of its own.
TEST_F(ServerTransferTest, OneFileByEachWayOfConnecting)
{
    const struct {
        const char *what;
        const char *source, *destination;   // fixture servers; no destination: the source's session
        bool disableDirect;
        const char *file, *folder;          // the file under /src, the destination folder under /
        std::vector<std::pair<int, std::string>> sent, notSent;   // side, command start
        std::vector<int> statistics;        // 1: the file was relayed through the client
        ULONGLONG bytes;                    // 0: not checked
    } cases[] = {
        {"source listens", "listening-source", "open-destination", false, "large.bin", "dst2",
         {{1, "PORT 127,0,0,3,"}, {2, "PORT 127,0,0,6,"}}, {}, {0}, 3ull * 1024 * 1024 + 17},
        {"direct transfers disabled", "open-source", "open-destination", true, "a.txt", "compare", {},
         {{1, "PORT"}, {2, "PORT"}}, {1}, 0},
        {"one session on both sides", "open-source", nullptr, false, "a.txt", "dst", {}, {}, {0}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Global().m_disableServerToServerTransfers.Set(c.disableDirect ? 1 : 0);
        SessionConfiguration from = ServerSession(c.source);
        SessionConfiguration to = c.destination ? ServerSession(c.destination) : from;
        std::string destinationHome = ServerHome(c.destination ? c.destination : c.source);
        std::string target = destinationHome + "\\" + c.folder + "\\" + c.file;
        DeleteFileA(target.c_str());
        {
            ::ScriptedPrompts caseBoxes{{}, IDOK};
            S2S t(from, c.destination ? &to : nullptr);
            t.Add("/src", c.file);
            t.To("/", c.folder);
            ASSERT_TRUE(t.Run());
            EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
            EXPECT_TRUE(BoxTexts(caseBoxes).empty());
            std::string why;
            EXPECT_TRUE(SameFile(ServerHome(c.source) + "\\src\\" + c.file, target, &why)) << why;
            for (const auto &command : c.sent)
                EXPECT_TRUE(t.Sent(command.first, command.second)) << command.second << "\n" << t.observer.Describe();
            for (const auto &command : c.notSent)
                EXPECT_FALSE(t.Sent(command.first, command.second)) << command.second;
            EXPECT_EQ(t.observer.statistics, c.statistics);
            if (c.bytes) {
                EXPECT_EQ(t.op.GetBytesDone(), c.bytes);
            }
            if (!c.disableDirect) {
                // STOR before RETR whichever side listens: a destination that connects to a
                // listening source as soon as it has PORT must not find the file sent already.
                long stor = t.SentAt(2, "STOR "), retr = t.SentAt(1, "RETR ");
                EXPECT_GE(stor, 0) << t.observer.Describe();
                EXPECT_LT(stor, retr) << t.observer.Describe();
            }
            if (!c.destination) {
                ASSERT_NE(t.observer.finished.destinationConnection, nullptr);
                EXPECT_NE(t.observer.finished.destinationConnection, t.observer.finished.sourceConnection);
                EXPECT_EQ(t.observer.finished.destinationSession, t.observer.finished.sourceSession);
            }
        }
        if (std::string(c.folder) == "compare")
            DeleteFileA(target.c_str());   // a folder other tests list
    }
}

// Overwrite actions against existing targets (src/a.txt is of 2020; ow-skip/a.txt of 2030,
// ow-older/a.txt of 2000; ow-resume/large.bin 1000000 bytes of its own; ow-none empty).
TEST_F(ServerTransferTest, OverwriteActions)
{
    const struct {
        int action;
        const char *folder, *name;
        bool replaced;
        const char *logged;   // after the prefix, on the destination side; "" none
        DWORD skipped;
    } cases[] = {
        {2, "ow-skip", "a.txt", false, "Skipping file transfer: target exists.", 1},
        {3, "ow-skip", "a.txt", false, "Skipping file transfer: target is not older than the source.", 0},
        {3, "ow-older", "a.txt", true, "", 0},
        {4, "ow-resume", "large.bin", true, "", 0},
        {2, "ow-none", "a.txt", true, "", 0},   // nothing to keep: the listing finds no target
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " action " + std::to_string(c.action));
        SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
        S2S t(from, &to);
        t.request.overwriteAction = c.action;
        t.Add("/src", c.name);
        t.To("/", c.folder);
        std::string target = ServerHome("open-destination") + "\\" + c.folder + "\\" + c.name;
        std::string before = ReadText(target);
        ASSERT_TRUE(t.Run());
        EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
        EXPECT_TRUE(BoxTexts(boxes).empty());
        std::string why;
        std::string source = ReadText(ServerHome("open-source") + "\\src\\" + c.name);
        if (c.action == 4) {
            // Resumed: the target's own first bytes stay, the source's rest follows them.
            ASSERT_EQ(before.size(), 1000000u);
            EXPECT_TRUE(ReadText(target) == before + source.substr(1000000)) << "resumed file differs";
        } else if (c.replaced) {
            EXPECT_TRUE(SameFile(ServerHome("open-source") + "\\src\\" + c.name, target, &why)) << why;
        } else {
            EXPECT_EQ(ReadText(target), before);
        }
        if (*c.logged) {
            EXPECT_TRUE(t.observer.Logged(2, t.Prefix() + c.logged)) << t.observer.Describe();
        }
        EXPECT_EQ(t.op.GetFilesSkipped(), c.skipped);
        if (c.action == 4) {
            EXPECT_TRUE(t.Sent(1, "REST 1000000")) << t.observer.Describe();
            EXPECT_TRUE(t.Sent(2, "REST 1000000"));
            // The resumed file moved only its rest: the long form of the statistics line.
            EXPECT_TRUE(t.observer.LoggedStarting(1, t.Prefix(), "2145745 (of 3145745) bytes transferred in "))
                << t.observer.Describe();
        }
    }
}

// Scripted answers of the replace and transfer-type prompts, with what each prompt showed.
class Questions : public opstest::ScriptedPrompts {
public:
    int AskFileReplace(ReplacePrompt &prompt) override
    {
        replace.push_back(prompt);
        prompt.choice = replaceChoice;
        return replaceAnswer;
    }
    int AskUnverifiedReplace(LPCSTR, BOOL &) override
    {
        ++unverified;
        return IDCANCEL;
    }
    int AskTransferType(TransferTypePrompt &prompt) override
    {
        typeAsked.push_back(static_cast<LPCSTR>(prompt.fileName));
        preselected = prompt.transferType;
        prompt.transferType = 1;
        prompt.useForAll = TRUE;
        return IDOK;
    }
    std::vector<ReplacePrompt> replace;
    std::vector<std::string> typeAsked;
    int replaceAnswer = IDOK, replaceChoice = REPLACE_CHOICE_SKIP, unverified = 0, preselected = 0;
};

// Overwrite action 0 asks: the prompt shows both files (Resume offered: the target is shorter);
// skip leaves the target, cancel ends the operation with result 1.
TEST_F(ServerTransferTest, ReplacePromptDecides)
{
    const struct { int answer, choice, result; DWORD skipped; } cases[] = {
        {IDOK, REPLACE_CHOICE_SKIP, 0, 1},
        {IDCANCEL, 0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        Questions questions;
        questions.replaceAnswer = c.answer;
        questions.replaceChoice = c.choice;
        SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
        S2S t(from, &to);
        t.request.overwriteAction = 0;
        t.Add("/src", "a.txt");
        t.To("/", "ow-skip");
        ASSERT_TRUE(t.Run());
        EXPECT_EQ(t.observer.results, std::vector<int>{c.result}) << t.observer.Describe();
        ASSERT_EQ(questions.replace.size(), 1u);
        const ReplacePrompt &shown = questions.replace[0];
        EXPECT_STREQ(shown.name, "a.txt");
        EXPECT_STREQ(shown.incoming.path, "/src/a.txt");
        EXPECT_STREQ(shown.existing.path, "/ow-skip/a.txt");
        EXPECT_EQ(shown.incoming.size, 10u);
        EXPECT_EQ(shown.existing.size, 3u);
        EXPECT_NE(shown.incoming.dialect, nullptr);   // both sides are remote
        EXPECT_NE(shown.existing.dialect, nullptr);
        EXPECT_EQ(shown.buttonSet, DWORD(REPLACE_BUTTONS_WITH_RESUME));
        EXPECT_FALSE(shown.allowToAll);   // one item: no "to all"
        EXPECT_EQ(ReadText(ServerHome("open-destination") + "\\ow-skip\\a.txt"), "old");
        EXPECT_EQ(t.op.GetFilesSkipped(), c.skipped);
        if (c.skipped) {
            EXPECT_TRUE(t.observer.Logged(2, t.Prefix() + "Skipping file transfer: requested by user."));
        }
    }
}

// A replace prompt needed while a drag and drop is still under way waits for its end, asking
// for attention meanwhile.
TEST_F(ServerTransferTest, ReplacePromptWaitsForTheDragToEnd)
{
    Questions questions;
    SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
    S2S t(from, &to);
    t.request.overwriteAction = 0;
    t.Add("/src", "a.txt");
    t.To("/", "ow-skip");
    m_app->m_dragInProgress = 1;
    ASSERT_TRUE(t.Begin());
    ASSERT_TRUE(testenv::pump_until([&] { return t.op.GetPendingPrompt() == TransferOperationBase::PROMPT_REPLACE; }, 20000))
        << t.observer.Describe();
    testenv::pump_for(1200);
    EXPECT_TRUE(questions.replace.empty());
    EXPECT_GE(t.observer.attention, 2);
    m_app->m_dragInProgress = 0;
    ASSERT_TRUE(testenv::pump_until([&] { return !t.observer.results.empty(); }, 20000)) << t.observer.Describe();
    EXPECT_EQ(questions.replace.size(), 1u);
    EXPECT_EQ(t.observer.results, std::vector<int>{0});
    EXPECT_EQ(t.observer.attentionStops, 1);
}

// A file whose type is not settled asks once; "for all" is handed back in the record, so a
// queue can carry it to its next request.
TEST_F(ServerTransferTest, TransferTypeChosenForAllIsHandedBack)
{
    Global().m_transferType.Set(0);
    Questions questions;
    SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
    S2S t(from, &to);
    t.request.transferType = 0;
    t.Add("/src", "a.txt");
    t.Add("/src", "sub", true);
    t.To("/", "dst2");
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
    EXPECT_EQ(questions.typeAsked, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(questions.preselected, 2);
    EXPECT_EQ(t.observer.finished.rememberedType, 1);
    EXPECT_TRUE(t.Sent(1, "TYPE A")) << t.observer.Describe();
    std::string why;
    EXPECT_TRUE(SameFile(ServerHome("open-source") + "\\src\\sub\\deeper\\x.bin", ServerHome("open-destination") + "\\dst2\\sub\\deeper\\x.bin", &why)) << why;
}

// Items that cannot be transferred: an unresolved link at the source is passed over with its
// line; an unresolved link or nothing as the destination ends the operation with its box.
TEST_F(ServerTransferTest, UnusableItems)
{
    const struct {
        const char *case_;
        int result;
        const char *box;   // "" none
    } cases[] = {
        {"source link", 0, ""},
        {"destination link", 2, "Cannot transfer to an unresolved link (/dst/link).\n\nTerminating transfer."},
        {"no destination", 2, "Failed to retrieve information on the destination item.  Terminating transfer."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.case_);
        ::ScriptedPrompts shown{{}, IDOK};
        SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
        S2S t(from, &to);
        std::string which = c.case_;
        if (which == "source link") {
            FileObject *link = RemoteItem("/src", "dangling", false);
            link->attributes = FileKind::Link;
            t.items.Add(link);
        } else {
            t.Add("/src", "a.txt");
        }
        if (which == "destination link") {
            FileObject *link = RemoteItem("/dst", "link", false);
            link->attributes = FileKind::Link;
            t.target.Add(link);
        } else if (which != "no destination") {
            t.To("/", "dst");
        }
        ASSERT_TRUE(t.Run());
        EXPECT_EQ(t.observer.results, std::vector<int>{c.result}) << t.observer.Describe();
        std::vector<std::string> boxes = BoxTexts(shown);
        if (*c.box)
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        else
            EXPECT_TRUE(boxes.empty());
        if (which == "source link") {
            EXPECT_TRUE(t.observer.Logged(1, t.Prefix() + "Skipping transfer: unresolved link '/src/dangling'."))
                << t.observer.Describe();
        }
    }
}

// A directory whose MKD is refused with 550 is dropped with its message; the rest goes on.
TEST_F(ServerTransferTest, RefusedDirectoryIsDroppedAlone)
{
    SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
    S2S t(from, &to);
    t.Add("/src", "sub", true);
    t.Add("/src", "a.txt");
    t.To("/", "mkd-clash");
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
    EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{
        "Permission to create the destination directory was denied by the FTP server.\n\n"
        "This operation is not yet supported by Quillon.\nThe directory will not be transferred."});
    std::string why;
    EXPECT_TRUE(SameFile(ServerHome("open-source") + "\\src\\a.txt", ServerHome("open-destination") + "\\mkd-clash\\a.txt", &why)) << why;
    EXPECT_EQ(ReadText(ServerHome("open-destination") + "\\mkd-clash\\sub"), "a file, not a directory\n");
}

// The destination reads the whole file from the source before it says it opened it: the source
// has finished (0x27, closed by its bit) while the destination is still opening. The file still
// counts once it is open on both sides, and ends when the destination finishes too.
TEST_F(ServerTransferTest, SourceFinishedBeforeTheDestinationOpened)
{
    SessionConfiguration from = ServerSession("open-source"), to = FakeSession("s2s-late-destination");
    S2S t(from, &to);
    t.Add("/src", "a.txt");
    t.To("/", "dst");
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
    EXPECT_TRUE(BoxTexts(boxes).empty());
    EXPECT_EQ(t.op.GetFilesDone(), 1u);
    EXPECT_EQ(t.op.GetBytesDone(), 10u);
    EXPECT_EQ(t.observer.statistics, std::vector<int>{0});
    EXPECT_TRUE(t.observer.LoggedStarting(2, t.Prefix(), "10 bytes transferred in ")) << t.observer.Describe();
    EXPECT_TRUE(t.observer.HasStatus("Remote files closed."));
}

// The source breaks a relayed file off with 426 while the destination is still open: the
// operation fails (result 2) with the server's reply in its box, and ends only once the
// destination has closed too; the next item is not started.
TEST_F(ServerTransferTest, SourceBreakingOffFailsOnceBothSidesClosed)
{
    Global().m_disableServerToServerTransfers.Set(1);
    SessionConfiguration from = FakeSession("s2s-failing-source"), to = ServerSession("open-destination");
    S2S t(from, &to);
    t.Add("/src", "a.bin");
    t.Add("/src", "never.bin");
    t.To("/", "dst2");
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.observer.results, std::vector<int>{2}) << t.observer.Describe();
    std::vector<std::string> boxes = BoxTexts(this->boxes);
    ASSERT_EQ(boxes.size(), 1u) << t.observer.Describe();
    EXPECT_EQ(boxes[0].rfind("File transfer terminated by server abnormally.\n\n", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("Failure writing network stream."), std::string::npos) << boxes[0];
    EXPECT_TRUE(ServerTransferOperation::IsSideClosed(t.op.GetSideState(1)));
    EXPECT_TRUE(ServerTransferOperation::IsSideClosed(t.op.GetSideState(2)));
    EXPECT_EQ(t.op.GetFilesDone(), 1u);
    EXPECT_LE(ReadText(ServerHome("open-destination") + "\\dst2\\a.bin").size(), 30000u);
    EXPECT_FALSE(t.observer.Logged(1, t.Prefix() + "Opening file 'never.bin' for transfer as 'never.bin'."));
}

// A relayed source whose final reply comes before the file's bytes: the relay reads the file to
// its end, most often before the data close is reported; the source's completion must still
// come from that report (closing the source at once lost it, and the run never ended).
TEST_F(ServerTransferTest, RelayedSourceAnsweringBeforeItsData)
{
    Global().m_disableServerToServerTransfers.Set(1);
    DeleteFileA((ServerHome("open-destination") + "\\dst2\\a.bin").c_str());
    SessionConfiguration from = FakeSession("s2s-early-reply-source"), to = ServerSession("open-destination");
    S2S t(from, &to);
    t.Add("/src", "a.bin");
    t.To("/", "dst2");
    ASSERT_TRUE(t.Run(30000)) << t.observer.Describe();
    EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
    EXPECT_TRUE(BoxTexts(boxes).empty());
    std::string copied = ReadText(ServerHome("open-destination") + "\\dst2\\a.bin");
    ASSERT_EQ(copied.size(), 100000u) << t.observer.Describe();
    for (size_t i = 0; i < copied.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(copied[i]), i % 251) << "byte " << i;
    DeleteFileA((ServerHome("open-destination") + "\\dst2\\a.bin").c_str());
}

// A direct transfer one side refuses (RETR of a file the account may not read, STOR over a file
// it may not write) after the other side was sent its command: the other side is ended at once
// (a destination waiting for the source's data connection otherwise waits until its server gives
// up, a minute or more), the empty file the destination made is deleted, the file counts as
// refused with the server's reply in its box, and the next item is copied. vsftpd and proftpd
// each refuse as the source and as the destination, the destination listening; the destination
// of a vsftpd source that listens refuses too; and each side of a file relayed through the client.
TEST_F(ServerTransferTest, RefusalByOneSideEndsTheOtherAndGoesOn)
{
    const struct {
        const char *what, *source, *destination;
        const char *refused;   // the refused file of /refuse
        const char *folder;    // the destination folder
    } cases[] = {
        {"vsftpd source refuses RETR", "open-source", "proftpd", "unreadable.txt", "landing"},
        {"proftpd source refuses RETR", "proftpd", "open-destination", "unreadable.txt", "landing"},
        {"proftpd destination refuses STOR", "open-source", "proftpd", "guarded.txt", "refuse"},
        {"vsftpd destination refuses STOR", "proftpd", "open-destination", "guarded.txt", "refuse"},
        {"destination of a listening source refuses STOR", "listening-source", "open-destination", "guarded.txt", "refuse"},
        {"relayed: the source refuses RETR", "strict-source", "strict-destination", "unreadable.txt", "landing"},
        {"relayed: the destination refuses STOR", "strict-source", "strict-destination", "guarded.txt", "refuse"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = ServerHome(c.destination) + "\\" + c.folder + "\\";
        if (std::string(c.folder) == "landing") {
            DeleteFileA((folder + "ok.txt").c_str());
            DeleteFileA((folder + c.refused).c_str());
        }
        ::ScriptedPrompts caseBoxes{{}, IDOK};
        SessionConfiguration from = ServerSession(c.source), to = ServerSession(c.destination);
        S2S t(from, &to);
        t.Add("/refuse", c.refused);
        t.Add("/refuse", "ok.txt");
        t.To("/", c.folder);
        // The servers' own time-outs for a data connection that never comes are 60 s and more.
        ASSERT_TRUE(t.Run(45000));
        EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
        EXPECT_EQ(t.op.GetItemsRefused(), 1u);
        std::vector<std::string> texts = BoxTexts(caseBoxes);
        std::string shown;
        for (const std::string &text : texts)
            shown += "box: " + text + "\n";
        ASSERT_EQ(texts.size(), 1u) << shown << t.observer.Describe();
        EXPECT_EQ(texts[0].rfind("File could not be opened by server.\n\n5", 0), 0u) << texts[0];
        EXPECT_TRUE(t.Sent(1, "RETR ok.txt")) << t.observer.Describe();
        std::string why;
        EXPECT_TRUE(SameFile(ServerHome(c.source) + "\\refuse\\ok.txt", folder + "ok.txt", &why)) << why;
        if (std::string(c.refused) == "unreadable.txt")
            EXPECT_FALSE(FileExists(folder + c.refused)) << "the empty file is deleted\n" << t.observer.Describe();
        else
            EXPECT_EQ(ReadText(folder + c.refused), "guarded");
        EXPECT_EQ(t.op.GetFilesDone(), 1u);
    }
}

// A relayed file the source refuses after the destination took its STOR: the destination is
// aborted, and this one never answers the ABOR. The abort's time limit closes its connection;
// the items left cannot be copied then, and the run fails with the box that says so (the run
// ended as completed before, the second file silently not copied).
TEST_F(ServerTransferTest, DestinationThatNeverAnswersTheAbortFailsTheRest)
{
    Global().m_disableServerToServerTransfers.Set(1);
    SessionConfiguration from = FakeSession("s2s-refusing-source"), to = FakeSession("s2s-abort-ignored-destination");
    S2S t(from, &to);
    t.Add("/src", "a.bin");
    t.Add("/src", "b.bin");
    t.To("/", "dst");
    ASSERT_TRUE(t.Run(90000)) << t.observer.Describe();
    EXPECT_EQ(t.observer.results, std::vector<int>{2}) << t.observer.Describe();
    std::vector<std::string> texts = BoxTexts(boxes);
    ASSERT_EQ(texts.size(), 2u) << t.observer.Describe();
    EXPECT_EQ(texts[0].rfind("File could not be opened by server.\n\n550", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "Connection closed by server ... terminating transfer.");
    EXPECT_EQ(t.op.GetItemsRefused(), 1u);
    EXPECT_EQ(t.op.GetFilesDone(), 0u);
}

// A direct transfer with the source listening (the destination refuses PASV) to a destination
// that accepts PORT and then never connects to the source. The source gives up its data
// connection with 425 (a server's accept time-out, shortened): the destination's transfer, left
// without a peer, is aborted, and once both sides are closed the file goes on through the client
// as after any failed opening. A destination that never even answered its STOR is aborted when
// it has been silent for 15 s; when it leaves that ABOR unanswered too, its connection is closed
// after 10 s and the run fails with the box that says so (it waited for ever at "Waiting for
// destination file to close..."). One that said 150 is aborted at once; it answers, and the file
// is relayed. And when neither server answers, a cancel ends the run in its closing steps.
TEST_F(ServerTransferTest, DestinationTakingPortThatNeverConnects)
{
    const std::string refused = "File could not be opened by server.\n\n425 Failed to establish connection.";
    const struct {
        const char *what, *source, *destination;
        bool cancel;                     // cancelled once both sides are opening
        int result;
        std::vector<std::string> boxes;
        unsigned filesDone;
    } cases[] = {
        {"silent destination, abort unanswered", "s2s-listening-source-gives-up", "s2s-port-silent-destination", false, 2,
         {refused, "Connection closed by server ... terminating transfer."}, 0},
        {"destination says 150, answers the abort", "s2s-listening-source-then-relays", "s2s-port-opened-destination",
         false, 0, {refused}, 1},
        {"neither answers: cancelled", "s2s-listening-source-silent", "s2s-port-silent-destination", true, 1, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ::ScriptedPrompts caseBoxes{{}, IDOK};
        SessionConfiguration from = FakeSession(c.source), to = FakeSession(c.destination);
        S2S t(from, &to);
        t.Add("/src", "a.bin", false, 100000);
        t.To("/", "dst");
        ULONGLONG start = GetTickCount64();
        ASSERT_TRUE(t.Begin());
        if (c.cancel) {
            ASSERT_TRUE(testenv::pump_until([&] {
                return t.op.GetSideState(1) == ServerTransferOperation::SIDE_OPENING &&
                       t.op.GetSideState(2) == ServerTransferOperation::SIDE_OPENING && t.Sent(1, "RETR a.bin");
            }, 30000)) << t.observer.Describe();
            start = GetTickCount64();
            t.op.Cancel();
        }
        ASSERT_TRUE(testenv::pump_until([&] { return !t.observer.results.empty(); }, 60000)) << t.observer.Describe();
        DWORD took = DWORD(GetTickCount64() - start);
        std::printf("%s: ended after %lu ms\n", c.what, static_cast<unsigned long>(took));
        EXPECT_EQ(t.observer.results, std::vector<int>{c.result}) << t.observer.Describe();
        EXPECT_EQ(BoxTexts(caseBoxes), c.boxes) << t.observer.Describe();
        EXPECT_EQ(t.op.GetFilesDone(), c.filesDone);
        EXPECT_TRUE(t.Sent(2, "PORT 127,0,0,1,")) << "the source listened\n" << t.observer.Describe();
        EXPECT_TRUE(t.Sent(2, "ABOR")) << t.observer.Describe();
        if (c.cancel) {
            EXPECT_LT(took, 6000u);
            EXPECT_TRUE(t.observer.HasStatus("Forceful closure failed.  Destroying remote connection..."));
        } else {
            EXPECT_TRUE(t.observer.HasStatus("Waiting for destination file to close...")) << t.observer.Describe();
        }
        if (c.result == 0) {
            EXPECT_EQ(t.op.GetTransferMode(), int(ServerTransferOperation::MODE_RELAY));
            EXPECT_EQ(t.op.GetBytesDone(), 100000u);
            EXPECT_TRUE(t.observer.LoggedStarting(2, t.Prefix(), "100000 bytes transferred in ")) << t.observer.Describe();
        } else {
            EXPECT_FALSE(t.observer.HasStatus("Remote files closed.")) << t.observer.Describe();
        }
    }
}

// A direct transfer whose source says 150 to RETR and then gives up its data connection with 425,
// while the destination never ends its side. When the destination, told to connect to the
// listening source, has not answered its STOR, the failure waits for that answer (a refusal would
// be the cause to report); a destination still silent after 15 s is aborted as it stands and the
// failure is reported. When the destination listens and has said 150, the failure is reported at
// once, and a destination that has not ended its side 15 s later (it waits for a connection that
// will not come) is aborted. Either way the run fails with the failure's box once the abort is
// answered, or once the abort's time limit has closed the destination's connection. (The run
// waited for ever for the destination.)
TEST_F(ServerTransferTest, FailedEndDoesNotWaitForEverForTheOtherSide)
{
    const std::string failed = "File transfer terminated by server abnormally.\n\n425 Failed to establish connection.";
    const std::string abortUnanswered = "No reply to the abort in time; closing the connection.";
    const struct {
        const char *what, *source, *destination;
        int portSide;          // the side told to connect to the other (PORT)
        bool abortAnswered;
        DWORD atLeastMs;       // the destination is waited for this long first
    } cases[] = {
        {"silent destination answers the abort", "s2s-listening-source-fails-after-150",
         "s2s-port-silent-destination-answers-abort", 2, true, 15000},
        {"silent destination, abort unanswered", "s2s-listening-source-fails-after-150", "s2s-port-silent-destination", 2,
         false, 25000},
        {"listening destination said 150", "s2s-port-source-fails-after-150", "s2s-listening-destination-waits-for-ever", 1,
         true, 15000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ::ScriptedPrompts caseBoxes{{}, IDOK};
        SessionConfiguration from = FakeSession(c.source), to = FakeSession(c.destination);
        S2S t(from, &to);
        t.Add("/src", "a.bin", false, 100000);
        t.To("/", "dst");
        ASSERT_TRUE(t.Begin());
        ASSERT_TRUE(testenv::pump_until([&] { return t.Sent(1, "RETR a.bin") && t.Sent(2, "STOR a.bin"); }, 30000))
            << t.observer.Describe();
        ULONGLONG start = GetTickCount64();
        ASSERT_TRUE(testenv::pump_until([&] { return !t.observer.results.empty(); }, 90000)) << t.observer.Describe();
        DWORD took = DWORD(GetTickCount64() - start);
        std::printf("%s: ended after %lu ms\n", c.what, static_cast<unsigned long>(took));
        EXPECT_EQ(t.observer.results, std::vector<int>{2}) << t.observer.Describe();
        EXPECT_EQ(BoxTexts(caseBoxes), std::vector<std::string>{failed}) << t.observer.Describe();
        EXPECT_EQ(t.observer.LoggedStarting(2, t.Prefix(), abortUnanswered), !c.abortAnswered) << t.observer.Describe();
        EXPECT_TRUE(t.Sent(c.portSide, "PORT 127,0,0,1,")) << t.observer.Describe();
        EXPECT_TRUE(t.Sent(2, "ABOR")) << t.observer.Describe();
        EXPECT_GE(took, c.atLeastMs);
    }
}

// The source's data connection fails (425) before the listening destination refuses the file:
// the refusal is the cause, and the one box; the file counts as refused and the run goes on (the
// 425 came first in a box of its own, with the refusal in a second).
TEST_F(ServerTransferTest, RefusalAfterTheOtherSidesDataFailureIsTheOneBox)
{
    SessionConfiguration from = FakeSession("s2s-port-source-refused-data"),
                         to = FakeSession("s2s-listening-destination-refuses-late");
    S2S t(from, &to);
    t.Add("/src", "a.bin", false, 100000);
    t.To("/", "dst");
    ASSERT_TRUE(t.Run(30000));
    EXPECT_EQ(t.observer.results, std::vector<int>{0}) << t.observer.Describe();
    EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{"File could not be opened by server.\n\n550 a.bin: Permission denied"})
        << t.observer.Describe();
    EXPECT_EQ(t.op.GetItemsRefused(), 1u);
    EXPECT_EQ(t.op.GetFilesDone(), 0u);
    EXPECT_TRUE(t.observer.HasStatus("Waiting for destination file to close...")) << t.observer.Describe();
}

// The destination's server closes the control connection: the operation fails with the box
// that names the close.
TEST_F(ServerTransferTest, LostConnectionEndsTheOperation)
{
    SessionConfiguration from = ServerSession("open-source"), to = FakeSession("s2s-closing-destination");
    S2S t(from, &to);
    t.Add("/src", "a.txt");
    t.To("/", "dst");
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.observer.results, std::vector<int>{2}) << t.observer.Describe();
    std::vector<std::string> boxes = BoxTexts(this->boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Connection terminated abnormally (", 0), 0u) << boxes[0];
    EXPECT_EQ(t.op.GetFilesDone(), 0u);
}

// Hands the operation an event as one of its connections would.
struct EventFeed : ServerTransferOperation {
    static void Feed(ServerTransferOperation &op, int side, int event, FtpResult result)
    {
        (op.*(&EventFeed::OnEvent))(side, event, result, 0);
    }
};

// The destination's control connection is lost with a socket error (a reset) while the operation
// waits to ask about a file: the box names the code and its text (it showed the code again, in
// hexadecimal), and the operation fails.
TEST_F(ServerTransferTest, LostConnectionBoxShowsTheCodesText)
{
    Questions questions;
    SessionConfiguration from = ServerSession("open-source"), to = ServerSession("open-destination");
    S2S t(from, &to);
    t.request.overwriteAction = 0;
    t.Add("/src", "a.txt");
    t.To("/", "ow-skip");
    m_app->m_dragInProgress = 1;   // the replace prompt waits: the operation holds still
    ASSERT_TRUE(t.Begin());
    ASSERT_TRUE(testenv::pump_until([&] { return t.op.GetPendingPrompt() == TransferOperationBase::PROMPT_REPLACE; }, 30000))
        << t.observer.Describe();
    const FtpResult reset = 10054;   // WSAECONNRESET
    EventFeed::Feed(t.op, ServerTransferOperation::SIDE_DESTINATION, ConnectionEvent::Closed, reset);
    m_app->m_dragInProgress = 0;
    ASSERT_TRUE(testenv::pump_until([&] { return !t.observer.results.empty(); }, 30000)) << t.observer.Describe();
    EXPECT_EQ(t.observer.results, std::vector<int>{2});
    std::vector<std::string> texts = BoxTexts(boxes);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Connection terminated abnormally (10054).\n\n" + std::string(FormatResultCode(reset)));
    EXPECT_EQ(texts[0].find("0x"), std::string::npos) << texts[0];
    EXPECT_TRUE(questions.replace.empty());
    EXPECT_EQ(ReadText(ServerHome("open-destination") + "\\ow-skip\\a.txt"), "old");
}

// A cancel while relaying to a destination that has stopped reading and answering: the source
// is aborted, the destination's data closed, and when its reply never comes the connection is
// destroyed: result 1 after the closing steps (about four seconds).
TEST_F(ServerTransferTest, CancelAgainstAFrozenDestinationEndsWithinTheClosingSteps)
{
    Global().m_disableServerToServerTransfers.Set(1);
    SessionConfiguration from = ServerSession("open-source"), to = FakeSession("s2s-frozen-destination");
    S2S t(from, &to);
    t.Add("/src", "large.bin");
    t.To("/", "dst");
    ASSERT_TRUE(t.op.Create(t.request));
    t.op.SetObserver(&t.observer);
    t.observer.onProgress = [&] {
        if (FTPConnection *c = t.op.GetConnection(2))
            c->SetOption(2, 4096);
    };
    t.op.Start();
    ASSERT_TRUE(testenv::pump_until([&] { return t.op.GetFileBytesDone() > 0 && t.op.GetSideState(2) == ServerTransferOperation::SIDE_WAITING; }, 30000))
        << t.observer.Describe();
    ULONGLONG start = GetTickCount64();
    t.op.Cancel();
    ASSERT_TRUE(testenv::pump_until([&] { return !t.observer.results.empty(); }, 15000)) << t.observer.Describe();
    DWORD took = DWORD(GetTickCount64() - start);
    std::printf("cancel ended after %lu ms\n", static_cast<unsigned long>(took));
    EXPECT_EQ(t.observer.results, std::vector<int>{1});
    EXPECT_LT(took, 6000u);
    EXPECT_TRUE(t.observer.HasStatus("Transfer aborted.  Closing connections..."));
    EXPECT_TRUE(t.observer.HasStatus("Forceful closure failed.  Destroying remote connection..."));
    EXPECT_EQ(t.observer.finished.destinationConnection, nullptr);
    EXPECT_EQ(t.observer.finished.sourceConnection, nullptr);
}

}  // namespace

// The destination's server closes while Confirm File Replace is on show: the question is ended
// (it was asked inside the size reply's handler, which held the close back until it was
// answered, so it stayed open), the one box says the connection went, and nothing is copied.
TEST_F(ServerTransferTest, LostDestinationClosesTheReplaceQuestion)
{
    struct ClosingQuestions : Questions {
        int closed = 0;
        bool closeSeen = false;
        int AskFileReplace(ReplacePrompt &prompt) override
        {
            Questions::AskFileReplace(prompt);
            // Waits, as a user would, until the question is ended or the destination is gone.
            testenv::pump_until([&] { return closed > 0; }, 20000);
            closeSeen = closed > 0;
            testenv::pump_for(100);
            prompt.choice = REPLACE_CHOICE_REPLACE;
            return closed ? IDCANCEL : IDOK;
        }
        void CloseOpenPrompt() override { ++closed; }
    };
    ClosingQuestions questions;
    SessionConfiguration from = ServerSession("open-source"), to = FakeSession("s2s-closes-during-replace");
    S2S t(from, &to);
    t.request.overwriteAction = 0;
    t.Add("/src", "large.bin");
    t.To("/", "dst");
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.observer.results, std::vector<int>{2}) << t.observer.Describe();
    // The server closes a second after its size reply: on a machine slow enough the close comes
    // before the question, which is then not asked at all.
    ASSERT_LE(questions.replace.size(), 1u);
    if (!questions.replace.empty()) {
        EXPECT_TRUE(questions.closeSeen) << "the question on show is closed";
    }
    std::vector<std::string> texts = BoxTexts(boxes);
    ASSERT_EQ(texts.size(), 1u) << t.observer.Describe();
    EXPECT_EQ(texts[0].rfind("Connection terminated abnormally (", 0), 0u) << texts[0];
    EXPECT_EQ(t.op.GetFilesDone(), 0u);
}
