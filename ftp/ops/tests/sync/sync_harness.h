// Harness of the tests against the ftp-ops-sync fixture: the servers' addresses, ports and
// folders, sessions on them, a local and a served tree of timed files made for each test, an
// observer that records what an operation reported, comparison rows by path, and file helpers
// for the served folders (the tests read and write them directly).
#pragma once

#include "../common/recording_observer.h"
#include "../ops_test_support.h"
#include "compare_item.h"
#include "config/synchronize_profile.h"
#include "connection_session.h"
#include "framework/prompt_hook.h"
#include "operation_observer.h"
#include "testing/fixtures.h"
#include "tests/common/loopback_support.h"
#include "transfer_request.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace synctest {

using namespace opstest;

const char *const Fixture = "ftp-ops-sync";

inline std::string ServerDir(const std::string &server)
{
    return testenv::fixture_dir(Fixture) + "\\" + server;
}
inline std::string ServerHome(const std::string &server)
{
    return ServerDir(server) + "\\home";
}

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Two days ago, to the minute: recent enough that the server lists hours and minutes.
inline FILETIME RecentMinute()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    t.QuadPart -= 2ULL * 24 * 3600 * 10000000;
    t.QuadPart -= t.QuadPart % (60ULL * 10000000);
    return FILETIME{t.LowPart, t.HighPart};
}

// A file of the given size and last-write time (minutes from the base).
inline void MakeFile(const std::string &path, size_t size, const FILETIME &base, int minutes)
{
    std::string bytes(size, 'x');
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(size), &written, nullptr);
    ULARGE_INTEGER t;
    t.LowPart = base.dwLowDateTime;
    t.HighPart = base.dwHighDateTime;
    t.QuadPart += ULONGLONG(minutes) * 60 * 10000000;
    FILETIME when = {t.LowPart, t.HighPart};
    SetFileTime(file, nullptr, nullptr, &when);
    CloseHandle(file);
}

// Which of the two folders of a pair an entry of a tree stands in.
enum class Side { Local, Remote, Both };

// A local folder and a folder of the open-source vsftpd, both made for the running test, holding
// folders and files of controlled sizes and last-write times. The tests compare and synchronise
// the two and read and write them directly.
struct SyncTrees {
    struct Folder {
        Side side;
        const char *path;   // under the root; parents before their children
    };
    struct File {
        Side side;
        const char *path;   // under the root
        size_t size;
        int minutes;        // last written, in minutes from `base`
    };

    // The roots "<temp>\<localTag>-<pid>-<test>" and "/compare/<remoteTag><test>" on the server.
    void MakeTrees(const char *localTag, const char *remoteTag, std::vector<Folder> folders, std::vector<File> files)
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        base = RecentMinute();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        local = std::string(temp) + localTag + "-" + std::to_string(GetCurrentProcessId()) + "-" + info->name();
        remoteName = std::string("/compare/") + remoteTag + info->name();
        remote = ServerHome("open-source") + "\\compare\\" + remoteTag + info->name();
        treeFolders = std::move(folders);
        treeFiles = std::move(files);
        for (const std::string &root : {local, remote})
            CreateDirectoryA(root.c_str(), nullptr);
        for (const Folder &folder : treeFolders)
            for (const std::string &root : Roots(folder.side))
                CreateDirectoryA((root + "\\" + folder.path).c_str(), nullptr);
        for (const File &file : treeFiles)
            for (const std::string &root : Roots(file.side))
                MakeFile(root + "\\" + file.path, file.size, base, file.minutes);
    }
    // Every file and folder named, from both sides (a transfer may have copied it over), then the roots.
    void RemoveTrees() const
    {
        if (local.empty())
            return;   // never made
        for (const std::string &root : {local, remote}) {
            for (const File &file : treeFiles)
                DeleteFileA((root + "\\" + file.path).c_str());
            for (auto folder = treeFolders.rbegin(); folder != treeFolders.rend(); ++folder)
                RemoveDirectoryA((root + "\\" + folder->path).c_str());
            RemoveDirectoryA(root.c_str());
        }
    }
    std::vector<std::string> Roots(Side side) const
    {
        if (side == Side::Both)
            return {local, remote};
        return {side == Side::Local ? local : remote};
    }

    FILETIME base;
    std::string local, remote, remoteName;
    std::vector<Folder> treeFolders;
    std::vector<File> treeFiles;
};

// The fixture of the tests on a pair of trees: the trees go when the test ends.
class SyncTreesTest : public AppTest, protected SyncTrees {
protected:
    void TearDown() override
    {
        RemoveTrees();
        AppTest::TearDown();
    }
};

// A session on one of the fixture's real servers (the account of its "credentials" file, "user
// password", or the vsftpd pairs' account), or on a fake server's scenario.
inline SessionConfiguration ServerSession(const std::string &server)
{
    auto trimmed = [](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    };
    std::string address = trimmed(ReadText(ServerDir(server) + "\\address"));
    std::string user = "quillftp", password = "quillpass";
    std::string credentials = trimmed(ReadText(ServerDir(server) + "\\credentials"));
    if (size_t blank = credentials.find(' '); blank != std::string::npos) {
        user = credentials.substr(0, blank);
        password = credentials.substr(blank + 1);
    }
    SessionConfiguration c = LoopbackSession(loopback::PortInFile(ServerDir(server) + "\\port"), user.c_str(), password.c_str());
    c.m_name = server.c_str();
    c.m_hostAddress = address.c_str();
    return c;
}
inline SessionConfiguration FakeSession(const std::string &scenario)
{
    SessionConfiguration c =
        LoopbackSession(loopback::ScenarioPort(testenv::fixture_dir(Fixture) + "\\fake\\ports", scenario));
    c.m_name = scenario.c_str();
    return c;
}

// A profile of one item: a source against a target, each on a saved session or, where the
// session path is "", a local path.
inline SynchronizeProfile OneItemProfile(int type, const char *sourceSession, const std::string &source,
                                         int subdirectories, const char *targetSession, const std::string &target)
{
    SynchronizeProfile profile;
    SynchronizeItem item;
    item.m_name = "item";
    item.m_type = type;
    SynchronizeSource s;
    s.m_sessionPath = sourceSession;
    s.m_fileObjectPath = source.c_str();
    s.m_includeSubdirectories = subdirectories;
    SynchronizeTarget t;
    t.m_sessionPath = targetSession;
    t.m_fileObjectPath = target.c_str();
    item.m_sources.Add(s);
    item.m_targets.Add(t);
    profile.m_items.Add(item);
    return profile;
}

// A remote item: a file or a directory in a folder.
inline FileObject *RemoteItem(const char *folder, const char *name, bool directory, ULONGLONG size = 0)
{
    FileObject *item = new FileObject;
    item->SetPath(folder);
    item->SetName(name);
    item->attributes = directory ? FileKind::Directory : 0;
    item->SetSize(size);
    return item;
}

// A row's path relative to its root, with "\\" between the names (remote rows name theirs with "/").
inline std::string RowPath(TransferNode *node)
{
    CString path;
    CompareItem::GetRelativePath(node, path);
    std::string key = static_cast<LPCSTR>(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

// Rows by their path, one a line.
inline std::string Describe(const std::map<std::string, std::string> &rows)
{
    std::string out;
    for (const auto &row : rows)
        out += "  " + row.first + " = " + row.second + "\n";
    return out;
}

// The message boxes shown, by text.
inline std::vector<std::string> BoxTexts(const ::ScriptedPrompts &prompts)
{
    std::vector<std::string> out;
    for (const PromptRequest &r : prompts.requests())
        out.push_back(static_cast<LPCSTR>(r.text));
    return out;
}

}  // namespace synctest
