/* ARC lister: a chain of fixed headers from the start of the file, each followed by its packed
 * data.
 *
 *   0  1  marker 0x1A
 *   1  1  header type: 0 end of archive, 1 old stored form (25-byte header, no original
 *         size), 2-19 methods, 20-29 information headers (no row), 30 folder (refused)
 *   2 13  name, NUL-terminated (13 bytes read whatever the terminator)
 *  15  4  packed size
 *  19  2  DOS date
 *  21  2  DOS time
 *  23  2  CRC-16
 *  25  4  original size (not in type 1)
 */
#include "reader_util.h"

#include <cstdio>

namespace arc_header {
const unsigned marker = 0x1A;
const int size = 29;
const int size_type1 = 25;
const int name = 2, name_len = 13, packed = 15, date = 19, time = 21, crc = 23, original = 25;
const int type_end = 0, type_old = 1, type_info_first = 20, type_folder = 30;
}  // namespace arc_header

lister_result list_arc(byte_source &src, const lister_io &io)
{
    namespace h = arc_header;
    lister_result r;
    uint64_t pos = 0;
    for (;;) {
        unsigned char hdr[h::size] = {0};
        int64_t got = src.read_at(pos, hdr, h::size);
        if (got < 2)
            return lister_fail(r, MSG_ARC_IO_ERROR);
        if (hdr[0] != h::marker)
            return lister_fail(r, MSG_ARC_INVALID_HEADER);
        int type = hdr[1];
        if (type == h::type_end)
            break;
        if (type == h::type_folder)
            return lister_fail(r, MSG_ARC_FOLDERS);
        int hdr_size = type == h::type_old ? h::size_type1 : h::size;
        if (got < hdr_size)
            return lister_fail(r, MSG_ARC_IO_ERROR);
        uint32_t packed = get_le32(hdr + h::packed);
        if (type < h::type_info_first) {
            archive_row row;
            const char *name = reinterpret_cast<const char *>(hdr + h::name);
            size_t len = 0;
            while (len < static_cast<size_t>(h::name_len) && name[len])
                len++;
            row.name.assign(name, len);
            row.time_kind = row_time_dos;
            row.dos_date = get_le16(hdr + h::date);
            row.dos_time = get_le16(hdr + h::time);
            row.crc = get_le16(hdr + h::crc);
            row.packed = packed;
            row.size = type == h::type_old ? packed : get_le32(hdr + h::original);
            snprintf(row.method, sizeof row.method, "%d", type);
            row.header_offset = pos;
            row.data_offset = pos + hdr_size;
            if (!lister_emit(io, r, row))
                return r;
        }
        pos += hdr_size + static_cast<uint64_t>(packed);
        if (io.progress)
            io.progress(io.ctx, pos < src.size() ? pos : src.size(), src.size());
    }
    r.end_offset = pos;
    return r;
}
