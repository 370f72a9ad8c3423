// The VOS listing grammar (Stratus VOS servers).
//
// Files carry a status word, a size in blocks or bytes and a file organisation word; a file of
// organisation "fix-4096" counts its size in 4096-byte blocks. Directories show no organisation.
// Links print "name -> target". Dates are yy-mm-dd, times hh:mm:ss; paths use ">".
#include "listing_parsers.h"

namespace {

const uint64_t kFixedBlockSize = 4096;

bool ReadVosDateTime(ListingScanner &s, ListingDate &date)
{
    int32_t year, month, day, hour, minute, second;
    if (!s.Number(year) || !s.Literal('-') || !s.Number(month) || !s.Literal('-') || !s.Number(day) ||
        !s.Number(hour) || !s.Literal(':') || !s.Number(minute) || !s.Literal(':') || !s.Number(second))
        return false;
    date.year = FixTwoDigitYear(year);
    date.month = month;
    date.day = day;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    return true;
}

bool RestAfterBlanks(ListingScanner &s, ListingToken &rest)
{
    s.SkipBlanks();
    return s.Rest(rest);
}

}  // namespace

FtpResult ParseVosListing(const ListingContext &context, const char *line, size_t length, FileObject &item)
{
    item.Clear();
    ListingScanner start(line, length);
    for (int pattern = 1; pattern <= 5; pattern++) {
        ListingScanner s = start;
        ListingToken word, format, name, target;
        ListingDate date;
        uint64_t size = 0;
        DWORD kind = FileKind::File;
        bool ok = false, fixedBlocks = false;
        switch (pattern) {
        case 1:  // status, size, organisation, date, time, name: a file
            ok = s.Word(word) && s.Unsigned(size) && s.Word(format) && ReadVosDateTime(s, date) &&
                 RestAfterBlanks(s, name);
            fixedBlocks = true;
            break;
        case 2:  // status, size, date, time, name: a directory
            ok = s.Word(word) && s.Unsigned(size) && ReadVosDateTime(s, date) && RestAfterBlanks(s, name);
            kind = FileKind::Directory;
            break;
        case 3:  // date, time, name -> target: a link
            ok = ReadVosDateTime(s, date) && s.Word(name);
            s.SkipBlanks();
            ok = ok && s.Literal("->") && s.Word(target);
            kind = FileKind::Link;
            break;
        case 4:  // size, organisation, date, time, name: a file
            ok = s.Unsigned(size) && s.Word(format) && ReadVosDateTime(s, date) && RestAfterBlanks(s, name);
            fixedBlocks = true;
            break;
        case 5:  // size, date, time, name: a directory
            ok = s.Unsigned(size) && ReadVosDateTime(s, date) && RestAfterBlanks(s, name);
            kind = FileKind::Directory;
            break;
        }
        if (!ok)
            continue;
        if (fixedBlocks && format.EqualsNoCase("fix-4096")) {
            if (size > UINT64_MAX / kFixedBlockSize)
                return FTP_E_LISTING_LINE;
            size *= kFixedBlockSize;
        }
        if (!StoreListingName(name, '>', item)) {
            item.Clear();
            return FTP_E_LISTING_LINE;
        }
        item.attributes = kind;
        item.SetSize(size);
        item.SetOwner("");
        item.SetGroup("");
        StoreListingDate(context, date, item);
        return FTP_OK;
    }
    return FTP_E_LISTING_LINE;
}
