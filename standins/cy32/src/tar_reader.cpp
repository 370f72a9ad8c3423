// tar walking (see tar_reader.h).
#include "tar_reader.h"

#include <cstring>

#include "cy32_api.h"
#include "messages.h"

namespace cy32 {

namespace {

const size_t kBlock = 512;
// These two limits are checked before read_data sizes its buffer, because the length comes from
// the archive itself.
const uint64_t kMaxLongName = 64 * 1024;    // a longer 'L' name is damage
const uint64_t kMaxPaxHeader = 1024 * 1024; // so is a longer pax header

namespace field {
const size_t name = 0, mode = 100, size = 124, mtime = 136, checksum = 148, type = 156, magic = 257, version = 263,
             prefix = 345;
}

// Parses an octal or base-256 number field. False when it is neither.
bool parse_number(const uint8_t *p, size_t n, uint64_t &value, bool &negative)
{
    value = 0;
    negative = false;
    // Base-256: the low six bits of the first byte start the value and each later byte adds eight
    // bits, so a field ending in 01 00 with zeros before it gives 256. A first byte of FF means
    // negative and leaves `value` at 0, so callers must look at `negative` too.
    if (p[0] & 0x80) {
        if (p[0] == 0xFF) {
            negative = true;
            return true;
        }
        value = p[0] & 0x3F;
        for (size_t i = 1; i < n; ++i) {
            // Checked before the shift, which keeps the result below 2^63.
            if (value >> 55)
                return false;
            value = value << 8 | p[i];
        }
        return true;
    }
    size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == 0))
        ++i;
    if (i == n)
        return true;  // empty field: zero
    bool digits = false;
    for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
        // The same bound for octal: a value below 2^60 stays below 2^63 after three more bits.
        // "0000644" gives 6*64 + 4*8 + 4 = 420.
        if (value >> 60)
            return false;
        value = value << 3 | static_cast<uint64_t>(p[i] - '0');
        digits = true;
    }
    // After the digits only blanks and NULs may follow; anything else makes the field invalid.
    for (; i < n; ++i)
        if (p[i] != ' ' && p[i] != 0)
            return false;
    return digits;
}

// Both sums are built in one pass. They differ only when the header has bytes of 0x80 or above: E9
// adds 233 to one and -23 to the other.
bool checksum_ok(const uint8_t *h)
{
    uint64_t stored;
    bool negative;
    if (!parse_number(h + field::checksum, 8, stored, negative) || negative)
        return false;
    uint32_t unsigned_sum = 0;
    int32_t signed_sum = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        uint8_t c = (i >= field::checksum && i < field::checksum + 8) ? ' ' : h[i];
        unsigned_sum += c;
        signed_sum += static_cast<int8_t>(c);
    }
    return stored == unsigned_sum || static_cast<int64_t>(stored) == signed_sum;
}

// A field filled to its last byte has no NUL, so the scan is bounded by `n`.
std::string text_field(const uint8_t *p, size_t n)
{
    size_t len = 0;
    while (len < n && p[len])
        ++len;
    return std::string(reinterpret_cast<const char *>(p), len);
}

// The "path" record of a pax extended header ("<length> path=<value>\n" records).
bool pax_path(const std::string &data, std::string &path)
{
    // A record's length counts its own digits, the blank and the newline. In "12 path=a/b\n" the
    // blank is at 2, so the record text is 12 - 2 - 2 = 8 characters from index 3: "path=a/b".
    size_t at = 0;
    while (at < data.size()) {
        size_t space = data.find(' ', at);
        if (space == std::string::npos)
            return false;
        unsigned long long len = 0;
        for (size_t i = at; i < space; ++i) {
            // Testing `len` before each multiplication stops a long run of digits from overflowing
            // it.
            if (data[i] < '0' || data[i] > '9' || len > data.size())
                return false;
            len = len * 10 + static_cast<unsigned>(data[i] - '0');
        }
        if (len <= space - at || at + len > data.size())
            return false;
        std::string record = data.substr(space + 1, static_cast<size_t>(at + len - space - 2));  // without '\n'
        if (record.compare(0, 5, "path=") == 0) {
            path = record.substr(5);
            return true;
        }
        at += static_cast<size_t>(len);
    }
    return false;
}

bool read_data(BufferedReader &r, uint64_t size, std::string &out)
{
    out.resize(static_cast<size_t>(size));
    return r.read(out.data(), out.size()) == out.size();
}

}  // namespace

// Each round reads one header block. Name-carrying headers only leave their text for a later
// round; other entries go to `each`. A false from `each` still returns CY_OK, so the caller must
// keep its own record of why it stopped.
int walk_tar(BufferedReader &r, uint64_t file_size, const std::function<bool(const TarEntry &)> &each,
             std::string &detail)
{
    // Kept outside the loop because the long name arrives in a header before the entry it belongs
    // to.
    std::string long_name;
    bool have_long_name = false;
    int headers = 0;
    for (;;) {
        uint8_t h[kBlock];
        uint64_t at = r.tell();
        size_t got = r.read(h, kBlock);
        // An empty file has no headers yet, so it falls through to the next test and becomes
        // CY_NOT_ARCHIVE.
        if (got == 0 && headers > 0)
            return CY_OK;  // no end blocks: tolerated
        if (got < kBlock) {
            detail = message_text(IDS_TAR_ENDS_IN_HEADER);
            return headers == 0 ? CY_NOT_ARCHIVE : CY_UNEXPECTED_END;
        }
        bool zero = true;
        for (size_t i = 0; i < kBlock && zero; ++i)
            zero = h[i] == 0;
        if (zero)
            return CY_OK;  // end-of-archive blocks
        // A bad sum in the first block means this is no tar; after a good header it means damage.
        if (!checksum_ok(h)) {
            detail = msg(IDS_TAR_CHECKSUM, at);
            return headers == 0 ? CY_NOT_ARCHIVE : CY_BAD_ARCHIVE;
        }
        ++headers;

        TarEntry e;
        uint64_t value;
        bool negative;
        if (!parse_number(h + field::size, 12, e.size, negative) || negative) {
            detail = msg(IDS_TAR_SIZE, at);
            return CY_BAD_ARCHIVE;
        }
        // An unreadable or negative time is not an error: the entry keeps the default 0. The mode
        // below is treated the same way.
        if (parse_number(h + field::mtime, 12, value, negative) && !negative)
            e.mtime = static_cast<int64_t>(value > 0x7FFFFFFFFFFull ? 0x7FFFFFFFFFFull : value);
        if (parse_number(h + field::mode, 8, value, negative) && !negative)
            e.mode = static_cast<uint32_t>(value & 07777);
        e.type = static_cast<char>(h[field::type]);
        e.data_position = r.tell();
        uint64_t next = 0;
        // Rounds the data up to whole blocks: 700 bytes take (700 + 511) / 512 * 512 = 1024. Only
        // the data itself must fit in the file, so missing padding after the last entry is
        // accepted. Uses e.size as it stands at the call.
        auto place_data = [&]() {
            next = e.data_position + (e.size + kBlock - 1) / kBlock * kBlock;
            return e.data_position + e.size <= file_size;
        };

        // Checked here only for headers whose data belongs to the format; other entries may still
        // have their size set to 0 below.
        if (e.type == 'L' || e.type == 'x' || e.type == 'K' || e.type == 'g') {
            if (!place_data()) {
                detail = message_text(IDS_TAR_ENDS_IN_DATA);
                return CY_UNEXPECTED_END;
            }
        }
        if (e.type == 'L' || e.type == 'x') {
            uint64_t limit = e.type == 'L' ? kMaxLongName : kMaxPaxHeader;
            std::string data;
            if (e.size > limit || !read_data(r, e.size, data)) {
                detail = msg(IDS_TAR_EXTENDED, at);
                return CY_BAD_ARCHIVE;
            }
            if (e.type == 'L') {
                // Drops the closing NUL; without one, find gives npos and the whole text is used.
                long_name = data.substr(0, data.find('\0'));
                have_long_name = true;
            } else if (pax_path(data, long_name)) {
                have_long_name = true;
            }
            r.seek(next);
            continue;
        }
        // Skipped without touching have_long_name, so a 'K' header between an 'L' header and its
        // entry does not lose the name.
        if (e.type == 'K' || e.type == 'g') {
            r.seek(next);
            continue;
        }

        if (have_long_name) {
            e.name = long_name;
            // A long name serves one entry only.
            have_long_name = false;
        } else {
            e.name = text_field(h + field::name, 100);
            bool posix = std::memcmp(h + field::magic, "ustar\0", 6) == 0 && std::memcmp(h + field::version, "00", 2) == 0;
            std::string prefix = posix ? text_field(h + field::prefix, 155) : std::string();
            if (!prefix.empty())
                e.name = prefix + "/" + e.name;
        }
        // Links, devices, folders and FIFOs have no data, whatever their size field says (old
        // tars put the linked file's size into hard-link headers, and some give folders one).
        if ((e.type >= '1' && e.type <= '6') || e.is_folder())
            e.size = 0;
        // Must come after the size is cleared, or a hard link carrying its target's size would
        // look cut off and the walk would skip real headers.
        if (!place_data()) {
            detail = message_text(IDS_TAR_ENDS_IN_DATA);
            return CY_UNEXPECTED_END;
        }
        if (!each(e))
            return CY_OK;
        // An absolute position, so it does not matter how much of the data `each` has read.
        r.seek(next);
    }
}

}  // namespace cy32
