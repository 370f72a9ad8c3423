// gzip decoding (see gzip_reader.h).
#include "gzip_reader.h"

#include <zlib.h>

#include <cstdio>
#include <new>
#include <vector>

#include "cy32_api.h"
#include "messages.h"

namespace cy32 {

namespace {

// Checks gzip member headers and inflates the raw deflate data behind them into a sink, comparing
// CRC-32 and length after each member. The caller reads the first header with read_gzip_header and
// then calls decode_gzip_members, which carries on right behind it and reads the later headers
// itself. The two are linked by the position of the shared BufferedReader, so nothing may move it
// between the calls. Failures come back as CY_ codes with a text in detail; a zlib memory failure
// is thrown as std::bad_alloc.
const uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10, kFlagsReserved = 0xE0;
const size_t kMaxHeaderText = 64 * 1024;  // a stored name or comment longer than this is damage

bool read_exact(BufferedReader &r, void *out, size_t n)
{
    return r.read(out, n) == n;
}

// Reads a NUL-ended text; false at the end of the file or past the limit.
bool read_text(BufferedReader &r, std::string *out, std::string &detail)
{
    // n counts the characters already taken. A text of exactly 65,536 characters still passes if
    // its NUL comes next, because the NUL is tested before the limit.
    for (size_t n = 0;; ++n) {
        uint8_t c;
        if (!read_exact(r, &c, 1)) {
            detail = message_text(IDS_ENDS_IN_HEADER);
            return false;
        }
        if (c == 0)
            return true;
        if (n >= kMaxHeaderText) {
            detail = message_text(IDS_GZ_TEXT_TOO_LONG);
            return false;
        }
        // A null out walks over the text without keeping it, as is done for the comment field.
        if (out)
            out->push_back(static_cast<char>(c));
    }
}

}  // namespace

int read_gzip_header(BufferedReader &r, GzipHeader &header, std::string &detail)
{
    uint8_t fixed[10];
    size_t got = r.read(fixed, sizeof fixed);
    // Fewer than two bytes, or another signature, means "not gzip", so a caller can tell that from
    // a gzip file cut short: 1F 8B followed by three bytes is reported as an unexpected end below.
    if (got < 2 || fixed[0] != 0x1F || (fixed[1] != 0x8B && fixed[1] != 0x9E)) {
        detail = message_text(IDS_GZ_NOT_GZIP);
        return CY_NOT_ARCHIVE;
    }
    if (got < sizeof fixed) {
        detail = message_text(IDS_ENDS_IN_HEADER);
        return CY_UNEXPECTED_END;
    }
    if (fixed[2] != 8) {
        detail = msg(IDS_GZ_METHOD, fixed[2]);
        return CY_UNSUPPORTED;
    }
    uint8_t flags = fixed[3];
    if (flags & kFlagsReserved) {
        detail = message_text(IDS_GZ_RESERVED_FLAGS);
        return CY_ERROR;
    }
    // Little-endian: 01 02 00 00 gives 513. The top byte is widened to unsigned first, since a
    // value of 0x80 or more shifted by 24 would not fit a signed int.
    header.mtime = static_cast<uint32_t>(fixed[4]) | fixed[5] << 8 | fixed[6] << 16 | static_cast<uint32_t>(fixed[7]) << 24;
    // read_text appends, so a name left in a reused header has to go first.
    header.name.clear();
    // The optional fields have no tags of their own. They must be taken in this order (extra,
    // name, comment, CRC), or one would be read as another.
    if (flags & kFlagExtra) {
        uint8_t len[2];
        if (!read_exact(r, len, 2)) {
            detail = message_text(IDS_ENDS_IN_HEADER);
            return CY_UNEXPECTED_END;
        }
        // Low byte first: 05 01 is 5 + 256 = 261 bytes to pass over.
        uint64_t skip = static_cast<uint64_t>(len[0] | len[1] << 8);
        uint64_t before = r.tell();
        r.skip(skip);
        size_t peeked = 0;
        // The peek shows whether anything is left behind the extra field; compressed data still
        // has to follow, so nothing left means a cut file.
        r.peek(1, peeked);
        if (peeked == 0 && r.tell() != before) {
            detail = message_text(IDS_ENDS_IN_HEADER);
            return CY_UNEXPECTED_END;
        }
    }
    if ((flags & kFlagName) && !read_text(r, &header.name, detail))
        return CY_UNEXPECTED_END;
    if ((flags & kFlagComment) && !read_text(r, nullptr, detail))
        return CY_UNEXPECTED_END;
    // Reading these two bytes brings the reader to the first byte of deflate data; their value is
    // not used.
    if (flags & kFlagHeaderCrc) {
        uint8_t crc[2];
        if (!read_exact(r, crc, 2)) {
            detail = message_text(IDS_ENDS_IN_HEADER);
            return CY_UNEXPECTED_END;
        }
    }
    return CY_OK;
}

int decode_gzip_members(BufferedReader &r, const DataSink &sink, const Ticker &tick, std::string &detail)
{
    z_stream zs = {};
    // Negative window bits select raw deflate: the gzip header and trailer are handled here, not
    // by zlib.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    // Frees the inflate state on every way out, including the exceptions and the early returns.
    struct Guard {
        z_stream &zs;
        ~Guard() { inflateEnd(&zs); }
    } guard{zs};

    std::vector<uint8_t> out(256 * 1024);
    for (int member = 0;; ++member) {
        if (member > 0) {
            // What follows a member: another member, zero padding, or garbage.
            size_t got = 0;
            const uint8_t *p = r.peek(2, got);
            if (got == 0)
                return CY_OK;
            // From here on the bytes count as a member, so a bad header behind this signature
            // returns its own error instead of the trailing data warning.
            if (got == 2 && p[0] == 0x1F && (p[1] == 0x8B || p[1] == 0x9E)) {
                GzipHeader ignored;
                int rc = read_gzip_header(r, ignored, detail);
                if (rc != CY_OK)
                    return rc;
            } else {
                bool zeros = true;
                for (;;) {
                    size_t n = 0;
                    const uint8_t *q = r.peek(64 * 1024, n);
                    if (n == 0)
                        break;
                    for (size_t i = 0; i < n && zeros; ++i)
                        zeros = q[i] == 0;
                    // Skipped chunk by chunk, so padding of any length is checked without holding
                    // it in memory.
                    r.skip(n);
                    if (!zeros)
                        break;
                }
                if (zeros)
                    return CY_OK;
                detail = message_text(IDS_GZ_TRAILING);
                return CY_WARNING;
            }
            // Reuses the one inflate state; without the reset it would still stand at the end of
            // the previous member.
            inflateReset(&zs);
        }
        uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
        // Wraps at 2^32 just as the stored length does: 2^32 + 5 bytes of output count as 5.
        uint32_t length = 0;
        int ret = Z_OK;
        while (ret != Z_STREAM_END) {
            size_t avail = 0;
            const uint8_t *in = r.peek(256 * 1024, avail);
            if (avail == 0) {
                detail = message_text(IDS_ENDS_IN_COMPRESSED);
                return CY_UNEXPECTED_END;
            }
            zs.next_in = const_cast<Bytef *>(in);
            zs.avail_in = static_cast<uInt>(avail);
            // A full output buffer may mean that more output is waiting inside zlib, so inflate is
            // called again before new input is fetched.
            do {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                ret = inflate(&zs, Z_NO_FLUSH);
                if (ret == Z_MEM_ERROR)
                    throw std::bad_alloc();
                // Z_BUF_ERROR just means no progress. It is normal when the output filled the
                // buffer exactly and the extra call finds nothing more to give.
                if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
                    detail = message_text(IDS_DAMAGED_DATA);
                    return CY_ERROR;
                }
                size_t n = out.size() - zs.avail_out;
                if (n) {
                    crc = static_cast<uint32_t>(crc32(crc, out.data(), static_cast<uInt>(n)));
                    length += static_cast<uint32_t>(n);
                    if (!sink(out.data(), n))
                        return CY_WRITE_ERROR;
                }
            } while (ret != Z_STREAM_END && zs.avail_out == 0);
            // Bytes inflate did not take stay in the reader. After the end of the stream these
            // begin with the trailer, which is read next.
            size_t used = avail - zs.avail_in;
            r.skip(used);
            if (!tick(used))
                return CY_STOPPED;
            // Input was on offer and none of it was taken, so another round would repeat forever.
            if (ret == Z_BUF_ERROR && used == 0) {
                detail = message_text(IDS_DAMAGED_DATA);
                return CY_ERROR;
            }
        }
        uint8_t trailer[8];
        if (r.read(trailer, 8) != 8) {
            detail = message_text(IDS_GZ_ENDS_BEFORE_CRC);
            return CY_UNEXPECTED_END;
        }
        uint32_t want_crc = static_cast<uint32_t>(trailer[0]) | trailer[1] << 8 | trailer[2] << 16 |
                            static_cast<uint32_t>(trailer[3]) << 24;
        uint32_t want_len = static_cast<uint32_t>(trailer[4]) | trailer[5] << 8 | trailer[6] << 16 |
                            static_cast<uint32_t>(trailer[7]) << 24;
        if (want_crc != crc) {
            detail = msg(IDS_BAD_CRC, hex32(crc), hex32(want_crc));
            return CY_ERROR;
        }
        if (want_len != length) {
            detail = message_text(IDS_GZ_BAD_LENGTH);
            return CY_ERROR;
        }
    }
}

}  // namespace cy32
