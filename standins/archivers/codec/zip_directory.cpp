/* Zip's end record, zip64 end records and central directory, read without trusting a length:
 * every offset and size is checked against the source before it is used, and the entry count
 * of the end record never sizes anything. */
#include "zip_directory.h"

#include <cstdio>
#include <cstring>

namespace {

// Finds a zip's trailer by scanning back from the end, works out where the central directory
// starts, and walks that directory to hand out one row per entry. zip_find_layout fills a
// zip_layout, taking wider values from read_zip64 when needed, and list_zip calls it first, then
// reads each central record and the local header it points to. Stored offsets become real ones by
// adding the layout's shift. Rows go to the caller's callback one at a time, so a failure further
// on comes after earlier rows were already delivered.
const uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
const uint32_t kZip64EndSig = 0x06064b50, kZip64LocatorSig = 0x07064b50;
const size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30, kZip64EndSize = 56, kLocatorSize = 20;

uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t le32(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const unsigned char *p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

bool sig_at(byte_source &src, uint64_t at, uint32_t sig)
{
    unsigned char b[4];
    return read_exact(src, at, b, 4) && le32(b) == sig;
}

/* The zip64 end record named by the locator before the end record; its counts replace the
 * end record's. */
bool read_zip64(byte_source &src, zip_layout *z, uint64_t *stored_offset)
{
    unsigned char loc[kLocatorSize], rec[kZip64EndSize];
    // The size test comes first because the subtraction is unsigned and would wrap for an end
    // record nearer than 20 bytes to the start.
    if (z->end_record < kLocatorSize || !read_exact(src, z->end_record - kLocatorSize, loc, sizeof loc) ||
        le32(loc) != kZip64LocatorSig)
        return false;
    /* where the locator says, else right before the locator (bytes in front not counted) */
    uint64_t at = le64(loc + 8);
    // With a stub in front that the offsets do not count, the locator's offset misses the record
    // by the stub's length, so the signature decides whether to believe it.
    if (!sig_at(src, at, kZip64EndSig)) {
        if (z->end_record < kLocatorSize + kZip64EndSize)
            return false;
        at = z->end_record - kLocatorSize - kZip64EndSize;
    }
    if (!read_exact(src, at, rec, sizeof rec) || le32(rec) != kZip64EndSig)
        return false;
    z->zip64 = true;
    z->spanned = z->spanned || le32(rec + 16) != 0 || le32(rec + 20) != 0 || le32(loc + 16) > 1;
    z->entries = le64(rec + 32);
    z->directory_size = le64(rec + 40);
    *stored_offset = le64(rec + 48);
    return true;
}

/* The zip64 extra field's values for the fields stored as all ones, in their order. */
void apply_zip64_extra(const unsigned char *x, size_t n, archive_row *row, uint64_t *local, bool size_wide,
                       bool packed_wide, bool local_wide)
{
    for (size_t i = 0; i + 4 <= n;) {
        unsigned id = le16(x + i), len = le16(x + i + 2);
        // A block that claims more bytes than remain ends the walk, and the 32-bit values already
        // in the row stand.
        if (i + 4 + len > n)
            return;
        if (id == 1) {
            // Only fields that were all ones are present, packed without gaps. With size and local
            // offset wide but packed size not, size is at byte 0 and the offset at byte 8, so v
            // moves on only past a field that was taken.
            const unsigned char *v = x + i + 4, *end = v + len;
            if (size_wide && v + 8 <= end)
                row->size = int64_t(le64(v)), v += 8;
            if (packed_wide && v + 8 <= end)
                row->packed = int64_t(le64(v)), v += 8;
            if (local_wide && v + 8 <= end)
                *local = le64(v);
            return;
        }
        i += 4 + len;
    }
}

}  // namespace

bool zip_find_layout(byte_source &src, zip_layout *out)
{
    // Filled locally and copied out at the end, so *out is untouched on any failure.
    zip_layout z;
    uint64_t size = src.size();
    if (size < kEndSize)
        return false;
    /* the end record: the last one whose comment reaches exactly to the end */
    uint64_t window = size < kEndSize + 65535 ? size : kEndSize + 65535;
    // At most 65557 bytes: the 22-byte record plus the longest comment its 16-bit length can give.
    std::vector<unsigned char> tail(static_cast<size_t>(window));
    if (!read_exact(src, size - window, tail.data(), tail.size()))
        return false;
    bool found = false;
    // Starts at the last place a whole record fits and counts down to 0. The i-- inside the
    // condition lets index 0 be tried without the unsigned counter wrapping: a 22-byte tail starts
    // at 1 and tests 0.
    for (size_t i = tail.size() - kEndSize + 1; i-- > 0;)
        if (le32(&tail[i]) == kEndSig && i + kEndSize + le16(&tail[i + 20]) == tail.size()) {
            z.end_record = size - window + i;
            found = true;
            break;
        }
    if (!found)
        return false;
    const unsigned char *e = &tail[size_t(z.end_record - (size - window))];
    z.spanned = le16(e + 4) != 0 || le16(e + 6) != 0;
    z.entries = le16(e + 10);
    z.directory_size = le32(e + 12);
    uint64_t stored = le32(e + 16);
    uint64_t before = z.end_record;   /* the directory ends here */
    // An all-ones field means the value did not fit and is in the zip64 record, so failing to read
    // that record fails the whole search.
    if (le16(e + 10) == 0xFFFF || le32(e + 12) == 0xFFFFFFFFu || le32(e + 16) == 0xFFFFFFFFu) {
        if (!read_zip64(src, &z, &stored))
            return false;
        before = z.end_record - kLocatorSize - kZip64EndSize;
    }
    // Keeps the subtraction below from wrapping.
    if (z.directory_size > before)
        return false;
    z.directory = before - z.directory_size;
    // The stored offset wins if a central header is there. Otherwise the directory is taken to end
    // right at `before`: with before 1600, size 100 and stored 500, no signature at 500 leaves the
    // directory at 1500 and shift becomes 1000.
    if (stored <= z.directory && (z.directory_size == 0 || sig_at(src, stored, kCentralSig)) && stored + z.directory_size <= before)
        z.directory = stored;   /* where the end record says */
    else if (stored > z.directory)
        return false;
    // Cannot wrap, since a stored offset beyond the directory has been turned down above.
    z.shift = z.directory - stored;
    *out = z;
    return true;
}

lister_result list_zip(byte_source &src, const lister_io &io)
{
    lister_result r;
    zip_layout z;
    if (!zip_find_layout(src, &z) || z.spanned) {
        r.status = list_failed;
        r.message = MSG_NOT_AN_ARCHIVE;
        return r;
    }
    const uint64_t end = z.directory + z.directory_size;
    uint64_t at = z.directory;
    std::vector<unsigned char> var;
    // The walk is bounded by the directory's size, not by z.entries. Each record is checked to fit
    // in end - at, so `at` can reach end but not pass it.
    while (at < end) {
        unsigned char c[kCentralSize], l[kLocalSize];
        if (end - at < kCentralSize || !read_exact(src, at, c, sizeof c) || le32(c) != kCentralSig) {
            r.status = list_failed;
            r.message = MSG_INVALID_DIRECTORY;
            return r;
        }
        size_t name_len = le16(c + 28), extra_len = le16(c + 30), comment_len = le16(c + 32);
        uint64_t record = kCentralSize + name_len + extra_len + comment_len;
        // One buffer holds the name with the extra field right after it, and is reused from record
        // to record.
        var.resize(name_len + extra_len);
        if (end - at < record || !read_exact(src, at + kCentralSize, var.data(), var.size())) {
            r.status = list_failed;
            r.message = MSG_INVALID_DIRECTORY;
            return r;
        }
        archive_row row;
        unsigned host = c[5], flags = le16(c + 8), method = le16(c + 10);
        row.name.assign(reinterpret_cast<const char *>(var.data()), name_len);
        row.name_is_oem = !(flags & 0x800) && (host == 0 || host == 6 || host == 11 || host == 14);
        row.size = int64_t(le32(c + 24));
        row.packed = int64_t(le32(c + 20));
        row.crc = le32(c + 16);
        row.time_kind = row_time_dos;
        row.dos_time = le16(c + 12);
        row.dos_date = le16(c + 14);
        row.encrypted = (flags & 1) != 0;
        snprintf(row.method, sizeof row.method, "%u", method);
        uint32_t external = le32(c + 38);
        bool dos_host = host == 0 || host == 6 || host == 11 || host == 14;
        // The mask keeps the read-only, hidden, system and archive bits. The folder bit 0x10 is
        // left out here and feeds row.folder instead: external 0x31 gives 0x21 | 128.
        row.attributes = dos_host ? (external & 0x27) | 128 : 128;
        row.folder = !row.name.empty() && (row.name.back() == '/' || row.name.back() == '\\' || (dos_host && (external & 0x10)));
        uint64_t local = le32(c + kZipCentralLocalOffset);
        // The raw fields are tested again because the row already holds them widened, where
        // 0xFFFFFFFF no longer stands out by type.
        apply_zip64_extra(var.data() + name_len, extra_len, &row, &local, le32(c + 24) == 0xFFFFFFFFu,
                          le32(c + 20) == 0xFFFFFFFFu, le32(c + kZipCentralLocalOffset) == 0xFFFFFFFFu);
        row.header_offset = at;
        /* the local header: its own name and extra lengths place the data */
        uint64_t local_at = local + z.shift;
        // local_at < local catches a wrapped sum. Negative sizes come from zip64 values with the
        // top bit set.
        if (local_at < local || !read_exact(src, local_at, l, sizeof l) || le32(l) != kLocalSig ||
            row.size < 0 || row.packed < 0) {
            r.status = list_failed;
            r.message = MSG_INVALID_DIRECTORY;
            return r;
        }
        // The lengths in the local header may differ from the central ones. A header at 100 with
        // an 8-byte name and 4 extra bytes puts the data at 142.
        row.data_offset = local_at + kLocalSize + le16(l + 26) + le16(l + 28);
        // The offset is tested first so that the subtraction cannot wrap; adding packed to the
        // offset instead could overflow.
        if (row.data_offset > src.size() || uint64_t(row.packed) > src.size() - row.data_offset) {
            r.status = list_failed;
            r.message = MSG_INVALID_DIRECTORY;
            return r;
        }
        r.encrypted = r.encrypted || row.encrypted;
        r.rows++;
        // The row is counted before the callback, so a cancelled listing includes the row that was
        // turned down.
        if (io.row && !io.row(io.ctx, row)) {
            r.status = list_cancelled;
            return r;
        }
        at += record;
    }
    r.end_offset = end;
    return r;
}
