// Listing grammars of IBM systems: MVS data sets and members, VM minidisk files, OS/400 objects.
//
// Their names are not split into path and name: a data set name or an OS/400 path is one name.
#include "listing_parsers.h"

namespace {

// a/b/c as three numbers
bool ReadSlashDate(ListingScanner &s, int32_t &a, int32_t &b, int32_t &c)
{
    return s.Number(a) && s.Literal('/') && s.Number(b) && s.Literal('/') && s.Number(c);
}

bool ReadClock3(ListingScanner &s, ListingDate &date)
{
    int32_t hour, minute, second;
    if (!s.Number(hour) || !s.Literal(':') || !s.Number(minute) || !s.Literal(':') || !s.Number(second))
        return false;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    return true;
}

bool FinishPlainEntry(const ListingContext &context, const ListingToken &name, bool directory, uint64_t size,
                      const ListingDate &date, FileObject &item)
{
    if (!StorePlainName(name.text, name.length, item)) {
        item.Clear();
        return false;
    }
    item.attributes = directory ? FileKind::Directory : FileKind::File;
    item.SetSize(size);
    item.SetOwner("");
    item.SetGroup("");
    StoreListingDate(context, date, item);
    return true;
}

/*
 * Data set list: volume, unit, referred date, extents, used, record format, record length,
 * block size, organisation, name. The date is month/day/year unless its first number cannot be
 * a month, then year/month/day. A partitioned data set ("PO") is a directory of members.
 */
bool ParseDataSetLine(const ListingContext &context, ListingScanner s, FileObject &item)
{
    ListingToken volume, recordFormat, organisation, name;
    int32_t unit, a, b, c, extents, used, recordLength, blockSize;
    if (!s.Word(volume) || !s.Number(unit) || !ReadSlashDate(s, a, b, c) || !s.Number(extents) || !s.Number(used) ||
        !s.Word(recordFormat) || !s.Number(recordLength) || !s.Number(blockSize) || !s.Word(organisation))
        return false;
    s.SkipBlanks();
    if (!s.Rest(name))
        return false;
    ListingDate date;
    if (a >= 1 && a <= 12) {
        date.month = a;
        date.day = b;
        date.year = FixTwoDigitYear(c);
    } else {
        date.year = FixTwoDigitYear(a);
        date.month = b;
        date.day = c;
    }
    return FinishPlainEntry(context, name, organisation.EqualsNoCase("PO"), 0, date, item);
}

/*
 * Member list: name, version.modification, created date (skipped), changed date, time, size,
 * initial size, modified count, and the user id (ignored). The changed date is year/month/day;
 * when its middle number cannot be a month it is read as day/year/month.
 */
bool ParseMemberLine(const ListingContext &context, ListingScanner s, FileObject &item)
{
    ListingToken name;
    int32_t version, modification, a, b, c, initial, modified;
    uint64_t size;
    ListingDate date;
    if (!s.Word(name) || !s.Number(version) || !s.Literal('.') || !s.Number(modification) ||
        !ReadSlashDate(s, a, b, c) || !ReadSlashDate(s, a, b, c))
        return false;
    int32_t hour, minute;
    if (!s.Number(hour) || !s.Literal(':') || !s.Number(minute) || !s.Unsigned(size) || !s.Number(initial) ||
        !s.Number(modified))
        return false;
    if (b >= 1 && b <= 12) {
        date.year = FixTwoDigitYear(a);
        date.month = b;
        date.day = c;
    } else {
        date.year = FixTwoDigitYear(b);
        date.day = a;
        date.month = c;
    }
    date.hour = hour;
    date.minute = minute;
    return FinishPlainEntry(context, name, false, size, date, item);
}

}  // namespace

FtpResult ParseMvsListing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    ListingScanner s(line, length);
    if (ParseDataSetLine(context, s, item) || ParseMemberLine(context, s, item))
        return FTP_OK;
    item.Clear();
    return FTP_E_LISTING_LINE;
}

/*
 * ParseVmListing: file name, file type, record format, record length, record count, size (in
 * blocks, as listed), month/day/year, hh:mm:ss, and the owner columns (ignored). The item's
 * name is "NAME.TYPE".
 */
FtpResult ParseVmListing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    ListingScanner s(line, length);
    ListingToken fileName, fileType, format;
    int32_t recordLength, records, month, day, year;
    uint64_t size;
    ListingDate date;
    if (!s.Word(fileName) || !s.Word(fileType) || !s.Word(format) || !s.Number(recordLength) || !s.Number(records) ||
        !s.Unsigned(size) || !ReadSlashDate(s, month, day, year) || !ReadClock3(s, date))
        return FTP_E_LISTING_LINE;
    date.month = month;
    date.day = day;
    date.year = FixTwoDigitYear(year);

    char name[2 * ListingScanner::kMaxWord + 2];
    size_t n = 0;
    for (size_t i = 0; i < fileName.length; i++)
        name[n++] = fileName.text[i];
    name[n++] = '.';
    for (size_t i = 0; i < fileType.length; i++)
        name[n++] = fileType.text[i];
    ListingToken joined{name, n};
    return FinishPlainEntry(context, joined, false, size, date, item) ? FTP_OK : FTP_E_LISTING_LINE;
}

/*
 * ParseOs400Listing: owner (not kept), size, day/month/year, hh:mm:ss, object type, name.
 * Objects of type "*DIR" are directories.
 */
FtpResult ParseOs400Listing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    ListingScanner s(line, length);
    ListingToken owner, type, name;
    int32_t day, month, year;
    uint64_t size;
    ListingDate date;
    if (!s.Word(owner) || !s.Unsigned(size) || !ReadSlashDate(s, day, month, year) || !ReadClock3(s, date) ||
        !s.Word(type))
        return FTP_E_LISTING_LINE;
    s.SkipBlanks();
    if (!s.Rest(name))
        return FTP_E_LISTING_LINE;
    date.day = day;
    date.month = month;
    date.year = FixTwoDigitYear(year);
    return FinishPlainEntry(context, name, type.EqualsNoCase("*DIR"), size, date, item) ? FTP_OK : FTP_E_LISTING_LINE;
}
