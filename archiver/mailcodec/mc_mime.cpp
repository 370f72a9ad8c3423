/* UULoadFile and the MIME structure around the body scanner.
 *
 * The scanner walks one input file as a state machine (states below). A message header is read
 * first; a multipart body is split at its boundary lines into body parts, each with its own
 * header; body parts with a transfer encoding are taken whole (their extent is exact), others go
 * to the body scanner, which finds uuencoded, xxencoded, Base64 and BinHex data by its lines.
 * Nested multipart levels are kept on a stack of at most three. Text outside MIME is scanned as
 * it comes; a new message header (a run of known header lines) starts the next message. */
#include "mc_int.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

static const char kModule[] = "uuscan";

enum scan_states {
    ST_HEADER = 1,     /* message header */
    ST_BODY = 2,       /* message body */
    ST_PREAMBLE = 3,   /* multipart body before its first boundary */
    ST_PART = 4,       /* body part, after a boundary line: its header comes next */
    ST_EPILOGUE = 5,   /* after the closing boundary */
    ST_PART_MORE = 6   /* the rest of a body part whose header was read (after a "begin" stop) */
};

namespace {

struct mime_level {
    mc_header header;
    std::string boundary;
};

struct mc_scanner {
    mc_reader *r = nullptr;
    std::string path;
    int state = ST_HEADER;
    mc_header msg;         /* the current message's header */
    mc_header cur;         /* the header of the current multipart level */
    mc_header body;        /* the current body part's header */
    std::string boundary;
    bool mime = false;
    bool body_due = false;   /* a message header was read, its body not scanned yet */
    std::vector<mime_level> stack;
};

}  // namespace

static bool is_begin_line_text(const char *line)
{
    return mc_starts(line, "begin ") || mc_istarts(line, "<pre>begin ");
}

static bool names(const std::string &s, const char *word)
{
    return mc_istrstr(s.c_str(), word) != nullptr;
}

static void next_text_name(uu_part *part)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04d.txt", ++g_mc.text_counter);
    part->filename = name;
}

/* Whether a header line still in the reader's buffer can be passed over unread: it is whole
 * there, not blank, not a continuation line, and no header the block takes in starts it, also
 * once joined with continuation lines (only "From " could: "From" and " x" join to "From x"). */
static bool unknown_header_line(mc_reader *r, size_t *taken)
{
    const char *text;
    size_t len;
    if (!mc_reader_peek(r, MC_LINE, &text, &len, taken) || len == 0)
        return false;
    const unsigned char c0 = static_cast<unsigned char>(text[0]);
    return c0 != 0 && !mc_is_space(c0) && !mc_header_kind(text) && !mc_istarts(text, "From");
}

/* After a header line passed over: its continuation lines (those beginning with a blank or a
 * tab), passed over too, as mc_read_header_line would take them. */
static void skip_continuation_lines(mc_reader *r)
{
    for (;;) {
        const char *text;
        size_t len, taken;
        if (mc_reader_peek(r, MC_LINE, &text, &len, &taken)) {
            if (len == 0 || (text[0] != ' ' && text[0] != '\t'))
                return;
            mc_reader_skip(r, taken);
            continue;
        }
        /* a line not whole in the buffer: the rest as the header reader takes it */
        std::string ignored;
        mc_read_header_line(r, "", ignored);
        return;
    }
}

/* Reads a header block up to a blank line. Returns the number of known header lines. With
 * `extend`, a Mime-Version, Content-Type or Content-Transfer-Encoding line right after the blank
 * line carries the header on (mailers that put a blank line inside it).
 *
 * Past `max_unknown_lines` lines with no known one among them the block ends (0 known). Lines
 * that no header starts are passed over in the reader's buffer, without a copy or a joined text
 * of their own (they add nothing to the header). */
static int read_header_block(mc_scanner &sc, mc_header *h, bool extend, int max_unknown_lines)
{
    char line[MC_LINEBUF];
    int known = 0, lines = 0;
    for (;;) {
        size_t taken;
        if (unknown_header_line(sc.r, &taken)) {
            mc_reader_skip(sc.r, taken);
            skip_continuation_lines(sc.r);
            if (++lines > max_unknown_lines && known == 0)
                break;
            continue;
        }
        long long at = mc_reader_tell(sc.r);
        if (mc_reader_line(sc.r, line, MC_LINE) < 0)
            break;
        if (mc_is_blank_line(line)) {
            if (!extend)
                break;
            long long after = mc_reader_tell(sc.r);
            char next[MC_LINEBUF];
            if (mc_reader_line(sc.r, next, MC_LINE) < 0)
                break;
            bool more = (mc_istarts(next, "Mime-Version:") && h->mimevers.empty()) ||
                        (mc_istarts(next, "Content-Type:") && h->ctype.empty()) ||
                        (mc_istarts(next, "Content-Transfer-Encoding:") && h->mimevers.empty() &&
                         h->ctype.empty() && h->ctenc.empty());
            mc_reader_seek(sc.r, after);
            if (!more)
                break;
            continue;
        }
        (void)at;
        std::string full;
        mc_read_header_line(sc.r, line, full);
        if (mc_header_kind(full.c_str()))
            ++known;
        mc_header_field(h, full);
        if (++lines > max_unknown_lines && known == 0)
            break;
    }
    return known;
}

/* Skips blank lines; false at the end of the input. */
static bool skip_blank_lines(mc_scanner &sc)
{
    char line[MC_LINEBUF];
    for (;;) {
        long long at = mc_reader_tell(sc.r);
        if (mc_reader_line(sc.r, line, MC_LINE) < 0)
            return false;
        if (!mc_is_blank_line(line)) {
            mc_reader_seek(sc.r, at);
            return true;
        }
    }
}

static void fill_from_header(uu_part *part, const mc_header &h, const mc_header &fallback)
{
    part->subject = !h.subject.empty() ? h.subject : fallback.subject;
    part->from = !h.from.empty() ? h.from : fallback.from;
    part->date = !h.date.empty() ? h.date : fallback.date;
    if (part->mimeid.empty())
        part->mimeid = h.mimeid;
    if (part->mimetype.empty())
        part->mimetype = h.ctype;
}

/* An empty file's Base64 is no text at all: a Base64 body that names its file is that file
 * even when empty (munpack makes it too), rather than "no data". */
static void empty_named_base64(uu_part *part)
{
    if (part->encoding == B64ENCODED && !part->has_data && !part->filename.empty())
        part->has_data = true;
}

static int encoding_of(const mc_header &h)
{
    if (names(h.ctenc, "base64"))
        return B64ENCODED;
    if (names(h.ctenc, "quoted-printable"))
        return QP_ENCODED;
    if (names(h.ctenc, "7bit") || names(h.ctenc, "8bit") || names(h.ctype, "message"))
        return PT_ENCODED;
    return UU_NONE;
}

/* Reads on to the boundary line of the current level. 2 at the boundary (the reader stands
 * before it), 0 at the end of the input, negative on an error. */
static int read_to_boundary(mc_scanner &sc, bool *saw_text)
{
    char line[MC_LINEBUF];
    size_t blen = sc.boundary.size();
    int lines = 0;
    for (;;) {
        /* Lines that are neither blank nor a boundary are counted without a copy. */
        const char *text;
        size_t len, taken;
        if (mc_reader_peek(sc.r, MC_LINE, &text, &len, &taken) && len > 0 && text[0] != '-' && text[0] != 0 &&
            !mc_is_space(static_cast<unsigned char>(text[0]))) {
            mc_reader_skip(sc.r, taken);
            if (++lines % 50 == 0 && mc_busy()) {
                mc_message(MC_HERE, UUMSG_NOTE, MSG_SCAN_CANCEL);
                return -UURET_CANCEL;
            }
            if (saw_text)
                *saw_text = true;
            continue;
        }
        long long at = mc_reader_tell(sc.r);
        if (mc_reader_line(sc.r, line, MC_LINE) < 0)
            return sc.r->error ? -UURET_IOERR : 0;
        if (++lines % 50 == 0 && mc_busy()) {
            mc_message(MC_HERE, UUMSG_NOTE, MSG_SCAN_CANCEL);
            return -UURET_CANCEL;
        }
        if (line[0] == '-' && line[1] == '-' && std::strncmp(line + 2, sc.boundary.c_str(), blen) == 0) {
            mc_reader_seek(sc.r, at);
            return 2;
        }
        if (saw_text && !mc_is_blank_line(line))
            *saw_text = true;
    }
}

/* Consumes the boundary line the reader stands at: state 4, or 5 for the closing one. */
static void take_boundary_line(mc_scanner &sc)
{
    char line[MC_LINEBUF];
    if (mc_reader_line(sc.r, line, MC_LINE) < 0) {
        sc.state = ST_EPILOGUE;
        return;
    }
    const char *after = line + 2 + sc.boundary.size();
    sc.state = (after[0] == '-' && after[1] == '-') ? ST_EPILOGUE : ST_PART;
}

/* A message/partial piece: reassembled later by id, number and total. Piece 1 carries the inner
 * message's header, which gives the type and the transfer encoding of the whole. */
static int scan_partial(mc_scanner &sc, const mc_header &h, const mc_header &outer, uu_part *part)
{
    part->flags |= UUPART_PARTIAL;
    part->partno = h.partno;
    part->mimeid = h.mimeid;
    part->subname = h.mimeid;
    fill_from_header(part, h, outer);
    part->encoding = PT_ENCODED;
    part->mode = 0644;
    long long inner_start = -1;
    if (h.partno == 1) {
        mc_header inner;
        skip_blank_lines(sc);
        inner_start = mc_reader_tell(sc.r);
        read_header_block(sc, &inner, false, 10);
        if (!inner.subject.empty())
            part->subject = inner.subject;
        if (!inner.from.empty())
            part->from = inner.from;
        part->mimetype = inner.ctype.empty() ? "text/plain" : inner.ctype;
        if (names(inner.ctype, "multipart")) {
            /* Kept as text with its own header: the joined pieces are the whole inner message,
             * which a caller can load as a message of its own. */
            mc_message(MC_HERE, UUMSG_WARNING, MSG_PARTIAL_AS_TEXT);
        } else {
            inner_start = -1;
            if (names(inner.ctenc, "quoted-printable"))
                part->encoding = QP_ENCODED;
            else if (names(inner.ctenc, "base64"))
                part->encoding = B64ENCODED;
        }
        part->filename = inner.fname;
        if (part->filename.empty())
            next_text_name(part);
    }
    mc_body_args args;
    args.preset_encoding = PT_ENCODED;
    args.is_mime = true;
    args.boundary = sc.boundary.empty() ? nullptr : sc.boundary.c_str();
    /* A piece runs to its boundary or the end of its input: the inner message's own header
     * lines inside it are data, not the start of a new message. */
    args.watch_headers = false;
    args.partial_piece = true;
    int enc = part->encoding;
    int rc = mc_scan_body(sc.r, args, part);
    if (inner_start >= 0) {
        part->length += part->start - inner_start;
        part->start = inner_start;
    }
    part->encoding = enc;
    part->has_data = part->length > 0;
    part->flags |= UUPART_EXACT;
    return rc;
}

/* A message's header has known header lines among its first fields: a block whose first lines
 * hold none is text, scanned as a body from its start. (Read to its end, a file of encoded lines
 * with no blank line would be read twice.) */
static const int kUnknownLinesBeforeHeader = 256;

/* State 1: a message header, or plain text when the block holds no known header line. */
static int scan_header(mc_scanner &sc)
{
    if (!skip_blank_lines(sc))
        return 0;
    long long start = mc_reader_tell(sc.r);
    mc_header h;
    char first[MC_LINEBUF];
    /* A "--" line first is a boundary of a body without header, never part of a header. */
    bool dash = mc_reader_line(sc.r, first, MC_LINE) > 0 && first[0] == '-' && first[1] == '-';
    mc_reader_seek(sc.r, start);
    int known = dash ? 0 : read_header_block(sc, &h, true, kUnknownLinesBeforeHeader);
    sc.stack.clear();
    sc.boundary.clear();
    if (known == 0) {
        mc_reader_seek(sc.r, start);
        sc.msg = mc_header();
        sc.mime = false;
        sc.state = ST_BODY;
        return UURET_CONT;
    }
    sc.msg = h;
    bool multipart = names(h.ctype, "multipart");
    sc.mime = !h.mimevers.empty() || (multipart && !h.boundary.empty());
    if (multipart && sc.mime) {
        if (h.boundary.empty()) {
            mc_message(MC_HERE, UUMSG_WARNING, MSG_NO_BOUNDARY);
            sc.msg.ctype = "text/plain";
        } else {
            sc.cur = h;
            sc.boundary = h.boundary;
            sc.state = ST_PREAMBLE;
            return UURET_CONT;
        }
    }
    sc.state = ST_BODY;
    sc.body_due = true;
    return UURET_CONT;
}

/* State 2: the body of a message that is not multipart. */
static int scan_message_body(mc_scanner &sc, uu_part *part)
{
    const mc_header &h = sc.msg;
    const bool due = sc.body_due;
    sc.body_due = false;
    if (sc.mime && names(h.ctype, "message") && names(h.ctype, "partial")) {
        int rc = scan_partial(sc, h, h, part);
        sc.state = ST_HEADER;
        return rc < 0 ? rc : UURET_OK;
    }
    const int preset = sc.mime ? encoding_of(h) : UU_NONE;
    /* No body at all is still the (empty) file that a Base64 header names. */
    if (!skip_blank_lines(sc) && !(due && preset == B64ENCODED && !h.fname.empty()))
        return UURET_OK;
    /* A multipart body without its header: "--word" opens it. */
    long long at = mc_reader_tell(sc.r);
    char line[MC_LINEBUF];
    if (mc_reader_line(sc.r, line, MC_LINE) > 0 && line[0] == '-' && line[1] == '-' &&
        !mc_reader_at_end(sc.r)) {
        size_t n = 2;
        while (line[n] && !std::isspace(static_cast<unsigned char>(line[n])))
            ++n;
        std::string word(line + 2, n - 2);
        if (!word.empty() && !(word.size() >= 2 && word.compare(word.size() - 2, 2, "--") == 0)) {
            sc.boundary = word;
            sc.cur = h;
            sc.mime = true;
            sc.state = ST_PART;
            return UURET_CONT;
        }
    }
    mc_reader_seek(sc.r, at);

    mc_body_args args;
    args.watch_headers = true;
    if (preset == B64ENCODED || preset == QP_ENCODED) {
        args.is_mime = true;
        args.preset_encoding = preset;
    }
    int rc = mc_scan_body(sc.r, args, part);
    if (rc < 0)
        return rc;
    /* The header gave the encoding: the body is the data up to its end (or the next message),
     * so a body of one to three lines is not held back as doubtful text by the decoder. */
    if (args.preset_encoding != UU_NONE)
        part->flags |= UUPART_EXACT;
    part->subname = g_mc.dumbness >= 2 ? std::string() : mc_subject_name(h.subject.c_str());
    fill_from_header(part, h, h);
    if (part->encoding == UU_NONE && g_mc.usetext && part->length > 0) {
        part->encoding = PT_ENCODED;
        part->partno = 1;
        part->has_data = true;
        part->flags |= UUPART_TEXT;
    }
    if (part->filename.empty())
        part->filename = h.fname;
    if (args.preset_encoding != UU_NONE)
        empty_named_base64(part);
    if (part->filename.empty() && (part->encoding == PT_ENCODED || part->encoding == QP_ENCODED))
        next_text_name(part);
    if (part->mode == 0)
        part->mode = 0644;
    if (rc == 1)
        sc.state = ST_HEADER;
    return UURET_OK;
}

/* State 3: the preamble before the first boundary. */
static int scan_preamble(mc_scanner &sc, uu_part *part)
{
    long long start = mc_reader_tell(sc.r);
    bool text = false;
    int rc = read_to_boundary(sc, &text);
    if (rc < 0)
        return rc;
    if (rc == 0) {
        mc_message(MC_HERE, UUMSG_WARNING, MSG_BOUNDARY_EOF);
        mc_reader_seek(sc.r, start);
        sc.boundary.clear();
        sc.mime = false;
        sc.msg.ctype = "text/plain";
        sc.state = ST_BODY;
        return UURET_CONT;
    }
    if (text && g_mc.preamble) {
        part->start = start;
        part->length = mc_reader_tell(sc.r) - start;
        part->encoding = PT_ENCODED;
        part->partno = 1;
        part->mode = 0644;
        part->has_data = true;
        part->flags |= UUPART_TEXT | UUPART_EXACT;
        part->mimetype = "text/plain";
        next_text_name(part);
        fill_from_header(part, sc.msg, sc.msg);
    }
    take_boundary_line(sc);
    return UURET_CONT;
}

/* A body part taken whole by its transfer encoding, up to the next boundary line. */
static int scan_encoded_body(mc_scanner &sc, int encoding, uu_part *part)
{
    part->start = mc_reader_tell(sc.r);
    bool text = false;
    int rc = read_to_boundary(sc, &text);
    if (rc < 0)
        return rc;
    part->length = mc_reader_tell(sc.r) - part->start;
    part->encoding = encoding;
    part->partno = 1;
    part->mode = 0644;
    part->has_data = text;
    part->flags |= UUPART_TEXT | UUPART_EXACT;
    part->filename = sc.body.fname;
    empty_named_base64(part);
    fill_from_header(part, sc.body, sc.msg);
    if (part->filename.empty() && (encoding == PT_ENCODED || encoding == QP_ENCODED))
        next_text_name(part);
    if (rc == 0) {
        mc_message(MC_HERE, UUMSG_WARNING, MSG_BOUNDARY_EOF);
        sc.state = ST_EPILOGUE;
        return UURET_CONT;
    }
    take_boundary_line(sc);
    return UURET_CONT;
}

/* States 4 and 6: a body part. */
static int scan_body_part(mc_scanner &sc, uu_part *part)
{
    if (sc.state == ST_PART) {
        sc.body = mc_header();
        read_header_block(sc, &sc.body, false, 1 << 30);
        if (names(sc.body.ctype, "message") && names(sc.body.ctype, "rfc822")) {
            /* A nested message: its header stands for the body part's. */
            mc_header inner;
            skip_blank_lines(sc);
            read_header_block(sc, &inner, true, 1 << 30);
            sc.body = inner;
        }
        if (names(sc.body.ctype, "message") && names(sc.body.ctype, "partial")) {
            int rc = scan_partial(sc, sc.body, sc.msg, part);
            if (rc < 0)
                return rc;
            if (rc == 2)
                take_boundary_line(sc);
            else
                sc.state = ST_EPILOGUE;
            return UURET_CONT;
        }
        if (names(sc.body.ctype, "multipart")) {
            if (sc.body.boundary.empty()) {
                mc_message(MC_HERE, UUMSG_WARNING, MSG_NO_BOUNDARY);
            } else if (sc.stack.size() >= 3) {
                mc_message(MC_HERE, UUMSG_WARNING, MSG_NESTED_TOO_DEEP);
            } else {
                sc.stack.push_back({sc.cur, sc.boundary});
                sc.cur = sc.body;
                sc.boundary = sc.body.boundary;
                sc.state = ST_PREAMBLE;
                return UURET_CONT;
            }
        }
        int enc = encoding_of(sc.body);
        if (enc != UU_NONE)
            return scan_encoded_body(sc, enc, part);
    }
    mc_body_args args;
    args.boundary = sc.boundary.c_str();
    args.is_mime = true;
    args.watch_headers = false;
    int rc = mc_scan_body(sc.r, args, part);
    if (rc < 0)
        return rc;
    if (part->filename.empty())
        part->filename = sc.body.fname;
    fill_from_header(part, sc.body, sc.msg);
    part->subname = g_mc.dumbness >= 2 ? std::string() : mc_subject_name(part->subject.c_str());
    if (rc == 2)
        take_boundary_line(sc);
    else if (mc_reader_at_end(sc.r))
        sc.state = ST_EPILOGUE;
    else
        sc.state = ST_PART_MORE;
    return UURET_CONT;
}

/* The epilogue's text from start to the reader's position as a plain-text part (option 17). */
static void make_epilogue_part(mc_scanner &sc, uu_part *part, long long start)
{
    part->start = start;
    part->length = mc_reader_tell(sc.r) - start;
    part->encoding = PT_ENCODED;
    part->partno = 1;
    part->mode = 0644;
    part->has_data = true;
    part->flags |= UUPART_TEXT | UUPART_EXACT;
    part->mimetype = "text/plain";
    next_text_name(part);
    fill_from_header(part, sc.msg, sc.msg);
}

/* State 5: after a closing boundary. */
static int scan_epilogue(mc_scanner &sc, uu_part *part)
{
    char line[MC_LINEBUF];
    if (!sc.stack.empty()) {
        mime_level up = sc.stack.back();
        size_t blen = up.boundary.size();
        for (;;) {
            if (mc_reader_line(sc.r, line, MC_LINE) < 0) {
                mc_message(MC_HERE, UUMSG_WARNING, MSG_BOUNDARY_EOF);
                sc.stack.clear();
                sc.state = ST_BODY;
                sc.mime = false;
                return UURET_CONT;
            }
            if (line[0] == '-' && line[1] == '-' && std::strncmp(line + 2, up.boundary.c_str(), blen) == 0) {
                sc.stack.pop_back();
                sc.cur = up.header;
                sc.boundary = up.boundary;
                const char *after = line + 2 + blen;
                sc.state = (after[0] == '-' && after[1] == '-') ? ST_EPILOGUE : ST_PART;
                return UURET_CONT;
            }
        }
    }
    long long start = mc_reader_tell(sc.r);
    bool text = false;
    if (g_mc.fast) {
        /* Fast mode looks at ten lines only: any text there makes the rest of the input a
         * plain-text part (option 17); nothing else follows. */
        for (int i = 0; i < 10 && mc_reader_line(sc.r, line, MC_LINE) >= 0; ++i)
            text = text || !mc_is_blank_line(line);
        if (!text || !g_mc.preamble)
            return UURET_OK;
        while (mc_reader_line(sc.r, line, MC_LINE) >= 0) {
        }
        if (sc.r->error)
            return -UURET_IOERR;
        make_epilogue_part(sc, part, start);
        return UURET_OK;
    }
    int hdr_count = 0, hdr_since = 0, lines = 0;
    long long hdr_pos = 0;
    long long begin_pos = -1;
    int data_after_begin = 0;
    int bhflag = 0;
    bool closed_binhex = false;
    for (;;) {
        long long at = mc_reader_tell(sc.r);
        if (mc_reader_line(sc.r, line, MC_LINE) < 0) {
            if (sc.r->error)
                return -UURET_IOERR;
            break;
        }
        if (++lines % 50 == 0 && mc_busy()) {
            mc_message(MC_HERE, UUMSG_NOTE, MSG_SCAN_CANCEL);
            return -UURET_CANCEL;
        }
        if (mc_is_blank_line(line)) {
            hdr_count = 0;
            continue;
        }
        text = true;
        if (mc_header_kind(line)) {
            if (hdr_count == 0) {
                hdr_pos = at;
                hdr_since = 0;
            }
            std::string full;
            mc_read_header_line(sc.r, line, full);
            if (++hdr_count >= 3) {
                mc_reader_seek(sc.r, hdr_pos);
                sc.state = ST_HEADER;
                return UURET_CONT;
            }
            continue;
        }
        if (hdr_count && ++hdr_since >= 11)
            hdr_count = 0;
        if (line[0] == ':' || bhflag) {
            /* a BinHex line that closes its run ends this piece; the next call goes on */
            char copy[MC_LINEBUF];
            std::memcpy(copy, line, sizeof copy);
            if (mc_classify_line(copy, UU_NONE, &bhflag) == BH_ENCODED && mc_binhex_closing_line(line)) {
                closed_binhex = true;
                break;
            }
        }
        if (is_begin_line_text(line)) {
            begin_pos = at;
            data_after_begin = 0;
            continue;
        }
        if (begin_pos >= 0) {
            int k = mc_classify_line(line, UU_NONE, &bhflag);
            if (mc_starts(line, "end") || (k >= UU_ENCODED && k <= XX_ENCODED && ++data_after_begin >= 4)) {
                mc_reader_seek(sc.r, begin_pos);
                sc.state = ST_BODY;
                sc.mime = false;
                return UURET_CONT;
            }
            if (k < UU_ENCODED || k > XX_ENCODED)
                begin_pos = -1;
        }
    }
    if (text && g_mc.preamble)
        make_epilogue_part(sc, part, start);
    return closed_binhex ? UURET_CONT : UURET_OK;
}

/* One step of the state machine: a part (maybe empty) and UURET_CONT to go on, UURET_OK, or a
 * negative error. */
static int scan_next(mc_scanner &sc, uu_part *part)
{
    switch (sc.state) {
    case ST_HEADER: return scan_header(sc);
    case ST_BODY: return scan_message_body(sc, part);
    case ST_PREAMBLE: return scan_preamble(sc, part);
    case ST_PART:
    case ST_PART_MORE: return scan_body_part(sc, part);
    case ST_EPILOGUE: return scan_epilogue(sc, part);
    default:
        sc.state = ST_HEADER;   /* cannot happen: start again with a header */
        return UURET_CONT;
    }
}

static bool worth_keeping(const uu_part &p)
{
    if ((p.encoding == PT_ENCODED || p.encoding == QP_ENCODED) && !g_mc.usetext && !(p.flags & UUPART_PARTIAL))
        return false;
    return !p.filename.empty() || !p.subname.empty() || p.has_data || p.encoding != UU_NONE;
}

/* UULoadFile: scans one input file and merges the files it holds into the list. */
int UULoadFile(const char *path, const char *fileid, int delflag)
{
    mc_enter();
    if (!path)
        return UURET_ILLVAL;
    mc_release_source();
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        g_mc.last_errno = errno;
        mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_SOURCE, path, mc_errno_text(errno));
        return UURET_IOERR;
    }
    struct _stati64 st;
    if (_fstati64(_fileno(f), &st) != 0) {
        g_mc.last_errno = errno;
        mc_message(MC_HERE, UUMSG_ERROR, MSG_STAT_FILE, path, mc_errno_text(errno));
        std::fclose(f);
        return UURET_IOERR;
    }
    int result = UURET_OK;
    try {
        if (delflag && !fileid)
            g_mc.delete_list.push_back(path);
    } catch (const std::bad_alloc &) {
        mc_message(MC_HERE, UUMSG_WARNING, MSG_OUT_OF_MEMORY, static_cast<int>(std::strlen(path) + 1));
    }
    mc_progress_file(UUACT_SCANNING, path, st.st_size);

    mc_reader *reader = new (std::nothrow) mc_reader;
    if (!reader) {
        std::fclose(f);
        return UURET_NOMEM;
    }
    mc_reader_init(reader, f);
    int found = 0;
    try {
        mc_scanner sc;
        sc.r = reader;
        sc.path = path;
        int still = 0;   /* steps in a row that did not move the reader */
        for (;;) {
            if (mc_reader_at_end(reader) && !reader->error && !(sc.state == ST_BODY && sc.body_due))
                break;
            long long before = mc_reader_tell(reader);
            int before_state = sc.state;
            uu_part *part = new uu_part;
            part->source = path;
            int rc = scan_next(sc, part);
            if (rc < 0 || reader->error) {
                delete part;
                if (rc == -UURET_CANCEL) {
                    result = UURET_CANCEL;
                } else {
                    g_mc.last_errno = errno;
                    mc_message(MC_HERE, UUMSG_ERROR, MSG_READ_FROM, path, mc_errno_text(errno));
                    result = UURET_IOERR;
                }
                break;
            }
            if (worth_keeping(*part)) {
                ++found;
                mc_message(MC_HERE, UUMSG_MESSAGE, MSG_LOADED, path, part->subname.c_str(),
                           part->filename.c_str(), mc_encoding_short_name(part->encoding), part->partno,
                           part->has_begin ? "begin" : "", part->has_end ? "end" : "",
                           mc_encoding_short_name(part->encoding));
                mc_insert_part(part);
            } else {
                delete part;
            }
            if (g_mc.fast && found && rc != UURET_CONT)
                break;
            /* A step that neither moved nor changed state would repeat for ever; so would a round
             * of steps that comes back to where it began (a body that ends at a header run that the
             * header reader then does not take: "From " lines with nothing after the word). No
             * state change stays put more than a few steps: past that, a line is passed over. */
            still = mc_reader_tell(reader) == before ? still + 1 : 0;
            if (still > 0 && (sc.state == before_state || still > 4)) {
                still = 0;
                char skip[MC_LINEBUF];
                if (mc_reader_line(reader, skip, MC_LINE) < 0)
                    break;
            }
        }
    } catch (const std::bad_alloc &) {
        result = UURET_NOMEM;
    }
    delete reader;
    std::fclose(f);
    mc_check_list();
    g_mc.progress.action = UUACT_IDLE;
    if (result == UURET_OK && found == 0 && !g_mc.fast)
        mc_message(MC_HERE, UUMSG_NOTE, MSG_NO_DATA_IN, path);
    return result;
}
