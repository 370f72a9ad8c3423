// Zip end record and central directory (see zip_directory.h).
#include "zip_directory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "cy32_api.h"
#include "dos_time.h"
#include "messages.h"
#include "names.h"
#include "zip_layout.h"

namespace cy32 {

using namespace zip;

namespace {

// Split sets beyond this many volumes are not real (a damaged disk number).
const uint32_t kMaxDisks = 999;

// Tells the hosts whose external attributes carry DOS attribute bits in the low byte.
// parse_entry() also uses it to choose the OEM code page for names.
bool dos_family(int host)
{
    return host == kHostMsDos || host == kHostOs2 || host == kHostNtfs || host == kHostVfat;
}

}  // namespace

// ---- ZipEntry -------------------------------------------------------------------------------

bool ZipEntry::is_folder() const
{
    // A trailing slash decides whatever the host, since not every writer sets the attributes.
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return true;
    if (dos_family(host))
        return (external & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The upper half holds the Unix mode, whose top four bits are the file type. 0x41ED0000 gives
    // mode 0x41ED, type 0x4000, a folder.
    if (host == kHostUnix)
        return ((external >> 16) & 0xF000) == 0x4000;
    return false;
}

bool ZipEntry::encrypted() const
{
    return (flags & kEncrypted) != 0;
}

DWORD ZipEntry::attributes() const
{
    // Only these three bits pass; the folder and archive bits are dropped, so 0x21 becomes 0x01.
    if (dos_family(host))
        return external & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (host == kHostUnix) {
        uint32_t mode = external >> 16;
        // Mode 0 means that none was stored. Otherwise a missing owner write bit makes the file
        // read-only: 0100444 does, 0100644 does not.
        if (mode != 0 && !(mode & 0200))
            return FILE_ATTRIBUTE_READONLY;
    }
    return 0;
}

// ---- consistency ---------------------------------------------------------------------------

namespace {

// Where an entry with a sound local header lies: [start, end) in VolumeSet positions.
struct Extent {
    uint64_t start = 0;
    uint64_t end = 0;
    size_t index = 0;
};

// Reads the entry's local header; false when there is none or it names another entry.
bool read_extent(ZipArchive &archive, BufferedReader &reader, const ZipEntry &entry, Extent &out)
{
    uint64_t start = archive.local_header_position(entry);
    reader.seek(start);
    uint8_t local[kLocalSize];
    // The signature is tested before the name length is used, so that stray bytes are not taken
    // for a header.
    if (reader.read(local, sizeof local) != sizeof local || get32(local) != kLocalSignature)
        return false;
    std::string name(get16(local + local::name_len), '\0');
    if (reader.read(name.data(), name.size()) != name.size() || !local_name_agrees(entry, name))
        return false;
    // The extra length comes from the local header, as it often differs from the one in the
    // central record.
    uint64_t header = kLocalSize + name.size() + get16(local + local::extra_len);
    out.start = start;
    // Saturates: a size near 2^64 still reaches past everything after it.
    out.end = entry.csize > UINT64_MAX - start - header ? UINT64_MAX : start + header + entry.csize;
    return true;
}

uint32_t disk_of(uint64_t position)
{
    // Must match how VolumeSet::position packs its values: the disk number sits above the low 40
    // bits. Position 0x20000000010 is on disk 2.
    return static_cast<uint32_t>(position >> 40);
}

}  // namespace

// Gives for each entry the index of one it collides with, or kNoOverlap. It sorts the extents by
// start, so that comparing neighbours is enough: an extent that reaches any later header on its
// volume also reaches the next one. Entries whose local header cannot be read or does not agree
// have no extent and stay at kNoOverlap.
std::vector<size_t> find_overlaps(ZipArchive &archive, const std::vector<ZipEntry> &entries)
{
    std::vector<size_t> partner(entries.size(), kNoOverlap);
    std::vector<Extent> extents;
    extents.reserve(entries.size());
    // A small buffer: one local header per entry, usually far apart.
    BufferedReader reader(archive.volumes(), 4096);
    for (size_t i = 0; i < entries.size(); ++i) {
        Extent e;
        e.index = i;
        if (read_extent(archive, reader, entries[i], e))
            extents.push_back(e);
    }
    // Equal starts are ordered by index, so the partners do not depend on how the sort treats
    // ties.
    std::sort(extents.begin(), extents.end(),
              [](const Extent &a, const Extent &b) { return a.start != b.start ? a.start < b.start : a.index < b.index; });
    for (size_t i = 0; i < extents.size(); ++i) {
        const Extent &a = extents[i];
        // Entries sharing one local header all decode the same data.
        size_t j = i + 1;
        // Both sides are marked here, while a plain overrun below marks only the entry that runs
        // over. An entry at 0 to 150 followed by one at 100 gets the second as its partner, not
        // the other way round.
        for (; j < extents.size() && extents[j].start == a.start; ++j) {
            partner[a.index] = extents[j].index;
            partner[extents[j].index] = a.index;
        }
        // Its data runs into the next header. Past a volume's end the data goes on in the
        // next volume, where offsets start again: only headers on the same volume count.
        if (j < extents.size() && disk_of(extents[j].start) == disk_of(a.start) && a.end > extents[j].start &&
            partner[a.index] == kNoOverlap)
            partner[a.index] = extents[j].index;
    }
    return partner;
}

bool local_name_agrees(const ZipEntry &entry, const std::string &local_name)
{
    // Compares the raw stored bytes, not the converted name, because the local header holds
    // unconverted bytes too. Slash and backslash count as equal, since some writers mix them
    // between the two headers.
    const std::string &central_name = entry.stored_name;
    if (local_name.size() != central_name.size())
        return false;
    for (size_t i = 0; i < local_name.size(); ++i) {
        char a = local_name[i] == '\\' ? '/' : local_name[i];
        char b = central_name[i] == '\\' ? '/' : central_name[i];
        if (a != b)
            return false;
    }
    return true;
}

// ---- opening --------------------------------------------------------------------------------

int ZipArchive::find_end_record(InFile &file, uint64_t &end_pos, std::string &detail)
{
    uint64_t size = file.size();
    if (size < kEndSize) {
        detail = message_text(IDS_ZIP_TOO_SHORT);
        return CY_NOT_ARCHIVE;
    }
    // The record and its comment sit in the last 64 KB + 22 bytes.
    uint64_t span = std::min<uint64_t>(size, kEndSize + kMaxComment);
    std::vector<uint8_t> tail(static_cast<size_t>(span));
    // The tail is read in one piece, and `span` ties its indexes to file positions: tail[i] lies
    // at size - span + i.
    if (file.read_at(size - span, tail.data(), tail.size()) != tail.size()) {
        detail = message_text(IDS_CANNOT_READ);
        return CY_UNEXPECTED_END;
    }
    // Search backwards; take the last record whose comment fits in the file.
    bool found = false;
    size_t best = 0;
    // Counts down to 0 without wrapping: the test sees i before the decrement. For a tail of
    // exactly one record i starts at 1 and the body runs once, with 0.
    for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        if (get32(&tail[i]) != kEndSignature)
            continue;
        // The signature bytes can also occur by chance inside a comment; a length that runs past
        // the file gives such a match away.
        size_t comment_len = get16(&tail[i + end::comment_len]);
        if (i + kEndSize + comment_len <= tail.size()) {
            best = i;
            found = true;
            break;
        }
        if (!found) {
            best = i;  // keep the last one seen, in case none fits
            found = true;
        }
    }
    if (!found) {
        detail = message_text(IDS_ZIP_NO_END);
        return CY_NOT_ARCHIVE;
    }
    const uint8_t *rec = &tail[best];
    // The copy leaves out the signature, so offsets into m_end are 4 less than in the record: 0
    // this disk, 2 directory disk, 4 entries on this disk, 6 all entries, 8 directory size, 12
    // directory offset.
    std::memcpy(m_end, rec + 4, sizeof m_end);
    // Clamped for the fallback record, whose comment claims more bytes than the file has.
    size_t comment_len = std::min<size_t>(get16(rec + end::comment_len), tail.size() - best - kEndSize);
    m_comment.assign(reinterpret_cast<const char *>(rec + kEndSize), comment_len);
    end_pos = size - span + best;
    return CY_OK;
}

// Looks for the zip64 locator right before the end record and, through it, the zip64 end record,
// whose values replace those open() has just set. Without a locator it returns CY_OK and the
// 32-bit values stand; a locator without its record is an error. It relies on open() having set
// the last disk.
int ZipArchive::read_zip64_end(InFile &file, uint64_t end_pos, std::string &detail)
{
    if (end_pos < kZip64LocatorSize)
        return CY_OK;
    uint8_t loc[kZip64LocatorSize];
    if (file.read_at(end_pos - kZip64LocatorSize, loc, sizeof loc) != sizeof loc || get32(loc) != kZip64LocatorSignature)
        return CY_OK;
    uint32_t rec_disk = get32(loc + 4);
    uint64_t rec_offset = get64(loc + 8);
    uint32_t disks = get32(loc + 16);
    // With the 32-bit disk number left at all ones, the locator tells how many disks there are.
    bool placeholder = get16(m_end + 0) == 0xFFFF;
    // Set before the record is looked up, because the comparison with rec_disk below needs the
    // real last disk.
    if (placeholder && disks >= 1 && disks - 1 <= kMaxDisks)
        m_volumes.set_last_disk(disks - 1);
    // The record normally sits right before the locator; a prefix shifts its stored offset.
    uint8_t rec[kZip64EndSize];
    bool ok = false;
    if (rec_disk == m_volumes.last_disk()) {
        uint64_t where = end_pos - kZip64LocatorSize >= kZip64EndSize ? end_pos - kZip64LocatorSize - kZip64EndSize : 0;
        // The stored offset is tried first, then the place right before the locator. With 100
        // bytes put in front of the archive, a record stored as 5000 is really at 5100 and only
        // the second try finds it.
        if (rec_offset < file.size() && file.read_at(rec_offset, rec, sizeof rec) == sizeof rec &&
            get32(rec) == kZip64EndSignature) {
            ok = true;
            // The directory ends where this record starts, not at the 32-bit end record; open()
            // measures a prefix from here.
            m_cd_end = rec_offset;
        } else if (file.read_at(where, rec, sizeof rec) == sizeof rec && get32(rec) == kZip64EndSignature) {
            ok = true;
            m_cd_end = where;
        }
    } else if (m_volumes.read_at(VolumeSet::position(rec_disk, rec_offset), rec, sizeof rec) == sizeof rec &&
               get32(rec) == kZip64EndSignature) {
        ok = true;
    }
    if (!ok) {
        detail = message_text(IDS_ZIP_NO_ZIP64_END);
        return CY_BAD_ARCHIVE;
    }
    m_zip64 = true;
    uint32_t this_disk = get32(rec + 16);
    m_cd_disk = get32(rec + 20);
    m_entries = get64(rec + 32);
    m_cd_size = get64(rec + 40);
    m_cd_offset = get64(rec + 48);
    if (placeholder)
        m_volumes.set_last_disk(this_disk);
    // Make the 32-bit end record tell the same where the values fit.
    if (get16(m_end + 0) == 0xFFFF && this_disk < 0xFFFF)
        put16(m_end + 0, static_cast<uint16_t>(this_disk));
    if (get16(m_end + 2) == 0xFFFF && m_cd_disk < 0xFFFF)
        put16(m_end + 2, static_cast<uint16_t>(m_cd_disk));
    // Needed only for the copy in m_end; reading the directory goes by the total count.
    uint64_t on_disk = get64(rec + 24);
    if (get16(m_end + 4) == 0xFFFF && on_disk < 0xFFFF)
        put16(m_end + 4, static_cast<uint16_t>(on_disk));
    if (get16(m_end + 6) == 0xFFFF && m_entries < 0xFFFF)
        put16(m_end + 6, static_cast<uint16_t>(m_entries));
    if (get32(m_end + 8) == 0xFFFFFFFF && m_cd_size < 0xFFFFFFFF)
        put32(m_end + 8, static_cast<uint32_t>(m_cd_size));
    if (get32(m_end + 12) == 0xFFFFFFFF && m_cd_offset < 0xFFFFFFFF)
        put32(m_end + 12, static_cast<uint32_t>(m_cd_offset));
    return CY_OK;
}

// A failed read counts as no signature. On a split set open() then asks missing_volume() to tell
// an absent part from a damaged directory.
bool ZipArchive::central_signature_at(uint32_t disk, uint64_t offset)
{
    uint8_t sig[4];
    return m_volumes.read_at(VolumeSet::position(disk, offset), sig, 4) == 4 && get32(sig) == kCentralSignature;
}

// Finds the end record, takes the directory's place from it, lets the zip64 record correct it,
// then proves the place by its signature. CY_WARNING still means a usable archive: bytes were
// found in front and m_shift makes up for them. The entries themselves are read later, by
// read_directory().
int ZipArchive::open(const std::string &path, std::string &detail)
{
    if (!m_volumes.open(path)) {
        detail = msg(IDS_CANNOT_OPEN, path);
        return CY_NOT_ARCHIVE;
    }
    InFile &file = m_volumes.archive_file();
    uint64_t end_pos = 0;
    int rc = find_end_record(file, end_pos, detail);
    if (rc != CY_OK)
        return rc;

    // All ones is a placeholder for zip64, treated as a single volume until read_zip64_end() finds
    // the real number. This must be set before that call.
    m_volumes.set_last_disk(get16(m_end + 0) == 0xFFFF ? 0 : get16(m_end + 0));
    m_cd_disk = get16(m_end + 2);
    m_entries = get16(m_end + 6);
    m_cd_size = get32(m_end + 8);
    m_cd_offset = get32(m_end + 12);
    m_cd_end = end_pos;
    rc = read_zip64_end(file, end_pos, detail);
    if (rc != CY_OK)
        return rc;
    // Checked after the zip64 step, since only then are the disk numbers final.
    if (m_volumes.last_disk() > kMaxDisks || m_cd_disk > m_volumes.last_disk()) {
        detail = message_text(IDS_ZIP_BAD_DISK);
        return CY_BAD_ARCHIVE;
    }
    // An empty archive has no central record, so there is no signature to look for.
    if (m_entries == 0)
        return CY_OK;

    // On a split set offsets are relative to their part, so the prefix arithmetic below does not
    // apply.
    if (m_volumes.last_disk() > 0) {
        if (central_signature_at(m_cd_disk, m_cd_offset))
            return CY_OK;
        if (m_volumes.missing_volume()) {
            detail = msg(IDS_MISSING_VOLUME, m_volumes.missing_name());
            return CY_UNEXPECTED_END;
        }
        detail = message_text(IDS_ZIP_NO_DIRECTORY);
        return CY_BAD_ARCHIVE;
    }

    if (central_signature_at(0, m_cd_offset))
        return CY_OK;
    // Bytes in front of the archive: the directory ends right where the end record begins.
    if (m_cd_offset + m_cd_size < m_cd_end) {
        // The gap between where the directory should end and where it does end. Offset 1000, size
        // 200 and a real end at 1300 give a shift of 100, so the directory is tried at 1100.
        int64_t shift = static_cast<int64_t>(m_cd_end - (m_cd_offset + m_cd_size));
        if (central_signature_at(0, m_cd_offset + shift) && first_local_header_at(shift)) {
            // Kept for local_header_position() and read_directory(), which add it to the stored
            // offsets.
            m_shift = shift;
            detail = msg(IDS_ZIP_PREFIX, shift);
            return CY_WARNING;
        }
    }
    uint8_t head[2] = {};
    // Reached only when no directory was found, so a self-extracting archive with a readable
    // directory does not end here.
    if (file.read_at(0, head, 2) == 2 && head[0] == 'M' && head[1] == 'Z') {
        detail = message_text(IDS_ZIP_IN_EXE);
        return CY_ZIP_IN_EXE;
    }
    detail = message_text(IDS_ZIP_NO_DIRECTORY);
    // A directory that should reach past the end of the file points to a cut-off archive, not a
    // damaged one.
    return m_cd_offset + m_cd_size > file.size() ? CY_UNEXPECTED_END : CY_BAD_ARCHIVE;
}

bool ZipArchive::first_local_header_at(int64_t shift)
{
    // The first entry's local header must sit at its stored offset plus the same shift;
    // otherwise the shift only made the numbers add up and the archive is inconsistent.
    uint8_t central[kCentralSize];
    // A plain offset will do as a position, because open() calls this only for a single volume.
    uint64_t at = m_cd_offset + static_cast<uint64_t>(shift);
    if (m_volumes.read_at(at, central, sizeof central) != sizeof central)
        return false;
    uint32_t offset = get32(central + central::offset);
    if (offset == 0xFFFFFFFF)
        return true;  // in the zip64 field: not checked here
    uint8_t sig[4];
    return m_volumes.read_at(offset + static_cast<uint64_t>(shift), sig, 4) == 4 && get32(sig) == kLocalSignature;
}

// Turns the stored offset into a VolumeSet position: the entry's disk picks the volume, and
// m_shift skips bytes in front of the archive. Whoever reads an entry's data must start from here,
// not from local_offset.
uint64_t ZipArchive::local_header_position(const ZipEntry &entry) const
{
    return VolumeSet::position(entry.disk, entry.local_offset + static_cast<uint64_t>(m_shift));
}

// ---- the central directory ------------------------------------------------------------------

bool ZipArchive::parse_entry(const uint8_t *fixed, BufferedReader &reader, ZipEntry &e)
{
    size_t name_len = get16(fixed + central::name_len);
    size_t extra_len = get16(fixed + central::extra_len);
    size_t comment_len = get16(fixed + central::comment_len);
    size_t variable = name_len + extra_len + comment_len;
    // The record is kept without its signature: first the rest of the fixed header, then name,
    // extra field and comment as they stand in the archive.
    e.record.assign(fixed + 4, fixed + kCentralSize);
    e.record.resize(e.record.size() + variable);
    // Takes exactly the variable part, which leaves the reader at the next header;
    // read_directory() relies on that.
    if (reader.read(e.record.data() + (kCentralSize - 4), variable) != variable)
        return false;

    e.host = fixed[central::made_by + 1];
    e.flags = get16(fixed + central::flags);
    e.method = get16(fixed + central::method);
    e.dos_time = get16(fixed + central::time);
    e.dos_date = get16(fixed + central::date);
    e.crc = get32(fixed + central::crc);
    // All ones in a size, the offset or the disk number is a placeholder that the zip64 extra
    // field may replace below.
    e.csize = get32(fixed + central::csize);
    e.usize = get32(fixed + central::usize);
    e.disk = get16(fixed + central::disk);
    e.external = get32(fixed + central::external);
    e.local_offset = get32(fixed + central::offset);
    // The caller reuses one ZipEntry, so the last entry's time must go; zero also means below that
    // no time has been found yet.
    e.mtime = FILETIME{};

    const uint8_t *rec = e.record.data();
    const size_t base = kCentralSize - 4;  // where the name starts in `record`
    e.stored_name.assign(reinterpret_cast<const char *>(rec + base), name_len);

    std::string unicode_path;
    bool have_unicode_path = false;
    const uint8_t *x = rec + base + name_len;
    size_t left = extra_len;
    // Each block has a 2-byte id, a 2-byte size and then its data; fewer than 4 bytes cannot hold
    // a block.
    while (left >= 4) {
        uint16_t id = get16(x);
        size_t size = get16(x + 2);
        if (size > left - 4)
            break;  // a damaged extra field: ignore the rest
        const uint8_t *d = x + 4;
        if (id == kExtraZip64) {
            // The field holds values only for placeholders, in this fixed order, so `at` moves on
            // only when one is taken. If just the packed size and the offset are all ones, the
            // packed size is at 0 and the offset at 8. The tests read `fixed`, which still has the
            // placeholders.
            size_t at = 0;
            if (get32(fixed + central::usize) == 0xFFFFFFFF && at + 8 <= size) {
                e.usize = get64(d + at);
                at += 8;
            }
            if (get32(fixed + central::csize) == 0xFFFFFFFF && at + 8 <= size) {
                e.csize = get64(d + at);
                at += 8;
            }
            if (get32(fixed + central::offset) == 0xFFFFFFFF && at + 8 <= size) {
                e.local_offset = get64(d + at);
                at += 8;
            }
            if (get16(fixed + central::disk) == 0xFFFF && at + 4 <= size)
                e.disk = get32(d + at);
        } else if (id == kExtraTimestamp && size >= 5 && (d[0] & 1)) {
            // The value is signed, so times before 1970 work. It overwrites an NTFS time found
            // earlier, and the NTFS branch yields to a time already set, so this one wins in
            // either order.
            e.mtime = unix_to_filetime(static_cast<int32_t>(get32(d + 1)));
        } else if (id == kExtraNtfs && size >= 32 && filetime_ticks(e.mtime) == 0) {
            // 4 reserved bytes, then tagged blocks; tag 1 holds three FILETIMEs.
            size_t at = 4;
            while (at + 4 <= size) {
                uint16_t tag = get16(d + at);
                size_t tag_size = get16(d + at + 2);
                if (at + 4 + tag_size > size)
                    break;
                // Only the first of the three times, the last modification, is taken.
                if (tag == 1 && tag_size >= 24) {
                    e.mtime.dwLowDateTime = get32(d + at + 4);
                    e.mtime.dwHighDateTime = get32(d + at + 8);
                }
                at += 4 + tag_size;
            }
        } else if (id == kExtraUnicodePath && size >= 5 && d[0] == 1) {
            uint32_t crc = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef *>(e.stored_name.data()), static_cast<uInt>(name_len)));
            // The block carries the CRC of the name it was made for. A mismatch means the entry
            // was renamed without updating the block, so it is ignored.
            if (crc == get32(d + 1)) {
                unicode_path.assign(reinterpret_cast<const char *>(d + 5), size - 5);
                have_unicode_path = true;
            }
        }
        x += 4 + size;
        // Cannot wrap, since size was checked against left - 4 above.
        left -= 4 + size;
    }

    // Put zip64 values into the copy of the header where they fit in 32 bits.
    uint8_t *patch = e.record.data() - 4;  // so the central:: offsets apply
    // A value that does not fit keeps the all-ones placeholder in the record; only the entry's own
    // field then has the real number.
    if (get32(fixed + central::usize) == 0xFFFFFFFF && e.usize < 0xFFFFFFFF)
        put32(patch + central::usize, static_cast<uint32_t>(e.usize));
    if (get32(fixed + central::csize) == 0xFFFFFFFF && e.csize < 0xFFFFFFFF)
        put32(patch + central::csize, static_cast<uint32_t>(e.csize));
    if (get32(fixed + central::offset) == 0xFFFFFFFF && e.local_offset < 0xFFFFFFFF)
        put32(patch + central::offset, static_cast<uint32_t>(e.local_offset));
    if (get16(fixed + central::disk) == 0xFFFF && e.disk < 0xFFFF)
        put16(patch + central::disk, static_cast<uint16_t>(e.disk));

    // The name in ANSI (see names.h for the rules).
    bool lossless = true;
    std::string converted;
    // The sources are tried from the surest to the weakest. A name flagged as UTF-8 is taken even
    // if some characters have no ANSI form, but the Unicode path field is used only when it
    // converts without loss.
    if ((e.flags & kUtf8Names) && utf8_to_ansi(e.stored_name, converted, lossless)) {
        e.name = converted;
    } else if (have_unicode_path && utf8_to_ansi(unicode_path, converted, lossless) && lossless) {
        e.name = converted;
    } else if (dos_family(e.host)) {
        // Comes before the UTF-8 guess, so an unflagged name from a DOS-like host is read as OEM
        // even if its bytes would pass for UTF-8.
        e.name = oem_to_ansi(e.stored_name);
    } else if (looks_like_utf8(e.stored_name) && utf8_to_ansi(e.stored_name, converted, lossless)) {
        e.name = converted;
    } else {
        e.name = e.stored_name;
    }
    // A NUL inside a stored name would cut it short in every C string that follows.
    size_t nul = e.name.find('\0');
    if (nul != std::string::npos)
        e.name.resize(nul);

    // The DOS time in the header is the last resort, used when no extra field gave a time.
    if (filetime_ticks(e.mtime) == 0)
        dos_to_filetime(e.dos_date, e.dos_time, e.mtime);
    return true;
}

// Walks the central directory in order and hands each entry to `each`, which can return false to
// end the walk; that still gives CY_OK. The same ZipEntry is refilled for the next record, so the
// callback must copy or move out what it wants to keep. On an error the entries already handed
// over stay with the caller.
int ZipArchive::read_directory(const std::function<bool(ZipEntry &)> &each, std::string &detail)
{
    // Reads through the volume set, so a directory that goes on in the next volume needs no
    // special care here.
    BufferedReader reader(m_volumes);
    reader.seek(VolumeSet::position(m_cd_disk, m_cd_offset + static_cast<uint64_t>(m_shift)));
    ZipEntry entry;
    for (uint64_t i = 0; i < m_entries; ++i) {
        uint8_t fixed[kCentralSize];
        size_t got = reader.read(fixed, sizeof fixed);
        if (got == sizeof fixed && get32(fixed) == kCentralSignature && parse_entry(fixed, reader, entry)) {
            if (!each(entry))
                return CY_OK;
            continue;
        }
        // Asked first, because a read cut short by an absent volume looks just like a damaged
        // record.
        if (m_volumes.missing_volume()) {
            detail = msg(IDS_MISSING_VOLUME, m_volumes.missing_name());
            return CY_UNEXPECTED_END;
        }
        // Counts from 1 for the reader: a failure at i = 4 of 10 names entry 5 of 10.
        detail = msg(IDS_ZIP_BAD_DIRECTORY, i + 1, m_entries);
        return CY_BAD_ARCHIVE;
    }
    return CY_OK;
}

}  // namespace cy32
