/* Add, update, freshen, move and delete for any of the writable formats (LZH, ARJ): which
 * entries stay, which files go in, and the new archive written, tested and put in place. The
 * format gives its headers. */
#pragma once

#include "archive_writing.h"

struct archive_format {
    int type;                  /* 2 lzh, 3 arj */
    codec_method method;       /* the compressed method written */
    /* The header of an added file (called once with the sizes unknown, once known: both the
     * same length). */
    std::string (*file_header)(const input_file &file, const data_written &data);
    /* What comes before the entries: the old archive's own (ARJ's main header) or a new one. */
    bool (*prologue)(byte_source *old, const std::string &archive, std::string *out);
    const char *epilogue;      /* the end marker */
    size_t epilogue_size;
};

enum update_status {
    update_done,
    update_nothing_matched,   /* a name matched no file or entry (the rest was done) */
    update_cannot_open,       /* the archive cannot be read */
    update_write_failed,      /* the new archive could not be written or did not test good */
    update_file_failed,       /* a file to add could not be read */
};

/* a, u, f, m: the files added by the command's rule (a and m always; u when newer or new; f
 * only when newer and in the archive); m removes the files once the archive is in place. */
update_status update_archive(const archive_format &format, char command, const std::string &archive,
                             const std::vector<input_file> &files);
/* d: the entries the names select removed; an archive left empty is deleted. */
update_status delete_entries(const archive_format &format, const std::string &archive,
                             const std::vector<std::string> &names, bool full_match);

/* Little-endian fields for headers. */
void put16(std::string &s, unsigned v);
void put32(std::string &s, uint32_t v);
