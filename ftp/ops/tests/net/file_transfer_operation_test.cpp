// FileTransferOperation on vsftpd and proftpd: single files of 0 B, 1 KiB +/- 1 and 3 MiB + 17
// both ways, byte-exact in binary and a text file in ASCII; a three-level tree both ways worked
// breadth first, with an empty directory; the overwrite actions answered by scripted prompts;
// server names that are no safe local names; resume with REST and from the restart record;
// cancel, write failures and refused opens with their texts.
#include "transfer_harness.h"

#include <regex>

using namespace xfertest;

namespace {

class FileTransferOperationTest : public TransferTest {};

// "Transfer(XXXXXXXX): N bytes transferred in S seconds (R KB/s)." for the file's size, or
// "N (of SIZE) bytes ..." when the bytes moved differ from the size the listing gave.
bool HasStatistics(const Observer &observer, size_t bytes, size_t listed)
{
    std::string count = std::to_string(bytes);
    if (bytes != listed)
        count += " \\(of " + std::to_string(listed) + "\\)";
    std::regex line("Transfer\\([0-9A-F]{8}\\): " + count +
                    " bytes transferred in [0-9]+\\.[0-9]{2} seconds \\([0-9]+\\.[0-9]{2} KB/s\\)\\.");
    for (const auto &l : observer.lines)
        if (std::regex_match(l.text, line))
            return true;
    return false;
}

std::string Crlf(const std::string &lf)
{
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

// Every file size both ways in binary, byte-exact, with its statistics line; the text file in
// ASCII arrives with CR LF line ends and goes back with LF ones.
TEST_F(FileTransferOperationTest, SingleFilesBothWays)
{
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        std::vector<FileObject> data = remote.List(server.dataFolder);
        LocalFolder local;
        std::string upload = server.uploadFolder + (server.uploadFolder == "/" ? "" : "/") + UniqueName("single");
        ASSERT_EQ(remote.MakeDirectory(upload), FTP_OK);

        struct Case {
            std::string name;
            int type;
        };
        for (const Case &c : {Case{server.empty, 2}, Case{server.b1023, 2}, Case{server.b1024, 2}, Case{server.b1025, 2},
                              Case{server.large, 2}, Case{server.text, 1}}) {
            SCOPED_TRACE(c.name);
            std::string original = ReadBytes(server.Local(server.dataFolder + "/" + c.name));
            std::string expected = c.type == 1 ? Crlf(original) : original;

            Transfer down;
            down.Download(remote);
            down.request.transferType = c.type;
            FileObject source = remote.Entry(server.dataFolder, c.name);
            FileObject target = local.Item();
            down.sources.Add(&source);
            down.destinations.Add(&target);
            ASSERT_TRUE(down.Run(remote));
            EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
            EXPECT_EQ(down.operation->GetFilesDone(), 1u);
            EXPECT_TRUE(ReadBytes(local / c.name) == expected) << "download differs";
            // In ASCII the server's CR LF lines are more bytes than the size it listed.
            EXPECT_TRUE(HasStatistics(down.observer, expected.size(), original.size())) << down.observer.Describe();
            EXPECT_TRUE(down.observer.Logged("Opening file '" + server.dataFolder + "/" + c.name + "' for download as '" +
                                             (local / c.name) + "'."))
                << down.observer.Describe();
            // A complete download carries the server's time.
            WIN32_FILE_ATTRIBUTE_DATA attributes;
            ASSERT_TRUE(GetFileAttributesExA((local / c.name).c_str(), GetFileExInfoStandard, &attributes));
            EXPECT_EQ(CompareFileTime(&attributes.ftLastWriteTime, &source.lastWriteTime), 0);

            Transfer up;
            up.Upload(remote);
            up.request.transferType = c.type;
            FileObject sent;
            sent.SetPath(local.Path().c_str());
            sent.SetName(c.name.c_str());
            size_t slash = upload.rfind('/');
            FileObject folder;
            folder.SetPath(slash == 0 ? "/" : upload.substr(0, slash).c_str());
            folder.SetName(upload.substr(slash + 1).c_str());
            folder.attributes = FileKind::Directory;
            up.sources.Add(&sent);
            up.destinations.Add(&folder);
            ASSERT_TRUE(up.Run(remote));
            EXPECT_EQ(up.observer.result, 0) << up.observer.Describe();
            EXPECT_TRUE(ReadBytes(server.Local(upload + "/" + c.name)) == original) << "upload differs";
            EXPECT_TRUE(HasStatistics(up.observer, expected.size(), expected.size())) << up.observer.Describe();
            EXPECT_TRUE(up.observer.HasStatus("File transfer completed."));
        }
    }
}

// A three-level tree goes up and comes back whole; each level's files are opened before any
// file of the level below (breadth first); an empty directory is made on both sides.
TEST_F(FileTransferOperationTest, TreeBothWaysBreadthFirst)
{
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder source, back;
        CreateDirectoryA((source / "tree").c_str(), nullptr);
        CreateDirectoryA((source / "tree\\one").c_str(), nullptr);
        CreateDirectoryA((source / "tree\\one\\two").c_str(), nullptr);
        CreateDirectoryA((source / "tree\\empty").c_str(), nullptr);
        std::vector<std::pair<std::string, std::string>> files = {
            {"tree\\top.bin", RandomBytes(5000, 1)},
            {"tree\\one\\mid.bin", RandomBytes(70000, 2)},
            {"tree\\one\\two\\deep.bin", RandomBytes(1025, 3)},
            {"tree\\one\\two\\zero.bin", ""},
        };
        for (const auto &f : files)
            ASSERT_TRUE(WriteBytes(source / f.first, f.second));

        std::string remoteFolder = server.uploadFolder + (server.uploadFolder == "/" ? "" : "/") + UniqueName("tree");
        ASSERT_EQ(remote.MakeDirectory(remoteFolder), FTP_OK);
        size_t slash = remoteFolder.rfind('/');
        FileObject folder;
        folder.SetPath(slash == 0 ? "/" : remoteFolder.substr(0, slash).c_str());
        folder.SetName(remoteFolder.substr(slash + 1).c_str());
        folder.attributes = FileKind::Directory;

        Transfer up;
        up.Upload(remote);
        FileObject tree;
        tree.SetPath(source.Path().c_str());
        tree.SetName("tree");
        tree.attributes = FileKind::Directory;
        up.sources.Add(&tree);
        up.destinations.Add(&folder);
        ASSERT_TRUE(up.Run(remote));
        EXPECT_EQ(up.observer.result, 0) << up.observer.Describe();
        EXPECT_EQ(up.operation->GetTotalFiles(), 4u);
        EXPECT_EQ(up.operation->GetFilesDone(), 4u);
        for (const auto &f : files) {
            std::string remotePath = f.first;
            for (char &c : remotePath)
                if (c == '\\')
                    c = '/';
            EXPECT_TRUE(ReadBytes(server.Local(remoteFolder + "/" + remotePath)) == f.second) << f.first;
        }
        EXPECT_TRUE(Exists(server.Local(remoteFolder + "/tree/empty"))) << up.observer.Describe();

        Transfer down;
        down.Download(remote);
        FileObject remoteTree = remote.Entry(remoteFolder, "tree");
        FileObject target = back.Item();
        down.sources.Add(&remoteTree);
        down.destinations.Add(&target);
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
        for (const auto &f : files)
            EXPECT_TRUE(ReadBytes(back / f.first) == f.second) << f.first;
        EXPECT_TRUE(Exists(back / "tree\\empty"));
        // Each file of every level carries the server's time and is closed by the end: a
        // finished file is stamped and closed while the next one's transfer is set up.
        for (const auto &f : files) {
            std::string remotePath = remoteFolder + "/" + f.first;
            for (char &c : remotePath)
                if (c == '\\')
                    c = '/';
            size_t cut = remotePath.rfind('/');
            FileObject entry = remote.Entry(remotePath.substr(0, cut), remotePath.substr(cut + 1));
            WIN32_FILE_ATTRIBUTE_DATA attributes;
            ASSERT_TRUE(GetFileAttributesExA((back / f.first).c_str(), GetFileExInfoStandard, &attributes)) << f.first;
            EXPECT_EQ(CompareFileTime(&attributes.ftLastWriteTime, &entry.lastWriteTime), 0) << f.first;
            HANDLE alone = CreateFileA((back / f.first).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(alone, INVALID_HANDLE_VALUE) << f.first << " is still open";
            if (alone != INVALID_HANDLE_VALUE)
                CloseHandle(alone);
        }

        // Opening order: top, then mid, then the deep level's two files.
        std::vector<std::string> opened;
        for (const std::string &t : down.observer.Texts())
            if (t.rfind("Opening file", 0) == 0)
                opened.push_back(t.substr(t.rfind('\\') + 1));
        ASSERT_EQ(opened.size(), 4u) << down.observer.Describe();
        EXPECT_EQ(opened[0], "top.bin'.");
        EXPECT_EQ(opened[1], "mid.bin'.");
    }
}

namespace {

// Sets a local file's write time.
void SetWriteTime(const std::string &path, WORD year)
{
    SYSTEMTIME st = {year, 1, 0, 1, 12, 0, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

}  // namespace

// Each overwrite action on a download whose target exists, the prompt's answers scripted: the
// target afterwards, the log line, the skip count, and what the prompt was shown.
TEST_F(FileTransferOperationTest, OverwriteActions)
{
    struct Case {
        const char *name;
        int action;
        size_t localPrefix;      // the target holds this many leading bytes of the source ...
        bool localJunk;          // ... or other bytes
        WORD localYear;          // the target's write time (0: now)
        int answerResult;        // the replace prompt (-1: not shown)
        int answerChoice;
        bool expectReplaced;     // else the target is as it was
        const char *expectLog;   // "" for none
        DWORD expectSkipped;
        int expectResult;
        size_t expectMovedOfSize;   // a resumed file: the bytes moved ("N (of SIZE)"), else 0
    };
    const Case cases[] = {
        {"always replace", 1, 0, true, 0, -1, 0, true, "", 0, 0, 0},
        {"never replace", 2, 0, true, 0, -1, 0, false, "Skipping file transfer: target exists.", 1, 0, 0},
        {"older target replaced", 3, 0, true, 1990, -1, 0, true, "", 0, 0, 0},
        {"newer target kept", 3, 0, true, 2090, -1, 0, false, "Skipping file transfer: target is not older than the source.", 0, 0, 0},
        {"resume a shorter target", 4, 500, false, 0, -1, 0, true, "", 0, 0, 525},
        {"ask: replace", 0, 0, true, 0, IDOK, 1, true, "", 0, 0, 0},
        {"ask: skip", 0, 0, true, 0, IDOK, 2, false, "Skipping file transfer: requested by user.", 1, 0, 0},
        {"ask: resume", 0, 700, false, 0, IDOK, 4, true, "", 0, 0, 325},
        {"ask: cancel", 0, 0, true, 0, IDCANCEL, 0, false, "", 0, 1, 0},
    };
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        FileObject source = remote.Entry(server.dataFolder, server.b1025);
        std::string original = ReadBytes(server.Local(server.dataFolder + "/" + server.b1025));
        ASSERT_EQ(original.size(), 1025u);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            LocalFolder local;
            std::string target = local / server.b1025;
            std::string before = c.localJunk ? std::string("junk that is not the file") : original.substr(0, c.localPrefix);
            ASSERT_TRUE(WriteBytes(target, before));
            if (c.localYear)
                SetWriteTime(target, c.localYear);

            TransferPrompts prompts;
            if (c.answerResult != -1)
                prompts.replaceAnswers.push_back({c.answerResult, c.answerChoice, FALSE});
            Transfer down;
            down.Download(remote);
            down.request.overwriteAction = c.action;
            FileObject destination = local.Item();
            down.sources.Add(&source);
            down.destinations.Add(&destination);
            ASSERT_TRUE(down.Run(remote));
            EXPECT_EQ(down.observer.result, c.expectResult) << down.observer.Describe();
            std::string after = ReadBytes(target);
            EXPECT_TRUE(after == (c.expectReplaced ? original : before)) << "target holds " << after.size() << " bytes";
            if (*c.expectLog) {
                EXPECT_TRUE(down.observer.Logged(c.expectLog)) << down.observer.Describe();
            }
            EXPECT_EQ(down.operation->GetFilesSkipped(), c.expectSkipped);
            if (c.expectMovedOfSize) {
                EXPECT_TRUE(HasStatistics(down.observer, c.expectMovedOfSize, 1025)) << down.observer.Describe();
            }
            EXPECT_EQ(prompts.replaceShown.size(), c.answerResult != -1 ? 1u : 0u);
            if (!prompts.replaceShown.empty()) {
                const ReplacePrompt &shown = prompts.replaceShown[0];
                // Resume is offered only for a shorter target; Rename... on downloads.
                bool shorter = !before.empty() && before.size() < original.size();
                EXPECT_EQ(shown.buttonSet, DWORD(6 | (shorter ? 0x10 : 0) | 0x20));
                EXPECT_EQ(shown.existing.path, CString(target.c_str()));
                EXPECT_EQ(shown.existing.size, before.size());
                EXPECT_EQ(shown.incoming.size, 1025u);
                EXPECT_FALSE(shown.allowToAll);
            }
        }
    }
}

// Inside a tree, targets that exist already are decided as at the top: "never replace" keeps
// them (one differs from the server's name only in case) untouched, bytes and time, and the
// missing ones arrive.
TEST_F(FileTransferOperationTest, ExistingTargetsInsideATreeAreKept)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    std::string top = server.uploadFolder + "/" + UniqueName("kept");
    std::string treeName = top.substr(top.rfind('/') + 1);
    ASSERT_EQ(remote.MakeDirectory(top), FTP_OK);
    for (const char *name : {"new.bin", "same.bin", "case.bin"})
        ASSERT_EQ(remote.Store(top + "/" + name, "from the server"), FTP_OK) << name;

    LocalFolder local;
    std::string folder = local / treeName;
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const char *name : {"same.bin", "CASE.BIN"}) {
        ASSERT_TRUE(WriteBytes(folder + "\\" + name, "local"));
        SetWriteTime(folder + "\\" + name, 1990);
    }

    Transfer down;
    down.Download(remote);
    down.request.overwriteAction = 2;
    FileObject source = remote.Entry(server.uploadFolder, treeName);
    FileObject destination = local.Item();
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
    EXPECT_EQ(ReadBytes(folder + "\\new.bin"), "from the server");
    std::string name = "root\\" + treeName + "\\";
    std::vector<std::string> expected = {"root\\", name, name + "CASE.BIN", name + "new.bin", name + "same.bin"};
    EXPECT_EQ(local.Everything(), expected) << down.observer.Describe();
    for (const char *name : {"same.bin", "CASE.BIN"}) {
        EXPECT_EQ(ReadBytes(folder + "\\" + name), "local") << name;
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        ASSERT_TRUE(GetFileAttributesExA((folder + "\\" + name).c_str(), GetFileExInfoStandard, &attributes));
        SYSTEMTIME written;
        FileTimeToSystemTime(&attributes.ftLastWriteTime, &written);
        EXPECT_EQ(written.wYear, 1990) << name;
    }
    EXPECT_TRUE(down.observer.Logged("Skipping file transfer: target exists.")) << down.observer.Describe();
    EXPECT_EQ(down.operation->GetFilesSkipped(), 2u);
    EXPECT_EQ(down.operation->GetFilesDone(), 1u);
}

// "File System Case" 2 makes an upload's remote names lower case; 1 upper case.
TEST_F(FileTransferOperationTest, UploadNamesFollowTheFileSystemCase)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    std::string folder = server.uploadFolder + "/" + UniqueName("case");
    ASSERT_EQ(remote.MakeDirectory(folder), FTP_OK);
    LocalFolder local;
    ASSERT_TRUE(WriteBytes(local / "MiXeD.Bin", "x"));
    for (int fileSystemCase : {2, 1}) {
        remote.session.m_configuration.m_fileSystemCase = fileSystemCase;
        Transfer up;
        up.Upload(remote);
        FileObject sent, destination = remote.Entry(server.uploadFolder, folder.substr(folder.rfind('/') + 1));
        sent.SetPath(local.Path().c_str());
        sent.SetName("MiXeD.Bin");
        up.sources.Add(&sent);
        up.destinations.Add(&destination);
        ASSERT_TRUE(up.Run(remote));
        EXPECT_EQ(up.observer.result, 0) << up.observer.Describe();
    }
    EXPECT_TRUE(Exists(server.Local(folder + "/mixed.bin")));
    EXPECT_TRUE(Exists(server.Local(folder + "/MIXED.BIN")));
}

// Names a server may list that are no safe local names: nothing is made or written outside the
// chosen folder, each refused name is skipped with a log line, and the safe siblings arrive.
TEST_F(FileTransferOperationTest, HostileServerNamesStayInsideTheChosenFolder)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    std::string top = server.uploadFolder + "/" + UniqueName("hostile");
    ASSERT_EQ(remote.MakeDirectory(top), FTP_OK);
    // Refused: device names and trailing dots. Made harmless: separators and drive colons
    // become "_", so "..\\..\\x" is one folder named ".._.._x" inside the chosen one.
    const char *const refusedDirectories[] = {"CON", "trail."};
    const char *const refusedFiles[] = {"NUL.txt", "dots...", "lpt1"};
    struct Renamed {
        const char *server, *local;
        bool directory;
    };
    const Renamed renamed[] = {{"..\\..\\x", ".._.._x", true}, {"C:\\x", "C__x", true}, {"..\\up", ".._up", true},
                               {"..\\..\\escape.txt", ".._.._escape.txt", false}, {"a:b", "a_b", false}};
    for (const char *name : refusedDirectories) {
        ASSERT_EQ(remote.MakeDirectory(top + "/" + name), FTP_OK) << name;
        ASSERT_EQ(remote.Store(top + "/" + name + "/evil.txt", "evil"), FTP_OK) << name;
    }
    for (const char *name : refusedFiles)
        ASSERT_EQ(remote.Store(top + "/" + name, "evil"), FTP_OK) << name;
    for (const Renamed &r : renamed) {
        if (r.directory) {
            ASSERT_EQ(remote.MakeDirectory(top + "/" + r.server), FTP_OK) << r.server;
            ASSERT_EQ(remote.Store(top + "/" + r.server + "/inside.txt", "inside"), FTP_OK) << r.server;
        } else {
            ASSERT_EQ(remote.Store(top + "/" + r.server, "inside"), FTP_OK) << r.server;
        }
    }
    ASSERT_EQ(remote.Store(top + "/good.txt", "good"), FTP_OK);

    // Listed with -a: names that start with a dot come too, and "." and ".." (skipped).
    remote.session.m_configuration.m_listOptions = LIST_ALL;
    LocalFolder local;
    Transfer down;
    down.Download(remote);
    FileObject source = remote.Entry(server.uploadFolder, top.substr(top.rfind('/') + 1));
    FileObject destination = local.Item();
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
    std::string name = "root\\" + top.substr(top.rfind('/') + 1) + "\\";
    std::vector<std::string> expected = {"root\\", name, name + "good.txt"};
    for (const Renamed &r : renamed) {
        if (r.directory) {
            expected.push_back(name + r.local + "\\");
            expected.push_back(name + r.local + "\\inside.txt");
        } else {
            expected.push_back(name + r.local);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(local.Everything(), expected) << down.observer.Describe();
    for (const char *refused : refusedDirectories)
        EXPECT_TRUE(down.observer.Logged(std::string("Skipping transfer: '") + refused + "' cannot be used as a local name."))
            << refused << "\n" << down.observer.Describe();
    for (const char *refused : refusedFiles)
        EXPECT_TRUE(down.observer.Logged(std::string("Skipping transfer: '") + refused + "' cannot be used as a local name."))
            << refused;
    EXPECT_EQ(down.operation->GetFilesSkipped(), 3u);
    EXPECT_EQ(down.operation->GetFilesDone(), 6u);
}

// A file the server refuses to open (550): its message and status, the file is skipped, and a
// local target that existed before keeps its bytes; one that did not is not left behind.
TEST_F(FileTransferOperationTest, RefusedOpenSkipsTheFileAndKeepsTheTarget)
{
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        ASSERT_TRUE(WriteBytes(local / "kept.bin", "precious"));
        FileObject missing, kept;
        for (FileObject *item : {&missing, &kept}) {
            item->SetPath(server.dataFolder.c_str());
            item->SetSize(10);
        }
        missing.SetName("no-such-file.bin");
        kept.SetName("kept.bin");
        ::ScriptedPrompts messages({}, IDOK);
        Transfer down;
        down.Download(remote);
        FileObject destination = local.Item();
        down.sources.Add(&missing);
        down.sources.Add(&kept);
        down.destinations.Add(&destination);
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
        EXPECT_FALSE(Exists(local / "no-such-file.bin"));
        EXPECT_EQ(ReadBytes(local / "kept.bin"), "precious");
        ASSERT_EQ(messages.requests().size(), 2u) << down.observer.Describe();
        for (const PromptRequest &request : messages.requests()) {
            std::string text = static_cast<LPCSTR>(request.text);
            EXPECT_EQ(text.rfind("File could not be opened by server.\n\n", 0), 0u) << text;
            EXPECT_GT(text.size(), 37u) << "the server's reply is shown";
            EXPECT_EQ(request.type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
        }
        int failedStatuses = 0;
        for (const std::string &status : down.observer.statuses)
            failedStatuses += status.rfind("Failed to open file: ", 0) == 0;
        EXPECT_EQ(failedStatuses, 2) << down.observer.Describe();
    }
}

namespace {

// Fails every write of files below a folder with the given system error.
struct FailWrites : CFileFaultInjector {
    std::string folder;
    DWORD error;
    CFileFaultInjector *previous;
    FailWrites(std::string f, DWORD e) : folder(std::move(f)), error(e) { previous = CFile::SetFaultInjector(this); }
    ~FailWrites() override { CFile::SetFaultInjector(previous); }
    DWORD BeforeWrite(LPCSTR name, UINT) override { return std::string(name).rfind(folder, 0) == 0 ? error : 0; }
};

}  // namespace

// A write that fails (disk full, or another error) cancels with its status text; the part of
// the file is kept, unstamped, and the restart point is recorded.
TEST_F(FileTransferOperationTest, WriteFailureCancels)
{
    RealServer server = RealServers()[0];
    struct Case {
        DWORD error;
        const char *status;
    };
    for (const Case &c : {Case{ERROR_DISK_FULL, "Destination disk is full.  Cancelling transfer."},
                          Case{ERROR_ACCESS_DENIED, "An error occurred writing the transfer file.  Cancelling transfer."}}) {
        SCOPED_TRACE(c.status);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        FailWrites fault(local.Path(), c.error);
        Transfer down;
        down.Download(remote);
        down.request.resume = 1;
        FileObject source = remote.Entry(server.dataFolder, server.large);
        FileObject destination = local.Item();
        down.sources.Add(&source);
        down.destinations.Add(&destination);
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 1) << down.observer.Describe();
        EXPECT_TRUE(down.observer.HasStatus(c.status)) << down.observer.Describe();
        EXPECT_TRUE(down.observer.HasStatus("Transfer aborted.  Closing connections..."));
        const ProfileRestartParameters &record = remote.session.m_configuration.m_restartParameters;
        EXPECT_EQ(record.m_direction, 1);
        EXPECT_EQ(record.m_restartOffset, CString("0"));
        EXPECT_EQ(record.m_sourcePath, CString((server.dataFolder + "/" + server.large).c_str()));
    }
}

// Local files that cannot be opened: an upload's source held by another handle asks whether to
// skip it (Yes skips and the run completes with nothing stored; No cancels); a download's
// existing target held the same way fails the run with its box and keeps the file as it was.
TEST_F(FileTransferOperationTest, LocalFilesThatCannotBeOpened)
{
    RealServer server = RealServers()[0];
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "skipped" : "cancelled");
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        const std::string name = UniqueName("held") + ".bin";
        ASSERT_TRUE(WriteBytes(local / name, "never sent"));
        HANDLE held = CreateFileA((local / name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        ::ScriptedPrompts messages({answer}, IDCANCEL);
        Transfer up;
        up.Upload(remote);
        FileObject sent;
        sent.SetPath(local.Path().c_str());
        sent.SetName(name.c_str());
        FileObject folder;
        folder.SetPath("/");
        folder.SetName(server.uploadFolder.substr(1).c_str());
        folder.attributes = FileKind::Directory;
        up.sources.Add(&sent);
        up.destinations.Add(&folder);
        ASSERT_TRUE(up.Run(remote));
        CloseHandle(held);
        EXPECT_EQ(up.observer.result, answer == IDYES ? 0 : 1) << up.observer.Describe();
        ASSERT_EQ(messages.requests().size(), 1u);
        std::string text = static_cast<LPCSTR>(messages.requests()[0].text);
        EXPECT_EQ(text.rfind("Failed to open source file for reading.\n\n" + (local / name) + "\n\n", 0), 0u) << text;
        EXPECT_NE(text.find("Do you want to skip the file and continue?"), std::string::npos) << text;
        EXPECT_EQ(GetFileAttributesA(server.Local(server.uploadFolder + "/" + name).c_str()), INVALID_FILE_ATTRIBUTES);
    }
    {
        SCOPED_TRACE("download target held");
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        ASSERT_TRUE(WriteBytes(local / server.b1024, "earlier"));
        HANDLE held = CreateFileA((local / server.b1024).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        ::ScriptedPrompts messages({}, IDOK);
        Transfer down;
        down.Download(remote);
        FileObject source = remote.Entry(server.dataFolder, server.b1024);
        FileObject destination = local.Item();
        down.sources.Add(&source);
        down.destinations.Add(&destination);
        ASSERT_TRUE(down.Run(remote));
        CloseHandle(held);
        EXPECT_EQ(down.observer.result, 2) << down.observer.Describe();
        ASSERT_EQ(messages.requests().size(), 1u);
        std::string text = static_cast<LPCSTR>(messages.requests()[0].text);
        EXPECT_EQ(text.rfind("Failed to open target file for writing.\n\n" + (local / server.b1024) + "\n\n", 0), 0u) << text;
        EXPECT_EQ(ReadBytes(local / server.b1024), "earlier");
        EXPECT_EQ(local.Everything(), (std::vector<std::string>{"root\\", "root\\" + server.b1024}));
    }
}

// A download cancelled in the middle keeps its part (unstamped) and records the restart point:
// direction, type, offset (the bytes on disk), both paths. Mode 5 then continues it from the
// record with REST and ends byte-exact, and the record is cleared.
TEST_F(FileTransferOperationTest, CancelRecordsTheRestartPointAndModeFiveCompletes)
{
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        std::string original = ReadBytes(server.Local(server.dataFolder + "/" + server.large));
        FileObject source = remote.Entry(server.dataFolder, server.large);
        FileObject destination = local.Item();

        Transfer down;
        down.Download(remote);
        down.request.resume = 1;
        down.sources.Add(&source);
        down.destinations.Add(&destination);
        bool cancelled = false;
        down.observer.onProgress = [&] {
            if (!cancelled && down.operation && down.operation->GetFileBytesDone64() >= 65536) {
                cancelled = true;
                down.operation->Cancel();
            }
        };
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 1) << down.observer.Describe();
        EXPECT_TRUE(down.observer.HasStatus("Transfer aborted.  Closing connections..."));
        std::string part = ReadBytes(local / server.large);
        ASSERT_GE(part.size(), 65536u);
        ASSERT_LT(part.size(), original.size());
        EXPECT_TRUE(part == original.substr(0, part.size()));
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        ASSERT_TRUE(GetFileAttributesExA((local / server.large).c_str(), GetFileExInfoStandard, &attributes));
        EXPECT_NE(CompareFileTime(&attributes.ftLastWriteTime, &source.lastWriteTime), 0) << "a part is never stamped";
        ProfileRestartParameters record = remote.session.m_configuration.m_restartParameters;
        EXPECT_EQ(record.m_direction, 1);
        EXPECT_EQ(record.m_transferType, 2);
        EXPECT_EQ(std::string(record.m_restartOffset), std::to_string(part.size()));
        EXPECT_EQ(std::string(record.m_sourcePath), server.dataFolder + "/" + server.large);
        EXPECT_EQ(std::string(record.m_destinationPath), local / server.large);

        // Cancelled again while resuming: the new point is the offset plus the bytes moved.
        Transfer again;
        again.Download(remote);
        again.request.resume = 1;
        again.request.mode = FileTransferOperation::MODE_CONTINUE;
        bool cancelledAgain = false;
        again.observer.onProgress = [&] {
            if (!cancelledAgain && again.operation && again.operation->GetFileBytesDone64() >= part.size() + 65536) {
                cancelledAgain = true;
                again.operation->Cancel();
            }
        };
        ASSERT_TRUE(again.Run(remote));
        EXPECT_EQ(again.observer.result, 1) << again.observer.Describe();
        part = ReadBytes(local / server.large);
        ASSERT_LT(part.size(), original.size());
        EXPECT_EQ(std::string(remote.session.m_configuration.m_restartParameters.m_restartOffset), std::to_string(part.size()));

        Transfer resume;
        resume.Download(remote);
        resume.request.resume = 1;
        resume.request.mode = FileTransferOperation::MODE_CONTINUE;
        ASSERT_TRUE(resume.Run(remote));
        EXPECT_EQ(resume.observer.result, 0) << resume.observer.Describe();
        EXPECT_TRUE(ReadBytes(local / server.large) == original) << "resumed file differs";
        EXPECT_TRUE(HasStatistics(resume.observer, original.size() - part.size(), original.size())) << resume.observer.Describe();
        EXPECT_FALSE(remote.session.m_configuration.m_restartParameters.IsPending());
        EXPECT_EQ(resume.operation->GetBytesDone64(), original.size());
    }
}

// The texts of the message boxes shown, in order.
std::vector<std::string> BoxTexts(const ::ScriptedPrompts &messages)
{
    std::vector<std::string> out;
    for (const PromptRequest &request : messages.requests())
        out.push_back(static_cast<LPCSTR>(request.text));
    return out;
}

// The bytes the scripted servers serve as /pub/file.bin: byte i is i % 251.
std::string ServedBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A download of the scripted servers' /pub/file.bin, listed with the given size, into the folder.
struct ServedFileDownload {
    FileObject source, destination;
    Transfer down;

    ServedFileDownload(Remote &remote, LocalFolder &local, ULONGLONG listedSize, const char *folder = "/pub",
                       const char *name = "file.bin")
        : destination(local.Item())
    {
        source.SetPath(folder);
        source.SetName(name);
        source.SetSize(listedSize);
        down.Download(remote);
        down.sources.Add(&source);
        down.destinations.Add(&destination);
    }
};

// The server goes away in the middle of a download: the message names the code and the last
// reply, the status says so, the restart point is recorded and the result is failed.
TEST_F(FileTransferOperationTest, ServerGoneMidTransfer)
{
    Remote remote(FakePort("xfer-server-dies"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ::ScriptedPrompts messages({}, IDOK);
    ServedFileDownload served(remote, local, 100000);
    Transfer &down = served.down;
    down.request.resume = 1;
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 2) << down.observer.Describe();
    EXPECT_TRUE(down.observer.HasStatus("Connection closed by remote server.")) << down.observer.Describe();
    ASSERT_EQ(messages.requests().size(), 1u);
    std::string text = static_cast<LPCSTR>(messages.requests()[0].text);
    EXPECT_TRUE(std::regex_match(text, std::regex("Connection terminated abnormally \\(\\d+\\)\\.\n\n.+"))) << text;
    std::string part = ReadBytes(local / "file.bin");
    EXPECT_LE(part.size(), 50000u);
    const ProfileRestartParameters &record = remote.session.m_configuration.m_restartParameters;
    EXPECT_EQ(record.m_direction, 1);
    EXPECT_EQ(std::string(record.m_restartOffset), std::to_string(part.size()));
    for (size_t i = 0; i < part.size(); ++i)
        if (part[i] != char(i % 251)) {
            ADD_FAILURE() << "byte " << i << " differs";
            break;
        }
}

// A cancel against a server that stops answering in the middle of a download: the ABOR gets
// no answer, the closing steps report the graceful closure failed, then the forceful one, and
// destroy the connection; the operation ends cancelled with the connection's slot empty (a
// connection left waiting for its reply must not go back to its owner), keeping the part.
TEST_F(FileTransferOperationTest, CancelAgainstAServerThatStopsAnswering)
{
    Remote remote(FakePort("xfer-server-freezes"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ServedFileDownload served(remote, local, 100000);
    Transfer &down = served.down;
    bool cancelled = false;
    down.observer.onProgress = [&] {
        if (!cancelled && down.operation && down.operation->GetFileBytesDone64() >= 50000) {
            cancelled = true;
            down.operation->Cancel();
        }
    };
    ASSERT_TRUE(down.Run(remote));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(down.observer.result, 1) << down.observer.Describe();
    EXPECT_TRUE(down.observer.HasStatus("Graceful closure failed.  Forcing connection closure..."))
        << down.observer.Describe();
    EXPECT_TRUE(down.observer.HasStatus("Forceful closure failed.  Destroying remote connection..."))
        << down.observer.Describe();
    EXPECT_EQ(down.observer.finished.sourceConnection, nullptr) << "the unanswering connection was destroyed";
    const std::string part = ReadBytes(local / "file.bin");
    EXPECT_TRUE(part == ServedBytes(50000)) << part.size() << " bytes";
}

// A download that replaces an existing file and breaks off half-way (the server gone, or the
// data connection dropped and 426) leaves the earlier file as it was, no temporary file beside
// it, and no restart point (the target holds none of the new file). Before, the target was
// emptied when the server accepted RETR and held only the part received.
TEST_F(FileTransferOperationTest, BrokenDownloadKeepsTheFileItReplaces)
{
    for (const char *scenario : {"xfer-server-dies", "xfer-data-dropped"}) {
        SCOPED_TRACE(scenario);
        Remote remote(FakePort(scenario));
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        ::ScriptedPrompts messages({}, IDOK);
        const std::string earlier(70000, 'e');
        ASSERT_TRUE(WriteBytes(local / "file.bin", earlier));
        ServedFileDownload served(remote, local, 100000);
        Transfer &down = served.down;
        down.request.resume = 1;
        down.request.overwriteAction = 1;
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 2) << down.observer.Describe();
        EXPECT_EQ(messages.requests().size(), 1u);
        EXPECT_TRUE(ReadBytes(local / "file.bin") == earlier) << ReadBytes(local / "file.bin").size() << " bytes";
        EXPECT_EQ(local.Everything(), (std::vector<std::string>{"root\\", "root\\file.bin"}));
        const ProfileRestartParameters &record = remote.session.m_configuration.m_restartParameters;
        EXPECT_EQ(record.m_direction, 0);
        EXPECT_EQ(std::string(record.m_restartOffset), "");
    }
}

namespace {

// Prompts whose question (the transfer type, or Confirm File Replace with `replace`) stays on show
// until it is closed or the connection is gone, as its dialog would, and then answers as a user
// clicking OK would; the other question is answered from the script.
struct ClosingPrompts : TransferPrompts {
    Remote *remote = nullptr;
    bool replace = false;
    int asked = 0, closed = 0;
    bool connectedWhenAsked = false;
    int AskTransferType(TransferTypePrompt &prompt) override
    {
        if (replace)
            return TransferPrompts::AskTransferType(prompt);
        const int result = WaitForClose();
        prompt.transferType = 2;
        return result;
    }
    int AskFileReplace(ReplacePrompt &prompt) override
    {
        if (!replace)
            return TransferPrompts::AskFileReplace(prompt);
        const int result = WaitForClose();
        prompt.choice = 1;   // overwrite
        prompt.toAll = FALSE;
        return result;
    }
    void CloseOpenPrompt() override { ++closed; }

    int WaitForClose()
    {
        ++asked;
        connectedWhenAsked = remote->Connection() && remote->Connection()->IsConnected();
        testenv::pump_until([&] { return closed > 0 || !remote->Connection() || !remote->Connection()->IsConnected(); },
                            20000);
        testenv::pump_for(100);   // the close's own steps, as a dialog's loop would run them
        return closed ? IDCANCEL : IDOK;
    }
};

// The end of a download whose question the lost connection closed: failed, the question asked
// once and closed if it was still connected then, and the one box that says the connection went.
void ExpectEndedByLostConnection(const Transfer &down, const ClosingPrompts &prompts, const ::ScriptedPrompts &messages)
{
    EXPECT_EQ(down.observer.result, 2) << down.observer.Describe();
    EXPECT_EQ(prompts.asked, 1);
    if (prompts.connectedWhenAsked) {
        EXPECT_EQ(prompts.closed, 1) << "the question on show is closed";
    }
    ASSERT_EQ(messages.requests().size(), 1u) << down.observer.Describe();
    EXPECT_EQ(std::string(messages.requests()[0].text).rfind("Connection terminated abnormally", 0), 0u)
        << static_cast<LPCSTR>(messages.requests()[0].text);
}

}  // namespace

// The server goes away while the transfer type is asked: the question is ended as its Cancel
// would end it, the operation fails with the one box that says the connection went, and nothing
// is tried on the dead connection (answering the question used to open the file there and show
// a second, misleading "could not be opened" box). The question here answers "binary" once it
// is closed or the connection is gone, as a user clicking OK would.
TEST_F(FileTransferOperationTest, LostConnectionClosesTheOpenQuestion)
{
    Global().m_transferType.Set(0);
    Remote remote(FakePort("xfer-closes-during-prompt"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ::ScriptedPrompts messages({}, IDOK);
    ClosingPrompts prompts;
    prompts.remote = &remote;
    FileObject source;
    source.SetPath("/pub");
    source.SetName("file.qqq");
    source.SetSize(100);
    FileObject destination = local.Item();
    Transfer down;
    down.Download(remote);
    down.request.transferType = 0;
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote));
    ExpectEndedByLostConnection(down, prompts, messages);
    EXPECT_EQ(GetFileAttributesA((local / "file.qqq").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A download's end as the server gives it: a failure after its bytes (451) fails the run with
// the box that names the server's reply; a data connection closed cleanly before the size the
// listing gave, then 226, is a file the server calls complete: the run completes with the file as
// sent, and the log says how much of the listed size came ("50000 (of 100000) bytes").
TEST_F(FileTransferOperationTest, DownloadEndsAsTheServerSays)
{
    const struct {
        const char *scenario;
        ULONGLONG listed;
        int result;
        const char *status;
        std::vector<std::string> boxes;
        const char *logged;   // the start of a log line the run writes once, or null
    } cases[] = {
        {"xfer-final-451", 3000, 2, "Failed to close remote file.",
         {"File transfer terminated by server abnormally.\n\n451 Local error in processing."}, nullptr},
        {"xfer-data-ends-early", 100000, 0, "Remote file closed.", {}, "50000 (of 100000) bytes transferred in "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        Remote remote(FakePort(c.scenario));
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        ::ScriptedPrompts messages({}, IDOK);
        ServedFileDownload served(remote, local, c.listed);
        Transfer &down = served.down;
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, c.result) << down.observer.Describe();
        EXPECT_TRUE(down.observer.HasStatus(c.status)) << down.observer.Describe();
        EXPECT_EQ(BoxTexts(messages), c.boxes) << down.observer.Describe();
        if (c.logged)
            EXPECT_EQ(down.observer.CountLogged(c.logged), 1) << down.observer.Describe();
        if (c.result == 0)
            EXPECT_TRUE(ReadBytes(local / "file.bin") == ServedBytes(50000)) << ReadBytes(local / "file.bin").size();
    }
}

// A server that refuses REST (502) gets the whole file again from offset 0.
TEST_F(FileTransferOperationTest, RefusedRestStartsTheFileAgain)
{
    Remote remote(FakePort("xfer-rest-refused"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    const std::string whole = ServedBytes(3000);
    ASSERT_TRUE(WriteBytes(local / "file.bin", whole.substr(0, 1000)));
    ServedFileDownload served(remote, local, 3000);
    Transfer &down = served.down;
    down.request.overwriteAction = 4;
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
    EXPECT_TRUE(ReadBytes(local / "file.bin") == whole);
    EXPECT_TRUE(down.observer.HasStatus("Failed to open file."));
    EXPECT_TRUE(HasStatistics(down.observer, 3000, 3000)) << down.observer.Describe();
    EXPECT_EQ(down.operation->GetBytesDone64(), 3000u) << "the refused offset is not counted";
}

// A download's data come on their own socket and may be read before its 150 reply: a target
// that is replaced is emptied before the first block, not once the reply comes after the blocks
// (the file was left empty and the download counted complete). The scenarios send the 150 well
// after the data, or no 150 at all, only the 226; each must give the whole file.
TEST_F(FileTransferOperationTest, DataBeforeTheOpeningReplyGoIntoTheEmptiedTarget)
{
    for (const char *scenario : {"xfer-data-before-reply", "xfer-no-opening-reply"}) {
        SCOPED_TRACE(scenario);
        Remote remote(FakePort(scenario));
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        const std::string whole = ServedBytes(3000);
        ASSERT_TRUE(WriteBytes(local / "file.bin", std::string(5000, 'x')));
        ServedFileDownload served(remote, local, 3000);
        Transfer &down = served.down;
        down.request.overwriteAction = 1;
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
        const std::string after = ReadBytes(local / "file.bin");
        EXPECT_TRUE(after == whole) << "the target holds " << after.size() << " bytes";
    }
}

// A listing that gives less than the server then sends: the reading that stops once the listed
// size is in still takes every byte (the rest comes with later readable notices), and the
// statistics show the bytes moved against the listed size.
TEST_F(FileTransferOperationTest, ListedSizeTooSmallStillTakesEveryByte)
{
    Remote remote(FakePort("xfer-listing-undersized"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ServedFileDownload served(remote, local, 10);
    Transfer &down = served.down;
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
    const std::string whole = ServedBytes(3000000);
    std::string got = ReadBytes(local / "file.bin");
    EXPECT_EQ(got.size(), whole.size());
    EXPECT_TRUE(got == whole);
    EXPECT_TRUE(HasStatistics(down.observer, 3000000, 10)) << down.observer.Describe();
}

// A VMS file keeps its version apart from its name: the local copy is named "A.TXT;3" with
// "Retain File Version Number" set and "A.TXT" without it (the setting was not read for
// downloads: the copy never had its version).
TEST_F(FileTransferOperationTest, VmsDownloadNamesTheCopyByTheVersionSetting)
{
    for (int retain : {1, 0}) {
        SCOPED_TRACE(retain);
        Global().m_retainFileVersionNumber.Set(retain);
        Remote remote(FakePort("xfer-vms-versioned"));
        ASSERT_TRUE(remote.LogIn());
        ASSERT_EQ(remote.session.m_systemType, SystemType::Vms);
        LocalFolder local;
        ServedFileDownload served(remote, local, 4, "DISK:[PUB]", "A.TXT");
        served.source.version = 3;
        Transfer &down = served.down;
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
        const std::string name = retain ? "A.TXT;3" : "A.TXT";
        EXPECT_EQ(local.Everything(), (std::vector<std::string>{"root\\", "root\\" + name}));
        EXPECT_EQ(ReadBytes(local / name), "VMS!");
    }
    Global().m_retainFileVersionNumber.Set(0);
}

// A file type the settings do not settle is asked for: once per file, or once for all with
// "use this type for all"; the choice comes back in the rebuilt request. Cancel cancels.
TEST_F(FileTransferOperationTest, UnsettledTransferTypeIsAsked)
{
    RealServer server = RealServers()[0];
    Global().m_transferType.Set(0);
    struct Case {
        bool forAll;
        std::deque<int> answers;
        size_t expectAsked;
        int expectResult;
        int expectRemembered;
    };
    for (const Case &c : {Case{false, {1, 2}, 2, 0, -1}, Case{true, {1}, 1, 0, 1}, Case{false, {0}, 1, 1, -1}}) {
        SCOPED_TRACE(c.answers.size());
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        ASSERT_TRUE(WriteBytes(local / "one.qqq", "line\r\n"));
        ASSERT_TRUE(WriteBytes(local / "two.qqq", "line\r\n"));
        std::string folder = server.uploadFolder + "/" + UniqueName("types");
        ASSERT_EQ(remote.MakeDirectory(folder), FTP_OK);
        TransferPrompts prompts;
        prompts.typeAnswers = c.answers;
        prompts.typeForAll = c.forAll;
        Transfer up;
        up.Upload(remote);
        up.request.transferType = 0;
        FileObject one, two, destination = remote.Entry(server.uploadFolder, folder.substr(folder.rfind('/') + 1));
        for (FileObject *item : {&one, &two})
            item->SetPath(local.Path().c_str());
        one.SetName("one.qqq");
        two.SetName("two.qqq");
        up.sources.Add(&one);
        up.sources.Add(&two);
        up.destinations.Add(&destination);
        ASSERT_TRUE(up.Run(remote));
        EXPECT_EQ(up.observer.result, c.expectResult) << up.observer.Describe();
        EXPECT_EQ(prompts.typeShown.size(), c.expectAsked);
        EXPECT_EQ(up.observer.finished.rememberedType, c.expectRemembered);
        if (c.expectResult == 0) {
            // ASCII first: the server stores LF line ends.
            EXPECT_EQ(ReadBytes(server.Local(folder + "/one.qqq")), "line\n");
        }
    }
}

// Upload resume: the remote file holds the first part of the local one; action 4 sends the
// rest after REST and the server's file ends byte-exact.
TEST_F(FileTransferOperationTest, UploadResumesAShorterTarget)
{
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        std::string bytes = RandomBytes(200000, 7);
        ASSERT_TRUE(WriteBytes(local / "resume.bin", bytes));
        std::string folder = server.uploadFolder + (server.uploadFolder == "/" ? "" : "/") + UniqueName("resume");
        ASSERT_EQ(remote.MakeDirectory(folder), FTP_OK);
        ASSERT_EQ(remote.Store(folder + "/resume.bin", bytes.substr(0, 70000)), FTP_OK);
        Transfer up;
        up.Upload(remote);
        up.request.overwriteAction = 4;
        FileObject sent, destination = remote.Entry(folder.substr(0, std::max<size_t>(folder.rfind('/'), 1)),
                                                    folder.substr(folder.rfind('/') + 1));
        sent.SetPath(local.Path().c_str());
        sent.SetName("resume.bin");
        up.sources.Add(&sent);
        up.destinations.Add(&destination);
        ASSERT_TRUE(up.Run(remote));
        EXPECT_EQ(up.observer.result, 0) << up.observer.Describe();
        EXPECT_TRUE(ReadBytes(server.Local(folder + "/resume.bin")) == bytes);
        EXPECT_TRUE(HasStatistics(up.observer, 130000, 200000)) << up.observer.Describe();
    }
}

// Links the listing cannot resolve are skipped with their log line.
TEST_F(FileTransferOperationTest, UnresolvedLinksAreSkipped)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    Transfer down;
    down.Download(remote);
    FileObject source = remote.Entry("/", "links");
    FileObject destination = local.Item();
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
    EXPECT_TRUE(down.observer.Logged("Skipping transfer: unresolved link 'dir-link'.")) << down.observer.Describe();
    EXPECT_TRUE(down.observer.Logged("Skipping transfer: unresolved link 'file-link'."));
    EXPECT_EQ(local.Everything(), (std::vector<std::string>{"root\\", "root\\links\\"}));
}

// An upload cancelled in the middle ends its data (the server keeps what came), finishes as
// cancelled and records an upload restart point.
TEST_F(FileTransferOperationTest, CancelledUploadRecordsItsRestartPoint)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    std::string bytes = RandomBytes(32 << 20, 9);
    ASSERT_TRUE(WriteBytes(local / "big.bin", bytes));
    std::string folder = server.uploadFolder + "/" + UniqueName("cancelup");
    ASSERT_EQ(remote.MakeDirectory(folder), FTP_OK);
    Transfer up;
    up.Upload(remote);
    up.request.resume = 1;
    FileObject sent, destination = remote.Entry(server.uploadFolder, folder.substr(folder.rfind('/') + 1));
    sent.SetPath(local.Path().c_str());
    sent.SetName("big.bin");
    up.sources.Add(&sent);
    up.destinations.Add(&destination);
    bool cancelled = false;
    up.observer.onProgress = [&] {
        if (!cancelled && up.operation && up.operation->GetFileBytesDone64() > 0) {
            cancelled = true;
            up.operation->Cancel();
        }
    };
    ASSERT_TRUE(up.Run(remote));
    EXPECT_EQ(up.observer.result, 1) << up.observer.Describe();
    const ProfileRestartParameters &record = remote.session.m_configuration.m_restartParameters;
    EXPECT_EQ(record.m_direction, 2);
    EXPECT_EQ(std::string(record.m_sourcePath), local / "big.bin");
    EXPECT_EQ(std::string(record.m_destinationPath), folder + "/big.bin");
    EXPECT_LT(std::stoull(std::string(record.m_restartOffset)), bytes.size());

    // Mode 5 sends the rest after REST; the server's file ends byte-exact.
    Transfer resume;
    resume.Upload(remote);
    resume.request.resume = 1;
    resume.request.mode = FileTransferOperation::MODE_CONTINUE;
    ASSERT_TRUE(resume.Run(remote));
    EXPECT_EQ(resume.observer.result, 0) << resume.observer.Describe();
    EXPECT_TRUE(ReadBytes(server.Local(folder + "/big.bin")) == bytes) << "the resumed upload differs";
    EXPECT_FALSE(remote.session.m_configuration.m_restartParameters.IsPending());
}

// A restart point whose path the record cannot hold whole (over 259 characters) is not
// recorded at all, rather than cut into a wrong one.
TEST_F(FileTransferOperationTest, OverlongPathRecordsNoRestartPoint)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    std::string folder = server.uploadFolder + "/" + UniqueName("long");
    ASSERT_EQ(remote.MakeDirectory(folder), FTP_OK);
    for (int i = 0; i < 2; ++i) {
        folder += "/" + std::string(140, char('a' + i));
        ASSERT_EQ(remote.MakeDirectory(folder), FTP_OK);
    }
    ASSERT_EQ(remote.Store(folder + "/f.bin", RandomBytes(5000, 3)), FTP_OK);
    remote.session.m_configuration.m_restartParameters.Parse("1\n2\n77\nold\nold");
    LocalFolder local;
    FailWrites fault(local.Path(), ERROR_DISK_FULL);
    Transfer down;
    down.Download(remote);
    down.request.resume = 1;
    FileObject source = remote.Entry(folder, "f.bin");
    FileObject destination = local.Item();
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 1) << down.observer.Describe();
    EXPECT_FALSE(remote.session.m_configuration.m_restartParameters.IsPending());
}

// Without a connection the operation connects through the session; a server that turns it away
// gives "Connection failed." and "Connect failed!", and the operation fails.
TEST_F(FileTransferOperationTest, ConnectFailure)
{
    Remote remote(FakePort("greeting-421"));
    LocalFolder local;
    FileObject source, destination = local.Item();
    source.SetPath("/pub");
    source.SetName("file.bin");
    ::ScriptedPrompts messages({}, IDOK);
    Transfer down;
    down.Download(remote);   // no connection yet
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote));
    EXPECT_EQ(down.observer.result, 2) << down.observer.Describe();
    ASSERT_FALSE(down.observer.statuses.empty());
    EXPECT_EQ(down.observer.statuses.front(), "Establishing a connection to 127.0.0.1 ...");
    EXPECT_TRUE(down.observer.HasStatus("Connection failed.")) << down.observer.Describe();
    std::string shown;
    for (const PromptRequest &request : messages.requests())
        shown += std::string(request.text) + "|";
    ASSERT_EQ(messages.requests().size(), 1u) << shown;
    EXPECT_STREQ(messages.requests()[0].text, "Connect failed!");
    EXPECT_EQ(messages.requests()[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    EXPECT_TRUE(down.observer.finished.sourceConnection != nullptr) << "the connection made is handed back";
}

// A source that cannot be read is skipped with its message and the operation goes on; a
// destination that cannot be read ends it as failed. Both texts as the user sees them.
TEST_F(FileTransferOperationTest, UnreadableSourceAndDestination)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ASSERT_TRUE(WriteBytes(local / "present.bin", "here"));
    {
        ::ScriptedPrompts messages({}, IDOK);
        Transfer up;
        up.Upload(remote);
        FileObject missing, present, destination = remote.Entry("/", "upload");
        for (FileObject *item : {&missing, &present})
            item->SetPath(local.Path().c_str());
        missing.SetName("missing.bin");
        present.SetName("present.bin");
        up.sources.Add(&missing);
        up.sources.Add(&present);
        up.destinations.Add(&destination);
        ASSERT_TRUE(up.Run(remote));
        EXPECT_EQ(up.observer.result, 0) << up.observer.Describe();
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_STREQ(messages.requests()[0].text, "Failed to retrieve information on the source item.  It will be skipped.");
        EXPECT_EQ(up.operation->GetFilesDone(), 1u);
        EXPECT_EQ(up.operation->GetTotalFiles(), 1u);
        EXPECT_EQ(up.operation->GetTotalBytes(), 4u);
        EXPECT_EQ(up.operation->GetBytesDone(), 4u);
        EXPECT_EQ(up.operation->GetSourceDetail(), CString("loopback"));
    }
    {
        ::ScriptedPrompts messages({}, IDOK);
        Transfer down;
        down.Download(remote);
        FileObject source = remote.Entry(server.dataFolder, server.b1024);
        FileObject destination;
        destination.SetPath(local.Path().c_str());
        destination.SetName("no-such-folder");
        down.sources.Add(&source);
        down.destinations.Add(&destination);
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, 2) << down.observer.Describe();
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_STREQ(messages.requests()[0].text, "Failed to retrieve information on the destination item.  Terminating transfer.");
    }
}

// "Enable Transfer Log": on, the connection's own lines (the commands sent, the server's
// replies) join the operation's log; off, only the operation's lines are there.
TEST_F(FileTransferOperationTest, TransferLogFollowsItsSetting)
{
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        FileObject source = remote.Entry(server.dataFolder, server.b1025);
        for (int enabled : {0, 1}) {
            SCOPED_TRACE(enabled);
            Global().m_enableTransferLog.Set(enabled);
            LocalFolder local;
            Transfer down;
            down.Download(remote);
            down.request.transferType = 2;
            FileObject target = local.Item();
            down.sources.Add(&source);
            down.destinations.Add(&target);
            ASSERT_TRUE(down.Run(remote));
            EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
            EXPECT_EQ(down.observer.CountLogged("RETR "), enabled) << down.observer.Describe();
            EXPECT_EQ(down.observer.CountLogged("226 ") > 0, enabled == 1) << down.observer.Describe();
            // The operation's own lines are there either way.
            EXPECT_EQ(down.observer.CountLogged("Opening file '"), 1) << down.observer.Describe();
        }
        Global().m_enableTransferLog.Set(0);
    }
}

// Modes 6, 7 and 8 both ways on vsftpd and proftpd. 6 reads the destination item as mode 0 does (a
// folder, or a file whose name the transfer takes). 7 tries a remote item as a directory first and
// takes it again as a file when the server refuses that, so an entry whose kind the listing did not
// give still arrives whole; a local item keeps its own kind (a file tried as a directory would have
// become an empty remote directory). 8 takes the destination first as a folder and, when the server
// refuses that, as the name to store under.
TEST_F(FileTransferOperationTest, ModesSixSevenAndEight)
{
    enum Source { SRC_FILE, SRC_FOLDER, SRC_UNFLAGGED_FOLDER };
    enum Target { DST_FOLDER, DST_FILE };
    struct Case {
        const char *name;
        int mode;
        bool download;
        Source source;
        Target target;
    };
    const Case cases[] = {
        {"6 down into a folder", 6, true, SRC_FILE, DST_FOLDER},
        {"6 down onto a file", 6, true, SRC_FILE, DST_FILE},
        {"6 up into a folder", 6, false, SRC_FILE, DST_FOLDER},
        {"6 up onto a file name", 6, false, SRC_FILE, DST_FILE},
        {"7 down a file, tried as a folder first", 7, true, SRC_FILE, DST_FOLDER},
        {"7 down a folder the listing did not mark", 7, true, SRC_UNFLAGGED_FOLDER, DST_FOLDER},
        {"7 up a file", 7, false, SRC_FILE, DST_FOLDER},
        {"7 up a folder", 7, false, SRC_FOLDER, DST_FOLDER},
        {"8 down into a folder", 8, true, SRC_FILE, DST_FOLDER},
        {"8 up into a folder", 8, false, SRC_FILE, DST_FOLDER},
        {"8 up onto a new file name", 8, false, SRC_FILE, DST_FILE},
    };
    const std::string fileBytes = RandomBytes(3000, 7), aBytes = RandomBytes(1500, 8), bBytes = RandomBytes(20, 9);
    for (const RealServer &server : RealServers()) {
        SCOPED_TRACE(server.name);
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        // The remote sources, written straight into the server's folder.
        std::string base = server.uploadFolder + (server.uploadFolder == "/" ? "" : "/") + UniqueName("modes");
        ASSERT_EQ(remote.MakeDirectory(base), FTP_OK);
        for (const char *folder : {"/src", "/src/t", "/src/t/sub"})
            ASSERT_TRUE(CreateDirectoryA(server.Local(base + folder).c_str(), nullptr));
        ASSERT_TRUE(WriteBytes(server.Local(base + "/src/file.bin"), fileBytes));
        ASSERT_TRUE(WriteBytes(server.Local(base + "/src/t/a.bin"), aBytes));
        ASSERT_TRUE(WriteBytes(server.Local(base + "/src/t/sub/b.bin"), bBytes));

        int n = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            LocalFolder local;
            ASSERT_TRUE(WriteBytes(local / "file.bin", fileBytes));
            CreateDirectoryA((local / "t").c_str(), nullptr);
            CreateDirectoryA((local / "t\\sub").c_str(), nullptr);
            ASSERT_TRUE(WriteBytes(local / "t\\a.bin", aBytes));
            ASSERT_TRUE(WriteBytes(local / "t\\sub\\b.bin", bBytes));
            std::string sink = base + "/dst-" + std::to_string(++n);
            ASSERT_EQ(remote.MakeDirectory(sink), FTP_OK);   // the server's own, so it may write there
            LocalFolder into;
            ASSERT_TRUE(WriteBytes(into / "named.bin", "old"));

            ::ScriptedPrompts messages({}, IDOK);
            Transfer t;
            t.request.mode = c.mode;
            FileObject source, target;
            const char *name = c.source == SRC_FILE ? "file.bin" : "t";
            if (c.download) {
                t.Download(remote);
                source = remote.Entry(base + "/src", name);
                if (c.source == SRC_UNFLAGGED_FOLDER)
                    source.attributes = 0;
                if (c.target == DST_FOLDER) {
                    target = into.Item();
                } else {
                    target.SetPath(into.Path().c_str());
                    target.SetName("named.bin");
                }
            } else {
                t.Upload(remote);
                source.SetPath(local.Path().c_str());
                source.SetName(name);
                source.attributes = c.source == SRC_FILE ? 0 : FileKind::Directory;
                if (c.target == DST_FOLDER) {
                    target.SetPath(base.c_str());
                    target.SetName(sink.substr(sink.rfind('/') + 1).c_str());
                    target.attributes = FileKind::Directory;
                } else {
                    target.SetPath(sink.c_str());
                    target.SetName("named.bin");
                }
            }
            t.sources.Add(&source);
            t.destinations.Add(&target);
            ASSERT_TRUE(t.Run(remote, 15000));
            EXPECT_EQ(t.observer.result, 0) << t.observer.Describe();
            for (const auto &shown : messages.requests())
                ADD_FAILURE() << "message: " << static_cast<LPCSTR>(shown.text);

            // Where the bytes must be now.
            auto arrived = [&](const std::string &relative) {
                if (c.download) {
                    std::string path = relative;
                    for (char &ch : path)
                        if (ch == '/')
                            ch = '\\';
                    return ReadBytes(into / path);
                }
                return ReadBytes(server.Local(sink + "/" + relative));
            };
            if (c.source == SRC_FILE) {
                EXPECT_TRUE(arrived(c.target == DST_FILE ? "named.bin" : "file.bin") == fileBytes) << t.observer.Describe();
                EXPECT_EQ(t.operation->GetFilesDone(), 1u);
                // A file never becomes a directory on the other side.
                DWORD made = GetFileAttributesA(c.download ? (into / "file.bin").c_str() : server.Local(sink + "/file.bin").c_str());
                EXPECT_TRUE(made == INVALID_FILE_ATTRIBUTES || !(made & FILE_ATTRIBUTE_DIRECTORY));
            } else {
                EXPECT_TRUE(arrived("t/a.bin") == aBytes) << t.observer.Describe();
                EXPECT_TRUE(arrived("t/sub/b.bin") == bBytes) << t.observer.Describe();
                EXPECT_EQ(t.operation->GetFilesDone(), 2u);
            }
        }
    }
}

// While a drag and drop runs, the replace prompt and the transfer-type prompt are held back: the
// operation asks for attention on every tick of its wait and shows nothing; once the drag has
// ended the prompt comes, and its answer is carried out.
TEST_F(FileTransferOperationTest, PromptsWaitForADragToEnd)
{
    Global().m_transferType.Set(0);
    std::vector<std::pair<RealServer, bool>> cases;
    for (const RealServer &server : RealServers())
        for (bool replace : {true, false})
            cases.emplace_back(server, replace);
    for (const auto &[server, replace] : cases) {
        SCOPED_TRACE(server.name);
        SCOPED_TRACE(replace ? "replace prompt" : "transfer-type prompt");
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        FileObject source = remote.Entry(server.dataFolder, server.b1025);
        std::string original = ReadBytes(server.Local(server.dataFolder + "/" + server.b1025));
        LocalFolder local;
        if (replace) {
            ASSERT_TRUE(WriteBytes(local / server.b1025, "an older copy"));
        }

        TransferPrompts prompts;
        prompts.replaceAnswers.push_back({IDOK, 1, FALSE});
        prompts.typeAnswers.push_back(2);
        Transfer down;
        down.Download(remote);
        down.request.overwriteAction = replace ? 0 : 1;
        down.request.transferType = replace ? 2 : 0;   // the file's name gives no type
        FileObject target = local.Item();
        down.sources.Add(&source);
        down.destinations.Add(&target);
        int expected = replace ? FileTransferOperation::PROMPT_REPLACE : FileTransferOperation::PROMPT_TRANSFER_TYPE;
        size_t shownDuringDrag = 99;
        bool held = false, waitedTwoTicks = false;
        GetClientApp()->m_dragInProgress = 1;
        down.afterStart = [&](FileTransferOperation &op) {
            held = testenv::pump_until([&] { return op.GetPendingPrompt() == expected; }, 15000);
            // The first request comes when the prompt is held; each tick of the wait asks again.
            waitedTwoTicks = testenv::pump_until([&] { return down.observer.attention >= 3; }, 15000);
            shownDuringDrag = prompts.replaceShown.size() + prompts.typeShown.size();
            GetClientApp()->m_dragInProgress = 0;
        };
        bool ran = down.Run(remote);
        GetClientApp()->m_dragInProgress = 0;
        ASSERT_TRUE(ran);
        EXPECT_TRUE(held);
        EXPECT_TRUE(waitedTwoTicks);
        EXPECT_EQ(shownDuringDrag, 0u);
        EXPECT_EQ(down.observer.attentionStops, 1);
        EXPECT_EQ(prompts.replaceShown.size(), replace ? 1u : 0u);
        EXPECT_EQ(prompts.typeShown.size(), replace ? 0u : 1u);
        EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
        EXPECT_TRUE(ReadBytes(local / server.b1025) == original);
        EXPECT_FALSE(down.operation->IsTimerRunning(FileTransferOperation::TIMER_DRAG_WAIT));
    }
}

namespace {

FileObject LocalItem(const LocalFolder &local, const char *name, bool folder)
{
    FileObject item;
    item.SetPath(local.Path().c_str());
    item.SetName(name);
    item.attributes = folder ? FileKind::Directory : 0;
    return item;
}

FileObject RemoteFolder(const char *path, const char *name)
{
    FileObject item;
    item.SetPath(path);
    item.SetName(name);
    item.attributes = FileKind::Directory;
    return item;
}

}  // namespace

// An upload of a folder whose remote directory is missing and cannot be made: refused with 550,
// the folder alone is dropped with its box (none of its files is opened) and the next item is
// stored (the scripted server checks its bytes); any other failure ends the run failed with its
// box, the next item not started.
TEST_F(FileTransferOperationTest, FolderWhoseRemoteDirectoryCannotBeMade)
{
    struct Case {
        const char *scenario;
        int result;
        const char *box;
        bool nextStored;
    };
    for (const Case &c :
         {Case{"xfer-upload-mkd-denied", 0,
               "Permission to create the destination directory was denied by the FTP server.\n\n"
               "This operation is not yet supported by Quillon.\nThe directory will not be transferred.",
               true},
          Case{"xfer-upload-mkd-fails", 2, "Failed to create the destination directory.\n\nThe transfer must be terminated.",
               false}}) {
        SCOPED_TRACE(c.scenario);
        Remote remote(FakePort(c.scenario));
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        ASSERT_TRUE(CreateDirectoryA((local / "tree").c_str(), nullptr));
        ASSERT_TRUE(WriteBytes(local / "tree\\inside.txt", "inside"));
        ASSERT_TRUE(WriteBytes(local / "after.txt", "after"));
        FileObject tree = LocalItem(local, "tree", true), after = LocalItem(local, "after.txt", false);
        FileObject pub = RemoteFolder("/", "pub");
        ::ScriptedPrompts messages({}, IDOK);
        Transfer up;
        up.Upload(remote);
        up.sources.Add(&tree);
        up.sources.Add(&after);
        up.destinations.Add(&pub);
        ASSERT_TRUE(up.Run(remote));
        EXPECT_EQ(up.observer.result, c.result) << up.observer.Describe();
        EXPECT_EQ(BoxTexts(messages), std::vector<std::string>{c.box}) << up.observer.Describe();
        EXPECT_EQ(up.observer.CountLogged("Opening file '" + (local / "tree\\inside.txt") + "'"), 0);
        EXPECT_EQ(up.observer.CountLogged("Opening file '" + (local / "after.txt") + "'"), c.nextStored ? 1 : 0)
            << up.observer.Describe();
        EXPECT_EQ(up.operation->GetFilesDone(), c.nextStored ? 1u : 0u);
        EXPECT_EQ(up.operation->GetItemsRefused(), c.nextStored ? 1u : 0u);
    }
}

// A download of a folder whose listing fails: one that cannot be opened (425) drops that folder
// with its box and the run goes on to its end (the local folder made for it stays, empty); one
// the server breaks off (426 after a line) fails the run with its box, no file of it fetched.
TEST_F(FileTransferOperationTest, FolderWhoseListingFails)
{
    struct Case {
        const char *scenario;
        int result;
        const char *box;
    };
    for (const Case &c : {Case{"xfer-list-unopened", 0, "Failed to open the directory.\n\nThe directory will not be transferred."},
                          Case{"xfer-list-broken", 2, "An error occurred while closing the directory.\nTerminating transfer."}}) {
        SCOPED_TRACE(c.scenario);
        Remote remote(FakePort(c.scenario));
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        FileObject tree = RemoteFolder("/pub", "tree");
        FileObject destination = local.Item();
        ::ScriptedPrompts messages({}, IDOK);
        Transfer down;
        down.Download(remote);
        down.sources.Add(&tree);
        down.destinations.Add(&destination);
        ASSERT_TRUE(down.Run(remote));
        EXPECT_EQ(down.observer.result, c.result) << down.observer.Describe();
        EXPECT_EQ(BoxTexts(messages), std::vector<std::string>{c.box}) << down.observer.Describe();
        EXPECT_EQ(local.Everything(), (std::vector<std::string>{"root\\", "root\\tree\\"}));
        EXPECT_EQ(down.operation->GetFilesDone(), 0u);
    }
}

// A remote folder downloaded where a local file already has its name: the folder cannot be made,
// so it is skipped with its log line and nothing of it is listed (the scripted server answers no
// listing); the file stays as it was. It was taken for the folder before: the listing went on
// and every file of the folder failed to open below a file.
TEST_F(FileTransferOperationTest, FolderWhoseLocalNameIsTakenByAFile)
{
    Remote remote(FakePort("xfer-local-folder-is-file"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ASSERT_TRUE(WriteBytes(local / "tree", "a file"));
    FileObject tree = RemoteFolder("/pub", "tree");
    FileObject destination = local.Item();
    ::ScriptedPrompts messages({}, IDOK);
    Transfer down;
    down.Download(remote);
    down.sources.Add(&tree);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote, 20000));
    EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
    EXPECT_TRUE(messages.requests().empty());
    EXPECT_TRUE(down.observer.Logged("Skipping transfer: directory creation failed for '" + (local / "tree") + "'."))
        << down.observer.Describe();
    EXPECT_EQ(ReadBytes(local / "tree"), "a file");
}

// An upload whose destination is an unresolved link ends the run with its box before anything
// is sent.
TEST_F(FileTransferOperationTest, LinkAsUploadDestinationEndsTheRun)
{
    RealServer server = RealServers()[0];
    {
        Remote remote(server);
        ASSERT_TRUE(remote.LogIn());
        LocalFolder local;
        const std::string name = UniqueName("unsent") + ".txt";
        ASSERT_TRUE(WriteBytes(local / name, "unsent"));
        FileObject sent = LocalItem(local, name.c_str(), false);
        FileObject link;
        link.SetPath("/");
        link.SetName("dangling");
        link.attributes = FileKind::Link;
        ::ScriptedPrompts messages({}, IDOK);
        Transfer up;
        up.Upload(remote);
        up.sources.Add(&sent);
        up.destinations.Add(&link);
        ASSERT_TRUE(up.Run(remote));
        EXPECT_EQ(up.observer.result, 2) << up.observer.Describe();
        EXPECT_EQ(BoxTexts(messages),
                  std::vector<std::string>{"Cannot transfer to an unresolved link (dangling).\n\nTerminating transfer."});
        EXPECT_EQ(messages.requests()[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
        EXPECT_EQ(up.operation->GetFilesDone(), 0u);
        EXPECT_FALSE(Exists(server.Local(server.uploadFolder + "/" + name)));
    }
}

// A download that replaces a file another program holds open (reading, and letting others
// write, but not delete or rename it): the whole file comes, then cannot take the earlier one's
// place; the box names the file and says the earlier one is kept;
// the earlier bytes stay, no temporary file is left beside them, the file counts as refused and
// the run goes on to its end.
TEST_F(FileTransferOperationTest, DownloadThatCannotReplaceItsTarget)
{
    RealServer server = RealServers()[0];
    Remote remote(server);
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    const std::string target = local / server.large;
    ASSERT_TRUE(WriteBytes(target, "earlier"));
    ::ScriptedPrompts messages({}, IDOK);
    Transfer down;
    down.Download(remote);
    down.request.overwriteAction = 1;
    FileObject source = remote.Entry(server.dataFolder, server.large);
    FileObject destination = local.Item();
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    // Another program reads the file and lets others write it, but not delete or rename it.
    HANDLE reader = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(down.Run(remote));
    CloseHandle(reader);
    EXPECT_EQ(down.observer.result, 0) << down.observer.Describe();
    std::vector<std::string> texts = BoxTexts(messages);
    ASSERT_EQ(texts.size(), 1u) << down.observer.Describe();
    const std::string head = "The downloaded file could not replace '" + target + "'.\n\n";
    EXPECT_EQ(texts[0].rfind(head, 0), 0u) << texts[0];
    const std::string tail = "\n\nThe earlier file is kept.";
    ASSERT_GT(texts[0].size(), head.size() + tail.size()) << "the system's reason is shown";
    EXPECT_EQ(texts[0].substr(texts[0].size() - tail.size()), tail);
    EXPECT_EQ(messages.requests()[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
    EXPECT_EQ(ReadBytes(target), "earlier");
    EXPECT_EQ(local.Everything(), (std::vector<std::string>{"root\\", "root\\" + server.large}));
    EXPECT_EQ(down.operation->GetItemsRefused(), 1u);
}

// The same with Confirm File Replace on show (the local file exists): the question is ended, the
// one box says the connection went, and the earlier file stays as it was.
TEST_F(FileTransferOperationTest, LostConnectionClosesTheReplaceQuestion)
{
    Remote remote(FakePort("xfer-closes-during-replace"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ASSERT_TRUE(WriteBytes(local / "file.qqq", "earlier"));
    ::ScriptedPrompts messages({}, IDOK);
    ClosingPrompts prompts;
    prompts.remote = &remote;
    prompts.replace = true;
    FileObject source;
    source.SetPath("/pub");
    source.SetName("file.qqq");
    source.SetSize(100);
    FileObject destination = local.Item();
    Transfer down;
    down.Download(remote);
    down.request.overwriteAction = 0;
    down.sources.Add(&source);
    down.destinations.Add(&destination);
    ASSERT_TRUE(down.Run(remote));
    ExpectEndedByLostConnection(down, prompts, messages);
    EXPECT_EQ(ReadBytes(local / "file.qqq"), "earlier");
    EXPECT_EQ(local.Everything(), (std::vector<std::string>{"root\\", "root\\file.qqq"}));
}

// A file whose data connection cannot be made (the passive-mode reply names a port nobody listens
// on) is skipped with the box that says the remote file could not be opened, not with the
// server's positive passive-mode reply as the reason it refused; the next file is stored.
TEST_F(FileTransferOperationTest, DataConnectionThatCannotBeMadeSkipsTheFile)
{
    Remote remote(FakePort("xfer-passive-port-closed"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    ASSERT_TRUE(WriteBytes(local / "first.txt", "first"));
    ASSERT_TRUE(WriteBytes(local / "second.txt", "second"));
    FileObject first = LocalItem(local, "first.txt", false), second = LocalItem(local, "second.txt", false);
    FileObject pub = RemoteFolder("/", "pub");
    ::ScriptedPrompts messages({}, IDOK);
    Transfer up;
    up.Upload(remote);
    up.sources.Add(&first);
    up.sources.Add(&second);
    up.destinations.Add(&pub);
    ASSERT_TRUE(up.Run(remote));
    EXPECT_EQ(up.observer.result, 0) << up.observer.Describe();
    EXPECT_EQ(BoxTexts(messages),
              std::vector<std::string>{"The remote file could not be opened.\n\nThe file will not be transferred."})
        << up.observer.Describe();
    EXPECT_EQ(messages.requests()[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    EXPECT_TRUE(up.observer.HasStatus("Failed to open file.")) << up.observer.Describe();
    EXPECT_EQ(up.operation->GetItemsRefused(), 1u);
    EXPECT_EQ(up.operation->GetFilesDone(), 1u);
    EXPECT_TRUE(up.observer.HasStatus("File transfer completed.")) << up.observer.Describe();
}

// An upload whose data connection the server resets while the client is still sending (it read
// nothing), then 426: the run fails with the server's reply in its box, never as completed.
TEST_F(FileTransferOperationTest, UploadResetByTheServerFails)
{
    Remote remote(FakePort("xfer-upload-data-reset"));
    ASSERT_TRUE(remote.LogIn());
    LocalFolder local;
    // More than the sockets' buffers hold: the client is still sending when the reset comes.
    ASSERT_TRUE(WriteBytes(local / "big.bin", std::string(8 << 20, 'u')));
    FileObject big = LocalItem(local, "big.bin", false);
    FileObject pub = RemoteFolder("/", "pub");
    ::ScriptedPrompts messages({}, IDOK);
    Transfer up;
    up.Upload(remote);
    up.sources.Add(&big);
    up.destinations.Add(&pub);
    ASSERT_TRUE(up.Run(remote));
    EXPECT_EQ(up.observer.result, 2) << up.observer.Describe();
    EXPECT_EQ(BoxTexts(messages), std::vector<std::string>{"File transfer terminated by server abnormally.\n\n"
                                                           "426 Failure writing network stream."})
        << up.observer.Describe();
    EXPECT_TRUE(up.observer.Logged("Opening file '" + (local / "big.bin") + "' for upload as '/pub/big.bin'."))
        << up.observer.Describe();
    EXPECT_FALSE(up.observer.HasStatus("File transfer completed.")) << up.observer.Describe();
}
