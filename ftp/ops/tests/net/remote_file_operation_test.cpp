// RemoteFileOperation on vsftpd and proftpd: recursive delete of a three-level tree with dot
// files and empty directories, rename of a file and a directory, permission changes sent only
// where the bits differ, resolving links to a directory and to a file; and on the scripted
// server, a resolved link to a directory deleted as itself, never entered.
#include "connection_harness.h"

#include "remote_file_operation.h"

#include <fstream>
#include <set>

using namespace opsnet;

namespace {

struct Server {
    const char *name;
    std::string user, password;
};

std::vector<Server> RealServers()
{
    std::vector<Server> servers = {{"vsftpd-login", "quillftp", "quillpass"}};
    std::ifstream credentials(testenv::fixture_dir(Fixture) + "\\proftpd\\credentials");
    Server proftpd{"proftpd", "", ""};
    if (credentials >> proftpd.user >> proftpd.password)
        servers.push_back(proftpd);
    else
        ADD_FAILURE() << "no proftpd credentials";
    return servers;
}

// A logged-in session on a real server, its connection's events recorded until an operation
// takes them over.
struct Remote : Live {
    explicit Remote(const Server &server)
        : Live(LoopbackSession(ServerPort(server.name), server.user.c_str(), server.password.c_str()))
    {
        session.m_configuration.m_listOptions = LIST_ALL;   // dot files too
        passOverDataClosed = true;
    }
    FtpResult MakeDirectory(const std::string &path) { return Run(slot->MakeDirectory(path.c_str()), ConnectionEvent::DirectoryMade); }
    // An empty file.
    FtpResult Upload(const std::string &path)
    {
        FtpResult started = Run(Connection()->OpenTransfer(TRANSFER_UPLOAD, path.c_str(), nullptr), ConnectionEvent::TransferStarted);
        if (started != FTP_OK)
            return started;
        return Run(slot->EndTransfer() == FTP_OK ? FTP_PENDING : FTP_E_FAILED, ConnectionEvent::TransferDone);
    }
    // The names a folder lists (LIST -a), or one entry "failed <code>". Takes the connection's
    // callback back from an operation.
    std::set<std::string> Names(const std::string &folder)
    {
        slot->SetCallback(reinterpret_cast<DWORD_PTR>(&recorder), &EventRecorder::Callback);
        FtpResult r = Run(slot->List(LIST_ALL, folder.c_str()), ConnectionEvent::ListingDone);
        if (r != FTP_OK)
            return {"failed " + Hex(r)};
        std::set<std::string> names;
        FileObject item;
        for (;;) {
            FtpResult next = slot->NextEntry(&item);
            if (next == FTP_OK)
                names.insert(item.GetName());
            else if (next != FTP_E_LISTING_LINE)
                break;
        }
        slot->DiscardListing();
        return names;
    }
};

// The client of an operation: records the operation's events and the kind seen in each.
struct Client {
    RemoteFileOperation *op = nullptr;
    std::vector<Event> events;
    std::vector<int> kindsAtReport;
    FileObject linked;
    bool linkedData = false;

    static void Callback(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
    {
        Client *self = reinterpret_cast<Client *>(context);
        Event e{event, result, std::string()};
        if (event == ConnectionEvent::LogLine && data) {
            const LineEntry *line = reinterpret_cast<const LineEntry *>(data);
            e.text.assign(line->text, size_t(line->length));
            e.kind = line->kind;
        }
        if (event >= RemoteFileOperation::EVENT_RENAMED && event <= RemoteFileOperation::EVENT_LINK_RESOLVED) {
            self->kindsAtReport.push_back(self->op->GetKind());
            if (event == RemoteFileOperation::EVENT_LINK_RESOLVED) {
                self->linkedData = data != 0;
                if (data)
                    self->linked = *reinterpret_cast<const FileObject *>(data);
            }
        }
        self->events.push_back(e);
    }
    // Waits for the report event; its result.
    FtpResult Wait(int event, DWORD limitMs = 30000)
    {
        FtpResult result = 0xFFFFFFFF;
        testenv::pump_until([&] {
            for (const Event &e : events)
                if (e.event == event) {
                    result = e.result;
                    return true;
                }
            return false;
        }, limitMs);
        return result;
    }
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const Event &e : events)
            if (e.event == ConnectionEvent::LogLine && e.kind == LINE_SENT)
                out.push_back(e.text);
        return out;
    }
    std::string Describe() const
    {
        std::string out;
        for (const std::string &s : Sent())
            out += "  > " + s + "\n";
        for (const Event &e : events)
            if (e.event != ConnectionEvent::LogLine)
                out += "event " + std::to_string(e.event) + " " + Hex(e.result) + "\n";
        return out;
    }
};

FileObject Item(const char *path, const char *name, DWORD attributes, DWORD mode = 0)
{
    FileObject item;
    item.SetPath(path);
    item.SetName(name);
    item.attributes = attributes;
    item.mode = mode;
    return item;
}

std::string UniqueName(const char *prefix)
{
    return std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64() % 100000);
}

class RemoteFileOperationTest : public AppTest {};

}  // namespace

// A three-level tree with dot files and empty directories is removed children first; every CWD
// goes to another directory than the one the server stands in.
TEST_F(RemoteFileOperationTest, RecursiveDeleteOfATree)
{
    for (const Server &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        std::string base = "/upload/" + UniqueName("tree");
        if (std::string(server.name) == "proftpd")
            base = "/" + UniqueName("tree");
        for (const std::string &dir : {base, base + "/a", base + "/a/b", base + "/a/b/empty", base + "/emptydir"})
            ASSERT_EQ(remote.MakeDirectory(dir), FTP_OK) << dir << "\n" << remote.recorder.Describe();
        for (const std::string &file : {base + "/.hidden", base + "/a/file1", base + "/a/b/.dot", base + "/a/b/file2"})
            ASSERT_EQ(remote.Upload(file), FTP_OK) << file << "\n" << remote.recorder.Describe();

        size_t slash = base.rfind('/');
        FileObject top = Item(slash == 0 ? "/" : base.substr(0, slash).c_str(), base.substr(slash + 1).c_str(), FileKind::Directory);
        CPtrArray items;
        items.Add(&top);
        Client client;
        ConnectionSession *session = &remote.session;
        RemoteFileOperation operation(&session, &remote.slot);
        client.op = &operation;
        operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
        ASSERT_EQ(operation.DeleteItems(items), FTP_E_STARTED);
        FtpResult result = client.Wait(RemoteFileOperation::EVENT_DELETED);
        operation.End();
        EXPECT_EQ(Hex(result), Hex(FTP_E_END_OF_LISTING)) << client.Describe();
        EXPECT_EQ(client.kindsAtReport, std::vector<int>{RemoteFileOperation::KIND_IDLE});
        EXPECT_EQ(remote.Names(base.substr(0, slash == 0 ? 1 : slash)).count(base.substr(slash + 1)), 0u)
            << "the tree is still there";

        // What went out: every file deleted, every directory removed after its contents, no
        // CWD to the directory the server already stood in.
        std::vector<std::string> sent = client.Sent();
        std::set<std::string> removed;
        std::string current;
        int deletes = 0;
        for (const std::string &line : sent) {
            if (line.rfind("CWD ", 0) == 0) {
                EXPECT_NE(line.substr(4), current) << client.Describe();
                current = line.substr(4);
            }
            deletes += line.rfind("DELE ", 0) == 0;
            if (line.rfind("RMD ", 0) == 0)
                removed.insert(current + "/" + line.substr(4));
        }
        EXPECT_EQ(deletes, 4) << client.Describe();
        EXPECT_EQ(removed.size(), 5u) << client.Describe();
        auto position = [&](const std::string &prefix) {
            for (size_t i = 0; i < sent.size(); ++i)
                if (sent[i] == prefix)
                    return int(i);
            return -1;
        };
        EXPECT_LT(position("RMD b"), position("RMD a")) << client.Describe();
        EXPECT_LT(position("RMD empty"), position("RMD b")) << client.Describe();
    }
}

// Renames: a file and a directory; a name with "*" or "?" is refused before any command; the
// report comes with the kind idle.
TEST_F(RemoteFileOperationTest, RenameFileAndDirectory)
{
    for (const Server &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        std::string folder = std::string(server.name) == "proftpd" ? "" : "/upload";
        std::string dir = UniqueName("rdir"), file = UniqueName("rfile");
        ASSERT_EQ(remote.MakeDirectory(folder + "/" + dir), FTP_OK);
        ASSERT_EQ(remote.Upload(folder + "/" + file), FTP_OK);

        ConnectionSession *session = &remote.session;
        RemoteFileOperation operation(&session, &remote.slot);
        Client client;
        client.op = &operation;
        operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
        FileObject fileItem = Item(folder.empty() ? "/" : folder.c_str(), file.c_str(), FileKind::File);
        FileObject dirItem = Item(folder.empty() ? "/" : folder.c_str(), dir.c_str(), FileKind::Directory);
        CPtrArray one, two;
        one.Add(&fileItem);
        two.Add(&fileItem);
        two.Add(&dirItem);
        for (const char *bad : {"a*b", "what?", "*"})
            EXPECT_EQ(operation.RenameItem(one, bad), FTP_E_INVALID_ARGUMENT) << bad;
        EXPECT_EQ(operation.RenameItem(two, "x"), FTP_E_INVALID_ARGUMENT);
        EXPECT_TRUE(client.Sent().empty());

        struct Case { FileObject *item; std::string newName; };
        for (const Case &c : {Case{&fileItem, file + "-renamed"}, Case{&dirItem, dir + "-renamed"}}) {
            client.events.clear();
            CPtrArray items;
            items.Add(c.item);
            ASSERT_EQ(operation.RenameItem(items, c.newName.c_str()), FTP_E_STARTED);
            EXPECT_EQ(operation.RenameItem(items, "busy"), FTP_E_FAILED);
            EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_RENAMED)), Hex(FTP_E_END_OF_LISTING)) << client.Describe();
            std::set<std::string> names = remote.Names(folder.empty() ? "/" : folder);
            EXPECT_EQ(names.count(c.newName), 1u) << c.newName;
            EXPECT_EQ(names.count(c.item->GetName()), 0u) << c.item->GetName();
            operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
        }
        EXPECT_EQ(client.kindsAtReport, (std::vector<int>{RemoteFileOperation::KIND_IDLE, RemoteFileOperation::KIND_IDLE}));
        operation.End();
    }
}

// Permission changes: SITE chmod goes out only for the item whose bits change; the server then
// lists the new bits.
TEST_F(RemoteFileOperationTest, ChangePermissionsOnlyWhereBitsDiffer)
{
    Server vsftpd = RealServers()[0];
    Remote remote(vsftpd);
    ASSERT_TRUE(remote.LogIn());
    std::string file = UniqueName("perm");
    ASSERT_EQ(remote.Upload("/upload/" + file), FTP_OK);
    ConnectionSession *session = &remote.session;
    RemoteFileOperation operation(&session, &remote.slot);
    Client client;
    client.op = &operation;
    operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
    FileObject changes = Item("/upload", file.c_str(), FileKind::File, 0644);
    FileObject same = Item("/upload", "already", FileKind::File, 0600);
    CPtrArray items;
    items.Add(&same);
    items.Add(&changes);
    ASSERT_EQ(operation.ChangePermissions(items, 0600, 0777), FTP_E_STARTED);
    EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_PERMISSIONS_CHANGED)), Hex(FTP_E_END_OF_LISTING)) << client.Describe();
    std::vector<std::string> sites;
    for (const std::string &line : client.Sent())
        if (line.rfind("SITE", 0) == 0)
            sites.push_back(line);
    EXPECT_EQ(sites, std::vector<std::string>{"SITE chmod 600 " + file});
    operation.End();

    // Bits that already match: nothing goes out, and the end is reported at once.
    client.events.clear();
    operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
    CPtrArray matching;
    matching.Add(&same);
    ASSERT_EQ(operation.ChangePermissions(matching, 0600, 0700), FTP_E_STARTED);
    EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_PERMISSIONS_CHANGED, 1000)), Hex(FTP_E_END_OF_LISTING));
    EXPECT_TRUE(client.Sent().empty());
    operation.End();
}

// A link to a directory resolves with no data (the server enters it); a link to a file with the
// listed item.
TEST_F(RemoteFileOperationTest, ResolveLinks)
{
    for (const Server &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        ConnectionSession *session = &remote.session;
        RemoteFileOperation operation(&session, &remote.slot);
        Client client;
        client.op = &operation;
        operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
        FileObject dirLink = Item("/links", "dir-link", FileKind::Link);
        ASSERT_EQ(operation.ResolveLink(&dirLink), FTP_E_STARTED);
        EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_LINK_RESOLVED)), Hex(FTP_OK)) << client.Describe();
        EXPECT_FALSE(client.linkedData);
        CString known;
        operation.GetCurrentDirectory(known);
        EXPECT_TRUE(known.IsEmpty());   // the server stands inside the link now

        // vsftpd lists no symbolic link by its name: the link is reported as not found there.
        bool listsLinks = std::string(server.name) == "proftpd";
        client.events.clear();
        FileObject fileLink = Item("/links", "file-link", FileKind::Link);
        ASSERT_EQ(operation.ResolveLink(&fileLink), FTP_E_STARTED);
        EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_LINK_RESOLVED)), Hex(listsLinks ? FTP_OK : FTP_E_REPLY_550))
            << client.Describe();
        EXPECT_EQ(client.linkedData, listsLinks);
        if (listsLinks) {
            EXPECT_STREQ(client.linked.GetName(), "file-link");
            EXPECT_TRUE(client.linked.IsFile());   // "-L": the target's own entry
            EXPECT_FALSE(client.linked.IsLink());
        }
        EXPECT_EQ(client.kindsAtReport, (std::vector<int>{RemoteFileOperation::KIND_IDLE, RemoteFileOperation::KIND_IDLE}));
        operation.End();
    }
}

// A resolved link to a directory among the items to delete is removed as itself (DELE), never
// entered: the delete cannot reach outside the selected tree.
TEST_F(RemoteFileOperationTest, DeleteNeverEntersALink)
{
    Live live(LoopbackSession(FakePort("delete-resolved-link")));
    live.Start();
    FtpResult end = 1;
    ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
    ConnectionSession *session = &live.session;
    RemoteFileOperation operation(&session, &live.slot);
    Client client;
    client.op = &operation;
    operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
    FileObject link = Item("/", "escape", FileKind::Link | FileKind::Directory);
    CPtrArray items;
    items.Add(&link);
    ASSERT_EQ(operation.DeleteItems(items), FTP_E_STARTED);
    EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_DELETED)), Hex(FTP_E_END_OF_LISTING)) << client.Describe();
    EXPECT_EQ(client.Sent(), (std::vector<std::string>{"CWD /", "PWD", "DELE escape"}));
    operation.End();
}

// On a VMS server a directory is the file NAME.DIR: a new name without ".DIR" gets it, one that
// has it goes out as given; the second rename needs no CWD (the directory is known).
TEST_F(RemoteFileOperationTest, VmsDirectoryRenameAddsDir)
{
    SessionConfiguration config = LoopbackSession(FakePort("vms-rename-directory"));
    config.m_operatingSystem = SystemType::Vms;
    Live live(config);
    live.Start();
    FtpResult end = 1;
    ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
    ASSERT_EQ(end, FTP_OK) << live.recorder.Describe();
    ConnectionSession *session = &live.session;
    RemoteFileOperation operation(&session, &live.slot);
    Client client;
    client.op = &operation;
    operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
    struct Case { const char *name; const char *newName; };
    for (const Case &c : {Case{"SUB", "NEW"}, Case{"OLD", "KEEP.DIR;1"}}) {
        client.events.clear();
        FileObject dir = Item("DISK:[USER]", c.name, FileKind::Directory);
        CPtrArray items;
        items.Add(&dir);
        ASSERT_EQ(operation.RenameItem(items, c.newName), FTP_E_STARTED);
        EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_RENAMED)), Hex(FTP_E_END_OF_LISTING)) << client.Describe();
    }
    EXPECT_EQ(client.Sent(), (std::vector<std::string>{"RNFR OLD.DIR;", "RNTO KEEP.DIR;1"}));
    operation.End();
}

// A PWD that fails right after a good CWD: the operation goes on, taking the directory it
// changed to as current (and as the session's last directory); the next item in that directory
// needs no CWD.
TEST_F(RemoteFileOperationTest, FailedPwdAfterCwdTakesTheTarget)
{
    Live live(LoopbackSession(FakePort("delete-pwd-fails")));
    live.Start();
    FtpResult end = 1;
    ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
    ConnectionSession *session = &live.session;
    RemoteFileOperation operation(&session, &live.slot);
    Client client;
    client.op = &operation;
    operation.Begin(reinterpret_cast<DWORD_PTR>(&client), &Client::Callback);
    for (const char *name : {"f", "g"}) {
        FileObject file = Item("/x", name, FileKind::File);
        CPtrArray items;
        items.Add(&file);
        ASSERT_EQ(operation.DeleteItems(items), FTP_E_STARTED);
        EXPECT_EQ(Hex(client.Wait(RemoteFileOperation::EVENT_DELETED)), Hex(FTP_E_END_OF_LISTING)) << client.Describe();
        client.events.clear();
    }
    CString known;
    operation.GetCurrentDirectory(known);
    EXPECT_EQ(known, CString("/x"));
    EXPECT_EQ(live.session.m_configuration.m_lastDirectory, CString("/x"));
    operation.End();
}
