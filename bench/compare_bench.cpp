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
#include "config/global_configuration.h"
#include "framework/prompt_hook.h"
#include "framework/socket_init.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compare_bench_util.h"
#include "quillon_bench.h"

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
    benchutil::SetBenchAccount(config, argv[1], argv[2]);
    config.m_promptForAccount = 1;
    const SynchronizeProfile profile = benchutil::BenchProfile(argv[3], argv[4], 0);

    int status = 0;
    for (int run = 0; run < runs; ++run) {
        benchutil::BenchSessions sessions(config);
        benchutil::RowCounter observer;
        CompareOperation op(&sessions);
        if (!op.Create(profile)) {
            std::fprintf(stderr, "Create failed\n");
            return 1;
        }
        op.SetObserver(&observer);
        const double start = benchutil::Now();
        op.Start();
        if (!benchutil::PumpUntil([&] { return observer.finished; }, 10)) {
            std::fprintf(stderr, "the comparison did not end\n");
            status = 1;
            break;
        }
        const double seconds = benchutil::Now() - start;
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
