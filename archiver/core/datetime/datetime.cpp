/* DateTime: conversions between SYSTEMTIME, FILETIME, DOS words and C time values, locale
 * formatting and comparison, with invalid values repaired to the current local time. */
#include "datetime.h"

#include <cstring>

#include "common/common.h"
#include "settings/settings.h"

// Keeps a calendar value as separate fields plus a flag, so that it can be empty, valid or
// invalid. The init and assign functions turn other time forms into fields, and out-of-range
// fields are replaced by the current local time. The date getters, conversions, texts and
// comparisons first pass through require_valid, which replaces an empty value too, so merely
// reading a DateTime can change it. to_systemtime is the common step behind the other conversions,
// and comparisons use the 64-bit file time.
void (WINAPI *g_local_time)(SYSTEMTIME *now) = GetLocalTime;

static const char kSource[] = "datetime";
static const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool datetime_fields_valid(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // The month has to be checked before it indexes kDaysInMonth.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // February 2024 gives 28 + 1 = 29 days, February 2023 gives 28.
    int days = kDaysInMonth[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
    return day <= days && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
           millisecond >= 0 && millisecond <= 999;
}

void DateTime::init_empty()
{
    m_valid = 0;
    m_year = m_month = m_day = m_hour = m_minute = m_second = m_millisecond = 0;
}

bool DateTime::is_valid() const
{
    // The flag alone proves nothing: init_from_fields sets it before the fields have been checked.
    return m_valid && datetime_fields_valid(m_year, m_month, m_day, m_hour, m_minute, m_second, m_millisecond);
}

bool DateTime::is_valid_or_empty() const
{
    return m_valid == 0 || is_valid();
}

/**********************************************************************
 * DateTime::repair
 *
 * The value becomes the current local time; with "InvalidDateAssert" set the caller's place
 * is reported first. A value still invalid then is an internal error.
 */
void DateTime::repair(const char *source, int line)
{
    if (settings_get_int("Coffer", "InvalidDateAssert", 0, kSettingsFile))
        internal_error(source, line);
    SYSTEMTIME now;
    g_local_time(&now);
    m_valid = 1;
    m_year = now.wYear;
    m_month = now.wMonth;
    m_day = now.wDay;
    m_hour = now.wHour;
    m_minute = now.wMinute;
    m_second = now.wSecond;
    m_millisecond = now.wMilliseconds;
    if (!is_valid())
        internal_error(kSource, 550);
}

// An empty value passes untouched here, while require_valid would turn it into the current time.
void DateTime::check(int line)
{
    if (!is_valid_or_empty())
        repair(kSource, line);
}

void DateTime::require_valid(int line)
{
    if (!is_valid())
        repair(kSource, line);
}

void DateTime::init_from_fields(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // With the flag set first, check cannot take the value for an empty one: month 13, or all
    // fields zero, becomes the current time.
    m_valid = 1;
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    m_millisecond = millisecond;
    check(81);
}

void DateTime::init_from_systemtime(const SYSTEMTIME &st)
{
    init_from_fields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

// No time zone conversion takes place; the fields show the FILETIME as it stands. Anything finer
// than a millisecond is lost.
void DateTime::init_from_filetime(const FILETIME &ft)
{
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ft, &st)) {
        win32_api_failure(kSource, 106);
        init_empty();
        return;
    }
    init_from_systemtime(st);
}

void DateTime::init_from_dos_stamp(DosDateTime stamp)
{
    init_empty();
    // A stamp of 0 decodes to month 0 and day 0, so it leaves the date empty instead of being
    // repaired to now.
    if (!stamp.is_valid())
        return;
    FILETIME ft;
    SYSTEMTIME st;
    if (!DosDateTimeToFileTime(stamp.date_word(), stamp.time_word(), &ft) || !FileTimeToSystemTime(&ft, &st))
        return;
    init_from_systemtime(st);
}

void DateTime::init_from_dos_words(WORD date, WORD time)
{
    init_from_dos_stamp(DosDateTime(date, time));
}

/**********************************************************************
 * DateTime::init_from_time_t
 *
 * A C time value, rounded up to an even second as DOS stamps keep them, in local time; a
 * value localtime cannot convert leaves the date empty.
 */
void DateTime::init_from_time_t(time_t t)
{
    init_empty();
    if (t & 1)
        t += 1;
    struct tm *local = localtime(&t);
    if (!local)
        return;
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 mean January 1999.
    init_from_fields(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min,
                     local->tm_sec, 0);
}

void DateTime::assign(const DateTime &other)
{
    *this = other;
    // Only this copy is repaired; the source stays as it was, and an empty source gives an empty
    // copy.
    check(176);
}

void DateTime::assign_systemtime(const SYSTEMTIME &st)
{
    init_from_systemtime(st);
}

void DateTime::assign_filetime(const FILETIME &ft)
{
    init_from_filetime(ft);
}

void DateTime::assign_dos_stamp(DosDateTime stamp)
{
    init_from_dos_stamp(stamp);
}

void DateTime::set_now()
{
    SYSTEMTIME now;
    g_local_time(&now);
    init_from_systemtime(now);
}

// Unlike hour() and minute(), which return the raw field, this replaces an empty or invalid value
// by the current time before reading it.
int DateTime::year()
{
    require_valid(231);
    return m_year;
}

int DateTime::month()
{
    require_valid(237);
    return m_month;
}

int DateTime::day()
{
    require_valid(243);
    return m_day;
}

/* Zeller-style weekday: 0 is Sunday. */
int DateTime::day_of_week()
{
    require_valid(250);
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the year. For 1 January 2000, y is 1999 and the sum is 99 + 24 + 1 + 95 + 4 +
    // 28 - 0 = 251; 251 % 7 = 6, a Saturday.
    const int y = m_month <= 2 ? m_year - 1 : m_year;
    const int m = m_month;
    return (y % 100 + (y % 100) / 4 + m_day + (y / 100) * 5 + y / 400 + (((m + 9) % 12) * 26 + 25) / 10 - y / 4000) %
           7;
}

SYSTEMTIME DateTime::to_systemtime()
{
    // Must come before the fields are copied: afterwards each lies in its calendar range and fits
    // a WORD.
    require_valid(262);
    SYSTEMTIME st = {};
    st.wYear = WORD(m_year);
    st.wMonth = WORD(m_month);
    st.wDay = WORD(m_day);
    st.wHour = WORD(m_hour);
    st.wMinute = WORD(m_minute);
    st.wSecond = WORD(m_second);
    st.wMilliseconds = WORD(m_millisecond);
    st.wDayOfWeek = WORD(day_of_week());
    return st;
}

FILETIME DateTime::to_filetime()
{
    SYSTEMTIME st = to_systemtime();
    FILETIME ft = {};
    // Years 1 to 1600 are valid in a DateTime but lie before the first FILETIME year, 1601, so
    // they end in win32_api_failure.
    if (!SystemTimeToFileTime(&st, &ft))
        win32_api_failure(kSource, 453);
    return ft;
}

uint64_t DateTime::as_file_time64()
{
    FILETIME ft = to_filetime();
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32. The
    // result grows with time, so plain integer comparison orders dates.
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

DosDateTime DateTime::to_dos_stamp()
{
    SYSTEMTIME st = to_systemtime();
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        win32_api_failure(kSource, 466);
    WORD date = 0, time = 0;
    // m_year is read after to_systemtime, which may have replaced the value. The 7-bit DOS year
    // covers 1980 to 1980 + 127 = 2107.
    if (m_year < 1980 || m_year > 2107 || !FileTimeToDosDateTime(&ft, &date, &time))
        throw DateOutOfBounds();
    return DosDateTime(date, time);
}

void DateTime::format_date(DWORD flags, char *out, const char *picture)
{
    SYSTEMTIME st = to_systemtime();
    out[0] = '\0';
    // GetDateFormatA requires zero flags when a picture is given; an empty picture counts as none.
    if (picture && *picture)
        flags = 0;
    else
        picture = nullptr;
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, picture, out, 50))
        out[0] = '\0';   /* a text that does not fit 50 characters is left empty */
}

void DateTime::format_time(DWORD flags, char *out)
{
    SYSTEMTIME st = to_systemtime();
    out[0] = '\0';
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &st, nullptr, out, 50))
        out[0] = '\0';
}

void DateTime::format_date_time(char *out, int blanks, DWORD date_flags, DWORD time_flags)
{
    char date[50], time[50];
    // If the value needs repair, this call does it, so format_time then shows the same moment.
    format_date(date_flags, date);
    format_time(time_flags, time);
    size_t n = strlen(date);
    memcpy(out, date, n);
    // The blanks are written even if the date text came out empty. At most 49 + blanks + 49
    // characters and the terminator are stored.
    for (int i = 0; i < blanks; i++)
        out[n++] = ' ';
    strcpy(out + n, time);
}

// The operands are not const because comparing repairs them: an empty one becomes the current
// time, so callers to whom empty matters must test is_empty first.
bool datetime_equal(DateTime &a, DateTime &b)
{
    return a.as_file_time64() == b.as_file_time64();
}

bool datetime_not_equal(DateTime &a, DateTime &b)
{
    return !datetime_equal(a, b);
}

bool datetime_less(DateTime &a, DateTime &b)
{
    return a.as_file_time64() < b.as_file_time64();
}

// Also true for equal values.
bool datetime_not_less(DateTime &a, DateTime &b)
{
    return !datetime_less(a, b);
}

bool datetime_greater(DateTime &a, DateTime &b)
{
    return a.as_file_time64() > b.as_file_time64();
}
