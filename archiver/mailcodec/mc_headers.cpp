/* Mail, news and MIME headers: which lines are known header lines, reading a header line with
 * its continuation lines, and taking the fields and parameters the scanner needs. */
#include "mc_int.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

static const char *const kMailHeaders[] = {
    "From ", "Return-Path:", "Received:", "Reply-To:", "From:", "Sender:", "Resent-Reply-To:",
    "Resent-From:", "Resent-Sender:", "Date:", "Resent-Date:", "To:", "Resent-To:", "Cc:",
    "Bcc:", "Resent-bcc:", "Message-ID:", "Resent-Message-Id:", "In-Reply-To:", "References:",
    "Keywords:", "Subject:", "Comments:", "Delivery-Date:", "Posted-Date:", "Received-Date:",
    "Precedence:", "Path:", "Newsgroups:", "Organization:", "Lines:", "NNTP-Posting-Host:"};

static const char *const kMimeHeaders[] = {"Mime-Version:", "Content-Transfer-Encoding:",
                                           "Content-Type:", "Content-Disposition:",
                                           "Content-Description:", "Content-Length:"};

static inline int ascii_lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

/* For each first letter of a known header name (a to z), the set of its second letters: a bit
 * per letter. Every name starts with two letters. */
struct header_letters {
    uint32_t second[26] = {};
    header_letters()
    {
        auto add = [this](const char *h) {
            second[ascii_lower(static_cast<unsigned char>(h[0])) - 'a'] |=
                1u << (ascii_lower(static_cast<unsigned char>(h[1])) - 'a');
        };
        for (const char *h : kMailHeaders)
            add(h);
        for (const char *h : kMimeHeaders)
            add(h);
    }
};
static const header_letters kHeaderLetters;

/* mc_header_kind: 1 for a mail or news header line, 2 for a MIME header line, else 0. The scan
 * asks this of every line, so a line is first matched against the names' first two letters,
 * and only the names that share them are compared whole. */
int mc_header_kind(const char *line)
{
    const int first = ascii_lower(static_cast<unsigned char>(line[0]));
    if (first < 'a' || first > 'z')
        return 0;
    const int second = ascii_lower(static_cast<unsigned char>(line[1]));
    if (second < 'a' || second > 'z' || !(kHeaderLetters.second[first - 'a'] & (1u << (second - 'a'))))
        return 0;
    for (const char *h : kMailHeaders)
        if ((h[0] | 0x20) == first && mc_istarts(line, h))
            return 1;
    for (const char *h : kMimeHeaders)
        if ((h[0] | 0x20) == first && mc_istarts(line, h))
            return 2;
    return 0;
}

static void trim_right(std::string &s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
}

/* mc_read_header_line: the header line that begins with `first`, joined with its continuation
 * lines (those beginning with a blank or a tab) by one blank; at most 1023 characters. The
 * reader stands after the last line that belonged to it. */
void mc_read_header_line(mc_reader *r, const char *first, std::string &out)
{
    const size_t kMax = 1023;
    out.assign(first, mc_content_len(first));
    trim_right(out);
    for (;;) {
        long long back = mc_reader_tell(r);
        char line[MC_LINEBUF];
        if (mc_reader_line(r, line, MC_LINE) < 0)
            break;
        if (line[0] != ' ' && line[0] != '\t') {
            mc_reader_seek(r, back);
            break;
        }
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        std::string piece(p, mc_content_len(p));
        trim_right(piece);
        if (piece.empty() || out.size() > kMax)
            continue;   /* continuation lines past the limit are read and dropped */
        out += ' ';
        out += piece;
    }
    if (out.size() > kMax)
        out.resize(kMax);
}

/* A field's text: after the name, leading blanks skipped, trailing blanks dropped, 255 at most. */
static std::string field_text(const std::string &line, size_t name_len)
{
    size_t i = name_len;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::string s = line.substr(i, 255);
    trim_right(s);
    return s;
}

/* The value of a field up to the first ";". */
static std::string field_value(const std::string &line, size_t name_len)
{
    std::string s = field_text(line, name_len);
    size_t semi = s.find(';');
    if (semi != std::string::npos)
        s.resize(semi);
    trim_right(s);
    return s;
}

static bool is_tspecial(char c)
{
    return c == '(' || c == ')' || c == ',' || c == '/' || (c >= ':' && c <= '@') ||
           (c >= '[' && c <= ']') || c == '"';
}

/* mc_param_value: the value of parameter `name` in a header's text: a quoted string (a
 * backslash takes the next character literally; 255 characters at most) or a token. The name
 * must stand at the start or after ";", a blank or a tab, so "name" is not found in "filename". */
bool mc_param_value(const char *text, const char *name, std::string &value)
{
    size_t nlen = std::strlen(name);
    for (const char *p = mc_istrstr(text, name); p; p = mc_istrstr(p + 1, name)) {
        if (p != text && p[-1] != ';' && p[-1] != ' ' && p[-1] != '\t')
            continue;
        const char *q = p + nlen;
        while (*q == ' ' || *q == '\t')
            ++q;
        if (*q != '=')
            continue;
        ++q;
        while (*q == ' ' || *q == '\t')
            ++q;
        value.clear();
        if (*q == '"') {
            for (++q; *q && *q != '"' && value.size() < 255; ++q) {
                if (*q == '\\' && q[1])
                    ++q;
                value += *q;
            }
        } else {
            for (; *q && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n' && !is_tspecial(*q) &&
                   value.size() < 255;
                 ++q)
                value += *q;
        }
        return true;
    }
    return false;
}

static void set_once(std::string &field, const std::string &value)
{
    if (field.empty())
        field = value;
}

/* mc_header_field: takes what the scanner needs from one (joined) header line. */
void mc_header_field(mc_header *h, const std::string &line)
{
    const char *s = line.c_str();
    std::string v;
    if (mc_istarts(s, "From:"))
        set_once(h->from, field_text(line, 5));
    else if (mc_istarts(s, "Subject:"))
        set_once(h->subject, field_text(line, 8));
    else if (mc_istarts(s, "To:"))
        set_once(h->to, field_text(line, 3));
    else if (mc_istarts(s, "Date:"))
        set_once(h->date, field_text(line, 5));
    else if (mc_istarts(s, "Mime-Version:"))
        set_once(h->mimevers, field_text(line, 13));
    else if (mc_istarts(s, "Content-Transfer-Encoding:"))
        h->ctenc = field_value(line, 26);
    else if (mc_istarts(s, "Content-Type:")) {
        h->ctype = field_value(line, 13);
        const char *params = s + 13;
        if (mc_param_value(params, "boundary", v))
            h->boundary = v;
        if (mc_param_value(params, "name", v))
            h->fname = v;
        if (mc_param_value(params, "id", v))
            h->mimeid = v;
        if (mc_param_value(params, "number", v))
            h->partno = mc_part_number_text(v.c_str());
        if (mc_param_value(params, "total", v))
            h->numparts = mc_part_number_text(v.c_str());
    } else if (mc_istarts(s, "Content-Disposition:")) {
        h->cdisp = field_value(line, 20);
        if (h->fname.empty() &&
            (mc_param_value(s + 20, "filename", v) || mc_param_value(s + 20, "name", v)))
            h->fname = v;
    }
}
