// Decoding one zip entry's data: stored or deflated, optionally behind traditional
// encryption, checked against the central directory's size and CRC.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "data_sink.h"
#include "win_file.h"
#include "zip_crypt.h"
#include "zip_directory.h"

namespace cy32 {

// Reads the entry's data (after the local header and, when encrypted, after the 12-byte
// encryption header already checked by `decrypter`) from `reader`. Returns CY_OK,
// CY_ERROR (bad data, size or CRC), CY_UNEXPECTED_END (the archive ends inside the data),
// CY_WRITE_ERROR (the sink refused) or CY_STOPPED; `detail` says what went wrong.
int decode_entry(BufferedReader &reader, const ZipEntry &entry, ZipDecrypter *decrypter, const DataSink &sink,
                 const Ticker &tick, std::string &detail);

}  // namespace cy32
