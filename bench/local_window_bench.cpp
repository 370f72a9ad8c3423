// The local window on a folder of 10,000 files, beside the bare work underneath it, in one run:
//   - window: LocalDocument::Navigate from the call until every pane has painted (the shell
//     enumerations, the tree's folders, the rows' texts and the list control's inserts), and of
//     that the shown folder's listing into the cache and its fill of the views, as the document times them;
//   - bare enumeration: IShellFolder::EnumObjects over the same folder with the attributes the
//     window asks for (file system, file-system ancestor) per child;
//   - bare directory read: FindFirstFileEx/FindNextFile over the folder, the read a sort by size
//     or date makes for exact sizes and times (a name-order listing reads only the shown rows'
//     facts, one by one);
//   - bare fill: a report list-view control of the same size filled with the same rows' texts;
//   - re-sort: a click on the Size header of the filled window (the local order).
// Each is run <runs> times (default 3), the four alternating within each run; the best and the
// median of each are printed, the ratios from the medians. Goals: the folder's listing at most
// 1.5x the bare enumeration, its fill at most 2x the bare fill, re-sort under the listing.
//
// Run under Wine with a display (bench/local_window_bench.sh):
//   local_window_bench.exe [files] [runs]
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "client_app.h"
#include "config/global_configuration.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_document.h"
#include "local_document.h"
#include "shell_item.h"

#include "bench_util.h"
#include "quillon_bench.h"

namespace {

using benchutil::BareFill;
using benchutil::Best;
using benchutil::Median;
using benchutil::Now;
using benchutil::Pump;
using benchutil::RowTexts;
using benchutil::SetValue;

// The shell enumeration alone, with the two attribute bits per child; the children counted.
int BareEnumeration(const std::string& folder)
{
    ShellItem* item = CreateLocalItemFromPath(folder.c_str());
    IShellFolder* shellFolder = BindShellFolder(item);
    int count = 0;
    IEnumIDList* children = nullptr;
    if (shellFolder != nullptr &&
        shellFolder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &children) == S_OK) {
        LPITEMIDLIST id = nullptr;
        ULONG fetched = 0;
        while (children->Next(1, &id, &fetched) == S_OK && fetched == 1) {
            SFGAOF bits = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
            LPCITEMIDLIST child = id;
            if (SUCCEEDED(shellFolder->GetAttributesOf(1, &child, &bits)) && bits != 0)
                ++count;
            ::CoTaskMemFree(id);
        }
        children->Release();
    }
    if (shellFolder != nullptr)
        shellFolder->Release();
    if (item != nullptr)
        item->Release();
    return count;
}

// The folder's directory entries read once, as the listing reads them for the rows' exact
// sizes and times (the shell's ids round both); the entries counted.
int BareDirectoryRead(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileExA((folder + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    int count = 0;
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        ++count;
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    benchutil::QuillonInstance quillon;
    const std::string work = quillon.WorkFolder();
    const std::string folder = work + "\\files";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "\\file%05d.%s", i, (i % 3) == 0 ? "txt" : (i % 3) == 1 ? "dat" : "bin");
        HANDLE file = ::CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ::WriteFile(file, name, static_cast<DWORD>(i % 50), &written, nullptr);
        ::CloseHandle(file);
    }

    SetValue(quillon.GlobalKey(), "Initial Local Folder", "\\\\\\\\\\D");  // start on My Computer
    ClientApp* app = quillon.Start();
    int status = 1;
    if (app != nullptr) {
        Pump();
        auto* document = dynamic_cast<LocalDocument*>(app->GetLocalDocument());
        auto* list = document != nullptr && document->GetFrame() != nullptr
                         ? dynamic_cast<ExplorerListView*>(document->GetFrame()->GetListView())
                         : nullptr;
        if (list != nullptr) {
            document->GetFrame()->MDIMaximize();
            Pump();
            std::vector<double> windowTimes, enumerationTimes, fillTimes, sortTimes, listingTimes, ownFillTimes, readTimes;
            int rows = 0, enumerated = 0;
            // Memory first, before any other listing of the folder: the working set of the window
            // showing it and sorted by size, and the peak on the way, against the window before.
            const double baseBytes = benchutil::WorkingSetBytes(), basePrivate = benchutil::PrivateBytes();
            document->Navigate(folder.c_str());
            list->ClickColumn(1);
            Pump();
            const double peakBytes = benchutil::PeakWorkingSetBytes();
            const double heldBytes = benchutil::WorkingSetBytes(), heldPrivate = benchutil::PrivateBytes();
            const int memoryRows = list->GetRowCount();
            list->ClickColumn(0);
            for (int run = 0; run < runs; ++run) {
                document->Navigate("\\\\\\\\\\D");  // away, so that each run lists afresh
                Pump();
                double start = Now();
                document->Navigate(folder.c_str());
                // Every pane painted: the tree's paint counts whether it comes during the fill or after.
                ::RedrawWindow(document->GetFrame()->GetSafeHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                windowTimes.push_back(Now() - start);
                listingTimes.push_back(document->GetLastEnumerationSeconds());
                ownFillTimes.push_back(document->GetLastFillSeconds());
                rows = list->GetRowCount();

                start = Now();
                enumerated = BareEnumeration(folder);
                enumerationTimes.push_back(Now() - start);

                start = Now();
                BareDirectoryRead(folder);
                readTimes.push_back(Now() - start);

                start = Now();
                list->ClickColumn(1);
                ::UpdateWindow(list->GetSafeHwnd());
                sortTimes.push_back(Now() - start);
                list->ClickColumn(0);  // back to the name order: every run's listing is the default one

                RECT area;
                ::GetWindowRect(list->GetSafeHwnd(), &area);
                ::MapWindowPoints(nullptr, document->GetFrame()->GetSafeHwnd(), reinterpret_cast<POINT*>(&area), 2);
                fillTimes.push_back(
                    BareFill(document->GetFrame()->GetSafeHwnd(), RowTexts(list->GetSafeHwnd(), rows), area));
                Pump();
            }
            // Where the window's time goes: each of the shell's per-item answers over the folder.
            {
                ShellItem* shown = CreateLocalItemFromPath(folder.c_str());
                std::vector<ShellItem*> items;
                double t = Now();
                EnumerateShellFolder(shown, items);
                std::printf("  parts: enumerate %.3f", Now() - t);
                // Exact facts: a page of rows one by one (per row), then the rest in one scan.
                const size_t page = items.size() < 100 ? items.size() : 100;
                t = Now();
                for (size_t i = 0; i < page; ++i)
                    items[i]->LoadFindData();
                std::printf(", find data per row %.6f", page != 0 ? (Now() - t) / static_cast<double>(page) : 0.0);
                t = Now();
                ReadFolderFindData(items);
                std::printf(", the rest in one scan %.3f", Now() - t);
                t = Now();
                for (ShellItem* item : items)
                    item->IsLink();
                std::printf(", link bit %.3f", Now() - t);
                t = Now();
                for (ShellItem* item : items)
                    item->GetIconIndex();
                std::printf(", icons %.3f", Now() - t);
                t = Now();
                for (ShellItem* item : items)
                    item->GetTypeName();
                std::printf(", types %.3f", Now() - t);
                t = Now();
                CString name;
                for (ShellItem* item : items)
                    item->GetDisplayName(name, SHGDN_INFOLDER);
                std::printf(", display names %.3f s\n", Now() - t);
                DeleteItemArray(items);
                shown->Release();
                // The tree's rows: each folder of the temporary folder (an ancestor the navigate
                // lists), its row texts against the shell's icon look-up per folder alone.
                ShellItem* ancestor = CreateLocalItemFromPath(temp);
                if (ancestor != nullptr && EnumerateShellFolder(ancestor, items, nullptr, true) && !items.empty()) {
                    t = Now();
                    for (ShellItem* item : items) {
                        SHFILEINFOA info = {};
                        ::SHGetFileInfoA(reinterpret_cast<LPCSTR>(item->GetIdList()), 0, &info, sizeof(info),
                                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
                    }
                    const double shellIcons = Now() - t;
                    t = Now();
                    ItemInfo info;
                    for (ShellItem* item : items)
                        FillLocalRowTexts(item, info, false);
                    std::printf("  tree rows: %d folders, row texts %.6f s each (the shell's icon alone %.6f)\n",
                                static_cast<int>(items.size()), (Now() - t) / static_cast<double>(items.size()),
                                shellIcons / static_cast<double>(items.size()));
                }
                DeleteItemArray(items);
                if (ancestor != nullptr)
                    ancestor->Release();
            }
            std::printf("local window, %d files (%d rows, %d enumerated), %d runs: best, median\n", files, rows,
                        enumerated, runs);
            const double medianWindow = Median(windowTimes), medianEnumeration = Median(enumerationTimes);
            const double medianFill = Median(fillTimes), medianSort = Median(sortTimes);
            const double medianListing = Median(listingTimes), medianOwnFill = Median(ownFillTimes);
            const double medianRead = Median(readTimes);
            std::printf("  window (navigate until painted)  %8.3f %8.3f s\n", Best(windowTimes), medianWindow);
            std::printf("  bare IShellFolder enumeration    %8.3f %8.3f s\n", Best(enumerationTimes), medianEnumeration);
            std::printf("  bare directory read (find data)  %8.3f %8.3f s\n", Best(readTimes), medianRead);
            std::printf("  bare list-view fill              %8.3f %8.3f s\n", Best(fillTimes), medianFill);
            std::printf("  window's folder listing          %8.3f %8.3f s\n", Best(listingTimes), medianListing);
            std::printf("  window's list fill (with sort)   %8.3f %8.3f s\n", Best(ownFillTimes), medianOwnFill);
            std::printf("  header-click re-sort (Size)      %8.3f %8.3f s  (with the folder's one scan)\n", Best(sortTimes),
                        medianSort);
            std::printf("  listing / enumeration            %8.2f  (goal: at most 1.5)\n", medianListing / medianEnumeration);
            std::printf("  listing / (enumeration + read)   %8.2f  (the listing reads no directory of its own)\n",
                        medianListing / (medianEnumeration + medianRead));
            std::printf("  fill / bare fill                 %8.2f  (goal: at most 2)\n", medianOwnFill / medianFill);
            std::printf("  navigate / (enumeration + fill)  %8.2f  (with the ancestors' folder listings and the tree)\n",
                        medianWindow / (medianEnumeration + medianFill));
            std::printf("  window / enumeration             %8.2f\n", medianWindow / medianEnumeration);
            std::printf("  re-sort / window listing         %8.2f  (goal: below 1)\n", medianSort / medianWindow);
            if (memoryRows > 0)
                std::printf("  memory: %.1f MiB before, peak %.1f MiB, held %.1f MiB: %.0f bytes per entry at the peak,"
                            " %.0f held; private memory %.0f bytes per entry held (goal: under 1 KiB)\n",
                            baseBytes / 1048576.0, peakBytes / 1048576.0, heldBytes / 1048576.0,
                            (peakBytes - baseBytes) / memoryRows, (heldBytes - baseBytes) / memoryRows,
                                (heldPrivate - basePrivate) / memoryRows);
            status = rows == files ? 0 : 2;
        }
    }
    quillon.Stop();   // removes the work folder with the files
    std::fflush(stdout);
    ::ExitProcess(static_cast<UINT>(status));
}
