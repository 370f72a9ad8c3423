// Decoding one zip entry's data: stored or deflated, optionally behind traditional
// encryption, checked against the central directory's size and CRC.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data_sink.h"
#include "win_file.h"
#include "zip_crypt.h"
#include "zip_directory.h"

namespace cy32 {

// Buffers and the inflater, made once per run and reused for every entry (fresh large
// blocks for each of thousands of small entries cost more than decoding them).
class DecodeBuffers {
public:
    static const size_t kChunk = 256 * 1024;
    DecodeBuffers();
    ~DecodeBuffers();
    DecodeBuffers(const DecodeBuffers &) = delete;
    DecodeBuffers &operator=(const DecodeBuffers &) = delete;
    uint8_t *in() { return m_in.get(); }
    uint8_t *out() { return m_out.get(); }
    // A raw-deflate inflater, reset for a new stream.
    void *fresh_inflater();

private:
    std::unique_ptr<uint8_t[]> m_in, m_out;
    void *m_stream = nullptr;  // z_stream
};

// Reads the entry's data (after the local header and, when encrypted, after the 12-byte
// encryption header already checked by `decrypter`) from `reader`. Returns CY_OK,
// CY_ERROR (bad data, size or CRC), CY_UNEXPECTED_END (the archive ends inside the data),
// CY_WRITE_ERROR (the sink refused) or CY_STOPPED; `detail` says what went wrong.
int decode_entry(BufferedReader &reader, const ZipEntry &entry, ZipDecrypter *decrypter, DecodeBuffers &buffers,
                 const DataSink &sink, const Ticker &tick, std::string &detail);

}  // namespace cy32
