// Directory listing parsers: one LIST line of a server's listing into one FileObject.
//
// A LIST reply is free text whose layout depends on the server's system. Each grammar below is
// a fixed cascade of patterns tried in order, the first one that matches completely wins; the
// patterns are sequences of scanf-like directives performed by ListingScanner over the counted
// line, so no token is copied into a fixed buffer and no read goes past the line's end.
//
// Common steps of every grammar (unless its parser says otherwise):
//   1. The item is cleared first, so a failed line leaves an empty item.
//   2. The name loses trailing separators (all but a first character) and is split at its last
//      separator into path and name ("/x" gives path "/"); without a separator the path stays
//      null. A name that comes out empty, or holds NUL, CR or LF, rejects the line: such an
//      item could not be addressed in a later command without harm.
//   3. Sizes are read in 64 bits and stored in both halves.
//   4. A month outside 1-12 gives the date 1900-01-01 00:00:00. The server's wall-clock time is
//      converted to UTC by the dialect and stored as lastWriteTime.
//   5. A time-or-year token with a ":" is a time of day in the current UTC year (last year when
//      now is January-June and the entry's month July-December); without one it is the year.
//
// The parsers are pure functions of the line, the dialect's zone and the "now" in the context:
// tests call them with a fixed clock and zone. ServerDialect::ParseListingLine dispatches here.
#pragma once

#include <windows.h>

#include <cstddef>

#include "fileobject.h"
#include "listing_tokenizer.h"
#include "result_codes.h"

class ServerDialect;

// What a grammar needs beyond the line.
struct ListingContext {
    const ServerDialect *dialect;  // zone for server-time conversion
    SYSTEMTIME nowUtc;             // for the year of dates given with a time of day
};

FtpResult ParseUnixListing(const ListingContext &context, const char *line, size_t length, FileObject &item);
FtpResult ParseMacListing(const ListingContext &context, const char *line, size_t length, FileObject &item);
FtpResult ParseNetWareListing(const ListingContext &context, const char *line, size_t length, FileObject &item);
// Windows NT, MSDOS, OS/2 and PSOS.
FtpResult ParseDosListing(const ListingContext &context, const char *line, size_t length, FileObject &item);
// pending: set when the line began an entry whose details follow on the next line.
FtpResult ParseVmsListing(const ListingContext &context, const char *line, size_t length, FileObject &item,
                          int &pending);
FtpResult ParseMvsListing(const ListingContext &context, const char *line, size_t length, FileObject &item);
FtpResult ParseVosListing(const ListingContext &context, const char *line, size_t length, FileObject &item);
FtpResult ParseVmListing(const ListingContext &context, const char *line, size_t length, FileObject &item);
FtpResult ParseOs400Listing(const ListingContext &context, const char *line, size_t length, FileObject &item);

// Shared pieces of the grammars.

// Month number 1-12 of a month token in any of the accepted languages (Windows-1252 bytes),
// ASCII letters compared without regard to case, trailing "." and "," ignored; 0 when none.
int LookupMonthName(const ListingToken &token);
// 0-79 give 2000-2079, 80-99 give 1980-1999, anything else stays.
int FixTwoDigitYear(int year);

// A calendar date as read from a line; missing parts stay 0.
struct ListingDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Fills year, hour, minute and second from a time-or-year token (month must be set first).
void ReadTimeOrYear(const ListingContext &context, const ListingToken &token, ListingDate &date);
// Reads a time token as h:m:s, else h:m, else 00:00.
void ReadClock(const ListingToken &token, ListingDate &date);
// Converts the server-time date to UTC and stores it as lastWriteTime (step 4).
void StoreListingDate(const ListingContext &context, const ListingDate &date, FileObject &item);
// Name and path (step 2) with the given separator; false when the name is not usable.
bool StoreListingName(const ListingToken &name, char separator, FileObject &item);
// Name without path splitting (path stays null); false when the name is not usable.
bool StorePlainName(const char *text, size_t length, FileObject &item);
// The UNIX mode bits of a permission text's characters 2-10.
DWORD ParsePermissionBits(const ListingToken &permissions);
