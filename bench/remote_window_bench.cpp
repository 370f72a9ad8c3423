// remote_window_bench.exe <address> <port> <remote-folder> [runs] [curl-seconds]
//
// The remote window on a server folder of many entries, beside the bare work underneath it, in
// one run (account quillftp / quillpass):
//   - engine: LIST of the folder and every entry taken with NextEntry through one logged-in
//     FTPConnection, from the LIST call to the end of the listing;
//   - window: Quillon's remote window showing the folder, from its Refresh command to the status
//     "<n> entries" with the list filled and painted;
//   - window listing into the cache: the same Refresh with the list pane detached from the
//     document (the tree and log panes stay), so that only the listing into the cache is timed;
//   - window from the cache: the same folder shown again from the cache (no server command), the
//     window's own fill of the list;
//   - bare fill: a report list-view of the list's size filled with the same rows' texts.
// Each is run
// <runs> times (default 3), alternating within each run; best and median are printed, the ratios
// from the medians. curl's time on the same listing (measured by bench/remote_window_bench.sh,
// natively) is printed beside them when given. Goals: listing into the cache at most 1.5x the
// engine, the window's fill at most 2x the bare fill. Run under Wine with a display.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client_app.h"
#include "config/global_configuration.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/frame.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"
#include "remote_document.h"
#include "resource.h"

#include "bench_util.h"
#include "quillon_bench.h"

namespace {

// Pumps until the condition holds; false after 5 minutes.
template <typename Condition>
bool PumpUntil(Condition condition)
{
    return benchutil::PumpUntil(condition, 5);
}

using benchutil::BareFill;
using benchutil::Best;
using benchutil::Median;
using benchutil::Now;
using benchutil::RowTexts;

// The engine alone: one logged-in connection, LIST and NextEntry as the window takes them.
class EngineListing
{
public:
    explicit EngineListing(const SessionConfiguration& config) : m_session(config) {}
    ~EngineListing()
    {
        if (m_connection != nullptr) {
            m_connection->SetCallback(0, nullptr);
            m_connection->Disconnect(1);
            delete m_connection;
        }
    }

    bool LogIn(LPCSTR folder)
    {
        FtpResult result = m_session.EnsureConnected(&m_connection, &EngineListing::Callback,
                                                     reinterpret_cast<DWORD_PTR>(this));
        if (result != 0 && result != FTP_PENDING && (result & 0xE0000000u) != 0xE0000000u)
            return false;
        if (result != 0 && !PumpUntil([&] { return m_loggedIn || m_failed; }))
            return false;
        if (m_failed)
            return false;
        m_changed = false;
        result = Ftp()->ChangeDirectory(folder);
        if (result == 0)
            return true;
        return result == FTP_PENDING && PumpUntil([&] { return m_changed || m_failed; }) && !m_failed;
    }

    // Lists the current folder; the entries counted, -1 on a failure.
    int List()
    {
        m_entries = 0;
        m_done = m_failed = false;
        const FtpResult result = Ftp()->List(m_session.GetListOptions(0x601), nullptr);
        if (result != FTP_PENDING && result != 0)
            return -1;
        if (!PumpUntil([&] { return m_done || m_failed; }) || m_failed)
            return -1;
        return m_entries;
    }

private:
    FTPConnection* Ftp() const { return static_cast<FTPConnection*>(m_connection); }

    static void Callback(DWORD_PTR context, int event, FtpResult result, DWORD_PTR)
    {
        reinterpret_cast<EngineListing*>(context)->OnEvent(event, result);
    }

    void OnEvent(int event, FtpResult result)
    {
        switch (event) {
        case ConnectionEvent::Connect:
            if (result == 0)
                m_loggedIn = true;
            else if ((result & 0xE0000000u) != 0xE0000000u && result != FTP_PENDING)
                m_failed = true;
            break;
        case ConnectionEvent::DirectoryChanged:
            m_changed = true;
            m_failed = result != 0;
            break;
        case ConnectionEvent::ListingStarted:
        case ConnectionEvent::ListingData:
            if (result != 0)
                m_failed = true;
            else
                Drain();
            break;
        case ConnectionEvent::ListingDone:
            Drain();
            m_done = true;
            break;
        default:
            break;
        }
    }

    void Drain()
    {
        FileObject entry;
        for (;;) {
            const FtpResult code = Ftp()->NextEntry(&entry);
            if (code == FTP_E_LISTING_LINE)
                continue;
            if (code != 0)
                break;
            ++m_entries;
        }
    }

    ConnectionSession m_session;
    Connection* m_connection = nullptr;
    bool m_loggedIn = false, m_changed = false, m_done = false, m_failed = false;
    int m_entries = 0;
};

// With REMOTE_WINDOW_BENCH_HEAPS=1: the live blocks of every heap of the process by size, the
// sizes held by at least `least` blocks, to tell whose memory a large folder takes.
void PrintHeapBlocks(int least)
{
    const char* asked = std::getenv("REMOTE_WINDOW_BENCH_HEAPS");
    if (asked == nullptr || std::strcmp(asked, "1") != 0)
        return;
    HANDLE heaps[64];
    const DWORD count = std::min<DWORD>(::GetProcessHeaps(64, heaps), 64);
    std::map<size_t, size_t> sizes, freeBins, freeBytes;
    size_t total = 0, free = 0, uncommitted = 0, largestSize = 0;
    const void* largest = nullptr;
    for (DWORD i = 0; i < count; ++i) {
        PROCESS_HEAP_ENTRY entry = {};
        while (::HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_UNCOMMITTED_RANGE)
                uncommitted += entry.cbData;
            if ((entry.wFlags & (PROCESS_HEAP_ENTRY_BUSY | PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE)) == 0)
            {
                free += entry.cbData;
                if (entry.cbData > largestSize) {
                    largestSize = entry.cbData;
                    largest = entry.lpData;
                }
                size_t bin = 16;
                while (bin < entry.cbData)
                    bin *= 2;
                ++freeBins[bin];
                freeBytes[bin] += entry.cbData;
            }
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) == 0)
                continue;
            ++sizes[entry.cbData];
            total += entry.cbData;
        }
    }
    std::printf("  heap blocks: %.1f MiB in use, %.1f MiB free, %.1f MiB uncommitted in %lu heaps\n", total / 1048576.0,
                free / 1048576.0, uncommitted / 1048576.0, count);
    if (largest != nullptr) {
        // What the largest free block last held: its printable runs at a few places.
        const unsigned char* bytes = static_cast<const unsigned char*>(largest);
        for (size_t at = 4096; at + 512 < largestSize; at += largestSize / 6) {
            std::string text;
            for (size_t i = 0; i < 512; ++i)
                text += (bytes[at + i] >= 32 && bytes[at + i] < 127) ? static_cast<char>(bytes[at + i]) : '.';
            std::printf("    free block at +%zu: %s\n", at, text.c_str());
        }
    }
    for (const auto& bin : freeBins)
        std::printf("    free up to %zu bytes: %zu blocks, %.1f MiB\n", bin.first, bin.second, freeBytes[bin.first] / 1048576.0);
    for (const auto& size : sizes)
        if (size.second >= static_cast<size_t>(least))
            std::printf("    %6zu bytes x %zu\n", size.first, size.second);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: remote_window_bench.exe <address> <port> <remote-folder> [runs] [curl-seconds]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
    const double curlSeconds = argc > 5 ? std::atof(argv[5]) : 0.0;

    benchutil::QuillonInstance quillon;
    ClientApp* app = quillon.Start();
    int status = 1;
    if (app != nullptr) {
        app->GetGlobalConfiguration()->m_retryAttempts.Set(0);
        SessionConfiguration config(1);
        benchutil::SetBenchAccount(config, argv[1], argv[2]);
        config.m_promptForAccount = 0;
        config.m_initialDirectory = argv[3];
        config.m_useInitialDirectory = 1;

        EngineListing engine(config);
        auto* document = dynamic_cast<RemoteDocument*>(app->OpenQuickConnectWindow(config));
        CFrameWnd* frame = nullptr;
        if (document != nullptr) {
            POSITION position = document->GetFirstViewPosition();
            CView* view = position != nullptr ? document->GetNextView(position) : nullptr;
            frame = view != nullptr ? view->GetParentFrame() : nullptr;
        }
        auto* explorer = dynamic_cast<ExplorerFrame*>(frame);
        auto* list = explorer != nullptr ? dynamic_cast<ExplorerListView*>(explorer->GetListView()) : nullptr;
        auto idle = [&] {
            return document->IsSessionReady() && document->GetPendingRequest() == kRequestNone && !document->IsBusy();
        };
        if (list == nullptr || !PumpUntil(idle) || !engine.LogIn(argv[3])) {
            std::fprintf(stderr, "the window or the engine did not reach the folder\n");
        } else {
            explorer->MDIMaximize();
            PumpUntil([] { return true; });
            std::vector<double> engineTimes, windowTimes, listingTimes, cacheTimes, fillTimes;
            int entries = 0, rows = 0;
            std::string status1;
            // Memory first, before any other listing of the run: the window already shows the
            // folder (its first listing), so "before" holds one listing and the peak is that of a
            // Refresh, which keeps the old entries until the new listing is complete. The memory
            // per entry is the slope of "before" between two sizes of the folder.
            const double baseBytes = benchutil::WorkingSetBytes(), basePrivate = benchutil::PrivateBytes();
            frame->SendMessage(WM_COMMAND, ID_VIEW_REFRESH, 0);
            bool ok = PumpUntil(idle);
            const double peakBytes = benchutil::PeakWorkingSetBytes();
            const double heldBytes = benchutil::WorkingSetBytes(), heldPrivate = benchutil::PrivateBytes();
            const int memoryRows = list->GetRowCount();
            PrintHeapBlocks(memoryRows / 2);
            for (int run = 0; run < runs && ok; ++run) {
                auto runEngine = [&] {
                    const double start = Now();
                    entries = engine.List();
                    engineTimes.push_back(Now() - start);
                    return entries > 0;
                };
                auto runWindow = [&] {
                    const double start = Now();
                    frame->SendMessage(WM_COMMAND, ID_VIEW_REFRESH, 0);
                    if (!PumpUntil(idle))
                        return false;
                    ::UpdateWindow(list->GetSafeHwnd());
                    windowTimes.push_back(Now() - start);
                    rows = list->GetRowCount();
                    status1 = static_cast<LPCSTR>(document->GetStatusText());
                    return true;
                };
                // Alternated, so that neither always meets a warmer server or a quieter machine.
                if (run % 2 == 0)
                    ok = runEngine() && runWindow();
                else
                    ok = runWindow() && runEngine();
                if (!ok)
                    break;
                // The listing into the cache alone: the same Refresh with the list detached from
                // the document (and not drawing), so that it takes no rows; shown again after.
                {
                    ::SendMessageA(list->GetSafeHwnd(), WM_SETREDRAW, FALSE, 0);
                    document->RemoveView(list);
                    const double start = Now();
                    document->RefreshFolder();
                    const bool listed = PumpUntil(idle);
                    listingTimes.push_back(Now() - start);
                    document->AddView(list);
                    ::SendMessageA(list->GetSafeHwnd(), WM_SETREDRAW, TRUE, 0);
                    if (!listed) {
                        ok = false;
                        break;
                    }
                }
                // The window's fill alone: the folder shown again from the cache.
                double start = Now();
                document->ShowFolder(document->GetShownFolder(), 4);
                ::UpdateWindow(list->GetSafeHwnd());
                cacheTimes.push_back(Now() - start);

                RECT area;
                ::GetWindowRect(list->GetSafeHwnd(), &area);
                ::MapWindowPoints(nullptr, frame->GetSafeHwnd(), reinterpret_cast<POINT*>(&area), 2);
                fillTimes.push_back(BareFill(frame->GetSafeHwnd(), RowTexts(list->GetSafeHwnd(), rows), area));
                PumpUntil([] { return true; });
            }
            if (ok) {
                const double engineMedian = Median(engineTimes), windowMedian = Median(windowTimes);
                const double cacheMedian = Median(cacheTimes), fillMedian = Median(fillTimes);
                const double listing = Median(listingTimes);
                std::printf("remote window, folder %s: %d entries (engine), %d rows, status \"%s\"; %d runs: best, median\n",
                            argv[3], entries, rows, status1.c_str(), runs);
                std::printf("  engine LIST + NextEntry            %8.3f %8.3f s\n", Best(engineTimes), engineMedian);
                if (curlSeconds > 0)
                    std::printf("  curl, the same listing (native)                %8.3f s\n", curlSeconds);
                std::printf("  window Refresh to list filled      %8.3f %8.3f s\n", Best(windowTimes), windowMedian);
                std::printf("  window Refresh, list detached      %8.3f %8.3f s  (the listing into the cache)\n",
                            Best(listingTimes), listing);
                std::printf("  window shown from the cache (fill) %8.3f %8.3f s\n", Best(cacheTimes), cacheMedian);
                std::printf("  bare list-view fill                %8.3f %8.3f s\n", Best(fillTimes), fillMedian);
                std::printf("  listing into the cache / engine    %8.2f  (goal: at most 1.5)\n", listing / engineMedian);
                std::printf("  window fill / bare fill            %8.2f  (goal: at most 2)\n", cacheMedian / fillMedian);
                if (memoryRows > 0)
                    std::printf("  memory: %.1f MiB before, peak %.1f MiB, held %.1f MiB: %.0f bytes per entry at the peak,"
                                " %.0f held; private memory %.0f bytes per entry held (goal: under 1 KiB beyond the listing's text)\n",
                                baseBytes / 1048576.0, peakBytes / 1048576.0, heldBytes / 1048576.0,
                                (peakBytes - baseBytes) / memoryRows, (heldBytes - baseBytes) / memoryRows,
                                (heldPrivate - basePrivate) / memoryRows);
                status = rows == entries ? 0 : 3;
            }
        }
    }
    quillon.Stop();
    std::fflush(stdout);
    ::ExitProcess(static_cast<UINT>(status));
}
