// Helpers of the listing tests: one text form for an expected and an actual parse, so a failing
// case prints its input, what was expected and what came out, field by field.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "fileobject.h"
#include "result_codes.h"

namespace listing_test {

// What a case expects. name/path/owner/group: nullptr means "null field" (reads as "").
struct Expected {
    FtpResult result;
    DWORD attributes;
    DWORD mode;
    const char *owner;
    const char *group;
    unsigned long long size;
    const char *name;
    const char *path;
    LONG version;
    const char *utc;  // "YYYY-MM-DD hh:mm:ss" of lastWriteTime, "0" for none
};

inline std::string Quote(const char *text)
{
    if (text == nullptr)
        return "<null>";
    std::string out = "'";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p < 0x20 || *p >= 0x7F) {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02X", *p);
            out += hex;
        } else {
            out += char(*p);
        }
    }
    return out + "'";
}

inline std::string FileTimeText(const FILETIME &ft)
{
    if (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0)
        return "0";
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ft, &st))
        return "invalid";
    char text[32];
    snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
    return text;
}

inline std::string Describe(FtpResult result, DWORD attributes, DWORD mode, const char *owner, const char *group,
                            unsigned long long size, const char *name, const char *path, LONG version,
                            const std::string &utc)
{
    char head[64];
    snprintf(head, sizeof(head), "result=0x%08lX", static_cast<unsigned long>(result));
    if (result != FTP_OK)
        return head;
    char numbers[160];
    snprintf(numbers, sizeof(numbers), " kind=0x%lX mode=0x%lX size=%llu version=%ld", static_cast<unsigned long>(attributes),
             static_cast<unsigned long>(mode), size, static_cast<long>(version));
    // owner and group read through the getters: null and empty both show as ''.
    return std::string(head) + numbers + " owner=" + Quote(owner ? owner : "") + " group=" + Quote(group ? group : "") +
           " name=" + Quote(name) + " path=" + Quote(path) + " time=" + utc;
}

inline std::string Describe(const Expected &e)
{
    return Describe(e.result, e.attributes, e.mode, e.owner, e.group, e.size, e.name, e.path, e.version,
                    e.utc ? e.utc : "0");
}

inline std::string Describe(FtpResult result, const FileObject &item)
{
    return Describe(result, item.attributes, item.mode, item.GetOwner(), item.GetGroup(), item.GetSize(), item.name, item.path,
                    item.version, FileTimeText(item.lastWriteTime));
}

inline SYSTEMTIME Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SYSTEMTIME st = {};
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    st.wSecond = WORD(second);
    return st;
}

// A zone with a fixed bias (UTC = local + bias minutes) and no daylight rules.
inline TIME_ZONE_INFORMATION FixedZone(LONG bias, LONG daylightBias = 0)
{
    TIME_ZONE_INFORMATION tz = {};
    tz.Bias = bias;
    tz.DaylightBias = daylightBias;
    return tz;
}

// A zone with European daylight rules: one hour ahead from the last Sunday of March 01:00 UTC
// to the last Sunday of October 01:00 UTC; both transitions written in the zone's standard time.
inline TIME_ZONE_INFORMATION EuropeanZone(LONG bias)
{
    TIME_ZONE_INFORMATION tz = {};
    tz.Bias = bias;
    tz.DaylightBias = -60;
    tz.DaylightDate.wMonth = 3;
    tz.DaylightDate.wDay = 5;  // the last
    tz.DaylightDate.wDayOfWeek = 0;
    tz.DaylightDate.wHour = WORD(1 - bias / 60);
    tz.StandardDate.wMonth = 10;
    tz.StandardDate.wDay = 5;
    tz.StandardDate.wDayOfWeek = 0;
    tz.StandardDate.wHour = WORD(1 - bias / 60);
    return tz;
}

}  // namespace listing_test
