/* Text helpers of the codec: prefix tests and searches without regard to case, the file-name
 * part of a path, blank-line and line-content tests. */
#include "mc_int.h"

#include <cctype>
#include <cstring>

/* Case folding of the ASCII letters only, as the C run-time does in the "C" locale the program
 * runs in; inline, because the run-time's tolower is a library call on every character. */
static inline int lower(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

/* mc_starts: s begins with prefix, exact case. */
bool mc_starts(const char *s, const char *prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

/* mc_part_number_text: a part number or count written in the text (leading blanks skipped):
 * its digits, the value growing no further once past 100,000 (as in subjects), so that no
 * later "+ 1" overflows; -1 when the text does not start with a digit. */
int mc_part_number_text(const char *s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s < '0' || *s > '9')
        return -1;
    int n = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        n = n < 100000 ? n * 10 + (*s - '0') : n;
    return n;
}

std::string mc_lower(const std::string &s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(lower(c));
    return out;
}

/* mc_istarts: s begins with prefix, without regard to case. */
bool mc_istarts(const char *s, const char *prefix)
{
    for (; *prefix; ++s, ++prefix)
        if (!*s || lower(*s) != lower(*prefix))
            return false;
    return true;
}

/* mc_istrstr: first occurrence of needle in haystack without regard to case, or null. */
const char *mc_istrstr(const char *haystack, const char *needle)
{
    if (!*needle)
        return haystack;
    for (; *haystack; ++haystack)
        if (mc_istarts(haystack, needle))
            return haystack;
    return nullptr;
}

bool mc_ieq(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

/* mc_file_part: the text after the last "/" or "\" of a path. */
const char *mc_file_part(const char *path)
{
    const char *p = path;
    for (const char *s = path; *s; ++s)
        if (*s == '/' || *s == '\\')
            p = s + 1;
    return p;
}

/* mc_is_blank_line: nothing but white space. */
bool mc_is_blank_line(const char *s)
{
    for (; *s; ++s)
        if (!mc_is_space(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

size_t mc_content_len(const char *s)
{
    size_t n = 0;
    while (s[n] && s[n] != '\r' && s[n] != '\n')
        ++n;
    return n;
}

/* mc_tail: the last n characters of s (progress records keep the end of a long name). */
std::string mc_tail(const std::string &s, size_t n)
{
    return s.size() <= n ? s : s.substr(s.size() - n);
}
