/* ARJ multivolume sets: "NAME.ARJ" continued in "NAME.A01", "NAME.A02", ... while a volume's
 * main header says it continues (flag 0x04). A file split over volumes is packed piece by piece:
 * the piece a volume starts with is flagged as continued (0x08), has its own sizes and CRC-32,
 * and flags 0x04 again when it goes on into the volume after. */
#include "arj.h"

#include <cstdio>

namespace {

const unsigned kId = 0xEA60, kMaxBasic = 2600;
const unsigned kFlagVolume = 0x04, kFlagContinued = 0x08;

unsigned le16(const unsigned char *p) { return unsigned(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

/* The header at *pos: its basic header into basic (size *n), *pos moved past its CRC and
 * extended headers. False when it is not a header or is the end marker. */
bool read_header(byte_source &src, uint64_t *pos, std::vector<unsigned char> *basic)
{
    unsigned char head[4];
    if (!read_exact(src, *pos, head, 4) || le16(head) != kId)
        return false;
    unsigned n = le16(head + 2);
    if (n == 0 || n > kMaxBasic)
        return false;
    basic->resize(n);
    if (!read_exact(src, *pos + 4, basic->data(), n))
        return false;
    uint64_t at = *pos + 4 + n + 4;
    for (int extended = 0; extended < 64; extended++) {
        unsigned char size[2];
        if (!read_exact(src, at, size, 2))
            return false;
        at += 2;
        if (le16(size) == 0) {
            *pos = at;
            return true;
        }
        at += le16(size) + 4;
    }
    return false;
}

/* The main header's flags, and where the first entry's header starts. */
bool main_header(byte_source &src, unsigned *flags, uint64_t *first_entry)
{
    std::vector<unsigned char> basic;
    uint64_t pos;
    if (!arj_find_main_header(src, 0, &pos) || !read_header(src, &pos, &basic) || basic.size() < 5)
        return false;
    *flags = basic[4];
    *first_entry = pos;
    return true;
}

}  // namespace

bool arj_volume_continues(byte_source &src)
{
    unsigned flags;
    uint64_t first;
    return main_header(src, &flags, &first) && (flags & kFlagVolume);
}

std::string arj_volume_name(const std::string &first, int n)
{
    size_t slash = first.find_last_of("\\/:");
    size_t dot = first.rfind('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? first.substr(0, dot) : first;
    char ext[8];
    snprintf(ext, sizeof ext, ".A%02d", n);
    return stem + ext;
}

bool arj_continued_part(byte_source &src, archive_row *row)
{
    unsigned main_flags;
    uint64_t pos;
    std::vector<unsigned char> b;
    if (!main_header(src, &main_flags, &pos))
        return false;
    uint64_t header_at = pos;
    if (!read_header(src, &pos, &b) || b.size() < 30 || !(b[4] & kFlagContinued))
        return false;
    unsigned first = b[0];
    row->name.clear();
    for (size_t i = first; i < b.size() && b[i]; i++)
        row->name += char(b[i]);
    row->name_is_oem = true;
    row->encrypted = (b[4] & 0x01) != 0;
    row->volume = (b[4] & kFlagVolume) != 0;
    row->folder = false;
    snprintf(row->method, sizeof row->method, "%u", b[5]);
    row->packed = le32(&b[12]);
    row->size = le32(&b[16]);
    row->crc = le32(&b[20]);
    row->header_offset = header_at;
    row->data_offset = pos;
    return true;
}

std::vector<std::string> arj_later_volumes(const std::string &archive)
{
    std::vector<std::string> later;
    archive_file file;
    if (!file.open(archive) || !arj_volume_continues(file.source()))
        return later;
    for (int n = 1; n <= 99; n++) {
        later.push_back(arj_volume_name(archive, n));
        if (!file.open(later.back())) {
            say("Volume %s is missing", later.back().c_str());
            later.pop_back();   /* the pieces it held are reported damaged */
            break;
        }
        if (!arj_volume_continues(file.source()))
            break;
    }
    return later;
}
