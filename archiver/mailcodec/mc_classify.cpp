/* The data-line test: is one line of text a line of BinHex, Base64, uuencode or xxencode data?
 * Tried in that order when the kind of the surrounding run is unknown; with a known kind only
 * that kind's test runs. Also the repairs of lines that a web browser's display of the mail
 * damaged (cut "<a" tags, links and entities put in by the display). */
#include "mc_int.h"

#include <algorithm>
#include <cctype>
#include <cstring>

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* BinHex: ":" first unless the run continues, then alphabet characters, an optional closing
 * ":", and blanks only near the end of a long line. Passes when closed or 40+ characters long. */
static int test_binhex(const char *line, size_t len, int kind, int *bhflag)
{
    size_t i = 0;
    if (!*bhflag) {
        if (len == 0 || line[0] != ':')
            return UU_NONE;
        i = 1;
    }
    while (i < len && g_bhdec[static_cast<unsigned char>(line[i])] >= 0)
        ++i;
    bool closed = false;
    if (i < len && line[i] == ':') {
        closed = true;
        ++i;
    }
    if (i < len) {
        size_t first_blank = i;
        while (i < len && is_blank(line[i]))
            ++i;
        if (i < len)
            return UU_NONE;
        if (kind != BH_ENCODED && !(len >= 60 && len - first_blank <= 10))
            return UU_NONE;
    }
    if (!closed && len < 40)
        return UU_NONE;
    *bhflag = closed ? 0 : 1;
    return BH_ENCODED;
}

/* Base64: alphabet characters, then "=" or "==" ending the line, or trailing blanks near the
 * end of a long line (anywhere when the run is known to be Base64). */
static int test_base64(const char *line, size_t len, int kind)
{
    size_t i = 0;
    while (i < len && g_b64dec[static_cast<unsigned char>(line[i])] >= 0)
        ++i;
    if (i < len && line[i] == '=') {
        ++i;
        if (i < len && line[i] == '=')
            ++i;
        if (kind == B64ENCODED)
            while (i < len && is_blank(line[i]))
                ++i;
        return i == len ? B64ENCODED : UU_NONE;
    }
    if (i < len && i > 0 && is_blank(line[i])) {
        size_t first_blank = i;
        while (i < len && is_blank(line[i]))
            ++i;
        if (i < len)
            return UU_NONE;
        return (kind == B64ENCODED || (len >= 60 && len - first_blank <= 10)) ? B64ENCODED : UU_NONE;
    }
    return i == len ? B64ENCODED : UU_NONE;
}

static bool all_in_range(const char *line, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c > 0x7F)
            return false;
    }
    return true;
}

static bool has_blank(const char *line, size_t n)
{
    return std::memchr(line, ' ', n) != nullptr;
}

/* Length tolerance shared by uuencode and xxencode: one extra character is ignored, and a last
 * group written without its padding is accepted. Returns the effective length. */
static size_t effective_length(size_t len, int n, size_t L)
{
    if (len == L + 1)
        return L;
    if (len != L && ((n % 3 == 1 && len + 2 == L) || (n % 3 == 2 && len + 1 == L)))
        return L;
    return len;
}

/* uuencode: the first character gives the byte count and so the line's length. `longer` is
 * set when the line passed only as a line longer than its count needs. */
static int test_uu(char *line, size_t len, int kind, bool *longer = nullptr)
{
    unsigned char c0 = static_cast<unsigned char>(line[0]);
    if (c0 < 0x20 || c0 > 0x7F)
        return UU_NONE;
    int n = g_uudec[c0];
    size_t L = static_cast<size_t>(mc_expected_line_len(n));
    size_t eff = effective_length(len, n, L);
    if (eff + 1 == L && len < 255) {
        /* Mailers strip a trailing blank, which is a valid character of the last group. */
        line[len] = ' ';
        line[len + 1] = '\n';
        line[len + 2] = '\0';
        eff = L;
    } else if (eff + 2 == L && kind == UU_ENCODED && len < 254) {
        /* Two stripped blanks (encoders that write a blank for 0): only inside a known run of
         * uuencode, where a line this long is data, not text that looks like it. */
        line[len] = ' ';
        line[len + 1] = ' ';
        line[len + 2] = '\n';
        line[len + 3] = '\0';
        eff = L;
    }
    if (eff == L) {
        /* A last line without its padding is shorter than L: test the characters it has. */
        if (!all_in_range(line, std::min(len, L)))
            return UU_NONE;
        if (std::islower(c0) && has_blank(line, len) && kind != UU_ENCODED)
            return UU_NONE;
        return UU_ENCODED;
    }
    if (len > L && len <= 61 && c0 != 'M' && c0 != 'h') {
        if ((kind == UU_ENCODED || !has_blank(line, len)) && all_in_range(line, L)) {
            if (longer)
                *longer = true;
            return UU_ENCODED;
        }
    }
    return UU_NONE;
}

static bool all_xx(const char *line, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (g_xxdec[static_cast<unsigned char>(line[i])] < 0)
            return false;
    return true;
}

/* xxencode: as uuencode, with the xx alphabet and no blank appended. With `exact_only` only a
 * line of the length its count gives (with the tolerances) passes. */
static int test_xx(const char *line, size_t len, bool exact_only = false)
{
    int n = g_xxdec[static_cast<unsigned char>(line[0])];
    if (n < 0)
        return UU_NONE;
    size_t L = static_cast<size_t>(mc_expected_line_len(n));
    size_t eff = effective_length(len, n, L);
    if (eff == L)
        return all_xx(line, std::min(len, L)) ? XX_ENCODED : UU_NONE;
    if (!exact_only && len > L && len <= 61 && line[0] != 'h')
        return all_xx(line, len) ? XX_ENCODED : UU_NONE;
    return UU_NONE;
}

/* mc_classify_line: 0 no data, else the encoding of the line. Only the text before the first
 * CR or LF counts; bhflag carries the BinHex continuation between lines. */
int mc_classify_line(char *line, int kind, int *bhflag)
{
    size_t len = mc_content_len(line);
    if (len == 0)
        return UU_NONE;
    switch (kind) {
    case BH_ENCODED: return test_binhex(line, len, kind, bhflag);
    case B64ENCODED: return test_base64(line, len, kind);
    case UU_ENCODED: return test_uu(line, len, kind);
    case XX_ENCODED: return test_xx(line, len);
    default: break;
    }
    int r = test_binhex(line, len, kind, bhflag);
    if (!r)
        r = test_base64(line, len, kind);
    if (!r) {
        /* The xx count characters "a" to "g" (38 to 44 bytes) count 1 to 7 bytes in uu, where
         * the line could pass as a longer uu line: a line of exactly its xx length is xx. */
        bool longer = false;
        r = test_uu(line, len, kind, &longer);
        if (longer && test_xx(line, len, true))
            r = XX_ENCODED;
    }
    if (!r)
        r = test_xx(line, len);
    return r;
}

/* A link the display put in: "<a href="...">text</a>" becomes its text, and the entities
 * "&amp;", "&lt;", "&gt;" their characters. False when the line has no such link. */
static bool collapse_links(char *line, int size)
{
    const char *open = mc_istrstr(line, "<a href=");
    if (!open)
        open = mc_istrstr(line, "<ahref=");
    const char *close = mc_istrstr(line, "</a>");
    if (!open || !close || close < open)
        return false;
    std::string out;
    for (const char *p = line; *p;) {
        if (mc_istarts(p, "&amp;")) { out += '&'; p += 5; continue; }
        if (mc_istarts(p, "&lt;")) { out += '<'; p += 4; continue; }
        if (mc_istarts(p, "&gt;")) { out += '>'; p += 4; continue; }
        if (mc_istarts(p, "<a href=\"") || mc_istarts(p, "<ahref=\"")) {
            const char *gt = std::strchr(p, '>');
            const char *end = gt ? mc_istrstr(gt, "</a>") : nullptr;
            if (gt && end) {
                out.append(gt + 1, end);
                p = end + 4;
                continue;
            }
        }
        out += *p++;
    }
    if (out.size() + 1 > static_cast<size_t>(size))
        return false;
    std::memcpy(line, out.c_str(), out.size() + 1);
    return true;
}

/* A line that ends with a cut "<a" tag: the display broke the line inside the tag. */
static bool ends_with_cut_tag(const char *line)
{
    size_t len = mc_content_len(line);
    if (len > 0 && line[len - 1] == ' ')
        --len;
    const char *tail = line + (len > 8 ? len - 8 : 0);
    const char *a = mc_istrstr(tail, "<a");
    return a && a < line + len && !mc_istrstr(a, ">");
}

/* mc_classify_repaired: the data-line test, and while it fails and a repair applies, the test
 * of the repaired line. The joined line replaces the reader's next line. */
int mc_classify_repaired(mc_reader *r, char *line, int size, int kind, int *bhflag)
{
    int result = mc_classify_line(line, kind, bhflag);
    for (int round = 0; !result && round < 4; ++round) {
        if (ends_with_cut_tag(line)) {
            char next[MC_LINE + 4];
            long long back = mc_reader_tell(r);
            if (mc_reader_line(r, next, MC_LINE) < 0)
                break;
            size_t len = mc_content_len(line);
            size_t nlen = std::strlen(next);
            if (len + nlen + 1 > static_cast<size_t>(size)) {
                mc_reader_seek(r, back);
                break;
            }
            std::memcpy(line + len, next, nlen + 1);
        } else if (!collapse_links(line, size)) {
            break;
        }
        result = mc_classify_line(line, kind, bhflag);
    }
    return result;
}
