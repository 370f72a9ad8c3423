// Small pieces the window benchmarks share: a clock, the message pump, registry values and the
// summaries of repeated runs.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace benchutil {

// Seconds on the performance counter.
inline double Now()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline void DispatchOne(MSG& msg)
{
    if (msg.message == WM_QUIT)
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
}

// Runs what is queued now (bounded, so a window that posts to itself cannot hold it).
inline void Pump()
{
    MSG msg;
    for (int i = 0; i < 100000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchOne(msg);
}

// Pumps until the condition holds; false after `minutes`.
template <typename Condition>
bool PumpUntil(Condition condition, int minutes)
{
    const ULONGLONG limit = ::GetTickCount64() + static_cast<ULONGLONG>(minutes) * 60 * 1000;
    MSG msg;
    while (!condition()) {
        if (::GetTickCount64() > limit)
            return false;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchOne(msg);
        else
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return true;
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

}  // namespace benchutil
