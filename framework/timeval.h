// CTime and CTimeSpan: whole-second points in time and differences.
//
// A CTime is an instant, held as seconds since 1970-01-01 00:00 UTC (64-bit).
// The field getters, GetLocalTm and Format show it in the machine's time zone
// (with the daylight-saving rule in force at that date); the Gmt forms show
// UTC. Constructors from fields or a SYSTEMTIME take local wall-clock time;
// the constructor from a FILETIME takes the UTC instant the FILETIME holds.
// GetCurrentTime reads the program's clock (clock.h).
#pragma once

#include <windows.h>

// winbase.h maps the Win16 name GetCurrentTime() to GetTickCount(); the
// date classes use the name for their own "now".
#undef GetCurrentTime

#include <ctime>

#include "cstring.h"

// A signed number of seconds.
class CTimeSpan
{
public:
    CTimeSpan() = default;
    CTimeSpan(__time64_t nSeconds) : m_span(nSeconds) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    __time64_t GetTotalSeconds() const { return m_span; }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    LONGLONG GetDays() const { return m_span / 86400; }
    LONG GetHours() const { return static_cast<LONG>(m_span / 3600 % 24); }
    LONG GetMinutes() const { return static_cast<LONG>(m_span / 60 % 60); }
    LONG GetSeconds() const { return static_cast<LONG>(m_span % 60); }

    // %D days, %H hours, %M minutes, %S seconds, %% ('#' drops leading zeros).
    CString Format(LPCSTR pszFormat) const;

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_span + other.m_span); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_span - other.m_span); }
    CTimeSpan& operator+=(CTimeSpan other) { m_span += other.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan other) { m_span -= other.m_span; return *this; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    __time64_t m_span = 0;
};

// An instant to the second.
class CTime
{
public:
    CTime() = default;
    CTime(__time64_t time) : m_time(time) {}
    // Local wall-clock fields; out-of-range fields carry (month 13 is next January).
    // nDST is accepted for compatibility; the zone's own rule decides.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(const SYSTEMTIME& sysTime, int nDST = -1);  // local wall-clock time
    CTime(const FILETIME& fileTime, int nDST = -1);   // UTC instant

    static CTime GetCurrentTime();

    __time64_t GetTime() const { return m_time; }
    int GetYear() const { return Local().year; }
    int GetMonth() const { return Local().month; }
    int GetDay() const { return Local().day; }
    int GetHour() const { return Local().hour; }
    int GetMinute() const { return Local().minute; }
    int GetSecond() const { return Local().second; }
    int GetDayOfWeek() const { return Local().dayOfWeek + 1; }  // 1 = Sunday

    // Broken-down time (tm_year from 1900, tm_mon from 0); null when ptm is null.
    struct tm* GetGmtTm(struct tm* ptm) const;
    struct tm* GetLocalTm(struct tm* ptm) const;
    // Local wall-clock time; FALSE when outside the SYSTEMTIME range.
    BOOL GetAsSystemTime(SYSTEMTIME& timeDest) const;
    // The instant as a FILETIME; FALSE before 1601.
    BOOL GetAsFileTime(FILETIME& fileTime) const;

    // strftime-style text in local time (Format) or UTC (FormatGmt); see
    // AfxFormatCalendar for the conversions, "%#m/%#d/%y" among them.
    CString Format(LPCSTR pszFormat) const;
    CString FormatGmt(LPCSTR pszFormat) const;

    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }
    CTime& operator+=(CTimeSpan span) { m_time += span.GetTotalSeconds(); return *this; }
    CTime& operator-=(CTimeSpan span) { m_time -= span.GetTotalSeconds(); return *this; }
    auto operator<=>(const CTime&) const = default;

private:
    struct Fields
    {
        int year, month, day, hour, minute, second, dayOfWeek;
    };
    Fields Local() const;

    __time64_t m_time = 0;
};
