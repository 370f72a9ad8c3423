// The DOS family of listing grammars: Windows NT (IIS and others), MSDOS, OS/2 and PSOS servers.
//
// Their dates are numeric month-day-year with two-digit years, times are hour:minute, with or
// without an AM/PM suffix. Directories are marked "<DIR>" (DOS, NT) or "DIR" (OS/2). Some
// servers imitate UNIX; their lines are read by the last two patterns with "/" names.
#include "listing_parsers.h"

namespace {

// month-day-year, the year passed through FixTwoDigitYear
bool ReadNumericDate(ListingScanner &s, ListingDate &date)
{
    int32_t month, day, year;
    if (!s.Number(month) || !s.Literal('-') || !s.Number(day) || !s.Literal('-') || !s.Number(year))
        return false;
    date.month = month;
    date.day = day;
    date.year = FixTwoDigitYear(year);
    return true;
}

bool ReadHourMinute(ListingScanner &s, ListingDate &date)
{
    int32_t hour, minute;
    if (!s.Number(hour) || !s.Literal(':') || !s.Number(minute))
        return false;
    date.hour = hour;
    date.minute = minute;
    return true;
}

// The two characters after the minutes: "AM" or "PM" on 12-hour servers. 12 AM is midnight,
// 1-11 PM are 13-23, 12 PM stays noon.
bool ReadMeridiem(ListingScanner &s, ListingDate &date)
{
    ListingToken suffix;
    if (!s.Chars(2, suffix))
        return false;
    char first = suffix.text[0];
    if ((first == 'P' || first == 'p') && date.hour < 12)
        date.hour += 12;
    else if ((first == 'A' || first == 'a') && date.hour == 12)
        date.hour = 0;
    return true;
}

// month name, day number, year number (through FixTwoDigitYear), hour:minute
bool ReadNamedDate(ListingScanner &s, ListingDate &date)
{
    ListingToken month;
    int32_t day, year;
    if (!s.Word(month) || !s.Number(day) || !s.Number(year) || !ReadHourMinute(s, date))
        return false;
    date.month = LookupMonthName(month);
    date.day = day;
    date.year = FixTwoDigitYear(year);
    return true;
}

bool RestAfterBlanks(ListingScanner &s, ListingToken &rest)
{
    s.SkipBlanks();
    return s.Rest(rest);
}

struct DosFields {
    ListingToken name;
    uint64_t size = 0;
    ListingDate date;
    bool directory = false;
    char separator = '\\';
};

bool DosPattern(const ListingContext &context, ListingScanner s, int pattern, const char *line, DosFields &f)
{
    ListingToken word;
    int32_t number;
    switch (pattern) {
    case 1:  // name, "<DIR>", date, time
        f.directory = true;
        if (!s.Word(f.name))
            return false;
        s.SkipBlanks();
        return s.Literal("<DIR>") && ReadNumericDate(s, f.date) && ReadHourMinute(s, f.date);
    case 2:  // name, size, date, time
        return s.Word(f.name) && s.Unsigned(f.size) && ReadNumericDate(s, f.date) && ReadHourMinute(s, f.date);
    case 3:  // date, time with AM/PM, "<DIR>", name
        f.directory = true;
        if (!ReadNumericDate(s, f.date) || !ReadHourMinute(s, f.date) || !ReadMeridiem(s, f.date))
            return false;
        s.SkipBlanks();
        return s.Literal("<DIR>") && RestAfterBlanks(s, f.name);
    case 4:  // date, time with AM/PM, size, name
        return ReadNumericDate(s, f.date) && ReadHourMinute(s, f.date) && ReadMeridiem(s, f.date) &&
               s.Unsigned(f.size) && RestAfterBlanks(s, f.name);
    case 5:  // number, "DIR", date, time, name (OS/2)
        f.directory = true;
        if (!s.Number(number))
            return false;
        s.SkipBlanks();
        return s.Literal("DIR") && ReadNumericDate(s, f.date) && ReadHourMinute(s, f.date) &&
               RestAfterBlanks(s, f.name);
    case 6:  // size, date, time, name (OS/2)
        return s.Unsigned(f.size) && ReadNumericDate(s, f.date) && ReadHourMinute(s, f.date) &&
               RestAfterBlanks(s, f.name);
    case 7:  // size, attribute word, date, time, name (OS/2)
        return s.Unsigned(f.size) && s.Word(word) && ReadNumericDate(s, f.date) && ReadHourMinute(s, f.date) &&
               RestAfterBlanks(s, f.name);
    case 8:  // name, "<DIR>", month name, day, year, time, word
        f.directory = true;
        if (!s.Word(f.name))
            return false;
        s.SkipBlanks();
        return s.Literal("<DIR>") && ReadNamedDate(s, f.date) && s.Word(word);
    case 9:  // name, size, month name, day, year, time, word
        return s.Word(f.name) && s.Unsigned(f.size) && ReadNamedDate(s, f.date) && s.Word(word);
    case 10:  // UNIX imitation: perm, links, owner, group, size, month, day, time-or-year, name
    case 11: {  // UNIX imitation without group, with day, year and time
        ListingToken month, timeOrYear;
        int32_t day, year;
        f.directory = line[0] == 'd';
        f.separator = '/';
        if (!s.Field(word, 10) || !s.Number(number) || !s.Word(word))
            return false;
        if (pattern == 10) {
            if (!s.Word(word) || !s.Unsigned(f.size) || !s.Word(month) || !s.Number(day) || !s.Word(timeOrYear) ||
                !RestAfterBlanks(s, f.name))
                return false;
            f.date.month = LookupMonthName(month);
            f.date.day = day;
            ReadTimeOrYear(context, timeOrYear, f.date);
            return true;
        }
        if (!s.Unsigned(f.size) || !s.Word(month) || !s.Number(day) || !s.Number(year) ||
            !ReadHourMinute(s, f.date) || !RestAfterBlanks(s, f.name))
            return false;
        f.date.month = LookupMonthName(month);
        f.date.day = day;
        f.date.year = year;
        return true;
    }
    }
    return false;
}

}  // namespace

FtpResult ParseDosListing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    if (length == 0)
        return FTP_E_LISTING_LINE;
    ListingScanner start(line, length);
    for (int pattern = 1; pattern <= 11; pattern++) {
        DosFields f;
        if (!DosPattern(context, start, pattern, line, f))
            continue;
        if (!StoreListingName(f.name, f.separator, item)) {
            item.Clear();
            return FTP_E_LISTING_LINE;
        }
        item.attributes = f.directory ? FileKind::Directory : FileKind::File;
        item.SetSize(f.size);
        item.SetOwner("");
        item.SetGroup("");
        StoreListingDate(context, f.date, item);
        return FTP_OK;
    }
    return FTP_E_LISTING_LINE;
}
