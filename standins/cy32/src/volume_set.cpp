// Zip volumes (see volume_set.h).
#include "volume_set.h"

#include <cstdio>

namespace cy32 {

namespace {
// Serves reads at packed positions from a split set as if its volumes were one run of bytes.
// read_at unpacks the disk and offset and walks forward across volume ends, getting each file from
// volume(), which opens it on first use and caches it. set_last_disk has to be right before other
// volumes are read, since that number decides which disk is the archive itself.
const uint64_t kOffsetMask = (1ull << 40) - 1;
}

bool VolumeSet::open(const std::string &archive)
{
    m_archive = archive;
    m_last = std::make_unique<InFile>();
    return m_last->open(archive);
}

std::string VolumeSet::volume_name(uint32_t disk) const
{
    if (disk == m_last_disk)
        return m_archive;
    std::string base = m_archive;
    size_t dot = base.find_last_of('.');
    size_t sep = base.find_last_of("\\/");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        base.resize(dot);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".z%02u", static_cast<unsigned>(disk + 1));
    return base + suffix;
}

InFile *VolumeSet::volume(uint32_t disk)
{
    if (disk == m_last_disk)
        return m_last.get();
    if (disk > m_last_disk)
        return nullptr;
    if (m_volumes.size() <= disk) {
        m_volumes.resize(disk + 1);
        m_asked.resize(disk + 1, false);
    }
    if (m_volumes[disk])
        return m_volumes[disk].get();
    auto file = std::make_unique<InFile>();
    std::string name = volume_name(disk);
    bool opened = file->open(name);
    // Marked before asking, so a later read retries the open quietly but doesn't prompt again for
    // this disk.
    if (!opened && !m_asked[disk]) {
        m_asked[disk] = true;
        if (m_reporter.ask_volume(static_cast<int>(disk + 1), name))
            opened = file->open(name);
    }
    if (!opened) {
        m_missing = true;
        m_missing_name = name;
        return nullptr;
    }
    m_volumes[disk] = std::move(file);
    return m_volumes[disk].get();
}

size_t VolumeSet::read_at(uint64_t pos, void *buffer, size_t n)
{
    uint32_t disk = static_cast<uint32_t>(pos >> 40);
    uint64_t offset = pos & kOffsetMask;
    auto *out = static_cast<uint8_t *>(buffer);
    size_t total = 0;
    while (total < n) {
        InFile *file = volume(disk);
        if (!file)
            break;
        if (offset >= file->size()) {
            // Past this volume's end: the run goes on in the next one.
            if (disk >= m_last_disk)
                break;
            // Offset 130 in a 100-byte volume becomes offset 30 of the next. An offset equal to
            // the size also moves on, to byte 0.
            offset -= file->size();
            ++disk;
            continue;
        }
        size_t got = file->read_at(offset, out + total, n - total);
        // Ends with a short count; callers compare it with n.
        if (got == 0)
            break;
        total += got;
        offset += got;
    }
    return total;
}

}  // namespace cy32
