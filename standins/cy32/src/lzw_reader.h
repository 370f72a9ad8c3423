// Unix "compress" files (.Z): LZW with codes of 9 up to 16 bits.
//
//   header: 1F 9D, then one byte: bits 0-4 the largest code width (9-16), bit 7 block mode
//   (code 256 clears the table). Codes follow least significant bit first.
//
// The code stream is cut into groups of `width` bytes (eight codes). When the width grows,
// and after a clear code, the rest of the current group is padding: the reader moves on to
// the next group boundary, counted from where the current width began. This is how
// compress writes its output, and the one detail a naive LZW reader gets wrong.
#pragma once
#include <string>

#include "data_sink.h"
#include "win_file.h"

namespace cy32 {

// True when the bytes at the reader's position start a compress file.
bool is_compress_header(BufferedReader &reader);

// Decodes a whole .Z stream from the reader's position. `tick` counts packed bytes.
// Returns CY_OK, CY_NOT_ARCHIVE, CY_UNSUPPORTED (a width above 16), CY_ERROR (a code that
// cannot occur), CY_WRITE_ERROR or CY_STOPPED, with `detail`.
int decode_compress(BufferedReader &reader, uint64_t stream_end, const DataSink &sink, const Ticker &tick,
                    std::string &detail);

}  // namespace cy32
