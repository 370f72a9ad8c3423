// tar archives: ustar, GNU and old-style headers, walked block by block.
//
//   header block (512 bytes): name 0 (100), mode 100 (8), uid 108, gid 116, size 124 (12),
//   mtime 136 (12), checksum 148 (8), type 156, link name 157 (100), magic 257 (6),
//   version 263 (2), ..., prefix 345 (155, POSIX ustar only).
//
// Numbers are octal text (blanks and NULs around them), or base-256 when the first byte has
// its high bit set (GNU, for large values; a negative value is damage). The checksum is the
// sum of the header's bytes with the checksum field counted as blanks (unsigned, or signed
// as some old tars computed it).
//
// Names: a GNU 'L' entry carries the next entry's long name; a pax 'x' header's "path"
// record does the same; a POSIX ustar header ("ustar\0" "00") joins prefix + '/' + name
// (GNU headers, "ustar  \0", use that space for other things). Regular files ('0', NUL,
// '7') and folders ('5') are extracted; links, devices and the rest are skipped with a note.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "win_file.h"

namespace cy32 {

struct TarEntry {
    std::string name;
    char type = '0';
    uint64_t size = 0;          // bytes of data that follow the header
    int64_t mtime = 0;          // Unix seconds
    uint32_t mode = 0;
    uint64_t data_position = 0; // where the data starts
    // Old tars mark a folder only by the '/' that ends its name.
    bool is_folder() const { return type == '5' || ((type == '0' || type == '\0') && !name.empty() && name.back() == '/'); }
    bool is_file() const { return (type == '0' || type == '\0' || type == '7') && !is_folder(); }
};

// Walks the archive from the reader's position to its end; calls `each` with the reader at
// the start of the entry's data (each may read it; the walk moves on by itself). `each`
// returns false to stop. Returns CY_OK, CY_BAD_ARCHIVE (bad checksum or number),
// CY_UNEXPECTED_END or CY_NOT_ARCHIVE (the first header is not a tar header), with `detail`.
int walk_tar(BufferedReader &reader, uint64_t file_size, const std::function<bool(const TarEntry &)> &each,
             std::string &detail);

}  // namespace cy32
