/* The mail codec's private header: process-wide state, message codes, and the functions each
 * source file of the library offers the others (listed under the file's name). */
#pragma once
#include "mailcodec.h"
#include "mailcodec_ids.h"

#include <cstdarg>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

/* Message codes: index into the message table (texts from the string resources). */
enum {
    MSG_OPEN_SOURCE = 1,      /* "Could not open source file %s: %s" */
    MSG_OPEN_TARGET = 2,      /* "Could not open target file %s for writing: %s" */
    MSG_OPEN_FILE = 3,        /* "Could not open file %s: %s" */
    MSG_STAT_FILE = 4,        /* "Could not stat file %s: %s" */
    MSG_READ_SOURCE = 5,      /* "Read error on source file: %s" */
    MSG_READ_FROM = 6,        /* "Error reading from %s: %s" */
    MSG_IO_TARGET = 7,        /* "I/O error on target file %s: %s" */
    MSG_WRITE_TARGET = 8,     /* "Write error on target file %s: %s" */
    MSG_WRITE_TEMP = 9,       /* "Write error on temp file: %s" */
    MSG_REMOVE_TEMP = 10,     /* "Could not remove temp file %s: %s (ignored)" */
    MSG_OUT_OF_MEMORY = 11,   /* "Out of memory allocating %d bytes" */
    MSG_TARGET_EXISTS = 12,   /* "Target file %s exists and overwriting is not allowed" */
    MSG_RENAME = 13,          /* "Could not change name of %s to %s" */
    MSG_ENCODE_ERROR = 14,    /* "Error while encoding %s: %s" */
    MSG_NO_STAT_ONE_PART = 15,
    MSG_PARAM_CHECK = 16,     /* "Parameter check failed in %s" */
    MSG_BINHEX_SHORT = 17,    /* "BinHex encoded file %s ended prematurely (%ld bytes left)" */
    MSG_DECODE_CANCEL = 18,
    MSG_ENCODE_CANCEL = 19,
    MSG_SCAN_CANCEL = 20,
    MSG_LOADED = 21,          /* "Loaded from %s: '%s' (%s): %s part %d %s %s %s" */
    MSG_NO_DATA_IN = 22,      /* "No encoded data found in %s" */
    MSG_NO_DECODED_FILE = 23,
    MSG_STRIPPED_MODE = 24,   /* "Stripped setuid/setgid bits from target file %s mode %d" */
    MSG_SUSPICIOUS = 25,
    MSG_NO_TEMP_NAME = 26,
    MSG_BINHEX_SIZES = 27,    /* "BinHex file: data/resource fork sizes %ld/%ld" */
    MSG_BINHEX_BOTH = 28,
    MSG_MERGED = 29,          /* "Parts of '%s' merged with parts of '%s' (%d)" */
    MSG_NO_BOUNDARY = 30,
    MSG_BOUNDARY_EOF = 31,
    MSG_NESTED_TOO_DEEP = 32,
    MSG_PARTIAL_AS_TEXT = 33,
    MSG_UNSAFE_NAME = 34,     /* our own: a decoded name refused by the name sanitiser */
    MSG_BINHEX_CRC = 35,      /* our own: a BinHex check value that does not match */
    MSG_BINHEX_HEADER = 36,   /* our own: a BinHex header that does not fit its buffer */
    MSG_DAMAGED = 37,         /* our own: a garbled line inside uuencode or xxencode data */
    MSG_COUNT = 38
};

/* Files of one identity (sub-name) that a later part may still join, in list order: `open`
 * those not complete in one part of their own, `waiting` the open ones without a first part.
 * Kept up to date as parts join, so that finding a part's file never walks the whole list. */
struct mc_open_files {
    std::map<size_t, UUFileItem *> open, waiting;
};

/* Everything the library keeps between calls. */
struct mc_globals {
    bool initialised = false;

    /* options */
    int fast = 0, dumbness = 0, brackpol = 0, verbose = 0, desperate = 0, ignreply = 0;
    int overwrite = 0, ignmode = 0, debug = 0, last_errno = 0, usetext = 0, preamble = 0;
    int tinyb64 = 0;
    std::string savepath;
    std::string encext;

    /* callbacks */
    uu_msg_callback msg_cb = nullptr;
    void *msg_opaque = nullptr;
    uu_busy_callback busy_cb = nullptr;
    void *busy_opaque = nullptr;
    long busy_interval = 0;
    bool busy_called = false;
    long long busy_last = 0;
    UUProgress progress = {};

    /* message tables, loaded by UUInitialize */
    std::string msg_text[MSG_COUNT];
    std::string level_text[6];
    std::string enc_text[7];
    std::string ret_text[10];

    /* files found, inputs to delete, running counters of made-up names */
    UUFileItem *files = nullptr;
    UUFileItem *files_tail = nullptr;
    std::vector<UUFileItem *> file_at;   /* the list by position */
    std::unordered_map<std::string, mc_open_files> open_files;   /* by sub-name in lower case */
    std::vector<std::string> delete_list;
    int unknown_counter = 0;
    int text_counter = 0;
};
extern mc_globals g_mc;

/* Line buffer of the scanner and decoder: a line is read at most this many characters at a time. */
const int MC_LINE = 256;
/* Size of a line buffer: a line, a blank the uuencode test may append, and a joined line. */
const int MC_LINEBUF = 2 * MC_LINE + 8;

/* mc_platform.cpp */
const mc_platform &mc_plat(void);
void mc_enter(void);   /* every entry point: no critical-error boxes */
std::string mc_temp_folder(void);

/* mc_messages.cpp */
const char *mc_load_string(unsigned id);
void mc_load_tables(void);
void mc_free_tables(void);
void mc_message(const char *module, int line, int level, int code, ...);
const char *mc_encoding_short_name(int encoding);
const char *mc_errno_text(int err);
#define MC_HERE kModule, __LINE__

/* mc_options.cpp */
bool mc_busy(void);   /* the paced busy callback; true when it asks to cancel */
void mc_progress_file(int action, const char *name, long long size);

/* isspace of the C run-time in the "C" locale the program runs in (blank, tab, LF, VT, FF, CR);
 * inline, because the run-time's is a library call and the scan asks it of nearly every line. */
inline bool mc_is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/* mc_text.cpp */
bool mc_starts(const char *s, const char *prefix);
bool mc_istarts(const char *s, const char *prefix);
const char *mc_istrstr(const char *haystack, const char *needle);
bool mc_ieq(const std::string &a, const std::string &b);
std::string mc_lower(const std::string &s);   /* as mc_ieq compares */
int mc_part_number_text(const char *s);
const char *mc_file_part(const char *path);
bool mc_is_blank_line(const char *s);
size_t mc_content_len(const char *s);   /* characters before the first CR, LF or end */
std::string mc_tail(const std::string &s, size_t n);

/* mc_tables.cpp */
extern const char kUUAlphabet[];
extern const char kXXAlphabet[];
extern const char kB64Alphabet[];
extern const char kBHAlphabet[];
extern signed char g_uudec[256], g_xxdec[256], g_b64dec[256], g_bhdec[256];
void mc_build_tables(void);
int mc_expected_line_len(int count);   /* 4 * ceil(n / 3) + 1 */

/* mc_reader.cpp: buffered lines over a C stream, with the position of every line */
struct mc_reader {
    FILE *f = nullptr;
    char buf[65536];
    size_t pos = 0, len = 0;
    long long base = 0;       /* file offset of buf[0] */
    bool eof = false;
    bool error = false;
};
void mc_reader_init(mc_reader *r, FILE *f);
long long mc_reader_tell(const mc_reader *r);
bool mc_reader_seek(mc_reader *r, long long offset);
bool mc_reader_at_end(mc_reader *r);
/* Next line ended by LF, CR or CR LF, stored with one LF; a longer line comes in pieces.
 * Returns its length, or -1 at the end of the input or on a read error (r->error). */
int mc_reader_line(mc_reader *r, char *line, int size);
/* The next line straight from the buffer, for loops that only look at it: its text (ended by
 * its CR or LF, not by a null), its length before the line end, and the bytes it takes with the
 * line end. False when the line is not whole in the buffer or mc_reader_line(r, .., size) would
 * return it in pieces; the caller then reads it with mc_reader_line. */
bool mc_reader_peek(mc_reader *r, int size, const char **text, size_t *len, size_t *taken);
inline void mc_reader_skip(mc_reader *r, size_t taken)
{
    r->pos += taken;
}

/* mc_classify.cpp */
/* line: room for MC_LINE + 4 bytes (one or two blanks may be appended to a short uuencoded line). */
int mc_classify_line(char *line, int kind, int *bhflag);
int mc_classify_repaired(mc_reader *r, char *line, int size, int kind, int *bhflag);

/* mc_headers.cpp */
struct mc_header {
    std::string from, subject, to, date, mimevers;
    std::string ctype, ctenc, cdisp;
    std::string fname, boundary, mimeid;
    int partno = -1, numparts = -1;
};
int mc_header_kind(const char *line);   /* 0 none, 1 mail/news, 2 MIME */
void mc_read_header_line(mc_reader *r, const char *first, std::string &out);
void mc_header_field(mc_header *h, const std::string &line);
bool mc_param_value(const char *text, const char *name, std::string &value);

/* mc_subject.cpp */
int mc_subject_part_number(const char *subject);
std::string mc_subject_name(const char *subject);

/* mc_body_scan.cpp */
struct mc_body_args {
    const char *boundary = nullptr;   /* current MIME boundary, null for none */
    bool is_mime = false;
    bool watch_headers = false;
    int preset_encoding = 0;          /* taken from a header: no data-line tests */
    bool partial_piece = false;       /* a message/partial piece: ends where the next piece's header begins */
};
/* Scans one part. Returns 0, 1 (stopped at a known header line), 2 (at the boundary line),
 * or -UURET_IOERR / -UURET_CANCEL. */
int mc_scan_body(mc_reader *r, const mc_body_args &args, uu_part *part);

/* mc_filelist.cpp */
int mc_insert_part(uu_part *part);   /* takes ownership; UURET_OK or UURET_NODATA when discarded */
void mc_check_list(void);
void mc_free_list(void);

/* mc_line_decode.cpp */
struct mc_line_decoder {
    int carry[4];
    int ncarry = 0;
    bool ended = false;   /* "=" or ":" seen */
    bool begun = false;   /* a character was taken: a ":" now closes BinHex data, it opens it no more */
    /* BinHex run-length expander */
    int rle_last = -1;
    bool rle_marker = false;
};
void mc_line_decoder_reset(mc_line_decoder *d);
/* A BinHex line that closes the data: a ":" after its first character, or a ":" alone on the
 * line (binhex puts the closing ":" on a line of its own when the last line is full). */
bool mc_binhex_closing_line(const char *line);
/* Decodes one data line of the encoding into out (room for 3 * MC_LINE bytes); the byte count. */
int mc_decode_line(mc_line_decoder *d, int encoding, const char *line, unsigned char *out);
/* BinHex run-length expansion of n bytes; appends to out. */
void mc_binhex_expand(mc_line_decoder *d, const unsigned char *in, int n, std::string &out);
/* Quoted-printable: one line into out; true when it ended in a soft break. */
bool mc_decode_qp_line(const char *line, std::string &out);

/* mc_library.cpp */
bool mc_create_temp(std::string &name, FILE **f);   /* binary, read and write */
/* mc_large_buffer: gives a stream a 64 KiB buffer (file calls are costly under Wine). */
void mc_large_buffer(FILE *f);
FILE *mc_create_exclusive(const char *path, bool overwrite, int mode, int *err, bool *no_stream = nullptr,
                          bool buffered = true);

/* mc_decoder.cpp: closes the input a decode keeps open for the next part or item (see there). */
void mc_release_source(void);

/* mc_binhex.cpp */
unsigned short mc_binhex_crc(unsigned short crc, const unsigned char *p, size_t n);
int mc_binhex_extract_fork(UUFileItem *item);
