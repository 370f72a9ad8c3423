// sync_window_bench.exe <address> <port> <local-folder> <remote-folder> [runs]
//
// The synchronize window beside the bare compare operation on the same trees, in one run:
//   - engine: the compare operation with an observer that only counts rows, from its start to
//     its end (connect, log in, read every local folder, list every remote folder, merge);
//   - window: Quillon's synchronize window opened on the same profile (a saved session on the
//     server, account quillftp / quillpass), from the open to "Ready." with every row shown and
//     sorted.
// Each is run <runs> times (default 2), alternating which goes first; the medians are compared.
// After each window run the list's sort and a full repaint are timed on their own, the share of
// the window's extra time they explain. Goal: the window at most 1.5x the engine. Files of
// unknown type go as binary without a question (the global "Transfer Type"). Run under Wine
// with a display (bench/sync_window_bench.sh makes the trees).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/session_database.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/compare_operation.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"
#include "main_frame.h"
#include "synchronize_frame.h"
#include "synchronize_view.h"
#include "sync_rules.h"

#include "bench_util.h"

namespace {

// Pumps until the condition holds; false after 10 minutes.
template <typename Condition>
bool PumpUntil(Condition condition)
{
    return benchutil::PumpUntil(condition, 10);
}

using benchutil::Best;
using benchutil::Median;
using benchutil::Now;
using benchutil::SetDword;
using benchutil::SetValue;

// The engine's sessions: the one saved session, a connection made per run.
class Sessions : public CompareSessions
{
public:
    explicit Sessions(const SessionConfiguration& config) : session(config) {}
    ConnectionSession* LookupSession(DWORD handle) override { return handle == 1 ? &session : nullptr; }
    BOOL OpenSession(LPCSTR, DWORD& handle, ConnectionSession*& out, FTPConnection*& connection) override
    {
        handle = 1;
        out = &session;
        connection = nullptr;
        return TRUE;
    }
    void GiveBack(DWORD, FTPConnection* connection) override
    {
        connection->Disconnect(1);
        delete connection;
    }
    ConnectionSession session;
};

class Counter : public OperationObserver
{
public:
    unsigned long rows = 0;
    bool finished = false;
    void AddCompareItem(void*) override { ++rows; }
    void CompareStopped() override { finished = true; }
    void SetStatusText(LPCSTR) override {}
    void LogLines(const LineEntry*, int, int) override {}
    void UpdateProgress(BOOL) override {}
    void UpdateElapsed() override {}
    void RequestAttention(BOOL) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: sync_window_bench.exe <address> <port> <local-folder> <remote-folder> [runs]\n");
        return 2;
    }
    const int runs = argc > 5 ? std::atoi(argv[5]) : 2;

    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    // Wine reuses process ids: the tick count keeps an earlier run's session database apart.
    const std::string company =
        "CfgBench-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
    const std::string work = std::string(temp) + company;
    ::CreateDirectoryA(work.c_str(), nullptr);
    ::SetCurrentDirectoryA(work.c_str());  // the record engine writes its status log here
    const std::string key = "Software\\" + company + "\\Quillon\\Global";
    SetDword(key, "Connect Dialog on Startup", 0);
    SetValue(key, "Session Database Path", work + "\\Quillon");
    SetValue(key, "Synchronize ExplorerFrame State", "1,0,-1");

    SetPromptHandler([](const PromptRequest& request) {
        std::fprintf(stderr, "box: %s\n", static_cast<LPCSTR>(request.text));
        return IDOK;
    });

    auto* app = new ClientApp("Quillon");
    app->m_companyKey = company.c_str();
    static char program[] = "Quillon.exe";
    static char* arguments[] = { program, nullptr };
    app->m_arguments = [](int& count, char**& values) {
        count = 1;
        values = arguments;
    };
    int status = 1;
    if (app->InitInstance()) {
        app->GetGlobalConfiguration()->m_retryAttempts.Set(0);
        app->GetGlobalConfiguration()->m_transferType.Set(2);
        SessionConfiguration config(0);
        config.m_name = "bench";
        config.m_hostAddress = argv[1];
        config.m_useSpecifiedHostPort = 1;
        config.m_hostPort = std::atoi(argv[2]);
        config.m_userName = "quillftp";
        config.m_password = "quillpass";
        config.m_promptForUserName = 0;
        config.m_promptForPassword = 0;
        config.m_promptForAccount = 0;
        {
            SessionDatabase database;
            database.CreateSession(database.GetRootId(), config, FALSE);
        }
        SynchronizeProfile profile;
        SynchronizeItem item;
        item.m_name = "bench";
        item.m_type = 2;
        SynchronizeSource source;
        source.m_fileObjectPath = argv[3];
        source.m_includeSubdirectories = 1;
        SynchronizeTarget target;
        target.m_sessionPath = "/bench";
        target.m_fileObjectPath = argv[4];
        item.m_sources.Add(source);
        item.m_targets.Add(target);
        profile.m_items.Add(item);

        auto* main = dynamic_cast<MainFrame*>(app->m_pMainWnd);
        std::vector<double> engineTimes, windowTimes, sortTimes, paintTimes;
        unsigned long engineRows = 0;
        int windowRows = 0;
        status = 0;
        auto runEngine = [&]() {
            Sessions sessions(config);
            Counter counter;
            CompareOperation operation(&sessions);
            operation.Create(profile);
            operation.SetObserver(&counter);
            const double start = Now();
            operation.Start();
            if (!PumpUntil([&] { return counter.finished; })) {
                std::fprintf(stderr, "the engine's comparison did not end\n");
                return false;
            }
            engineTimes.push_back(Now() - start);
            engineRows = counter.rows;
            return true;
        };
        auto runWindow = [&]() {
            const double start = Now();
            if (!app->OpenSynchronizeWindow(profile))
                return false;
            auto* frame = main != nullptr ? dynamic_cast<SynchronizeFrame*>(main->MDIGetActive()) : nullptr;
            SynchronizeView* view = frame != nullptr ? frame->GetListView() : nullptr;
            if (view == nullptr ||
                !PumpUntil([&] { return !frame->GetCompareOperation()->IsRunning() && !view->IsBusy(); })) {
                std::fprintf(stderr, "the window's comparison did not end\n");
                return false;
            }
            ::UpdateWindow(view->GetSafeHwnd());
            windowTimes.push_back(Now() - start);
            windowRows = view->GetRowCount();
            // The parts the window adds, each again on its own.
            double mark = Now();
            ::SendMessageA(view->GetSafeHwnd(), LVM_SORTITEMS, syncrules::SortWord(0, 1),
                           reinterpret_cast<LPARAM>(CompareOperation::GetItemComparator()));
            sortTimes.push_back(Now() - mark);
            mark = Now();
            ::InvalidateRect(view->GetSafeHwnd(), nullptr, TRUE);
            ::UpdateWindow(view->GetSafeHwnd());
            paintTimes.push_back(Now() - mark);
            const HWND window = frame->GetSafeHwnd();
            frame->PostMessage(WM_CLOSE, 0, 0);
            PumpUntil([&] { return !::IsWindow(window); });
            return true;
        };
        for (int run = 0; run < runs && status == 0; ++run) {
            // Alternated, so that neither always meets a warmer cache or a quieter machine.
            const bool engineFirst = run % 2 == 0;
            if (!(engineFirst ? runEngine() : runWindow()) || !(engineFirst ? runWindow() : runEngine()))
                status = 1;
        }
        auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            const size_t n = values.size();
            return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        };
        if (status == 0) {
            const double engine = median(engineTimes), window = median(windowTimes);
            std::printf("runs: %d each, alternated\n", runs);
            std::printf("engine compare: median %.3f s, %lu rows\n", engine, engineRows);
            std::printf("window compare: median %.3f s, %d rows shown and sorted\n", window, windowRows);
            std::printf("  of the window: sort again %.3f s, full repaint %.3f s (medians)\n", median(sortTimes),
                        median(paintTimes));
            std::printf("window / engine: %.2fx (goal: at most 1.5x)\n", window / engine);
        }
        if (app->m_pMainWnd != nullptr)
            app->m_pMainWnd->DestroyWindow();
    }
    app->ExitInstance();
    delete app;
    ::RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company).c_str());
    return status;
}
