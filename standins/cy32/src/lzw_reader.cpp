// Unix compress decoding (see lzw_reader.h).
#include "lzw_reader.h"

#include <vector>

#include "cy32_api.h"
#include "messages.h"

namespace cy32 {

namespace {
// Decodes a compress stream by rebuilding its string table while reading codes of growing width.
// decode_compress reads the three header bytes, then fetches codes by absolute bit position from
// data_start, seeking the reader for each one. A code's string is unwound backwards through prefix
// and suffix onto a stack, popped into an output buffer and sent to the sink in large pieces.
// is_compress_header merely peeks, so the decoder can still read the header afterwards.
const int kInitialWidth = 9;
const int kClearCode = 256;
}  // namespace

bool is_compress_header(BufferedReader &reader)
{
    size_t got = 0;
    const uint8_t *p = reader.peek(2, got);
    return got == 2 && p[0] == 0x1F && p[1] == 0x9D;
}

int decode_compress(BufferedReader &reader, uint64_t stream_end, const DataSink &sink, const Ticker &tick,
                    std::string &detail)
{
    uint8_t header[3];
    if (reader.read(header, 3) != 3 || header[0] != 0x1F || header[1] != 0x9D) {
        detail = message_text(IDS_Z_NOT_COMPRESS);
        return CY_NOT_ARCHIVE;
    }
    const int max_width = header[2] & 0x1F;
    const bool block_mode = (header[2] & 0x80) != 0;
    // Checked before the shift and the table sizes below depend on it. With at most 16 bits, a
    // code also fits the uint16_t entries of prefix.
    if (max_width < kInitialWidth || max_width > 16) {
        detail = msg(IDS_Z_WIDTH, max_width);
        return CY_UNSUPPORTED;
    }
    const uint64_t data_start = reader.tell();
    // A stream_end at or before the data gives 0 bits instead of a wrapped huge number, and the
    // result is empty output.
    const uint64_t total_bits = stream_end > data_start ? (stream_end - data_start) * 8 : 0;
    const uint32_t table_limit = 1u << max_width;  // codes below this can be defined

    std::vector<uint16_t> prefix(table_limit);
    std::vector<uint8_t> suffix(table_limit);
    std::vector<uint8_t> stack(table_limit + 1);
    for (int i = 0; i < 256; ++i)
        suffix[i] = static_cast<uint8_t>(i);

    std::vector<uint8_t> out;
    out.reserve(256 * 1024);
    auto flush = [&]() {
        if (out.empty())
            return true;
        bool ok = sink(out.data(), out.size());
        out.clear();
        return ok;
    };

    int width = kInitialWidth;
    uint32_t max_code = (1u << width) - 1;
    // In block mode 256 is the clear code, so the first string entry is 257.
    uint32_t next_free = block_mode ? 257 : 256;
    uint64_t bitpos = 0;       // from data_start
    uint64_t group_start = 0;  // where the current width began
    int32_t old_code = -1;
    uint8_t last_char = 0;
    uint64_t ticked_bytes = 0;

    // Skips the rest of the current group of `width` bytes.
    auto align_group = [&]() {
        uint64_t group_bits = static_cast<uint64_t>(width) * 8;
        uint64_t used = bitpos - group_start;
        // Rounds up to a whole group. At width 9 a group is 72 bits: with 27 bits used, (27 + 71)
        // / 72 * 72 moves on to bit 72. A position already on a boundary stays.
        bitpos = group_start + (used + group_bits - 1) / group_bits * group_bits;
        group_start = bitpos;
    };

    for (;;) {
        if (next_free > max_code && width < max_width) {
            // Must run before the width changes, because the padding is measured in groups of the
            // old width. The first growth comes when next_free reaches 512, past max_code 511.
            align_group();
            ++width;
            max_code = width == max_width ? table_limit : (1u << width) - 1;
        }
        // Fewer bits than one code are the padding of the last byte, so this is the normal end.
        if (bitpos + static_cast<uint64_t>(width) > total_bits)
            break;
        // A code spans at most three bytes (16 bits starting at bit 7).
        reader.seek(data_start + (bitpos >> 3));
        size_t got = 0;
        const uint8_t *p = reader.peek(3, got);
        uint32_t window = 0;
        for (size_t i = 0; i < got; ++i)
            window |= static_cast<uint32_t>(p[i]) << (8 * i);
        // At bit 27 and width 9 the window starts at byte 3, is shifted right by 3 and masked to 9
        // bits.
        uint32_t code = (window >> (bitpos & 7)) & ((1u << width) - 1);
        bitpos += static_cast<uint64_t>(width);

        // The first code has no predecessor: it must be a plain byte, and it defines no table
        // entry.
        if (old_code < 0) {
            if (code >= 256) {
                detail = message_text(IDS_Z_FIRST_CODE);
                return CY_ERROR;
            }
            old_code = static_cast<int32_t>(code);
            last_char = static_cast<uint8_t>(code);
            out.push_back(last_char);
            continue;
        }
        if (block_mode && code == kClearCode) {
            // Entry 256 gets the next (never used) definition, as compress itself does.
            next_free = 256;
            // Again the old width counts, so the alignment precedes the reset to 9. old_code is
            // kept, and the next code uses it to fill entry 256.
            align_group();
            width = kInitialWidth;
            max_code = (1u << width) - 1;
            continue;
        }
        uint32_t in_code = code;
        size_t sp = 0;
        if (code >= next_free) {
            if (code > next_free) {
                detail = message_text(IDS_Z_BAD_CODE);
                return CY_ERROR;
            }
            // The code names the entry about to be defined: the previous string plus its own first
            // character. After code 97 ("a"), code 257 puts "a" on the stack and unwinds 97,
            // giving "aa".
            stack[sp++] = last_char;  // the KwKwK case
            code = static_cast<uint32_t>(old_code);
        }
        while (code >= 256) {
            // Keeps one slot free for the push after the loop and stops a chain that would run on
            // too long.
            if (sp >= stack.size() - 1) {
                detail = message_text(IDS_Z_BAD_TABLE);
                return CY_ERROR;
            }
            stack[sp++] = suffix[code];
            code = prefix[code];
        }
        last_char = static_cast<uint8_t>(code);
        stack[sp++] = last_char;
        while (sp > 0)
            out.push_back(stack[--sp]);
        // Once the table is full no more entries are defined; decoding goes on with those it has.
        if (next_free < table_limit) {
            prefix[next_free] = static_cast<uint16_t>(old_code);
            suffix[next_free] = last_char;
            ++next_free;
        }
        // The code as read, since code itself has been unwound to a single character.
        old_code = static_cast<int32_t>(in_code);

        // At most 192K - 1 bytes are waiting before a string of up to 64K + 1, so the buffer stays
        // within its reserved 256K.
        if (out.size() >= 192 * 1024) {
            if (!flush())
                return CY_WRITE_ERROR;
            uint64_t bytes = bitpos >> 3;
            if (!tick(bytes - ticked_bytes))
                return CY_STOPPED;
            ticked_bytes = bytes;
        }
    }
    if (!flush())
        return CY_WRITE_ERROR;
    // Reports the remainder, so the ticks add up to the packed size without the header.
    if (!tick((total_bits >> 3) - ticked_bytes))
        return CY_STOPPED;
    // The last seek and peek left the reader near the final code; callers find it at the stream's
    // end.
    reader.seek(stream_end);
    return CY_OK;
}

}  // namespace cy32
