/* coffer32's cabinets: the cabinet helper (CYCAB2.DLL in the program's folder) bound once, its
 * probes, listing a cabinet into rows and extracting chosen entries. The listing hands rows to
 * a callback, so the lister dispatcher decides where they go; questions, the meter and the stop
 * test go through replaceable hooks (tests script them, the window wires its own). */
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

/* 1 when the helper is bound. Binds once: a helper that cannot load shows 484 with its full
 * path, a missing entry 451; either way the program runs on without cabinets and the attempt
 * is not repeated until unload_cab_helper. */
int ensure_cab_helper_loaded(void);
void unload_cab_helper(void);

/* The helper's probes; false and 0 without the helper. offset: where the cabinet starts. */
bool is_cabinet(const char *path, long *offset /* OUT, may be null */ = nullptr);
int is_install_exe(const char *path);

/* One entry of a cabinet as a list row. */
struct cab_row {
    char name[MAX_PATH];   /* as stored ('\' separators), in the ANSI code page */
    bool date_valid;       /* false: the entry's DOS date or time is invalid (logged 904) */
    WORD dos_date, dos_time;
    int64_t size;
    int64_t packed;        /* unknown: all bits set */
    uint32_t crc;          /* 0: cabinets keep no per-file CRC */
    uint32_t attributes;   /* the cabinet's attribute bits */
    bool encrypted;        /* always false */
};
typedef void (*cab_row_fn)(const cab_row &row, void *context);

/* Lists the cabinet: 1 listed (at least one row), 0 failed (the message was shown: 926 for an
 * installer's "ISc(" cabinet, 410 for another file, 1434 when no row came, 502 on a damaged
 * directory). */
int list_cabinet(const char *path, cab_row_fn add_row, void *context);

/* What extract_cabinet serves (the compression interface's unzip request, cabinet part). */
struct cab_unzip_request {
    std::string archive;              /* the cabinet file */
    bool all = true;                  /* every entry, else those in names (case-insensitive) */
    std::vector<std::string> names;
    bool no_paths = false;            /* junk folder names: only the part after the last '\' or '/' */
    std::string target;               /* existing folder the entries go under */
    bool overwrite_all = false;       /* set also by "Si a Todo" */
    int64_t total_size = 0;           /* meter total: the chosen entries' sizes */
};

/* Extracts: 0 success, 2 failure (written to the output log). Entry names are made safe
 * (extract_path): no entry reaches outside the target. */
int extract_cabinet(cab_unzip_request &request);

/* Answers of the overwrite question. */
constexpr int kCabYesToAll = 100;

/* Seams the window and the tests set; the defaults ask with plain message boxes, show no meter
 * and never stop. */
struct cab_hooks {
    /* An existing file: special when read-only, hidden or system (the replace dialog), else
     * the confirm-overwrite dialog with the entry's date and size. IDYES, IDNO, kCabYesToAll or
     * IDCANCEL. */
    int (*confirm_overwrite)(const char *path, bool special, WORD dos_date, WORD dos_time, int64_t size);
    bool (*stop_requested)(void);
    /* Meter position (done of total) and status text (null clears it). */
    void (*meter)(int64_t done, int64_t total);
    void (*status)(const char *text);
    /* The program-wide flag that keeps the cabinet's attribute bits on extracted files. */
    bool keep_attributes;
};
extern cab_hooks g_cab_hooks;
void cab_reset_hooks(void);
