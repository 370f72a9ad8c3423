// ListingScanner: bounded, scanf-like reading of one listing line.
//
// The listing grammars are written as sequences of formatted-input directives (a word, a number,
// a set of characters, one character, the rest of the line). This class performs those
// directives over a counted string: tokens are views into the line, nothing is copied, and every
// token has an explicit maximum length, so a hostile line can neither overrun a buffer nor be
// read past its end. Embedded NUL bytes are ordinary bytes here; the parsers decide about them.
//
// Semantics follow the runtime library's scanf family:
//   SkipBlanks      white space in a format: any run of white space, also none
//   Word, Number    skip leading white space, then read; fail when nothing can be read
//   Field           a word of at most `width` bytes; longer words are split (the rest stays)
//   Run, Chars      no leading skip; Run reads one or more bytes of a set, Chars exactly n bytes
//   Literal         exactly these bytes, no leading skip
//   Rest            everything that is left, at least one byte
// A failed directive leaves the position where the directive started.
#pragma once

#include <cstddef>
#include <cstdint>

// A counted view into the line being scanned.
struct ListingToken {
    const char *text = nullptr;
    size_t length = 0;

    bool Empty() const { return length == 0; }
    bool Contains(char c) const;
    // Byte-wise equality, ASCII letters without regard to case.
    bool EqualsNoCase(const char *other) const;
    bool StartsWith(char c) const { return length > 0 && text[0] == c; }
};

class ListingScanner {
public:
    // Longest word, run or field the grammars accept; a longer one fails the directive.
    static const size_t kMaxWord = 255;

    ListingScanner(const char *line, size_t length) : m_line(line), m_length(line ? length : 0) {}

    size_t Position() const { return m_pos; }
    void Seek(size_t position) { m_pos = position <= m_length ? position : m_length; }
    bool AtEnd() const { return m_pos >= m_length; }
    // The byte at the current position; 0 at the end.
    char Peek() const { return AtEnd() ? '\0' : m_line[m_pos]; }

    void SkipBlanks();
    bool Literal(char c);
    bool Literal(const char *text);
    // Skips white space, then a run of non-white bytes: at least one, at most kMaxWord.
    bool Word(ListingToken &out);
    // Skips white space, then at most `width` non-white bytes (at least one).
    bool Field(ListingToken &out, size_t width);
    // Skips white space, then an optional sign and decimal digits; saturates at the 32-bit range.
    bool Number(int32_t &out);
    // Skips white space, then decimal digits (an optional "+"); fails on overflow of 64 bits.
    bool Unsigned(uint64_t &out);
    // One or more bytes found in `set` (at most kMaxWord), no leading skip.
    bool Run(const char *set, ListingToken &out);
    // Exactly `count` bytes, no leading skip.
    bool Chars(size_t count, ListingToken &out);
    // All remaining bytes, at least one.
    bool Rest(ListingToken &out);

private:
    const char *m_line;
    size_t m_length;
    size_t m_pos = 0;
};

// White space as the "C" locale sees it: blank, tab, line feed, vertical tab, form feed, return.
inline bool IsListingBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads "h:m:s" (3), else "h:m" (2) from the start of the token, as scanf("%d:%d:%d") would;
// returns how many numbers were read (0 when not even the hour).
int ScanClock(const ListingToken &token, int &hour, int &minute, int &second);

// The integer value at the start of the token, as atoi reads it (0 when there is none).
int TokenToInt(const ListingToken &token);
