/* UUDecodeFile: the parts of one file, in order, through the part decoder into a temporary file
 * (BinHex then reduced to one fork), and the temporary file copied to its target.
 *
 * The part decoder holds back the first three data lines of a stretch: only a fourth good line
 * in a row shows that the stretch is data and not a text line that happens to look like it.
 * Its states: */
#include "mc_int.h"

#include "common/extract_path.h"

#include <cerrno>
#include <cstring>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

static const char kModule[] = "uunconc";

enum part_states {
    PS_BEGIN = 1,   /* before the "begin" line */
    PS_DATA = 2,    /* data lines */
    PS_END = 3,     /* after a short last line or an empty line, until the "end" line */
    PS_DONE = 4
};

namespace {

/* Decoded bytes gather here and go to the temporary file in large writes. */
const size_t kOutBuffer = 256 * 1024;
/* Room kept free for one decoded line. */
const size_t kOutLine = 3 * MC_LINEBUF;

/* The output buffer, made once and kept for every decode of the process: a batch of many small
 * items would otherwise take and give back a large block per item, and under Wine that costs
 * more than decoding the item. Decodes never nest. */
std::vector<unsigned char> &shared_out_buffer(void)
{
    static std::vector<unsigned char> buffer(kOutBuffer);
    return buffer;
}

/* Everything the part decoder keeps across the parts of one file. */
struct decode_ctx {
    int encoding = 0;
    int state = PS_BEGIN;
    FILE *out = nullptr;
    const char *temp_name = nullptr;
    const char *item_name = "";     /* for messages */
    const char *source_name = "";   /* the part being read */
    mc_line_decoder d;
    int bhflag = 0;
    /* A uuencode data line held a blank: the encoder writes a blank for 0, which a mail
     * transport strips at a line's end. */
    bool zero_blank = false;
    long long written = 0;   /* bytes decoded, buffered ones included */
    std::string qp_pending;
    std::vector<unsigned char> &obuf = shared_out_buffer();
    size_t olen = 0;
    long long final_size = 0;   /* the output's size when it was closed */
};

}  // namespace

/* Writes the gathered bytes to the temporary file; a short write gives message 9. */
static int flush_out(decode_ctx &c)
{
    if (c.olen && std::fwrite(c.obuf.data(), 1, c.olen, c.out) != c.olen) {
        g_mc.last_errno = errno;
        mc_message(MC_HERE, UUMSG_ERROR, MSG_WRITE_TEMP, mc_errno_text(errno));
        c.olen = 0;
        return UURET_IOERR;
    }
    c.olen = 0;
    return UURET_OK;
}

/* Makes room for one decoded line at the end of the buffer. */
static int reserve_line(decode_ctx &c)
{
    return c.obuf.size() - c.olen < kOutLine ? flush_out(c) : UURET_OK;
}

static int put_bytes(decode_ctx &c, const void *bytes, size_t n)
{
    if (c.obuf.size() - c.olen < n) {
        int rc = flush_out(c);
        if (rc)
            return rc;
        if (n > c.obuf.size()) {
            if (std::fwrite(bytes, 1, n, c.out) != n) {
                g_mc.last_errno = errno;
                mc_message(MC_HERE, UUMSG_ERROR, MSG_WRITE_TEMP, mc_errno_text(errno));
                return UURET_IOERR;
            }
            c.written += static_cast<long long>(n);
            return UURET_OK;
        }
    }
    std::memcpy(c.obuf.data() + c.olen, bytes, n);
    c.olen += n;
    c.written += static_cast<long long>(n);
    return UURET_OK;
}

/* Decodes one data line and writes its bytes (BinHex through the run-length expander). */
static int write_line(decode_ctx &c, const char *line)
{
    if (c.encoding == BH_ENCODED) {
        unsigned char bytes[3 * MC_LINEBUF];
        int n = mc_decode_line(&c.d, c.encoding, line, bytes);
        std::string expanded;
        mc_binhex_expand(&c.d, bytes, n, expanded);
        return put_bytes(c, expanded.data(), expanded.size());
    }
    int rc = reserve_line(c);
    if (rc)
        return rc;
    int n = mc_decode_line(&c.d, c.encoding, line, c.obuf.data() + c.olen);
    c.olen += static_cast<size_t>(n);
    c.written += n;
    return UURET_OK;
}

static bool more_to_read(mc_reader *r, long long end, int flags)
{
    if (flags & UUPART_TOEND || end < 0)
        return true;
    if (g_mc.fast && !(flags & UUPART_EXACT))
        return true;
    return mc_reader_tell(r) < end;
}

/* A quoted-printable line longer than the line buffer comes in pieces; they are gathered up to
 * this many characters, so that no escape or trailing blank is cut at a piece's end. */
const size_t kQpLineMax = 64 * 1024;

static int write_text(decode_ctx &c, const std::string &out)
{
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), c.out) != out.size()) {
        g_mc.last_errno = errno;
        mc_message(MC_HERE, UUMSG_ERROR, MSG_WRITE_TEMP, mc_errno_text(errno));
        return UURET_IOERR;
    }
    return UURET_OK;
}

/* One quoted-printable line (or the gathered pieces of one) and its line end. Text with CR LF
 * line ends encoded as binary escapes the CR before the break ("=0D"): that CR and the break are
 * one line end. A raw CR cannot end the decoded line (the reader splits lines at it), so a CR
 * there is the escaped one. */
static int write_qp_line(decode_ctx &c, bool whole)
{
    std::string out;
    if (!mc_decode_qp_line(c.qp_pending.c_str(), out) && whole)
        out += (!out.empty() && out.back() == '\r') ? "\n" : "\r\n";
    c.qp_pending.clear();
    return write_text(c, out);
}

/* Plain-text and quoted-printable parts: the lines of the part, with CR LF line ends. */
static int decode_text_part(decode_ctx &c, mc_reader *r, long long end, int flags)
{
    char line[MC_LINEBUF];
    int count = 0;
    c.qp_pending.clear();
    while (more_to_read(r, end, flags)) {
        int n = mc_reader_line(r, line, MC_LINE);
        if (n < 0) {
            if (r->error) {
                mc_message(MC_HERE, UUMSG_ERROR, MSG_READ_SOURCE, mc_errno_text(errno));
                return UURET_IOERR;
            }
            break;
        }
        if (++count % 50 == 0 && mc_busy()) {
            mc_message(MC_HERE, UUMSG_NOTE, MSG_DECODE_CANCEL);
            return UURET_CANCEL;
        }
        bool whole = line[n - 1] == '\n';
        int rc;
        if (c.encoding == QP_ENCODED) {
            c.qp_pending.append(line, static_cast<size_t>(n));
            if (!whole && c.qp_pending.size() < kQpLineMax)
                continue;
            rc = write_qp_line(c, whole);
        } else {
            std::string out(line, mc_content_len(line));
            if (whole)
                out += "\r\n";
            rc = write_text(c, out);
        }
        if (rc)
            return rc;
    }
    return c.qp_pending.empty() ? UURET_OK : write_qp_line(c, false);
}

/* The state after a good data line. */
static int state_after(int encoding, const char *line)
{
    switch (encoding) {
    case UU_ENCODED: return line[0] == 'M' ? PS_DATA : PS_END;
    case XX_ENCODED: return line[0] == 'h' ? PS_DATA : PS_END;
    case B64ENCODED: return std::strchr(line, '=') ? PS_DONE : PS_DATA;
    case BH_ENCODED: return mc_binhex_closing_line(line) ? PS_DONE : PS_DATA;
    default: return PS_DATA;
    }
}

/* A full line of uuencode or xxencode: the count character for 45 bytes and 60 characters of
 * the table (-1 marks the characters outside it). Decodes into out; false, with nothing
 * decoded, for any other line. */
static bool decode_full_counted(const signed char *table, char lead, const char *text, size_t len,
                                unsigned char *out)
{
    if (len != 61 || text[0] != lead)
        return false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text) + 1;
    int bad = 0;
    for (int g = 0; g < 15; ++g, p += 4) {
        int a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
        bad |= a | b | c | d;
        out[3 * g] = static_cast<unsigned char>((a << 2) | ((b >> 4) & 3));
        out[3 * g + 1] = static_cast<unsigned char>((b << 4) | ((c >> 2) & 15));
        out[3 * g + 2] = static_cast<unsigned char>((c << 6) | (d & 63));
    }
    return bad >= 0;
}

/* A Base64 line of alphabet characters only (no "=", no blank), with no characters carried
 * from the line before: decodes into out and gives the byte count; -1, with nothing carried or
 * kept, for any other line. */
static int decode_plain_base64(mc_line_decoder *d, const char *text, size_t len, unsigned char *out)
{
    if (len == 0 || d->ncarry != 0 || d->ended)
        return -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    const size_t groups = len / 4;
    int bad = 0, n = 0;
    for (size_t g = 0; g < groups; ++g, p += 4) {
        int a = g_b64dec[p[0]], b = g_b64dec[p[1]], c = g_b64dec[p[2]], e = g_b64dec[p[3]];
        bad |= a | b | c | e;
        out[n] = static_cast<unsigned char>((a << 2) | ((b >> 4) & 3));
        out[n + 1] = static_cast<unsigned char>((b << 4) | ((c >> 2) & 15));
        out[n + 2] = static_cast<unsigned char>((c << 6) | (e & 63));
        n += 3;
    }
    int rest[3] = {0, 0, 0};
    const size_t left = len % 4;
    for (size_t k = 0; k < left; ++k) {
        rest[k] = g_b64dec[p[k]];
        bad |= rest[k];
    }
    if (bad < 0)
        return -1;
    for (size_t k = 0; k < left; ++k)
        d->carry[k] = rest[k];
    d->ncarry = static_cast<int>(left);
    return n;
}

/* Full uuencode lines looked through for a blank (the encoder's 0). */
const int kBlankWatchLines = 1000;

/* Counters of the part decoder that the run of full lines below moves on. */
struct line_counts {
    int count = 0, since_empty = 0, decoded = 0;
};

/* The bulk of a part while decoding: a run of full data lines of the part's encoding, read
 * straight from the input buffer and decoded without the tests that a line which is not data
 * needs. A line of uuencode or xxencode of 45 bytes, or a Base64 line of alphabet characters,
 * leaves every rule of the part decoder as it was (the state stays DATA); any other line, and a
 * line that is not whole in the buffer, ends the run and goes through the full tests. Gives the
 * number of lines taken, or a negative code. */
static long long decode_full_lines(decode_ctx &c, mc_reader *r, long long end, int flags, line_counts &k)
{
    long long taken_lines = 0;
    while (more_to_read(r, end, flags)) {
        const char *text;
        size_t len, taken;
        if (!mc_reader_peek(r, MC_LINE, &text, &len, &taken))
            break;
        if (reserve_line(c))
            return -UURET_IOERR;
        unsigned char *out = c.obuf.data() + c.olen;
        int n;
        if (c.encoding == UU_ENCODED) {
            n = decode_full_counted(g_uudec, 'M', text, len, out) ? 45 : -1;
            /* A blank shows within the first lines when the encoder writes them; looking
             * through every line of a long file would cost a tenth of the decoding. */
            if (n > 0 && !c.zero_blank && k.decoded < kBlankWatchLines)
                c.zero_blank = std::memchr(text, ' ', len) != nullptr;
        }
        else if (c.encoding == XX_ENCODED)
            n = decode_full_counted(g_xxdec, 'h', text, len, out) ? 45 : -1;
        else
            n = decode_plain_base64(&c.d, text, len, out);
        if (n < 0)
            break;
        mc_reader_skip(r, taken);
        c.olen += static_cast<size_t>(n);
        c.written += n;
        ++taken_lines;
        ++k.since_empty;
        ++k.decoded;
        if (++k.count % 50 == 0) {
            if (end > 0)
                g_mc.progress.percent = static_cast<int32_t>(100 - (end - mc_reader_tell(r)) * 100 / (end > 0 ? end : 1));
            if (mc_busy()) {
                mc_message(MC_HERE, UUMSG_NOTE, MSG_DECODE_CANCEL);
                return -UURET_CANCEL;
            }
        }
    }
    return taken_lines;
}

/* A uuencode line whose trailing blanks a mail transport stripped, beyond the one or two that
 * the data-line test puts back: a full line of data that ends in zero bytes, or a last line of
 * a few bytes. Only where the encoder is known to write a blank for 0 (a data line of this file
 * held one) is the shortfall the transport's doing and not a cut line; the blanks are put back
 * so that the line passes the test. The line buffer holds MC_LINEBUF characters. */
static bool restore_stripped_blanks(char *line)
{
    size_t len = mc_content_len(line);
    /* The count of an encoder that writes blanks: "!" (1 byte) to "M" (45); a lower-case
     * letter is text ("end"), not a count. */
    if (len == 0 || line[0] < '!' || line[0] > 'M')
        return false;
    int count = g_uudec[static_cast<unsigned char>(line[0])];
    size_t full = static_cast<size_t>(mc_expected_line_len(count));
    if (len >= full || line[len - 1] == ' ')
        return false;
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(line[i]) < 0x20 || static_cast<unsigned char>(line[i]) > 0x7F)
            return false;
    std::memset(line + len, ' ', full - len);
    line[full] = '\n';
    line[full + 1] = '\0';
    return true;
}

/* Notes whether a decoded uuencode line holds a blank among its characters. */
static void watch_zero_blank(decode_ctx &c, const char *line)
{
    if (c.encoding == UU_ENCODED && !c.zero_blank)
        c.zero_blank = std::memchr(line, ' ', mc_content_len(line)) != nullptr;
}

/* The part decoder for uuencode, xxencode, Base64 and BinHex. */
static int decode_data_part(decode_ctx &c, mc_reader *r, long long end, int flags)
{
    char line[MC_LINEBUF];
    std::vector<std::string> held;
    line_counts k;
    int bad_since = 0;
    /* One or two lines that are no data inside a run of uuencode or xxencode lines, with data
     * going on after them: a line was garbled and its bytes are lost. */
    bool gap = false;
    long long gap_at = 0;
    bool decoding = false, dashdash = false, ctype = false, warned = false, last_valid = false;
    const bool exact = (flags & UUPART_EXACT) != 0;

    while (c.state != PS_DONE && more_to_read(r, end, flags)) {
        if (decoding && c.state == PS_DATA && c.encoding != BH_ENCODED) {
            long long got = decode_full_lines(c, r, end, flags, k);
            if (got < 0)
                return static_cast<int>(-got);
            if (got > 0) {
                last_valid = true;
                continue;
            }
        }
        const long long line_at = mc_reader_tell(r);
        int n = mc_reader_line(r, line, MC_LINE);
        if (n < 0) {
            if (r->error) {
                g_mc.last_errno = errno;
                mc_message(MC_HERE, UUMSG_ERROR, MSG_READ_SOURCE, mc_errno_text(errno));
                return UURET_IOERR;
            }
            break;
        }
        if (line[0] == '\r' || line[0] == '\n') {
            if (c.state == PS_DATA && (c.encoding == UU_ENCODED || c.encoding == XX_ENCODED))
                c.state = PS_END;
            if (k.since_empty > 5) {
                held.clear();
                decoding = false;
            }
            k.since_empty = 0;
            continue;
        }
        ++k.since_empty;
        if (++k.count % 50 == 0) {
            if (end > 0)
                g_mc.progress.percent = static_cast<int32_t>(100 - (end - mc_reader_tell(r)) * 100 / (end > 0 ? end : 1));
            if (mc_busy()) {
                mc_message(MC_HERE, UUMSG_NOTE, MSG_DECODE_CANCEL);
                return UURET_CANCEL;
            }
        }
        if (!exact) {
            if (mc_starts(line, "BEGIN") && std::strstr(line, "CUT HERE") && !decoding) {
                held.clear();
                continue;
            }
            if (c.encoding == B64ENCODED && mc_starts(line, "--")) {
                if ((c.written == 0 && held.empty()) || (!dashdash && !ctype)) {
                    dashdash = true;
                    ctype = false;
                    continue;
                }
                c.state = PS_DONE;
                break;
            }
            if (mc_istarts(line, "Content-Type"))
                ctype = true;
        }
        if (c.state == PS_BEGIN) {
            if (mc_starts(line, "begin ") || mc_istarts(line, "<pre>begin ")) {
                c.state = PS_DATA;
                continue;
            }
            int flag = 0;
            if (c.encoding == BH_ENCODED && line[0] == ':' && mc_classify_line(line, BH_ENCODED, &flag)) {
                c.state = PS_DATA;
                c.bhflag = 0;
                held.clear();
                decoding = true;   /* the line that opens BinHex data is decoded at once */
            } else {
                continue;
            }
        }
        if (c.state == PS_END && (c.encoding == UU_ENCODED || c.encoding == XX_ENCODED) && mc_starts(line, "end")) {
            c.state = PS_DONE;
            break;
        }
        int kind = mc_classify_repaired(r, line, sizeof line, decoding ? c.encoding : UU_NONE, &c.bhflag);
        if (c.encoding == XX_ENCODED && kind == B64ENCODED)
            kind = XX_ENCODED;
        if (kind != c.encoding && (decoding || !held.empty()) && c.encoding == UU_ENCODED && c.zero_blank &&
            restore_stripped_blanks(line))
            kind = mc_classify_line(line, UU_ENCODED, &c.bhflag);
        if (kind != c.encoding) {
            if (c.encoding == B64ENCODED && mc_starts(line, "--") && !held.empty()) {
                c.state = PS_DONE;
                break;
            }
            if (decoding && c.state == PS_DATA && (c.encoding == UU_ENCODED || c.encoding == XX_ENCODED)) {
                gap = true;
                gap_at = line_at;
            }
            ++bad_since;
            held.clear();
            decoding = false;
            dashdash = false;
            last_valid = false;
            continue;
        }
        last_valid = true;
        watch_zero_blank(c, line);
        if (decoding) {
            int rc = write_line(c, line);
            if (rc)
                return rc;
            ++k.decoded;
        } else {
            held.emplace_back(line);
            if (held.size() >= 4) {
                /* Data resumes after a garbled line: the file would miss its bytes. Only the
                 * desperate option writes it (with the warning below). */
                if (gap && bad_since >= 1 && bad_since <= 2 && !g_mc.desperate) {
                    mc_message(MC_HERE, UUMSG_ERROR, MSG_DAMAGED, c.item_name, gap_at, c.source_name);
                    return UURET_ILLVAL;
                }
                gap = false;
                if (k.decoded > 10 && bad_since >= 1 && bad_since <= 2 && !warned) {
                    mc_message(MC_HERE, UUMSG_WARNING, MSG_SUSPICIOUS);
                    warned = true;
                }
                for (const std::string &h : held) {
                    int rc = write_line(c, h.c_str());
                    if (rc)
                        return rc;
                    ++k.decoded;
                }
                held.clear();
                decoding = true;
                bad_since = 0;
            }
        }
        c.state = state_after(c.encoding, line);
    }
    /* Lines that were no data broke the run and no data came after them: their bytes are
     * missing at the end of the file. */
    if (gap && !warned)
        mc_message(MC_HERE, UUMSG_WARNING, MSG_SUSPICIOUS);
    bool flush = c.state == PS_DONE ||
                 (c.encoding == B64ENCODED && c.state == PS_DATA && last_valid && (exact || dashdash));
    if (flush)
        for (const std::string &h : held) {
            int rc = write_line(c, h.c_str());
            if (rc)
                return rc;
        }
    return UURET_OK;
}

/* The input being read stays open from one part to the next and from one item to the next
 * (a batch's items and parts mostly come from one file): under Wine every open is a wineserver
 * round and a look-up of each folder of the name, and the reader's buffer often holds the next
 * item's lines already, so a run of small items reads the file once. Released by
 * mc_release_source: by UUCleanUp (before it deletes inputs), by a load, by a failed decode,
 * and by the temporary road before it renames or copies onto a target. Decodes never nest. */
namespace {

struct open_source {
    std::string name;
    FILE *f = nullptr;
    mc_reader reader;
};

open_source &held_source(void)
{
    static open_source source;
    return source;
}

}  // namespace

/* The reader of the named input at offset start: the held one when it is that input's, else
 * the input opened anew; null when it cannot be opened. */
static mc_reader *source_at(const std::string &name, long long start)
{
    open_source &s = held_source();
    if (s.f && (s.name != name || s.reader.error || !mc_reader_seek(&s.reader, start)))
        mc_release_source();
    if (s.f)
        return &s.reader;
    FILE *f = std::fopen(name.c_str(), "rb");
    if (!f)
        return nullptr;
    _fseeki64(f, start, SEEK_SET);
    s.name = name;
    s.f = f;
    mc_reader_init(&s.reader, f);
    return &s.reader;
}

void mc_release_source(void)
{
    open_source &s = held_source();
    if (s.f)
        std::fclose(s.f);
    s.f = nullptr;
    s.reader.f = nullptr;
    s.name.clear();
}

/* Decodes the item's parts into c.out (named out_name), which it closes; the decoding's code
 * and c.state tell whether the data ended as it should. */
static int decode_parts(UUFileItem *item, decode_ctx &c, const std::string &out_name)
{
    c.encoding = item->encoding;
    c.temp_name = out_name.c_str();
    c.item_name = item->filename.empty() ? out_name.c_str() : item->filename.c_str();
    bool text = c.encoding == PT_ENCODED || c.encoding == QP_ENCODED;
    if (c.encoding == B64ENCODED || text || ((item->state & UUFILE_NOBEGIN) && g_mc.desperate))
        c.state = PS_DATA;
    mc_line_decoder_reset(&c.d);
    mc_progress_file(UUACT_DECODING, c.item_name, -1);
    g_mc.progress.numparts = item->parts.back()->partno > 0 ? item->parts.back()->partno : 1;

    int rc = UURET_OK;
    int prev = -1;
    for (const uu_part *p : item->parts) {
        if (prev >= 0 && p->partno != prev + 1)
            break;
        prev = p->partno;
        if (p->source.empty())
            continue;
        mc_reader *r = source_at(p->source, p->start);
        if (!r) {
            g_mc.last_errno = errno;
            mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_FILE, p->source.c_str(), mc_errno_text(errno));
            rc = UURET_IOERR;
            break;
        }
        g_mc.progress.partno = p->partno;
        c.source_name = p->source.c_str();
        g_mc.progress.fsize = p->length > 0 && p->length < 0x7fffffff ? static_cast<int32_t>(p->length) : -1;
        /* A length of 0 is unknown (read on), except where the extent is exact: an empty part. */
        long long end = p->length > 0 ? p->start + p->length : (p->flags & UUPART_EXACT) ? p->start : -1;
        rc = text ? decode_text_part(c, r, end, p->flags) : decode_data_part(c, r, end, p->flags);
        if (rc != UURET_OK || c.state == PS_DONE)
            break;
    }
    if ((c.encoding == B64ENCODED || text) && c.state == PS_DATA)
        c.state = PS_DONE;
    if (rc == UURET_OK)
        rc = flush_out(c);
    c.final_size = _ftelli64(c.out);
    if (std::fclose(c.out) != 0 && rc == UURET_OK) {
        mc_message(MC_HERE, UUMSG_ERROR, MSG_WRITE_TEMP, mc_errno_text(errno));
        rc = UURET_IOERR;
    }
    return rc;
}

/* Decodes the item's parts into a new temporary file. */
static int decode_to_temp(UUFileItem *item)
{
    if (item->state & UUFILE_NODATA)
        return UURET_NODATA;
    if ((item->state & UUFILE_NOBEGIN) && !g_mc.desperate)
        return UURET_NODATA;
    decode_ctx c;
    std::string temp;
    if (!mc_create_temp(temp, &c.out)) {
        mc_message(MC_HERE, UUMSG_ERROR, MSG_NO_TEMP_NAME);
        return UURET_NOMEM;
    }
    int rc = decode_parts(item, c, temp);
    if (rc == UURET_OK && (c.state == PS_DONE || g_mc.desperate)) {
        item->temp_name = temp;
        item->state = static_cast<unsigned short>((item->state | UUFILE_TMPFILE) & ~UUFILE_ERROR);
    } else {
        std::remove(temp.c_str());
        if (rc == UURET_OK)
            rc = UURET_NOEND;
        /* the failure marks the item with 0x80 too: the list's later checks leave it as it is */
        item->state = static_cast<unsigned short>((item->state | UUFILE_ERROR | UUFILE_TMPFILE) & ~UUFILE_DECODED);
        return rc;
    }
    if (c.encoding == BH_ENCODED) {
        rc = mc_binhex_extract_fork(item);
        if (rc != UURET_OK)
            return rc;
    }
    return UURET_OK;
}

/* The busy points a copy of size bytes gives (after each full run of 50 blocks of 1,024), for
 * the roads that write no copy; true when one of them cancelled. */
static bool copy_busy_points(long long size)
{
    const long long kRun = 1024LL * 50;
    bool cancel = false;
    for (long long done = kRun; done <= size && !cancel; done += kRun) {
        g_mc.progress.foffset = static_cast<int32_t>(done);
        g_mc.progress.percent = static_cast<int32_t>(done * 100LL / size);
        cancel = mc_busy();
    }
    g_mc.progress.foffset = static_cast<int32_t>(size);
    return cancel;
}

/* The road for a target that does not exist yet: the parts are decoded straight into it,
 * created exclusively, instead of into a temporary file that is then renamed or copied (each
 * new name costs a look through its folder under Wine, and the rename a second one). A failed
 * decoding removes the target and leaves the item as the temporary road would. Returns -1
 * when the target could not be created (it exists, or no folder): the caller takes the
 * temporary road, which reports. BinHex keeps that road (its fork is cut out afterwards). */
static int decode_to_new_target(UUFileItem *item, const std::string &target)
{
    if (item->encoding == BH_ENCODED)
        return -1;
    if (item->state & UUFILE_NODATA)
        return UURET_NODATA;
    if ((item->state & UUFILE_NOBEGIN) && !g_mc.desperate)
        return UURET_NODATA;
    int err = 0;
    decode_ctx c;
    /* data lines are gathered in the output buffer; text goes out line by line through the stream's */
    const bool text = item->encoding == PT_ENCODED || item->encoding == QP_ENCODED;
    c.out = mc_create_exclusive(target.c_str(), false, g_mc.ignmode ? 0666 : (item->mode & 0777), &err, nullptr, text);
    if (!c.out)
        return -1;
    int rc = decode_parts(item, c, target);
    if (rc == UURET_OK && (c.state == PS_DONE || g_mc.desperate)) {
        mc_progress_file(UUACT_COPYING, target.c_str(), c.final_size);
        if (copy_busy_points(c.final_size)) {
            /* cancelled at a copy point: the data goes back to a temporary file, as after the
             * temporary road's cancel, so that the item can be decoded again */
            mc_message(MC_HERE, UUMSG_NOTE, MSG_DECODE_CANCEL);
            _chmod(target.c_str(), _S_IREAD | _S_IWRITE);
            std::string temp;
            FILE *held = nullptr;
            if (mc_create_temp(temp, &held)) {
                std::fclose(held);
                if (MoveFileExA(target.c_str(), temp.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                    item->temp_name = temp;
                    item->state = static_cast<unsigned short>((item->state | UUFILE_TMPFILE) & ~UUFILE_ERROR);
                    return UURET_CANCEL;
                }
                std::remove(temp.c_str());
            }
            std::remove(target.c_str());
            item->state = static_cast<unsigned short>(item->state & ~UUFILE_TMPFILE);
            return UURET_CANCEL;
        }
        item->state = static_cast<unsigned short>((item->state | UUFILE_DECODED) & ~(UUFILE_ERROR | UUFILE_TMPFILE));
        return UURET_OK;
    }
    _chmod(target.c_str(), _S_IREAD | _S_IWRITE);
    std::remove(target.c_str());
    if (rc == UURET_OK)
        rc = UURET_NOEND;
    item->state = static_cast<unsigned short>((item->state | UUFILE_ERROR | UUFILE_TMPFILE) & ~UUFILE_DECODED);
    return rc;
}

/* The default target: the save path and the item's name, through the extraction-name
 * sanitiser, so that no name from a message reaches outside the save path. */
static int default_target(const UUFileItem *item, std::string &target)
{
    const std::string name = item->filename.empty() ? "unknown.xxx" : item->filename;
    std::string relative, reason;
    std::string folder = g_mc.savepath.empty() ? std::string(".\\") : g_mc.savepath;
    if (!extract_path::sanitize_entry_name(name, relative, &reason) ||
        !extract_path::join_under(folder, relative, target)) {
        if (reason.empty())
            reason = "outside the save path";
        mc_message(MC_HERE, UUMSG_ERROR, MSG_UNSAFE_NAME, name.c_str(), reason.c_str());
        return UURET_ILLVAL;
    }
    return UURET_OK;
}

/* Copies the temporary file to the target; the target is created exclusively unless replacing
 * is allowed, and deleted again when the copy fails. */
static int copy_to_target(UUFileItem *item, const std::string &target)
{
    /* The size by name: opening the temporary file only to ask it would cost an open per item. */
    struct _stati64 st;
    if (_stati64(item->temp_name.c_str(), &st) != 0) {
        g_mc.last_errno = errno;
        mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_FILE, item->temp_name.c_str(), mc_errno_text(errno));
        return UURET_IOERR;
    }
    mc_progress_file(UUACT_COPYING, target.c_str(), st.st_size);
    int err = 0;
    int mode = g_mc.ignmode ? 0666 : item->mode;
    /* The cheaper road: a target that does not exist yet, on the temporary file's volume, takes
     * the temporary file by a rename instead of a second write of the data. The copy's busy
     * points stay (a cancel at one puts the file back), and so do the target's mode and the
     * item's state; an existing target, or another volume, goes through the copy below. */
    if (MoveFileExA(item->temp_name.c_str(), target.c_str(), 0)) {
        if (!(mode & 0200))
            _chmod(target.c_str(), _S_IREAD);
        bool cancel = copy_busy_points(st.st_size);
        if (cancel) {
            mc_message(MC_HERE, UUMSG_NOTE, MSG_DECODE_CANCEL);
            _chmod(target.c_str(), _S_IREAD | _S_IWRITE);
            if (!MoveFileExA(target.c_str(), item->temp_name.c_str(), 0)) {
                std::remove(target.c_str());
                item->temp_name.clear();
                item->state = static_cast<unsigned short>(item->state & ~UUFILE_TMPFILE);
            }
            return UURET_CANCEL;
        }
        item->temp_name.clear();
        item->state = static_cast<unsigned short>((item->state | UUFILE_DECODED) & ~UUFILE_TMPFILE);
        return UURET_OK;
    }
    FILE *in = std::fopen(item->temp_name.c_str(), "rb");
    if (!in) {
        g_mc.last_errno = errno;
        mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_FILE, item->temp_name.c_str(), mc_errno_text(errno));
        return UURET_IOERR;
    }
    bool no_stream = false;
    FILE *out = mc_create_exclusive(target.c_str(), g_mc.overwrite != 0, mode, &err, &no_stream);
    if (!out) {
        g_mc.last_errno = err;
        std::fclose(in);
        if (no_stream) {
            mc_message(MC_HERE, UUMSG_ERROR, MSG_IO_TARGET, target.c_str(), mc_errno_text(err));
            return UURET_IOERR;
        }
        if (err == EEXIST) {
            mc_message(MC_HERE, UUMSG_ERROR, MSG_TARGET_EXISTS, target.c_str());
            return UURET_EXISTS;
        }
        mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_TARGET, target.c_str(), mc_errno_text(err));
        return UURET_IOERR;
    }
    /* The copy goes in blocks of 1024 bytes with the busy routine every 50 blocks; a read or
     * write takes the 50 blocks between two busy points at once. */
    int rc = UURET_OK;
    mc_large_buffer(in);
    const size_t kBlock = 1024, kBlocksPerCall = 50;
    std::vector<char> chunk(kBlock * kBlocksPerCall);
    for (;;) {
        size_t r = std::fread(chunk.data(), 1, chunk.size(), in);
        if (r < chunk.size() && std::ferror(in)) {
            g_mc.last_errno = errno;
            mc_message(MC_HERE, UUMSG_ERROR, MSG_READ_FROM, item->temp_name.c_str(), mc_errno_text(errno));
            rc = UURET_IOERR;
            break;
        }
        if (r && std::fwrite(chunk.data(), 1, r, out) != r) {
            g_mc.last_errno = errno;
            mc_message(MC_HERE, UUMSG_ERROR, MSG_WRITE_TARGET, target.c_str(), mc_errno_text(errno));
            rc = UURET_IOERR;
            break;
        }
        g_mc.progress.foffset += static_cast<int32_t>(r);
        if (r < chunk.size())
            break;   /* the last block was short: the copy is done */
        if (st.st_size > 0)
            g_mc.progress.percent = static_cast<int32_t>(g_mc.progress.foffset * 100LL / st.st_size);
        if (mc_busy()) {
            mc_message(MC_HERE, UUMSG_NOTE, MSG_DECODE_CANCEL);
            rc = UURET_CANCEL;
            break;
        }
    }
    std::fclose(in);
    if (std::fclose(out) != 0 && rc == UURET_OK) {
        mc_message(MC_HERE, UUMSG_ERROR, MSG_WRITE_TARGET, target.c_str(), mc_errno_text(errno));
        rc = UURET_IOERR;
    }
    if (rc != UURET_OK) {
        std::remove(target.c_str());
        return rc;
    }
    if (std::remove(item->temp_name.c_str()) != 0)
        mc_message(MC_HERE, UUMSG_WARNING, MSG_REMOVE_TEMP, item->temp_name.c_str(), mc_errno_text(errno));
    item->temp_name.clear();
    item->state = static_cast<unsigned short>((item->state | UUFILE_DECODED) & ~UUFILE_TMPFILE);
    return UURET_OK;
}

/* The decode of UUDecodeFile. */
static int decode_file(UUFileItem *item, const char *target)
{
    try {
        if (item->temp_name.empty() && target && *target) {
            if (item->mode & ~0777) {
                mc_message(MC_HERE, UUMSG_NOTE, MSG_STRIPPED_MODE, item->filename.c_str(), static_cast<int>(item->mode));
                item->mode &= 0777;
            }
            int rc = decode_to_new_target(item, target);
            if (rc >= 0)
                return rc;
        }
        if (item->temp_name.empty()) {
            int rc = decode_to_temp(item);
            if (rc != UURET_OK && !(rc == UURET_NOEND && g_mc.desperate))
                return rc;
        }
        if (item->temp_name.empty()) {
            mc_message(MC_HERE, UUMSG_ERROR, MSG_NO_DECODED_FILE);
            return UURET_IOERR;
        }
        if (item->mode & ~0777) {
            mc_message(MC_HERE, UUMSG_NOTE, MSG_STRIPPED_MODE, item->filename.c_str(), static_cast<int>(item->mode));
            item->mode &= 0777;
        }
        std::string path;
        if (target && *target) {
            path = target;
        } else {
            int rc = default_target(item, path);
            if (rc != UURET_OK)
                return rc;
        }
        mc_release_source();   /* the target may be an input: it is renamed or written over */
        return copy_to_target(item, path);
    } catch (const std::bad_alloc &) {
        return UURET_NOMEM;
    }
}

/* UUDecodeFile: see mailcodec.h. The input stays open for the next decode after a success only
 * (the next load or the clean-up closes it): the caller of a failed one may go on to anything. */
int UUDecodeFile(UUFileItem *item, const char *target)
{
    mc_enter();
    if (!item || item->parts.empty())
        return UURET_ILLVAL;
    int rc = decode_file(item, target);
    if (rc != UURET_OK)
        mc_release_source();
    return rc;
}
