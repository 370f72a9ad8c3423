/* Part numbers and file identities from mail and news subjects: "(3/5)", "[3 of 5]",
 * "part 3", "part three", ordinal words (with the misspellings posters use), replies. */
#include "mc_int.h"

#include <cctype>
#include <cstring>

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* "Re:" or "Re " at the start of a subject. */
static bool is_reply(const char *s)
{
    return (s[0] == 'R' || s[0] == 'r') && (s[1] == 'E' || s[1] == 'e') && (s[2] == ':' || s[2] == ' ');
}

/* A bracketed part number at p (p at the opening bracket): "(3)", "(3/5)", "(#3 of 5)".
 * Returns the number and the end of the group, or -1. */
static int bracket_number(const char *p, char close, const char **end)
{
    const char *q = p + 1;
    while (*q == ' ' || *q == '#')
        ++q;
    if (!is_digit(*q))
        return -1;
    int n = 0;
    for (; is_digit(*q); ++q)
        n = n < 100000 ? n * 10 + (*q - '0') : n;
    if (*q == close) {
        *end = q + 1;
        return n;
    }
    const char *sep = q;
    while (*q == ' ' || *q == '#' || *q == '/' || *q == '\\')
        ++q;
    if (q == sep && !mc_istarts(q, "of"))
        return -1;
    if (mc_istarts(q, "of"))
        q += 2;
    while (*q == ' ')
        ++q;
    if (!is_digit(*q))
        return -1;
    while (is_digit(*q))
        ++q;
    while (*q == ' ')
        ++q;
    if (*q != close)
        return -1;
    *end = q + 1;
    return n;
}

struct word_number {
    const char *word;
    int number;
};

static const word_number kCardinals[] = {{"one", 1}, {"two", 2},   {"three", 3}, {"four", 4},
                                         {"five", 5}, {"six", 6},  {"seven", 7}, {"eight", 8},
                                         {"nine", 9}, {"ten", 10}};

/* The spellings posters used, misspellings included. */
static const word_number kOrdinals[] = {
    {"first", 1}, {"second", 2}, {"third", 3}, {"fourth", 4}, {"forth", 4}, {"fifth", 5},
    {"sixth", 6}, {"seventh", 7}, {"eighth", 8}, {"eigth", 8},  {"nineth", 9}, {"ninth", 9},
    {"tenth", 10}};

/* Finds the part number and the span of text that gave it (so the identity can leave it out). */
static int find_part_number(const char *s, const char **from, const char **to)
{
    const char *pairs = g_mc.brackpol ? "[]()" : "()[]";
    for (int k = 0; k < 2; ++k) {
        char open = pairs[2 * k], close = pairs[2 * k + 1];
        int found = -1;
        /* The last group wins: "(1998) (3/5)" is part 3. */
        for (const char *p = std::strchr(s, open); p; p = std::strchr(p + 1, open)) {
            const char *end;
            int n = bracket_number(p, close, &end);
            if (n >= 0) {
                found = n;
                *from = p;
                *to = end;
            }
        }
        if (found >= 0)
            return found;
    }
    for (const char *p = mc_istrstr(s, "part "); p; p = mc_istrstr(p + 1, "part ")) {
        const char *q = p + 5;
        while (*q == ' ' || *q == '.' || *q == '-')
            ++q;
        if (is_digit(*q)) {
            int n = 0;
            for (; is_digit(*q); ++q)
                n = n < 100000 ? n * 10 + (*q - '0') : n;
            *from = p;
            *to = q;
            return n;
        }
        q = p + 5;
        while (*q == ' ')
            ++q;
        for (const word_number &w : kCardinals) {
            size_t len = std::strlen(w.word);
            if (mc_istarts(q, w.word) && !std::isalpha(static_cast<unsigned char>(q[len]))) {
                *from = p;
                *to = q + len;
                return w.number;
            }
        }
    }
    for (const word_number &w : kOrdinals) {
        if (const char *p = mc_istrstr(s, w.word)) {
            *from = p;
            *to = p + std::strlen(w.word);
            return w.number;
        }
    }
    return -1;
}

/* mc_subject_part_number: the part number a subject gives, -1 for none, -2 for a reply when
 * replies are ignored (option 6). */
int mc_subject_part_number(const char *subject)
{
    if (!subject)
        return -1;
    if (g_mc.ignreply && is_reply(subject))
        return -2;
    const char *from, *to;
    return find_part_number(subject, &from, &to);
}

/* mc_subject_name: the file's identity in a subject: leading "repost", "re:", blanks, colons
 * and "part" skipped; the part-number text and bracketed counts removed; blanks collapsed. */
std::string mc_subject_name(const char *subject)
{
    if (!subject)
        return std::string();
    const char *s = subject;
    if (mc_istarts(s, "repost"))
        s += 6;
    while (*s == ' ' || *s == ':')
        ++s;
    if (mc_istarts(s, "re:"))
        s += 3;
    while (*s == ' ' || *s == ':')
        ++s;
    if (mc_istarts(s, "part")) {
        s += 4;
        while (*s == ' ')
            ++s;
    }
    std::string rest = s;
    const char *from, *to;
    if (find_part_number(rest.c_str(), &from, &to) >= 0)
        rest.erase(static_cast<size_t>(from - rest.c_str()), static_cast<size_t>(to - from));
    std::string out;
    for (char c : rest) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '-' || out.back() == ':'))
        out.pop_back();
    return out;
}
