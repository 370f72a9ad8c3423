// Zip entry data (see zip_decode.h).
#include "zip_decode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "cy32_api.h"
#include "zip_layout.h"

namespace cy32 {

namespace {

const size_t kChunk = 256 * 1024;

// Owns a raw-deflate inflater.
class Inflater {
public:
    Inflater()
    {
        m_stream = {};
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    z_stream &stream() { return m_stream; }

private:
    z_stream m_stream;
};

}  // namespace

int decode_entry(BufferedReader &reader, const ZipEntry &entry, ZipDecrypter *decrypter, const DataSink &sink,
                 const Ticker &tick, std::string &detail)
{
    uint64_t remaining = entry.csize;
    if (decrypter) {
        if (remaining < ZipDecrypter::kHeaderSize) {
            detail = "tamaño comprimido no válido";
            return CY_ERROR;
        }
        remaining -= ZipDecrypter::kHeaderSize;
    }
    if (entry.method == zip::kStored && remaining != entry.usize) {
        detail = "tamaños distintos en una entrada almacenada";
        return CY_ERROR;
    }

    std::vector<uint8_t> in(kChunk);
    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    uint64_t produced = 0;

    // Hands plain bytes on: CRC, size guard, sink, progress.
    auto emit = [&](const uint8_t *p, size_t n) -> int {
        if (n == 0)
            return CY_OK;
        produced += n;
        if (produced > entry.usize) {
            detail = "los datos son más largos que el tamaño declarado";
            return CY_ERROR;
        }
        crc = static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
        if (!sink(p, n))
            return CY_WRITE_ERROR;
        if (!tick(n))
            return CY_STOPPED;
        return CY_OK;
    };
    // Reads the next piece of compressed data into `in`.
    auto next_input = [&](size_t &got) -> int {
        size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, in.size()));
        got = reader.read(in.data(), want);
        if (got < want) {
            detail = "el archivo termina dentro de los datos";
            return CY_UNEXPECTED_END;
        }
        remaining -= got;
        if (decrypter)
            decrypter->decrypt(in.data(), got);
        return CY_OK;
    };

    if (entry.method == zip::kStored) {
        while (remaining > 0) {
            size_t got = 0;
            int rc = next_input(got);
            if (rc == CY_OK)
                rc = emit(in.data(), got);
            if (rc != CY_OK)
                return rc;
        }
    } else {
        Inflater inflater;
        z_stream &zs = inflater.stream();
        std::vector<uint8_t> out(kChunk);
        bool ended = false;
        while (!ended) {
            if (zs.avail_in == 0 && remaining > 0) {
                size_t got = 0;
                int rc = next_input(got);
                if (rc != CY_OK)
                    return rc;
                zs.next_in = in.data();
                zs.avail_in = static_cast<uInt>(got);
            }
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            int ret = inflate(&zs, Z_NO_FLUSH);
            if (ret == Z_MEM_ERROR)
                throw std::bad_alloc();
            if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
                detail = "datos comprimidos dañados";
                return CY_ERROR;
            }
            int rc = emit(out.data(), out.size() - zs.avail_out);
            if (rc != CY_OK)
                return rc;
            ended = ret == Z_STREAM_END;
            // Output room left over means zlib wants input; there is none.
            if (!ended && zs.avail_in == 0 && remaining == 0 && zs.avail_out != 0) {
                detail = "datos comprimidos incompletos";
                return CY_ERROR;
            }
        }
    }
    if (produced != entry.usize) {
        detail = "tamaño incorrecto (" + std::to_string(produced) + " en vez de " + std::to_string(entry.usize) + ")";
        return CY_ERROR;
    }
    if (crc != entry.crc) {
        char text[64];
        std::snprintf(text, sizeof text, "CRC incorrecto (%08x en vez de %08x)", crc, entry.crc);
        detail = text;
        return CY_ERROR;
    }
    return CY_OK;
}

}  // namespace cy32
