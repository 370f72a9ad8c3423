// Small pieces the window benchmarks share: a clock, the message pump, registry values, the
// summaries of repeated runs and a bare list-view fill to compare a window's with.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/message_pump.h"

namespace benchutil {

// Seconds on the performance counter.
inline double Now()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs what is queued now, with the tests' pump (bounded, so a window that posts to itself cannot
// hold it).
inline void Pump()
{
    testenv::pump_idle(10 * 60 * 1000);
}

// Pumps until the condition holds; false after `minutes`.
template <typename Condition>
bool PumpUntil(Condition condition, int minutes)
{
    return testenv::pump_until(condition, static_cast<DWORD>(minutes) * 60 * 1000);
}

inline void SetRegistryValue(const std::string& key, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY handle = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
        ERROR_SUCCESS) {
        ::RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
        ::RegCloseKey(handle);
    }
}

inline void SetValue(const std::string& key, const char* name, const std::string& value)
{
    SetRegistryValue(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

inline void SetDword(const std::string& key, const char* name, DWORD value)
{
    SetRegistryValue(key, name, REG_DWORD, &value, sizeof value);
}

inline double Best(std::vector<double> times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

inline double Median(std::vector<double> times)
{
    if (times.empty())
        return 0.0;
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    return times.size() % 2 != 0 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

// A bare report list-view at `area` of `parent` filled with the rows' texts (four columns), as a
// window's list is filled; the seconds of the fill and its paint.
inline double BareFill(HWND parent, const std::vector<std::vector<std::string>>& rows, RECT area)
{
    HWND list = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, area.left, area.top,
                                  area.right - area.left, area.bottom - area.top, parent, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<char*>("c");
        column.cx = 100;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    const double start = Now();
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (size_t row = 0; row < rows.size(); ++row) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<char*>(rows[row][0].c_str());
        item.lParam = static_cast<LPARAM>(row);
        const int index = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        for (int column = 1; column < 4; ++column) {
            LVITEMA sub = {};
            sub.iSubItem = column;
            sub.pszText = const_cast<char*>(rows[row][static_cast<size_t>(column)].c_str());
            ::SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&sub));
        }
    }
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::UpdateWindow(list);
    const double elapsed = Now() - start;
    ::DestroyWindow(list);
    return elapsed;
}

// The process's working set now and its peak so far, in bytes (the benchmark links psapi).
inline double WorkingSetBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.WorkingSetSize);
}

// The private memory in use now (under Wine the process's anonymous resident pages): steadier
// than the working set, which the system trims on a loaded machine.
inline double PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PagefileUsage);
}

inline double PeakWorkingSetBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize);
}

// A list's first `rows` rows as texts (their first four columns).
inline std::vector<std::vector<std::string>> RowTexts(HWND list, int rows)
{
    std::vector<std::vector<std::string>> texts;
    for (int row = 0; row < rows; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < 4; ++column) {
            char text[MAX_PATH] = "";
            LVITEMA item = {};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            cells.push_back(text);
        }
        texts.push_back(cells);
    }
    return texts;
}

}  // namespace benchutil
