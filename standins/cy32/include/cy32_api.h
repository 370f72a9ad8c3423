// The binding surface of cy32.dll, the archive manager's compression library.
//
// coffer32 loads the library at run time (LoadLibrary + GetProcAddress by the names below),
// hands it three ordered tables of callbacks once ("zip_init", "unzip_init",
// "uncompress_init") and then fills request blocks for each operation. This header is the one
// description of that boundary: the library and the program both include it.
//
// Conventions
// - Every entry and every callback uses the __stdcall convention (CALLBACK). The entries are
//   exported under their plain names ("zip", not "_zip@4").
// - The request blocks keep the field order of the original 32-bit layouts (ZipRequest 144
//   bytes, UnzipRequest 140 bytes, little-endian 32-bit fields). Fields that hold a pointer
//   are pointer-sized, so on x86_64 the blocks grow and shift, but the order stays; the i686
//   build checks the 32-bit offsets with static asserts at the end of this file.
// - A callback table is an array of pointers in slot order, passed as `const void *const *`.
//   The typed structs below have exactly that layout; the library keeps a copy of the table.
//   The last slot of the zip and unzip tables is not a function but the out-of-memory text.
// - Each entry returns the code that it also stores in the request's `result` (CY_OK ...).
// - Names handed to the callbacks and taken in requests are in the ANSI code page.
#pragma once

#include <windows.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ----------------------------------------------------------------------------------------
// Exported names
// ----------------------------------------------------------------------------------------
#define CY32_DLL_NAME "cy32.dll"
#define CY32_ENTRY_ZIP "zip"
#define CY32_ENTRY_ZIP_INIT "zip_init"
#define CY32_ENTRY_UNZIP "unzip"
#define CY32_ENTRY_UNZIP_INIT "unzip_init"
#define CY32_ENTRY_UNCOMPRESS "uncompress"
#define CY32_ENTRY_UNCOMPRESS_INIT "uncompress_init"
#define CY32_ENTRY_DRAG_CREATE_FILES "DragCreateFiles"
#define CY32_ENTRY_DRAG_APPEND_FILE "DragAppendFile"
#define CY32_MARKER_EXPORT "ZE56"  // an exported int; only its presence is tested

// The value name in the library's version resource ("\StringFileInfo\040904E4\coffer32.exe")
// that holds "min,max": the range of coffer32.exe major file versions the library accepts.
#define CY32_VERSION_BLOCK "\\StringFileInfo\\040904E4\\"
#define CY32_PROGRAM_RANGE_VALUE "coffer32.exe"

// ----------------------------------------------------------------------------------------
// Result codes (the entries' return value and the request's `result`)
// ----------------------------------------------------------------------------------------
enum {
    CY_OK = 0,
    CY_WARNING = 1,           // done, with warnings (skipped unsafe names, prefix bytes before the zip data)
    CY_ERROR = 2,             // an entry is damaged (bad CRC, bad data, bad local header)
    CY_BAD_ARCHIVE = 3,       // the archive's directory is damaged
    CY_NO_MEMORY = 4,         // 4 to 8: genuine allocation failure only (the program ends on them)
    CY_NO_MEMORY_LAST = 8,
    CY_NOT_ARCHIVE = 9,       // not a zip (no end record), not a gzip / compress / SZDD / KWAJ / tar file
    CY_BAD_REQUEST = 10,      // a request field is missing or out of range
    CY_NO_MATCH = 11,         // no entry matched the given names
    CY_WRITE_ERROR = 50,      // a file could not be created or written (disk full ends the run)
    CY_UNEXPECTED_END = 51,   // the archive ends early (truncated file, missing volume)
    CY_ZIP_IN_EXE = 52,       // zip data found inside an executable that is not a zip
    CY_STOPPED = 80,          // stopped through the progress / poll / entry callback or an abort answer
    CY_UNSUPPORTED = 81,      // an entry uses a method or an encryption that the library does not handle
    CY_BAD_PASSWORD = 82      // encrypted entries, and no password or a wrong one
};

// ----------------------------------------------------------------------------------------
// Request blocks
// ----------------------------------------------------------------------------------------

// One node of the program's name list: the pointer to the next node, then the text's bytes
// in the same heap block.
typedef struct CyNameNode {
    struct CyNameNode *next;
    char text[1];
} CyNameNode;

// "zip" actions (ZipRequest.action).
enum { CY_ZIP_ADD = 1, CY_ZIP_UPDATE = 2, CY_ZIP_FRESHEN = 3, CY_ZIP_DELETE = 4 };

typedef struct ZipRequest {
    int32_t result;                 //   0 out: the entry's code
    int32_t recurse;                //   4 include subfolders
    int32_t move;                   //   8 delete the files once they are in the archive
    int32_t save_full_path;         //  12
    int32_t method;                 //  16 -1 library default, 0 store
    int32_t level;                  //  20 0..9
    int32_t action;                 //  24 CY_ZIP_*
    const char *temp_dir;           //  28 folder for the temporary archive, or null
    const char *archive;            //  32 full archive name
    int32_t reserved_36;            //  36
    HWND owner;                     //  40
    int32_t reserved_44;            //  44
    const CyNameNode *names;        //  48 names or patterns to process
    int32_t memory_hint;            //  52
    int32_t memory_used;            //  56 out
    intptr_t extra;                 //  60 the caller's value, passed through untouched
    int32_t reserved_64;            //  64
    int32_t reserved_68;            //  68
    int32_t password_given;         //  72
    const char *password;           //  76
    int32_t include_system_hidden;  //  80
    int32_t archive_attr_only;      //  84
    int32_t reset_archive_attr;     //  88
    int32_t reserved_92[8];         //  92 .. 120
    int32_t comment_mode;           // 124 1: write the archive comment (from the comment supplier)
    int32_t reserved_128[4];        // 128 .. 140
} ZipRequest;

// UnzipRequest.archive_type: the program's ArchiveType of the open archive.
enum { CY_TYPE_ZIP = 1, CY_TYPE_TAR = 5, CY_TYPE_GZIP = 6, CY_TYPE_MSCOMPRESS = 7 };

typedef struct UnzipRequest {
    int32_t result;                 //   0 out: the entry's code
    int32_t archive_type;           //   4 CY_TYPE_*
    int32_t list_only;              //   8 1: one entry callback per central-directory entry
    int32_t memory_hint;            //  12
    int32_t reserved_16;            //  16
    int32_t no_paths;               //  20 1: folder names stored in the archive are not used
    int32_t reserved_24;            //  24
    int32_t overwrite;              //  28 1: replace existing files without asking
    int32_t reserved_32;            //  32
    int32_t always_1_36;            //  36
    int32_t reserved_40[3];         //  40 .. 48
    int32_t test_mode;              //  52 0 extract; 1 or 2 test (nothing is written)
    int32_t newer_only;             //  56 1: an existing file at least as new as the entry is kept
    int32_t comment_only;           //  60 1: hand the archive comment to the comment receiver
    int32_t password_given;         //  64
    const char *password;           //  68
    int32_t all_entries;            //  72 1: every entry; 0: the entries matching `names`
    const char *archive;            //  76 full archive name
    const char *target_dir;         //  80 folder to extract to; null when testing
    char *const *names;             //  84 names or '*'/'?' patterns, ended by a null pointer
    int32_t reserved_88;            //  88
    int32_t name_count;             //  92
    int32_t reserved_96;            //  96
    uint32_t single_stamp;          // 100 gzip: DOS date-time of the output (date in the high
                                    //     word, local time; 0 = the gzip header's time);
                                    //     Microsoft compress: expected original size (0 = unknown);
                                    //     tar: the program's value, not used
    HWND owner;                     // 104
    int32_t reserved_108;           // 108
    int32_t setting_112;            // 112 passed through
    int32_t setting_116;            // 116 passed through
    int32_t reserved_120;           // 120
    int32_t always_1_124;           // 124
    int32_t reserved_128[3];        // 128 .. 136
} UnzipRequest;

// Sizes of the two on-disk records handed to the unzip entry callback.
#define CY_CENTRAL_HEADER_SIZE 42   // central-directory file header without its signature
#define CY_END_RECORD_SIZE 18       // end-of-central-directory record without its signature

// ----------------------------------------------------------------------------------------
// Callback tables
// ----------------------------------------------------------------------------------------
// Answers of the zip table's overwrite and replace callbacks, as the library reads them.
enum { CY_OVERWRITE_YES = 0, CY_OVERWRITE_NO = 1, CY_OVERWRITE_ALL = 2, CY_OVERWRITE_ABORT = 5 };
// Answers of the uncompress table's overwrite callback (the confirm-overwrite dialog's buttons).
enum { CY_ASK_YES = 1, CY_ASK_YES_TO_ALL = 2, CY_ASK_NO = 3, CY_ASK_CANCEL = 4 };

typedef void(CALLBACK *CyNeverCalled)(void);
typedef int(CALLBACK *CyMessageBox)(HWND owner, const char *text, const char *unused, UINT style);
typedef LPSECURITY_ATTRIBUTES(CALLBACK *CySecurityAttributes)(void);

// "zip_init": 16 slots.
typedef struct ZipCallbacks {
    CyNeverCalled never_called;                                               //  1
    int(CALLBACK *comment_supplier)(char *buffer, int max_length);            //  2 returns 1
    int(CALLBACK *status)(int kind, const char *text);                        //  3 kind 23: not to the log, 24: not to the status bar
    int(CALLBACK *error)(int code, const char *text);                         //  4 returns 0
    int(CALLBACK *warning)(const char *text, int quiet);                      //  5 returns 1
    int(CALLBACK *poll)(void);                                                //  6 nonzero: stop
    void(CALLBACK *progress_start)(uint64_t total);                           //  7
    void(CALLBACK *progress)(uint64_t done);                                  //  8
    CySecurityAttributes security_attributes;                                 //  9
    CyMessageBox message_box;                                                 // 10
    int(CALLBACK *status_save)(int keep);                                     // 11
    int(CALLBACK *next_disk)(int disk, const char *path, const char *format); // 12 1 OK, 2 cancel, 3 OK + wipe
    int(CALLBACK *first_disk)(const char *text);                              // 13 1 OK, 2 cancel, 3 OK + wipe
    int(CALLBACK *constant_5)(void);                                          // 14
    CySecurityAttributes security_attributes_2;                               // 15
    const char *out_of_memory_text;                                           // 16 data, not a function
} ZipCallbacks;

// "unzip_init": 13 slots.
typedef struct UnzipCallbacks {
    CyNeverCalled never_called;                                               //  1
    int(CALLBACK *comment_receiver)(const char *text);                        //  2
    // One call per central-directory entry in list mode: `central_header` points at the
    // entry's header without its signature (42 fixed bytes, then name, extra field and
    // comment as stored), `name` is the entry name (ANSI), `index` counts from 0, `total` is
    // the number of entries, `end_record` the end record without its signature (18 bytes).
    // Zip64 values that fit in 32 bits are put into the header copy. Nonzero stops the
    // listing (CY_STOPPED).
    int(CALLBACK *entry)(const unsigned char *central_header, const char *name, int index, int total,
                         const unsigned char *end_record);                    //  3
    int(CALLBACK *error)(int code, const char *text);                         //  4 returns 0
    int(CALLBACK *status)(const char *text);                                  //  5 one complete line, at most 1025 characters
    int(CALLBACK *file_started)(const char *path);                            //  6 once per file
    CyMessageBox message_box;                                                 //  7
    int(CALLBACK *prompt)(int number, const char *text, const char *format);  //  8 IDOK / IDCANCEL
    // An existing file would be replaced by the entry (its DOS time and date and size):
    // CY_OVERWRITE_YES, _NO, _ALL or _ABORT.
    int(CALLBACK *overwrite)(const char *path, WORD dos_time, WORD dos_date, uint64_t size); //  9
    // The existing file is read-only, hidden or system: same answers.
    int(CALLBACK *replace_query)(const char *path);                           // 10
    int(CALLBACK *progress)(uint64_t done);                                   // 11 0: stop
    CySecurityAttributes security_attributes;                                 // 12
    const char *out_of_memory_text;                                           // 13 data, not a function
} UnzipCallbacks;

// What the uncompress overwrite callback compares (dates are DOS date-times, date high).
typedef struct CyOverwriteRecord {
    const char *path;
    uint32_t old_datetime;
    uint32_t old_attributes;
    uint64_t old_size;
    uint64_t old_packed_size;
    uint32_t new_datetime;
    uint32_t new_attributes;
    uint64_t new_size;
    uint64_t new_packed_size;
} CyOverwriteRecord;

// "uncompress_init": 9 slots.
typedef struct UncompressCallbacks {
    int(CALLBACK *status)(const char *text);                                  // 1 at most 1025 characters
    int(CALLBACK *error)(int code, const char *text);                         // 2 returns 0
    int(CALLBACK *file_in_use)(const char *path);                             // 3 IDOK skip it, IDCANCEL stop
    int(CALLBACK *poll)(void);                                                // 4 nonzero: stop
    int(CALLBACK *overwrite)(const CyOverwriteRecord *record);                // 5 CY_ASK_*
    CyMessageBox message_box;                                                 // 6
    int(CALLBACK *progress)(uint64_t done);                                   // 7
    CySecurityAttributes security_attributes;                                 // 8
    const char *out_of_memory_text;                                           // 9 data, not a function
} UncompressCallbacks;

// The longest status text the library sends (the program's status buffer holds 1025
// characters and a terminator).
#define CY_STATUS_MAX 1025

// ----------------------------------------------------------------------------------------
// Entry signatures (for GetProcAddress)
// ----------------------------------------------------------------------------------------
typedef int(CALLBACK *CyZipProc)(ZipRequest *request);
typedef int(CALLBACK *CyUnzipProc)(UnzipRequest *request);
typedef int(CALLBACK *CyUncompressProc)(UnzipRequest *request);
typedef int(CALLBACK *CyInitProc)(const void *const *table);
// A drop-file list (DROPFILES, names at offset 20, ANSI, ended by an empty name) with no names.
typedef HGLOBAL(CALLBACK *CyDragCreateFilesProc)(const POINT *point, BOOL nonclient);
// Appends one name; returns the (possibly moved) block, or 0 when it cannot grow (the block
// passed in is then unchanged and still the caller's).
typedef HGLOBAL(CALLBACK *CyDragAppendFileProc)(HGLOBAL list, const char *name);

#ifdef __cplusplus
}  // extern "C"
#endif

#if defined(__cplusplus) && !defined(_WIN64)
#include <cstddef>
// The 32-bit layouts are part of the interface.
static_assert(sizeof(ZipRequest) == 144, "ZipRequest is 144 bytes");
static_assert(offsetof(ZipRequest, temp_dir) == 28 && offsetof(ZipRequest, archive) == 32 &&
                  offsetof(ZipRequest, owner) == 40 && offsetof(ZipRequest, names) == 48 &&
                  offsetof(ZipRequest, extra) == 60 && offsetof(ZipRequest, password_given) == 72 &&
                  offsetof(ZipRequest, password) == 76 && offsetof(ZipRequest, reset_archive_attr) == 88 &&
                  offsetof(ZipRequest, comment_mode) == 124,
              "ZipRequest offsets");
static_assert(sizeof(UnzipRequest) == 140, "UnzipRequest is 140 bytes");
static_assert(offsetof(UnzipRequest, no_paths) == 20 && offsetof(UnzipRequest, overwrite) == 28 &&
                  offsetof(UnzipRequest, always_1_36) == 36 && offsetof(UnzipRequest, test_mode) == 52 &&
                  offsetof(UnzipRequest, newer_only) == 56 && offsetof(UnzipRequest, comment_only) == 60 &&
                  offsetof(UnzipRequest, password) == 68 && offsetof(UnzipRequest, all_entries) == 72 &&
                  offsetof(UnzipRequest, archive) == 76 && offsetof(UnzipRequest, target_dir) == 80 &&
                  offsetof(UnzipRequest, names) == 84 && offsetof(UnzipRequest, name_count) == 92 &&
                  offsetof(UnzipRequest, single_stamp) == 100 && offsetof(UnzipRequest, owner) == 104 &&
                  offsetof(UnzipRequest, setting_112) == 112 && offsetof(UnzipRequest, always_1_124) == 124,
              "UnzipRequest offsets");
static_assert(sizeof(ZipCallbacks) == 16 * sizeof(void *), "16 zip slots");
static_assert(sizeof(UnzipCallbacks) == 13 * sizeof(void *), "13 unzip slots");
static_assert(sizeof(UncompressCallbacks) == 9 * sizeof(void *), "9 uncompress slots");
#endif
