// Microsoft compress decoding (see ms_expand.h).
#include "ms_expand.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "cy32_api.h"
#include "messages.h"

namespace cy32 {

namespace {

// Reads the headers of SZDD and KWAJ files and unpacks their data: LZSS, MSZIP blocks, or bytes
// stored plain or inverted. read_ms_header fills an MsHeader with the method, data offset and
// size, and decode_ms seeks to that offset and picks the decoder from it. The decoders write
// through one Output, which buffers single bytes, passes whole blocks on, and counts what has gone
// through. decode_ms flushes that buffer at the end and compares the count with the header's size
// when there is one.
const uint8_t kSzddMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
const uint8_t kKwajMagic[8] = {'K', 'W', 'A', 'J', 0x88, 0xF0, 0x27, 0xD1};
const size_t kOutChunk = 64 * 1024;
const size_t kMsZipBlock = 32 * 1024;

uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t *p) { return static_cast<uint32_t>(get16(p)) | static_cast<uint32_t>(get16(p + 2)) << 16; }

// Collects output and hands it on in chunks.
class Output {
public:
    // The sink and ticker are held by reference, so both must outlive this object.
    Output(const DataSink &sink, const Ticker &tick) : m_sink(sink), m_tick(tick) { m_buf.reserve(kOutChunk); }
    // CY_OK, CY_WRITE_ERROR or CY_STOPPED.
    int put(uint8_t c)
    {
        m_buf.push_back(c);
        return m_buf.size() >= kOutChunk ? flush() : CY_OK;
    }
    int put(const uint8_t *p, size_t n)
    {
        // Bytes put one at a time earlier go out first, or the block would overtake them. The
        // block itself is passed on without a copy.
        int rc = flush();
        if (rc == CY_OK && n) {
            m_total += n;
            if (!m_sink(p, n))
                return CY_WRITE_ERROR;
            if (!m_tick(n))
                return CY_STOPPED;
        }
        return rc;
    }
    int flush()
    {
        if (m_buf.empty())
            return CY_OK;
        size_t n = m_buf.size();
        m_total += n;
        bool ok = m_sink(m_buf.data(), n);
        // Emptied even when the sink failed, so the same bytes are not sent twice.
        m_buf.clear();
        if (!ok)
            return CY_WRITE_ERROR;
        // Progress is counted in plain output bytes here, not in packed ones.
        return m_tick(n) ? CY_OK : CY_STOPPED;
    }
    // Includes the bytes still waiting in the buffer.
    uint64_t total() const { return m_total + m_buf.size(); }

private:
    const DataSink &m_sink;
    const Ticker &m_tick;
    std::vector<uint8_t> m_buf;
    uint64_t m_total = 0;
};

// LZSS over a 4,096-byte ring that starts filled with spaces, with writing beginning at 4080.
// Matches may therefore refer to spaces before anything was written. The format has no end mark:
// running out of input, even inside a control byte's eight items, ends the data with CY_OK, and a
// shortfall shows up in decode_ms if the size is known.
int decode_lzss(BufferedReader &r, uint64_t end, Output &out)
{
    uint8_t window[4096];
    std::memset(window, ' ', sizeof window);
    unsigned pos = 4096 - 16;
    for (;;) {
        uint8_t control;
        if (r.tell() >= end || r.read(&control, 1) != 1)
            return CY_OK;
        for (int bit = 0; bit < 8; ++bit) {
            // Bits are taken from the lowest up: 1 is a literal byte, 0 a two-byte match.
            if (control & (1 << bit)) {
                uint8_t c;
                if (r.tell() >= end || r.read(&c, 1) != 1)
                    return CY_OK;
                window[pos] = c;
                pos = (pos + 1) & 4095;
                int rc = out.put(c);
                if (rc != CY_OK)
                    return rc;
            } else {
                uint8_t m[2];
                if (r.tell() + 2 > end || r.read(m, 2) != 2)
                    return CY_OK;
                // The high nibble of the second byte supplies the top four bits of the position,
                // the low nibble the length less 3. F0 F2 gives position 0xFF0 (4080) and length
                // 5.
                unsigned from = m[0] | ((m[1] & 0xF0) << 4);
                unsigned len = (m[1] & 0x0F) + 3;
                // Copied byte by byte because a match may overlap its own output: starting one
                // byte behind pos, length 5 repeats that byte five times.
                for (unsigned i = 0; i < len; ++i) {
                    uint8_t c = window[(from + i) & 4095];
                    window[pos] = c;
                    pos = (pos + 1) & 4095;
                    int rc = out.put(c);
                    if (rc != CY_OK)
                        return rc;
                }
            }
        }
    }
}

// Each block is a 16-bit word, the letters "CK" and a raw deflate stream of its own, which may
// refer back to the output of earlier blocks. The word is just tested for zero, which ends the
// data; where a block stops is learned from its deflate stream.
int decode_mszip(BufferedReader &r, uint64_t end, Output &out, std::string &detail)
{
    z_stream zs = {};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    struct Guard {
        z_stream &zs;
        ~Guard() { inflateEnd(&zs); }
    } guard{zs};
    std::vector<uint8_t> history;  // the last 32 KB of output
    // One byte more than a full block, so that 32 KB of output does not fill the buffer; a full
    // buffer before the end of the stream means the block is too big.
    std::vector<uint8_t> block(kMsZipBlock + 1);
    for (;;) {
        uint8_t head[4];
        size_t got = r.tell() < end ? r.read(head, 2) : 0;
        if (got < 2 || get16(head) == 0)
            return CY_OK;
        if (r.read(head + 2, 2) != 2 || head[2] != 'C' || head[3] != 'K') {
            detail = message_text(IDS_MS_NO_CK);
            return CY_ERROR;
        }
        // The reset also drops zlib's window, so the earlier output has to be handed back as a
        // dictionary before this block is inflated.
        inflateReset(&zs);
        if (!history.empty())
            inflateSetDictionary(&zs, history.data(), static_cast<uInt>(history.size()));
        zs.next_out = block.data();
        zs.avail_out = static_cast<uInt>(block.size());
        int ret = Z_OK;
        while (ret != Z_STREAM_END) {
            size_t avail = 0;
            const uint8_t *in = r.peek(64 * 1024, avail);
            // The reader may offer bytes beyond end; they are cut off here, and the comparison
            // keeps the subtraction from wrapping.
            avail = static_cast<size_t>(std::min<uint64_t>(avail, end > r.tell() ? end - r.tell() : 0));
            if (avail == 0) {
                detail = message_text(IDS_MS_ENDS_IN_BLOCK);
                return CY_UNEXPECTED_END;
            }
            zs.next_in = const_cast<Bytef *>(in);
            zs.avail_in = static_cast<uInt>(avail);
            ret = inflate(&zs, Z_NO_FLUSH);
            if (ret == Z_MEM_ERROR)
                throw std::bad_alloc();
            // Moves past just what inflate took, which leaves the reader on the next block's first
            // word.
            r.skip(avail - zs.avail_in);
            if (ret != Z_OK && ret != Z_STREAM_END) {
                detail = message_text(IDS_MS_BAD_BLOCK);
                return CY_ERROR;
            }
            if (zs.avail_out == 0 && ret != Z_STREAM_END) {
                detail = message_text(IDS_MS_BIG_BLOCK);
                return CY_ERROR;
            }
        }
        size_t n = block.size() - zs.avail_out;
        int rc = out.put(block.data(), n);
        if (rc != CY_OK)
            return rc;
        history.insert(history.end(), block.data(), block.data() + n);
        // Deflate reaches back at most 32 KB, so older output is dropped.
        if (history.size() > kMsZipBlock)
            history.erase(history.begin(), history.end() - kMsZipBlock);
    }
}

}  // namespace

int read_ms_header(BufferedReader &r, uint64_t file_size, MsHeader &h, std::string &detail)
{
    uint8_t fixed[14];
    size_t got = r.read(fixed, sizeof fixed);
    // Either half of the SZDD signature is enough. The second half cannot match a KWAJ file, whose
    // eighth byte is D1 instead of 33.
    bool szdd = got >= 8 && (std::memcmp(fixed, kSzddMagic, 4) == 0 || std::memcmp(fixed + 4, kSzddMagic + 4, 4) == 0);
    bool kwaj = got >= 8 && std::memcmp(fixed, kKwajMagic, 8) == 0;
    if (kwaj)
        szdd = false;
    if (!szdd && !kwaj) {
        detail = message_text(IDS_MS_NOT_MS);
        return CY_NOT_ARCHIVE;
    }
    // Both kinds need 14 fixed bytes; a recognised signature with fewer is a cut file, not a
    // foreign one.
    if (got < sizeof fixed) {
        detail = message_text(IDS_ENDS_IN_HEADER);
        return CY_UNEXPECTED_END;
    }
    // Clears what an earlier file may have left, since the optional fields below are set only when
    // their flags are.
    h = MsHeader();
    if (szdd) {
        h.method = fixed[8];
        h.last_char = static_cast<char>(fixed[9]);
        h.size = get32(fixed + 10);
        h.size_known = true;
        h.data_offset = 14;
        return CY_OK;
    }
    h.kwaj = true;
    h.method = get16(fixed + 8);
    h.data_offset = get16(fixed + 10);
    uint16_t flags = get16(fixed + 12);
    auto need = [&](uint8_t *buf, size_t n) { return r.read(buf, n) == n; };
    uint8_t buf[4];
    // The optional fields follow one another in the order of these tests, so each one present must
    // be consumed, even when its value is not kept.
    if (flags & 0x01) {
        if (!need(buf, 4))
            goto truncated;
        h.size = get32(buf);
        h.size_known = true;
    }
    if (flags & 0x02) {
        if (!need(buf, 2))
            goto truncated;
    }
    if (flags & 0x04) {
        if (!need(buf, 2))
            goto truncated;
        r.skip(get16(buf));
    }
    // Name (up to 8 characters) and extension (up to 3), each ended by a NUL within 9 and
    // 4 bytes; a field without its NUL is a damaged header.
    for (int part = 0; part < 2; ++part) {
        if (!(flags & (part == 0 ? 0x08 : 0x10)))
            continue;
        std::string text;
        size_t limit = part == 0 ? 9 : 4;
        for (size_t i = 0;; ++i) {
            uint8_t c;
            if (!need(&c, 1))
                goto truncated;
            if (c == 0)
                break;
            // With limit 9, eight characters are stored at i = 0 to 7 and the byte at i = 8 must
            // be the NUL.
            if (i + 1 == limit) {
                detail = message_text(IDS_MS_KWAJ_NAME);
                return CY_ERROR;
            }
            text.push_back(static_cast<char>(c));
        }
        // The dot is added here and is not part of the stored field; an extension without a name
        // gives a text such as ".TXT".
        if (part == 0)
            h.stored_name = text;
        else
            h.stored_name += "." + text;
    }
    if (flags & 0x20) {
        if (!need(buf, 2))
            goto truncated;
        r.skip(get16(buf));
    }
    // The data starts where the header says, even where that is inside the optional fields.
    if (h.data_offset < 14 || h.data_offset > file_size) {
        detail = message_text(IDS_MS_KWAJ_OFFSET);
        return CY_ERROR;
    }
    return CY_OK;
truncated:
    detail = message_text(IDS_ENDS_IN_HEADER);
    return CY_UNEXPECTED_END;
}

int decode_ms(BufferedReader &r, uint64_t file_size, const MsHeader &h, const DataSink &sink, const Ticker &tick,
              std::string &detail)
{
    Output out(sink, tick);
    // The header reader may have stopped anywhere in the optional fields, so the position is set
    // afresh.
    r.seek(h.data_offset);
    int rc = CY_OK;
    if (!h.kwaj) {
        if (h.method != 'A') {
            detail = message_text(IDS_MS_SZDD_METHOD);
            return CY_UNSUPPORTED;
        }
        rc = decode_lzss(r, file_size, out);
    } else {
        switch (h.method) {
        case 0:
        case 1: {
            std::vector<uint8_t> buf(kOutChunk);
            for (;;) {
                size_t n = r.read(buf.data(), buf.size());
                if (n == 0)
                    break;
                // Method 1 is stored data with every bit inverted: 9E becomes 61, the letter "a".
                if (h.method == 1)
                    for (size_t i = 0; i < n; ++i)
                        buf[i] ^= 0xFF;
                rc = out.put(buf.data(), n);
                if (rc != CY_OK)
                    return rc;
            }
            break;
        }
        case 2:
            rc = decode_lzss(r, file_size, out);
            break;
        case 4:
            rc = decode_mszip(r, file_size, out, detail);
            break;
        default:
            detail = msg(IDS_MS_KWAJ_METHOD, h.method);
            return CY_UNSUPPORTED;
        }
    }
    // The LZSS decoder leaves up to 64K - 1 bytes in the buffer; without this flush the end of the
    // file would be lost.
    if (rc == CY_OK)
        rc = out.flush();
    if (rc != CY_OK)
        return rc;
    // This is also where LZSS input that ran out early is noticed. A KWAJ file without a size
    // field skips the check.
    if (h.size_known && out.total() != h.size) {
        detail = msg(IDS_BAD_SIZE, out.total(), h.size);
        return CY_ERROR;
    }
    return CY_OK;
}

}  // namespace cy32
