// The VMS listing grammar.
//
// An entry starts with "NAME.TYPE;VERSION". Its details (size in 512-byte blocks, date, owner,
// protection) follow on the same line, or on the next one when the name was too long for its
// column. In the second case the first line sets the caller's `pending` word and yields an
// incomplete item; the next line completes the same item.
//
// Detail patterns, in order:
//   (1) blocks, dd-MMM-yyyy, hh:mm, [group,owner], (protection)
//   (2) dd-MMM-yyyy, hh:mm:ss, used/allocated, word        (size: the used count, unscaled)
//   (3) used/allocated, dd-MMM-yyyy, [group,owner], (protection)   (time 00:00)
//   (4) blocks, dd-MMM-yyyy, hh:mm:ss.hh
#include <cstring>

#include "listing_parsers.h"

namespace {

const uint64_t kBlockSize = 512;

// dd-MMM-yyyy: the month is the three bytes between the dashes; the year is used as read.
bool ReadVmsDate(ListingScanner &s, ListingDate &date)
{
    int32_t day, year;
    ListingToken month;
    if (!s.Number(day) || !s.Literal('-') || !s.Chars(3, month) || !s.Literal('-') || !s.Number(year))
        return false;
    date.day = day;
    date.month = LookupMonthName(month);
    date.year = year;
    return true;
}

bool ReadVmsClock(ListingScanner &s, ListingDate &date, bool withSeconds)
{
    int32_t hour, minute, second = 0;
    if (!s.Number(hour) || !s.Literal(':') || !s.Number(minute))
        return false;
    if (withSeconds && (!s.Literal(':') || !s.Number(second)))
        return false;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    return true;
}

bool ReadUsedAllocated(ListingScanner &s, uint64_t &used)
{
    uint64_t allocated;
    return s.Unsigned(used) && s.Literal('/') && s.Unsigned(allocated);
}

// "[group,owner]" or "[owner]"; anything else leaves both empty.
void StoreVmsOwner(const ListingToken &word, FileObject &item)
{
    item.SetOwner("");
    item.SetGroup("");
    if (!word.StartsWith('['))
        return;
    const char *close = static_cast<const char *>(memchr(word.text, ']', word.length));
    if (close == nullptr)
        return;
    const char *inner = word.text + 1;
    size_t innerLength = size_t(close - inner);
    const char *comma = static_cast<const char *>(memchr(inner, ',', innerLength));
    if (comma) {
        item.SetGroup(inner, int(comma - inner) > 0 ? int(comma - inner) : 0);
        size_t ownerLength = size_t(close - comma - 1);
        item.SetOwner(comma + 1, ownerLength > 0 ? int(ownerLength) : 0);
    } else {
        item.SetOwner(inner, int(innerLength));
    }
    if (!item.HasOwner())
        item.SetOwner("");
    if (!item.HasGroup())
        item.SetGroup("");
}

bool ParseVmsDetails(const ListingContext &context, const char *text, size_t length, FileObject &item)
{
    for (int pattern = 1; pattern <= 4; pattern++) {
        ListingScanner s(text, length);
        ListingDate date;
        ListingToken owner, word;
        uint64_t count = 0, size = 0;
        int32_t hundredths;
        bool ok = false, withOwner = false, scaled = true;
        switch (pattern) {
        case 1:
            ok = s.Unsigned(count) && ReadVmsDate(s, date) && ReadVmsClock(s, date, false) && s.Word(owner) &&
                 s.Word(word);
            withOwner = true;
            break;
        case 2:
            ok = ReadVmsDate(s, date) && ReadVmsClock(s, date, true) && ReadUsedAllocated(s, count) && s.Word(word);
            scaled = false;
            break;
        case 3:
            ok = ReadUsedAllocated(s, count) && ReadVmsDate(s, date) && s.Word(owner) && s.Word(word);
            withOwner = true;
            break;
        case 4:
            ok = s.Unsigned(count) && ReadVmsDate(s, date) && ReadVmsClock(s, date, true) && s.Literal('.') &&
                 s.Number(hundredths);
            break;
        }
        if (!ok)
            continue;
        // Block counts whose byte size does not fit 64 bits cannot be real; refuse, never wrap.
        if (scaled && count > UINT64_MAX / kBlockSize)
            return false;
        size = scaled ? count * kBlockSize : count;
        if (withOwner) {
            StoreVmsOwner(owner, item);
        } else {
            item.SetOwner("");
            item.SetGroup("");
        }
        item.SetSize(size);
        item.mode = 0;
        StoreListingDate(context, date, item);
        return true;
    }
    return false;
}

}  // namespace

/*
 * ParseVmsListing: with `pending` set the line holds the details of the item begun on the line
 * before. Otherwise the line must begin with a name ending at the first ";" followed by a
 * version; a name ending in ".DIR" is a directory (without the ".DIR").
 */
FtpResult ParseVmsListing(const ListingContext &context, const char *line, size_t length, FileObject &item,
                          int &pending)
{
    if (pending) {
        pending = 0;
        ListingScanner s(line, length);
        s.SkipBlanks();
        if (ParseVmsDetails(context, line + s.Position(), length - s.Position(), item))
            return FTP_OK;
        item.Clear();
        return FTP_E_LISTING_LINE;
    }

    item.Clear();
    const char *semicolon = static_cast<const char *>(memchr(line, ';', length));
    if (semicolon == nullptr || semicolon == line)
        return FTP_E_LISTING_LINE;
    size_t nameLength = size_t(semicolon - line);
    ListingScanner s(line, length);
    s.Seek(nameLength + 1);
    s.SkipBlanks();
    uint64_t version;
    if (s.Peek() < '0' || s.Peek() > '9' || !s.Unsigned(version))
        return FTP_E_LISTING_LINE;

    bool directory = nameLength > 4 && memcmp(semicolon - 4, ".DIR", 4) == 0;
    if (!StorePlainName(line, directory ? nameLength - 4 : nameLength, item)) {
        item.Clear();
        return FTP_E_LISTING_LINE;
    }
    item.attributes = directory ? FileKind::Directory : FileKind::File;
    item.version = version > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(version);

    s.SkipBlanks();
    if (s.AtEnd()) {
        pending = 1;  // the details follow on the next line
        return FTP_OK;
    }
    if (ParseVmsDetails(context, line + s.Position(), length - s.Position(), item))
        return FTP_OK;
    item.Clear();
    return FTP_E_LISTING_LINE;
}
