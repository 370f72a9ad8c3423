// What the archiver stand-ins' fuzz targets share: every entry a header reader finds decoded by
// the stand-ins' codecs into a counting sink. Invariants: a decoder never hands over more than
// the entry's original size; one that reports success handed over exactly that size.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "standins/archivers/codec/codec.h"

namespace archivers_fuzz {

// Entries larger than this are skipped: their decoding proves nothing more and only costs time.
const uint64_t kMaxOriginal = 4u << 20;

class counting_sink : public byte_sink {
public:
    explicit counting_sink(uint64_t limit) : m_limit(limit) {}
    bool put(const unsigned char *, size_t n) override
    {
        m_count += n;
        if (m_count > m_limit) {
            fprintf(stderr, "decoder wrote %llu bytes of %llu\n", (unsigned long long)m_count,
                    (unsigned long long)m_limit);
            abort();
        }
        return true;
    }
    uint64_t count() const { return m_count; }

private:
    uint64_t m_limit, m_count = 0;
};

inline void decode_checked(codec_method method, byte_source &src, uint64_t offset, uint64_t packed, uint64_t original)
{
    if (original > kMaxOriginal || offset > src.size() || packed > src.size() - offset)
        return;
    counting_sink sink(original);
    codec_status s = decode_entry(method, src, offset, packed, original, sink);
    if (s == codec_ok && sink.count() != original) {
        fprintf(stderr, "decoder reported success with %llu of %llu bytes\n", (unsigned long long)sink.count(),
                (unsigned long long)original);
        abort();
    }
}

struct walk {
    int type;
    byte_source *src;
};

inline bool decode_row(void *ctx, const archive_row &row)
{
    walk *w = static_cast<walk *>(ctx);
    if (row.size < 0 || row.packed < 0)
        return true;
    codec_method m = w->type == 2 ? lzh_method_of(row.method) : arj_method_of(unsigned(atoi(row.method)));
    decode_checked(m, *w->src, row.data_offset, uint64_t(row.packed), uint64_t(row.size));
    return true;
}

// The input as an archive of the type (2 lzh, 3 arj): every entry decoded.
inline void run_archive(int type, const uint8_t *data, size_t size)
{
    memory_source src(data, size);
    walk w{type, &src};
    lister_io io;
    io.row = decode_row;
    io.ctx = &w;
    if (type == 2)
        list_lzh(src, io);
    else
        list_arj(src, io);
}

}  // namespace archivers_fuzz
