// CompareOperation: a local folder against a folder of vsftpd whose files carry controlled
// modification times (set on both sides through the file system; the server lists them to the
// minute), the rows and their codes, subdirectories entered or not, a file mask on the source
// root, a session path that names no session, and the log line of the connection.
#include "sync_harness.h"

#include "compare_item.h"
#include "compare_operation.h"
#include "ftp_connection.h"

#include "client/client_app.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

using namespace synctest;

namespace {

// The session table of one saved session ("Remote") on the open-source vsftpd.
class Sessions : public CompareSessions {
public:
    explicit Sessions(const SessionConfiguration &config) : session(config) {}
    ConnectionSession *LookupSession(DWORD handle) override { return handle == 1 ? &session : nullptr; }
    BOOL OpenSession(LPCSTR path, DWORD &handle, ConnectionSession *&out, FTPConnection *&connection) override
    {
        opened.push_back(path);
        if (std::string(path) != "/Remote")
            return FALSE;
        handle = 1;
        bool another = later && opened.size() > 1;
        out = another ? later : &session;
        connection = another ? std::exchange(lend, nullptr) : nullptr;
        return TRUE;
    }
    void GiveBack(DWORD, FTPConnection *connection) override
    {
        ++givenBack;
        connection->Disconnect(1);
        delete connection;
    }
    ConnectionSession session;
    ConnectionSession *later = nullptr;   // the session of every opening after the first
    FTPConnection *lend = nullptr;        // lent, logged in, to the next opening of `later`
    std::vector<std::string> opened;
    int givenBack = 0;
};

class Observer : public RecordingObserver {
public:
    std::vector<TransferNode *> rows, updated;
    int compared = 0, stopped = 0, queueStarts = 0;
    void AddCompareItem(void *item) override { rows.push_back(static_cast<TransferNode *>(item)); }
    void UpdateCompareItem(void *item) override { updated.push_back(static_cast<TransferNode *>(item)); }
    void ComparisonFinished() override { ++compared; }
    void CompareStopped() override { ++stopped; }
    void StartQueue() override { ++queueStarts; }
    TransferNode *Row(const std::string &name) const
    {
        for (TransferNode *node : rows)
            if (name == node->GetName())
                return node;
        return nullptr;
    }
};

// The statuses of a stop: the cancel, each stage of the closing watchdog, the end.
std::vector<std::string> ClosingStatuses(const RecordingObserver &observer)
{
    std::vector<std::string> closing;
    for (const std::string &status : observer.statuses)
        if (status.find("closure") != std::string::npos || status.find("Comparison operation") == 0)
            closing.push_back(status);
    return closing;
}
// A stop against a server that answers nothing: every stage of the watchdog runs out.
const std::vector<std::string> ThroughTheWatchdog = {"Comparison operation canceled.  Closing connections...",
                                                      "Graceful closure failed.  Forcing connection closure...",
                                                      "Forceful closure failed.  Destroying remote connection...",
                                                      "Comparison operation stopped."};

// Answers the transfer-type prompt from a script (an empty one cancels) and records the names.
class TypeAnswers : public opstest::ScriptedPrompts {
public:
    struct Answer {
        int result, type;
        BOOL forAll;
    };
    std::deque<Answer> script;
    std::vector<std::string> asked;
    std::vector<int> presets;
    std::function<void()> onAsk;
    int AskTransferType(TransferTypePrompt &prompt) override
    {
        asked.push_back(static_cast<LPCSTR>(prompt.fileName));
        presets.push_back(prompt.transferType);
        if (onAsk)
            onAsk();
        if (script.empty())
            return IDCANCEL;
        Answer a = script.front();
        script.pop_front();
        prompt.transferType = a.type;
        prompt.useForAll = a.forAll;
        return a.result;
    }
};

class CompareOperationTest : public SyncTreesTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Global().m_transferType.Set(2);   // binary unless a test asks
        // Local source, remote target.
        MakeTrees("cmp", "", {{Side::Both, "sub"}, {Side::Local, "local-dir"}},
                  {
                      {Side::Both, "same.txt", 5, 0},
                      {Side::Local, "newer.txt", 5, 60},
                      {Side::Remote, "newer.txt", 5, 0},
                      {Side::Local, "older.txt", 5, 0},
                      {Side::Remote, "older.txt", 7, 60},
                      {Side::Local, "only-local.dat", 3, 0},
                      {Side::Remote, "only-remote.txt", 3, 0},
                      {Side::Local, "sub\\inner.txt", 2, 5},
                      {Side::Remote, "sub\\inner.txt", 4, 5},
                      {Side::Local, "local-dir\\hidden.txt", 1, 0},
                  });
    }

    SynchronizeProfile Profile(const std::string &sourcePath, int subdirectories = 1, const char *session = "/Remote")
    {
        return OneItemProfile(0, "", sourcePath, subdirectories, session, remoteName);
    }

    // A comparison of the profile on the sessions, started and reporting to `observer`.
    ::testing::AssertionResult Start(CompareSessions &on, const SynchronizeProfile &profile)
    {
        op = std::make_unique<CompareOperation>(&on);
        if (!op->Create(profile))
            return ::testing::AssertionFailure() << "Create failed";
        op->SetObserver(&observer);
        op->Start();
        return ::testing::AssertionSuccess();
    }
    // Runs the comparison to its end; the rows by their relative path ("\\" between names):
    // "code|text|status".
    ::testing::AssertionResult Run(const SynchronizeProfile &profile, std::map<std::string, std::string> &rows)
    {
        ::testing::AssertionResult started = Start(sessions, profile);
        if (!started)
            return started;
        if (!testenv::pump_until([&] { return observer.compared > 0; }, 30000))
            return ::testing::AssertionFailure() << "no end\n" << observer.Describe();
        for (TransferNode *node : observer.rows) {
            CString text, status;
            int code = CompareItem::Compare(node, text);
            CompareItem::GetStatusText(node, status, -1);
            rows[RowPath(node)] = std::to_string(code) + "|" + static_cast<LPCSTR>(text) + "|" +
                                  static_cast<LPCSTR>(status);
        }
        return ::testing::AssertionSuccess();
    }

    Sessions sessions{ServerSession("open-source")};
    Observer observer;
    ::ScriptedPrompts boxes{{}, IDOK};
    std::unique_ptr<CompareOperation> op;
};

TEST_F(CompareOperationTest, LocalFolderAgainstServerFolder)
{
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(Profile(local), rows));
    const std::map<std::string, std::string> expected = {
        {".", "1||"},
        {".\\same.txt", "1|Identical times, Identical sizes|"},
        {".\\newer.txt", "8|Source is more recent, Identical sizes|Ready for upload"},
        {".\\older.txt", "16|Target is more recent, Source is smaller|Ready for download"},
        {".\\only-local.dat", "2|Source only|Ready for upload"},
        {".\\only-remote.txt", "4|Target only|Ready for download"},
        {".\\sub", "1||"},
        {".\\sub\\inner.txt", "1|Identical times, Source is smaller|"},
        {".\\local-dir", "2|Source only|Ready for upload"},   // shown, not entered: hidden.txt is no row
    };
    EXPECT_EQ(rows, expected) << Describe(rows) << observer.Describe();
    EXPECT_TRUE(BoxTexts(boxes).empty());
    EXPECT_TRUE(observer.HasStatus("Done."));
    EXPECT_EQ(observer.stopped, 1);
    EXPECT_EQ(sessions.givenBack, 1);
    EXPECT_TRUE(observer.LoggedStarting(2, observer.Prefix("Synchronize(%08X): "), "LIST")) << observer.Describe();
    // Files on both sides are sized in binary (the global type here).
    EXPECT_TRUE(observer.Logged(2, observer.Prefix("Synchronize(%08X): ") + "TYPE I")) << observer.Describe();
    EXPECT_TRUE(observer.Logged(2, observer.Prefix("Synchronize(%08X): ") + "SIZE inner.txt"));
    // Four local files of the root, the remote-only one, and sub's (local-dir was not entered).
    EXPECT_EQ(op->GetFilesCounted(), 6u);

    // What the synchronize window reads of a row for its properties and its transfer requests.
    std::map<std::string, TransferNode *> byPath;
    for (TransferNode *node : observer.rows)
        byPath[RowPath(node)] = node;
    CompareItemInfo info;
    ASSERT_TRUE(op->GetItemInfo(byPath[".\\same.txt"], info));
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.sourceSession, nullptr);   // the local side
    EXPECT_EQ(info.targetSession, &sessions.session);
    ASSERT_TRUE(info.source && info.target);
    EXPECT_STREQ(info.target->GetPath(), remoteName.c_str());
    CString source, target;
    CompareItem::GetPaths(byPath[".\\same.txt"], source, target);
    EXPECT_EQ(std::string(source), local + "\\same.txt");
    EXPECT_EQ(std::string(target), remoteName + "/same.txt");
    // Sizes of 4 GiB and more go over whole.
    TransferNode *same = byPath[".\\same.txt"];
    const ULONGLONG side1Size = same->m_side1Size, side2Size = same->m_side2Size;
    same->m_side1Size = 5ULL << 30;
    same->m_side2Size = (4ULL << 30) + 1;
    ASSERT_TRUE(op->GetItemInfo(same, info));
    EXPECT_EQ(info.sourceSize, 5ULL << 30);
    EXPECT_EQ(info.targetSize, (4ULL << 30) + 1);
    same->m_side1Size = side1Size;
    same->m_side2Size = side2Size;
    ASSERT_TRUE(op->GetItemInfo(byPath[".\\sub"], info));
    EXPECT_EQ(info.flags, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(op->GetItemInfo(nullptr, info));

    // The transfers rows ask for: the entry into the parent folder's entry on the other side.
    const struct {
        const char *path;
        int kind;
        bool built;
        bool toRemote;
        int type;   // sized rows carry the type they were sized in; others are chosen later
    } requests[] = {
        {".\\only-local.dat", 2, true, true, -1},      // upload into the remote root
        {".\\only-remote.txt", 3, true, false, -1},    // download into the local root
        {".\\sub\\inner.txt", 2, true, true, 2},
        {".\\only-local.dat", 3, false, false, -1},    // nothing on the target side to copy back
        {".", 2, false, false, -1},                    // the root folder itself
    };
    for (const auto &r : requests) {
        SCOPED_TRACE(std::string(r.path) + " kind " + std::to_string(r.kind));
        TransferNode *node = byPath[r.path];
        ASSERT_NE(node, nullptr);
        CompareTransferRequest request;
        EXPECT_EQ(op->BuildTransferRequest(node, request, r.kind) != FALSE, r.built);
        if (!r.built)
            continue;
        EXPECT_EQ(request.entry, node);
        EXPECT_EQ(request.sourceHandle, r.toRemote ? 0u : 1u);
        EXPECT_EQ(request.destinationHandle, r.toRemote ? 1u : 0u);
        EXPECT_STREQ(request.source->GetName(), node->GetName());
        const FileObject *folder = r.toRemote ? node->m_parent->m_side2 : node->m_parent->m_side1;
        EXPECT_EQ(request.destination, folder);
        EXPECT_EQ(request.transferType, r.type);
        EXPECT_EQ(request.fallbackType, -1);   // no type chosen for all
    }

    // The list order the window sorts with: every folder directly ahead of its files.
    std::vector<TransferNode *> sorted = observer.rows;
    std::sort(sorted.begin(), sorted.end(), [](TransferNode *a, TransferNode *b) {
        return CompareOperation::GetItemComparator()(LPARAM(a), LPARAM(b), 0) < 0;
    });
    std::vector<std::string> order;
    for (TransferNode *node : sorted) {
        CString path;
        CompareItem::GetRelativePath(node, path);
        order.push_back(static_cast<LPCSTR>(path));
    }
    auto at = [&](const std::string &path) { return std::find(order.begin(), order.end(), path) - order.begin(); };
    EXPECT_EQ(at("."), 0);
    EXPECT_EQ(at(".\\sub\\inner.txt"), at(".\\sub") + 1);
}

// Stop while the server lists: the listing is aborted, the connection made for the run destroyed
// (not given back), and the run ends with its report.
TEST_F(CompareOperationTest, StopWhileListing)
{
    ASSERT_TRUE(Start(sessions, Profile(local)));
    ASSERT_TRUE(testenv::pump_until([&] { return observer.HasStatus("Reading remote site directory..."); }, 20000))
        << observer.Describe();
    if (op->Stop()) {
        EXPECT_TRUE(op->Stop()) << "a second stop while the first is under way";
        ASSERT_TRUE(testenv::pump_until([&] { return !op->IsRunning(); }, 10000)) << observer.Describe();
    }
    EXPECT_FALSE(op->IsRunning());
    EXPECT_TRUE(observer.HasStatus("Comparison operation canceled.  Closing connections..."));
    EXPECT_FALSE(observer.HasStatus("Graceful closure failed.  Forcing connection closure..."));
    EXPECT_EQ(observer.statuses.back(), "Comparison operation stopped.");
    EXPECT_EQ(sessions.givenBack, 0);
    EXPECT_EQ(observer.stopped, 1);
    testenv::pump_for(300);   // steps still queued do nothing
    EXPECT_FALSE(observer.HasStatus("Done."));
    EXPECT_EQ(observer.stopped, 1);
    EXPECT_FALSE(op->Stop());
}

// A server that stops answering in the middle of a listing: the abort goes unanswered, so the
// watchdog reports the graceful closure failed after more than 2 s, the forceful one more than
// 1 s later, destroys the connection and ends the run.
TEST_F(CompareOperationTest, StopAgainstAFrozenServerGoesThroughTheWatchdog)
{
    Sessions frozen(FakeSession("cmp-frozen-listing"));
    SynchronizeProfile profile = Profile(local);
    profile.m_items[0].m_targets[0].m_fileObjectPath = "/frozen";
    ASSERT_TRUE(Start(frozen, profile));
    const std::string opened = observer.Prefix("Synchronize(%08X): ") + "150 Here comes the directory listing.";
    ASSERT_TRUE(testenv::pump_until([&] { return observer.Logged(2, opened); }, 20000)) << observer.Describe();
    ULONGLONG started = GetTickCount64();
    EXPECT_TRUE(op->Stop());
    ASSERT_TRUE(testenv::pump_until([&] { return !op->IsRunning(); }, 15000)) << observer.Describe();
    ULONGLONG took = GetTickCount64() - started;
    EXPECT_GE(took, 3000u) << "two stages of more than 2 s and 1 s";
    EXPECT_EQ(ClosingStatuses(observer), ThroughTheWatchdog);
    EXPECT_TRUE(observer.Logged(2, observer.Prefix("Synchronize(%08X): ") + "ABOR")) << observer.Describe();
    EXPECT_EQ(frozen.givenBack, 0);
    EXPECT_EQ(observer.stopped, 1);
}

TEST_F(CompareOperationTest, SubdirectoriesLeftOutAndMaskOnTheSourceRoot)
{
    const struct {
        const char *sourceSuffix;
        int subdirectories;
        std::vector<std::string> paths;
    } cases[] = {
        {"", 0, {".", ".\\local-dir", ".\\newer.txt", ".\\older.txt", ".\\only-local.dat", ".\\only-remote.txt", ".\\same.txt", ".\\sub"}},
        // A mask takes the matching files of the root folder alone, on both sides.
        {"\\*.txt", 1, {".", ".\\newer.txt", ".\\older.txt", ".\\only-remote.txt", ".\\same.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sourceSuffix);
        observer.rows.clear();
        observer.compared = 0;
        std::map<std::string, std::string> rows;
        ASSERT_TRUE(Run(Profile(local + c.sourceSuffix, c.subdirectories), rows));
        std::vector<std::string> paths;
        for (const auto &row : rows)
            paths.push_back(row.first);
        std::vector<std::string> expected = c.paths;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected) << Describe(rows);
    }
}

// The remote side as the source: the codes turn round, and the rows are downloads.
TEST_F(CompareOperationTest, ServerFolderAgainstLocalFolder)
{
    SynchronizeProfile profile = OneItemProfile(2, "/Remote", remoteName, 1, "", local);
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(profile, rows));
    const std::map<std::string, std::string> expected = {
        {".", "1||"},
        {".\\same.txt", "1|Identical times, Identical sizes|"},
        {".\\newer.txt", "16|Target is more recent, Identical sizes|Ready for upload"},
        {".\\older.txt", "8|Source is more recent, Target is smaller|Ready for download"},
        {".\\only-local.dat", "4|Target only|Ready for upload"},
        {".\\only-remote.txt", "2|Source only|Ready for download"},
        {".\\sub", "1||"},
        {".\\sub\\inner.txt", "1|Identical times, Target is smaller|"},
        {".\\local-dir", "4|Target only|Ready for upload"},
    };
    EXPECT_EQ(rows, expected) << Describe(rows) << observer.Describe();
    for (TransferNode *node : observer.rows)
        EXPECT_TRUE(CompareItem::QualifiesForTransfer(node, node->m_compareCode));   // type 2: every code
}

// Names a local folder cannot hold ("CON", "trailing.") never become rows: a download would
// have to make a local file of them. Each is logged.
TEST_F(CompareOperationTest, ServerNamesTheLocalSideCannotHoldAreSkipped)
{
    SynchronizeProfile profile = Profile(local + "\\sub");
    profile.m_items[0].m_targets[0].m_fileObjectPath = "/compare-unsafe";
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(profile, rows));
    std::vector<std::string> paths;
    for (const auto &row : rows)
        paths.push_back(row.first);
    EXPECT_EQ(paths, (std::vector<std::string>{".", ".\\inner.txt", ".\\ok.txt"})) << Describe(rows);
    for (const char *name : {"CON", "trailing."})
        EXPECT_TRUE(observer.Logged(2, std::string("Skipping '") + name + "': the name cannot be used as a local file name."))
            << name << "\n" << observer.Describe();
}

TEST_F(CompareOperationTest, SessionPathThatNamesNoSession)
{
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(Profile(local, 1, "/Nowhere"), rows));
    EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{"Invalid session path: /Nowhere"});
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(observer.HasStatus("Done."));
}

}  // namespace

namespace {

// The size step: every file on both sides gets its transfer type and SIZE on the server, whose
// answer fills only the remote side's size word; an unknown type is asked once with "for all".
TEST_F(CompareOperationTest, SizesAskTheTypeOnceForAll)
{
    Global().m_transferType.Set(0);   // ask
    TypeAnswers types;
    types.script = {{IDOK, 1, TRUE}};
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(Profile(local), rows));
    EXPECT_TRUE(observer.HasStatus("Done.")) << observer.Describe();
    ASSERT_EQ(types.asked.size(), 1u);
    EXPECT_EQ(types.presets, std::vector<int>{2});   // Binary offered
    const std::string prefix = observer.Prefix("Synchronize(%08X): ");
    EXPECT_FALSE(observer.Logged(2, prefix + "TYPE I")) << "ASCII sizes: " << observer.Describe();
    for (const char *name : {"same.txt", "newer.txt", "older.txt"})
        EXPECT_TRUE(observer.Logged(2, prefix + "SIZE " + name)) << name;
    EXPECT_FALSE(observer.LoggedStarting(2, prefix, "SIZE only-")) << "one side only: not sized";

    TransferNode *older = observer.Row("older.txt");
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->m_side2Size, 7u);   // the server's answer
    EXPECT_EQ(older->m_side1Size, 0u);   // the local side keeps its snapshot
    EXPECT_EQ(older->m_transferType, 1);
    // Requests built afterwards carry the type and the one chosen for all as their fallback.
    CompareTransferRequest request;
    ASSERT_TRUE(op->BuildTransferRequest(older, request, 2));
    EXPECT_EQ(request.transferType, 1);
    EXPECT_EQ(request.fallbackType, 1);
    ASSERT_TRUE(op->BuildTransferRequest(observer.Row("only-local.dat"), request, 2));
    EXPECT_EQ(request.transferType, -1);   // never sized: chosen per file by the transfer
}

// A cancelled type prompt ends the run where it stands; with a drag and drop under way the prompt
// waits (the frame flashes each half second) and opens once the drag has ended.
TEST_F(CompareOperationTest, TypePromptCancelledOrHeldBackDuringADrag)
{
    Global().m_transferType.Set(0);
    {
        TypeAnswers types;
        std::map<std::string, std::string> rows;
        ASSERT_TRUE(Run(Profile(local), rows));
        EXPECT_EQ(types.asked.size(), 1u);
        EXPECT_FALSE(observer.HasStatus("Done."));
        EXPECT_EQ(rows.count(".\\same.txt"), 0u) << Describe(rows);   // its folder never reported
    }
    observer = Observer();
    TypeAnswers types;
    types.script = {{IDOK, 2, TRUE}};
    bool dragging = true;
    types.onAsk = [&] { dragging = GetClientApp()->m_dragInProgress != 0; };
    GetClientApp()->m_dragInProgress = 1;
    ASSERT_TRUE(Start(sessions, Profile(local)));
    ASSERT_TRUE(testenv::pump_until([&] { return observer.attention >= 3; }, 20000)) << observer.Describe();
    EXPECT_TRUE(types.asked.empty());
    GetClientApp()->m_dragInProgress = 0;
    ASSERT_TRUE(testenv::pump_until([&] { return observer.compared > 0; }, 20000)) << observer.Describe();
    EXPECT_EQ(types.asked.size(), 1u);
    EXPECT_FALSE(dragging);
    EXPECT_EQ(observer.attentionStops, 1);
    EXPECT_TRUE(observer.HasStatus("Done."));
}

}  // namespace

namespace {

// After the comparison, the window reports finished transfers: the last completed one of a
// folder has the folder read again, the rows updated in place (a file an upload made becomes the
// row's remote entry), then the queue is asked to go on. Cancelled and failed ones only store.
TEST_F(CompareOperationTest, ItemStatesAndTheRefreshOfAFolder)
{
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(Profile(local), rows));
    TransferNode *uploaded = observer.Row("only-local.dat"), *newer = observer.Row("newer.txt");
    TransferNode *same = observer.Row("same.txt"), *root = observer.Row(observer.rows.front()->GetName());
    ASSERT_TRUE(uploaded && newer && same && root);
    ASSERT_EQ(root->m_parent, nullptr);
    EXPECT_EQ(uploaded->m_compareCode, CompareCode::SourceOnly);

    const struct {
        TransferNode *item;
        LONG state;
        int result;
    } stores[] = {
        {nullptr, CompareState::Transferred, CompareOperation::ITEM_STATE_IGNORED},
        {root, CompareState::Transferred, CompareOperation::ITEM_STATE_IGNORED},   // a root folder
        {uploaded, CompareState::QueuedUpload, CompareOperation::ITEM_STATE_STORED},
        {newer, CompareState::QueuedUpload, CompareOperation::ITEM_STATE_STORED},
        // Last of nothing queued, but cancelled or failed: stored, no refresh.
        {same, CompareState::Cancelled, CompareOperation::ITEM_STATE_STORED},
        {same, CompareState::Failed, CompareOperation::ITEM_STATE_STORED},
        // One of two queued files of the folder: the refresh waits for the other.
        {uploaded, CompareState::Transferred, CompareOperation::ITEM_STATE_WAITING},
    };
    for (const auto &s : stores) {
        EXPECT_EQ(op->SetItemState(s.item, s.state), s.result) << (s.item ? s.item->GetName() : "null") << " " << s.state;
        if (s.item) {
            EXPECT_EQ(s.item->m_transferState, s.state);
        }
    }
    EXPECT_FALSE(op->IsRefreshing());

    // The upload's result on the server, and the local side as it stands.
    MakeFile(remote + "\\only-local.dat", 3, base, 0);
    size_t shown = observer.rows.size();
    EXPECT_EQ(op->SetItemState(newer, CompareState::Transferred), CompareOperation::ITEM_STATE_REFRESHING);
    ASSERT_TRUE(testenv::pump_until([&] { return observer.queueStarts > 0; }, 20000)) << observer.Describe();
    EXPECT_FALSE(op->IsRefreshing());
    EXPECT_FALSE(op->IsRunning());
    EXPECT_EQ(observer.queueStarts, 1);
    EXPECT_EQ(observer.rows.size(), shown) << "a refresh adds no rows";
    EXPECT_EQ(sessions.givenBack, 2);

    ASSERT_NE(uploaded->m_side2, nullptr);
    EXPECT_EQ(uploaded->m_compareCode, CompareCode::Same);
    EXPECT_EQ(uploaded->m_transferState, CompareState::Transferred);
    CString status;
    CompareItem::GetStatusText(uploaded, status, -1);
    EXPECT_STREQ(status, "Transferred");
    // Every row of the folder was reported as changed, nothing of the other folders.
    std::vector<std::string> updated;
    for (TransferNode *node : observer.updated) {
        EXPECT_EQ(node->m_parent, root) << node->GetName();
        updated.push_back(node->GetName());
    }
    std::sort(updated.begin(), updated.end());
    EXPECT_EQ(updated, (std::vector<std::string>{"local-dir", "newer.txt", "older.txt", "only-local.dat", "only-remote.txt",
                                                 "same.txt", "sub"}));
    // Timer 1 ended with the refresh.
    int ticks = observer.elapsed;
    testenv::pump_for(1200);
    EXPECT_EQ(observer.elapsed, ticks);
}

// A folder read again against a server that stops answering, stopped there. The refresh runs
// under timer 1 like a comparison: a stop in the middle of its listing goes through the closing
// watchdog on its own, one before any transfer command (nothing to abort) ends at once. Either way
// the queue is asked to go on and the connection, whose reply is still due, is destroyed: handed
// back, its owner would read that reply as the answer to its next command.
TEST_F(CompareOperationTest, StoppedRefreshAgainstAFrozenServerEndsItAndDropsTheConnection)
{
    const std::vector<std::string> AtOnce = {"Comparison operation canceled.  Closing connections...",
                                             "Comparison operation stopped."};
    struct Case {
        const char *scenario;
        const char *frozenAfter;   // the line the refresh's connection logged last
        bool waitForTick;          // the watchdog looks once a second
        std::vector<std::string> closing;
    } cases[] = {
        {"cmp-refresh-frozen", "150 Frozen listing opened.", true, ThroughTheWatchdog},
        {"cmp-refresh-frozen-cwd", "CWD ", false, AtOnce},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        op.reset();
        observer = Observer();
        sessions.opened.clear();
        sessions.givenBack = 0;
        ConnectionSession frozen(FakeSession(c.scenario));
        sessions.later = &frozen;
        // The refresh is lent a connection that is already logged in, as the synchronize
        // window lends the one it keeps for the session.
        ::Connection *slot = nullptr;
        ASSERT_EQ(frozen.CreateConnection(&slot), FTP_OK);
        sessions.lend = static_cast<FTPConnection *>(slot);
        sessions.lend->Connect();
        ASSERT_TRUE(testenv::pump_until([&] { return sessions.lend->IsSettled(); }, 20000)) << "the lent connection did not log in";
        std::map<std::string, std::string> rows;
        ASSERT_TRUE(Run(Profile(local), rows));
        ASSERT_EQ(sessions.givenBack, 1);
        TransferNode *newer = observer.Row("newer.txt");
        ASSERT_NE(newer, nullptr);
        // Only the refresh's own lines: the comparison's listing logged the same kind.
        observer.lines.clear();
        int ticks = observer.elapsed;
        ASSERT_EQ(op->SetItemState(newer, CompareState::Transferred), CompareOperation::ITEM_STATE_REFRESHING);
        const std::string prefix = observer.Prefix("Synchronize(%08X): ");
        ASSERT_TRUE(testenv::pump_until([&] { return observer.LoggedStarting(2, prefix, c.frozenAfter); }, 20000))
            << observer.Describe();
        if (c.waitForTick) {
            ASSERT_TRUE(testenv::pump_until([&] { return observer.elapsed > ticks; }, 5000)) << "no elapsed-time tick in the refresh";
        }
        EXPECT_TRUE(op->IsRefreshing());
        observer.statuses.clear();
        op->Stop();
        ASSERT_TRUE(testenv::pump_until([&] { return !op->IsRunning(); }, 15000)) << observer.Describe();
        EXPECT_EQ(ClosingStatuses(observer), c.closing);
        EXPECT_FALSE(op->IsRefreshing());
        EXPECT_EQ(observer.queueStarts, 1);
        EXPECT_EQ(observer.stopped, 1) << "the comparison's own report only";
        EXPECT_EQ(sessions.givenBack, 1) << "the frozen connection is not given back";
        ticks = observer.elapsed;
        testenv::pump_for(1200);
        EXPECT_EQ(observer.elapsed, ticks);
        op.reset();
        sessions.later = nullptr;
        delete sessions.lend;   // not taken: the refresh never opened the session
        sessions.lend = nullptr;
    }
}

}  // namespace

namespace {

// The server goes away while the comparison asks a file's transfer type: the question on show is
// ended as its Cancel would end it (answering it used to go on with a connection that was gone),
// and the comparison ends once, with the connection's close.
TEST_F(CompareOperationTest, LostConnectionClosesTheTypeQuestion)
{
    const std::string folder = local + "\\lost";
    CreateDirectoryA(folder.c_str(), nullptr);
    MakeFile(folder + "\\a.dat", 5, base, 0);
    Global().m_transferType.Set(0);   // ask
    struct ClosingAnswers : TypeAnswers {
        int closed = 0;
        void CloseOpenPrompt() override { ++closed; }
    } types;
    bool closeSeen = false;
    types.script = {{IDOK, 2, FALSE}};   // a user's OK, unless the question is closed first
    types.onAsk = [&] {
        testenv::pump_until([&] { return types.closed > 0; }, 20000);
        closeSeen = types.closed > 0;
        testenv::pump_for(100);   // the close's own steps, as a dialog's loop would run them
        if (closeSeen)
            types.script.clear();
    };
    Sessions fake(FakeSession("cmp-closes-during-type-question"));
    SynchronizeProfile profile = Profile(folder);
    profile.m_items[0].m_targets[0].m_fileObjectPath = "/batch";
    ASSERT_TRUE(Start(fake, profile));
    ASSERT_TRUE(testenv::pump_until([&] { return observer.compared > 0; }, 30000)) << observer.Describe();
    testenv::pump_for(300);
    // The server closes a second after its listing: on a machine slow enough the close comes
    // before the question, which is then not asked at all.
    ASSERT_LE(types.asked.size(), 1u);
    if (!types.asked.empty()) {
        EXPECT_TRUE(closeSeen) << "the question on show is closed" << observer.Describe();
    }
    EXPECT_EQ(types.closed, types.asked.empty() ? 0 : 1);
    EXPECT_EQ(observer.compared, 1) << observer.Describe();
    EXPECT_TRUE(observer.HasStatus("Connection closed by remote server.")) << observer.Describe();
    EXPECT_FALSE(observer.HasStatus("Done.")) << observer.Describe();
    const std::string prefix = observer.Prefix("Synchronize(%08X): ");
    EXPECT_FALSE(observer.LoggedStarting(2, prefix, "SIZE")) << "nothing is asked of the closed connection"
                                                            << observer.Describe();
}

// The files of a folder on both sides are sized in one batch of SIZE commands: each answer goes
// to the file whose SIZE went out in that place, a 550 in the middle leaves only its own file
// without a size, and a server that closes in the middle of the batch ends the run.
TEST_F(CompareOperationTest, SizesOfAFolderInOneBatch)
{
    const std::string folder = local + "\\batch";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < 4; ++i)
        MakeFile(folder + "\\" + char('a' + i) + ".dat", size_t(i + 1), base, 0);
    const struct {
        const char *scenario;
        std::vector<ULONGLONG> sizes;   // the remote size, by the place the file's SIZE went out
        const char *status;
    } cases[] = {
        {"cmp-size-batch", {11, 0, 33, 5000000044ull}, "Done."},   // the last one above 32 bits
        {"cmp-size-batch-drop", {11, 0, 0, 0}, "Connection closed by remote server."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        Sessions fake(FakeSession(c.scenario));
        observer = Observer();
        ::ScriptedPrompts caseBoxes{{}, IDOK};
        SynchronizeProfile profile = Profile(folder);
        profile.m_items[0].m_targets[0].m_fileObjectPath = "/batch";
        ASSERT_TRUE(Start(fake, profile));
        ASSERT_TRUE(testenv::pump_until([&] { return observer.compared > 0; }, 20000)) << observer.Describe();
        EXPECT_TRUE(observer.HasStatus(c.status)) << observer.Describe();
        const std::string prefix = observer.Prefix("Synchronize(%08X): ") + "SIZE ";
        std::vector<std::string> sent;
        for (const auto &line : observer.lines)
            if (line.text.rfind(prefix, 0) == 0)
                sent.push_back(line.text.substr(prefix.size()));
        ASSERT_EQ(sent.size(), 4u) << observer.Describe();
        ASSERT_GE(op->GetTree().GetCount(), 1);
        TransferNode *root = op->GetTree().GetItem(0)->m_root;
        for (size_t i = 0; i < sent.size(); ++i) {
            TransferNode *file = nullptr;
            for (int k = 0; k < root->GetChildCount(); ++k)
                if (sent[i] == root->GetChild(k)->GetName())
                    file = root->GetChild(k);
            ASSERT_NE(file, nullptr) << sent[i];
            EXPECT_EQ(file->m_side2Size, c.sizes[i]) << sent[i];
            EXPECT_EQ(file->m_side1Size, 0u) << "the local size is the snapshot's";
            EXPECT_EQ(file->m_transferType, 2) << sent[i];
        }
    }
    for (int i = 0; i < 4; ++i)
        DeleteFileA((folder + "\\" + char('a' + i) + ".dat").c_str());
    RemoveDirectoryA(folder.c_str());
}

SynchronizeProfile PairProfile(const char *sourceSession, const std::string &source, const char *targetSession,
                               const std::string &target)
{
    return OneItemProfile(2, sourceSession, source, 0, targetSession, target);
}

// Roots of either kind: the remote root's kind is found out (a folder first, a file on the second
// try), a relative remote folder is named in full by PWD, a file root is one row found by a
// single-name listing, and a root that cannot be used is passed over with its box.
TEST_F(CompareOperationTest, RootsOfEitherKind)
{
    const std::string relative = remoteName.substr(1);   // "compare/<test>", from the login folder
    const struct {
        const char *what;
        SynchronizeProfile profile;
        std::string root;                 // the root row's "code|comparison text"
        std::vector<std::string> boxes;
        const char *status;               // a status the case passes through
        size_t rows;
        std::vector<std::string> commands;   // sent, in this order (not necessarily adjacent)
    } cases[] = {
        {"relative remote folder", PairProfile("", local, "/Remote", relative), "1|", {},
         "Retrieving a fully-qualified path...", 8, {"CWD " + relative, "PWD", "LIST"}},
        {"local file, remote file", PairProfile("", local + "\\same.txt", "/Remote", remoteName + "/same.txt"),
         "1|Identical times, Identical sizes", {}, "Checking remote file status...", 1,
         // Taken as a folder first; then as a file: its folder entered, the name listed.
         {"CWD " + remoteName + "/same.txt", "CWD " + remoteName + "/", "LIST same.txt", "SIZE same.txt"}},
        {"local file, no such remote file",
         PairProfile("", local + "\\only-local.dat", "/Remote", remoteName + "/only-local.dat"), "2|Source only", {},
         "Checking remote file status...", 1},
        {"local file into a remote folder", PairProfile("", local + "\\newer.txt", "/Remote", remoteName),
         "8|Source is more recent, Identical sizes", {}, "Checking remote file status...", 1},
        {"remote file, local file", PairProfile("/Remote", remoteName + "/older.txt", "", local),
         "8|Source is more recent, Target is smaller", {}, "Checking remote file status...", 1},
        {"remote file, no local file", PairProfile("/Remote", remoteName + "/only-remote.txt", "", local), "0|Invalid",
         {"Invalid destination root item specified.  It will be skipped."}, "Checking remote file status...", 1},
        {"remote folder, no local folder", PairProfile("/Remote", remoteName, "", local + "\\missing"), "0|Invalid",
         {"Invalid target root item specified.  It will be skipped."}, "Done.", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        observer = Observer();
        ::ScriptedPrompts caseBoxes{{}, IDOK};
        std::map<std::string, std::string> rows;
        ASSERT_TRUE(Run(c.profile, rows));
        EXPECT_EQ(observer.rows.size(), c.rows) << Describe(rows);
        ASSERT_FALSE(observer.rows.empty());
        CString text;
        int code = CompareItem::Compare(observer.rows.front(), text);   // the root comes first
        EXPECT_EQ(std::to_string(code) + "|" + static_cast<LPCSTR>(text), c.root) << Describe(rows);
        EXPECT_EQ(BoxTexts(caseBoxes), c.boxes);
        EXPECT_TRUE(observer.HasStatus(c.status)) << observer.Describe();
        EXPECT_TRUE(observer.HasStatus("Done."));
        const std::string prefix = observer.Prefix("Synchronize(%08X): ");
        size_t at = 0;
        for (const std::string &command : c.commands) {
            while (at < observer.lines.size() && observer.lines[at].text != prefix + command)
                ++at;
            EXPECT_LT(at, observer.lines.size()) << command << "\n" << observer.Describe();
        }
    }
}

// A file root whose remote side came out as a file: the full path the rows report, and SIZE.
TEST_F(CompareOperationTest, FileRootPathsAndSize)
{
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(PairProfile("", local + "\\older.txt", "/Remote", remoteName.substr(1) + "/older.txt"), rows));
    ASSERT_EQ(observer.rows.size(), 1u) << Describe(rows);
    TransferNode *root = observer.rows[0];
    CString source, target;
    CompareItem::GetPaths(root, source, target);
    EXPECT_EQ(std::string(source), local + "\\older.txt");
    EXPECT_EQ(std::string(target), remoteName + "/older.txt");   // PWD named the folder in full
    EXPECT_EQ(root->m_side2Size, 7u);
    EXPECT_EQ(CompareItem::GetKind(root), COMPARE_KIND_ROOT_FILE);
    EXPECT_TRUE(observer.Logged(2, observer.Prefix("Synchronize(%08X): ") + "SIZE older.txt")) << observer.Describe();
}

}  // namespace

namespace {

// A file root found on the source side only, then uploaded: its row is read again on its own
// (the remote side found by its name), reported as changed, and the queue asked to go on.
TEST_F(CompareOperationTest, RefreshOfAFileRoot)
{
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(Run(PairProfile("", local + "\\only-local.dat", "/Remote", remoteName + "/only-local.dat"), rows));
    ASSERT_EQ(observer.rows.size(), 1u);
    TransferNode *root = observer.rows[0];
    EXPECT_EQ(root->m_compareCode, CompareCode::SourceOnly);
    EXPECT_EQ(op->SetItemState(root, CompareState::QueuedUpload), CompareOperation::ITEM_STATE_STORED);
    MakeFile(remote + "\\only-local.dat", 3, base, 0);   // what the upload left
    EXPECT_EQ(op->SetItemState(root, CompareState::Transferred), CompareOperation::ITEM_STATE_REFRESHING);
    ASSERT_TRUE(testenv::pump_until([&] { return observer.queueStarts > 0; }, 20000)) << observer.Describe();
    EXPECT_EQ(observer.updated, std::vector<TransferNode *>{root});
    ASSERT_NE(root->m_side2, nullptr);
    EXPECT_EQ(root->m_compareCode, CompareCode::Same);
    EXPECT_EQ(root->m_transferState, CompareState::Transferred);
    EXPECT_TRUE(BoxTexts(boxes).empty());
    DeleteFileA((remote + "\\only-local.dat").c_str());
}

}  // namespace

namespace {

// A VMS file as the source root: taken as a folder first (CWD fails), then as a file in its
// folder, listed by its name and sized. The local target is named without the version unless
// versions are kept, in which case no such local file exists and the pair is passed over.
TEST_F(CompareOperationTest, VmsFileRootAndItsVersion)
{
    MakeFile(local + "\\A.TXT", 4, base, 0);
    const struct {
        int retain;
        std::vector<std::string> boxes;
    } cases[] = {
        {0, {}},
        {1, {"Invalid destination root item specified.  It will be skipped."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.retain);
        Global().m_retainFileVersionNumber.Set(c.retain);
        Sessions vms(FakeSession("cmp-vms-file-root"));
        observer = Observer();
        ::ScriptedPrompts caseBoxes{{}, IDOK};
        ASSERT_TRUE(Start(vms, PairProfile("/Remote", "DISK:[USER]A.TXT;3", "", local)));
        ASSERT_TRUE(testenv::pump_until([&] { return observer.compared > 0; }, 20000)) << observer.Describe();
        EXPECT_EQ(BoxTexts(caseBoxes), c.boxes) << observer.Describe();
        ASSERT_EQ(observer.rows.size(), 1u);
        if (!c.retain) {
            CString source, target;
            CompareItem::GetPaths(observer.rows[0], source, target);
            EXPECT_EQ(std::string(target), local + "\\A.TXT");
            EXPECT_EQ(observer.rows[0]->m_side1Size, 4u) << "the remote source's SIZE answer";
            EXPECT_NE(observer.rows[0]->m_compareCode, CompareCode::None);
        }
    }
    DeleteFileA((local + "\\A.TXT").c_str());
}

}  // namespace
