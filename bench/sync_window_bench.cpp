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
#include "ftp/ops/compare_operation.h"
#include "main_frame.h"
#include "synchronize_frame.h"
#include "synchronize_view.h"
#include "sync_rules.h"

#include "bench_util.h"
#include "compare_bench_util.h"
#include "quillon_bench.h"

namespace {

// Pumps until the condition holds; false after 10 minutes.
template <typename Condition>
bool PumpUntil(Condition condition)
{
    return benchutil::PumpUntil(condition, 10);
}

using benchutil::Median;
using benchutil::Now;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: sync_window_bench.exe <address> <port> <local-folder> <remote-folder> [runs]\n");
        return 2;
    }
    const int runs = argc > 5 ? std::atoi(argv[5]) : 2;

    benchutil::QuillonInstance quillon;
    benchutil::SetValue(quillon.GlobalKey(), "Synchronize ExplorerFrame State", "1,0,-1");
    ClientApp* app = quillon.Start();
    int status = 1;
    if (app != nullptr) {
        app->GetGlobalConfiguration()->m_retryAttempts.Set(0);
        app->GetGlobalConfiguration()->m_transferType.Set(2);
        SessionConfiguration config(0);
        config.m_name = "bench";
        benchutil::SetBenchAccount(config, argv[1], argv[2]);
        config.m_promptForAccount = 0;
        {
            SessionDatabase database;
            database.CreateSession(database.GetRootId(), config, FALSE);
        }
        const SynchronizeProfile profile = benchutil::BenchProfile(argv[3], argv[4], 2);

        auto* main = dynamic_cast<MainFrame*>(app->m_pMainWnd);
        std::vector<double> engineTimes, windowTimes, sortTimes, paintTimes;
        unsigned long engineRows = 0;
        int windowRows = 0;
        status = 0;
        auto runEngine = [&]() {
            benchutil::BenchSessions sessions(config);
            benchutil::RowCounter counter;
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
        if (status == 0) {
            const double engine = Median(engineTimes), window = Median(windowTimes);
            std::printf("runs: %d each, alternated\n", runs);
            std::printf("engine compare: median %.3f s, %lu rows\n", engine, engineRows);
            std::printf("window compare: median %.3f s, %d rows shown and sorted\n", window, windowRows);
            std::printf("  of the window: sort again %.3f s, full repaint %.3f s (medians)\n", Median(sortTimes),
                        Median(paintTimes));
            std::printf("window / engine: %.2fx (goal: at most 1.5x)\n", window / engine);
        }
    }
    quillon.Stop();
    return status;
}
