/* The body scanner: reads the lines of one part and decides where its encoded data is, which
 * encoding it has, whether "begin" and "end" lines were seen, and where the part ends (the
 * boundary, the header of the next message, the next "begin" line or the end of the input).
 *
 * Data lines are recognised in runs: a run of three lines of one kind followed by a fourth fixes
 * the part's encoding; after that the lines are passed over until something can end the part.
 * A header run (known mail, news or MIME header lines close together) means a new message
 * starts: the part ends before the run's first line. */
#include "mc_int.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

static const char kModule[] = "uuscan";

namespace {

struct scan_state {
    mc_reader *r;
    const mc_body_args *args;
    uu_part *part;
    size_t blen;
    int lines = 0;
    /* run of data lines */
    int run_kind = 0, run_len = 0;
    /* header run */
    bool hdr_open = false, hdr_after_blank = false;
    int hdr_count = 0, hdr_since = 0;
    long long hdr_pos = 0;
    uu_part hdr_snapshot;   /* fields to put back when the part ends at the header run */
    /* flags */
    bool blank_before = false, ctype_seen = false, dashdash = false;
    int bhflag = 0;
    /* An empty uuencoded file: 1 right after its "begin" line, 2 after the one blank line that
     * follows it (the zero-count line written as a blank, or stripped of it in transit). */
    int begin_blank = 0;
    /* BinHex header gathered for the file name */
    mc_line_decoder bh;
    std::string bh_header;
    bool bh_header_done = false;
};

}  // namespace

static bool is_boundary_line(const scan_state &s, const char *line)
{
    return s.args->boundary && line[0] == '-' && line[1] == '-' &&
           std::strncmp(line + 2, s.args->boundary, s.blen) == 0;
}

/* The busy routine every 50 lines; false when cancelled. */
static bool count_line(scan_state &s)
{
    if (++s.lines % 50 != 0)
        return true;
    long long size = g_mc.progress.fsize > 0 ? g_mc.progress.fsize : 0;
    if (size > 0)
        g_mc.progress.percent = static_cast<int32_t>(mc_reader_tell(s.r) * 100 / size);
    if (mc_busy()) {
        mc_message(MC_HERE, UUMSG_NOTE, MSG_SCAN_CANCEL);
        return false;
    }
    return true;
}

/* A "begin" line: "begin 644 name" (also after "<pre>"). Mode and name into the part; false
 * when the line has no octal mode (then it is prose, not a begin line). */
static bool parse_begin(const char *line, uu_part *part, bool base64_frame = false)
{
    const char *p = base64_frame ? line + 13 : mc_starts(line, "begin ") ? line + 6 : line + 11;
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '7')
        return false;
    int mode = 0;
    for (; *p >= '0' && *p <= '7'; ++p)
        mode = (mode * 8 + (*p - '0')) & 0xffff;
    /* "begin 644" alone: no name (and no blank after the mode) */
    if (*p != ' ' && mc_content_len(p) != 0)
        return false;
    while (*p == ' ')
        ++p;
    std::string name(p, mc_content_len(p));
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    part->mode = mode;
    part->filename = name;
    if (!base64_frame)
        part->has_begin = true;
    return true;
}

static bool is_begin_line(const char *line)
{
    return mc_starts(line, "begin ") || mc_istarts(line, "<pre>begin ");
}

/* The frame "uuencode -m" puts around Base64 data: "begin-base64 644 name" ... "====". Its
 * line gives the name and mode only: a Base64 part counts no "begin" (it would turn xxencode). */
static bool is_begin_base64_line(const char *line)
{
    return mc_starts(line, "begin-base64 ");
}

/* "number=", "total=", "name=" and "id=" on a line of text after a "Content-Type" line. */
static void take_text_params(uu_part *part, const char *line)
{
    if (const char *p = mc_istrstr(line, "number=")) {
        p += 7;
        if (*p == '"')
            ++p;
        if (std::isdigit(static_cast<unsigned char>(*p)))
            part->partno = mc_part_number_text(p);
    }
    if (const char *p = mc_istrstr(line, "name=")) {
        p += 5;
        while (*p == ' ')
            ++p;
        std::string v;
        bool quoted = false;
        if ((*p == '"' || *p == '\'') && std::strchr(p + 1, *p)) {
            const char *end = std::strchr(p + 1, *p);
            v.assign(p + 1, end);
            quoted = true;
        } else {
            for (; *p && (std::isalnum(static_cast<unsigned char>(*p)) || std::strchr("!$-.@_", *p)); ++p)
                v += *p;
        }
        if (!v.empty() && (quoted || part->filename.empty() || (v.size() > 5 && v.find('.') != std::string::npos)))
            part->filename = v;
    }
    if (const char *p = mc_istrstr(line, "id=")) {
        p += 3;
        std::string v;
        if (*p == '"') {
            const char *end = std::strchr(p + 1, '"');
            v.assign(p + 1, end ? end : p + 1 + std::strlen(p + 1));
        } else {
            for (; *p && !std::isspace(static_cast<unsigned char>(*p)) && *p != ';'; ++p)
                v += *p;
        }
        if (!v.empty())
            part->mimeid = v;
    }
}

static void save_text_fields(scan_state &s)
{
    s.hdr_snapshot.filename = s.part->filename;
    s.hdr_snapshot.mimetype = s.part->mimetype;
    s.hdr_snapshot.mimeid = s.part->mimeid;
    s.hdr_snapshot.partno = s.part->partno;
}

static void restore_text_fields(scan_state &s)
{
    s.part->filename = s.hdr_snapshot.filename;
    s.part->mimetype = s.hdr_snapshot.mimetype;
    s.part->mimeid = s.hdr_snapshot.mimeid;
    s.part->partno = s.hdr_snapshot.partno;
}

/* A known header line: counts it in the header run. True when the run ends the part (the
 * reader then stands at the run's first line). */
static bool header_line(scan_state &s, const char *line, long long at, int needed_known_two)
{
    std::string full;
    mc_read_header_line(s.r, line, full);
    if (!s.hdr_open) {
        s.hdr_open = true;
        s.hdr_pos = at;
        s.hdr_count = 0;
        s.hdr_since = 0;
        s.hdr_after_blank = s.blank_before;
        save_text_fields(s);
    }
    ++s.hdr_count;
    bool known = s.part->encoding != UU_NONE;
    bool ends = s.hdr_count >= 3 || (s.hdr_count >= needed_known_two && (!s.args->is_mime || known)) ||
                (known && s.hdr_after_blank);
    if (ends) {
        restore_text_fields(s);
        mc_reader_seek(s.r, s.hdr_pos);
    }
    return ends;
}

/* A non-header line: the header run stays open for ten lines after its first one. */
static void non_header_line(scan_state &s)
{
    if (s.hdr_open && ++s.hdr_since >= 11) {
        s.hdr_open = false;
        s.hdr_count = 0;
    }
}

/* BinHex lines before the name is known: the header's first byte is the name's length. */
static void gather_binhex_header(scan_state &s, const char *line)
{
    if (s.bh_header_done || !s.part->filename.empty())
        return;
    unsigned char bytes[3 * MC_LINEBUF];
    int n = mc_decode_line(&s.bh, BH_ENCODED, line, bytes);
    std::string expanded;
    mc_binhex_expand(&s.bh, bytes, n, expanded);
    for (char c : expanded) {
        if (s.bh_header.size() >= 256)
            break;   /* the header buffer holds 256 bytes; never more */
        s.bh_header += c;
    }
    if (s.bh_header.empty())
        return;
    size_t name_len = static_cast<unsigned char>(s.bh_header[0]);
    if (name_len == 0) {
        s.bh_header_done = true;
    } else if (s.bh_header.size() > name_len) {
        s.part->filename = s.bh_header.substr(1, name_len);
        s.bh_header_done = true;
    }
}

/* A line, still in the reader's buffer, that can end nothing while the lines of a part are
 * passed over: not blank, no boundary, "begin" or known header line, and not the data's end
 * line. Only its first character is looked at where that decides; anything doubtful goes
 * through the full tests. */
static bool passes_unseen(const scan_state &s, const char *text, size_t len)
{
    if (len == 0)
        return false;
    const unsigned char c0 = static_cast<unsigned char>(text[0]);
    if (c0 == 0 || mc_is_space(c0) || c0 == '-' || c0 == 'b' || c0 == '<')
        return false;
    const int enc = s.part->encoding;
    if (enc == BH_ENCODED || ((enc == UU_ENCODED || enc == XX_ENCODED) && c0 == 'e'))
        return false;
    return !(s.args->watch_headers && mc_header_kind(text));
}

/* Rule of the fixed encoding: lines are passed over until a blank line, the boundary, a "begin"
 * line, a header run of two, or the data's end line. Returns -1 to go on scanning, else the
 * scan's result (0, 1, 2) or a negative error. */
static int pass_over(scan_state &s, char *line)
{
    const mc_body_args &a = *s.args;
    uu_part *part = s.part;
    s.hdr_open = false;
    s.hdr_count = 0;
    for (;;) {
        /* The bulk of a large part: lines that end nothing are counted without a copy. */
        const char *text;
        size_t len, taken;
        if (mc_reader_peek(s.r, MC_LINE, &text, &len, &taken) && passes_unseen(s, text, len)) {
            mc_reader_skip(s.r, taken);
            if (!count_line(s))
                return -UURET_CANCEL;
            non_header_line(s);
            continue;
        }
        long long at = mc_reader_tell(s.r);
        if (mc_reader_line(s.r, line, MC_LINE) < 0)
            return s.r->error ? -UURET_IOERR : 0;
        if (!count_line(s))
            return -UURET_CANCEL;
        if (mc_is_blank_line(line)) {
            s.blank_before = true;
            return -1;
        }
        if (is_boundary_line(s, line)) {
            mc_reader_seek(s.r, at);
            return 2;
        }
        if (is_begin_line(line) || is_begin_base64_line(line)) {
            mc_reader_seek(s.r, at);
            return -1;
        }
        if (a.watch_headers && mc_header_kind(line)) {
            if (header_line(s, line, at, 2) || s.hdr_count >= 2) {
                mc_reader_seek(s.r, s.hdr_pos);
                return 1;
            }
            continue;
        }
        non_header_line(s);
        if ((part->encoding == UU_ENCODED || part->encoding == XX_ENCODED) && mc_starts(line, "end")) {
            part->has_end = true;
            s.blank_before = false;
            return -1;
        }
        if (part->encoding == BH_ENCODED && mc_binhex_closing_line(line)) {
            part->has_end = true;
            return -1;
        }
    }
}

/* Whether the mail header line at `at` opens the header of a further message/partial piece (a
 * file of pieces sent one after another): its block, up to a blank line, has such a type. The
 * reader is left anywhere; the caller positions it. */
static bool next_piece_starts(mc_reader *r, long long at)
{
    mc_reader_seek(r, at);
    char line[MC_LINEBUF];
    for (int i = 0; i < 40 && mc_reader_line(r, line, MC_LINE) >= 0 && !mc_is_blank_line(line); ++i) {
        if (mc_istarts(line, "Content-Type:") && mc_istrstr(line, "message/partial"))
            return true;
        if (line[0] != ' ' && line[0] != '\t' && !mc_header_kind(line))
            return false;
    }
    return false;
}

/* mc_scan_body: see mc_int.h. */
int mc_scan_body(mc_reader *r, const mc_body_args &args, uu_part *part)
{
    scan_state s;
    s.r = r;
    s.args = &args;
    s.part = part;
    s.blen = args.boundary ? std::strlen(args.boundary) : 0;
    mc_line_decoder_reset(&s.bh);
    part->start = mc_reader_tell(r);
    const bool plain_text = !args.is_mime && !args.boundary;
    const bool preset = args.preset_encoding != UU_NONE;
    if (preset)
        part->encoding = args.preset_encoding;
    int result = 0;
    bool saw_text = false;
    char line[MC_LINEBUF];

    for (;;) {
        if (preset) {
            /* A body whose encoding the header gave: its lines are only looked at for the
             * boundary, blank lines and headers; the others are counted without a copy. */
            const char *text;
            size_t len, taken;
            if (mc_reader_peek(r, MC_LINE, &text, &len, &taken) && len > 0) {
                const unsigned char c0 = static_cast<unsigned char>(text[0]);
                if (c0 != 0 && !mc_is_space(c0) && c0 != '-' &&
                    !((args.watch_headers || args.partial_piece) && mc_header_kind(text))) {
                    mc_reader_skip(r, taken);
                    if (!count_line(s))
                        return -UURET_CANCEL;
                    saw_text = true;
                    non_header_line(s);
                    continue;
                }
            }
        }
        long long at = mc_reader_tell(r);
        if (mc_reader_line(r, line, MC_LINE) < 0) {
            if (r->error)
                return -UURET_IOERR;
            break;
        }
        if (!count_line(s))
            return -UURET_CANCEL;
        const int begin_blank = s.begin_blank;
        s.begin_blank = 0;

        if (mc_is_blank_line(line)) {
            s.hdr_open = false;
            s.hdr_count = 0;
            s.blank_before = true;
            if (begin_blank == 1)
                s.begin_blank = 2;
            continue;
        }
        if (is_boundary_line(s, line)) {
            mc_reader_seek(r, at);
            result = 2;
            break;
        }
        if (args.partial_piece && mc_header_kind(line) == 1) {
            const bool next = next_piece_starts(r, at);
            mc_reader_seek(r, at);
            if (next) {
                result = 1;
                break;
            }
            mc_reader_line(r, line, MC_LINE);   /* back after this line */
        }
        if (args.watch_headers && mc_header_kind(line)) {
            if (header_line(s, line, at, 2)) {
                result = 1;
                break;
            }
            if (plain_text && mc_istarts(line, "Content-Type")) {
                const char *v = std::strchr(line, ':');
                v = v ? v + 1 : line + 12;
                while (*v == ' ' || *v == '\t')
                    ++v;
                size_t n = 0;
                while (v[n] && !std::isspace(static_cast<unsigned char>(v[n])) && v[n] != ';')
                    ++n;
                part->mimetype.assign(v, n);
                s.ctype_seen = true;
            }
            if (s.ctype_seen)
                take_text_params(part, line);
            s.run_kind = s.run_len = 0;
            s.dashdash = false;
            continue;
        }
        if (preset) {
            saw_text = true;
            non_header_line(s);
            continue;
        }
        if (plain_text && s.ctype_seen)
            take_text_params(part, line);

        if (is_begin_line(line)) {
            if (!part->has_begin && !part->has_end && part->encoding != B64ENCODED &&
                part->encoding != BH_ENCODED && parse_begin(line, part)) {
                non_header_line(s);
                s.begin_blank = 1;
                continue;
            }
            if (part->has_begin || part->has_end || part->encoding != UU_NONE) {
                mc_reader_seek(r, at);
                break;
            }
        }
        if (is_begin_base64_line(line)) {
            /* a second framed file ends this part; the first names it */
            if (part->has_begin || part->has_end || part->encoding != UU_NONE || !part->filename.empty() ||
                s.run_len > 0) {
                mc_reader_seek(r, at);
                break;
            }
            if (parse_begin(line, part, true)) {
                non_header_line(s);
                continue;
            }
        }
        if (mc_starts(line, "end") && part->encoding != BH_ENCODED) {
            if (begin_blank == 2 && part->encoding == UU_NONE && s.run_len == 0)
                part->encoding = UU_ENCODED;   /* "begin", the zero-count line, "end" */
            if (part->encoding == B64ENCODED && part->has_begin)
                part->encoding = XX_ENCODED;
            if (part->encoding != B64ENCODED) {
                part->has_end = true;
                if (s.run_len > 0 && part->encoding == UU_NONE)
                    part->encoding = (s.run_kind == B64ENCODED && part->has_begin) ? XX_ENCODED : s.run_kind;
            }
            non_header_line(s);
            continue;
        }
        if (plain_text && mc_istarts(line, "Content-Type") && part->encoding != UU_NONE) {
            mc_reader_seek(r, at);
            result = 1;
            break;
        }
        if (plain_text && mc_starts(line, "--")) {
            if (g_mc.tinyb64 && s.run_len > 0 &&
                (s.run_kind == B64ENCODED || part->encoding == B64ENCODED)) {
                if (part->encoding == UU_NONE && s.run_kind == B64ENCODED && (s.dashdash || s.ctype_seen)) {
                    part->encoding = B64ENCODED;
                    s.run_kind = s.run_len = 0;
                }
                s.dashdash = true;
                continue;
            }
            s.ctype_seen = false;
        }
        bool in_header_run = s.hdr_open;
        non_header_line(s);
        s.blank_before = false;
        if (part->encoding != UU_NONE)
            continue;

        int kind = mc_classify_repaired(r, line, sizeof line, UU_NONE, &s.bhflag);
        if (kind == B64ENCODED && part->has_begin)
            kind = XX_ENCODED;
        if (kind == UU_NONE) {
            if (!in_header_run) {
                s.run_kind = s.run_len = 0;
                s.dashdash = false;
            }
            continue;
        }
        bool fixed = false;
        if (kind == BH_ENCODED) {
            if (line[0] == ':')
                part->has_begin = true;
            gather_binhex_header(s, line);
            if (s.bhflag == 0) {
                part->encoding = BH_ENCODED;
                part->has_end = true;
                fixed = true;
            }
        }
        if (kind == s.run_kind || (kind == B64ENCODED && s.run_kind == XX_ENCODED))
            ++s.run_len;
        else {
            s.run_kind = kind;
            s.run_len = 1;
        }
        if (!fixed && s.run_len >= 4) {
            part->encoding = s.run_kind;
            s.run_kind = s.run_len = 0;
            fixed = true;
        }
        if (!fixed)
            continue;
        if (part->encoding == BH_ENCODED && part->has_end)
            continue;   /* the closing line is already here */
        if (g_mc.fast && !args.boundary) {
            part->flags |= UUPART_TOEND | UUPART_EXACT;
            break;
        }
        int rc = pass_over(s, line);
        if (rc == -1)
            continue;
        if (rc < 0)
            return rc;
        result = rc;
        break;
    }

    if (s.run_len > 0 && part->encoding == UU_NONE) {
        if (s.run_kind == B64ENCODED && s.dashdash)
            part->encoding = B64ENCODED;
        else if (s.run_kind == BH_ENCODED)
            part->encoding = BH_ENCODED;
    }
    if (part->encoding == B64ENCODED && part->has_begin && part->has_end && !preset)
        part->encoding = XX_ENCODED;
    if (part->encoding == B64ENCODED) {
        part->has_begin = part->has_end = false;
    }
    if (part->encoding == B64ENCODED || part->encoding == BH_ENCODED)
        part->mode = 0644;
    part->has_data = preset ? saw_text : part->encoding != UU_NONE;
    part->length = mc_reader_tell(r) - part->start;
    if (result == 1 || result == 2)
        part->flags |= UUPART_EXACT;
    return result;
}
