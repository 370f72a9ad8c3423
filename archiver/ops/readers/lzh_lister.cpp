/* LZH lister: header levels 0, 1 and 2.
 *
 * Levels 0 and 1 (header length = byte 0 + 2; 8-bit sum of bytes 2 .. length-1 in byte 1):
 *   2  5  method "-lh5-"          15  4  DOS time and date
 *   7  4  packed size             19  1  DOS attributes
 *  11  4  original size           20  1  level
 *  21  1  name length n           22  n  name
 *  then, when the header has room: data CRC-16 (2), OS id (1); level 1 ends with the size of
 *  the first extended header (2), and its packed size counts the extended headers.
 * Level 2 (header length = 16-bit at 0, extended headers inside it):
 *   2  5  method                  15  4  Unix time
 *   7  4  packed size             20  1  level
 *  11  4  original size           21  2  data CRC-16
 *  23  1  OS id                   24  2  size of the first extended header
 * Extended header: type (1), data, size of the next (2); its size counts all three.
 * Types: 0 common (header CRC), 1 file name, 2 folder name (0xFF separators), 0x40 DOS
 * attributes (taken only from MS-DOS archives), 0x42 64-bit packed and original sizes (files of
 * 4 GB and more), 0x54 Unix time (kept beside the DOS time of a
 * level-1 header; the row shows the DOS time).
 *
 * A header that does not parse ends the listing; the rows before it stand. */
#include "reader_util.h"

#include <cstring>
#include <vector>

namespace lzh_header {
const int fixed = 21;
const int method = 2, packed = 7, original = 11, stamp = 15, attribute = 19, level = 20, name_len = 21, name = 22;
const int l2_crc = 21, l2_os = 23, l2_first_ext = 24, l2_min = 26;
const int ext_common = 0, ext_name = 1, ext_folder = 2, ext_attributes = 0x40, ext_sizes64 = 0x42,
          ext_unix_time = 0x54;
}  // namespace lzh_header

namespace {

enum lzh_parse { lzh_parsed, lzh_end, lzh_bad };

struct lzh_sizes64 {
    bool present = false;
    uint64_t packed = 0, original = 0;
};

struct lzh_entry {
    archive_row row;
    uint64_t next;   /* offset of the next header */
};

/* '/' for every separator LZH writers use. */
void lzh_separators(std::string &s)
{
    for (char &c : s)
        if (static_cast<unsigned char>(c) == 0xFF || c == '\\')
            c = '/';
}

/* Walks a chain of extended headers in [at, limit), the first of size `size`; false when one
 * runs past the limit. *total gets the chain's length. */
bool lzh_walk_extended(byte_source &src, uint64_t at, uint64_t limit, unsigned size, std::string &file,
                       std::string &folder, bool &has_common, unsigned &dos_attr, bool &has_attr,
                       int64_t *unix_time /* OUT */, lzh_sizes64 *sizes /* OUT */, uint64_t *total /* OUT */)
{
    uint64_t start = at;
    namespace h = lzh_header;
    std::vector<unsigned char> ext;
    while (size != 0) {
        if (size < 3 || at + size > limit)
            return false;
        ext.resize(size);
        if (!read_exact(src, at, ext.data(), size))
            return false;
        const char *data = reinterpret_cast<const char *>(ext.data() + 1);
        size_t data_len = size - 3;
        switch (ext[0]) {
        case h::ext_common: has_common = true; break;
        case h::ext_name: file.assign(data, data_len); break;
        case h::ext_folder: folder.assign(data, data_len); break;
        case h::ext_attributes:
            if (data_len >= 2) {
                dos_attr = get_le16(ext.data() + 1);
                has_attr = true;
            }
            break;
        case h::ext_sizes64:
            if (data_len >= 16) {
                sizes->present = true;
                sizes->packed = get_le32(ext.data() + 1) | static_cast<uint64_t>(get_le32(ext.data() + 5)) << 32;
                sizes->original = get_le32(ext.data() + 9) | static_cast<uint64_t>(get_le32(ext.data() + 13)) << 32;
                if ((sizes->packed | sizes->original) >> 62)
                    return false;   /* no file is that large: a damaged header */
            }
            break;
        case h::ext_unix_time:
            if (data_len >= 4)
                *unix_time = get_le32(ext.data() + 1);
            break;
        default: break;   /* Unix mode, owner, ... : not shown */
        }
        at += size;
        size = get_le16(ext.data() + size - 2);
    }
    *total = at - start;
    return true;
}

/* Joins folder and file name as the row shows them. A symbolic link of LHa for Unix stores
 * "name|target": the row shows the name. */
std::string lzh_join(std::string folder, std::string file)
{
    lzh_separators(folder);
    lzh_separators(file);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string name = folder + file;
    size_t bar = name.find('|');
    if (bar != std::string::npos)
        name.erase(bar);
    return name;
}

lzh_parse parse_level01(byte_source &src, uint64_t pos, const unsigned char *fixed, lzh_entry *out)
{
    namespace h = lzh_header;
    unsigned length = fixed[0] + 2u;
    if (length < 22)
        return lzh_bad;
    unsigned char hdr[257 + 2];
    if (!read_exact(src, pos, hdr, length))
        return lzh_bad;
    unsigned sum = 0;
    for (unsigned i = 2; i < length; i++)
        sum += hdr[i];
    if ((sum & 0xFF) != hdr[1])
        return lzh_bad;
    unsigned name_len = hdr[h::name_len];
    /* Level 1 may carry the name in an extended header only (folders of Unix LHa). */
    if ((name_len == 0 && hdr[h::level] == 0) || h::name + name_len > length)
        return lzh_bad;
    archive_row &row = out->row;
    int level = hdr[h::level];
    unsigned rest = length - name_len;   /* 22 + what follows the name */
    if (rest < 24 || (level == 1 && rest < 27))
        level = 0;   /* too short for the CRC (or for level 1's extended-header size): read as level 0 */
    std::string file(reinterpret_cast<const char *>(hdr + h::name), name_len);
    if (rest >= 24)
        row.crc = get_le16(hdr + h::name + name_len);
    if (rest > 24)
        row.os_id = static_cast<char>(hdr[h::name + name_len + 2]);
    row.time_kind = row_time_dos;
    row.dos_time = get_le16(hdr + h::stamp);
    row.dos_date = get_le16(hdr + h::stamp + 2);
    if (hdr[h::attribute])
        row.attributes = hdr[h::attribute];
    uint64_t packed = get_le32(hdr + h::packed);
    uint64_t data = pos + length;
    std::string folder;
    if (level == 1) {
        bool has_common = false, has_attr = false;
        unsigned dos_attr = 0;
        /* The extended headers count in the packed size: they may not run beyond it. */
        uint64_t limit = data + packed;
        std::string ext_file;
        uint64_t ext_len = 0;
        lzh_sizes64 sizes;
        if (!lzh_walk_extended(src, data, limit, get_le16(hdr + length - 2), ext_file, folder, has_common, dos_attr,
                               has_attr, &row.unix_time, &sizes, &ext_len))
            return lzh_bad;
        if (!ext_file.empty())
            file = ext_file;
        if (has_attr && row.os_id == 'M')
            row.attributes = dos_attr ? dos_attr : 128;
        packed -= ext_len;
        data += ext_len;
        if (sizes.present) {
            packed = sizes.packed;
            row.size = static_cast<int64_t>(sizes.original);
        }
    }
    row.name = lzh_join(folder, file);
    row.header_level = level;
    row.packed = static_cast<int64_t>(packed);
    out->next = data + packed;
    row.data_offset = data;
    return lzh_parsed;
}

lzh_parse parse_level2(byte_source &src, uint64_t pos, const unsigned char *fixed, lzh_entry *out)
{
    namespace h = lzh_header;
    unsigned length = get_le16(fixed);
    if (length < static_cast<unsigned>(h::l2_min) || pos + length > src.size())
        return lzh_bad;
    unsigned char tail[5];
    if (!read_exact(src, pos + h::l2_crc, tail, 5))
        return lzh_bad;
    archive_row &row = out->row;
    row.crc = get_le16(tail);
    row.os_id = static_cast<char>(tail[2]);
    std::string file, folder;
    bool has_common = false, has_attr = false;
    unsigned dos_attr = 0;
    uint64_t ext_len = 0;
    int64_t ext_time = 0;
    lzh_sizes64 sizes;
    if (!lzh_walk_extended(src, pos + h::l2_first_ext + 2, pos + length, get_le16(tail + 3), file, folder,
                           has_common, dos_attr, has_attr, &ext_time, &sizes, &ext_len) ||
        !has_common)
        return lzh_bad;
    if (has_attr && row.os_id == 'M')
        row.attributes = dos_attr ? dos_attr : 128;
    row.name = lzh_join(folder, file);
    row.time_kind = row_time_unix;
    row.unix_time = get_le32(fixed + h::stamp);
    row.header_level = 2;
    uint64_t packed = get_le32(fixed + h::packed);
    if (sizes.present) {
        packed = sizes.packed;
        row.size = static_cast<int64_t>(sizes.original);
    }
    row.packed = static_cast<int64_t>(packed);
    row.data_offset = pos + length;
    out->next = pos + length + packed;
    return lzh_parsed;
}

/* The header at pos. */
lzh_parse parse_lzh_header(byte_source &src, uint64_t pos, lzh_entry *out)
{
    namespace h = lzh_header;
    unsigned char fixed[h::fixed];
    int64_t got = src.read_at(pos, fixed, h::fixed);
    if (got >= 1 && fixed[0] == 0)
        return lzh_end;
    if (got != h::fixed)
        return lzh_bad;
    const unsigned char *m = fixed + h::method;
    if (m[0] != '-' || m[1] == '-' || m[2] == '-' || m[3] == '-' || m[4] != '-')
        return lzh_bad;
    *out = lzh_entry();
    archive_row &row = out->row;
    memcpy(row.method, m, 5);
    row.method[5] = 0;
    row.folder = memcmp(m, "-lhd-", 5) == 0;
    row.size = get_le32(fixed + h::original);
    row.name_is_oem = true;
    row.header_offset = pos;
    switch (fixed[h::level]) {
    case 0:
    case 1: return parse_level01(src, pos, fixed, out);
    case 2: return parse_level2(src, pos, fixed, out);
    default: return lzh_bad;
    }
}

}  // namespace

/**********************************************************************
 * lzh_find_header
 *
 * Looks for '-' 'l' x x '-' from the start; the header starts two bytes before it and must
 * parse, else the search goes on one byte after the '-'. limit 0 searches the whole file.
 */
bool lzh_find_header(byte_source &src, uint64_t limit, uint64_t *offset)
{
    uint64_t size = src.size();
    uint64_t end = limit && limit < size ? limit : size;
    const size_t chunk = 64 * 1024;
    std::vector<unsigned char> buf;
    for (uint64_t base = 0; base + 5 <= end;) {
        size_t n = static_cast<size_t>(end - base < chunk + 4 ? end - base : chunk + 4);
        buf.resize(n);
        if (!read_exact(src, base, buf.data(), n))
            return false;
        for (size_t i = 0; i + 5 <= n; i++) {
            if (buf[i] != '-' || buf[i + 1] != 'l' || buf[i + 4] != '-' || base + i < 2)
                continue;
            lzh_entry e;
            if (parse_lzh_header(src, base + i - 2, &e) == lzh_parsed) {
                *offset = base + i - 2;
                return true;
            }
        }
        base += n - 4;
        if (n < chunk + 4)
            break;
    }
    return false;
}

/**********************************************************************
 * list_lzh
 */
lister_result list_lzh(byte_source &src, const lister_io &io)
{
    lister_result r;
    uint64_t pos;
    if (!lzh_find_header(src, 0, &pos))
        return lister_fail(r, MSG_NOT_AN_ARCHIVE);
    for (;;) {
        lzh_entry e;
        lzh_parse p = parse_lzh_header(src, pos, &e);
        if (p == lzh_end)
            break;
        if (p == lzh_bad) {
            r.ended_early = true;
            break;
        }
        if (!lister_emit(io, r, e.row))
            return r;
        pos = e.next;
        if (io.progress)
            io.progress(io.ctx, pos < src.size() ? pos : src.size(), src.size());
        if (pos >= src.size())
            break;
    }
    r.end_offset = pos;
    return r;
}
