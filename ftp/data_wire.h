// The text of the data-connection commands and replies: the PASV reply's address, the PORT
// argument, and the LIST options and argument.
//
// Pure functions over bytes: the PASV reply comes from the server, so nothing here trusts a
// number, a length or a terminator in it.
#pragma once

#include <windows.h>

#include <string>

// The address record of a PASV reply, from its final line (text, length): from the fourth
// character on, the first digit starts six decimal numbers separated by commas (blanks may
// precede each number), "h1,h2,h3,h4,p1,p2". Every number must lie in 0-255: a larger one
// would wrap the port or name another address than the server meant. The record is IPv4 with
// address h1.h2.h3.h4 and port p1 * 256 + p2, both in network order. False (record untouched)
// when the line holds no such text.
bool ParsePassiveReply(const char *line, int length, SOCKADDR_IN *record);

// "h1,h2,h3,h4,p1,p2" for an address and port in host order: the address bytes from the most
// significant, then the port's high and low byte.
std::string FormatPortArgument(DWORD address, WORD port);

// LIST option flags.
enum ListFlags {
    LIST_ALL = 0x1,           // "a"
    LIST_DIRECTORY = 0x10,    // "d"
    LIST_LONG = 0x200,        // "l"
    LIST_DEREFERENCE = 0x400, // "L"
    // Not an option: the path goes out as it stands, blanks included (for servers that do not
    // read "?" as a wildcard).
    LIST_LITERAL_PATH = 0x100000,
};

// "" for flags 0; otherwise "-" followed by the letters of the flags set, in the order a, d,
// l, L.
std::string FormatListOptions(int flags);

// The LIST argument: the options, a blank and the path; or either alone; blanks in the path
// are sent as "?" (servers split the argument at blanks, "?" matches the blank as a wildcard)
// unless literal is set.
std::string FormatListArgument(const std::string &options, const char *path, bool literal = false);
