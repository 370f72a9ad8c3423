// The "ls -l" family of listing grammars: UNIX, MacOS and NetWare servers.
//
// UNIX lines start with a ten-character permission text whose first letter gives the kind.
// Device entries (b, c, p, s) carry "major, minor" instead of a size. For the other entries the
// patterns cover the usual column order and the variants servers print: day before month
// (with or without a "." after the day), no group column, no owner and group, a group or owner
// column run together with the size, and a "/" in place of the link count and names.
#include <cstring>

#include "listing_parsers.h"

namespace {

const char kDeviceRun[] = "0123456789, \t";
const char kBlankRun[] = " \t";
const char kRightsRun[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-";

FtpResult NotParsed(FileObject &item)
{
    item.Clear();
    return FTP_E_LISTING_LINE;
}

// The size of a device column: its number when it holds no comma (major, minor pairs give 0).
uint64_t DeviceRunSize(const ListingToken &run)
{
    if (run.Contains(','))
        return 0;
    ListingScanner s(run.text, run.length);
    uint64_t size = 0;
    return s.Unsigned(size) ? size : 0;
}

// A word that ends with the size: trailing digits are the size, the part before them the text.
// A word of digits only is refused, and so is a word without trailing digits: accepting it
// would take the month column for a group or owner and shift every later column.
bool SplitTrailingSize(const ListingToken &word, ListingToken &text, uint64_t &size)
{
    size_t digits = word.length;
    while (digits > 0 && word.text[digits - 1] >= '0' && word.text[digits - 1] <= '9')
        digits--;
    if (digits == 0 || digits == word.length)
        return false;
    text.text = word.text;
    text.length = digits;
    ListingScanner s(word.text + digits, word.length - digits);
    return s.Unsigned(size);
}

// The fields one UNIX-style pattern yields.
struct UnixFields {
    ListingToken owner, group, name, timeOrYear, blankRun;
    uint64_t size = 0;
    ListingDate date;
    bool yearGiven = false;  // patterns with a separate year number and a time token
    bool hasBlankRun = false;
};

// month, day number, [blank run,] time-or-year, one char, rest
bool ReadDateAndName(ListingScanner &s, UnixFields &f, bool withBlankRun)
{
    ListingToken month, one;
    int32_t day;
    if (!s.Word(month) || !s.Number(day))
        return false;
    if (withBlankRun) {
        if (!s.Run(kBlankRun, f.blankRun))
            return false;
        f.hasBlankRun = true;
    }
    if (!s.Word(f.timeOrYear) || !s.Chars(1, one) || !s.Rest(f.name))
        return false;
    f.date.month = LookupMonthName(month);
    f.date.day = day;
    return true;
}

// month, day number, time, year number, one char, rest (patterns 5 and 6)
bool ReadDateYearAndName(ListingScanner &s, UnixFields &f)
{
    ListingToken month, clock, one;
    int32_t day, year;
    if (!s.Word(month) || !s.Number(day) || !s.Word(clock) || !s.Number(year) || !s.Chars(1, one) ||
        !s.Rest(f.name))
        return false;
    f.date.month = LookupMonthName(month);
    f.date.day = day;
    f.date.year = year;
    ReadClock(clock, f.date);
    f.yearGiven = true;
    return true;
}

bool UnixDevicePattern(ListingScanner s, bool withGroup, UnixFields &f)
{
    int32_t links;
    ListingToken run;
    if (!s.Number(links) || !s.Word(f.owner))
        return false;
    if (withGroup && !s.Word(f.group))
        return false;
    if (!s.Run(kDeviceRun, run) || !ReadDateAndName(s, f, false))
        return false;
    f.size = DeviceRunSize(run);
    return true;
}

// The patterns for entries other than devices, in the order they are tried (1 to 8).
bool UnixEntryPattern(ListingScanner s, int pattern, UnixFields &f)
{
    int32_t links, day;
    ListingToken run, month, word;
    switch (pattern) {
    case 1:  // links, owner, group, size, month, day, blanks, time-or-year, name
        return s.Number(links) && s.Word(f.owner) && s.Word(f.group) && s.Unsigned(f.size) &&
               ReadDateAndName(s, f, true);
    case 2:  // ... size, day, "." or ",", month, blanks, time-or-year, name
    case 3:  // ... size, day, month, blanks, time-or-year, name
        if (!s.Number(links) || !s.Word(f.owner) || !s.Word(f.group) || !s.Unsigned(f.size) || !s.Number(day))
            return false;
        if (pattern == 2 && !s.Run(".,", run))
            return false;
        if (!s.Word(month) || !s.Run(kBlankRun, f.blankRun) || !s.Word(f.timeOrYear))
            return false;
        f.hasBlankRun = true;
        if (!s.Chars(1, word) || !s.Rest(f.name))
            return false;
        f.date.month = LookupMonthName(month);
        f.date.day = day;
        return true;
    case 4:  // links, owner, size, month, day, time-or-year, name (no group)
        return s.Number(links) && s.Word(f.owner) && s.Unsigned(f.size) && ReadDateAndName(s, f, false);
    case 5:  // size, month, day, time, year, name
        return s.Unsigned(f.size) && ReadDateYearAndName(s, f);
    case 6:  // "/", month, day, time, year, name
        s.SkipBlanks();
        return s.Literal('/') && ReadDateYearAndName(s, f);
    case 7:  // links, owner, group and size run together, month, day, time-or-year, name
        return s.Number(links) && s.Word(f.owner) && s.Word(word) && SplitTrailingSize(word, f.group, f.size) &&
               ReadDateAndName(s, f, false);
    case 8:  // links, owner and size run together, month, day, time-or-year, name
        return s.Number(links) && s.Word(word) && SplitTrailingSize(word, f.owner, f.size) &&
               ReadDateAndName(s, f, false);
    }
    return false;
}

/*
 * FinishEntry: the steps after a pattern matched: owner and group, the name (a link loses its
 * " -> target"), size and date.
 */
FtpResult FinishEntry(const ListingContext &context, UnixFields &f, bool isLink, bool trimYearBlank, char separator,
                      FileObject &item)
{
    ListingToken name = f.name;
    if (trimYearBlank && f.hasBlankRun && !f.timeOrYear.Contains(':') && f.blankRun.length == 1 && name.length > 0 &&
        name.text[0] == ' ') {
        // A year printed left-aligned in the time column leaves one extra blank before the name.
        name.text++;
        name.length--;
    }
    if (isLink) {
        for (size_t i = name.length; i >= 4; i--) {
            if (memcmp(name.text + i - 4, " -> ", 4) == 0) {
                name.length = i - 4;
                break;
            }
        }
    }
    if (!StoreListingName(name, separator, item))
        return NotParsed(item);
    item.SetOwner(f.owner.text ? f.owner.text : "", f.owner.text ? int(f.owner.length) : -1);
    item.SetGroup(f.group.text ? f.group.text : "", f.group.text ? int(f.group.length) : -1);
    item.SetSize(f.size);
    if (!f.yearGiven)
        ReadTimeOrYear(context, f.timeOrYear, f.date);
    StoreListingDate(context, f.date, item);
    return FTP_OK;
}

}  // namespace

/*
 * ParseUnixListing: "total" lines and lines whose first word is not a permission text are not
 * entries. The permission text gives the kind and the mode; device entries try their two
 * patterns, other entries the eight patterns of UnixEntryPattern.
 */
FtpResult ParseUnixListing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    if (length >= 3 && _strnicmp(line, "tot", 3) == 0)
        return FTP_E_LISTING_LINE;
    ListingScanner start(line, length);
    ListingToken perm;
    if (!start.Field(perm, 10))
        return FTP_E_LISTING_LINE;

    DWORD kind;
    bool device = false;
    switch (perm.text[0]) {
    case 'd': kind = FileKind::Directory; break;
    case 'l': kind = FileKind::Link; break;
    case '-': kind = FileKind::File; break;
    case 'b': case 'c': case 'p': case 's': kind = FileKind::Special; device = true; break;
    default: return FTP_E_LISTING_LINE;
    }

    UnixFields f;
    int pattern = 0;  // the entry pattern that matched; 0 for devices
    bool matched = false;
    if (device) {
        matched = UnixDevicePattern(start, true, f);
        if (!matched) {
            f = UnixFields();
            matched = UnixDevicePattern(start, false, f);
        }
    } else {
        while (!matched && pattern < 8) {
            f = UnixFields();
            matched = UnixEntryPattern(start, ++pattern, f);
        }
    }
    if (!matched)
        return FTP_E_LISTING_LINE;

    bool trimYearBlank = !device && pattern >= 1 && pattern <= 3;
    FtpResult result = FinishEntry(context, f, kind == FileKind::Link, trimYearBlank, '/', item);
    if (result != FTP_OK)
        return result;
    item.attributes = kind;
    item.mode = ParsePermissionBits(perm);
    return FTP_OK;
}

/*
 * ParseMacListing: MacOS servers print UNIX-like lines; a folder line carries the word "folder"
 * and no owner, a file line two numbers around the size. Links are listed as plain files.
 */
FtpResult ParseMacListing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    ListingScanner start(line, length);
    ListingToken perm;
    if (!start.Field(perm, 10))
        return FTP_E_LISTING_LINE;
    DWORD kind;
    switch (perm.text[0]) {
    case 'd': kind = FileKind::Directory; break;
    case 'l': case '-': kind = FileKind::File; break;
    case 'b': case 'c': case 'p': case 's': kind = FileKind::Special; break;
    default: return FTP_E_LISTING_LINE;
    }

    for (int pattern = 1; pattern <= 3; pattern++) {
        ListingScanner s = start;
        UnixFields f;
        ListingToken run, month;
        int32_t links, day, number;
        bool ok = false;
        if (pattern == 1) {  // links, owner, group, digits/commas/blanks, month, day, time-or-year, name
            ok = s.Number(links) && s.Word(f.owner) && s.Word(f.group) && s.Run(kDeviceRun, run);
            if (ok)
                f.size = DeviceRunSize(run);
        } else if (pattern == 2) {  // "folder", number, month, ...
            s.SkipBlanks();
            ok = s.Literal("folder") && s.Number(number);
        } else {  // number, size, number, month, ...
            ok = s.Number(links) && s.Unsigned(f.size) && s.Number(number);
        }
        if (!ok || !s.Word(month) || !s.Number(day) || !s.Word(f.timeOrYear))
            continue;
        s.SkipBlanks();
        if (!s.Rest(f.name))
            continue;
        f.date.month = LookupMonthName(month);
        f.date.day = day;
        if (FinishEntry(context, f, false, false, '/', item) != FTP_OK)
            return FTP_E_LISTING_LINE;
        item.attributes = kind;
        item.mode = ParsePermissionBits(perm);
        return FTP_OK;
    }
    return FTP_E_LISTING_LINE;
}

/*
 * ParseNetWareListing: the kind letter, then the trustee rights in brackets (read, not kept),
 * the owner, size and date; servers that imitate UNIX print a permission text instead.
 */
FtpResult ParseNetWareListing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    if (length == 0 || (line[0] != 'd' && line[0] != '-'))
        return FTP_E_LISTING_LINE;
    DWORD kind = line[0] == 'd' ? FileKind::Directory : FileKind::File;

    for (int pattern = 1; pattern <= 3; pattern++) {
        ListingScanner s(line, length);
        UnixFields f;
        ListingToken one, rights, word;
        int32_t number;
        bool ok;
        if (pattern == 1) {  // kind, "[rights]", number, owner, size
            ok = s.Chars(1, one) && s.Literal('[') && s.Run(kRightsRun, rights) && s.Literal(']') &&
                 s.Number(number) && s.Word(f.owner) && s.Unsigned(f.size);
        } else if (pattern == 2) {  // kind, blanks, "[rights]", owner, size
            ok = s.Chars(1, one);
            s.SkipBlanks();
            ok = ok && s.Literal('[') && s.Run(kRightsRun, rights) && s.Literal(']') && s.Word(f.owner) &&
                 s.Unsigned(f.size);
        } else {  // perm, number, word, word, size (owner empty)
            ok = s.Field(word, 10) && s.Number(number) && s.Word(word) && s.Word(word) && s.Unsigned(f.size);
        }
        if (!ok || !ReadDateAndName(s, f, false))
            continue;
        if (FinishEntry(context, f, false, false, '/', item) != FTP_OK)
            return FTP_E_LISTING_LINE;
        item.SetGroup(nullptr, 0);  // NetWare has no group
        item.attributes = kind;
        return FTP_OK;
    }
    return FTP_E_LISTING_LINE;
}
