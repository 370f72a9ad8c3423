// Reading FTP replies: reply-line syntax, reply codes as result codes, and the texts taken from
// final reply lines (PWD path, SYST system type, the greeting's time zone).
//
// Every function here is pure and takes a line as (text, length): the text comes from the peer,
// so nothing assumes a NUL terminator at the right place or a minimum length.
#pragma once

#include "result_codes.h"
#include "simple_string.h"

#include <string>

// Syntax of one reply line: three decimal digits, then a blank (last line of the reply) or a
// hyphen (more lines follow), so at least four characters. False when the line is not a reply
// line; otherwise code (100 to 999), the three digits and the continuation flag.
struct ReplyCodeLine {
    int code = 0;
    char digits[3] = {0, 0, 0};
    bool continues = false;
};
bool ParseReplyCode(const char *line, int length, ReplyCodeLine &out);

// 100-299 give 0; the negative replies 421, 425, 426, 500, 502, 503, 504, 530, 550 and 553 give
// 0xE0000421 ... 0xE0000553; every other code gives 0xE0000001.
FtpResult ReplyCodeToResult(int code);

// The longest directory path taken from a PWD reply.
const int MaxDirectoryPath = 259;

// The path of a PWD reply, from the final line after its first four characters: between the
// first and the last double quote when the text holds two (doubled quotes are kept as they are);
// otherwise the first blank-separated word. False for an empty or missing path, and for a path
// longer than MaxDirectoryPath bytes (tooLong is then set).
bool ParseQuotedPath(const char *line, int length, SimpleString &path, bool *tooLong = nullptr);

// Server system types of a SYST reply.
enum SystemType {
    SYSTEM_UNKNOWN = 0, SYSTEM_UNIX = 1, SYSTEM_VMS = 2, SYSTEM_WINDOWS_NT = 3, SYSTEM_MSDOS = 4,
    SYSTEM_MACOS = 5, SYSTEM_PSOS = 6, SYSTEM_MVS = 7, SYSTEM_NETWARE = 8, SYSTEM_VOS = 9,
    SYSTEM_VM = 10, SYSTEM_OS400 = 11,
};
// The system type named by the final SYST line after its first four characters (left-trimmed,
// upper-cased); 0 when none is recognised.
int ParseSystemType(const char *line, int length);

// The three-letter time zone of a greeting line that ends in a date like
// "Mon Jan 12 10:20:30 EST 1999) ready": the 28 characters before ") ready" (searched after the
// line's first four characters) must read as day, month, day of month, time, zone and year.
// Empty when the greeting carries none.
std::string ParseGreetingTimeZone(const char *line, int length);
