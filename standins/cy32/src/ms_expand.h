// Microsoft compress files: the SZDD form of COMPRESS.EXE / EXPAND.EXE and the KWAJ form.
//
//   SZDD (14 bytes): "SZDD" 88 F0 27 33, 'A' (the method), the last character of the
//   original name (0 = unknown), 32-bit original size; then LZSS data.
//   KWAJ (14 bytes + optional fields): "KWAJ" 88 F0 27 D1, 16-bit method, 16-bit offset of
//   the data, 16-bit flags; then by flag: 0x01 32-bit original size, 0x02 2 bytes, 0x04
//   16-bit length + data, 0x08 name (up to 8 characters, NUL), 0x10 extension (up to 3,
//   NUL), 0x20 16-bit length + text.
//   KWAJ methods: 0 stored, 1 every byte XOR FF, 2 the SZDD LZSS, 3 LZ + Huffman (not
//   handled: CY_UNSUPPORTED), 4 MSZIP: blocks of [16-bit length]["CK"][deflate data ending
//   in a final block], a zero length ends them; each block may refer to the 32 KB before it.
//
// LZSS: a 4096-byte window filled with blanks, writing from 4096 - 16; a control byte's bits
// (least significant first) say literal (1) or match (0); a match is two bytes: position =
// low byte + (high nibble of the second << 4), length = low nibble + 3.
#pragma once
#include <string>

#include "data_sink.h"
#include "win_file.h"

namespace cy32 {

struct MsHeader {
    bool kwaj = false;
    int method = 0;
    uint64_t data_offset = 0;
    bool size_known = false;
    uint64_t size = 0;
    char last_char = 0;      // SZDD: the missing last character of the name
    std::string stored_name; // KWAJ: name and extension when stored
};

// Reads either header at the start of the file. CY_OK, CY_NOT_ARCHIVE or CY_UNEXPECTED_END.
int read_ms_header(BufferedReader &reader, uint64_t file_size, MsHeader &header, std::string &detail);

// Decodes the data. `tick` counts plain bytes. CY_OK, CY_UNSUPPORTED, CY_ERROR (bad data or
// a size different from the header's), CY_UNEXPECTED_END, CY_WRITE_ERROR or CY_STOPPED.
int decode_ms(BufferedReader &reader, uint64_t file_size, const MsHeader &header, const DataSink &sink,
              const Ticker &tick, std::string &detail);

}  // namespace cy32
