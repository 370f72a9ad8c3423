// gzip files (RFC 1952), every member of a multi-member file in turn, as "gunzip -c" does.
//
//   member: 1F 8B (or the old 1F 9E), method 8, flags, 4-byte time (Unix seconds), extra
//   flags, OS; then by flag: 0x04 16-bit length + extra bytes, 0x08 name up to NUL, 0x10
//   comment up to NUL, 0x02 16-bit header CRC; then raw deflate data; then the CRC-32 and
//   the length (mod 2^32) of the member's plain data.
//
// Each member's CRC and length are checked. Zero bytes after the last member are ignored;
// anything else there is reported as a warning and ignored, as gzip does.
#pragma once
#include <windows.h>

#include <string>

#include "data_sink.h"
#include "win_file.h"

namespace cy32 {

struct GzipHeader {
    std::string name;      // stored name, empty when none
    uint32_t mtime = 0;    // Unix seconds, 0 when none
};

// Reads the header of the member at the reader's position. CY_OK, CY_NOT_ARCHIVE (no gzip
// signature), CY_UNSUPPORTED (another method), CY_ERROR (reserved flags) or
// CY_UNEXPECTED_END, with `detail`.
int read_gzip_header(BufferedReader &reader, GzipHeader &header, std::string &detail);

// Decodes the member whose header was just read and every member after it. `tick` counts
// packed bytes. Returns CY_OK, CY_WARNING (trailing garbage), CY_ERROR, CY_UNEXPECTED_END,
// CY_WRITE_ERROR or CY_STOPPED, with `detail`.
int decode_gzip_members(BufferedReader &reader, const DataSink &sink, const Ticker &tick, std::string &detail);

}  // namespace cy32
