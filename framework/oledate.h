// COleDateTime and COleDateTimeSpan: dates as OLE DATE values and their differences.
//
// A COleDateTime holds a DATE: days since 1899-12-30 as a double, the
// fraction being the time of day. Before that day the integer part counts
// backwards while the fraction still runs forward (-1.25 is 1899-12-29
// 06:00), so differences are taken on a linear day scale. Values outside the
// years 100 to 9999 are invalid. The value is wall-clock time with no zone:
// GetCurrentTime and the FILETIME constructor give local time.
//
// A COleDateTimeSpan is a signed number of days as a double. Its whole-unit
// getters round to the millisecond first, so 59.9999999 seconds of floating
// error reads as one minute.
#pragma once

#include <windows.h>

// winbase.h maps the Win16 name GetCurrentTime() to GetTickCount(); the
// date classes use the name for their own "now".
#undef GetCurrentTime

#include "cstring.h"

// A difference of two dates, in days.
class COleDateTimeSpan
{
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc) {}
    COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24; }
    double GetTotalMinutes() const { return m_span * 24 * 60; }
    double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }

    LONG GetDays() const;     // whole days, sign of the span
    LONG GetHours() const;    // -23 to 23
    LONG GetMinutes() const;  // -59 to 59
    LONG GetSeconds() const;  // -59 to 59

    // %D days, %H hours, %M minutes, %S seconds, %% ('#' drops leading zeros);
    // empty for a span that is not valid.
    CString Format(LPCSTR pszFormat) const;

    operator double() const { return m_span; }
    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) { return *this = *this + other; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) { return *this = *this - other; }
    COleDateTimeSpan operator-() const;
    bool operator==(const COleDateTimeSpan& other) const;
    bool operator<(const COleDateTimeSpan& other) const { return m_span < other.m_span; }
    bool operator>(const COleDateTimeSpan& other) const { return m_span > other.m_span; }
    bool operator<=(const COleDateTimeSpan& other) const { return m_span <= other.m_span; }
    bool operator>=(const COleDateTimeSpan& other) const { return m_span >= other.m_span; }

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;

private:
    LONGLONG TotalMilliseconds() const;
};

// A date and time of day, as an OLE DATE.
class COleDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;  // 1899-12-30 00:00, valid
    COleDateTime(DATE dtSrc);
    COleDateTime(const SYSTEMTIME& systimeSrc);
    COleDateTime(const FILETIME& filetimeSrc);  // UTC file time, shown as local time
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);

    // Local time now, from the program's clock (milliseconds kept).
    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // 0 and a valid value when the fields form a date of the years 100-9999;
    // else 1 and the status invalid.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
    int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

    // Fields of a valid value (rounded to the second); -1 when not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    int GetDayOfYear() const;  // 1 = January 1st

    // Fields as a SYSTEMTIME; FALSE when not valid or before 1601.
    BOOL GetAsSystemTime(SYSTEMTIME& sysTime) const;

    // strftime-style text (see AfxFormatCalendar); empty when not valid.
    CString Format(LPCSTR pszFormat) const;

    operator DATE() const { return m_dt; }
    COleDateTimeSpan operator-(const COleDateTime& other) const;
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return !(other < *this); }
    bool operator>=(const COleDateTime& other) const { return !(*this < other); }

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

private:
    // Seconds of the value from 1970-01-01, rounded; false when not valid.
    bool Seconds(LONGLONG& nSeconds) const;
};
