// Zip output: one temporary, or the parts of a spanned set (see volume_writer.h).
#include "volume_writer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cy32_api.h"
#include "messages.h"

namespace cy32 {

namespace {

// Writes zip output either to one temporary file or to a series of parts. Each part grows under a
// temporary name and gets its final name only when closed: next_part renames full ones to .zNN,
// and finish renames the last one to the archive's name. An open call comes first, then records
// and data, then finish; abandon deletes what was made unless the output has been marked as kept.
// The first failure is remembered and makes finish refuse.
const uint32_t kSplitSignature = 0x08074b50;    // first bytes of part 1 of a split set
const uint32_t kOneSegmentMarker = 0x30304b50;  // "PK00": a set that needed one part only

void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string lower(std::string s)
{
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// The archive's name without its extension (where the part suffixes go).
std::string part_base(const std::string &archive)
{
    // A dot counts only after the last separator, so "a.b\name" keeps its whole text.
    size_t dot = archive.find_last_of('.');
    size_t sep = archive.find_last_of("\\/");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        return archive.substr(0, dot);
    return archive;
}

// The number of a part suffix ("z01" -> 1), or 0 when `ext` is not one.
uint32_t part_number(const std::string &ext)
{
    // Two digits at least are required: "z1" gives 0, and so does "zip", whose second letter is no
    // digit.
    if (ext.size() < 3 || (ext[0] != 'z' && ext[0] != 'Z'))
        return 0;
    uint32_t n = 0;
    for (size_t i = 1; i < ext.size(); ++i) {
        // Checking n before the multiplication keeps it at 1000009 or less, so it can't overflow.
        if (ext[i] < '0' || ext[i] > '9' || n > 100000)
            return 0;
        n = n * 10 + static_cast<uint32_t>(ext[i] - '0');
    }
    return n;
}

}  // namespace

bool create_temp(OutFile &out, const std::string &dir, std::string &path)
{
    // The counter outlives the call, so successive calls try different names even within one clock
    // tick.
    static unsigned counter = 0;
    unsigned seed = GetCurrentProcessId() * 7919u + GetTickCount();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "cy%06x.tmp", (seed + ++counter * 2654435761u) & 0xFFFFFF);
        path = dir + "\\" + leaf;
        if (out.create(path, true))
            return true;
        // Only a name collision is worth another try; any other error would likely repeat for
        // every name.
        if (out.last_error() != ERROR_FILE_EXISTS && out.last_error() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool VolumeWriter::fail(int code, const std::string &text)
{
    // Keeps the first failure, since later ones are often its consequences. The result is always
    // false so that callers can return it directly.
    if (m_code == 0) {
        m_code = code;
        m_text = text;
    }
    return false;
}

bool VolumeWriter::fail_write()
{
    DWORD err = m_out.last_error();
    if (m_spanned && is_disk_full(err))
        return fail(CY_WRITE_ERROR, msg(IDS_DISK_FULL_WRITING, m_temp));
    return fail(CY_WRITE_ERROR, msg(IDS_WRITE_FAILED, m_temp, system_message(err)));
}

bool VolumeWriter::open_single(const std::string &dir)
{
    m_dir = dir;
    if (!create_temp(m_out, dir, m_temp)) {
        // create_temp leaves the last name it tried in the path. Clearing it keeps abandon from
        // deleting a file that belongs to someone else.
        m_temp.clear();
        return fail(CY_WRITE_ERROR, msg(IDS_CANNOT_MAKE_TEMP, dir, system_message(m_out.last_error())));
    }
    m_limit = UINT64_MAX;
    return true;
}

bool VolumeWriter::open_spanned(const std::string &archive, uint64_t volume_size, bool wipe, NextDisk next_disk)
{
    m_spanned = true;
    m_archive = archive;
    size_t sep = archive.find_last_of("\\/");
    m_dir = sep == std::string::npos ? std::string(".") : archive.substr(0, sep);
    // 0 is kept as it is, because start_part reads it as "use the free space of the disk".
    m_volume = volume_size == 0 ? 0 : std::max(volume_size, kMinVolume);
    m_next_disk = std::move(next_disk);
    // "name.z01" as the archive would be its own first part.
    std::string leaf = archive.substr(sep == std::string::npos ? 0 : sep + 1);
    size_t dot = leaf.find_last_of('.');
    // Part 1 of such an archive would get the same name, and the final rename in finish would
    // replace it.
    if (dot != std::string::npos && part_number(leaf.substr(dot + 1)) != 0)
        return fail(CY_BAD_REQUEST, msg(IDS_SPAN_NAME, leaf));
    if (wipe)
        delete_stale_parts(0);
    m_disk = 0;
    return start_part();
}

std::string VolumeWriter::part_name(uint32_t disk) const
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".z%02u", static_cast<unsigned>(disk + 1));
    return part_base(m_archive) + suffix;
}

// Parts of an earlier set under the same name, from part `from_disk` + 1 on. Nothing else
// in the folder is touched.
void VolumeWriter::delete_stale_parts(uint32_t from_disk)
{
    // The pattern also finds "name.zip", but part_number gives 0 for it, so the archive survives.
    // The stem is compared again because Windows can match a wildcard against a file's short name
    // too. Deleting waits until the search is closed, so the folder doesn't change during the
    // listing.
    std::string base = part_base(m_archive);
    size_t sep = base.find_last_of("\\/");
    std::string stem = lower(base.substr(sep == std::string::npos ? 0 : sep + 1));
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((base + ".z*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> doomed;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string leaf = fd.cFileName;
        size_t dot = leaf.find_last_of('.');
        if (dot == std::string::npos || lower(leaf.substr(0, dot)) != stem)
            continue;
        uint32_t n = part_number(leaf.substr(dot + 1));
        // Part numbers start at 1 and disks at 0: with from_disk 1, "z01" stays while "z02" and
        // later go.
        if (n != 0 && n > from_disk)
            doomed.push_back(m_dir + "\\" + leaf);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    for (const std::string &path : doomed)
        DeleteFileA(path.c_str());
}

bool VolumeWriter::start_part()
{
    if (!create_temp(m_out, m_dir, m_temp)) {
        m_temp.clear();
        return fail(CY_WRITE_ERROR, msg(IDS_CANNOT_MAKE_TEMP, m_dir, system_message(m_out.last_error())));
    }
    m_limit = m_volume;
    if (m_limit == 0) {
        // A removable disk: this part takes what the disk has free.
        ULARGE_INTEGER avail;
        m_limit = GetDiskFreeSpaceExA((m_dir + "\\").c_str(), &avail, nullptr, nullptr) ? avail.QuadPart : kMinVolume;
        m_limit = std::max(m_limit, kMinVolume);
    }
    // The signature takes the first 4 bytes of part 1 and counts against its limit. finish
    // overwrites it if no second part follows.
    if (m_disk == 0) {
        uint8_t sig[4];
        put32(sig, kSplitSignature);
        if (!m_out.write(sig, sizeof sig))
            return fail_write();
    }
    return true;
}

// Closes the current part, gives it its final name and starts the next. The close must come before
// the rename, and the part is listed in m_parts before anything else can fail, so abandon can
// still delete it.
bool VolumeWriter::next_part()
{
    if (!m_out.close())
        return fail_write();
    std::string name = part_name(m_disk);
    if (!MoveFileExA(m_temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DWORD err = GetLastError();
        return fail(CY_WRITE_ERROR, msg(IDS_CANNOT_CREATE, name, system_message(err)));
    }
    m_parts.push_back(name);
    m_temp.clear();
    if (m_disk + 1 >= kMaxParts)
        return fail(CY_UNSUPPORTED, msg(IDS_SPAN_TOO_MANY, kMaxParts));
    // The callback gets the next part's number counted from 1: while m_disk is 0, it is asked for
    // part 2.
    DiskAnswer answer = m_next_disk ? m_next_disk(m_disk + 2) : DiskAnswer::go_on;
    if (answer == DiskAnswer::stop)
        return fail(CY_STOPPED, message_text(IDS_STOPPED));
    ++m_disk;
    // m_disk has already moved on, so only leftovers numbered from the coming part upwards are
    // deleted, not the parts just written.
    if (answer == DiskAnswer::wipe)
        delete_stale_parts(m_disk);
    return start_part();
}

uint64_t VolumeWriter::room() const
{
    uint64_t used = m_out.position();
    // Tested first because the unsigned subtraction would wrap to a huge value once the position
    // passed the limit.
    return used >= m_limit ? 0 : m_limit - used;
}

WritePos VolumeWriter::position() const
{
    WritePos p;
    p.disk = m_disk;
    p.offset = m_out.position();
    return p;
}

// Makes sure n bytes fit in the current part, moving to a new one if needed, so that a record is
// never split.
bool VolumeWriter::make_room(size_t n)
{
    if (!is_open())
        return fail(CY_WRITE_ERROR, message_text(IDS_NO_OUTPUT));
    if (room() >= n)
        return true;
    // A record larger than a whole part cannot be placed anywhere.
    if (m_out.position() <= (m_disk == 0 ? 4u : 0u))
        return fail(CY_UNSUPPORTED, message_text(IDS_SPAN_RECORD));
    return next_part() && (room() >= n || fail(CY_UNSUPPORTED, message_text(IDS_SPAN_RECORD)));
}

bool VolumeWriter::write_record(const void *data, size_t n, WritePos *at)
{
    if (m_spanned && !make_room(n))
        return false;
    // Taken after make_room, which may have switched parts, so it names the disk and offset where
    // the record really starts.
    if (at)
        *at = position();
    return m_out.write(data, n) || fail_write();
}

// Unlike write_record, this may split the bytes across parts. With 10 bytes of room and 25 to
// write, 10 go here and 15 into the next part.
bool VolumeWriter::write_data(const void *data, size_t n)
{
    auto *p = static_cast<const uint8_t *>(data);
    while (n > 0) {
        if (m_spanned && room() == 0 && !next_part())
            return false;
        size_t take = m_spanned ? static_cast<size_t>(std::min<uint64_t>(n, room())) : n;
        if (!m_out.write(p, take))
            return fail_write();
        p += take;
        n -= take;
    }
    return true;
}

bool VolumeWriter::truncate_to(const WritePos &pos)
{
    if (!can_truncate_to(pos))
        return fail(CY_WRITE_ERROR, msg(IDS_WRITE_FAILED_SHORT, m_temp));
    return m_out.truncate_to(pos.offset) || fail_write();
}

bool VolumeWriter::finish()
{
    if (m_code != 0)
        return false;
    // Still on disk 0 means the set needed one part only, so the split signature at offset 0 gives
    // way to the one-segment marker.
    if (m_spanned && m_disk == 0) {
        uint8_t marker[4];
        put32(marker, kOneSegmentMarker);
        if (!m_out.overwrite_at(0, marker, sizeof marker))
            return fail_write();
    }
    if (!m_out.close())
        return fail_write();
    // A single output stays under its temporary name, and abandon would still delete it until
    // release is called.
    if (!m_spanned)
        return true;
    if (!MoveFileExA(m_temp.c_str(), m_archive.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DWORD err = GetLastError();
        return fail(CY_WRITE_ERROR, msg(IDS_CANNOT_REPLACE, m_archive, system_message(err)));
    }
    m_temp.clear();
    m_kept = true;
    return true;
}

// From here on abandon does nothing, so the file stays on disk.
void VolumeWriter::release()
{
    m_kept = true;
}

void VolumeWriter::abandon()
{
    if (m_kept)
        return;
    // Closed first, since Windows normally refuses to delete a file that is still open.
    m_out.close();
    if (!m_temp.empty())
        DeleteFileA(m_temp.c_str());
    m_temp.clear();
    for (const std::string &part : m_parts)
        DeleteFileA(part.c_str());
    m_parts.clear();
}

}  // namespace cy32
