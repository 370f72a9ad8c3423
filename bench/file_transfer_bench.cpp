// file_transfer_bench.exe <port> <mode> <source> <destination> [receive-buffer send-buffer]
//
// Times one FileTransferOperation against the FTP server on 127.0.0.1:<port> (anonymous login,
// binary, passive, overwrite without asking), driven as the client drives it: created with a
// request, started, and pumped until OperationFinished. Modes:
//   down       <source> a remote file ("/big.bin"), <destination> a local folder
//   up         <source> a local file, <destination> a remote folder ("/incoming")
//   tree-down  <source> a remote directory ("/tree"), <destination> a local folder
//   tree-up    <source> a local directory, <destination> a remote folder
// With [receive-buffer send-buffer] the global "Receive Buffer Size" and "Send Buffer Size" are
// set (-1: system default, which lets the operation choose). Prints bytes, files, seconds from
// Start to OperationFinished, MB/s (10^6 bytes per second), files per second, the result, and
// the process's peak working set (to show memory flat whatever the file size).
// Driven by file_transfer_bench.sh.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include "client/client_app.h"
#include "config/global_configuration.h"
#include "framework/prompt_hook.h"
#include "framework/socket_init.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/file_transfer_operation.h"
#include "ftp/ops/ftp_connection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const DWORD TransferLimitMs = 30 * 60 * 1000;   // a stalled run fails instead of hanging

struct BenchObserver : OperationObserver {
    bool finished = false;
    int result = -1;
    TransferOperationRequest record;
    std::string lastStatus, lastLog;

    void SetStatusText(LPCSTR text) override { lastStatus = text; }
    void LogLines(const LineEntry *lines, int count, int) override
    {
        if (count > 0)
            lastLog.assign(lines[count - 1].text, size_t(lines[count - 1].length));
    }
    void UpdateProgress(BOOL) override {}
    void UpdateElapsed() override {}
    void RequestAttention(BOOL) override {}
    void OperationFinished(const TransferOperationRequest &request, int r) override
    {
        finished = true;
        result = r;
        record = request;
    }
};

// "/a/b" -> path "/a", name "b"; "/b" -> path "/", name "b".
FileObject RemoteItem(const std::string &path, DWORD attributes)
{
    FileObject item;
    size_t slash = path.rfind('/');
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    item.SetPath(folder.c_str());
    item.SetName(path.substr(slash + 1).c_str());
    item.attributes = attributes;
    return item;
}

// "C:\a\b" -> path "C:\a", name "b".
FileObject LocalItem(const std::string &path)
{
    FileObject item;
    size_t slash = path.rfind('\\');
    item.SetPath(path.substr(0, slash).c_str());
    item.SetName(path.substr(slash + 1).c_str());
    DWORD attributes = GetFileAttributesA(path.c_str());
    item.attributes = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ? FileKind::Directory : 0;
    return item;
}

bool Pump(const BenchObserver &observer)
{
    ULONGLONG end = GetTickCount64() + TransferLimitMs;
    while (!observer.finished) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (observer.finished)
            break;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: file_transfer_bench.exe <port> down|up|tree-down|tree-up <source> <destination> "
                             "[receive-buffer send-buffer]\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    std::string mode = argv[2], source = argv[3], destination = argv[4];
    bool download = mode == "down" || mode == "tree-down";
    bool tree = mode.rfind("tree-", 0) == 0;

    // A message box would wait for a user: print it and answer as OK would.
    SetPromptHandler([](const PromptRequest &request) {
        std::printf("message: %s\n", static_cast<LPCSTR>(request.text));
        return request.type & MB_YESNO ? IDYES : IDOK;
    });
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0 || !AfxSocketInit()) {
        std::fprintf(stderr, "Windows Sockets did not start\n");
        return 1;
    }
    std::string company = "QuillonBench-" + std::to_string(GetCurrentProcessId());
    int rc = 1;
    {
        ClientApp app("Quillon");
        app.SetRegistryKey(company.c_str());
        if (!app.CreateGlobalConfiguration()) {
            std::fprintf(stderr, "no global configuration\n");
            return 1;
        }
        GlobalConfiguration &global = *app.GetGlobalConfiguration();
        global.m_retryAttempts.Set(0);
        global.m_useFirewall.Set(0);
        if (argc == 7) {
            global.m_receiveBufferSize.Set(std::atoi(argv[5]));
            global.m_sendBufferSize.Set(std::atoi(argv[6]));
        }

        SessionConfiguration config;
        config.m_name = "bench";
        config.m_hostAddress = "127.0.0.1";
        config.m_useSpecifiedHostPort = 1;
        config.m_hostPort = port;
        config.m_userName = "anonymous";
        config.m_password = "bench@example.org";
        config.m_promptForUserName = 0;
        config.m_promptForPassword = 0;
        ConnectionSession session(config);

        FileObject sourceItem = download ? RemoteItem(source, tree ? FileKind::Directory : 0) : LocalItem(source);
        FileObject destinationItem = download ? LocalItem(destination) : RemoteItem(destination, FileKind::Directory);
        CPtrArray sources, destinations;
        sources.Add(&sourceItem);
        destinations.Add(&destinationItem);
        TransferOperationRequest request;
        if (download)
            request.sourceSession = &session;
        else
            request.destinationSession = &session;
        request.sourceItems = &sources;
        request.destinationItems = &destinations;
        request.transferType = 2;
        request.overwriteAction = 1;

        BenchObserver observer;
        FileTransferOperation operation;
        if (!operation.Create(request)) {
            std::fprintf(stderr, "Create failed\n");
            return 1;
        }
        operation.SetObserver(&observer);
        LARGE_INTEGER frequency, start, stop;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        operation.Start();
        bool ended = Pump(observer);
        QueryPerformanceCounter(&stop);
        double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        ULONGLONG bytes = operation.GetBytesMoved64();
        DWORD files = operation.GetFilesDone();
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof memory;
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        if (!ended)
            std::printf("%s did not end: %s\n", mode.c_str(), observer.lastStatus.c_str());
        std::printf("%s %llu bytes %lu files %.3f s %.1f MB/s %.1f files/s result %d\n", mode.c_str(),
                    static_cast<unsigned long long>(bytes), static_cast<unsigned long>(files), seconds,
                    seconds > 0 ? double(bytes) / seconds / 1e6 : 0.0, seconds > 0 ? files / seconds : 0.0, observer.result);
        std::printf("memory peak working set %lu KiB, peak pagefile %lu KiB\n",
                    static_cast<unsigned long>(memory.PeakWorkingSetSize >> 10),
                    static_cast<unsigned long>(memory.PeakPagefileUsage >> 10));
        if (observer.result != 0)
            std::printf("last status: %s\nlast log: %s\n", observer.lastStatus.c_str(), observer.lastLog.c_str());
        Connection *connection = download ? observer.record.sourceConnection : observer.record.destinationConnection;
        if (connection) {
            connection->Disconnect(1);
            delete connection;
        }
        rc = ended && observer.result == 0 ? 0 : 1;
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + company).c_str());
    return rc;
}
