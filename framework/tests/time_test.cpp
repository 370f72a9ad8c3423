// CTime, CTimeSpan, COleDateTime and COleDateTimeSpan: calendar arithmetic,
// formatting, differences, and "now" from the injected clock.
#include <gtest/gtest.h>

#include <string>

#include "calendar.h"
#include "core.h"

namespace {

// Checks the calendar functions and the time classes against fixed dates, the system's own
// conversion and a clock the test sets by hand. Times built through this helper are UTC, so their
// GMT expectations hold in each time zone. Expectations on local fields of such times come after a
// check of the machine's zone and are skipped where it is not UTC.
FILETIME file_time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0)
{
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    st.wMilliseconds = ms;
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

// True when the machine's zone is UTC without daylight saving, as the test
// scripts set it; local-time expectations are only checked then.
bool local_zone_is_utc()
{
    TIME_ZONE_INFORMATION tzi{};
    DWORD id = GetTimeZoneInformation(&tzi);
    // A zero bias alone is not enough: a zone can match UTC in winter and still move its clock in
    // summer. Such a zone reports a standard or daylight id and a nonzero DaylightBias, and is
    // turned down.
    return tzi.Bias == 0 && (id == TIME_ZONE_ID_UNKNOWN || tzi.DaylightBias == 0);
}

}  // namespace

// Converts each sampled second to calendar fields twice, once through the system and once through
// AfxCalendarFromSeconds, and then turns the fields back into seconds. The start lies before 1970,
// so negative second counts are covered as well.
TEST(Calendar, AgreesWithTheSystemOverFourCenturies)
{
    // Every 7919 hours from 1601 to 2400 (all month lengths, leap rules, weekdays).
    const LONGLONG start = AfxFileTimeToUnixSeconds(AfxFileTimeToUInt64(file_time(1601, 1, 1, 0, 0, 0)));
    const LONGLONG stop = AfxFileTimeToUnixSeconds(AfxFileTimeToUInt64(file_time(2400, 12, 31, 23, 59, 59)));
    // 7919 hours are 329 days and 23 hours, so each sample falls in another part of the year and
    // an hour earlier in the day. The extra 61 seconds move the minute and second too, and the
    // whole range takes fewer than 900 samples.
    for (LONGLONG s = start; s <= stop; s += 7919LL * 3600 + 61) {
        FILETIME ft = AfxUInt64ToFileTime(AfxUnixSecondsToFileTime(s));
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        CalendarFields f;
        AfxCalendarFromSeconds(s, f);
        ASSERT_EQ(st.wYear, f.year) << s;
        ASSERT_EQ(st.wMonth, f.month) << s;
        ASSERT_EQ(st.wDay, f.day) << s;
        ASSERT_EQ(st.wHour, f.hour) << s;
        ASSERT_EQ(st.wMinute, f.minute) << s;
        ASSERT_EQ(st.wSecond, f.second) << s;
        ASSERT_EQ(st.wDayOfWeek, f.dayOfWeek) << s;
        // The way back must give exactly the second it started from, or the two functions
        // disagree.
        ASSERT_EQ(s, AfxSecondsFromCalendar(f)) << s;
    }
}

TEST(CTime, FormatConversions)
{
    const CTime t(file_time(1999, 3, 5, 7, 8, 9));    // a Friday, day 64
    const CTime pm(file_time(2005, 12, 31, 13, 0, 0));
    // The cases hold pointers to the two times above, which therefore have to outlive the table.
    struct Case { const CTime* time; const char* format; const char* expected; };
    // A # drops leading zeros from numbers (07 becomes 7, day 064 becomes 64) and selects the long
    // form of %c and %x. An unknown conversion such as %q and a single % at the end are copied as
    // they stand.
    const Case cases[] = {
        {&t, "%#m/%#d/%y %H:%M", "3/5/99 07:08"},
        {&t, "%Y-%m-%d %H:%M:%S", "1999-03-05 07:08:09"},
        {&t, "%#H:%#M:%#S", "7:8:9"},
        {&t, "%a %A %b %B", "Fri Friday Mar March"},
        {&t, "%I:%M %p", "07:08 AM"},
        {&pm, "%#I %p", "1 PM"},
        {&t, "%j %#j", "064 64"},
        {&t, "%U %W %w", "09 09 5"},
        {&t, "%c", "03/05/99 07:08:09"},
        {&t, "%#c", "Friday, March 5, 1999, 07:08:09"},
        {&t, "%x|%#x|%X", "03/05/99|Friday, March 5, 1999|07:08:09"},
        {&pm, "%y %#y %Y", "05 5 2005"},
        {&t, "100%%", "100%"},
        {&t, "%q stays", "%q stays"},
        {&t, "ends with %", "ends with %"},
        {&t, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, (LPCSTR)c.time->FormatGmt(c.format)) << c.format;
    EXPECT_STREQ("UTC", (LPCSTR)t.FormatGmt("%Z"));

    if (!local_zone_is_utc())
        GTEST_SKIP() << "local zone is not UTC";
    EXPECT_STREQ("3/5/99 07:08", (LPCSTR)t.Format("%#m/%#d/%y %H:%M"));
    EXPECT_EQ(1999, t.GetYear());
    // This counts from 1, whereas %w in the table gives 5 for the same Friday because it counts
    // from 0.
    EXPECT_EQ(6, t.GetDayOfWeek());  // Friday, counting Sunday as 1
}

// Follows one moment through raw seconds, file time, span arithmetic and struct tm, then through
// the constructor that takes local fields.
TEST(CTime, FieldsArithmeticAndSpans)
{
    const CTime t(file_time(1999, 3, 5, 7, 8, 9));
    // 10655 days since 1970 make 920592000 seconds, and 07:08:09 adds 25689.
    EXPECT_EQ(920617689, t.GetTime());
    FILETIME back;
    ASSERT_TRUE(t.GetAsFileTime(back));
    EXPECT_EQ(AfxFileTimeToUInt64(file_time(1999, 3, 5, 7, 8, 9)), AfxFileTimeToUInt64(back));

    CTime later = t + CTimeSpan(1, 2, 3, 4);
    CTimeSpan d = later - t;
    // 86400 + 7200 + 180 + 4 seconds.
    EXPECT_EQ(93784, d.GetTotalSeconds());
    EXPECT_EQ(1, d.GetDays());
    EXPECT_EQ(2, d.GetHours());
    // Total hours include the full day, 24 + 2, while GetHours gives only the remainder.
    EXPECT_EQ(26, d.GetTotalHours());
    EXPECT_EQ(3, d.GetMinutes());
    EXPECT_EQ(4, d.GetSeconds());
    EXPECT_STREQ("1 days 02:03:04", (LPCSTR)d.Format("%D days %H:%M:%S"));
    // A negative span prints its sign once, on the days; the other parts appear without one.
    EXPECT_STREQ("-1 days 02:03:04", (LPCSTR)(t - later).Format("%D days %H:%M:%S"));
    EXPECT_TRUE(t < later);
    EXPECT_TRUE(later - d == t);

    struct tm gmt;
    ASSERT_NE(nullptr, t.GetGmtTm(&gmt));
    // struct tm counts years from 1900 and both months and days of the year from 0, so March is 2
    // and day 64 is 63.
    EXPECT_EQ(99, gmt.tm_year);
    EXPECT_EQ(2, gmt.tm_mon);
    EXPECT_EQ(63, gmt.tm_yday);

    if (!local_zone_is_utc())
        GTEST_SKIP() << "local zone is not UTC";
    // Local fields carry out-of-range values, as mktime does.
    EXPECT_TRUE(CTime(1999, 13, 1, 0, 0, 0) == CTime(2000, 1, 1, 0, 0, 0));
    // Day 0 of March is the last day of February, the 29th in the leap year 2000, and hour 24 then
    // carries into March 1.
    EXPECT_TRUE(CTime(2000, 3, 0, 24, 0, 0) == CTime(2000, 3, 1, 0, 0, 0));
    EXPECT_EQ(t.GetTime(), CTime(1999, 3, 5, 7, 8, 9).GetTime());
}

// Starts half a minute before the end of a leap day, so that a short advance crosses midnight, the
// month and February 29 together.
TEST(Clock, ManualClockDrivesEveryNow)
{
    SYSTEMTIME start{};
    start.wYear = 2024;
    start.wMonth = 2;
    start.wDay = 29;
    start.wHour = 23;
    start.wMinute = 59;
    start.wSecond = 30;
    {
        // The manual clock is in force only in this block, so readings meant to come from it must
        // stay inside.
        CManualClock clock(start);
        CTime first = CTime::GetCurrentTime();
        EXPECT_STREQ("2024-02-29 23:59:30", (LPCSTR)first.FormatGmt("%Y-%m-%d %H:%M:%S"));
        COleDateTime oleFirst = COleDateTime::GetCurrentTime();
        DWORD tick = AfxGetTickCount();

        // 23:59:30 plus 61.5 seconds is 00:00:31.5 on March 1. CTime counts whole seconds and sees
        // 61, the tick count sees 61500 milliseconds, and COleDateTime keeps the half second.
        clock.Advance(61500);
        EXPECT_EQ(61, (CTime::GetCurrentTime() - first).GetTotalSeconds());
        // Only the difference is checked, as the starting tick value is not fixed.
        EXPECT_EQ(61500u, AfxGetTickCount() - tick);
        COleDateTimeSpan elapsed = COleDateTime::GetCurrentTime() - oleFirst;
        EXPECT_NEAR(61.5, elapsed.GetTotalSeconds(), 1e-4);
        EXPECT_STREQ("00:01:01", (LPCSTR)elapsed.Format("%H:%M:%S"));

        SYSTEMTIME now;
        AfxGetSystemTime(&now);
        EXPECT_EQ(2024, now.wYear);
        EXPECT_EQ(3, now.wMonth);
        EXPECT_EQ(1, now.wDay);
        EXPECT_EQ(500, now.wMilliseconds);
        if (local_zone_is_utc()) {
            EXPECT_EQ(2024, oleFirst.GetYear());
            EXPECT_STREQ("23:59:30", (LPCSTR)oleFirst.Format("%H:%M:%S"));
        }
    }
    // Back on the system clock.
    EXPECT_GT(CTime::GetCurrentTime().GetTime(), CTime(file_time(2024, 1, 1, 0, 0, 0)).GetTime());
}

// Checks the mapping between calendar fields and the day number in m_dt in both directions,
// including the first and last dates the type accepts.
TEST(COleDateTime, DateValues)
{
    struct Case { int y, mo, d, h, mi, s; double date; };
    // Day 0 is 30 December 1899. In -1.75 the whole part selects the day before it and 0.75 of a
    // day gives 18:00; it does not mean 1.75 days before day 0.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 30, 6, 0, 0, 0.25},
        {1899, 12, 29, 6, 0, 0, -1.25},   // before day 0 the fraction still runs forward
        {1899, 12, 29, 18, 0, 0, -1.75},
        {1900, 1, 1, 0, 0, 0, 2.0},
        {2000, 1, 1, 12, 0, 0, 36526.5},
        {100, 1, 1, 0, 0, 0, -657434.0},
        {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const Case& c : cases) {
        std::string name = std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d)
            + " " + std::to_string(c.h);
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(COleDateTime::valid, t.GetStatus()) << name;
        EXPECT_DOUBLE_EQ(c.date, t.m_dt) << name;
        COleDateTime back(c.date);
        EXPECT_EQ(c.y, back.GetYear()) << name;
        EXPECT_EQ(c.mo, back.GetMonth()) << name;
        EXPECT_EQ(c.d, back.GetDay()) << name;
        EXPECT_EQ(c.h, back.GetHour()) << name;
        EXPECT_EQ(c.mi, back.GetMinute()) << name;
    }
    COleDateTime t(1999, 3, 5, 7, 8, 9);
    EXPECT_STREQ("07:08:09", (LPCSTR)t.Format("%H:%M:%S"));
    EXPECT_STREQ("3/5/1999", (LPCSTR)t.Format("%#m/%#d/%Y"));
    EXPECT_EQ(6, t.GetDayOfWeek());
    EXPECT_EQ(64, t.GetDayOfYear());
}

// The stored values are -1.75 and 0.25. Subtracting them directly would give 2 days, although only
// 12 hours lie between, so differences and sums need a linear scale first.
TEST(COleDateTime, DifferencesAreLinearAcrossDayZero)
{
    COleDateTime before(1899, 12, 29, 18, 0, 0);
    COleDateTime after(1899, 12, 30, 6, 0, 0);
    EXPECT_DOUBLE_EQ(0.5, (after - before).GetTotalDays());
    EXPECT_DOUBLE_EQ(-0.5, (before - after).GetTotalDays());
    COleDateTime moved = before + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_TRUE(moved == after);
    moved -= COleDateTimeSpan(1, 0, 0, 0);
    EXPECT_STREQ("1899-12-29 06:00:00", (LPCSTR)moved.Format("%Y-%m-%d %H:%M:%S"));
    EXPECT_TRUE(before < after);
    // Here the stored values are -1.25 and -1.75, so comparing them directly would put 06:00 after
    // 18:00 on the same day.
    EXPECT_TRUE(moved < before);
}

// Fields out of range make the value invalid and are not carried over as CTime does. An invalid
// value then spreads through arithmetic, answers getters with -1 and formats as an empty string.
TEST(COleDateTime, InvalidValues)
{
    struct Case { int y, mo, d, h, mi, s; const char* name; };
    const Case cases[] = {
        {2023, 2, 29, 0, 0, 0, "not a leap year"},
        {99, 1, 1, 0, 0, 0, "before year 100"},
        {10000, 1, 1, 0, 0, 0, "after 9999"},
        {2000, 13, 1, 0, 0, 0, "month 13"},
        {2000, 4, 31, 0, 0, 0, "April 31"},
        {2000, 1, 1, 24, 0, 0, "hour 24"},
        {2000, 1, 1, 0, 60, 0, "minute 60"},
        {2000, 1, 1, 0, 0, -1, "negative second"},
    };
    for (const Case& c : cases) {
        COleDateTime t;
        // SetDateTime returns 1 for a refused date and 0 for an accepted one.
        EXPECT_EQ(1, t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.name;
        EXPECT_EQ(COleDateTime::invalid, t.GetStatus()) << c.name;
        EXPECT_EQ(-1, t.GetYear()) << c.name;
        EXPECT_STREQ("", (LPCSTR)t.Format("%Y")) << c.name;
    }
    EXPECT_EQ(0, COleDateTime().SetDateTime(2024, 2, 29, 0, 0, 0));
    // 3000000 lies beyond 2958465, the day number of 31 December 9999.
    EXPECT_EQ(COleDateTime::invalid, COleDateTime(3.0e6).GetStatus());
    COleDateTime bad(2000, 13, 1, 0, 0, 0);
    COleDateTimeSpan span = COleDateTime(2000, 1, 1, 0, 0, 0) - bad;
    EXPECT_EQ(COleDateTimeSpan::invalid, span.GetStatus());
    EXPECT_STREQ("", (LPCSTR)span.Format("%H"));
    // Both operands are valid here; the sum passes the last date and must be marked invalid.
    EXPECT_EQ(COleDateTime::invalid, (COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(2.0)).GetStatus());
}

TEST(COleDateTimeSpan, PartsAndRounding)
{
    COleDateTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(2, span.GetDays());
    EXPECT_EQ(3, span.GetHours());
    EXPECT_EQ(4, span.GetMinutes());
    EXPECT_EQ(5, span.GetSeconds());
    // 172800 + 10800 + 240 + 5 seconds. The span is stored as a fraction of days, hence the
    // tolerance.
    EXPECT_NEAR(183845.0, span.GetTotalSeconds(), 1e-6);
    EXPECT_STREQ("2 03:04:05", (LPCSTR)span.Format("%D %H:%M:%S"));
    EXPECT_STREQ("-2 03:04:05", (LPCSTR)(-span).Format("%D %H:%M:%S"));
    EXPECT_EQ(-2, (-span).GetDays());
    // The getters carry the sign on each part, unlike the formatted text, which shows it only
    // before the days.
    EXPECT_EQ(-3, (-span).GetHours());

    // 59.9999999 seconds of floating-point error reads as one minute.
    COleDateTimeSpan almost(59.9999999 / 86400.0);
    // Only tiny errors may be absorbed this way: 61.5 seconds in the clock test still prints as
    // 00:01:01.
    EXPECT_EQ(1, almost.GetMinutes());
    EXPECT_EQ(0, almost.GetSeconds());
    EXPECT_STREQ("00:01:00", (LPCSTR)almost.Format("%H:%M:%S"));
}

// Formatting shows whole seconds, so the 250 milliseconds become visible only in the difference
// from the same time without them. A double of this size resolves less than a microsecond, well
// inside the tolerance.
TEST(COleDateTime, FromFileTimeKeepsMilliseconds)
{
    if (!local_zone_is_utc())
        GTEST_SKIP() << "local zone is not UTC";
    COleDateTime t(file_time(2010, 6, 7, 8, 9, 10, 250));
    EXPECT_STREQ("2010-06-07 08:09:10", (LPCSTR)t.Format("%Y-%m-%d %H:%M:%S"));
    COleDateTime whole(2010, 6, 7, 8, 9, 10);
    EXPECT_NEAR(0.25, (t - whole).GetTotalSeconds(), 1e-4);
}
