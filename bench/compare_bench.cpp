// compare_bench.exe <address> <port> <local-folder> <remote-folder> [runs]
//
// Times the compare operation of a local folder (a Windows path) against a folder of the FTP
// server at <address>:<port> (account quillftp / quillpass, the fixture's vsftpd), from the
// start of the run to its end: connecting, logging in, reading every local folder, listing
// every remote folder, merging the entries, SIZE for every file on both sides (in batches, the
// commands of a batch sent back to back). Prints, per run, the seconds, the rows reported,
// the files counted, and the process's peak working set. Driven by compare_bench.sh, which also
// times lftp's mirror --dry-run on the same trees.
#include <windows.h>
#include <psapi.h>

#include "client/client_app.h"
#include "compare_item.h"
#include "compare_operation.h"
#include "config/global_configuration.h"
#include "connection_session.h"
#include "framework/prompt_hook.h"
#include "framework/socket_init.h"
#include "ftp_connection.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Sessions : public CompareSessions {
public:
    explicit Sessions(const SessionConfiguration &config) : session(config) {}
    ConnectionSession *LookupSession(DWORD handle) override { return handle == 1 ? &session : nullptr; }
    BOOL OpenSession(LPCSTR, DWORD &handle, ConnectionSession *&out, FTPConnection *&connection) override
    {
        handle = 1;
        out = &session;
        connection = nullptr;
        return TRUE;
    }
    void GiveBack(DWORD, FTPConnection *connection) override
    {
        connection->Disconnect(1);
        delete connection;
    }
    ConnectionSession session;
};

class Observer : public OperationObserver {
public:
    unsigned long rows = 0;
    bool finished = false;
    unsigned long boxes = 0;
    void AddCompareItem(void *) override { ++rows; }
    void CompareStopped() override { finished = true; }
    void SetStatusText(LPCSTR) override {}
    void LogLines(const LineEntry *, int, int) override {}
    void UpdateProgress(BOOL) override {}
    void UpdateElapsed() override {}
    void RequestAttention(BOOL) override {}
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: compare_bench.exe <address> <port> <local-folder> <remote-folder> [runs]\n");
        return 2;
    }
    int runs = argc > 5 ? std::atoi(argv[5]) : 1;
    AfxSocketInit();
    std::string company = "CompareBench-" + std::to_string(GetCurrentProcessId());
    ClientApp app("Quillon");
    app.SetRegistryKey(company.c_str());
    app.CreateGlobalConfiguration();
    app.GetGlobalConfiguration()->m_retryAttempts.Set(0);
    // Every file on both sides is sized in its transfer type: binary, so that no prompt asks.
    app.GetGlobalConfiguration()->m_transferType.Set(2);
    // A message box would stop the run: each is counted and answered at once.
    unsigned long boxes = 0;
    SetPromptHandler([&](const PromptRequest &request) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", static_cast<LPCSTR>(request.text));
        return IDOK;
    });

    SessionConfiguration config;
    config.m_name = "bench";
    config.m_hostAddress = argv[1];
    config.m_useSpecifiedHostPort = 1;
    config.m_hostPort = std::atoi(argv[2]);
    config.m_userName = "quillftp";
    config.m_password = "quillpass";
    config.m_promptForUserName = 0;
    config.m_promptForPassword = 0;
    config.m_promptForAccount = 1;

    SynchronizeProfile profile;
    SynchronizeItem item;
    item.m_name = "bench";
    SynchronizeSource source;
    source.m_fileObjectPath = argv[3];
    SynchronizeTarget target;
    target.m_sessionPath = "/bench";
    target.m_fileObjectPath = argv[4];
    item.m_sources.Add(source);
    item.m_targets.Add(target);
    profile.m_items.Add(item);

    int status = 0;
    for (int run = 0; run < runs; ++run) {
        Sessions sessions(config);
        Observer observer;
        CompareOperation op(&sessions);
        if (!op.Create(profile)) {
            std::fprintf(stderr, "Create failed\n");
            return 1;
        }
        op.SetObserver(&observer);
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        op.Start();
        ULONGLONG limit = GetTickCount64() + 10 * 60 * 1000;
        MSG msg;
        while (!observer.finished && GetTickCount64() < limit) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            }
        }
        QueryPerformanceCounter(&end);
        if (!observer.finished) {
            std::fprintf(stderr, "the comparison did not end\n");
            status = 1;
            break;
        }
        double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        std::printf("compare run %d: %.3f s, %lu rows, %lu files counted\n", run + 1, seconds, observer.rows,
                    static_cast<unsigned long>(op.GetFilesCounted()));
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("peak working set %.1f MiB, message boxes %lu\n", double(memory.PeakWorkingSetSize) / 1048576.0, boxes);
    SetPromptHandler(nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + company).c_str());
    return status;
}
