// COleDateTime and COleDateTimeSpan (see oledate.h).
#include "oledate.h"

#include <cmath>

#include "calendar.h"
#include "clock.h"

namespace {

// The bounds are tested on the raw DATE, before any conversion to the linear scale.
const double kMinDate = -657434.0;          // 0100-01-01
const double kMaxDate = 2958465.99999999;   // 9999-12-31 23:59:59.999
const LONGLONG kEpochDays = 25569;          // 1899-12-30 to 1970-01-01

// DATE values below 0 count days backwards but time forwards; the linear
// scale counts both forwards, so that arithmetic works across 1899-12-30.
double to_linear(DATE dt)
{
    // From 0 up both scales agree. Below 0, -1.25 has whole part -1 and becomes -2 + 1.25 = -0.75,
    // three quarters of a day before 1899-12-30. -0.5 has whole part 0 and becomes 0.5, noon of
    // that day itself.
    if (dt >= 0)
        return dt;
    double whole = std::trunc(dt);
    return 2 * whole - dt;
}

DATE from_linear(double linear)
{
    if (linear >= 0)
        return linear;
    // Rounding must go down here: -0.75 gives -1, then -2 + 0.75 = -1.25. Truncating would give 0
    // and turn the value into 0.75, a time on the following day.
    double whole = std::floor(linear);
    return 2 * whole - linear;
}

bool in_range(DATE dt)
{
    // A NaN fails the comparison, so it counts as out of range.
    return dt >= kMinDate && dt <= kMaxDate;
}

DATE date_from_ms(LONGLONG nSeconds, int nMilliseconds)
{
    // Seconds count from 1970-01-01, so 21600 (06:00 that day) becomes 25569.25.
    double linear = static_cast<double>(nSeconds + kEpochDays * 86400) / 86400.0
        + nMilliseconds / 86400000.0;
    return from_linear(linear);
}

int days_in_month(int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month indexes the table unchecked; it must already be 1 to 12.
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// ---- COleDateTimeSpan

COleDateTimeSpan::COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
{
    SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
{
    // Fields are not limited to their usual ranges: 36 hours gives 1.5 days. The floating divisors
    // keep the fractions that integer division would drop.
    m_span = lDays + nHours / 24.0 + nMins / (24.0 * 60) + nSecs / (24.0 * 60 * 60);
    m_status = valid;
}

LONGLONG COleDateTimeSpan::TotalMilliseconds() const
{
    // The getters all divide this one rounded integer, so their fields agree. Division truncates
    // toward zero: -1.5 days is -129600000 ms, read as -1 day and -12 hours.
    return std::llround(m_span * 86400000.0);
}

LONG COleDateTimeSpan::GetDays() const
{
    return static_cast<LONG>(TotalMilliseconds() / 86400000);
}

LONG COleDateTimeSpan::GetHours() const
{
    return static_cast<LONG>(TotalMilliseconds() / 3600000 % 24);
}

LONG COleDateTimeSpan::GetMinutes() const
{
    return static_cast<LONG>(TotalMilliseconds() / 60000 % 60);
}

LONG COleDateTimeSpan::GetSeconds() const
{
    return static_cast<LONG>(TotalMilliseconds() / 1000 % 60);
}

CString COleDateTimeSpan::Format(LPCSTR pszFormat) const
{
    if (m_status != valid)
        return CString();
    return AfxFormatSpan(TotalMilliseconds() / 1000, pszFormat);
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan r(m_span + other.m_span);
    // The constructor leaves the result valid, so a bad operand has to be carried over. A null
    // operand also gives invalid, not null.
    if (m_status != valid || other.m_status != valid)
        r.m_status = invalid;
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan r(m_span - other.m_span);
    if (m_status != valid || other.m_status != valid)
        r.m_status = invalid;
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan r(-m_span);
    r.m_status = m_status;
    return r;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    return m_status == other.m_status && m_span == other.m_span;
}

// ---- COleDateTime

COleDateTime::COleDateTime(DATE dtSrc)
    : m_dt(dtSrc), m_status(in_range(dtSrc) ? valid : invalid)
{
}

COleDateTime::COleDateTime(const SYSTEMTIME& st)
{
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& ft)
{
    ULONGLONG v = AfxFileTimeToUInt64(ft);
    LONGLONG seconds = AfxUtcToLocalSeconds(AfxFileTimeToUnixSeconds(v));
    // Milliseconds come straight from the count of 100 ns units, since the conversion to local
    // time works in whole seconds: 12345678 / 10000 % 1000 is 234.
    m_dt = date_from_ms(seconds, static_cast<int>(v / 10000 % 1000));
    m_status = in_range(m_dt) ? valid : invalid;
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    FILETIME now;
    AfxGetSystemTimeAsFileTime(&now);
    return COleDateTime(now);
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // The month is tested before the day because days_in_month relies on it. On failure m_dt keeps
    // its former value and only the status changes.
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1
        || nDay > days_in_month(nYear, nMonth) || nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59
        || nSec < 0 || nSec > 59) {
        m_status = invalid;
        return 1;
    }
    LONGLONG seconds = AfxDaysFromCivil(nYear, nMonth, nDay) * 86400 + nHour * 3600 + nMin * 60 + nSec;
    m_dt = date_from_ms(seconds, 0);
    m_status = valid;
    return 0;
}

bool COleDateTime::Seconds(LONGLONG& nSeconds) const
{
    // The range is tested again because m_dt and m_status are public and SetStatus can mark any
    // value valid.
    if (m_status != valid || !in_range(m_dt))
        return false;
    // Rounding absorbs the floating error of the day fraction, and also moves 10:00:00.6 to
    // 10:00:01.
    nSeconds = std::llround(to_linear(m_dt) * 86400.0) - kEpochDays * 86400;
    return true;
}

// The expression is expanded where the local f is in scope, so it must use that name.
#define OLE_FIELD(getter, expr) \
    int COleDateTime::getter() const \
    { \
        LONGLONG s; \
        if (!Seconds(s)) \
            return -1; \
        CalendarFields f; \
        AfxCalendarFromSeconds(s, f); \
        return (expr); \
    }

OLE_FIELD(GetYear, f.year)
OLE_FIELD(GetMonth, f.month)
OLE_FIELD(GetDay, f.day)
OLE_FIELD(GetHour, f.hour)
OLE_FIELD(GetMinute, f.minute)
OLE_FIELD(GetSecond, f.second)
OLE_FIELD(GetDayOfWeek, f.dayOfWeek + 1)
OLE_FIELD(GetDayOfYear, f.dayOfYear + 1)

#undef OLE_FIELD

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    LONGLONG s;
    if (!Seconds(s))
        return FALSE;
    CalendarFields f;
    AfxCalendarFromSeconds(s, f);
    if (f.year < 1601)
        return FALSE;
    st.wYear = static_cast<WORD>(f.year);
    st.wMonth = static_cast<WORD>(f.month);
    // SYSTEMTIME counts Sunday as 0, so the 1 that GetDayOfWeek adds is left out.
    st.wDayOfWeek = static_cast<WORD>(f.dayOfWeek);
    st.wDay = static_cast<WORD>(f.day);
    st.wHour = static_cast<WORD>(f.hour);
    st.wMinute = static_cast<WORD>(f.minute);
    st.wSecond = static_cast<WORD>(f.second);
    // Seconds has already rounded the fraction into the whole seconds.
    st.wMilliseconds = 0;
    return TRUE;
}

CString COleDateTime::Format(LPCSTR pszFormat) const
{
    LONGLONG s;
    if (!Seconds(s))
        return CString();
    CalendarFields f;
    AfxCalendarFromSeconds(s, f);
    return AfxFormatCalendar(f, pszFormat);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    // From -1.25 to 0.25 is 0.25 + 0.75 = 1 day; subtracting the raw values would give 1.5.
    COleDateTimeSpan r(to_linear(m_dt) - to_linear(other.m_dt));
    if (m_status != valid || other.m_status != valid)
        r.m_status = COleDateTimeSpan::invalid;
    return r;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    // The constructor marks a sum outside the range invalid; the test below adds the operands' own
    // status.
    COleDateTime r(from_linear(to_linear(m_dt) + span.m_span));
    if (m_status != valid || span.m_status != COleDateTimeSpan::valid)
        r.m_status = invalid;
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    // Negation keeps the span's status, so an invalid span still makes the result invalid.
    return *this + (-span);
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    return m_status == other.m_status && m_dt == other.m_dt;
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    // Raw values would order times within a day backwards before 1899-12-30: -1.75 (18:00) is
    // later than -1.25 (06:00). The header builds >, <= and >= on this.
    return to_linear(m_dt) < to_linear(other.m_dt);
}
