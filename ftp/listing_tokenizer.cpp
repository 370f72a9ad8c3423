// ListingScanner: the formatted-input directives of the listing grammars over a counted line.
#include "listing_tokenizer.h"

#include <climits>
#include <cstring>

namespace {

// Compares ASCII ranges directly, so the result doesn't depend on the locale and bytes above 127
// are simply not digits.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes outside A-Z come back unchanged, so accented letters in a listing match only when their
// bytes are identical.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool ListingToken::Contains(char c) const
{
    // The length test comes first because a default token has a null text, which memchr must not
    // be given.
    return length > 0 && memchr(text, c, length) != nullptr;
}

bool ListingToken::EqualsNoCase(const char *other) const
{
    size_t n = strlen(other);
    // Requiring equal lengths rules out prefix matches: "PO" does not equal "PO-E".
    if (n != length)
        return false;
    for (size_t i = 0; i < n; i++) {
        if (FoldAscii(text[i]) != FoldAscii(other[i]))
            return false;
    }
    return true;
}

void ListingScanner::SkipBlanks()
{
    while (m_pos < m_length && IsListingBlank(m_line[m_pos]))
        m_pos++;
}

bool ListingScanner::Literal(char c)
{
    if (m_pos < m_length && m_line[m_pos] == c) {
        m_pos++;
        return true;
    }
    return false;
}

bool ListingScanner::Literal(const char *text)
{
    size_t n = strlen(text);
    // The subtraction cannot wrap, because every directive and Seek keep m_pos at or below
    // m_length.
    if (m_length - m_pos < n || memcmp(m_line + m_pos, text, n) != 0)
        return false;
    m_pos += n;
    return true;
}

bool ListingScanner::Word(ListingToken &out)
{
    // Saved before the blanks are skipped, so a failure gives back the blanks as well.
    size_t start = m_pos;
    SkipBlanks();
    size_t begin = m_pos;
    while (m_pos < m_length && !IsListingBlank(m_line[m_pos])) {
        // Tested before the byte is taken: 255 bytes pass, a 256th non-blank byte fails the whole
        // word. ParseVmListing sizes its name buffer by this limit.
        if (m_pos - begin == kMaxWord) {
            m_pos = start;
            return false;
        }
        m_pos++;
    }
    if (m_pos == begin) {
        m_pos = start;
        return false;
    }
    out.text = m_line + begin;
    out.length = m_pos - begin;
    return true;
}

bool ListingScanner::Field(ListingToken &out, size_t width)
{
    size_t start = m_pos;
    SkipBlanks();
    size_t begin = m_pos;
    // Stopping at the width is not a failure: with width 10, "drwxr-xr-x+" yields the first ten
    // bytes and leaves "+" for the next directive.
    while (m_pos < m_length && m_pos - begin < width && !IsListingBlank(m_line[m_pos]))
        m_pos++;
    if (m_pos == begin) {
        m_pos = start;
        return false;
    }
    out.text = m_line + begin;
    out.length = m_pos - begin;
    return true;
}

bool ListingScanner::Number(int32_t &out)
{
    size_t start = m_pos;
    SkipBlanks();
    bool negative = false;
    // A "-" directly before digits is taken as a sign, so in "10-12-99" the caller must consume
    // each dash with Literal or the day would read as -12.
    if (m_pos < m_length && (m_line[m_pos] == '-' || m_line[m_pos] == '+')) {
        negative = m_line[m_pos] == '-';
        m_pos++;
    }
    if (m_pos >= m_length || !IsDigit(m_line[m_pos])) {
        m_pos = start;
        return false;
    }
    int64_t value = 0;
    while (m_pos < m_length && IsDigit(m_line[m_pos])) {
        // Growth stops once the value passes 2^31, which keeps the int64 from overflowing, while
        // the remaining digits are still consumed. 99999999999 stops at 9999999999 and is then
        // clamped to 2147483647.
        if (value <= int64_t(INT_MAX) + 1)
            value = value * 10 + (m_line[m_pos] - '0');
        m_pos++;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    else if (value < INT_MIN)
        value = INT_MIN;
    out = int32_t(value);
    return true;
}

bool ListingScanner::Unsigned(uint64_t &out)
{
    size_t start = m_pos;
    SkipBlanks();
    if (m_pos < m_length && m_line[m_pos] == '+')
        m_pos++;
    if (m_pos >= m_length || !IsDigit(m_line[m_pos])) {
        m_pos = start;
        return false;
    }
    uint64_t value = 0;
    while (m_pos < m_length && IsDigit(m_line[m_pos])) {
        unsigned digit = unsigned(m_line[m_pos] - '0');
        // Checked before multiplying, since the product itself could wrap. 18446744073709551615 is
        // accepted; a last digit of 6 fails and restores the position.
        if (value > (UINT64_MAX - digit) / 10) {
            m_pos = start;
            return false;
        }
        value = value * 10 + digit;
        m_pos++;
    }
    out = value;
    return true;
}

bool ListingScanner::Run(const char *set, ListingToken &out)
{
    size_t begin = m_pos;
    // NUL is excluded explicitly because strchr would find the set's own terminator and report a
    // match.
    while (m_pos < m_length && m_line[m_pos] != '\0' && strchr(set, m_line[m_pos]) != nullptr) {
        if (m_pos - begin == kMaxWord) {
            m_pos = begin;
            return false;
        }
        m_pos++;
    }
    if (m_pos == begin)
        return false;
    out.text = m_line + begin;
    out.length = m_pos - begin;
    return true;
}

bool ListingScanner::Chars(size_t count, ListingToken &out)
{
    // Refusing a zero count means a successful token has at least one byte, so callers may read
    // text[0].
    if (count == 0 || m_length - m_pos < count)
        return false;
    out.text = m_line + m_pos;
    out.length = count;
    m_pos += count;
    return true;
}

bool ListingScanner::Rest(ListingToken &out)
{
    // Failing at the end makes a pattern whose name is missing not match. Leading blanks stay in
    // the token unless the caller skips them first.
    if (m_pos >= m_length)
        return false;
    out.text = m_line + m_pos;
    out.length = m_length - m_pos;
    m_pos = m_length;
    return true;
}

int ScanClock(const ListingToken &token, int &hour, int &minute, int &second)
{
    ListingScanner scan(token.text, token.length);
    int32_t h, m, s;
    if (!scan.Number(h))
        return 0;
    // Each output is stored as soon as it is read, and the later ones keep the caller's values:
    // "12:30" returns 2 and leaves second untouched.
    hour = h;
    if (!scan.Literal(':') || !scan.Number(m))
        return 1;
    minute = m;
    if (!scan.Literal(':') || !scan.Number(s))
        return 2;
    second = s;
    return 3;
}

int TokenToInt(const ListingToken &token)
{
    ListingScanner scan(token.text, token.length);
    int32_t value;
    // Text after the digits is ignored, and values beyond 32 bits are clamped by Number.
    return scan.Number(value) ? value : 0;
}
