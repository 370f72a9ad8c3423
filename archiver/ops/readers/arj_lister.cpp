/* ARJ lister. Every header, the main header first, then one per entry:
 *
 *   0  2  id 0xEA60
 *   2  2  basic-header size (0 = end of archive; at most 2600)
 *   4  n  basic header:
 *           0  1  first-header size (the name starts there)
 *           3  1  host OS: 0 MS-DOS, 2 Unix, 5 OS/2, 10 Windows 95, 11 Windows NT
 *           4  1  flags: 0x01 garbled, 0x04 continues in the next volume,
 *                        0x08 continued from the previous volume
 *           5  1  method
 *           6  1  file type (3 = folder)
 *           8  4  DOS time and date (Unix hosts: seconds since 1970)
 *          12  4  packed size
 *          16  4  original size
 *          20  4  file CRC-32
 *          26  2  file access mode (DOS attributes from DOS, OS/2 and Windows hosts;
 *                  Unix hosts keep their permission bits here)
 *           first-header size: name, NUL-terminated; comment after it
 * 4+n  4  CRC-32 of the basic header
 *         extended headers: 2 size (0 ends), that many bytes, 4 CRC
 *
 * The entry's packed data follows its headers. Extended headers are skipped by their sizes,
 * never read, so a hostile size costs nothing. */
#include "reader_util.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace arj_header {
const unsigned id = 0xEA60;
const unsigned max_basic = 2600;
const uint64_t search_limit = 500000;
const int first_size = 0, host_os = 3, flags = 4, method = 5, file_type = 6, stamp = 8, packed = 12, original = 16,
          file_crc = 20, mode = 26;
const unsigned os_msdos = 0, os_unix = 2, os_os2 = 5, os_win95 = 10, os_win32 = 11;
const unsigned flag_garbled = 0x01, flag_volume = 0x04, flag_continued = 0x08;
const int type_folder = 3;
const size_t max_name = 511;
const uint32_t mode_bits = 0x01 | 0x02 | 0x04 | 0x20;   /* read-only, hidden, system, archive */
}  // namespace arj_header

namespace {

/* One header read at pos: the basic header in buf, its size, and the offset after its
 * extended headers. 0 when read, else the message (407, 408, 409); *end_of_archive when the
 * basic size is 0. */
int read_arj_header(byte_source &src, uint64_t pos, unsigned char *buf /* OUT: 2600 */, unsigned *basic /* OUT */,
                    uint64_t *next /* OUT */, bool *end_of_archive /* OUT */)
{
    namespace h = arj_header;
    unsigned char head[4];
    *end_of_archive = false;
    if (!read_exact(src, pos, head, 4))
        return MSG_ARJ_READ_ERROR;
    if (get_le16(head) != h::id)
        return MSG_ARJ_BAD_HEADER;
    *basic = get_le16(head + 2);
    if (*basic == 0) {
        *end_of_archive = true;
        *next = pos + 4;
        return 0;
    }
    if (*basic > h::max_basic)
        return MSG_ARJ_BAD_HEADER;
    memset(buf, 0, h::max_basic);
    unsigned char crc[4];
    if (!read_exact(src, pos + 4, buf, *basic) || !read_exact(src, pos + 4 + *basic, crc, 4))
        return MSG_ARJ_READ_ERROR;
    if (get_le32(crc) != crc32_of(buf, *basic))
        return MSG_ARJ_HEADER_CRC;
    uint64_t at = pos + 4 + *basic + 4;
    for (;;) {
        unsigned char ext[2];
        if (!read_exact(src, at, ext, 2))
            return MSG_ARJ_READ_ERROR;
        unsigned size = get_le16(ext);
        at += 2;
        if (size == 0)
            break;
        at += size + 4;
        if (at > src.size())
            return MSG_ARJ_READ_ERROR;
    }
    *next = at;
    return 0;
}

}  // namespace

/**********************************************************************
 * arj_find_main_header
 *
 * Looks for 0x60 0xEA from `from` up to the end less 2 bytes or offset 500,000, whichever is
 * smaller; a candidate counts when its basic size is at most 2600, the header and its CRC lie
 * within the file and the CRC-32 holds.
 */
bool arj_find_main_header(byte_source &src, uint64_t from, uint64_t *offset)
{
    namespace h = arj_header;
    uint64_t size = src.size();
    if (size < 2)
        return false;
    uint64_t limit = size - 2 < h::search_limit ? size - 2 : h::search_limit;
    if (from > limit)
        return false;
    /* The window the search looks at, plus room for the candidates' headers near its end. */
    uint64_t window_end = limit + 4 + h::max_basic + 4;
    if (window_end > size)
        window_end = size;
    std::vector<unsigned char> window(static_cast<size_t>(window_end - from));
    if (!read_exact(src, from, window.data(), window.size()))
        return false;
    for (uint64_t i = 0; from + i <= limit && i + 1 < window.size(); i++) {
        if (window[i] != 0x60 || window[i + 1] != 0xEA)
            continue;
        if (i + 4 > window.size())
            break;
        unsigned basic = get_le16(&window[i + 2]);
        if (basic == 0 || basic > h::max_basic || i + 4 + basic + 4 > window.size())
            continue;
        if (get_le32(&window[i + 4 + basic]) == crc32_of(&window[i + 4], basic)) {
            *offset = from + i;
            return true;
        }
    }
    return false;
}

/**********************************************************************
 * list_arj
 *
 * The main header, then every entry header to the end marker. An entry continued from a
 * previous volume gets no row; an archive of nothing else fails with 1433.
 */
lister_result list_arj(byte_source &src, const lister_io &io)
{
    namespace h = arj_header;
    lister_result r;
    uint64_t pos;
    if (!arj_find_main_header(src, 0, &pos))
        return lister_fail(r, MSG_ARJ_NOT_ARJ);
    std::vector<unsigned char> buf(h::max_basic);
    unsigned basic;
    bool end;
    int rc = read_arj_header(src, pos, buf.data(), &basic, &pos, &end);
    if (rc)
        return lister_fail(r, rc);
    if (buf[h::flags] & (h::flag_volume | h::flag_continued))
        r.multivolume = true;
    while (!end) {
        uint64_t header_at = pos;
        rc = read_arj_header(src, pos, buf.data(), &basic, &pos, &end);
        if (rc)
            return lister_fail(r, rc);
        if (end)
            break;
        const unsigned char *b = buf.data();
        unsigned flags = b[h::flags];
        uint32_t packed = get_le32(b + h::packed);
        if (flags & (h::flag_volume | h::flag_continued))
            r.multivolume = true;
        if (flags & h::flag_continued) {
            r.continued++;
        } else {
            archive_row row;
            unsigned first = b[h::first_size];
            if (first < basic) {
                const char *name = reinterpret_cast<const char *>(b + first);
                size_t len = 0;
                while (first + len < basic && len < h::max_name && name[len])
                    len++;
                row.name.assign(name, len);
            }
            row.name_is_oem = true;
            row.encrypted = (flags & h::flag_garbled) != 0;
            row.volume = (flags & h::flag_volume) != 0;
            row.folder = b[h::file_type] == h::type_folder;
            unsigned host = b[h::host_os];
            if (host == h::os_unix) {
                row.time_kind = row_time_unix;
                row.unix_time = get_le32(b + h::stamp);
            } else {
                row.time_kind = row_time_dos;
                row.dos_time = get_le16(b + h::stamp);
                row.dos_date = get_le16(b + h::stamp + 2);
            }
            row.packed = packed;
            row.size = get_le32(b + h::original);
            row.crc = get_le32(b + h::file_crc);
            row.attributes = 0x80;
            if (host == h::os_msdos || host == h::os_os2 || host == h::os_win95 || host == h::os_win32)
                row.attributes |= get_le16(b + h::mode) & h::mode_bits;
            snprintf(row.method, sizeof row.method, "%u", b[h::method]);
            row.header_offset = header_at;
            row.data_offset = pos;
            if (!lister_emit(io, r, row))
                return r;
        }
        pos += packed;
        if (io.progress)
            io.progress(io.ctx, pos < src.size() ? pos : src.size(), src.size());
    }
    r.end_offset = pos;
    if (r.rows == 0 && r.continued > 0)
        return lister_fail(r, MSG_ARJ_ONLY_CONTINUED);
    return r;
}
