/* The encoder: one file as uuencode, xxencode or Base64 text, in one output file or split into
 * numbered part files, each with the part header
 *
 *     (empty line)
 *     _=_
 *     _=_ Part 001 of 002 of file NAME
 *     _=_
 *     (empty line)
 *
 * then "begin MODE NAME" in part 1 (uuencode, xxencode), the data lines, and after the last data
 * line the closing lines. Lines end in CR LF, written explicitly in binary mode. */
#include "mc_int.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

static const char kModule[] = "uuencode";
static const char kEol[] = "\r\n";

static const char *alphabet_of(int encoding)
{
    switch (encoding) {
    case UU_ENCODED: return kUUAlphabet;
    case B64ENCODED: return kB64Alphabet;
    case XX_ENCODED: return kXXAlphabet;
    default: return nullptr;
    }
}

/* Bytes per encoded line. */
static int bytes_per_line(int encoding)
{
    return encoding == B64ENCODED ? 57 : 45;
}

/* Two characters for each 12-bit value: a group of three bytes takes two look-ups instead of
 * four. One table per alphabet, made on first use. */
struct pair_table {
    const char *alphabet = nullptr;
    char pairs[4096][2];
};

static const pair_table &pairs_of(const char *alphabet)
{
    static pair_table tables[3];
    for (pair_table &t : tables) {
        if (t.alphabet == alphabet)
            return t;
        if (!t.alphabet) {
            for (int v = 0; v < 4096; ++v) {
                t.pairs[v][0] = alphabet[v >> 6];
                t.pairs[v][1] = alphabet[v & 63];
            }
            t.alphabet = alphabet;
            return t;
        }
    }
    return tables[0];   /* not reached: three alphabets */
}

/* Encodes n bytes (at most 57) into one line of text, with its line end; returns its length. */
static size_t encode_line(int encoding, const char *alphabet, const pair_table &pairs, const unsigned char *in,
                          size_t n, char *out)
{
    size_t o = 0;
    if (encoding != B64ENCODED)
        out[o++] = alphabet[n];
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        unsigned v = static_cast<unsigned>(in[i]) << 16 | static_cast<unsigned>(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(out + o, pairs.pairs[v >> 12], 2);
        std::memcpy(out + o + 2, pairs.pairs[v & 0xFFF], 2);
        o += 4;
    }
    char pad = encoding == B64ENCODED ? '=' : alphabet[0];
    if (n - i == 2) {
        unsigned b0 = in[i], b1 = in[i + 1];
        out[o++] = alphabet[b0 >> 2];
        out[o++] = alphabet[((b0 << 4) & 0x3F) | (b1 >> 4)];
        out[o++] = alphabet[(b1 << 2) & 0x3F];
        out[o++] = pad;
    } else if (n - i == 1) {
        unsigned b0 = in[i];
        out[o++] = alphabet[b0 >> 2];
        out[o++] = alphabet[(b0 << 4) & 0x3F];
        out[o++] = pad;
        out[o++] = pad;
    }
    std::memcpy(out + o, kEol, 2);
    return o + 2;
}

/* UUEncodeStream: encoded lines of the input until it ends or line_limit lines are written
 * (no limit when 0 or less). The input is read, and the text written, a block of lines at a
 * time: every call into the runtime's file layer is costly under Wine. The percent done is
 * counted from the bytes read, not asked of the stream (ftell costs microseconds a call). */
int UUEncodeStream(FILE *outfile, FILE *infile, int encoding, long line_limit)
{
    mc_enter();
    const char *alphabet = alphabet_of(encoding);
    if (!outfile || !infile || !alphabet)
        return UURET_ILLVAL;
    const pair_table &pairs = pairs_of(alphabet);
    const size_t per_line = static_cast<size_t>(bytes_per_line(encoding));
    const size_t kLinesPerBlock = 1024;
    std::vector<unsigned char> in(57 * kLinesPerBlock);
    std::vector<char> out((1 + 76 + 2) * kLinesPerBlock);
    long long position = -1;   /* of the input, once asked; -1 when the stream cannot tell */
    if (g_mc.progress.fsize > 0)
        position = static_cast<long long>(std::ftell(infile));
    long lines = 0;
    for (;;) {
        size_t want = kLinesPerBlock;
        if (line_limit > 0 && static_cast<size_t>(line_limit - lines) < want)
            want = static_cast<size_t>(line_limit - lines);
        if (want == 0)
            break;
        size_t got = std::fread(in.data(), 1, want * per_line, infile);
        if (got < want * per_line && std::ferror(infile)) {
            g_mc.last_errno = errno;
            return UURET_IOERR;
        }
        size_t o = 0;
        for (size_t off = 0; off < got; off += per_line) {
            size_t n = got - off < per_line ? got - off : per_line;
            o += encode_line(encoding, alphabet, pairs, in.data() + off, n, out.data() + o);
            ++lines;
            if (lines % 50 == 0) {
                UUProgress &p = g_mc.progress;
                if (p.fsize > 0 && position >= 0)
                    p.percent = static_cast<int32_t>((position + static_cast<long long>(off + n)) * 100 / p.fsize);
                if (mc_busy()) {
                    std::fwrite(out.data(), 1, o, outfile);
                    mc_message(MC_HERE, UUMSG_NOTE, MSG_ENCODE_CANCEL);
                    return UURET_CANCEL;
                }
            }
        }
        if (position >= 0)
            position += static_cast<long long>(got);
        if (o && std::fwrite(out.data(), 1, o, outfile) != o) {
            g_mc.last_errno = errno;
            return UURET_IOERR;
        }
        if (got < want * per_line)
            break;
    }
    return UURET_OK;
}

static bool has_separator(const char *s)
{
    return std::strchr(s, '/') || std::strchr(s, '\\');
}

/* Writes formatted text; false on a short write. */
static bool put(FILE *f, const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return false;
    size_t len = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    return std::fwrite(text, 1, len, f) == len;
}

/* UUEncodeToFile: see mailcodec.h. Output names: the output path, or the save path and the
 * output or input path; the extension is option 19 for a single part, else "001", "002"... */
int UUEncodeToFile(FILE *infile, const char *infname, int encoding, const char *headername,
                   const char *outfname, long lines_per_file)
{
    mc_enter();
    if ((!infile && !infname) || (!headername && !infname) || (!outfname && !infname) ||
        encoding < UU_ENCODED || encoding > XX_ENCODED) {
        mc_message(MC_HERE, UUMSG_ERROR, MSG_PARAM_CHECK, "UUEncodeToFile()");
        return UURET_ILLVAL;
    }
    const char *name = headername ? headername : infname;

    std::string base;
    if (outfname && has_separator(outfname))
        base = outfname;
    else
        base = g_mc.savepath + (outfname ? outfname : infname);
    size_t dot = base.rfind('.');
    size_t sep = base.find_last_of("/\\");
    std::string stem;
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        stem = base.substr(0, dot + 1);
    else
        stem = base + ".";

    FILE *in = infile;
    if (!in) {
        in = std::fopen(infname, "rb");
        if (!in) {
            g_mc.last_errno = errno;
            mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_SOURCE, infname, mc_errno_text(errno));
            return UURET_IOERR;
        }
    }
    struct _stati64 st;
    long long size = -1;
    int mode = 0644;
    if (_fstati64(_fileno(in), &st) == 0) {
        size = st.st_size;
        /* Windows gives every writable file 0666: no one but the owner writes, as a umask of
         * 022 would have it (a plain file is "begin 644", a read-only one 444). */
        mode = (st.st_mode & 0777) ? (st.st_mode & 0755) : 0644;
    } else {
        mc_message(MC_HERE, UUMSG_WARNING, MSG_NO_STAT_ONE_PART);
    }
    long long per_part = lines_per_file > 0 ? static_cast<long long>(lines_per_file) * bytes_per_line(encoding) : 0;
    long long parts;
    if (size < 0)
        parts = -1;
    else if (per_part > 0)
        parts = size == 0 ? 1 : (size + per_part - 1) / per_part;
    else
        parts = 1;

    mc_progress_file(UUACT_ENCODING, name, size);
    g_mc.progress.numparts = static_cast<int32_t>(parts > 0 ? parts : 1);
    int result = UURET_OK;
    for (int part = 1; result == UURET_OK; ++part) {
        if (part > 1) {
            int c = std::fgetc(in);
            if (c == EOF)
                break;
            std::ungetc(c, in);
        }
        std::string outname = stem;
        if (parts == 1 && !g_mc.encext.empty()) {
            outname += g_mc.encext;
        } else {
            char ext[16];
            std::snprintf(ext, sizeof ext, "%03d", part);
            outname += ext;
        }
        int err = 0;
        FILE *out = mc_create_exclusive(outname.c_str(), g_mc.overwrite != 0, 0644, &err);
        if (!out) {
            g_mc.last_errno = err;
            if (err == EEXIST) {
                mc_message(MC_HERE, UUMSG_ERROR, MSG_TARGET_EXISTS, outname.c_str());
                result = UURET_EXISTS;
            } else {
                mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_TARGET, outname.c_str(), mc_errno_text(err));
                result = UURET_IOERR;
            }
            break;
        }
        g_mc.progress.partno = part;
        bool ok = put(out, "%s_=_ %s", kEol, kEol);
        if (parts > 0)
            ok = ok && put(out, "_=_ Part %03d of %03d of file %s%s", part, static_cast<int>(parts), name, kEol);
        else
            ok = ok && put(out, "_=_ Part %03d of file %s%s", part, name, kEol);
        ok = ok && put(out, "_=_ %s%s", kEol, kEol);
        if (part == 1 && encoding != B64ENCODED)
            ok = ok && put(out, "begin %o %s%s", mode, name, kEol);
        int rc = ok ? UUEncodeStream(out, in, encoding, lines_per_file) : UURET_IOERR;
        if (rc == UURET_OK) {
            int c = std::fgetc(in);
            bool ended = c == EOF;
            if (!ended)
                std::ungetc(c, in);
            if (ended && encoding != B64ENCODED)
                ok = put(out, "%c%s", alphabet_of(encoding)[0], kEol) && put(out, "end%s", kEol);
            ok = ok && put(out, "%s", kEol);
            if (!ok) {
                g_mc.last_errno = errno;
                rc = UURET_IOERR;
            }
        }
        if (std::fclose(out) != 0 && rc == UURET_OK)
            rc = UURET_IOERR;
        if (rc != UURET_OK) {
            if (rc != UURET_CANCEL)
                mc_message(MC_HERE, UUMSG_ERROR, MSG_ENCODE_ERROR, outname.c_str(),
                           mc_errno_text(g_mc.last_errno));
            std::remove(outname.c_str());
            result = rc;
        }
    }
    if (!infile)
        std::fclose(in);
    g_mc.progress.action = UUACT_IDLE;
    return result;
}
