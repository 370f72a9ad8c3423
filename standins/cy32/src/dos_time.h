// Time stamps as archives store them: DOS date and time words (local time, two-second
// steps, 1980-2107), Unix seconds (UTC) and Windows FILETIMEs (UTC). Local time is turned into
// UTC with the time-zone rules of that date, not today's bias, so a summer date stays right
// in winter.
#pragma once
#include <windows.h>

#include <cstdint>

namespace cy32 {

// DOS date and time (local) to a UTC FILETIME; false when the fields are not a valid date.
bool dos_to_filetime(uint16_t dos_date, uint16_t dos_time, FILETIME &utc);

// A UTC FILETIME to a DOS date-time value (date in the high word), in local time; dates
// outside the DOS range are clamped to 1980-01-01 or 2107-12-31.
uint32_t filetime_to_dos(const FILETIME &utc);

// Unix seconds to a UTC FILETIME.
FILETIME unix_to_filetime(int64_t seconds);

// FILETIMEs as 64-bit counts of 100 ns.
inline uint64_t filetime_ticks(const FILETIME &ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME ticks_filetime(uint64_t ticks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

}  // namespace cy32
