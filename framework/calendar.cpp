// Calendar arithmetic and the strftime-style formatters (see calendar.h).
#include "calendar.h"

#include <cstdio>
#include <cstring>

namespace {

// Converts between seconds counted from 1970 and calendar fields, formats fields and spans from
// patterns, and maps seconds to FILETIME and local time. Dates pass through a day number:
// AfxDaysFromCivil computes it and AfxCalendarFromSeconds takes it apart, both using years that
// start in March so that a leap day comes last. Compound layouts such as %c are built by calling
// the formatter again. No state is kept between calls; the zone functions ask the system each
// time.
const char* const kDayNames[] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
const char* const kMonthNames[] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December" };

// Seconds between 1601-01-01 and 1970-01-01.
const LONGLONG kEpochDifference = 11644473600LL;

// Rounds down, where C++ division rounds toward zero. One second before 1970 is -1 / 86400, which
// must be day -1 and not day 0. An exact quotient such as -86400 / 86400 needs no correction.
LONGLONG floor_div(LONGLONG a, LONGLONG b)
{
    LONGLONG q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The width is a minimum that includes a minus sign: 7 at width 2 gives "07", -5 at width 4 gives
// "-005", and longer numbers are not cut.
void append_number(CString& out, LONGLONG value, int width, bool dropZeros)
{
    char buffer[32];
    if (dropZeros)
        std::snprintf(buffer, sizeof buffer, "%lld", value);
    else
        std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    out += buffer;
}

// A value outside the table yields "?", so fields filled in by hand cannot cause a read past the
// array.
const char* day_name(int dayOfWeek)
{
    return dayOfWeek >= 0 && dayOfWeek < 7 ? kDayNames[dayOfWeek] : "?";
}

const char* month_name(int month)
{
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : "?";
}

void append_long_date(CString& out, const CalendarFields& f)
{
    // The C locale's long date: "Tuesday, March 14, 1995".
    out += day_name(f.dayOfWeek);
    out += ", ";
    out += month_name(f.month);
    out += ' ';
    append_number(out, f.day, 2, true);
    out += ", ";
    append_number(out, f.year, 4, true);
}

}  // namespace

LONGLONG AfxDaysFromCivil(LONGLONG year, LONGLONG month, LONGLONG day)
{
    // Carries months outside 1-12 into the year: month 14 of 1995 becomes February 1996, and month
    // 0 becomes December of the year before.
    LONGLONG m0 = month - 1;
    year += floor_div(m0, 12);
    LONGLONG m = m0 - floor_div(m0, 12) * 12 + 1;
    // January and February count as the last months of the previous March-based year.
    year -= m <= 2 ? 1 : 0;
    LONGLONG era = floor_div(year, 400);
    LONGLONG yoe = year - era * 400;
    // The 153 expression gives the days before a month counted from March: 0 for March, 31 for
    // April, 306 for January. The day is simply added, so day 0 is the last day of the month
    // before.
    LONGLONG doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    LONGLONG doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 moves day 0 to 1970-01-01. For that date
    // year is 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void AfxCalendarFromSeconds(LONGLONG nSeconds, CalendarFields& f)
{
    // Rounding down keeps secs within 0 to 86399 before 1970 too: -1 gives day -1 and 23:59:59.
    LONGLONG days = floor_div(nSeconds, 86400);
    LONGLONG secs = nSeconds - days * 86400;
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>(secs / 60 % 60);
    f.second = static_cast<int>(secs % 60);
    // Day 0 was a Thursday, hence the 4. Rounding down keeps the result in 0 to 6: day -5 gives 7
    // - 5 + 4 = 6, a Saturday.
    f.dayOfWeek = static_cast<int>(floor_div(days + 4, 7) * -7 + days + 4);

    LONGLONG z = days + 719468;
    LONGLONG era = floor_div(z, 146097);
    LONGLONG doe = z - era * 146097;
    // Takes the leap days out so that dividing by 365 gives the year of the era. The last term
    // matters on the era's final day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000
    // would give 400.
    LONGLONG yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    LONGLONG doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    LONGLONG mp = (5 * doy + 2) / 153;
    LONGLONG d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March, so 10 and 11 are January and February, which also belong to the next
    // calendar year.
    LONGLONG m = mp < 10 ? mp + 3 : mp - 9;
    LONGLONG y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    f.year = static_cast<int>(y);
    f.month = static_cast<int>(m);
    f.day = static_cast<int>(d);
    // Counted anew from January 1st, because doy starts at March 1st.
    f.dayOfYear = static_cast<int>(days - AfxDaysFromCivil(y, 1, 1));
}

// Out-of-range values carry over: hour 24 is midnight of the next day. The weekday, day of year
// and zone name are not read.
LONGLONG AfxSecondsFromCalendar(const CalendarFields& f)
{
    return AfxDaysFromCivil(f.year, f.month, f.day) * 86400
        + static_cast<LONGLONG>(f.hour) * 3600 + static_cast<LONGLONG>(f.minute) * 60 + f.second;
}

CString AfxFormatCalendar(const CalendarFields& f, LPCSTR pszFormat)
{
    CString out;
    if (pszFormat == nullptr)
        return out;
    for (const char* p = pszFormat; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // Keeps the position of the '%', so that an unknown conversion can be copied together with
        // its '#'.
        const char* start = p;
        bool alt = false;
        if (p[1] == '#') {
            alt = true;
            ++p;
        }
        char c = p[1];
        if (c == '\0') {
            out += start;  // a lone '%' at the end stays as it is
            break;
        }
        ++p;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
        switch (c) {
        case 'a': out += CString(day_name(f.dayOfWeek)).Left(3); break;
        case 'A': out += day_name(f.dayOfWeek); break;
        case 'b': out += CString(month_name(f.month)).Left(3); break;
        case 'B': out += month_name(f.month); break;
        case 'c':
            if (alt) {
                append_long_date(out, f);
                out += ", ";
                out += AfxFormatCalendar(f, "%H:%M:%S");
            } else {
                out += AfxFormatCalendar(f, "%m/%d/%y %H:%M:%S");
            }
            break;
        case 'd': append_number(out, f.day, 2, alt); break;
        case 'H': append_number(out, f.hour, 2, alt); break;
        case 'I': append_number(out, hour12, 2, alt); break;
        case 'j': append_number(out, f.dayOfYear + 1, 3, alt); break;
        case 'm': append_number(out, f.month, 2, alt); break;
        case 'M': append_number(out, f.minute, 2, alt); break;
        case 'p': out += f.hour < 12 ? "AM" : "PM"; break;
        case 'S': append_number(out, f.second, 2, alt); break;
        // Week 1 starts at the year's first Sunday, and earlier days are week 0. If January 1st is
        // a Saturday it gives (0 + 7 - 6) / 7 = 0, and the next day gives (1 + 7 - 0) / 7 = 1.
        case 'U': append_number(out, (f.dayOfYear + 7 - f.dayOfWeek) / 7, 2, alt); break;
        case 'w': append_number(out, f.dayOfWeek, 1, alt); break;
        // The same count with weeks starting on Monday: (dayOfWeek + 6) % 7 makes Monday 0 and
        // Sunday 6.
        case 'W': append_number(out, (f.dayOfYear + 7 - (f.dayOfWeek + 6) % 7) / 7, 2, alt); break;
        case 'x':
            if (alt)
                append_long_date(out, f);
            else
                out += AfxFormatCalendar(f, "%m/%d/%y");
            break;
        case 'X': out += AfxFormatCalendar(f, "%H:%M:%S"); break;
        // The second modulo keeps negative years in 0 to 99: -5 gives 95.
        case 'y': append_number(out, ((f.year % 100) + 100) % 100, 2, alt); break;
        case 'Y': append_number(out, f.year, 4, alt); break;
        case 'z':
        case 'Z': out += f.zoneName; break;
        case '%': out += '%'; break;
        default: out += CString(start, static_cast<int>(p - start + 1)); break;
        }
    }
    return out;
}

CString AfxFormatSpan(LONGLONG nTotalSeconds, LPCSTR pszFormat)
{
    CString out;
    if (pszFormat == nullptr)
        return out;
    bool negative = nTotalSeconds < 0;
    // Negated as an unsigned number, because the most negative LONGLONG has no positive
    // counterpart.
    ULONGLONG total = negative ? 0 - static_cast<ULONGLONG>(nTotalSeconds) : static_cast<ULONGLONG>(nTotalSeconds);
    if (negative)
        out += '-';
    for (const char* p = pszFormat; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p;
        bool alt = false;
        if (p[1] == '#') {
            alt = true;
            ++p;
        }
        char c = p[1];
        if (c == '\0') {
            out += start;
            break;
        }
        ++p;
        switch (c) {
        case 'D': append_number(out, static_cast<LONGLONG>(total / 86400), 1, true); break;
        // Hours, minutes and seconds are remainders within the next larger unit: -90061 seconds
        // with "%D %H:%M:%S" gives "-1 01:01:01".
        case 'H': append_number(out, static_cast<LONGLONG>(total / 3600 % 24), 2, alt); break;
        case 'M': append_number(out, static_cast<LONGLONG>(total / 60 % 60), 2, alt); break;
        case 'S': append_number(out, static_cast<LONGLONG>(total % 60), 2, alt); break;
        case '%': out += '%'; break;
        default: out += CString(start, static_cast<int>(p - start + 1)); break;
        }
    }
    return out;
}

// Dividing before subtracting rounds down on both sides of 1970, so half a second before it gives
// -1.
LONGLONG AfxFileTimeToUnixSeconds(ULONGLONG fileTime)
{
    return static_cast<LONGLONG>(fileTime / 10000000ULL) - kEpochDifference;
}

// nSeconds must not lie before 1601, or the sum is negative and wraps to a huge value in the cast.
ULONGLONG AfxUnixSecondsToFileTime(LONGLONG nSeconds)
{
    return static_cast<ULONGLONG>(nSeconds + kEpochDifference) * 10000000ULL;
}

namespace {

// SYSTEMTIME covers 1601 to 30827; outside it the standard bias is used.
bool to_system_time(LONGLONG nSeconds, SYSTEMTIME& st)
{
    // Tested before the conversion, which cannot represent earlier times. On false, st is not
    // filled.
    if (nSeconds < -kEpochDifference || nSeconds > 910692730085LL)
        return false;
    FILETIME ft;
    ULONGLONG v = AfxUnixSecondsToFileTime(nSeconds);
    ft.dwLowDateTime = static_cast<DWORD>(v);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return FileTimeToSystemTime(&ft, &st) != FALSE;
}

LONGLONG from_system_time(const SYSTEMTIME& st)
{
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    ULONGLONG v = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return AfxFileTimeToUnixSeconds(v);
}

// Windows defines UTC as local time plus bias, in minutes: a zone one hour ahead of UTC has -60,
// giving -3600 here. If the query fails, 0 makes local time equal UTC.
LONGLONG standard_bias_seconds()
{
    TIME_ZONE_INFORMATION tzi{};
    if (GetTimeZoneInformation(&tzi) == TIME_ZONE_ID_INVALID)
        return 0;
    return static_cast<LONGLONG>(tzi.Bias + tzi.StandardBias) * 60;
}

}  // namespace

LONGLONG AfxUtcToLocalSeconds(LONGLONG nUtcSeconds)
{
    SYSTEMTIME utc, local;
    if (to_system_time(nUtcSeconds, utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return from_system_time(local);
    // The bias is subtracted here and added in the reverse function, following that definition.
    return nUtcSeconds - standard_bias_seconds();
}

LONGLONG AfxLocalToUtcSeconds(LONGLONG nLocalSeconds)
{
    SYSTEMTIME local, utc;
    if (to_system_time(nLocalSeconds, local) && TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc))
        return from_system_time(utc);
    return nLocalSeconds + standard_bias_seconds();
}

CString AfxLocalZoneName()
{
    TIME_ZONE_INFORMATION tzi{};
    DWORD id = GetTimeZoneInformation(&tzi);
    const WCHAR* name = id == TIME_ZONE_ID_DAYLIGHT ? tzi.DaylightName : tzi.StandardName;
    char buffer[64] = "";
    WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, sizeof buffer, nullptr, nullptr);
    // A name too long for the buffer can leave it without a terminator, so one is set.
    buffer[sizeof buffer - 1] = '\0';
    return CString(buffer);
}
