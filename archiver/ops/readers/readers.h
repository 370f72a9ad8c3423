/* coffer32's own archive header readers and type detection: pure functions over a byte source.
 *
 * A lister walks the headers of one format (ARC, ARJ, LZH, tar, gzip and Unix compress, Microsoft
 * compress) and hands one archive_row per entry to its caller's callback. It shows nothing: a
 * failure comes back as the string-table id of the message to show (or a composed text), and
 * where the format needs the user (a gzip or SZDD name that must be asked for) the row carries
 * the proposal and the caller asks. No reader allocates more than the source's size: lengths and
 * counts read from the file are checked against what remains before they are used.
 *
 * Type detection is here too: the content probes, the order of the tests and the Windows-program
 * check of self-extracting archives. The probes of outside helpers (the cabinet library) are
 * passed in by the caller. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/**********************************************************************
 * Byte sources
 */

/* Bytes at offsets. read_at returns the count read: short only at the end of the source, -1 on
 * an I/O error. */
class byte_source {
public:
    virtual ~byte_source() {}
    virtual uint64_t size() const = 0;
    virtual int64_t read_at(uint64_t offset, void *buf, size_t n) = 0;
};

/* True when exactly n bytes were read at offset. */
bool read_exact(byte_source &src, uint64_t offset, void *buf, size_t n);

/* Borrowed bytes in memory (tests, fuzzing). */
class memory_source : public byte_source {
public:
    memory_source(const void *data, size_t size) : m_data(static_cast<const unsigned char *>(data)), m_size(size) {}
    uint64_t size() const override { return m_size; }
    int64_t read_at(uint64_t offset, void *buf, size_t n) override;

private:
    const unsigned char *m_data;
    size_t m_size;
};

/* A file open for reading, through its Win32 handle (borrowed: the caller closes it). Reads go
 * through one buffer of buffer_size bytes (at most the file's size), so the many small header
 * reads of a listing cost few system calls. The size is taken once, when constructed. */
class file_source : public byte_source {
public:
    explicit file_source(void *handle /* HANDLE */, size_t buffer_size = 256 * 1024);
    file_source(const file_source &) = delete;
    file_source &operator=(const file_source &) = delete;
    uint64_t size() const override { return m_size; }
    int64_t read_at(uint64_t offset, void *buf, size_t n) override;
    bool size_failed() const { return m_size_failed; }

private:
    void *m_handle;
    uint64_t m_size = 0;
    bool m_size_failed = false;
    std::vector<unsigned char> m_buffer;
    uint64_t m_buffer_offset = 0;   /* file offset of m_buffer[0] */
    size_t m_buffer_fill = 0;       /* valid bytes in m_buffer */
};

/**********************************************************************
 * Rows and results
 */

enum row_time_kind {
    row_time_none,      /* no date (the caller keeps the list's default) */
    row_time_dos,       /* dos_date, dos_time */
    row_time_unix,      /* unix_time: seconds since 1970, UTC */
    row_time_archive,   /* the archive file's own date (gzip without a time, SZDD, KWAJ) */
};

/* One entry of any format. Fields a format lacks keep these defaults. */
struct archive_row {
    std::string name;            /* as stored; arj and lzh names are in the OEM code page */
    bool name_is_oem = false;    /* convert OemToChar before showing */
    bool ask_name = false;       /* gzip, SZDD: name is only a proposal; the user is asked */
    int64_t size = -1;           /* original size; -1 unknown */
    int64_t packed = 0;
    row_time_kind time_kind = row_time_none;
    uint16_t dos_date = 0, dos_time = 0;
    int64_t unix_time = 0;       /* also with row_time_dos: a level-1 LZH header's Unix time */
    uint32_t crc = 0;            /* arj: file CRC-32; lzh: data CRC-16; arc: CRC-16 */
    uint32_t attributes = 128;   /* DOS attribute bits; 128 = normal file */
    char method[8] = {0};        /* "-lh5-", "arj 1", "8", ... (display only) */
    bool encrypted = false;
    bool folder = false;
    bool volume = false;         /* arj: continues in the next volume */
    int header_level = -1;       /* lzh */
    char os_id = 0;              /* lzh */
    uint64_t header_offset = 0;  /* where the entry's header starts */
    uint64_t data_offset = 0;    /* where its packed data starts */
};

/* The caller's side of a listing. Every member may be null. */
struct lister_io {
    /* One row. Returning false stops the listing as cancelled (for an ask_name row: the user
     * cancelled the question). */
    bool (*row)(void *ctx, const archive_row &row) = nullptr;
    /* The common stop poll: true = the user stops. tar asks every 101 headers. */
    bool (*stop)(void *ctx) = nullptr;
    /* Meter: bytes walked of the total. */
    void (*progress)(void *ctx, uint64_t done, uint64_t total) = nullptr;
    void *ctx = nullptr;
    /* The archive's file name (path allowed); gzip, SZDD and KWAJ make their row's name from it. */
    const char *archive_name = "";
};

enum lister_status {
    list_ok,          /* listed (lzh: perhaps ended early, see ended_early) */
    list_failed,      /* message (or text) says why */
    list_cancelled,   /* the stop poll or the row callback stopped it; nothing more to show
                         unless message is set (SZDD's cancelled name gives 502) */
};

/* Messages of the listers (the program's string-table ids). */
enum lister_message {
    MSG_ARJ_NOT_ARJ = 335,           /* "File does not appear to be a valid ARJ archive" */
    MSG_ARJ_BAD_HEADER = 407,        /* "Bad header" */
    MSG_ARJ_READ_ERROR = 408,        /* "Cannot read file or unexpected end of file" */
    MSG_ARJ_HEADER_CRC = 409,        /* "Header CRC error" */
    MSG_NOT_AN_ARCHIVE = 410,        /* "Cannot open file: it does not appear to be a valid archive..." */
    MSG_INVALID_DIRECTORY = 502,     /* "Invalid archive directory" */
    MSG_ARC_IO_ERROR = 598,          /* "I/O error on header" */
    MSG_ARC_INVALID_HEADER = 599,    /* "Invalid header" */
    MSG_ARC_FOLDERS = 600,           /* "Cannot process an ARC containing folders" */
    MSG_KWAJ_NAME = 616,             /* GetExpandedName failed (the caller's) */
    MSG_GZIP_METHOD = 618,           /* "Unknown gzip compression method" */
    MSG_GZIP_ENCRYPTED = 619,        /* "Cannot open encrypted gzip file" */
    MSG_GZIP_MULTIPART = 620,        /* "Cannot open multi-part gzip file" */
    MSG_GZIP_RESERVED = 621,         /* "Cannot open gzip file with reserved bytes" */
    MSG_GZIP_NAME_TOO_LONG = 645,    /* "corrupted input -- file name too large" */
    MSG_TAR_LONG_NAME = 1266,        /* "The TAR file contains filenames longer than those allowed..." */
    MSG_ARJ_ONLY_CONTINUED = 1433,   /* "This archive contains only a partial file..." */
};

struct lister_result {
    lister_status status = list_ok;
    int message = 0;             /* list_failed: the string-table id; 0 when text holds the message */
    std::string text;            /* a composed message without an id (tar's octal-field error) */
    int rows = 0;                /* rows handed to the callback */
    bool encrypted = false;      /* some entry is encrypted */
    bool multivolume = false;    /* arj: volume or continued-from-previous flags seen */
    int continued = 0;           /* arj: entries continued from a previous volume (no rows) */
    bool ended_early = false;    /* lzh: a header did not parse; the rows so far stand */
    uint64_t end_offset = 0;     /* where the walk stopped */
};

/* The DOS date and time of a local calendar time, clamped to the DOS range: a time after
 * 2107-12-31 becomes 2107-12-31, one before 1980 becomes 1980-01-01 (both at 00:00:00). Rows of
 * row_time_archive take the archive file's date this way. */
void dos_stamp_clamped(int year, int month, int day, int hour, int minute, int second, uint16_t *date /* OUT */,
                       uint16_t *time /* OUT */);

/**********************************************************************
 * Listers
 */

/* ARC: 29-byte headers from the start (header type 1: 25 bytes, no original size). */
lister_result list_arc(byte_source &src, const lister_io &io);
/* ARJ: main header found by arj_find_main_header, then one header per entry. */
lister_result list_arj(byte_source &src, const lister_io &io);
/* LZH levels 0, 1 and 2, from the first header found (no search limit). */
lister_result list_lzh(byte_source &src, const lister_io &io);
/* tar: v7, ustar (with its prefix), GNU ('L' and 'K' long names) and POSIX (pax path and size). */
lister_result list_tar(byte_source &src, const lister_io &io);
/* gzip and Unix compress: one row. */
lister_result list_gzip(byte_source &src, const lister_io &io);
/* The entry name of a gzip or compress file without a stored name, from the archive's name;
 * *ask set: the user must be asked, the result is the proposal. */
std::string gzip_name_from_archive(const char *archive_name, bool *ask /* OUT */);
/* Microsoft compress, SZDD and KWAJ forms: one row. SZDD names itself from the archive's name
 * with its last '_' replaced by byte 9 (byte 9 = 0: asked for; a cancelled question gives
 * 502); KWAJ from the name and extension fields of its header, else the archive's own name. */
lister_result list_mscompress(byte_source &src, const lister_io &io);

/* The lister of an ArchiveType (2 lzh, 3 arj, 4 arc, 5 tar, 6 gzip, 7 Microsoft compress); a
 * list_failed result with message 0 and empty text for any other type. */
lister_result list_archive_of_type(int type, byte_source &src, const lister_io &io);

/**********************************************************************
 * Probes and type detection
 */

/* ARJ main header: searched from `from` up to 500,000 bytes or the end less 2 bytes; a header
 * counts when its size is at most 2600 and its CRC-32 holds. */
bool arj_find_main_header(byte_source &src, uint64_t from, uint64_t *offset /* OUT */);
/* LZH: the first parsable header within the first `limit` bytes (0 = no limit). */
bool lzh_find_header(byte_source &src, uint64_t limit, uint64_t *offset /* OUT */);

enum mscompress_form { mscompress_none, mscompress_szdd, mscompress_kwaj };
mscompress_form mscompress_probe(byte_source &src);

/* DOS disk image: 512-byte sectors at 11, at most 2 FATs at 26... as type detection tests it. */
bool looks_like_disk_image(byte_source &src);
/* The zip end-of-central-directory signature within the last 65,536 bytes. */
bool has_zip_end_record(byte_source &src);
/* Mail-encoded text: Content-Type, begin + M/h line, or BinHex, within the first 4095 bytes. */
bool looks_like_encoded_file(byte_source &src);
/* "binhex" at text, then a line of ':' and 39 BinHex 4.0 characters (or fewer up to the end). */
bool looks_like_binhex(const char *text, size_t len);

/* A Windows program: an NE program for Windows expecting version 3.0 or later, or a PE program. */
bool is_windows_program(byte_source &src);

/* Outside probes type detection asks (the cabinet helper); null members answer no. */
struct type_probes {
    bool (*is_cabinet)(void *ctx) = nullptr;
    int (*install_exe_kind)(void *ctx) = nullptr;   /* 1, 2, 3 installer kinds; 0 none */
    void *ctx = nullptr;
};

/* ArchiveType by content, in the program's order: disk image 0 (and no further test), zip 1,
 * gzip family 6, Microsoft compress 7 (only when its probe accepts), arj 3, lzh 2, cab 9,
 * installer exe 10 (name ends ".exe"), encoded 8; 0 when nothing holds. */
int archive_type_from_content(byte_source &src, const char *name, const type_probes &probes);
/* ArchiveType by extension (arc 4, lzh 2, arj 3, zip 1, tar 5, cab 9, encoded 8); 0 when the
 * extension decides nothing and the content must. */
int archive_type_from_extension(const char *extension);
