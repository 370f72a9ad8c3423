// Time-stamp conversions (see dos_time.h).
#include "dos_time.h"

namespace cy32 {

namespace {
// A FILETIME counts in steps of 100 ns, so ten million make a second.
const uint64_t kTicksPerSecond = 10000000ull;
// FILETIMEs start at 1601-01-01, so this is 11644473600 seconds in ticks.
const uint64_t kUnixEpochTicks = 116444736000000000ull;  // 1970-01-01 as a FILETIME
}  // namespace

bool dos_to_filetime(uint16_t dos_date, uint16_t dos_time, FILETIME &utc)
{
    SYSTEMTIME local = {};
    // Seven bits of year, four of month, five of day: 0x5A21 gives 45, 1 and 1, which is
    // 2025-01-01.
    local.wYear = static_cast<WORD>(1980 + (dos_date >> 9));
    local.wMonth = static_cast<WORD>((dos_date >> 5) & 0x0F);
    local.wDay = static_cast<WORD>(dos_date & 0x1F);
    local.wHour = static_cast<WORD>(dos_time >> 11);
    local.wMinute = static_cast<WORD>((dos_time >> 5) & 0x3F);
    local.wSecond = static_cast<WORD>((dos_time & 0x1F) * 2);
    // The doubled seconds can reach 62, hence their test. A day too high for its month is left to
    // the conversions below.
    if (local.wMonth < 1 || local.wMonth > 12 || local.wDay < 1 || local.wHour > 23 || local.wMinute > 59 ||
        local.wSecond > 59)
        return false;
    SYSTEMTIME system;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &system))
        return false;
    return SystemTimeToFileTime(&system, &utc) != 0;
}

uint32_t filetime_to_dos(const FILETIME &utc)
{
    SYSTEMTIME system, local;
    // A failed conversion gives the lowest DOS date, 0x00210000, because a zero month or day would
    // not be a date.
    if (!FileTimeToSystemTime(&utc, &system) || !SystemTimeToTzSpecificLocalTime(nullptr, &system, &local))
        return (0u << 25 | 1u << 21 | 1u << 16);
    if (local.wYear < 1980)
        return (0u << 25 | 1u << 21 | 1u << 16);
    if (local.wYear > 2107)
        return (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);
    uint32_t date = static_cast<uint32_t>((local.wYear - 1980) << 9 | local.wMonth << 5 | local.wDay);
    // Odd seconds round down: 13 is stored as 6 and reads back as 12.
    uint32_t time = static_cast<uint32_t>(local.wHour << 11 | local.wMinute << 5 | local.wSecond / 2);
    return date << 16 | time;
}

FILETIME unix_to_filetime(int64_t seconds)
{
    int64_t ticks = seconds * static_cast<int64_t>(kTicksPerSecond) + static_cast<int64_t>(kUnixEpochTicks);
    // Without this, a time before 1601 would wrap to a huge unsigned value.
    if (ticks < 0)
        ticks = 0;
    return ticks_filetime(static_cast<uint64_t>(ticks));
}

}  // namespace cy32
