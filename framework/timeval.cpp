// CTime and CTimeSpan (see timeval.h).
#include "timeval.h"

#include "calendar.h"
#include "clock.h"

namespace {

// Calendar fields use full years and months from 1, so March 2024 becomes tm_year 124 and tm_mon
// 2. The weekday and day of the year are copied, not computed, so f must come from
// AfxCalendarFromSeconds.
void fill_tm(const CalendarFields& f, struct tm* ptm)
{
    ptm->tm_year = f.year - 1900;
    ptm->tm_mon = f.month - 1;
    ptm->tm_mday = f.day;
    ptm->tm_hour = f.hour;
    ptm->tm_min = f.minute;
    ptm->tm_sec = f.second;
    ptm->tm_wday = f.dayOfWeek;
    ptm->tm_yday = f.dayOfYear;
    ptm->tm_isdst = 0;
}

}  // namespace

// Each field is widened before it is multiplied: 30000 days make 2592000000 seconds, more than a
// 32-bit LONG holds. Fields may exceed their usual range; 1 day and 25 hours give 86400 + 90000 =
// 176400.
CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_span(static_cast<__time64_t>(lDays) * 86400 + static_cast<__time64_t>(nHours) * 3600
             + static_cast<__time64_t>(nMins) * 60 + nSecs)
{
}

CString CTimeSpan::Format(LPCSTR pszFormat) const
{
    return AfxFormatSpan(m_span, pszFormat);
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int)
{
    CalendarFields f;
    f.year = nYear;
    f.month = nMonth;
    f.day = nDay;
    f.hour = nHour;
    f.minute = nMin;
    f.second = nSec;
    // Carry out-of-range fields before asking the zone rules.
    CalendarFields normal;
    // This round trip ignores the zone: 31 April becomes 1 May here, so the zone rules below see a
    // real date.
    AfxCalendarFromSeconds(AfxSecondsFromCalendar(f), normal);
    m_time = AfxLocalToUtcSeconds(AfxSecondsFromCalendar(normal));
}

// The weekday and milliseconds of sysTime are ignored.
CTime::CTime(const SYSTEMTIME& sysTime, int nDST)
    : CTime(sysTime.wYear, sysTime.wMonth, sysTime.wDay, sysTime.wHour, sysTime.wMinute,
            sysTime.wSecond, nDST)
{
}

CTime::CTime(const FILETIME& fileTime, int)
    : m_time(AfxFileTimeToUnixSeconds(AfxFileTimeToUInt64(fileTime)))
{
}

CTime CTime::GetCurrentTime()
{
    FILETIME now;
    AfxGetSystemTimeAsFileTime(&now);
    return CTime(now);
}

// Shifts the instant by the zone offset first, then splits it as if it were UTC. Each field getter
// repeats this work.
CTime::Fields CTime::Local() const
{
    CalendarFields f;
    AfxCalendarFromSeconds(AfxUtcToLocalSeconds(m_time), f);
    return Fields{f.year, f.month, f.day, f.hour, f.minute, f.second, f.dayOfWeek};
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    if (ptm == nullptr)
        return nullptr;
    CalendarFields f;
    AfxCalendarFromSeconds(m_time, f);
    fill_tm(f, ptm);
    return ptm;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    if (ptm == nullptr)
        return nullptr;
    CalendarFields f;
    AfxCalendarFromSeconds(AfxUtcToLocalSeconds(m_time), f);
    fill_tm(f, ptm);
    return ptm;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& timeDest) const
{
    CalendarFields f;
    AfxCalendarFromSeconds(AfxUtcToLocalSeconds(m_time), f);
    // Checked before anything is written, so timeDest is unchanged on FALSE. The year tested is
    // the local one, and the range also keeps every cast to WORD lossless.
    if (f.year < 1601 || f.year > 30827)
        return FALSE;
    timeDest.wYear = static_cast<WORD>(f.year);
    timeDest.wMonth = static_cast<WORD>(f.month);
    timeDest.wDayOfWeek = static_cast<WORD>(f.dayOfWeek);
    timeDest.wDay = static_cast<WORD>(f.day);
    timeDest.wHour = static_cast<WORD>(f.hour);
    timeDest.wMinute = static_cast<WORD>(f.minute);
    timeDest.wSecond = static_cast<WORD>(f.second);
    timeDest.wMilliseconds = 0;
    return TRUE;
}

BOOL CTime::GetAsFileTime(FILETIME& fileTime) const
{
    // 1601 to 1970 is 134774 days of 86400 seconds, which is 11644473600. An earlier instant would
    // need a negative count, which the unsigned FILETIME value cannot hold.
    if (m_time < -11644473600LL)
        return FALSE;
    fileTime = AfxUInt64ToFileTime(AfxUnixSecondsToFileTime(m_time));
    return TRUE;
}

CString CTime::Format(LPCSTR pszFormat) const
{
    CalendarFields f;
    AfxCalendarFromSeconds(AfxUtcToLocalSeconds(m_time), f);
    f.zoneName = AfxLocalZoneName();
    return AfxFormatCalendar(f, pszFormat);
}

CString CTime::FormatGmt(LPCSTR pszFormat) const
{
    CalendarFields f;
    AfxCalendarFromSeconds(m_time, f);
    f.zoneName = "UTC";
    return AfxFormatCalendar(f, pszFormat);
}
