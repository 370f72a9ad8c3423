// Zip entry data (see zip_decode.h).
#include "zip_decode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "cy32_api.h"
#include "messages.h"
#include "zip_layout.h"

namespace cy32 {

// Decodes one entry by reading its packed bytes in chunks, decrypting them if needed, and copying
// or inflating them towards the sink. Two chunk buffers and one inflater live in DecodeBuffers, so
// a run can reuse them for many entries. Plain bytes leave through one path that counts them,
// updates the CRC and reports progress; size and CRC are compared only once all data is out, so
// the sink may already hold data that turns out bad.
DecodeBuffers::DecodeBuffers() : m_in(new uint8_t[kChunk]), m_out(new uint8_t[kChunk]) {}

DecodeBuffers::~DecodeBuffers()
{
    if (m_stream) {
        inflateEnd(static_cast<z_stream *>(m_stream));
        delete static_cast<z_stream *>(m_stream);
    }
}

void *DecodeBuffers::fresh_inflater()
{
    if (!m_stream) {
        auto *zs = new z_stream();
        // Negative window bits select raw deflate: zip data has no zlib header or checksum.
        if (inflateInit2(zs, -MAX_WBITS) != Z_OK) {
            delete zs;
            throw std::bad_alloc();
        }
        m_stream = zs;
    } else {
        inflateReset(static_cast<z_stream *>(m_stream));
    }
    return m_stream;
}

int decode_entry(BufferedReader &reader, const ZipEntry &entry, ZipDecrypter *decrypter, DecodeBuffers &buffers,
                 const DataSink &sink, const Ticker &tick, std::string &detail)
{
    uint64_t remaining = entry.csize;
    if (decrypter) {
        if (remaining < ZipDecrypter::kHeaderSize) {
            detail = message_text(IDS_ZIP_BAD_PACKED);
            return CY_ERROR;
        }
        // The packed size includes the encryption header, which the caller has already read, so
        // only the rest is still to come.
        remaining -= ZipDecrypter::kHeaderSize;
    }
    if (entry.method == zip::kStored && remaining != entry.usize) {
        detail = message_text(IDS_ZIP_STORED_SIZES);
        return CY_ERROR;
    }

    uint8_t *in = buffers.in();
    const size_t chunk = DecodeBuffers::kChunk;
    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    uint64_t produced = 0;

    // Hands plain bytes on: CRC, size guard, sink, progress.
    auto emit = [&](const uint8_t *p, size_t n) -> int {
        if (n == 0)
            return CY_OK;
        produced += n;
        // Checked before the sink is called, so the sink gets no more than the declared size. With
        // usize 100, a piece that brings the total to 101 is refused whole.
        if (produced > entry.usize) {
            detail = message_text(IDS_ZIP_TOO_LONG);
            return CY_ERROR;
        }
        crc = static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
        if (!sink(p, n))
            return CY_WRITE_ERROR;
        // The bytes are already in the sink when the user's stop is noticed.
        if (!tick(n))
            return CY_STOPPED;
        return CY_OK;
    };
    // Reads the next piece of compressed data into `in`.
    auto next_input = [&](size_t &got) -> int {
        // Never reads past the entry's packed size, so the next header stays unread.
        size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, chunk));
        got = reader.read(in, want);
        if (got < want) {
            detail = message_text(IDS_ENDS_IN_DATA);
            return CY_UNEXPECTED_END;
        }
        remaining -= got;
        // Pieces arrive in file order, as the running keys require.
        if (decrypter)
            decrypter->decrypt(in, got);
        return CY_OK;
    };

    if (entry.method == zip::kStored) {
        while (remaining > 0) {
            size_t got = 0;
            int rc = next_input(got);
            if (rc == CY_OK)
                rc = emit(in, got);
            if (rc != CY_OK)
                return rc;
        }
    } else {
        z_stream &zs = *static_cast<z_stream *>(buffers.fresh_inflater());
        uint8_t *out = buffers.out();
        bool ended = false;
        while (!ended) {
            if (zs.avail_in == 0 && remaining > 0) {
                size_t got = 0;
                int rc = next_input(got);
                if (rc != CY_OK)
                    return rc;
                zs.next_in = in;
                zs.avail_in = static_cast<uInt>(got);
            }
            zs.next_out = out;
            zs.avail_out = static_cast<uInt>(chunk);
            int ret = inflate(&zs, Z_NO_FLUSH);
            if (ret == Z_MEM_ERROR)
                throw std::bad_alloc();
            // Z_BUF_ERROR only means that no progress was possible; the test further down decides
            // whether the data really ran out.
            if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
                detail = message_text(IDS_DAMAGED_DATA);
                return CY_ERROR;
            }
            int rc = emit(out, chunk - zs.avail_out);
            if (rc != CY_OK)
                return rc;
            ended = ret == Z_STREAM_END;
            // Output room left over means zlib wants input; there is none.
            if (!ended && zs.avail_in == 0 && remaining == 0 && zs.avail_out != 0) {
                detail = message_text(IDS_INCOMPLETE_DATA);
                return CY_ERROR;
            }
        }
    }
    // Too much output was refused in emit, so this catches a deflate stream that ended early.
    if (produced != entry.usize) {
        detail = msg(IDS_BAD_SIZE, produced, entry.usize);
        return CY_ERROR;
    }
    if (crc != entry.crc) {
        detail = msg(IDS_BAD_CRC, hex32(crc), hex32(entry.crc));
        return CY_ERROR;
    }
    return CY_OK;
}

}  // namespace cy32
