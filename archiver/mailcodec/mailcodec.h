/* The mail codec: finds and decodes files carried in mail and news text (uuencode, xxencode,
 * Base64, BinHex, quoted-printable and plain text parts, MIME multipart and message/partial)
 * and encodes files as uuencode, xxencode or Base64 text.
 *
 * One process-wide state: the list of files found by the loads since the last clean-up, the
 * options, a message callback and a busy callback, the message tables and the temporary files.
 * Every entry point returns one of the UURET_ codes. Use: UUInitialize, callbacks and options,
 * any number of UULoadFile / UUGetFileListItem / UUDecodeFile / UUEncodeToFile, then UUCleanUp
 * on every road out. One operation at a time, on one thread. After a successful UUDecodeFile
 * the input it read stays open for the next one until the next UULoadFile or UUCleanUp.
 *
 * Decoded files are written under the save path (option 8) when no target is given; their
 * names go through the shared extraction-name sanitiser first. Callers that pass a target of
 * their own build it from a sanitised name themselves. The library never replaces an existing
 * file unless option 7 is set: a caller that asked the user about replacing sets option 7. */
#pragma once
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

/* Return codes. */
enum {
    UURET_OK = 0,       /* success */
    UURET_IOERR = 1,    /* file input/output failure; option 14 holds errno */
    UURET_NOMEM = 2,    /* out of memory (also: no temporary name) */
    UURET_ILLVAL = 3,   /* illegal value: bad argument or option */
    UURET_NODATA = 4,   /* no data found */
    UURET_NOEND = 5,    /* unexpected end of file */
    UURET_UNSUP = 6,    /* unsupported function */
    UURET_EXISTS = 7,   /* target file exists */
    UURET_CONT = 8,     /* continue, no error */
    UURET_CANCEL = 9    /* cancelled by the busy callback */
};

/* Encodings. */
enum {
    UU_NONE = 0,
    UU_ENCODED = 1,
    B64ENCODED = 2,
    XX_ENCODED = 3,
    BH_ENCODED = 4,
    PT_ENCODED = 5,   /* plain text */
    QP_ENCODED = 6    /* quoted-printable */
};

/* Message levels (prefixes "Nota: ", "Aviso: ", "ERROR: ", ...). */
enum {
    UUMSG_MESSAGE = 0,
    UUMSG_NOTE = 1,
    UUMSG_WARNING = 2,
    UUMSG_ERROR = 3,
    UUMSG_FATAL = 4,
    UUMSG_PANIC = 5
};

/* UUFileItem.state bits. */
enum {
    UUFILE_MISPART = 0x01,   /* a part is missing */
    UUFILE_NOBEGIN = 0x02,   /* no "begin" found */
    UUFILE_NOEND = 0x04,     /* no "end" found */
    UUFILE_NODATA = 0x08,    /* no data */
    UUFILE_OK = 0x10,        /* decodable */
    UUFILE_ERROR = 0x20,     /* decoding failed */
    UUFILE_DECODED = 0x40,   /* written to its target by UUDecodeFile */
    UUFILE_TMPFILE = 0x80    /* data decoded into the temporary file */
};

/* Option numbers. */
enum {
    UUOPT_VERSION = 0,     /* text, read only */
    UUOPT_FAST = 1,        /* one part per input file, no looking further */
    UUOPT_DUMBNESS = 2,    /* 1: no part numbers from subjects; 2+: no subject identity either */
    UUOPT_BRACKPOL = 3,    /* 0: "()" before "[]"; 1: the reverse */
    UUOPT_VERBOSE = 4,     /* notes go to the message callback too */
    UUOPT_DESPERATE = 5,   /* decode files whose data ends early */
    UUOPT_IGNREPLY = 6,    /* "Re:" subjects are not parts */
    UUOPT_OVERWRITE = 7,   /* replace existing targets */
    UUOPT_SAVEPATH = 8,    /* text: folder put before decoded and encoded names */
    UUOPT_IGNMODE = 9,     /* create decoded files with 0666 */
    UUOPT_DEBUG = 10,      /* prefix messages with module and line */
    UUOPT_ERRNO = 14,      /* integer, read only: errno of the last I/O failure */
    UUOPT_PROGRESS = 15,   /* record, read only: a copy of UUProgress */
    UUOPT_USETEXT = 16,    /* keep plain-text and quoted-printable parts */
    UUOPT_PREAMB = 17,     /* MIME preambles and epilogues become text parts */
    UUOPT_TINYB64 = 18,    /* Base64 runs between "--" lines */
    UUOPT_ENCEXT = 19      /* text: extension of a one-part encoding */
};

/* Progress actions. */
enum { UUACT_IDLE = 0, UUACT_SCANNING = 1, UUACT_DECODING = 2, UUACT_COPYING = 3, UUACT_ENCODING = 4 };

/* The record given to the busy callback: 284 bytes, fields in this order. */
struct UUProgress {
    int32_t action;
    char curfile[256];    /* the last 255 characters of a longer name */
    int32_t partno;
    int32_t numparts;
    int32_t fsize;        /* -1 when unknown */
    int32_t percent;      /* of the current part or file */
    int32_t foffset;      /* bytes done of the current part or file */
    int32_t totsize;      /* bytes done over the whole operation */
};
static_assert(sizeof(UUProgress) == 284, "UUProgress is a fixed 284-byte record");

/* Part flags. */
enum {
    UUPART_TEXT = 1,      /* plain-text part made by the MIME structure or from a whole message */
    UUPART_PARTIAL = 2,   /* a piece of a message/partial */
    UUPART_EXACT = 4,     /* the extent is exact (MIME structure, header stop, fast mode) */
    UUPART_TOEND = 8      /* read to the end of the input (fast mode) */
};

/* One part found in an input file. */
struct uu_part {
    std::string filename;
    std::string subname;
    int partno = -1;            /* -1 when none was found */
    int encoding = UU_NONE;
    bool has_begin = false;
    bool has_end = false;
    bool has_data = false;
    std::string source;         /* input file */
    long long start = 0;        /* offset of the part in the source */
    long long length = 0;       /* bytes; 0 when unknown */
    std::string mimetype;
    std::string mimeid;
    int flags = 0;
    int mode = 0;
    std::string from, subject, date;
};

/* One file found: its parts in part-number order. */
struct UUFileItem {
    unsigned short state = 0;
    unsigned short mode = 0;
    unsigned short encoding = 0;
    std::string filename;
    std::string subname;
    std::vector<uu_part *> parts;   /* owned */
    std::string temp_name;          /* decoded data, once decoding has started */
    long long size = 0;             /* estimate of the decoded size */
    bool name_made_up = false;      /* "UNKNOWN.001": no part gave a name yet */
    size_t list_index = 0;          /* position in the list, from 0 */
    UUFileItem *next = nullptr;
};

typedef void (*uu_msg_callback)(void *opaque, const char *text, int level);
typedef int (*uu_busy_callback)(void *opaque, UUProgress *progress);

int UUInitialize(void);
int UUSetMsgCallback(void *opaque, uu_msg_callback callback);
int UUSetBusyCallback(void *opaque, uu_busy_callback callback, long interval_ms);
int UUSetOption(int option, int ivalue, const char *cvalue);
int UUGetOption(int option, int *ivalue, char *cvalue, int clength);
int UULoadFile(const char *path, const char *fileid, int delflag);
UUFileItem *UUGetFileListItem(int n);
int UUDecodeFile(UUFileItem *item, const char *target);
int UUEncodeToFile(FILE *infile, const char *infname, int encoding, const char *headername,
                   const char *outfname, long lines_per_file);
int UUEncodeStream(FILE *outfile, FILE *infile, int encoding, long line_limit);
const char *UUErrorText(int code);
int UUCleanUp(void);

/* The library's only needs of the platform, replaceable so that tests can script them. */
struct mc_platform {
    /* Text of a string resource into buf (at most size-1 characters); its length, 0 when missing. */
    int (*load_string)(unsigned id, char *buf, int size);
    /* SetErrorMode. */
    void (*set_error_mode)(unsigned mode);
    /* Shows "Error: String Resource not found: %d" (caption "Coffer", stop icon). */
    void (*report_missing_string)(const char *text);
    /* Seconds since any fixed point (busy callback pacing). */
    long long (*now_seconds)(void);
};
/* Installs a platform; null puts the real one back. The record must outlive its use. */
void mc_set_platform(const mc_platform *platform);
