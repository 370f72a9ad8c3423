// Data-connection command and reply texts (see data_wire.h).
#include "data_wire.h"

#include <cstdio>

// Turns data-connection texts into values and back. Parsing goes through one bounded number reader
// that moves a shared position forward only on success, so the caller can check the separators
// between numbers itself. Formatting builds each text from plain values, and the LIST options text
// is made first and then joined to the path. No state is kept between calls.
static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads one number of 0-255 at text[*at], after optional blanks. False when there is no digit
// or the value is out of range (digits are consumed only up to the point where that is clear).
static bool read_byte_number(const char *text, int length, int *at, unsigned *value)
{
    int i = *at;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i >= length || !is_digit(text[i]))
        return false;
    unsigned v = 0;
    while (i < length && is_digit(text[i])) {
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        // Checking after each digit keeps v at 2559 or less before the return, so a long digit run
        // cannot overflow it.
        if (v > 255)
            return false;
        ++i;
    }
    *at = i;
    *value = v;
    return true;
}

bool ParsePassiveReply(const char *line, int length, SOCKADDR_IN *record)
{
    if (!line || !record || length <= 3)
        return false;
    // Skips the three-digit reply code, whose digits would otherwise be taken for h1.
    int at = 3;
    while (at < length && !is_digit(line[at]))
        ++at;
    unsigned numbers[6];
    for (int n = 0; n < 6; ++n) {
        if (n > 0) {
            // The comma must directly follow the digits; text after the sixth number is ignored.
            if (at >= length || line[at] != ',')
                return false;
            ++at;
        }
        if (!read_byte_number(line, length, &at, &numbers[n]))
            return false;
    }
    SOCKADDR_IN out = {};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(numbers[0] << 24 | numbers[1] << 16 | numbers[2] << 8 | numbers[3]);
    // For p1 = 4 and p2 = 1 the port is 4 * 256 + 1 = 1025.
    out.sin_port = htons(static_cast<u_short>(numbers[4] << 8 | numbers[5]));
    *record = out;
    return true;
}

std::string FormatPortArgument(DWORD address, WORD port)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u,%u,%u,%u,%u,%u", static_cast<unsigned>(address >> 24 & 0xFF),
                  static_cast<unsigned>(address >> 16 & 0xFF), static_cast<unsigned>(address >> 8 & 0xFF),
                  static_cast<unsigned>(address & 0xFF), static_cast<unsigned>(port >> 8 & 0xFF),
                  static_cast<unsigned>(port & 0xFF));
    return text;
}

std::string FormatListOptions(int flags)
{
    // Drops LIST_LITERAL_PATH, which has no letter: alone it would otherwise give a bare "-".
    flags &= LIST_ALL | LIST_DIRECTORY | LIST_LONG | LIST_DEREFERENCE;
    if (flags == 0)
        return std::string();
    std::string options = "-";
    if (flags & LIST_ALL)
        options += 'a';
    if (flags & LIST_DIRECTORY)
        options += 'd';
    if (flags & LIST_LONG)
        options += 'l';
    if (flags & LIST_DEREFERENCE)
        options += 'L';
    return options;
}

std::string FormatListArgument(const std::string &options, const char *path, bool literal)
{
    std::string argument = options;
    if (path && *path) {
        if (!argument.empty())
            argument += ' ';
        // "my file" goes out as "my?file", or unchanged when literal is set.
        for (const char *p = path; *p; ++p)
            argument += (*p == ' ' && !literal) ? '?' : *p;
    }
    return argument;
}
