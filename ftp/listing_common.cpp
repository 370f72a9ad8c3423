// Pieces shared by the listing grammars: month names, years, dates, names and permissions.
#include <cstring>

#include "listing_parsers.h"
#include "server_dialect.h"

namespace {

// Month names as servers in several languages print them. Bytes are Windows-1252; only ASCII
// letters are folded, so accented forms match as written (and in ASCII upper case around them).
// Hex escapes are split from a following hex-digit letter ("D\xE8" "c").
const struct {
    const char *name;
    int month;
} kMonthNames[] = {
    {"Jan", 1},  {"Ene", 1},        {"Gen", 1},
    {"Feb", 2},  {"Fev", 2},        {"F\xE8v", 2},
    {"Mar", 3},  {"Mars", 3},       {"Marz", 3},        {"M\xE4rz", 3},  {"M\xE4r", 3},
    {"Apr", 4},  {"Abr", 4},        {"Avr", 4},
    {"May", 5},  {"Mayo", 5},       {"Mai", 5},         {"Mag", 5},      {"Ma\xED", 5},
    {"Jun", 6},  {"Juin", 6},       {"Juni", 6},        {"Giu", 6},      {"J\xFAn", 6},
    {"Jul", 7},  {"Jui", 7},        {"Juli", 7},        {"Lug", 7},      {"J\xFAl", 7},
    {"Aug", 8},  {"Ago", 8},        {"Aou", 8},         {"Aout", 8},     {"Ao\xFBt", 8},
    {"Ao\xFB", 8}, {"\xC1g\xFA", 8},
    {"Sep", 9},  {"Set", 9},
    {"Oct", 10}, {"Ott", 10},       {"Okt", 10},
    {"Nov", 11}, {"N\xF3v", 11},
    {"Dec", 12}, {"Dic", 12},       {"D\xE8" "c", 12},  {"Dez", 12},     {"Des", 12},
};

bool IsUnusableNameByte(char c)
{
    return c == '\0' || c == '\r' || c == '\n';
}

}  // namespace

int LookupMonthName(const ListingToken &token)
{
    ListingToken trimmed = token;
    while (trimmed.length > 0 && (trimmed.text[trimmed.length - 1] == '.' || trimmed.text[trimmed.length - 1] == ','))
        trimmed.length--;
    if (trimmed.length == 0)
        return 0;
    for (const auto &entry : kMonthNames) {
        if (trimmed.EqualsNoCase(entry.name))
            return entry.month;
    }
    return 0;
}

int FixTwoDigitYear(int year)
{
    if (year >= 0 && year <= 79)
        return year + 2000;
    if (year >= 80 && year <= 99)
        return year + 1900;
    return year;
}

void ReadClock(const ListingToken &token, ListingDate &date)
{
    int hour = 0, minute = 0, second = 0;
    int read = ScanClock(token, hour, minute, second);
    if (read >= 2) {
        date.hour = hour;
        date.minute = minute;
        date.second = read == 3 ? second : 0;
    } else {
        date.hour = date.minute = date.second = 0;
    }
}

/*
 * ReadTimeOrYear: the fourth column of an "ls -l" date holds either a time (recent files) or a
 * year (older ones). A time means the file changed within the last months: it takes the current
 * UTC year, or last year when now is in the first half of the year and the entry's month in the
 * second half (a December entry listed in January).
 */
void ReadTimeOrYear(const ListingContext &context, const ListingToken &token, ListingDate &date)
{
    if (token.Contains(':')) {
        date.year = context.nowUtc.wYear;
        if (context.nowUtc.wMonth >= 1 && context.nowUtc.wMonth <= 6 && date.month >= 7 && date.month <= 12)
            date.year--;
        ReadClock(token, date);
    } else {
        date.year = TokenToInt(token);
        date.hour = date.minute = date.second = 0;
    }
}

void StoreListingDate(const ListingContext &context, const ListingDate &date, FileObject &item)
{
    SYSTEMTIME st;
    memset(&st, 0, sizeof(st));
    if (date.month < 1 || date.month > 12) {
        st.wYear = 1900;
        st.wMonth = 1;
        st.wDay = 1;
    } else {
        // Out-of-range values make the conversion fail and leave the time 0.
        if (date.year < 0 || date.year > 30827 || date.day < 0 || date.day > 31 || date.hour < 0 || date.hour > 23 ||
            date.minute < 0 || date.minute > 59 || date.second < 0 || date.second > 59)
            return;
        st.wYear = WORD(date.year);
        st.wMonth = WORD(date.month);
        st.wDay = WORD(date.day);
        st.wHour = WORD(date.hour);
        st.wMinute = WORD(date.minute);
        st.wSecond = WORD(date.second);
    }
    FILETIME utc;
    if (context.dialect && context.dialect->ServerTimeToUtc(st, utc))
        item.lastWriteTime = utc;
}

bool StorePlainName(const char *text, size_t length, FileObject &item)
{
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; i++) {
        if (IsUnusableNameByte(text[i]))
            return false;
    }
    item.SetName(text, int(length));
    return item.name != nullptr;
}

/*
 * StoreListingName: a server that answers LIST with path prefixes ("sub/dir/file") yields items
 * that know their directory. Trailing separators go first (a lone "/" stays), then the text is
 * split at its last separator; one found at the first position means the root.
 */
bool StoreListingName(const ListingToken &token, char separator, FileObject &item)
{
    size_t length = token.length;
    while (length > 1 && token.text[length - 1] == separator)
        length--;
    const char *text = token.text;
    for (size_t i = 0; i < length; i++) {
        if (IsUnusableNameByte(text[i]))
            return false;
    }
    size_t at = length;
    while (at > 0 && text[at - 1] != separator)
        at--;
    if (at == 0)
        return StorePlainName(text, length, item);
    size_t sep = at - 1;
    if (!StorePlainName(text + at, length - at, item))
        return false;
    if (sep == 0)
        item.SetPath(text, 1);
    else
        item.SetPath(text, int(sep));
    return true;
}

DWORD ParsePermissionBits(const ListingToken &permissions)
{
    auto at = [&](size_t position) -> char {
        return position < permissions.length ? permissions.text[position] : '\0';
    };
    DWORD mode = 0;
    if (at(1) == 'r') mode |= 0x100;
    if (at(2) == 'w') mode |= 0x80;
    if (at(3) == 'x') mode |= 0x40;
    else if (at(3) == 's') mode |= 0x840;
    else if (at(3) == 'S') mode |= 0x800;
    if (at(4) == 'r') mode |= 0x20;
    if (at(5) == 'w') mode |= 0x10;
    if (at(6) == 'x') mode |= 0x8;
    else if (at(6) == 's') mode |= 0x408;
    else if (at(6) == 'S') mode |= 0x400;
    if (at(7) == 'r') mode |= 0x4;
    if (at(8) == 'w') mode |= 0x2;
    if (at(9) == 'x') mode |= 0x1;
    else if (at(9) == 't') mode |= 0x201;
    else if (at(9) == 'T') mode |= 0x200;
    return mode;
}
