/* coffer32's archive operations. First cut: the open archive's state and opening a zip archive
 * through the compression engine's list mode; the other types and operations come later. */
#pragma once
#include <windows.h>

#include <cstdint>

/* Installs the operations built so far into the window's hooks (hooks/ops_hooks.h). */
void ops_install(void);

/* The open archive */
struct current_archive {
    char path[MAX_PATH];
    int type;            /* ArchiveType; 0 when none is open */
    bool listing;        /* the lister runs */
    bool encrypted;      /* some entry is encrypted */
    int entries;
};
extern current_archive g_current_archive;

bool open_archive_file(const char *path, bool at_startup);
void close_archive(void);

/* zip_list.cpp */
/* One central-directory header (without its signature) as a list row; false when the header is
 * shorter than its fixed part or its name does not fit (the listing then ends with an error). */
struct zip_row {
    char name[MAX_PATH];
    bool encrypted, folder;
    uint16_t dos_date, dos_time;
    uint32_t crc, attributes;
    int64_t size, packed;
};
bool zip_row_from_central_header(const unsigned char *header, const char *name, zip_row *out /* OUT */);
/* Lists a zip archive into the list view through the engine; false when it cannot. */
bool zip_list_archive(const char *path);
