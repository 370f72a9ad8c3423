// Calendar arithmetic and strftime-style formatting shared by the date and
// time classes (CTime, CTimeSpan, COleDateTime, COleDateTimeSpan).
//
// Day numbers count from 1970-01-01 (day 0) in the proleptic Gregorian
// calendar. The formatter is our own, with the C locale's names and layouts,
// so that output never depends on the machine's locale or C runtime.
#pragma once

#include <windows.h>

#include "cstring.h"

// Broken-down calendar time.
struct CalendarFields
{
    int year = 1970;
    int month = 1;       // 1-12
    int day = 1;         // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 4;   // 0 = Sunday
    int dayOfYear = 0;   // 0 = January 1st
    CString zoneName;    // for %z and %Z
};

// Day number of a date; month and day may lie outside their ranges and are
// carried into the year and month.
LONGLONG AfxDaysFromCivil(LONGLONG year, LONGLONG month, LONGLONG day);

// Fields of the second number nSeconds counted from 1970-01-01 00:00:00
// (negative before); zoneName is left alone.
void AfxCalendarFromSeconds(LONGLONG nSeconds, CalendarFields& fields);
LONGLONG AfxSecondsFromCalendar(const CalendarFields& fields);

// Formats fields like the C runtime's strftime in the C locale: %a %A %b %B
// %c %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %z %Z %%, with the '#'
// flag that drops leading zeros from numbers and selects the long forms of %c
// and %x. An unknown conversion is copied as it stands.
CString AfxFormatCalendar(const CalendarFields& fields, LPCSTR pszFormat);

// Formats a time span: %D total days, %H hours (00-23), %M minutes, %S
// seconds, %% a percent sign ('#' drops leading zeros); other conversions are
// copied as they stand. A negative span is formatted by its magnitude after a '-'.
CString AfxFormatSpan(LONGLONG nTotalSeconds, LPCSTR pszFormat);

// 1970-based seconds and FILETIME (100 ns units since 1601) converted.
LONGLONG AfxFileTimeToUnixSeconds(ULONGLONG fileTime);
ULONGLONG AfxUnixSecondsToFileTime(LONGLONG nSeconds);

// The machine's current time-zone name (standard or daylight, as in effect).
CString AfxLocalZoneName();

// 1970-based seconds in UTC converted to the machine's local wall-clock
// seconds and back, with the daylight-saving rule in force at that date.
LONGLONG AfxUtcToLocalSeconds(LONGLONG nUtcSeconds);
LONGLONG AfxLocalToUtcSeconds(LONGLONG nLocalSeconds);
