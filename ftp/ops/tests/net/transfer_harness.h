// Harness of the local-remote transfer tests: a logged-in session on a real server (vsftpd,
// proftpd) or a scenario of the scripted server, an observer that records what the operation
// reported, scripted answers for the transfer prompts, local folders and byte helpers, and one
// call that runs a FileTransferOperation to its end.
#pragma once

#include "../common/recording_observer.h"
#include "connection_harness.h"

#include "file_transfer_operation.h"
#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"
#include "testing/files.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <random>

namespace xfertest {

using namespace opsnet;

// The remote folder of a real server's data files and of uploads, and the names of its data files.
struct ServerFiles {
    std::string dataFolder;     // remote
    std::string uploadFolder;   // remote, writable
    std::string empty, b1023, b1024, b1025, large, text;
};

// A real server of the fixture (its name, port, account and root folder) and its files.
struct RealServer : loopback::LoginServer, ServerFiles {};

inline RealServer MakeRealServer(const char *name, const std::string &user, const std::string &password,
                                 const ServerFiles &files)
{
    RealServer server;
    server.name = name;
    server.port = ServerPort(name);
    server.user = user;
    server.password = password;
    server.home = testenv::fixture_dir(Fixture) + "\\" + name + "\\home";
    static_cast<ServerFiles &>(server) = files;
    return server;
}

inline std::vector<RealServer> RealServers()
{
    std::vector<RealServer> servers;
    servers.push_back(MakeRealServer("vsftpd-login", "quillftp", "quillpass",
                                     {"/data", "/upload", "size-0", "size-1023", "size-1024", "size-1025", "large.bin",
                                      "text-lf.txt"}));
    std::ifstream credentials(testenv::fixture_dir(Fixture) + "\\proftpd\\credentials");
    std::string user, password;
    if (credentials >> user >> password)
        servers.push_back(MakeRealServer("proftpd", user, password,
                                         {"/data", "/", "empty.bin", "1023.bin", "1024.bin", "1025.bin", "large.bin",
                                          "lf.txt"}));
    else
        ADD_FAILURE() << "no proftpd credentials";
    return servers;
}

inline std::string ReadBytes(const std::string &path)
{
    return testenv::read_file(path);
}

inline bool WriteBytes(const std::string &path, const std::string &bytes)
{
    return testenv::write_file(path, bytes);
}

inline std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string out(n, '\0');
    for (char &c : out)
        c = char(generator() & 0xFF);
    return out;
}

inline bool Exists(const std::string &path)
{
    return testenv::file_exists(path);
}

inline std::string UniqueName(const char *prefix)
{
    static int counter = 0;
    return std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

// A fresh local folder under the temporary folder, removed with its contents at the end.
class LocalFolder {
public:
    LocalFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        m_parent = std::string(temp) + UniqueName("xfer");
        m_path = m_parent + "\\root";
        CreateDirectoryA(m_parent.c_str(), nullptr);
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~LocalFolder() { testenv::remove_tree(m_parent); }
    LocalFolder(const LocalFolder &) = delete;
    LocalFolder &operator=(const LocalFolder &) = delete;

    // The folder the user chose; its parent (which the transfer must never touch).
    const std::string &Path() const { return m_path; }
    const std::string &Parent() const { return m_parent; }
    std::string operator/(const std::string &relative) const { return m_path + "\\" + relative; }
    // The folder as a destination or source item (path: its parent, name: "root").
    FileObject Item() const
    {
        FileObject item;
        item.SetPath(m_parent.c_str());
        item.SetName("root");
        item.attributes = FileKind::Directory;
        return item;
    }
    // The relative names of everything below the parent (folders end with "\").
    std::vector<std::string> Everything() const
    {
        std::vector<std::string> out;
        Walk(m_parent, "", out);
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    static void Walk(const std::string &folder, const std::string &prefix, std::vector<std::string> &out)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                out.push_back(prefix + name + "\\");
                Walk(folder + "\\" + name, prefix + name + "\\", out);
            } else {
                out.push_back(prefix + name);
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }

    std::string m_parent, m_path;
};

// What the operation reported.
using Observer = opstest::RecordingObserver;

// Scripted answers for the transfer prompts (and the login prompts of the base).
struct TransferPrompts : opstest::ScriptedPrompts {
    struct Replace {
        int result;
        int choice;
        BOOL toAll;
    };
    std::deque<Replace> replaceAnswers;
    std::vector<ReplacePrompt> replaceShown;
    std::deque<int> typeAnswers;   // the type chosen (1 or 2); 0 cancels
    bool typeForAll = false;       // answers "use this type for all unknown types"
    std::vector<std::string> typeShown;
    std::deque<int> unverifiedAnswers;

    int AskFileReplace(ReplacePrompt &prompt) override
    {
        replaceShown.push_back(prompt);
        if (replaceAnswers.empty())
            return IDCANCEL;
        Replace a = replaceAnswers.front();
        replaceAnswers.pop_front();
        prompt.choice = a.choice;
        prompt.toAll = a.toAll;
        return a.result;
    }
    int AskTransferType(TransferTypePrompt &prompt) override
    {
        typeShown.push_back(static_cast<LPCSTR>(prompt.fileName));
        if (typeAnswers.empty() || typeAnswers.front() == 0)
            return IDCANCEL;
        prompt.transferType = typeAnswers.front();
        prompt.useForAll = typeForAll;
        typeAnswers.pop_front();
        return IDOK;
    }
    int AskUnverifiedReplace(LPCSTR, BOOL &toAll) override
    {
        toAll = FALSE;
        if (unverifiedAnswers.empty())
            return IDCANCEL;
        int a = unverifiedAnswers.front();
        unverifiedAnswers.pop_front();
        return a;
    }
};

// A logged-in session; its connection is lent to the operations and taken back after each.
struct Remote : Live {
    explicit Remote(int port, const std::string &user = "bob", const std::string &password = "secret")
        : Live(LoopbackSession(port, user.c_str(), password.c_str()))
    {
        session.m_configuration.m_quickConnect = 1;   // nothing is written to a session database
    }
    explicit Remote(const RealServer &server) : Remote(server.port, server.user, server.password) {}

    void TakeBack() { if (slot) slot->SetCallback(reinterpret_cast<DWORD_PTR>(&recorder), &EventRecorder::Callback); }
    FtpResult MakeDirectory(const std::string &path)
    {
        TakeBack();
        return Run(slot->MakeDirectory(path.c_str()), ConnectionEvent::DirectoryMade);
    }
    FtpResult Site(const std::string &text)
    {
        TakeBack();
        return Run(Connection()->Site(text.c_str()), ConnectionEvent::SiteDone);
    }
    // Stores the bytes as a remote file (binary).
    FtpResult Store(const std::string &path, const std::string &bytes = std::string())
    {
        TakeBack();
        FtpResult started = Run(Connection()->OpenTransfer(TRANSFER_UPLOAD, path.c_str(), nullptr), ConnectionEvent::TransferStarted);
        if (started != FTP_OK)
            return started;
        size_t sent = 0;
        while (sent < bytes.size()) {
            int count = 0;
            FtpResult r = Connection()->WriteData(bytes.data() + sent, int(bytes.size() - sent), &count);
            sent += size_t(count);
            if (r == FTP_PENDING)
                testenv::pump_for(10);
            else if (r != FTP_OK)
                return r;
        }
        return Run(slot->EndTransfer() == FTP_OK ? FTP_PENDING : FTP_E_FAILED, ConnectionEvent::TransferDone);
    }
    // The entries of a remote folder as the client holds them (path set to the folder).
    std::vector<FileObject> List(const std::string &folder)
    {
        TakeBack();
        std::vector<FileObject> items;
        if (Run(slot->List(LIST_ALL, folder.c_str()), ConnectionEvent::ListingDone) != FTP_OK)
            return items;
        FileObject item;
        for (;;) {
            FtpResult next = slot->NextEntry(&item);
            if (next == FTP_PENDING) {
                testenv::pump_for(20);
                continue;
            }
            if (next == FTP_OK) {
                item.SetPath(folder.c_str());
                if (std::string(item.GetName()) != "." && std::string(item.GetName()) != "..")
                    items.push_back(item);
            } else if (next != FTP_E_LISTING_LINE) {
                break;
            }
        }
        slot->DiscardListing();
        return items;
    }
    // One entry of a remote folder, by name; a FileObject named "(missing)" when not found.
    FileObject Entry(const std::string &folder, const std::string &name)
    {
        for (const FileObject &item : List(folder))
            if (name == item.GetName())
                return item;
        FileObject none;
        none.SetName("(missing)");
        return none;
    }
};

// One request and its run to the end.
struct Transfer {
    TransferOperationRequest request;
    CPtrArray sources, destinations;
    Observer observer;
    std::unique_ptr<FileTransferOperation> operation;
    // Runs after Start, before waiting (a test may act on the running operation).
    std::function<void(FileTransferOperation &)> afterStart;

    Transfer()
    {
        request.transferType = 2;
        request.rememberedType = -1;
        request.overwriteAction = 1;
    }
    void Download(Remote &remote) { request.sourceSession = &remote.session; request.sourceConnection = remote.Connection(); }
    void Upload(Remote &remote) { request.destinationSession = &remote.session; request.destinationConnection = remote.Connection(); }

    // Creates, starts and waits for OperationFinished; the connection goes back to the remote's
    // slot (null when the operation destroyed it).
    ::testing::AssertionResult Run(Remote &remote, DWORD limitMs = 60000)
    {
        request.sourceItems = &sources;
        request.destinationItems = &destinations;
        operation = std::make_unique<FileTransferOperation>();
        if (!operation->Create(request))
            return ::testing::AssertionFailure() << "Create failed";
        operation->SetObserver(&observer);
        operation->Start();
        if (afterStart)
            afterStart(*operation);
        bool ended = testenv::pump_until([&] { return observer.Ended(); }, limitMs);
        remote.slot = request.sourceSession ? observer.finished.sourceConnection : observer.finished.destinationConnection;
        if (!ended) {
            remote.slot = request.sourceSession ? request.sourceConnection : request.destinationConnection;
            operation.reset();
            return ::testing::AssertionFailure() << "the transfer did not end\n" << observer.Describe();
        }
        testenv::pump_for(50);   // a second OperationFinished would show here
        return ::testing::AssertionSuccess();
    }
};

class TransferTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Global().m_enableTransferLog.Set(0);
    }
};

}  // namespace xfertest
